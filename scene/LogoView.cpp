/*
 * Renders the logo over its slice of the shared backdrop into bitmaps cached at the display's
 * physical pixel scale. build draws the static layers: the backdrop with a dark halo and an
 * optional vignette into base, a blurred accent glow into glow, and the lettering into
 * lettersImage. It then clears every composed frame. compose copies base and adds the glow at a
 * step-dependent opacity, then the letters and the descriptor text, storing the result for that
 * step. paint rebuilds only when the scale changes, composes the current step if it is missing and
 * draws that frame scaled by 1/k. moved and resized set cacheScale to -1, so the next paint
 * rebuilds.
 */
#include "scene/LogoView.h"

#include "editor/look/Palette.h"
#include "scene/LogoArtwork.h"

#include <cmath>

namespace motion
{

namespace
{
// Scales closer than this to the cached one count as equal, so tiny float differences in the
// context's scale factor do not force a rebuild.
constexpr float scaleTolerance = 0.001f;
// The fixed canvas point where the artwork's origin sits; artworkOrigin subtracts the view's
// position from it.
const juce::Point<float> artworkOriginOnCanvas { 300.0f, 52.0f };

/** Fills a unit disc, stretched to an ellipse, with a radial gradient of black
    whose alpha falls from the centre outwards through the given stops. */
void fillDarkEllipse (juce::Graphics& g, juce::Point<float> centre, float radiusX, float radiusY,
                      std::initializer_list<std::pair<double, float>> alphaStops)
{
    // A zero or negative radius would make a degenerate scale transform, so nothing is drawn.
    if (radiusX <= 0.0f || radiusY <= 0.0f)
        return;

    // The constructor's two colours are only placeholders that clearColours removes, so the
    // caller's stops alone define the gradient; radial from (0, 0) to (1, 0) makes position 1 the
    // rim of the unit disc.
    juce::ColourGradient gradient (juce::Colours::black, 0.0f, 0.0f, juce::Colours::transparentBlack, 1.0f, 0.0f, true);
    gradient.clearColours();

    for (const auto& [position, alpha] : alphaStops)
        gradient.addColour (position, juce::Colours::black.withAlpha (alpha));

    juce::Graphics::ScopedSaveState saved (g);
    // Scaling and then translating maps the unit disc from -1 to 1 onto the ellipse, and the
    // gradient stretches with it; the saved state restores the caller's transform and fill.
    g.addTransform (juce::AffineTransform::scale (radiusX, radiusY).translated (centre));
    g.setGradientFill (gradient);
    g.fillEllipse (-1.0f, -1.0f, 2.0f, 2.0f);
}

// Physical pixel size of the bounds, at least 1 pixel per side, so an empty view still gets a
// valid image; a 200-wide view at scale 1.5 gives 300 pixels.
juce::Image pixelImage (juce::Image::PixelFormat format, juce::Rectangle<int> bounds, float scale)
{
    return juce::Image (format, juce::jmax (1, juce::roundToInt ((float) bounds.getWidth() * scale)),
                        juce::jmax (1, juce::roundToInt ((float) bounds.getHeight() * scale)), true);
}
} // namespace

LogoView::LogoView (SceneArt& sceneArt, const veduv::Fonts& typefaces, juce::String descriptorText)
    : art (sceneArt), fonts (typefaces), descriptor (std::move (descriptorText))
{
    // Parsed once; layout, silhouetteGlow and drawLetters reuse these paths.
    letters = juce::Drawable::parseSVGPath (logo::letters);
    mark = juce::Drawable::parseSVGPath (logo::mark);
    swash = juce::Drawable::parseSVGPath (logo::swash);

    setOpaque (true);
    setInterceptsMouseClicks (false, false);
}

juce::Point<float> LogoView::artworkOrigin() const
{
    // A view placed at (250, 40) gets (50, 12).
    return artworkOriginOnCanvas - getPosition().toFloat();
}

veduv::Layout LogoView::layout() const
{
    const auto p = getPosition().toFloat();
    veduv::Layout result;

    veduv::TextItem text;
    text.text = descriptor.toUpperCase();
    text.font = fonts.get (true, descriptorSize, descriptorTracking);
    // Centred on the canvas's middle, x = 480.
    text.area = { 300.0f - p.x, 102.0f - p.y, 360.0f, 20.0f };
    text.justification = juce::Justification::centred;
    text.colour = veduv::palette().text.withAlpha (0.88f);
    result.texts.push_back (text);

    // The shape is the combined bounds of all three paths, moved from artwork into view
    // coordinates and grown by 1.5 on each side.
    juce::Path artwork (letters);
    artwork.addPath (mark);
    artwork.addPath (swash);
    const auto m = artworkOrigin();
    result.shapes.push_back ({ artwork.getBounds().translated (m.x, m.y).expanded (1.5f) });
    return result;
}

float LogoView::vignetteAlpha (float meanLuminance)
{
    // Dark backdrops already carry light text; brighter ones get a stronger
    // shade, up to a limit that still lets the picture show through.
    if (! (meanLuminance > 0.3f))
        return 0.0f;

    // At a mean of 0.6: (1 - 0.5) x 1.15 = 0.575. At 1.0 the result is 0.805, clamped to 0.8. The
    // negated test above also returns 0 for NaN.
    return juce::jlimit (0.0f, 0.8f, (1.0f - 0.3f / meanLuminance) * 1.15f);
}

float LogoView::meanLuminance (const juce::Image& image, juce::Rectangle<int> area)
{
    // Clipping keeps getPixelColour inside the image; an area lying wholly outside it becomes
    // empty and yields 0.
    area = area.getIntersection (image.getBounds());

    if (area.isEmpty())
        return 0.0f;

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    // Summed in double so that many small terms do not lose precision.
    double sum = 0.0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = pixels.getPixelColour (x, y);
            sum += 0.2126 * c.getFloatRed() + 0.7152 * c.getFloatGreen() + 0.0722 * c.getFloatBlue();
        }

    // Divides by the clipped area's pixel count, so a 20 x 2 area half outside the image averages
    // over its 20 inside pixels.
    return (float) (sum / ((double) area.getWidth() * (double) area.getHeight()));
}

float LogoView::darkenUnderDescriptor (float scale)
{
    // Takes the first text of layout, which is the descriptor, and pads its ink area by 8 units
    // horizontally and 4 vertically on each side.
    const auto ink = layout().texts.front().ink();
    const auto region = ink.withX (ink.getX() - 8.0f).withWidth (ink.getWidth() + 16.0f).withY (ink.getY() - 4.0f).withHeight (ink.getHeight() + 8.0f);

    // The region is in view units; multiplying by scale and rounding its edges to whole pixels
    // samples the matching pixels of base.
    const float alpha = vignetteAlpha (meanLuminance (base, (region * scale).toNearestIntEdges()));

    // Returning before a Graphics is created leaves base untouched on dark backdrops.
    if (alpha <= 0.0f)
        return 0.0f;

    const auto centre = region.getCentre();
    // The stops keep full alpha up to 0.45 of the radius, so dividing the half-width by 0.45 makes
    // that flat core span the region, with 10 more units of fade: a width of 200 gives 222.2 + 10
    // = 232.2.
    const float radiusX = region.getWidth() / 2.0f / 0.45f + 10.0f;
    // Never below the view's bottom edge, where the picture continues unshaded.
    const float radiusY = juce::jmin ((float) getHeight() - centre.y - 0.5f, region.getHeight() / 2.0f / 0.45f);

    // Paints straight into base, so it must run after the backdrop and halo are there and before
    // any frame copies base.
    juce::Graphics g (base);
    g.addTransform (juce::AffineTransform::scale (scale));
    fillDarkEllipse (g, centre, radiusX, radiusY, { { 0.0, alpha }, { 0.45, alpha }, { 0.75, 0.35f * alpha }, { 1.0, 0.0f } });
    return alpha;
}

juce::Image LogoView::silhouetteGlow (float scale, juce::Point<float> origin, int width, int height) const
{
    const auto smallSide = [] (int side)
    {
        // A sixth of each side, but at least 2 pixels: 12 gives 2, 18 gives 3, 600 gives 100.
        return side / 6 < 3 ? 2 : side / 6;
    };
    juce::Image small (juce::Image::ARGB, smallSide (width), smallSide (height), true);

    {
        juce::Graphics g (small);
        // Dividing by 6 here matches the sixth taken in smallSide, so the shapes land where the
        // full-size image expects them.
        g.addTransform (juce::AffineTransform::scale (scale / 6.0f));

        juce::Path silhouette (letters);
        silhouette.addPath (mark);
        const auto toView = juce::AffineTransform::translation (origin);
        const auto accent = veduv::palette().accent;

        g.setColour (accent);
        g.fillPath (silhouette, toView);

        juce::Path outline;
        // A 5-unit stroke filled at half alpha spreads the glow 2.5 units past the outline before
        // the upscale blurs it.
        juce::PathStrokeType (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
            .createStrokedPath (outline, silhouette);
        g.setColour (accent.withAlpha (0.5f));
        g.fillPath (outline, toView);
    }

    // Scaling the small picture up smoothly is the blur.
    return small.rescaled (width, height, juce::Graphics::highResamplingQuality);
}

void LogoView::drawLetters (juce::Graphics& g, juce::Point<float> origin) const
{
    // Draws one path in one colour, offset from origin by (dx, dy); each call paints over the
    // previous ones, so call order is stacking order.
    const auto layer = [&] (const juce::Path& path, juce::Colour colour, float dx, float dy)
    {
        g.setColour (colour);
        g.fillPath (path, juce::AffineTransform::translation (origin.x + dx, origin.y + dy));
    };

    // Cast shadow, a dark edge below and a light edge above give the letters relief.
    layer (letters, juce::Colours::black.withAlpha (0.62f), 1.1f, 2.0f);
    layer (letters, juce::Colour (0xFF1F4F4B), 0.4f, 0.8f);
    layer (letters, juce::Colour (0xFFF4FFFF), -0.35f, -0.45f);

    // A vertical gradient from 5 to 39 units below the artwork origin, with a middle stop added at
    // 0.5.
    juce::ColourGradient face (juce::Colour (0xFFF6FDFD), origin.x, origin.y + 5.0f,
                               juce::Colour (0xFFA9DCD5), origin.x, origin.y + 39.0f, false);
    face.addColour (0.5, juce::Colour (0xFFE2F6F3));
    g.setGradientFill (face);
    g.fillPath (letters, juce::AffineTransform::translation (origin));

    const auto accent = veduv::palette().accent;
    layer (mark, accent.withMultipliedBrightness (0.55f), 0.3f, 0.5f);
    layer (mark, accent, 0.0f, 0.0f);

    layer (swash, juce::Colours::black.withAlpha (0.45f), 0.5f, 0.9f);
    layer (swash, juce::Colour (0xFF9FD8D0), 0.0f, 0.0f);
}

void LogoView::build (float scale)
{
    ++builds;
    // Set first, so later paints compare against the new scale.
    cacheScale = scale;
    const auto p = getPosition().toFloat();
    const auto m = artworkOrigin();

    // RGB with no alpha, because the backdrop covers every pixel.
    base = pixelImage (juce::Image::RGB, getLocalBounds(), scale);

    {
        juce::Graphics g (base);
        g.addTransform (juce::AffineTransform::scale (scale));
        // The backdrop is drawn as seen from the view's top-left, so this slice lines up with
        // neighbouring views on the canvas.
        art.draw (g, p);
        fillDarkEllipse (g, juce::Point<float> (480.0f, 88.0f) - p, 194.4f, 38.0f,
                         { { 0.0, 0.55f }, { 0.6, 0.36f }, { 1.0, 0.0f } });
    }

    // Runs after the halo, so the measured brightness already includes the halo's darkening.
    darkenUnderDescriptor (scale);
    // Sized to base's pixels, so compose can draw it at (0, 0) without scaling.
    glow = silhouetteGlow (scale, m, base.getWidth(), base.getHeight());

    // These frames were composed from the old layers; clearing them makes compose rebuild each
    // step on demand.
    for (auto& frame : frames)
        frame = {};

    lettersImage = pixelImage (juce::Image::ARGB, getLocalBounds(), scale);
    juce::Graphics g (lettersImage);
    g.addTransform (juce::AffineTransform::scale (scale));
    drawLetters (g, m);
}

float LogoView::glowOpacity (int frame)
{
    // Step 4 gives 1.0 x 0.46 = 0.46; the clamp only matters for steps outside 0 to 8.
    return juce::jlimit (0.0f, 1.0f, (0.85f + 0.0375f * (float) frame) * 0.46f);
}

void LogoView::compose (int frame, float scale)
{
    // Keeps the index inside the frames array.
    frame = juce::jlimit (0, frameCount - 1, frame);

    if (frames[(size_t) frame].isValid())
        return;

    ++compositions;
    // A copy, so base stays clean for the other steps.
    auto image = base.createCopy();

    {
        juce::Graphics g (image);
        g.setOpacity (glowOpacity (frame));
        // The glow and letters are already at physical size and are drawn before the scale
        // transform; only the text, given in view units, goes through it.
        g.drawImageAt (glow, 0, 0);
        g.setOpacity (1.0f);
        g.drawImageAt (lettersImage, 0, 0);

        g.addTransform (juce::AffineTransform::scale (scale));

        for (const auto& text : layout().texts)
        {
            g.setColour (text.colour);
            g.setFont (text.font);
            g.drawText (text.text, text.area, juce::Justification (text.justification), false);
        }
    }

    // Stored frames are reused by every later paint at this step until build clears them.
    frames[(size_t) frame] = image;
}

void LogoView::paint (juce::Graphics& g)
{
    // The 0.25 floor keeps 1/k finite and the images from shrinking to nothing.
    const float k = juce::jmax (0.25f, g.getInternalContext().getPhysicalPixelScaleFactor());

    // A cacheScale of -1, set at construction or by moved and resized, never matches, so the view
    // rebuilds.
    if (std::abs (k - cacheScale) > scaleTolerance)
        build (k);

    // step comes from outside; the same clamped value is used both to compose the frame and to
    // index it.
    const int s = juce::jlimit (0, frameCount - 1, step);
    compose (s, k);

    juce::Graphics::ScopedSaveState saved (g);
    // The frame holds the device's pixels, so scaling by 1/k maps them about one to one, and low
    // quality avoids softening them.
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (frames[(size_t) s], juce::AffineTransform::scale (1.0f / k));
}

void LogoView::moved()
{
    // The backdrop slice in base depends on the view's position.
    cacheScale = -1.0f;
}

void LogoView::resized()
{
    cacheScale = -1.0f;
}

} // namespace motion
