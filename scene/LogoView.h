#pragma once

#include "editor/look/Fonts.h"
#include "kit/HeaderLayout.h"
#include "scene/SceneArt.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace motion
{

/** The product logo on the scene: the lettering "HUSHLET" with its accent mark
    and swash, the descriptor line below, a soft accent glow behind the letters
    that follows the de-essing activity, and a dark halo and vignette that keep
    the letters and the descriptor legible on any backdrop.

    Everything static is rendered once per display scale (build); each of the
    nine glow steps is composed into a frame the first time it is shown and then
    reused, so a steady-state paint is a single image draw.

    The editor places the view and writes level and step from its timer (step =
    round(level x 8)), repainting only when step changes. Message thread only. */
class LogoView : public juce::Component
{
public:
    static constexpr float descriptorSize = 16.0f;
    static constexpr float descriptorTracking = 0.08f;
    static constexpr int frameCount = 9;

    /** art is the editor's scene and must outlive the view; descriptor is the
        line under the logo ("DE-ESSER"). */
    LogoView (SceneArt& art, const veduv::Fonts& fonts, juce::String descriptor);

    /** The descriptor text and the area the logo artwork covers, in view
        coordinates. */
    veduv::Layout layout() const;

    /** Renders the backdrop, halo, vignette, glow and lettering at a display
        scale and discards every composed frame. */
    void build (float scale);

    /** Darkens base under the descriptor in proportion to how bright the
        backdrop is there; returns the vignette's alpha (0: nothing drawn). */
    float darkenUnderDescriptor (float scale);

    /** The vignette's alpha for a mean luminance under the descriptor. */
    static float vignetteAlpha (float meanLuminance);

    /** Mean Rec. 709 luminance (channels 0 ... 1) of the pixels of image inside
        area; 0 for an empty area. */
    static float meanLuminance (const juce::Image& image, juce::Rectangle<int> area);

    /** The blurred accent silhouette of the letters and the mark, W x H pixels:
        drawn at a sixth of the size and scaled up, which is the blur. */
    juce::Image silhouetteGlow (float scale, juce::Point<float> origin, int width, int height) const;

    /** The lettering's layers (shadow, edges, gradient face), the mark and the
        swash, with the artwork origin at origin. */
    void drawLetters (juce::Graphics& g, juce::Point<float> origin) const;

    /** The glow's opacity in frame step: 0.391 at 0 to 0.529 at 8. */
    static float glowOpacity (int step);

    /** Where the artwork's origin (editor point (300, 52)) lies in the view. */
    juce::Point<float> artworkOrigin() const;

    /** Composes frames[frame] from the cached layers when it does not exist yet. */
    void compose (int frame, float scale);

    void paint (juce::Graphics& g) override;

    // Written by the editor's timer.
    float level = 0.0f; // 0 ... 1
    int step = 0;       // round(level x 8); clamped to 0 ... 8 when painted

    SceneArt& art;
    veduv::Fonts fonts;
    juce::String descriptor;
    juce::Path letters, mark, swash;
    juce::Image base, glow, lettersImage;
    std::array<juce::Image, frameCount> frames;
    float cacheScale = -1.0f;

    // How often the static layers were rendered and frames composed.
    int builds = 0;
    int compositions = 0;

protected:
    /** The static layers show the backdrop at the view's place and size. */
    void moved() override;
    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LogoView)
};

} // namespace motion
