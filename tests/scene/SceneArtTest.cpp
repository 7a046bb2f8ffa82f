/*
 * Tests SceneArt, which loads a backdrop and three sprites at two pixel densities and builds each
 * sprite from a colour JPEG and a mask. It serves the stored images at scales 1 and 2 and builds a
 * single cached resample for any other scale. The tests also check that the backdrop is drawn
 * pixel for pixel and that sprites are drawn with opacity. Helpers in the anonymous namespace
 * render the art into an image at a pixel scale and measure the worst channel difference against a
 * region of another image. One test uses glibc's mallopt to fill new heap memory with known bytes,
 * so any pixel a resampled copy leaves unwritten shows up as a difference.
 */
#include "scene/SceneArt.h"

#include <gtest/gtest.h>

#include <malloc.h>

namespace
{

// The brightest of red, green and blue, with alpha ignored. It serves as the expected alpha for a
// mask pixel and as a darkness measure: (10, 200, 40) gives 200.
int largestChannel (juce::Colour c)
{
    return std::max ({ (int) c.getRed(), (int) c.getGreen(), (int) c.getBlue() });
}

/** Renders art.draw as a component at origin of the given size, at a pixel scale. */
juce::Image renderBackdrop (SceneArt& art, juce::Point<float> origin, int width, int height, float pixelScale = 1.0f)
{
    // The output size is the component size times the scale, rounded: 960 wide at 1.5 gives 1440.
    // The scale transform lets art.draw work in component coordinates while the pixels are denser.
    juce::Image out (juce::Image::RGB, juce::roundToInt ((float) width * pixelScale),
                     juce::roundToInt ((float) height * pixelScale), true);
    juce::Graphics g (out);
    g.addTransform (juce::AffineTransform::scale (pixelScale));
    // The origin is the component's position on the canvas, so draw must shift the backdrop for
    // the component to see only its own part.
    art.draw (g, origin);
    return out;
}

// Compares every pixel of a with b starting at areaOfB's top-left corner. Only that corner is
// used, and the size comes from a, so the region must lie inside b. The result is the largest
// absolute difference in any colour channel, and 0 means identical.
int maxDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> areaOfB)
{
    int worst = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto ca = a.getPixelAt (x, y);
            const auto cb = b.getPixelAt (areaOfB.getX() + x, areaOfB.getY() + y);
            worst = std::max ({ worst, std::abs (ca.getRed() - cb.getRed()),
                                std::abs (ca.getGreen() - cb.getGreen()), std::abs (ca.getBlue() - cb.getBlue()) });
        }
    return worst;
}

} // namespace

TEST (SceneArt, LoadsTheBackdropAndAllSpritesAtBothResolutions)
{
    SceneArt art;

    struct Case
    {
        const char* name;
        SceneArt::Scaled* scaled;
        juce::Rectangle<float> area;
    };
    // The areas are canvas rectangles: the backdrop band starts 40 pixels down, and plate and
    // feather share one area.
    const Case cases[] = {
        { "scene", &art.scene, { 0, 40, 960, 504 } },
        { "glow", &art.glow, { 462, 146, 116, 112 } },
        { "plate", &art.plate, { 424, 372, 118, 136 } },
        { "feather", &art.feather, { 424, 372, 118, 136 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.scaled->area, c.area);
        EXPECT_EQ (c.scaled->image1x.getBounds(), c.area.withZeroOrigin().toNearestInt());
        // The 2x image is exactly twice the area: the scene's 960x504 gives 1920x1008.
        EXPECT_EQ (c.scaled->image2x.getBounds(), (c.area.withZeroOrigin() * 2.0f).toNearestInt());
        // A negative cacheScale marks that no rescaled copy has been built yet.
        EXPECT_LT (c.scaled->cacheScale, 0.0f);
    }

    // The backdrop is opaque, while sprites carry the alpha taken from their masks.
    EXPECT_FALSE (art.scene.image1x.hasAlphaChannel());
    EXPECT_TRUE (art.glow.image1x.hasAlphaChannel());
}

// Between the stored scales the art is resampled once. The copy must hold the
// picture only: a pixel left as the memory was found would show whatever was
// there (at the window's right edge, for some window shapes).
TEST (SceneArt, ResampledCopiesHoldThePictureOnly)
{
    const SceneArt art;

    // The heap gives the copies memory that malloc fills with a set byte, a
    // different one each time.
    mallopt (M_MMAP_THRESHOLD, 256 << 20);

    // Each call builds a fresh Scaled from the stored images, with an empty cache and cacheScale
    // -1, so every call resamples anew. The allocations made while perturbing is on get the filled
    // memory.
    const auto copyWithMemoryFilled = [&art] (int fill, float scale)
    {
        SceneArt::Scaled scaled { art.scene.image1x, art.scene.image2x, art.scene.area, {}, -1.0f };
        // With M_PERTURB set, glibc fills each new block with the complement of the byte, so the
        // two fills below leave different leftovers in the memory.
        mallopt (M_PERTURB, fill);
        const auto copy = scaled.imageFor (scale).createCopy();
        // Setting 0 turns perturbing off again before the copy is returned.
        mallopt (M_PERTURB, 0);
        return copy;
    };

    // The scales lie below, between and beyond the stored ones: 1000/960 makes the 960-wide
    // backdrop exactly 1000 pixels wide.
    for (const float scale : { 0.75f, 1000.0f / 960.0f, 1.25f, 1.5f })
    {
        SCOPED_TRACE (scale);
        const auto first = copyWithMemoryFilled (0x11, scale);
        const auto second = copyWithMemoryFilled (0xee, scale);
        ASSERT_EQ (first.getBounds(), second.getBounds());
        // The two copies can only match if every pixel was written by the resample, whatever the
        // memory held before.
        EXPECT_EQ (maxDifference (first, second, second.getBounds()), 0);
    }

    // Restores the mmap threshold to glibc's default of 128 KiB.
    mallopt (M_MMAP_THRESHOLD, 128 << 10);
}

TEST (SceneArt, ImagesComeFromTheSharedCacheAndUnknownNamesGiveNull)
{
    // Lookup is by exact file name, so a different case or a mangled name gives a null image.
    const auto first = SceneArt::image ("glow@1x.jpg");
    const auto second = SceneArt::image ("glow@1x.jpg");
    EXPECT_TRUE (first.isValid());
    // juce::Image equality compares the shared pixel data, so this proves both calls returned the
    // same decoded image.
    EXPECT_TRUE (first == second) << "one decoded image, shared";

    EXPECT_FALSE (SceneArt::image ("Glow@1x.jpg").isValid());
    EXPECT_FALSE (SceneArt::image ("glow1x_jpg").isValid());
    EXPECT_FALSE (SceneArt::image ({}).isValid());
    EXPECT_FALSE (SceneArt::image ("DMSans-Bold.ttf").isValid()) << "not a picture";
}

TEST (SceneArt, SpriteAlphaIsTheMasksBrightnessAndColourTheJpegs)
{
    // Checks each sprite at both densities.
    for (const auto* name : { "glow", "plate", "feather" })
        for (const auto* suffix : { "@1x", "@2x" })
        {
            SCOPED_TRACE (juce::String (name) + suffix);
            const auto sprite = SceneArt::sprite (name, suffix);
            const auto colour = SceneArt::image (juce::String (name) + suffix + ".jpg");
            const auto mask = SceneArt::image (juce::String (name) + "-alpha" + suffix + ".png");
            ASSERT_TRUE (sprite.isValid());
            ASSERT_EQ (sprite.getBounds(), colour.getBounds());
            EXPECT_EQ (sprite.getFormat(), juce::Image::ARGB);

            int alphaMismatches = 0, colourMismatches = 0, opaque = 0, clear = 0;
            for (int y = 0; y < sprite.getHeight(); ++y)
                for (int x = 0; x < sprite.getWidth(); ++x)
                {
                    const auto s = sprite.getPixelAt (x, y);
                    // The expected alpha is the mask's brightest channel: a mask pixel of (0, 128,
                    // 0) should give alpha 128.
                    const auto expectedAlpha = largestChannel (mask.getPixelAt (x, y));
                    alphaMismatches += s.getAlpha() != expectedAlpha;
                    opaque += expectedAlpha == 255;
                    clear += expectedAlpha == 0;

                    // The colour is compared only where the sprite is fully opaque. There, the
                    // whole ARGB value, including alpha 255, must equal the JPEG pixel.
                    if (expectedAlpha == 255 && s.getARGB() != colour.getPixelAt (x, y).getARGB())
                        ++colourMismatches;
                }

            EXPECT_EQ (alphaMismatches, 0);
            EXPECT_EQ (colourMismatches, 0);
            EXPECT_GT (opaque, 0) << "the mask shows something";
            EXPECT_GT (clear, 0) << "and hides something";
        }
}

TEST (SceneArt, SpriteIsNullWhenAPieceIsMissingOrTheSizesDiffer)
{
    EXPECT_FALSE (SceneArt::sprite ("glow", "@3x").isValid());
    EXPECT_FALSE (SceneArt::sprite ("moon", "@1x").isValid());
    // "scene" has a colour picture but no mask.
    EXPECT_FALSE (SceneArt::sprite ("scene", "@1x").isValid());

    const auto colour = SceneArt::image ("glow@1x.jpg");
    const auto wrongMask = SceneArt::image ("glow-alpha@2x.png");
    // Combining requires masks of the same size, so a 1x colour with a 2x mask gives null, as does
    // an empty mask.
    EXPECT_FALSE (SceneArt::combine (colour, wrongMask).isValid());
    EXPECT_FALSE (SceneArt::combine (colour, {}).isValid());
    EXPECT_TRUE (SceneArt::combine (colour, SceneArt::image ("glow-alpha@1x.png")).isValid());
}

TEST (SceneArt, StoredImagesServeScalesOneAndTwoAndOneRescaleServesTheRest)
{
    SceneArt art;
    auto& scene = art.scene;

    // At the stored scales, the stored image itself is returned, not a rescaled copy.
    EXPECT_TRUE (scene.imageFor (1.0f) == scene.image1x);
    EXPECT_TRUE (scene.imageFor (2.0f) == scene.image2x);
    EXPECT_FALSE (scene.cache.isValid()) << "no rescale needed yet";

    const auto atOneAndAHalf = scene.imageFor (1.5f);
    // Here 960 x 1.5 = 1440 and 504 x 1.5 = 756.
    EXPECT_EQ (atOneAndAHalf.getWidth(), 1440);
    EXPECT_EQ (atOneAndAHalf.getHeight(), 756);
    EXPECT_FLOAT_EQ (scene.cacheScale, 1.5f);

    // Built once, then reused, also across the stored scales.
    EXPECT_TRUE (scene.imageFor (1.5f) == atOneAndAHalf);
    EXPECT_TRUE (scene.imageFor (1.0f) == scene.image1x);
    // A scale this close to the cached one counts as the same scale and reuses the cache.
    EXPECT_TRUE (scene.imageFor (1.5004f) == atOneAndAHalf);

    const auto atOneAndAQuarter = scene.imageFor (1.25f);
    EXPECT_FALSE (atOneAndAQuarter == atOneAndAHalf) << "a new scale rebuilds the cache";
    // A new scale gives 960 x 1.25 = 1200 and 504 x 1.25 = 630.
    EXPECT_EQ (atOneAndAQuarter.getWidth(), 1200);
    EXPECT_EQ (atOneAndAQuarter.getHeight(), 630);

    // Tiny scales still give an image of at least one pixel.
    const auto tiny = art.glow.imageFor (0.001f);
    // The glow's 116 x 0.001 rounds to 0, and the size is held at 1.
    EXPECT_EQ (tiny.getWidth(), 1);
    EXPECT_EQ (tiny.getHeight(), 1);

    SceneArt::Scaled empty;
    empty.area = { 0, 0, 10, 10 };
    // A Scaled without images has nothing to resample, so any scale that needs a rescale gives
    // null.
    EXPECT_FALSE (empty.imageFor (1.5f).isValid());
}

TEST (SceneArt, BackdropIsDrawnPixelForPixelAtScalesOneAndTwo)
{
    SceneArt art;

    // A component placed at the band's own origin, and given the band's size, sees the whole
    // picture.
    const auto atOne = renderBackdrop (art, { 0.0f, 40.0f }, 960, 504, 1.0f);
    EXPECT_EQ (maxDifference (atOne, art.scene.image1x, { 0, 0, 960, 504 }), 0);

    const auto atTwo = renderBackdrop (art, { 0.0f, 40.0f }, 960, 504, 2.0f);
    EXPECT_EQ (maxDifference (atTwo, art.scene.image2x, { 0, 0, 1920, 1008 }), 0);

    // A component in the middle of the band sees exactly its piece of the picture.
    const auto piece = renderBackdrop (art, { 712.0f, 196.0f }, 160, 264, 1.0f);
    EXPECT_EQ (maxDifference (piece, art.scene.image1x, { 712, 156, 160, 264 }), 0);
}

TEST (SceneArt, SpriteOpacityScalesWhatIsDrawnAndNothingIsDrawnAtZero)
{
    SceneArt art;
    const auto sprite = art.glow.image1x;

    auto drawGlow = [&] (float opacity)
    {
        juce::Image out (juce::Image::ARGB, 116, 112, true);
        juce::Graphics g (out);
        // Drawn at the sprite's own area origin, the sprite lands at (0, 0) of an image of its
        // size.
        art.glow.draw (g, { 462.0f, 146.0f }, opacity, {});
        return out;
    };

    const auto none = drawGlow (0.0f);
    const auto half = drawGlow (0.5f);
    const auto full = drawGlow (1.0f);
    const auto clamped = drawGlow (3.0f);

    int worstFull = 0, worstHalf = 0, drawnAtZero = 0;
    for (int y = 0; y < 112; ++y)
        for (int x = 0; x < 116; ++x)
        {
            const auto a = (int) sprite.getPixelAt (x, y).getAlpha();
            worstFull = std::max (worstFull, std::abs ((int) full.getPixelAt (x, y).getAlpha() - a));
            // Half opacity should halve the sprite's alpha. The integer halving and the drawing's
            // own rounding are why 245 allows a difference of 2.
            worstHalf = std::max (worstHalf, std::abs ((int) half.getPixelAt (x, y).getAlpha() - a / 2));
            drawnAtZero += none.getPixelAt (x, y).getAlpha() != 0;
            EXPECT_EQ (clamped.getPixelAt (x, y).getAlpha(), full.getPixelAt (x, y).getAlpha());
        }

    EXPECT_EQ (worstFull, 0);
    EXPECT_LE (worstHalf, 2);
    EXPECT_EQ (drawnAtZero, 0);
}

TEST (SceneArt, WithoutPicturesTheBackdropIsTheAccentGradientAlignedForEveryComponent)
{
    SceneArt art;
    // Clearing the scene removes both images, and restoring the area gives the gradient its
    // geometry.
    art.scene = {};
    art.scene.area = { 0, 40, 960, 504 };

    const auto whole = renderBackdrop (art, { 0.0f, 40.0f }, 960, 504);

    const auto accent = juce::Colour (0xFF7FE8D9);
    // The expected colour at the sampled point is the accent darkened to 0.3 brightness and 0.8
    // saturation.
    const auto centreColour = accent.withMultipliedBrightness (0.3f).withMultipliedSaturation (0.8f);
    const auto centre = whole.getPixelAt (480, 192);
    EXPECT_NEAR (centre.getRed(), centreColour.getRed(), 3);
    EXPECT_NEAR (centre.getGreen(), centreColour.getGreen(), 3);
    EXPECT_NEAR (centre.getBlue(), centreColour.getBlue(), 3);

    // Dark, barely tinted corners.
    const auto corner = whole.getPixelAt (0, 503);
    // This is the bottom-left pixel of the band.
    EXPECT_LE (largestChannel (corner), 12);
    EXPECT_GT (largestChannel (centre), 3 * largestChannel (corner));

    // Teal, not grey: green and blue above red in the middle.
    EXPECT_GT (centre.getGreen(), centre.getRed());

    // Pieces seen by components elsewhere match the whole.
    const auto piece = renderBackdrop (art, { 300.0f, 200.0f }, 120, 90);
    // The canvas point (300, 200) is band point (300, 160). The gradient, redrawn from a different
    // origin, may round by 1.
    EXPECT_LE (maxDifference (piece, whole, { 300, 160, 120, 90 }), 1);
}
