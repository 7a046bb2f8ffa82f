/*
 * Tests motion::GlowView, an opaque view that ignores clicks and sits over the glow sprite,
 * showing the sprite at step / 10 opacity over the backdrop for steps 0 to 10. Each frame is
 * checked pixel for pixel against expectedFrame, which draws the same backdrop and sprite
 * independently. Other tests check that one paint builds all eleven frames for a scale, that steps
 * outside 0..10 are clamped, and that without the scene picture the glow still fades in over the
 * backdrop's fallback.
 */
#include "scene/GlowView.h"
#include "scene/SceneTestSupport.h"

#include <gtest/gtest.h>

using namespace scenetest;

namespace
{

/** The backdrop with the glow sprite over it at an opacity, as the view's
    frames should show it. */
juce::Image expectedFrame (SceneArt& art, float opacity, float scale)
{
    // The glow sprite's canvas area, which the view's bounds are expected to equal.
    const juce::Rectangle<int> bounds (462, 146, 116, 112);
    auto image = backdrop (art, bounds, scale);
    juce::Graphics g (image);
    // Scaled so the sprite drawn below covers the same pixels the view draws at that scale.
    g.addTransform (juce::AffineTransform::scale (scale));
    art.glow.draw (g, bounds.getPosition().toFloat(), opacity, {});
    return image;
}

} // namespace

TEST (GlowView, SitsOnTheGlowSpriteOpaqueAndIgnoresClicks)
{
    SceneArt art;
    motion::GlowView view (art);
    EXPECT_EQ (view.getBounds(), juce::Rectangle<int> (462, 146, 116, 112));
    EXPECT_TRUE (view.isOpaque());
    bool self = true, children = true;
    view.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
    EXPECT_EQ (view.step, 0);
    EXPECT_EQ (view.level, 0.0f);
}

TEST (GlowView, StepZeroIsExactlyTheBackdropBehindIt)
{
    SceneArt art;
    motion::GlowView view (art);

    for (float scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        EXPECT_EQ (countDifferences (paint (view, scale), backdrop (art, view.getBounds(), scale)), 0);
    }
}

TEST (GlowView, FrameIShowsTheGlowAtITenths)
{
    SceneArt art;
    motion::GlowView view (art);

    for (int step : { 1, 5, 10 })
        for (float scale : { 1.0f, 2.0f })
        {
            SCOPED_TRACE (juce::String (step) + " at " + juce::String (scale));
            // opacity(step) is step / 10, so step 5 draws the sprite at 0.5.
            EXPECT_FLOAT_EQ (motion::GlowView::opacity (step), (float) step / 10.0f);
            view.step = step;
            const auto shown = paint (view, scale);
            EXPECT_EQ (countDifferences (shown, expectedFrame (art, (float) step / 10.0f, scale)), 0);
            // Not just any frame: the neighbouring opacities look different.
            EXPECT_GT (countDifferences (shown, expectedFrame (art, (float) (step - 1) / 10.0f, scale), 1), 0);
        }
}

TEST (GlowView, FramesAreBuiltOncePerScaleAndStepsOutsideTheRangeAreClamped)
{
    SceneArt art;
    motion::GlowView view (art);

    view.step = 4;
    const auto first = paint (view, 1.0f);
    view.step = 9;
    paint (view, 1.0f);
    // Painting steps 4 and 9 took only one build, since the first build makes every frame.
    EXPECT_EQ (view.builds, 1) << "all eleven frames at once";

    view.step = 4;
    // Returning to step 4 shows the stored frame, identical to the first paint.
    EXPECT_EQ (countDifferences (paint (view, 1.0f), first), 0);

    paint (view, 2.0f);
    paint (view, 2.0f);
    EXPECT_EQ (view.builds, 2) << "a new scale rebuilds once";
    // 232 x 224 is the 116 x 112 sprite area at scale 2.
    EXPECT_EQ (view.frames[10].getWidth(), 232);
    EXPECT_EQ (view.frames[10].getHeight(), 224);

    // Step 99 is clamped to 10 and must look exactly like step 10.
    view.step = 99;
    const auto above = paint (view, 1.0f);
    view.step = 10;
    EXPECT_EQ (countDifferences (above, paint (view, 1.0f)), 0);

    // Negative steps clamp to 0, which is the plain backdrop.
    view.step = -3;
    EXPECT_EQ (countDifferences (paint (view, 1.0f), backdrop (art, view.getBounds(), 1.0f)), 0);
}

TEST (GlowView, WithoutTheScenePictureTheGlowFadesInOverTheFallbackBackdrop)
{
    SceneArt art;
    // The scene picture is blanked but its area kept, so the backdrop falls back to something
    // drawn without an image.
    art.scene = {};
    art.scene.area = { 0, 40, 960, 504 };
    motion::GlowView view (art);

    for (float scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        view.step = 0;
        EXPECT_EQ (countDifferences (paint (view, scale), backdrop (art, view.getBounds(), scale)), 0);

        view.step = 10;
        const auto lit = paint (view, scale);
        EXPECT_EQ (countDifferences (lit, expectedFrame (art, 1.0f, scale)), 0);
        // At full opacity more than a tenth of the view's pixels must differ from the fallback
        // backdrop.
        EXPECT_GT (countDifferences (lit, backdrop (art, view.getBounds(), scale), 8), lit.getWidth() * lit.getHeight() / 10)
            << "the glow shows over the gradient";
    }
}
