#pragma once

#include "scene/SceneArt.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace motion
{

/** Lifts the scene's feather out of its resting place in twenty-four steps as
    the de-esser cuts deeper: it rises, drifts right, shrinks a little and turns
    with a small wobble, while the clean plate (the sill without the feather)
    fades in underneath.

    Each step is rendered at the display's pixel scale the first time it is
    shown and kept until the scale changes; a paint then draws one frame, one
    pixel per pixel. The editor writes level and step (step = round(level x 23))
    from its timer and repaints only when step changes. Message thread only. */
class FeatherView : public juce::Component
{
public:
    static constexpr int frameCount = 24;

    /** The point inside the feather it turns and shrinks about (canvas). */
    static constexpr float pivotX = 477.33f;
    static constexpr float pivotY = 476.42f;

    /** art is the editor's scene and must outlive the view. The view sits on the
        feather's area, (424, 372, 118 x 136) of the canvas. */
    explicit FeatherView (SceneArt& art);

    /** The plate's opacity in step: a third per step, full from step 3. */
    static float plateOpacity (int step);

    /** The feather's turn in step, degrees (negative: counter-clockwise). */
    static float angleDegrees (int step);

    /** How the feather is moved in step, in canvas coordinates. */
    static juce::AffineTransform featherTransform (int step);

    /** Discards every frame when the display scale has changed. */
    void prepare (float scale);

    /** Renders frames[step] at the scale unless it exists already. */
    void compose (int step, float scale);

    /** False when the backdrop or a sprite is missing at both resolutions: the
        view then shows only the backdrop. */
    bool hasPictures() const;

    void paint (juce::Graphics& g) override;

    // Written by the editor's timer.
    float level = 0.0f; // 0 ... 1
    int step = 0;       // round(level x 23); clamped to 0 ... 23 when painted

    SceneArt& art;
    float cacheScale = -1.0f;
    std::array<juce::Image, frameCount> frames;
    int compositions = 0; // how many frames were rendered

protected:
    /** The frames show the backdrop at the view's place and size. */
    void moved() override;
    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FeatherView)
};

} // namespace motion
