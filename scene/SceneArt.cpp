#include "scene/SceneArt.h"

#include "editor/look/EmbeddedResource.h"
#include "editor/look/Palette.h"

#include <cmath>

namespace
{
constexpr float scaleTolerance = 0.001f;

/** The picture resampled to the size, on a cleared image. The framework's
    Image::rescaled leaves an opaque image's memory as it finds it, and its
    resampling does not quite cover the last column: what the memory held showed
    through there. */
juce::Image resampled (const juce::Image& source, int width, int height)
{
    juce::Image result (source.getFormat(), width, height, true);
    juce::Graphics g (result);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImageTransformed (source, juce::AffineTransform::scale ((float) width / (float) source.getWidth(),
                                                                  (float) height / (float) source.getHeight()));
    return result;
}

SceneArt::Scaled loadSprite (const juce::String& name, juce::Rectangle<float> area)
{
    SceneArt::Scaled scaled;
    scaled.image1x = SceneArt::sprite (name, "@1x");
    scaled.image2x = SceneArt::sprite (name, "@2x");
    scaled.area = area;
    return scaled;
}
} // namespace

SceneArt::SceneArt()
{
    scene.image1x = image ("scene@1x.jpg");
    scene.image2x = image ("scene@2x.jpg");
    scene.area = { 0.0f, 40.0f, 960.0f, 504.0f };

    glow = loadSprite ("glow", { 462.0f, 146.0f, 116.0f, 112.0f });
    // The plate and the feather share one place: the feather view fades the clean
    // plate in under the feather as it lifts.
    plate = loadSprite ("plate", { 424.0f, 372.0f, 118.0f, 136.0f });
    feather = loadSprite ("feather", { 424.0f, 372.0f, 118.0f, 136.0f });
}

juce::Image SceneArt::image (const juce::String& fileName)
{
    int size = 0;
    const auto* data = veduv::resource (fileName.toRawUTF8(), size);

    if (data == nullptr || size <= 0)
        return {};

    return juce::ImageCache::getFromMemory (data, size);
}

juce::Image SceneArt::sprite (const juce::String& name, const juce::String& suffix)
{
    return combine (image (name + suffix + ".jpg"), image (name + "-alpha" + suffix + ".png"));
}

juce::Image SceneArt::combine (const juce::Image& colour, const juce::Image& mask)
{
    if (! colour.isValid() || ! mask.isValid() || colour.getBounds() != mask.getBounds())
        return {};

    // Combined once here, so drawing a sprite per frame is a plain image draw.
    juce::Image result (juce::Image::ARGB, colour.getWidth(), colour.getHeight(), true);
    const juce::Image::BitmapData colourPixels (colour, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData maskPixels (mask, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < colour.getHeight(); ++y)
    {
        for (int x = 0; x < colour.getWidth(); ++x)
        {
            const auto c = colourPixels.getPixelColour (x, y);
            const auto m = maskPixels.getPixelColour (x, y);
            // HSB brightness of the mask: its largest channel.
            const auto alpha = std::max ({ m.getRed(), m.getGreen(), m.getBlue() });
            out.setPixelColour (x, y, juce::Colour (c.getRed(), c.getGreen(), c.getBlue(), alpha));
        }
    }

    return result;
}

const juce::Image& SceneArt::Scaled::imageFor (float scale)
{
    if (image1x.isValid() && std::abs (scale - 1.0f) < scaleTolerance)
        return image1x;

    if (image2x.isValid() && std::abs (scale - 2.0f) < scaleTolerance)
        return image2x;

    if (! cache.isValid() || std::abs (scale - cacheScale) > scaleTolerance)
    {
        const auto& source = (scale > 1.0f && image2x.isValid()) ? image2x
                           : image1x.isValid()                   ? image1x
                                                                 : image2x;
        const auto width = juce::jmax (1, juce::roundToInt (area.getWidth() * scale));
        const auto height = juce::jmax (1, juce::roundToInt (area.getHeight() * scale));

        cache = source.isValid() ? resampled (source, width, height) : juce::Image();
        cacheScale = scale;
    }

    return cache;
}

void SceneArt::Scaled::draw (juce::Graphics& g, juce::Point<float> origin, float opacity,
                             const juce::AffineTransform& transform)
{
    if (opacity <= 0.0f || (! image1x.isValid() && ! image2x.isValid()))
        return;

    const auto pixelScale = juce::jmax (0.25f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const auto& img = imageFor (pixelScale);

    if (! img.isValid())
        return;

    const auto effectiveScale = (float) img.getWidth() / area.getWidth();
    const bool oneToOne = transform.isIdentity() && std::abs (effectiveScale - pixelScale) < scaleTolerance;

    // The caller's opacity and resampling quality come back after this draw.
    juce::Graphics::ScopedSaveState state (g);
    g.setImageResamplingQuality (oneToOne ? juce::Graphics::lowResamplingQuality
                                          : juce::Graphics::highResamplingQuality);
    g.setOpacity (juce::jlimit (0.0f, 1.0f, opacity));
    g.drawImageTransformed (img, juce::AffineTransform::scale (1.0f / effectiveScale)
                                     .translated (area.getX(), area.getY())
                                     .followedBy (transform)
                                     .translated (-origin.x, -origin.y));
}

void SceneArt::draw (juce::Graphics& g, juce::Point<float> origin)
{
    if (scene.image1x.isValid() || scene.image2x.isValid())
    {
        scene.draw (g, origin, 1.0f, {});
        return;
    }

    // Without the pictures: an accent-tinted glow where the moon would be, fading
    // to near-black at the band's corners, anchored to the canvas so that every
    // component's piece lines up with its neighbours.
    const auto accent = veduv::palette().accent;
    juce::ColourGradient gradient (accent.withMultipliedBrightness (0.3f).withMultipliedSaturation (0.8f),
                                   480.0f - origin.x, 191.52f + 40.0f - origin.y,
                                   juce::Colour (0xFF050807),
                                   -origin.x, 504.0f + 40.0f - origin.y,
                                   true);
    gradient.addColour (0.55, accent.withMultipliedBrightness (0.11f));
    g.setGradientFill (gradient);
    g.fillRect (juce::Rectangle<float> (-origin.x, 40.0f - origin.y, 960.0f, 504.0f));
}
