#pragma once

#include "engine/DeEsserEngine.h"
#include "kit/LedMeter.h"
#include "kit/ReductionMeter.h"
#include "scene/FeatherView.h"
#include "scene/GlowView.h"
#include "scene/LogoView.h"

/** Carries the engine's meter values to the window, one editor timer tick at a
    time: takes the peaks and the reduction the audio thread left, feeds the IN
    and OUT meters and the reduction meter, smooths the output level into the
    scene's glow and the reduction into the feather's lift, and tells the editor
    when the output has been silent long enough, with everything at rest, for its
    timer to slow down.

    At the editor's fast rate the LED meters and the reduction side take turns, so
    each runs at half the rate and the drawing is spread over the ticks; each is
    given the time since its own last feed. Values are taken with an exchange
    against 0, so no peak between two takes is lost. Message thread only. */
class MeterFeed
{
public:
    /** What the feed writes to; all must outlive the feed. */
    struct Views
    {
        veduv::LedMeter& inMeter;
        veduv::LedMeter& outMeter;
        ReductionMeter& reductionMeter;
        motion::GlowView& glow;
        motion::LogoView& logo;
        motion::FeatherView& feather;
    };

    MeterFeed (DeEsserEngine& engine, Views views);

    /** One timer tick, dt seconds after the previous one. engaged false (the effect
        bypassed) lets the reduction and the scene fall back to rest while the LED
        meters keep running; alternating makes the LED meters and the reduction
        side take turns; moveScene false leaves the scene's views as they are.
        Returns whether the window is at rest: more than a second of silence, the
        glow gone, the feather down and the reduction meter back at 0 dB. */
    bool tick (double dt, bool engaged, bool alternating, bool moveScene);

    /** Writes the smoothed levels into the scene's views, repainting only the
        views whose step changed. */
    void feedScene();

    /** Below this output peak (about -70 dBFS) the output counts as silence. */
    static constexpr float silenceLevel = 3.16e-4f;

    DeEsserEngine& engine;
    Views views;

    double silentSeconds = 0.0;    // how long the output has been silent
    double meterSeconds = 0.0;     // since the LED meters were last fed
    double reductionSeconds = 0.0; // since the reduction meter was last fed
    float glowLevel = 0.0f;        // smoothed output peak, linear
    float featherLevel = 0.0f;     // smoothed de-essing depth, 0 ... 1
    float pendingReduction = 0.0f; // deepest reduction (dB) not yet shown
    int tickCount = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterFeed)
};
