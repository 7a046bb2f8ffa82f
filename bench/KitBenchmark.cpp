#include "editor/look/Fonts.h"
#include "kit/KnobLayout.h"
#include "kit/KnobPainter.h"
#include "kit/LedMeter.h"
#include "kit/ReductionMeter.h"
#include "scene/SceneArt.h"

#include <benchmark/benchmark.h>

namespace
{

const veduv::Fonts& fonts()
{
    static const auto embedded = veduv::Fonts::fromEmbeddedResources();
    return embedded;
}

/** One paint of the editor's large knob (pearl, d = 150) with its captions, the
    value moving every time, at the display scale given in tenths. With
    rebuild, the scale alternates so that every paint renders the cached base
    again: the cost that the cache saves. */
void knobPaint (benchmark::State& state, bool rebuild)
{
    const float scale = (float) state.range (0) / 10.0f;
    juce::Image image (juce::Image::ARGB, juce::roundToInt (240 * scale), juce::roundToInt (260 * scale), true);
    sparkkit::KnobPainter painter (sparkkit::Finish::pearl, sparkkit::KnobSize::large, juce::Colour (0xFF7FE8D9));
    sparkkit::KnobTexts texts { "Amount", {}, "Gentle", "OFF", "MAX" };
    const juce::Point<float> centre (120.0f, 130.0f);
    float value = 0.0f;
    int paints = 0;

    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (rebuild && (paints++ & 1) != 0 ? scale * 1.01f : scale));
        value = value >= 1.0f ? 0.0f : value + 0.01f;
        texts.value = juce::String (juce::roundToInt (value * 100)) + " %";
        painter.draw (g, centre, 150.0f, value, {});

        for (const auto& item : sparkkit::knobLayout (fonts(), sparkkit::Finish::pearl, sparkkit::KnobSize::large,
                                                      centre, 150.0f, texts, {}, juce::Colour (0xFF7FE8D9),
                                                      painter.insideInk())
                                    .texts)
            item.draw (g);
    }

    state.counters["rebuilds"] = painter.rebuilds;
}

void knobCached (benchmark::State& state) { knobPaint (state, false); }
void knobRebuilt (benchmark::State& state) { knobPaint (state, true); }

/** One paint of the reduction meter from its cached backdrop, the bar moving. */
void reductionMeterPaint (benchmark::State& state)
{
    const float scale = (float) state.range (0) / 10.0f;
    SceneArt art;
    ReductionMeter meter (fonts(), art);
    meter.setBounds (712, 196, 160, 264);
    juce::Image image (juce::Image::RGB, juce::roundToInt (160 * scale), juce::roundToInt (264 * scale), true);
    float reduction = 0.0f;

    for (auto _ : state)
    {
        reduction = reduction <= -12.0f ? 0.0f : reduction - 0.5f;
        meter.push (reduction, 1.0 / 15.0);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        meter.paintEntireComponent (g, false);
    }
}

/** The LED meter's per-tick work: ballistics and the repaint bookkeeping. */
void ledMeterPush (benchmark::State& state)
{
    veduv::LedMeter meter (fonts(), "IN");
    meter.setBounds (0, 0, 120, 56);
    float level = 1.0f;

    for (auto _ : state)
    {
        level = level < 0.01f ? 1.0f : level * 0.9f;
        meter.push (level, level * 0.8f, 1.0 / 15.0);
        benchmark::DoNotOptimize (meter.left);
    }
}

} // namespace

BENCHMARK (knobCached)->Arg (10)->Arg (20)->Unit (benchmark::kMicrosecond);
BENCHMARK (knobRebuilt)->Arg (10)->Arg (20)->Unit (benchmark::kMicrosecond);
BENCHMARK (reductionMeterPaint)->Arg (10)->Arg (20)->Unit (benchmark::kMicrosecond);
BENCHMARK (ledMeterPush)->Unit (benchmark::kMicrosecond);
