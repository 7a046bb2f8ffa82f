/*
 * Tests the kit's foot key and its plain key: names and cursor, left clicks versus popup clicks,
 * the caption and body published by kitLayout, and that painting draws exactly that caption.
 * ListenKey wraps a FootKey whose onClick and onPopup bump counters. Its press sends an enter and
 * then a down, and its release sends an up. Images are made at 2x so that a painted key and one
 * rebuilt from its layout compare pixel by pixel.
 */
#include "kit/FootKey.h"
#include "kit/KitTestImages.h"

#include <gtest/gtest.h>

namespace
{

const juce::Colour teal { 0xFF7FE8D9 };

const sparkkit::KitFonts& fonts()
{
    // A function-local static loads the embedded fonts once, and the returned reference stays
    // valid for every key in the file.
    static const auto embedded = veduv::Fonts::fromEmbeddedResources();
    return embedded;
}

/** The editor's listen key, on screen-less bounds, counting what it reports. */
struct ListenKey
{
    ListenKey()
    {
        // Later expectations, such as the body (0.5, 1, 95, 28), are derived from these 96 x 30
        // bounds.
        key.setBounds (0, 0, 96, 30);
        key.setVisible (true);
        // The callbacks capture this, so a ListenKey must stay where it was built: a copy would
        // leave them counting into the original.
        key.onClick = [this]
        {
            ++clicks;
        };
        key.onPopup = [this]
        {
            ++popups;
        };
    }

    // The enter comes before the down, as for a pointer that arrives over the key and then
    // presses.
    void press (juce::ModifierKeys mods, juce::Point<float> at = { 40.0f, 15.0f })
    {
        // Through the component's public interface: the button's own handlers are protected.
        static_cast<juce::Component&> (key).mouseEnter (kittest::mouseEvent (key, at, kittest::noButtons));
        key.mouseDown (kittest::mouseEvent (key, at, mods));
    }

    void release (juce::ModifierKeys mods, juce::Point<float> at = { 40.0f, 15.0f })
    {
        key.mouseUp (kittest::mouseEvent (key, at, mods, { 40.0f, 15.0f }));
    }

    desskit::FootKey key { fonts(), sparkkit::Finish::pearl, "Listen", "LISTEN", teal, true };
    int clicks = 0;
    int popups = 0;
};

// Paints at 2x, the same scale as the rebuilt images it is compared with.
juce::Image paintKey (juce::Component& key)
{
    return kittest::render (key.getWidth(), key.getHeight(), 2.0f, [&] (juce::Graphics& g)
                            {
                                key.paintEntireComponent (g, false);
                            });
}

} // namespace

TEST (KitFootKey, IsNamedCaptionedAndShowsAPointingHand)
{
    ListenKey listen;
    EXPECT_EQ (listen.key.getName(), "Listen");
    EXPECT_EQ (listen.key.getTitle(), "Listen");
    EXPECT_EQ (listen.key.getButtonText(), "LISTEN");
    EXPECT_TRUE (listen.key.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    // A plain Key keeps its text as given here, while its published caption is upper-cased, as the
    // tall key's PLAY shows.
    sparkkit::Key play (fonts(), sparkkit::Finish::dark, "Play", teal, sparkkit::Icon::play, false);
    EXPECT_EQ (play.getTitle(), "Play");
    EXPECT_EQ (play.getButtonText(), "Play");
    EXPECT_TRUE (play.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST (KitFootKey, LeftClickClicks)
{
    ListenKey listen;
    listen.press (kittest::leftButton);
    EXPECT_TRUE (listen.key.isDown());
    listen.release (kittest::leftButton);
    EXPECT_EQ (listen.clicks, 1);
    EXPECT_EQ (listen.popups, 0);
}

TEST (KitFootKey, PopupClickAsksForTheMenuAndNeverPressesOrToggles)
{
    for (auto mods : { kittest::rightButton, kittest::ctrlClick })
    {
        SCOPED_TRACE (mods.getRawFlags());
        ListenKey listen;
        // With clicking toggling the state, a popup click that counted as a click would leave
        // getToggleState true; the later left click must turn it true.
        listen.key.setClickingTogglesState (true); // would show a stray toggle

        listen.press (mods);
        EXPECT_EQ (listen.popups, 1);
        EXPECT_FALSE (listen.key.isDown()) << "no pressed look";

        listen.key.mouseDrag (kittest::mouseEvent (listen.key, { 42.0f, 16.0f }, mods, { 40.0f, 15.0f }));
        EXPECT_FALSE (listen.key.isDown());

        listen.release (mods);
        EXPECT_EQ (listen.clicks, 0);
        EXPECT_FALSE (listen.key.getToggleState());
        EXPECT_EQ (listen.popups, 1);

        // The next ordinary click is a click again.
        listen.press (kittest::leftButton);
        listen.release (kittest::leftButton);
        EXPECT_EQ (listen.clicks, 1);
        EXPECT_TRUE (listen.key.getToggleState());
    }

    // Without a popup handler a right-click still does nothing to the key.
    ListenKey quiet;
    quiet.key.onPopup = nullptr;
    quiet.press (kittest::rightButton);
    quiet.release (kittest::rightButton);
    EXPECT_EQ (quiet.clicks, 0);
}

TEST (KitFootKey, LayoutHoldsTheCaptionItPaintsBesideTheLamp)
{
    ListenKey listen;
    const auto layout = listen.key.kitLayout();

    ASSERT_EQ (layout.texts.size(), 1u);
    EXPECT_EQ (layout.texts[0].text, "LISTEN");
    // Body (0.5, 1, 95, 28); the lamp slot takes 0.9 h = 25.2 of it.
    EXPECT_NEAR (layout.texts[0].area.getX(), 0.5f + 25.2f, 1e-3f);
    EXPECT_EQ (layout.texts[0].colour, juce::Colour (0xFF24262C));
    ASSERT_EQ (layout.shapes.size(), 1u);
    EXPECT_EQ (layout.shapes[0], (juce::Rectangle<float> (0.5f, 1.0f, 95.0f, 28.0f)));

    listen.key.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (listen.key.kitLayout().texts[0].colour, juce::Colour (0xFF15171B)) << "dark ink on the lit teal key";
}

TEST (KitFootKey, PaintsExactlyTheTextsOfItsLayout)
{
    // The key painted whole must equal its captionless body with the layout's
    // texts drawn on top: a caption painted but not published (or the reverse)
    // shows up as differing pixels.
    for (int variant = 0; variant < 3; ++variant)
    {
        SCOPED_TRACE (variant);
        ListenKey listen;
        // Variant 0 is off, 1 is on (lit) and 2 is disabled.
        listen.key.setToggleState (variant == 1, juce::dontSendNotification);
        listen.key.setEnabled (variant != 2);

        const auto painted = paintKey (listen.key);
        const auto layout = listen.key.kitLayout();
        // Only disabled is set, mirroring setEnabled, so the rebuilt body matches the painted one.
        sparkkit::State state;
        state.disabled = variant == 2;

        const auto rebuilt = kittest::render (96, 30, 2.0f, [&] (juce::Graphics& g)
                                              {
                                                  // An empty caption draws the body alone; drawing the
                                                  // layout's texts on top must then reproduce the
                                                  // painted key exactly.
                                                  sparkkit::Draw::button (g, fonts(), sparkkit::Finish::pearl, layout.shapes[0], "", variant == 1, state, teal,
                                                                          sparkkit::Icon::none, true);
                                                  for (const auto& item : layout.texts)
                                                      item.draw (g);
                                              });

        EXPECT_EQ (kittest::countDifferences (painted, rebuilt), 0);

        const auto bodyOnly = kittest::render (96, 30, 2.0f, [&] (juce::Graphics& g)
                                               {
                                                   sparkkit::Draw::button (g, fonts(), sparkkit::Finish::pearl, layout.shapes[0], "", variant == 1, state, teal,
                                                                           sparkkit::Icon::none, true);
                                               });
        // More than 50 differing pixels prove the caption was actually drawn, so the equality
        // above is not met by a key with no caption.
        EXPECT_GT (kittest::countDifferences (painted, bodyOnly), 50) << "the caption is visible";
    }
}

TEST (KitKey, IconKeysPublishOnlyTheirCaptions)
{
    sparkkit::Key iconOnly (fonts(), sparkkit::Finish::pearl, "", teal, sparkkit::Icon::stop, false);
    iconOnly.setBounds (0, 0, 30, 30);
    EXPECT_TRUE (iconOnly.kitLayout().texts.empty());

    // Paints its icon in the key's ink nonetheless.
    const auto image = paintKey (iconOnly);
    // Pixel (30, 30) of the 2x image is the key's centre (15, 15).
    EXPECT_LT (image.getPixelAt (30, 30).getBrightness(), 0.3f) << "dark stop square in the middle";

    sparkkit::Key tall (fonts(), sparkkit::Finish::pearl, "Play", teal, sparkkit::Icon::play, false);
    tall.setBounds (0, 0, 60, 52);
    const auto layout = tall.kitLayout();
    ASSERT_EQ (layout.texts.size(), 1u);
    EXPECT_EQ (layout.texts[0].text, "PLAY");
    // The caption's area starts below the middle of the 52 px key.
    EXPECT_GT (layout.texts[0].area.getY(), 0.5f * 52.0f) << "caption under the icon";
}
