#include "kit/HeaderIcon.h"
#include "kit/HeaderTextItem.h"
#include "kit/KitTestImages.h"
#include "kit/TextItem.h"

#include <gtest/gtest.h>

namespace
{

/** Pixels of a that differ from b mirrored about the 60 px image's centre column. */
int mirroredDifferences (const juce::Image& a, const juce::Image& b)
{
    int differing = 0;

    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            if (std::abs (a.getPixelAt (x, y).getBrightness() - b.getPixelAt (59 - x, y).getBrightness()) > 0.1f)
                ++differing;

    return differing;
}

juce::Image drawHeaderIcon (int icon, juce::Rectangle<float> box, float scale = 1.0f)
{
    juce::Image image (juce::Image::RGB, juce::roundToInt (60 * scale), juce::roundToInt (60 * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    veduv::drawIcon (g, static_cast<veduv::Icon> (icon), box, juce::Colours::white);
    return image;
}

} // namespace

TEST (HeaderIcons, EveryIconDrawsInsideItsBoxAndIsCentred)
{
    const juce::Rectangle<float> box (21.0f, 21.0f, 18.0f, 18.0f);

    for (int icon = 1; icon <= 9; ++icon)
    {
        SCOPED_TRACE (icon);
        const auto area = kittest::inkedArea (drawHeaderIcon (icon, box), juce::Colours::black);
        ASSERT_FALSE (area.isEmpty());
        // The grid leaves a unit of margin; strokes stay inside the box (plus anti-aliasing).
        EXPECT_TRUE (box.expanded (1.0f).contains (area.toFloat())) << area.toString();
        EXPECT_NEAR (area.toFloat().getCentreX(), box.getCentreX(), 2.5f);
        EXPECT_NEAR (area.toFloat().getCentreY(), box.getCentreY(), 2.5f);
    }
}

TEST (HeaderIcons, ScaleWithTheirBox)
{
    // The same icon in a box twice the size covers twice the extent.
    for (int icon = 1; icon <= 9; ++icon)
    {
        SCOPED_TRACE (icon);
        const auto small = kittest::inkedArea (drawHeaderIcon (icon, { 21.0f, 21.0f, 18.0f, 18.0f }), juce::Colours::black);
        const auto large = kittest::inkedArea (drawHeaderIcon (icon, { 12.0f, 12.0f, 36.0f, 36.0f }), juce::Colours::black);
        EXPECT_NEAR ((float) large.getWidth(), 2.0f * (float) small.getWidth(), 3.0f);
        EXPECT_NEAR ((float) large.getHeight(), 2.0f * (float) small.getHeight(), 3.0f);
    }
}

TEST (HeaderIcons, ValuesOutsideTheSetDrawNothing)
{
    for (int icon : { 0, 10, 11, -1, 1000 })
    {
        SCOPED_TRACE (icon);
        EXPECT_TRUE (kittest::inkedArea (drawHeaderIcon (icon, { 21.0f, 21.0f, 18.0f, 18.0f }), juce::Colours::black).isEmpty());
    }
}

TEST (HeaderIcons, PreviousAndNextMirrorEachOther)
{
    const juce::Rectangle<float> box (21.0f, 21.0f, 18.0f, 18.0f);
    const auto previous = drawHeaderIcon ((int) veduv::Icon::previous, box);
    const auto next = drawHeaderIcon ((int) veduv::Icon::next, box);

    // Mirrored about the box's centre column (x = 30).
    EXPECT_EQ (mirroredDifferences (previous, next), 0);
}

TEST (KitTextItem, HaloIsDrawnAroundTheTextAndTheTextOnTop)
{
    juce::Image image (juce::Image::RGB, 120, 40, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        sparkkit::TextItem item { "MMM", juce::Font (24.0f, juce::Font::bold), { 0, 0, 120, 40 }, juce::Justification::centred, juce::Colours::white, true, juce::Colours::red };
        item.draw (g);
    }

    bool sawHalo = false, sawText = false;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            sawHalo |= c.getRed() > 200 && c.getGreen() < 60;
            sawText |= c.getRed() > 240 && c.getGreen() > 240 && c.getBlue() > 240;
        }

    EXPECT_TRUE (sawHalo);
    EXPECT_TRUE (sawText);
}

TEST (HeaderTextItem, InkIsTheGlyphBoundsWithinTheJustifiedArea)
{
    veduv::TextItem left { "ENGAGE", juce::Font (11.0f, juce::Font::bold), { 10, 0, 200, 20 }, juce::Justification::centredLeft, juce::Colours::white };
    const auto ink = left.ink();
    EXPECT_FALSE (ink.isEmpty());
    EXPECT_NEAR (ink.getX(), 10.0f, 1.5f);
    EXPECT_LT (ink.getRight(), 110.0f);
    EXPECT_GT (ink.getY(), 0.0f);
    EXPECT_LT (ink.getBottom(), 20.0f);

    auto right = left;
    right.justification = juce::Justification::centredRight;
    EXPECT_NEAR (right.ink().getRight(), 210.0f, 1.5f);
    EXPECT_NEAR (right.ink().getWidth(), ink.getWidth(), 0.01f);

    // One line, cut at the area's width.
    auto narrow = left;
    narrow.text = "A VERY LONG CAPTION THAT DOES NOT FIT";
    narrow.area = { 0, 0, 40, 20 };
    EXPECT_LE (narrow.ink().getRight(), 41.0f);

    auto blank = left;
    blank.text = "";
    EXPECT_TRUE (blank.ink().isEmpty());
}

TEST (KitTextItem, TextWiderThanItsAreaIsDrawnWholeAroundTheArea)
{
    // A caption shrunk to its floor may still be wider than its area; it must be
    // read in full, centred on the area, not cut at the area's edges.
    const juce::Font font (16.0f, juce::Font::bold);
    const juce::String text ("SIBILANCE BAND");
    const juce::Rectangle<float> area (130.0f, 0.0f, 40.0f, 30.0f);

    juce::Image image (juce::Image::RGB, 300, 30, true);
    {
        juce::Graphics g (image);
        sparkkit::TextItem { text, font, area, juce::Justification::centred, juce::Colours::white, false, {} }.draw (g);
    }

    const auto ink = kittest::inkedArea (image, juce::Colours::black).toFloat();
    const float whole = font.getStringWidthFloat (text);
    EXPECT_GT (ink.getWidth(), whole - 3.0f);
    EXPECT_NEAR (ink.getCentreX(), area.getCentreX(), 1.5f);

    // The same item left-justified starts at the area and runs out to the right.
    juce::Image left (juce::Image::RGB, 300, 30, true);
    {
        juce::Graphics g (left);
        sparkkit::TextItem { text, font, area, juce::Justification::centredLeft, juce::Colours::white, false, {} }.draw (g);
    }

    const auto leftInk = kittest::inkedArea (left, juce::Colours::black).toFloat();
    EXPECT_NEAR (leftInk.getX(), area.getX(), 2.0f);
    EXPECT_GT (leftInk.getRight(), area.getX() + whole - 3.0f);
}

TEST (HeaderIcons, UndoAndRedoMirrorEachOtherWithTheArrowOnTheirOwnSide)
{
    // u = 3, centre (30, 30): the undo arrow's upright stroke runs at x = cx - 6u
    // from y = cy - 7.6u to cy - 3.6u, where the arc never passes.
    const juce::Rectangle<float> box (3.0f, 3.0f, 54.0f, 54.0f);
    const auto undo = drawHeaderIcon ((int) veduv::Icon::undo, box);
    const auto redo = drawHeaderIcon ((int) veduv::Icon::redo, box);
    const auto lit = [] (const juce::Image& image, int x, int y)
    {
        return image.getPixelAt (x, y).getBrightness() > 0.5f;
    };

    EXPECT_TRUE (lit (undo, 12, 10));
    EXPECT_FALSE (lit (undo, 47, 10));
    EXPECT_TRUE (lit (redo, 47, 10));
    EXPECT_FALSE (lit (redo, 12, 10));

    EXPECT_EQ (mirroredDifferences (undo, redo), 0);
}

TEST (HeaderIcons, SettingsHasTeethAndHelpHasItsDot)
{
    const juce::Rectangle<float> box (3.0f, 3.0f, 54.0f, 54.0f); // u = 3, centre (30, 30)
    const auto lit = [] (const juce::Image& image, int x, int y)
    {
        return image.getPixelAt (x, y).getBrightness() > 0.5f;
    };

    // A tooth straight up (radius 4.8u to 8.2u), none between two teeth at 22.5 degrees.
    const auto settings = drawHeaderIcon ((int) veduv::Icon::settings, box);
    EXPECT_TRUE (lit (settings, 30, 10));
    EXPECT_TRUE (lit (settings, 50, 30)) << "the tooth pointing right";
    EXPECT_FALSE (lit (settings, 38, 9)) << "between two teeth";

    // The dot below the hook, apart from it.
    const auto help = drawHeaderIcon ((int) veduv::Icon::help, box);
    EXPECT_TRUE (lit (help, 30, 45));
    EXPECT_FALSE (lit (help, 30, 40));
}
