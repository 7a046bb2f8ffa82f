/*
 * Tests motion::FeatherView, an opaque view that ignores clicks and sits over the feather area,
 * drawing one animation step at a time. Step 0 matches the backdrop exactly, the plate fades in
 * over steps 1 to 3, and by step 23 the feather has turned, shrunk and risen about a pivot. A
 * synthetic scene of solid colours lets pixel reads reveal the plate's opacity and, through the
 * weighted centre of a blue dot, where the feather lands. Further tests check that each step's
 * frame is composed once per scale and kept in view.frames, that a scale change discards the old
 * frames, and that a missing picture leaves only the backdrop.
 */
#include "scene/FeatherView.h"
#include "scene/SceneTestSupport.h"

#include <gtest/gtest.h>

using namespace scenetest;

namespace
{

// Canvas rectangle of both the plate and the feather pictures; the view's bounds are expected to
// equal it, so view pixel (x, y) at scale 1 is canvas (424 + x, 372 + y).
const juce::Rectangle<float> featherArea { 424, 372, 118, 136 };

/** A scene of plain pictures: a black backdrop, a white plate, and a feather
    that is a single blue 3 x 3 dot centred at dot (canvas coordinates), so that
    the plate's opacity and where the feather lands can be read off the pixels. */
struct SyntheticScene
{
    // In feather-local pixels the dot is (46.5, 128.5), so the 3 x 3 square drawn below covers
    // exactly pixels 45..47 by 127..129, with no antialiased edges.
    static constexpr juce::Point<float> dot { 470.5f, 500.5f };
    SceneArt art;

    SyntheticScene()
    {
        // A black scene means any light read inside the view comes from the plate or the feather.
        art.scene = picture (filled (juce::Image::RGB, 960, 504, juce::Colours::black), { 0, 40, 960, 504 });
        art.glow = picture (filled (juce::Image::ARGB, 116, 112, juce::Colours::red), { 462, 146, 116, 112 });
        // The plate is white and shares the feather's area, so its red channel over black reads
        // its opacity directly.
        art.plate = picture (filled (juce::Image::ARGB, 118, 136, juce::Colours::white), featherArea);

        // Created cleared, so everything but the dot is transparent.
        juce::Image feather (juce::Image::ARGB, 118, 136, true);
        juce::Graphics g (feather);
        g.setColour (juce::Colours::blue);
        g.fillRect (juce::Rectangle<float> (dot.x - featherArea.getX() - 1.5f, dot.y - featherArea.getY() - 1.5f, 3.0f, 3.0f));
        art.feather = picture (feather, featherArea);
    }
};

/** The centre of the pixels that are more blue than anything else, in view
    coordinates; and how many there are. */
std::pair<juce::Point<float>, int> blueCentre (const juce::Image& image)
{
    // Each pixel is weighted by how much its blue exceeds its red, clamped at zero, so black,
    // white and red pixels add nothing and only the blue dot counts. The centre is in image
    // pixels, so callers divide by the paint scale.
    juce::Point<double> sum;
    double weight = 0.0;
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            const double blue = juce::jmax (0, (int) c.getBlue() - (int) c.getRed());
            // Pixel x covers x..x+1, so its centre is x + 0.5; a dot covering 45..47 centres at
            // 46.5.
            sum += juce::Point<double> (x + 0.5, y + 0.5) * blue;
            weight += blue;
            count += blue > 0;
        }

    // With no blue pixel the weight is zero and the origin is returned with a count of 0, so
    // callers check the count first.
    return { weight > 0.0 ? (sum / weight).toFloat() : juce::Point<float>(), count };
}

} // namespace

TEST (FeatherView, SitsOnTheFeatherOpaqueAndIgnoresClicks)
{
    SceneArt art;
    motion::FeatherView view (art);
    EXPECT_EQ (view.getBounds(), juce::Rectangle<int> (424, 372, 118, 136));
    EXPECT_TRUE (view.isOpaque());
    bool self = true, children = true;
    view.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
    EXPECT_TRUE (view.hasPictures());
}

TEST (FeatherView, StepZeroIsExactlyTheBackdropBehindIt)
{
    SceneArt art;
    motion::FeatherView view (art);

    for (float scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        // Zero differing pixels at both scales: at rest the view must be indistinguishable from
        // what it covers.
        EXPECT_EQ (countDifferences (paint (view, scale), backdrop (art, view.getBounds(), scale)), 0);
    }

    // A lifted feather shows something else.
    view.step = 12;
    // At step 12 more than 500 pixels differ from the backdrop.
    EXPECT_GT (countDifferences (paint (view, 1.0f), backdrop (art, view.getBounds(), 1.0f), 8), 500);
}

TEST (FeatherView, ThePlateFadesInOverTheFirstThreeSteps)
{
    SyntheticScene scene;
    motion::FeatherView view (scene.art);

    struct Case
    {
        int step;
        float opacity;
    };
    // Opacity is step / 3 up to step 3 and then holds at 1 through the last step, 23.
    for (const auto& c : { Case { 0, 0.0f }, Case { 1, 1.0f / 3.0f }, Case { 2, 2.0f / 3.0f }, Case { 3, 1.0f },
                           Case { 12, 1.0f }, Case { 23, 1.0f } })
    {
        SCOPED_TRACE (c.step);
        EXPECT_FLOAT_EQ (motion::FeatherView::plateOpacity (c.step), c.opacity);

        view.step = c.step;
        // Far from the dot: white plate over black backdrop.
        const auto pixel = paint (view, 1.0f).getPixelAt (5, 5);
        EXPECT_NEAR (pixel.getRed(), 255.0f * c.opacity, 1.5f);
        // Equal red and blue show no part of the blue feather reaches this pixel.
        EXPECT_EQ (pixel.getRed(), pixel.getBlue());
    }
}

TEST (FeatherView, AtTheLastStepTheFeatherHasRisenTurnedAndShrunk)
{
    EXPECT_NEAR (motion::FeatherView::angleDegrees (23), -14.0f, 1.0e-5f);
    EXPECT_EQ (motion::FeatherView::angleDegrees (0), 0.0f);

    // Scaled to 90 %, turned 14 degrees counter-clockwise, the pivot lifted
    // 62 px and moved 8 px right.
    const auto t = motion::FeatherView::featherTransform (23);
    const float radians = juce::degreesToRadians (-14.0f);
    EXPECT_NEAR (t.mat00, 0.9f * std::cos (radians), 1.0e-5f);
    EXPECT_NEAR (t.mat01, -0.9f * std::sin (radians), 1.0e-5f);
    EXPECT_NEAR (t.mat10, 0.9f * std::sin (radians), 1.0e-5f);
    EXPECT_NEAR (t.mat11, 0.9f * std::cos (radians), 1.0e-5f);
    // Checking a single point gives the translation: the pivot is carried to itself plus (8, -62).
    const auto pivot = juce::Point<float> (477.33f, 476.42f).transformedBy (t);
    EXPECT_NEAR (pivot.x, 477.33f + 8.0f, 1.0e-3f);
    EXPECT_NEAR (pivot.y, 476.42f - 62.0f, 1.0e-3f);

    EXPECT_TRUE (motion::FeatherView::featherTransform (0).isIdentity());

    // And the drawn feather lands there: the dot, 24 px below and 7 px left of
    // the pivot, is carried to pivot + 0.9 R(-14) (offset), where a
    // counter-clockwise turn swings a point below the pivot to the right.
    SyntheticScene scene;
    motion::FeatherView view (scene.art);
    // Here offset is about (-6.83, 24.08); traced through the formula below, expected is about
    // (484.6, 436.9).
    const juce::Point<float> offset = SyntheticScene::dot - juce::Point<float> (477.33f, 476.42f);
    const juce::Point<float> expected (
        477.33f + 8.0f + 0.9f * (offset.x * std::cos (radians) - offset.y * std::sin (radians)),
        476.42f - 62.0f + 0.9f * (offset.x * std::sin (radians) + offset.y * std::cos (radians)));
    // 484.6 exceeds 478.5, confirming the turn swings the dot to the right.
    EXPECT_GT (expected.x, SyntheticScene::dot.x + 8.0f);

    for (float scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        view.step = 23;
        const auto [centre, count] = blueCentre (paint (view, scale));
        ASSERT_GT (count, 0);
        // Dividing by the scale and adding the area's origin turns image pixels into canvas
        // coordinates; the dot must land within 0.3 px.
        EXPECT_NEAR (centre.x / scale + featherArea.getX(), expected.x, 0.3f);
        EXPECT_NEAR (centre.y / scale + featherArea.getY(), expected.y, 0.3f);

        view.step = 0;
        const auto [resting, restingCount] = blueCentre (paint (view, scale));
        // At step 0 the plate is invisible and the feather is not drawn, so no pixel is more blue
        // than red.
        EXPECT_EQ (restingCount, 0) << "step 0 is the backdrop alone";
    }
}

TEST (FeatherView, FramesAreComposedWhenFirstShownAndDiscardedOnAScaleChange)
{
    SceneArt art;
    motion::FeatherView view (art);

    view.step = 5;
    paint (view, 1.0f);
    // Kept as the same image so the next assertion can tell a reused frame from a recomposed one.
    const auto frame = view.frames[5];
    paint (view, 1.0f);
    EXPECT_EQ (view.compositions, 1);
    EXPECT_TRUE (view.frames[5] == frame) << "reused, not redrawn";

    // Any step above 23 shows frame 23 and composes it under that index.
    view.step = 40; // clamped to the last step
    paint (view, 1.0f);
    EXPECT_EQ (view.compositions, 2);
    EXPECT_TRUE (view.frames[23].isValid());

    // A new scale composes step 40, clamped to 23, again, and clears the frames made at scale 1.
    paint (view, 2.0f);
    EXPECT_EQ (view.compositions, 3);
    EXPECT_FALSE (view.frames[5].isValid()) << "frames of the old scale are gone";
    // 236 is the view's width of 118 at scale 2.
    EXPECT_EQ (view.frames[23].getWidth(), 236);

    // Preparing for the current scale and composing a frame that already exists leaves the count
    // at 3.
    view.prepare (2.0f);
    view.compose (23, 2.0f);
    EXPECT_EQ (view.compositions, 3) << "same scale, frame exists";
}

TEST (FeatherView, WithoutItsPicturesItShowsOnlyTheBackdropAndComposesNothing)
{
    struct Case
    {
        const char* name;
        // Pointer to one of the four pictures, so each case can blank a different one.
        SceneArt::Scaled SceneArt::*missing;
    };
    for (const auto& c : { Case { "scene", &SceneArt::scene }, Case { "glow", &SceneArt::glow },
                           Case { "plate", &SceneArt::plate }, Case { "feather", &SceneArt::feather } })
    {
        SCOPED_TRACE (c.name);
        SceneArt art;
        // The area is put back after blanking so the view still gets its bounds and the backdrop
        // can still be drawn.
        const auto area = (art.*c.missing).area;
        art.*c.missing = {};
        (art.*c.missing).area = area;
        motion::FeatherView view (art);
        EXPECT_FALSE (view.hasPictures());

        for (int step : { 0, 12, 23 })
            for (float scale : { 1.0f, 2.0f })
            {
                view.step = step;
                EXPECT_EQ (countDifferences (paint (view, scale), backdrop (art, view.getBounds(), scale)), 0);
            }

        // With a picture missing the view never composes, and every cached frame stays empty.
        EXPECT_EQ (view.compositions, 0);
        for (const auto& frame : view.frames)
            EXPECT_FALSE (frame.isValid());
    }

    // One resolution is enough to animate.
    SceneArt art;
    // Dropping only the double-resolution image still leaves the view able to animate.
    art.feather.image2x = {};
    motion::FeatherView view (art);
    EXPECT_TRUE (view.hasPictures());
}
