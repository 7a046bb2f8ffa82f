/*
 * Renders all eleven frames at once into RGB images at the display's pixel scale. Each frame is
 * the backdrop plus the glow sprite at step/10 opacity. paint then draws the frame for step,
 * scaled back by 1/k. Since each frame contains the backdrop at the view's position, moving or
 * resizing the view sets cacheScale to -1, which forces a rebuild.
 */
#include "scene/GlowView.h"

#include <cmath>

namespace motion
{

GlowView::GlowView (SceneArt& sceneArt) : art (sceneArt)
{
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
    setBounds (art.glow.area.toNearestInt());
}

float GlowView::opacity (int frame)
{
    // For example, step 7 gives opacity 0.7, and steps outside 0 to 10 are clamped first.
    return (float) juce::jlimit (0, frameCount - 1, frame) / 10.0f;
}

void GlowView::build (float scale)
{
    ++builds;
    cacheScale = scale;
    const auto origin = getPosition().toFloat();
    const int width = juce::jmax (1, juce::roundToInt ((float) getWidth() * scale));
    const int height = juce::jmax (1, juce::roundToInt ((float) getHeight() * scale));

    for (int i = 0; i < frameCount; ++i)
    {
        juce::Image frame (juce::Image::RGB, width, height, true);
        juce::Graphics g (frame);
        g.addTransform (juce::AffineTransform::scale (scale));
        art.draw (g, origin);
        art.glow.draw (g, origin, opacity (i), {});
        frames[(size_t) i] = frame;
    }
}

void GlowView::paint (juce::Graphics& g)
{
    // The scale is floored at 0.25, so the image size and the 1/k factor stay bounded.
    const float k = juce::jmax (0.25f, g.getInternalContext().getPhysicalPixelScaleFactor());

    // Rebuilds when the scale has changed by more than 0.001. The -1 left by moved() or resized()
    // always qualifies.
    if (std::abs (k - cacheScale) > 0.001f)
        build (k);

    juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (frames[(size_t) juce::jlimit (0, frameCount - 1, step)],
                            juce::AffineTransform::scale (1.0f / k));
}

void GlowView::moved()
{
    cacheScale = -1.0f;
}

void GlowView::resized()
{
    cacheScale = -1.0f;
}

} // namespace motion
