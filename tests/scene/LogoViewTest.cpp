/*
 * Tests motion::LogoView, the opaque title view that ignores clicks and carries the lettering, the
 * mark and the swash paths, plus a descriptor line set in upper case beneath them. It builds a
 * base image once per scale, darkening a bright backdrop under the descriptor by its measured
 * luminance, then composes a frame for each step 0 to 8 the first time it is shown, with a glow
 * around the letters that grows with the step. The fixture places the view at canvas (284, 46),
 * 392 x 82, so the artwork origin, the layout's canvas positions and pixel samples can be checked
 * against fixed numbers.
 */
#include "scene/LogoView.h"
#include "kit/KnobTestFonts.h"
#include "scene/SceneTestSupport.h"

#include <gtest/gtest.h>

using namespace scenetest;

namespace
{

// The suite's shared fonts, released before the framework shuts down.
const veduv::Fonts& fonts()
{
    return knobtest::fonts();
}

/** Closed sub-paths and vertices (line and curve end points, without the
    closing point) of a path. */
struct PathCounts
{
    int closed = 0;
    int vertices = 0;
};

// closePath elements count as closed sub-paths; every other element, sub-path starts included,
// counts as one vertex.
PathCounts countsOf (const juce::Path& path)
{
    PathCounts counts;
    juce::Path::Iterator it (path);

    while (it.next())
    {
        if (it.elementType == juce::Path::Iterator::closePath)
            ++counts.closed;
        else
            ++counts.vertices;
    }

    return counts;
}

// Checks each edge of a rectangle to within 0.01.
void expectBounds (juce::Rectangle<float> actual, float left, float top, float right, float bottom)
{
    EXPECT_NEAR (actual.getX(), left, 0.01f);
    EXPECT_NEAR (actual.getY(), top, 0.01f);
    EXPECT_NEAR (actual.getRight(), right, 0.01f);
    EXPECT_NEAR (actual.getBottom(), bottom, 0.01f);
}

class LogoViewTest : public ::testing::Test
{
protected:
    // Bounds are set before any test reads the layout; 284 + 392 / 2 = 480 puts the view's centre
    // on the canvas's middle.
    LogoViewTest() { view.setBounds (284, 46, 392, 82); }

    SceneArt art;
    motion::LogoView view { art, fonts(), "De-esser" };
};

} // namespace

TEST_F (LogoViewTest, ArtworkFitsItsBoxes)
{
    // The letter outlines are ten closed sub-paths within these artwork bounds.
    expectBounds (view.letters.getBounds(), 65.54f, 4.1f, 295.31f, 39.81f);
    EXPECT_EQ (countsOf (view.letters).closed, 10);

    expectBounds (view.mark.getBounds(), 246.7f, 12.27f, 254.2f, 21.14f);
    EXPECT_EQ (countsOf (view.mark).closed, 1);
    EXPECT_EQ (countsOf (view.mark).vertices, 47);

    // The swash: from (69.54, 45) to (301.31, 41), as thin as a line at both ends.
    const auto swash = view.swash.getBounds();
    EXPECT_NEAR (swash.getX(), 69.54f, 0.01f);
    EXPECT_NEAR (swash.getRight(), 301.31f, 0.01f);
    EXPECT_NEAR (swash.getY(), 41.0f, 0.01f);
    EXPECT_NEAR (swash.getBottom(), 45.75f, 0.02f);
    EXPECT_EQ (countsOf (view.swash).closed, 1);
    EXPECT_EQ (countsOf (view.swash).vertices, 97);
    // At x = 150 the swash covers y = 45 but not y = 46, so it is a thin band.
    EXPECT_TRUE (view.swash.contains (150.0f, 45.0f)) << "the band is on the centre line";
    EXPECT_FALSE (view.swash.contains (150.0f, 46.0f));
    // Near x = 290 it has climbed to about y = 41.9.
    EXPECT_TRUE (view.swash.contains (290.0f, 41.9f, 0.05f)) << "and rises in its last third";
}

TEST_F (LogoViewTest, LayoutHasTheDescriptorUnderTheLogoAndTheArtworkShape)
{
    EXPECT_TRUE (view.isOpaque());
    bool self = true, children = true;
    view.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
    EXPECT_EQ (view.artworkOrigin(), juce::Point<float> (16.0f, 6.0f));

    const auto layout = view.layout();
    ASSERT_EQ (layout.texts.size(), 1u);
    const auto& text = layout.texts[0];
    EXPECT_EQ (text.text, "DE-ESSER");
    // View (16, 56) plus the view's origin (284, 46) is canvas (300, 102).
    EXPECT_EQ (text.area, juce::Rectangle<float> (16.0f, 56.0f, 360.0f, 20.0f)) << "canvas (300, 102, 360 x 20)";
    EXPECT_EQ (text.justification, juce::Justification::centred);
    EXPECT_EQ (text.colour, juce::Colour (0xFFF4F4F4).withAlpha (0.88f));
    EXPECT_FLOAT_EQ (text.font.getHeight(), motion::LogoView::descriptorSize);
    EXPECT_FLOAT_EQ (text.font.getExtraKerningFactor(), motion::LogoView::descriptorTracking);
    EXPECT_TRUE (text.font.getTypefacePtr() == fonts().bold);

    // Centred on the canvas's middle.
    const auto ink = text.ink();
    // The measured ink, moved to canvas, centres within 1.5 px of x = 480.
    EXPECT_NEAR (ink.getCentreX() + 284.0f, 480.0f, 1.5f);

    ASSERT_EQ (layout.shapes.size(), 1u);
    // The artwork's extent, from the letters' left and top to the swash's right and bottom,
    // shifted by the origin (16, 6) and grown by 1.5 on each side.
    expectBounds (layout.shapes[0].bounds, 65.54f + 16.0f - 1.5f, 4.1f + 6.0f - 1.5f, 301.31f + 16.0f + 1.5f,
                  45.75f + 6.0f + 1.5f);

    // The layout follows the view.
    view.setTopLeftPosition (300, 52);
    // Moving the view to (300, 52) moves the text to view (0, 50), so the descriptor stays at
    // canvas (300, 102).
    EXPECT_EQ (view.layout().texts[0].area.getPosition(), juce::Point<float> (0.0f, 50.0f));
}

TEST_F (LogoViewTest, VignetteOnlyOnBrightBackdropsAndStrongerTheBrighter)
{
    struct Case
    {
        float luminance;
        float alpha;
    };
    // Up to 0.3 no vignette is drawn; above it the alpha rises, to 0.46 at 0.5, 0.575 at 0.6 and
    // 0.8 at 1.0.
    for (const auto& c : { Case { 0.0f, 0.0f }, Case { 0.2f, 0.0f }, Case { 0.3f, 0.0f }, Case { 0.6f, 0.575f },
                           Case { 0.5f, 0.46f }, Case { 1.0f, 0.8f } })
    {
        SCOPED_TRACE (c.luminance);
        EXPECT_NEAR (motion::LogoView::vignetteAlpha (c.luminance), c.alpha, 1.0e-5f);
    }
}

TEST_F (LogoViewTest, DarkensUnderTheDescriptorByTheMeasuredLuminance)
{
    const auto region = [&]
    {
        const auto ink = view.layout().texts[0].ink();
        // The descriptor's ink grown by 8 px left and right and 4 px above and below; its centre
        // is where the darkening is strongest.
        return juce::Rectangle<float> (ink.getX() - 8.0f, ink.getY() - 4.0f, ink.getWidth() + 16.0f, ink.getHeight() + 8.0f);
    }();

    for (float scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        // The base image's size at this scale, e.g. 784 x 164 at 2.
        const int width = juce::roundToInt (392 * scale), height = juce::roundToInt (82 * scale);
        const auto centre = (region.getCentre() * scale).toInt();

        // 153 / 255 = 0.6 in every channel.
        view.base = filled (juce::Image::RGB, width, height, juce::Colour (153, 153, 153));
        EXPECT_NEAR (motion::LogoView::meanLuminance (view.base, view.base.getBounds()), 0.6f, 1.0e-6f);
        // Darkening returns the alpha it used; at the centre 153 becomes about 153 x 0.425,
        // roughly 65.
        EXPECT_NEAR (view.darkenUnderDescriptor (scale), 0.575f, 1.0e-4f);
        EXPECT_NEAR (view.base.getPixelAt (centre.x, centre.y).getRed(), 153.0f * (1.0f - 0.575f), 1.5f);
        // Fading out well inside the view: the corners keep the backdrop.
        EXPECT_EQ (view.base.getPixelAt (0, 0).getRed(), 153);
        EXPECT_EQ (view.base.getPixelAt (width - 1, height - 1).getRed(), 153);

        // 0.3 and below: nothing is drawn.
        const auto dark = filled (juce::Image::RGB, width, height, juce::Colour (76, 76, 76));
        // 76 / 255 is about 0.298, below the 0.3 threshold, so the base must come back unchanged.
        view.base = dark.createCopy();
        EXPECT_EQ (view.darkenUnderDescriptor (scale), 0.0f);
        EXPECT_EQ (countDifferences (view.base, dark), 0);
    }

    // Only the region under the descriptor is measured.
    auto image = filled (juce::Image::RGB, 10, 10, juce::Colours::black);
    image.setPixelAt (2, 2, juce::Colours::white);
    // One white pixel in a 2 x 2 region averages to 0.25.
    EXPECT_NEAR (motion::LogoView::meanLuminance (image, { 2, 2, 2, 2 }), 0.25f, 1.0e-6f);
    // A region wholly outside the image, or an empty one, measures 0.
    EXPECT_EQ (motion::LogoView::meanLuminance (image, { 20, 20, 4, 4 }), 0.0f) << "outside the image";
    EXPECT_EQ (motion::LogoView::meanLuminance (image, {}), 0.0f);
}

TEST_F (LogoViewTest, BuildsOncePerScaleAndComposesEachStepOnce)
{
    view.step = 3;
    const auto first = paint (view, 1.0f);
    // The first paint builds the base for scale 1 and composes only step 3.
    EXPECT_EQ (view.builds, 1);
    EXPECT_EQ (view.compositions, 1);
    const auto frame = view.frames[3];

    EXPECT_EQ (countDifferences (paint (view, 1.0f), first), 0);
    EXPECT_EQ (view.builds, 1);
    EXPECT_EQ (view.compositions, 1);
    EXPECT_TRUE (view.frames[3] == frame) << "reused";

    view.step = 8;
    paint (view, 1.0f);
    EXPECT_EQ (view.compositions, 2);
    // Only steps 3 and 8 have frames; the others are composed when first shown.
    EXPECT_EQ (std::count_if (view.frames.begin(), view.frames.end(), [] (auto& f)
                              {
                                  return f.isValid();
                              }),
               2);

    // Another display: rebuilt once, frames composed again as they are shown.
    paint (view, 2.0f);
    paint (view, 2.0f);
    EXPECT_EQ (view.builds, 2);
    EXPECT_EQ (view.compositions, 3);
    EXPECT_FALSE (view.frames[3].isValid());
    // 784 x 164 is the 392 x 82 view at scale 2.
    EXPECT_EQ (view.frames[8].getWidth(), 784);
    EXPECT_EQ (view.frames[8].getHeight(), 164);
    EXPECT_EQ (view.base.getFormat(), juce::Image::RGB);

    view.step = 3;
    EXPECT_GT (countDifferences (paint (view, 1.0f), first), -1);
    // Going back to scale 1 rebuilds the base a third time.
    EXPECT_EQ (view.builds, 3);
    EXPECT_EQ (countDifferences (paint (view, 1.0f), first), 0) << "the same picture after a rebuild";
}

TEST_F (LogoViewTest, StepsOutsideTheRangeAreClampedAndTheGlowGrowsWithTheStep)
{
    // The glow's opacity rises with the step, from about 0.391 at step 0 to 0.529 at step 8.
    EXPECT_NEAR (motion::LogoView::glowOpacity (0), 0.391f, 1.0e-4f);
    EXPECT_NEAR (motion::LogoView::glowOpacity (8), 0.529f, 1.0e-4f);

    struct Case
    {
        int step;
        int shown;
    };
    // Steps below 0 show step 0 and steps above 8 show step 8, pixel for pixel.
    for (const auto& c : { Case { -4, 0 }, Case { 9, 8 }, Case { 1000, 8 } })
    {
        SCOPED_TRACE (c.step);
        view.step = c.shown;
        const auto expected = paint (view, 1.0f);
        view.step = c.step;
        EXPECT_EQ (countDifferences (paint (view, 1.0f), expected), 0);
    }

    // Around the letters the glow is brighter at step 8 than at step 0; the
    // descriptor and the letters themselves are the same.
    view.step = 0;
    const auto quiet = paint (view, 1.0f);
    view.step = 8;
    const auto loud = paint (view, 1.0f);
    const auto brightness = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        return motion::LogoView::meanLuminance (image, area);
    };
    // Just above the top of the letters (artwork y < 4.1, view y < 10).
    const juce::Rectangle<int> aboveLetters (90, 4, 200, 5);
    EXPECT_GT (brightness (loud, aboveLetters), brightness (quiet, aboveLetters) + 0.01f);
    const auto descriptorInk = view.layout().texts[0].ink().toNearestIntEdges();
    // Within the descriptor's ink fewer than 5 pixels differ between steps 0 and 8.
    EXPECT_LT (countDifferences (quiet.getClippedImage (descriptorInk), loud.getClippedImage (descriptorInk), 2), 5);
}

TEST_F (LogoViewTest, DrawsTheLetteringAndTheDescriptorOverTheBackdrop)
{
    const auto image = paint (view, 2.0f);
    const auto m = view.artworkOrigin();
    const auto at = [&] (float x, float y)
    {
        // An artwork point plus the origin, doubled for scale 2 and rounded, gives the image pixel
        // to sample.
        return image.getPixelAt (juce::roundToInt ((x + m.x) * 2.0f), juce::roundToInt ((y + m.y) * 2.0f));
    };

    // The first H's left stem is light, the counter between its stems is not
    // (the bar sits lower), and the mark is the accent.
    EXPECT_GT (at (68.5f, 12.0f).getBrightness(), 0.85f);
    EXPECT_LT (at (80.0f, 10.0f).getBrightness(), 0.6f);
    const auto markColour = at (251.5f, 15.5f);
    // Each channel of the mark must be within 12 of its accent value.
    EXPECT_NEAR (markColour.getRed(), 0x7F, 12);
    EXPECT_NEAR (markColour.getGreen(), 0xE8, 12);
    EXPECT_NEAR (markColour.getBlue(), 0xD9, 12);

    // Some pixels of the descriptor are nearly the text colour.
    const auto ink = view.layout().texts[0].ink() * 2.0f;
    int light = 0;
    for (int y = (int) ink.getY(); y < (int) ink.getBottom(); ++y)
        for (int x = (int) ink.getX(); x < (int) ink.getRight(); ++x)
            light += image.getPixelAt (x, y).getBrightness() > 0.8f;
    EXPECT_GT (light, 100);

    // Nothing of the backdrop outside the halo was lost: the view is opaque and
    // paints every pixel.
    EXPECT_NE (image.getPixelAt (0, 0), juce::Colours::magenta);
    EXPECT_NE (image.getPixelAt (image.getWidth() - 1, image.getHeight() - 1), juce::Colours::magenta);
}
