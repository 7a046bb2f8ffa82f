#include "editor/MeterFeed.h"

#include <cmath>

MeterFeed::MeterFeed (DeEsserEngine& engineToUse, Views viewsToUse) : engine (engineToUse), views (viewsToUse)
{
}

bool MeterFeed::tick (double dt, bool engaged, bool alternating, bool moveScene)
{
    const bool ledTick = ! alternating || (tickCount % 2) == 1;
    const bool reductionTick = ! alternating || (tickCount % 2) == 0;
    ++tickCount;

    meterSeconds += dt;

    // The reduction is taken on every tick so that a cut between two reduction
    // ticks still shows, at its deepest, on the next one.
    const float taken = engine.reductionDb.exchange (0.0f);
    const float r = engaged ? juce::jmin (taken, 0.0f) : 0.0f;
    pendingReduction = juce::jmin (pendingReduction, r);

    float out1, out2;

    if (ledTick)
    {
        const float in1 = engine.inputPeak[0].exchange (0.0f);
        const float in2 = engine.inputPeak[1].exchange (0.0f);
        out1 = engine.outputPeak[0].exchange (0.0f);
        out2 = engine.outputPeak[1].exchange (0.0f);
        views.inMeter.push (in1, in2, meterSeconds);
        views.outMeter.push (out1, out2, meterSeconds);
        meterSeconds = 0.0;
    }
    else
    {
        // Only a look: the peaks stay for the LED meters' next turn.
        out1 = engine.outputPeak[0].load();
        out2 = engine.outputPeak[1].load();
    }

    // Non-finite peaks cannot come from the engine, but a NaN here would stick in
    // the smoothed levels for good.
    float outPeak = juce::jmax (out1, out2);

    if (! std::isfinite (outPeak))
        outPeak = 0.0f;

    // Glow: instant rise, 0.3 s fall.
    const float target = engaged ? outPeak : 0.0f;
    glowLevel = juce::jmax (target, glowLevel * (float) std::exp (-dt / 0.3));

    // Feather: nothing below 0.5 dB of reduction, fully lifted at 7 dB; quick to
    // lift, slow to settle.
    const float v = juce::jlimit (0.0f, 1.0f, (-0.5f - r) / 6.5f);
    const double tau = v > featherLevel ? 0.06 : 0.9;
    featherLevel += (float) (1.0 - std::exp (-dt / tau)) * (v - featherLevel);

    if (featherLevel < 0.002f)
        featherLevel = 0.0f;

    // At rest: a second of silence with the scene and the reduction meter settled.
    // Judged before this tick's reduction is shown, as the meter stood until now.
    bool atRest = false;

    if (outPeak > silenceLevel)
    {
        silentSeconds = 0.0;
    }
    else
    {
        silentSeconds += dt;
        atRest = silentSeconds > 1.0 && glowLevel < silenceLevel && featherLevel <= 0.0f
              && views.reductionMeter.bar >= 0.0f;
    }

    reductionSeconds += dt;

    if (reductionTick)
    {
        views.reductionMeter.push (pendingReduction, reductionSeconds);
        pendingReduction = 0.0f;
        reductionSeconds = 0.0;

        if (moveScene)
            feedScene();
    }

    return atRest;
}

void MeterFeed::feedScene()
{
    // -42 dB of output peak and below is the scene at rest, -6 dB and above its full glow.
    const float g = glowLevel > 0.0f ? juce::jmax (20.0f * std::log10 (glowLevel), -100.0f) + 42.0f : -58.0f;
    const float level = juce::jlimit (0.0f, 1.0f, g / 36.0f);

    auto& glow = views.glow;
    glow.level = level;

    if (const int step = juce::roundToInt (10.0f * level); step != glow.step)
    {
        glow.step = step;
        glow.repaint();
    }

    auto& logo = views.logo;
    logo.level = level;

    if (const int step = juce::roundToInt (8.0f * level); step != logo.step)
    {
        logo.step = step;
        logo.repaint();
    }

    auto& feather = views.feather;
    feather.level = juce::jlimit (0.0f, 1.0f, featherLevel);

    if (const int step = juce::roundToInt (23.0f * feather.level); step != feather.step)
    {
        feather.step = step;
        feather.repaint();
    }
}
