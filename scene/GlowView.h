#pragma once

#include "scene/SceneArt.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace motion
{

/** Fades the scene's glow sprite in over the backdrop in eleven steps, in time
    with the output level.

    All eleven frames are rendered at the display's pixel scale on the first paint
    and again when the scale changes; a paint then draws one of them, one pixel
    per pixel. The editor writes level and step (step = round(level x 10)) from
    its timer and repaints only when step changes. Message thread only. */
class GlowView : public juce::Component
{
public:
    static constexpr int frameCount = 11;

    /** art is the editor's scene and must outlive the view. The view sits on the
        glow sprite's area, (462, 146, 116 x 112) of the canvas. */
    explicit GlowView (SceneArt& art);

    /** The glow sprite's opacity in frame step: step / 10. */
    static float opacity (int step);

    /** Renders all frames at a display scale. */
    void build (float scale);

    void paint (juce::Graphics& g) override;

    // Written by the editor's timer.
    float level = 0.0f; // 0 ... 1
    int step = 0;       // round(level x 10); clamped to 0 ... 10 when painted

    SceneArt& art;
    float cacheScale = -1.0f;
    std::array<juce::Image, frameCount> frames;
    int builds = 0; // how often the frames were rendered

protected:
    /** The frames show the backdrop at the view's place and size. */
    void moved() override;
    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlowView)
};

} // namespace motion
