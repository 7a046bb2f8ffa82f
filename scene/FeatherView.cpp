#include "scene/FeatherView.h"

#include <cmath>

namespace motion
{

namespace
{
constexpr int lastStep = FeatherView::frameCount - 1;

/** How far along its path the feather is in step: t linear, e eased out. */
std::pair<float, float> progress (int step)
{
    const float t = (float) juce::jlimit (0, lastStep, step) / (float) lastStep;
    return { t, 1.0f - (1.0f - t) * (1.0f - t) };
}

bool loaded (const SceneArt::Scaled& picture)
{
    return picture.image1x.isValid() || picture.image2x.isValid();
}
} // namespace

FeatherView::FeatherView (SceneArt& sceneArt) : art (sceneArt)
{
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
    setBounds (art.feather.area.toNearestInt());
}

float FeatherView::plateOpacity (int frame)
{
    return juce::jmin ((float) juce::jlimit (0, lastStep, frame) / 3.0f, 1.0f);
}

float FeatherView::angleDegrees (int frame)
{
    const auto [t, e] = progress (frame);
    // A small wobble on the way (0 at both ends) over a steady turn.
    return 6.0f * t * std::sin (juce::MathConstants<float>::twoPi * t) - 14.0f * e;
}

juce::AffineTransform FeatherView::featherTransform (int frame)
{
    const float e = progress (frame).second;
    return juce::AffineTransform::translation (-pivotX, -pivotY)
        .scaled (1.0f - 0.1f * e)
        .rotated (angleDegrees (frame) * 0.017453292f)
        .translated (pivotX + 8.0f * e, pivotY - 62.0f * e);
}

bool FeatherView::hasPictures() const
{
    return loaded (art.scene) && loaded (art.glow) && loaded (art.plate) && loaded (art.feather);
}

void FeatherView::prepare (float scale)
{
    if (std::abs (scale - cacheScale) <= 0.001f)
        return;

    cacheScale = scale;

    for (auto& frame : frames)
        frame = {};
}

void FeatherView::compose (int frame, float scale)
{
    frame = juce::jlimit (0, lastStep, frame);
    auto& image = frames[(size_t) frame];

    if (image.isValid())
        return;

    ++compositions;
    const auto origin = getPosition().toFloat();
    image = juce::Image (juce::Image::RGB, juce::jmax (1, juce::roundToInt ((float) getWidth() * scale)),
                         juce::jmax (1, juce::roundToInt ((float) getHeight() * scale)), true);

    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    // Frame 0 is the plain backdrop, in which the feather rests.
    art.draw (g, origin);

    if (frame > 0)
    {
        art.plate.draw (g, origin, plateOpacity (frame), {});
        art.feather.draw (g, origin, 1.0f, featherTransform (frame));
    }
}

void FeatherView::paint (juce::Graphics& g)
{
    // Without its pictures a lifted feather would leave a hole or float over
    // nothing: show the backdrop alone.
    if (! hasPictures())
    {
        art.draw (g, getPosition().toFloat());
        return;
    }

    const float k = juce::jmax (0.25f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const int s = juce::jlimit (0, lastStep, step);
    prepare (k);
    compose (s, k);

    juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (frames[(size_t) s], juce::AffineTransform::scale (1.0f / k));
}

void FeatherView::moved()
{
    cacheScale = -1.0f;
}

void FeatherView::resized()
{
    cacheScale = -1.0f;
}

} // namespace motion
