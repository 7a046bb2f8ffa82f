#include "kit/LedMeter.h"

#include "editor/look/Palette.h"

#include <cmath>

namespace veduv
{

namespace
{

float levelToDb (float level)
{
    // Silence, and anything that is not a number, reads as the floor.
    if (! std::isfinite (level) || level <= 0.0f)
        return -100.0f;

    return juce::jmax (-100.0f, 20.0f * std::log10 (level));
}

/** Instant attack; a fall is limited to the release rate. */
float applyBallistics (float displayed, float db, double seconds)
{
    const float drop = (float) (LedMeter::releaseDbPerSecond * seconds);

    if (db < displayed && displayed - drop > db)
        return displayed - drop;

    return db;
}

} // namespace

LedMeter::LedMeter (const Fonts& f, juce::String l)
    : fonts (f), label (std::move (l))
{
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
}

LedMeter::~LedMeter() = default;

juce::String LedMeter::readoutText (float db)
{
    if (db <= -48.5f)
        return "-INF DB";

    // Rounded half away from zero, and never "-0.0".
    float shown = std::round (db * 10.0f) / 10.0f;

    if (shown == 0.0f)
        shown = 0.0f;

    return juce::String (shown, 1) + " DB";
}

int LedMeter::litCount (float db)
{
    // Halves round away from zero, so a level exactly between two LEDs always lights
    // the upper one (the framework's rounding would alternate between neighbours).
    return (int) std::lround (juce::jlimit (0.0f, 1.0f, (db - floorDb) / -floorDb) * (float) numLeds);
}

juce::Rectangle<int> LedMeter::ledSpan (bool leftRow, int fromCount, int toCount) const
{
    const int low = juce::jmin (fromCount, toCount);
    const int high = juce::jmax (fromCount, toCount);
    const float x1 = 14.0f + ledPitch * (float) low - 3.0f;
    const float x2 = 14.0f + ledPitch * (float) (high - 1) + 3.0f;
    const float top = (float) getHeight() / 2.0f + (leftRow ? -8.0f : 1.0f);
    return juce::Rectangle<float> (x1, top, x2 - x1, 6.0f).getSmallestIntegerContainer();
}

void LedMeter::push (float leftLevel, float rightLevel, double seconds)
{
    const int oldLeft = litCount (left);
    const int oldRight = litCount (right);
    const auto oldText = readoutText (readout);

    // A step that is not a positive time (a clock that jumped back) moves nothing
    // faster than the release; it must not lift the display.
    if (! (std::isfinite (seconds) && seconds > 0.0))
        seconds = 0.0;

    left = applyBallistics (left, levelToDb (leftLevel), seconds);
    right = applyBallistics (right, levelToDb (rightLevel), seconds);
    readout = juce::jmax (left, right);

    if (const int lit = litCount (left); lit != oldLeft)
        repaintArea (ledSpan (true, oldLeft, lit));

    if (const int lit = litCount (right); lit != oldRight)
        repaintArea (ledSpan (false, oldRight, lit));

    if (readoutText (readout) != oldText)
        repaintArea ({ 0, getHeight() - 15, getWidth(), 13 });
}

Layout LedMeter::layout() const
{
    const auto& colours = palette();
    const auto bounds = getLocalBounds().toFloat();
    const float x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();

    Layout result;
    result.texts.push_back ({ label, fonts.get (true, 11.0f, 0.16f), { x, 2.0f, w, 14.0f }, juce::Justification::centred, colours.text });
    result.texts.push_back ({ readoutText (readout), fonts.get (false, 10.0f, 0.1f), { x, y + h - 15.0f, w, 13.0f }, juce::Justification::centred, colours.textDim });
    result.texts.push_back ({ "L", fonts.get (true, 7.5f, 0.0f), { 0.0f, h / 2.0f - 10.0f, 8.0f, 10.0f }, juce::Justification::centredLeft, colours.textDim });
    result.texts.push_back ({ "R", fonts.get (true, 7.5f, 0.0f), { 0.0f, h / 2.0f - 1.0f, 8.0f, 10.0f }, juce::Justification::centredLeft, colours.textDim });
    result.shapes.push_back ({ bounds });
    return result;
}

void LedMeter::paint (juce::Graphics& g)
{
    const auto& colours = palette();
    g.fillAll (colours.bar);

    const float h = (float) getHeight();

    auto paintRow = [&] (float centreY, int lit)
    {
        // push() repaints single rows; the other row stays untouched.
        const juce::Rectangle<float> band (0.0f, centreY - 3.0f, (float) getWidth(), 6.0f);

        if (! g.clipRegionIntersects (band.getSmallestIntegerContainer()))
            return;

        for (int j = 0; j < numLeds; ++j)
        {
            const bool on = j < lit;
            g.setColour (on ? (j == numLeds - 1 ? colours.accent : colours.text) : colours.text.withAlpha (0.22f));
            g.fillEllipse (juce::Rectangle<float> (4.0f, 4.0f).withCentre ({ 14.0f + ledPitch * (float) j, centreY }));
        }
    };

    paintRow (h / 2.0f - 5.0f, litCount (left));
    paintRow (h / 2.0f + 4.0f, litCount (right));

    for (const auto& item : layout().texts)
    {
        g.setColour (item.colour);
        g.setFont (item.font);
        g.drawText (item.text, item.area, juce::Justification (item.justification), false);
    }
}

} // namespace veduv
