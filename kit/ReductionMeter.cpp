/*
 * Shows gain reduction as a bar that grows down a 44 px trough, with a "REDUCTION" caption and a
 * held-peak dB readout below. push() moves the bar and the held value and repaints only the strip
 * between the old and new bar ends and, when its text changes, the readout. The backdrop, trough,
 * marks and caption are drawn once into an image at the device scale by build(); paint() blits
 * that image and then draws the bar and readout live. moved() and resized() invalidate the image,
 * so the next paint rebuilds it.
 */
#include "kit/ReductionMeter.h"

#include "editor/look/Palette.h"

#include <cmath>

namespace
{

/** Where the bar ends for a reduction v (dB, 0 at the top). */
float barEnd (float v)
{
    // A reduction of 0 dB ends at 3, the trough's top inset; deeper (more negative) values move
    // the end down in proportion to barLength.
    return v / -ReductionMeter::rangeDb * ReductionMeter::barLength + 3.0f;
}

} // namespace

ReductionMeter::ReductionMeter (const veduv::Fonts& f, SceneArt& a)
    : fonts (f), art (a)
{
    setOpaque (true);
    setInterceptsMouseClicks (true, false);
}

ReductionMeter::~ReductionMeter() = default;

float ReductionMeter::troughX() const
{
    return ((float) getWidth() - 44.0f) / 2.0f;
}

juce::String ReductionMeter::readoutText (float heldDb)
{
    // One decimal, halves rounded away from zero.
    const float v = std::round (heldDb * 10.0f) / 10.0f;
    // Rounding can give -0.0 (for example -0.04), which the v >= 0 test turns into "0.0", as it
    // does any positive value.
    return (v >= 0.0f ? juce::String ("0.0") : juce::String (v, 1)) + " DB";
}

void ReductionMeter::push (float reductionDb, double seconds)
{
    if (! std::isfinite (reductionDb))
        reductionDb = 0.0f;

    const float oldBar = bar;
    const auto oldText = readoutText (held);
    // A step that is not a positive time (a clock that jumped back) must neither
    // deepen the bar nor shorten the hold.
    const float dt = std::isfinite (seconds) && seconds > 0.0 ? (float) seconds : 0.0f;

    // The bar recovers toward 0 at the release rate but jumps at once to a deeper reduction, and
    // never goes past -rangeDb.
    bar = juce::jmax (juce::jmin (juce::jmin (bar + releaseDbPerSecond * dt, 0.0f), reductionDb), -rangeDb);

    holdLeft -= dt;

    // The held value stays at the deepest reading until a deeper one arrives or the hold time runs
    // out; either case restarts the hold timer.
    if (reductionDb < held || holdLeft <= 0.0f)
    {
        held = juce::jmin (reductionDb, 0.0f);
        holdLeft = holdSeconds;
    }

    const float oldEnd = barEnd (oldBar);
    const float newEnd = barEnd (bar);

    // Moves under 0.01 px repaint nothing; otherwise the band is padded by 1 px and widened to
    // whole pixels so antialiased edges are covered.
    if (std::abs (newEnd - oldEnd) > 0.01f)
    {
        const float top = juce::jmin (oldEnd, newEnd) - 1.0f;
        const float bottom = juce::jmax (oldEnd, newEnd) + 1.0f;
        const int x = (int) std::floor (troughX() + 4.0f);
        const int y1 = (int) std::floor (top);
        const int y2 = (int) std::ceil (bottom);
        repaintArea ({ x, y1, 36, y2 - y1 });
    }

    if (readoutText (held) != oldText)
        repaintArea ({ 0, 246, getWidth(), 16 });
}

veduv::Layout ReductionMeter::layout() const
{
    const auto& colours = veduv::palette();
    const float w = (float) getWidth();

    veduv::Layout result;
    result.texts.push_back ({ "REDUCTION", fonts.get (true, 11.0f, 0.16f), { 0.0f, 228.0f, w, 14.0f }, juce::Justification::centred, colours.text });
    result.texts.push_back ({ readoutText (held), fonts.get (false, 12.0f, 0.1f), { 0.0f, 246.0f, w, 16.0f }, juce::Justification::centred, colours.textDim });
    result.shapes.push_back ({ { troughX(), 0.0f, 44.0f, 220.0f } });
    return result;
}

void ReductionMeter::build (float scale)
{
    const int width = juce::jmax (1, juce::roundToInt ((float) getWidth() * scale));
    const int height = juce::jmax (1, juce::roundToInt ((float) getHeight() * scale));

    // RGB has no alpha, which suits an opaque component that paints its own backdrop.
    cache = juce::Image (juce::Image::RGB, width, height, true);
    cacheScale = scale;

    juce::Graphics g (cache);
    g.addTransform (juce::AffineTransform::scale (scale));

    // The meter is opaque, so it shows the backdrop it covers itself.
    art.draw (g, getPosition().toFloat());

    const float x = troughX();
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillRoundedRectangle ({ x, 0.0f, 44.0f, 220.0f }, 5.0f);
    g.setColour (juce::Colours::white.withAlpha (0.1f));
    g.drawRoundedRectangle ({ x + 0.5f, 0.5f, 43.0f, 219.0f }, 5.0f, 1.0f);

    // Marks at 3, 6 and 9 dB.
    g.setColour (juce::Colours::white.withAlpha (0.14f));

    for (float y : { 56.5f, 110.0f, 163.5f })
        g.fillRect (juce::Rectangle<float> (x + 6.0f, y, 32.0f, 1.0f));

    const auto caption = layout().texts.front();
    g.setColour (caption.colour);
    g.setFont (caption.font);
    g.drawText (caption.text, caption.area, juce::Justification (caption.justification), false);
}

void ReductionMeter::moved()
{
    // A negative scale never matches the one paint() measures, so the next paint rebuilds the
    // cache.
    cacheScale = -1.0f;
}

void ReductionMeter::resized()
{
    cacheScale = -1.0f;
}

void ReductionMeter::paint (juce::Graphics& g)
{
    // The factor is kept at 0.25 or above so the cache never shrinks toward nothing.
    const float k = juce::jmax (0.25f, g.getInternalContext().getPhysicalPixelScaleFactor());

    if (std::abs (k - cacheScale) > 0.001f)
        build (k);

    {
        juce::Graphics::ScopedSaveState saved (g);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.drawImageTransformed (cache, juce::AffineTransform::scale (1.0f / k));
    }

    // The bar uses the same start and scale as barEnd(), so it matches the area push() repaints.
    const float length = bar / -rangeDb * barLength;

    if (length > 0.0f)
    {
        g.setColour (veduv::palette().accent);
        g.fillRect (juce::Rectangle<float> (troughX() + 4.0f, 3.0f, 36.0f, length));
    }

    const auto layoutNow = layout();
    const auto& readoutItem = layoutNow.texts[1];
    g.setColour (readoutItem.colour);
    g.setFont (readoutItem.font);
    g.drawText (readoutItem.text, readoutItem.area, juce::Justification (readoutItem.justification), false);
}
