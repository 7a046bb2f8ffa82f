// The editor's CPU cost while it is open: its timer ticks with the meter feed
// moving, and after each tick exactly what the framework would repaint is
// painted into an image, as a window would. One benchmark iteration is one second
// of the editor's life, so the time per iteration is the share of one core:
// 10 ms per iteration is 1 % of a core.

#include "editor/VeduvEditor.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

namespace
{

/** Collects what the editor and its children ask to repaint. Set on a parent of
    the editor, it sees every repaint of the tree in the parent's coordinates,
    which here are the window's. */
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        all = true;
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        dirty.add (area);
        return true;
    }
    void releaseResources() override {}

    juce::RectangleList<int> dirty;
    bool all = false;
};

struct EditorRig
{
    EditorRig (float scale)
    {
        // No stored window size or presets of the real user.
        home = juce::File::createTempFile ("hushlet-bench-home");
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        unsetenv ("XDG_CONFIG_HOME");

        processor.prepareToPlay (48000.0, 512);
        editor = std::make_unique<VeduvEditor> (processor);
        editor->clock = [this]
        {
            return nowMs;
        };
        editor->setScale (scale);

        // The parent stands in for the window: visible, so that repaints reach it.
        window.setBounds (editor->getBounds());
        window.addAndMakeVisible (*editor);
        window.setVisible (true);
        window.setCachedComponentImage (recorder = new RepaintRecorder());

        image = juce::Image (juce::Image::RGB, editor->getWidth(), editor->getHeight(), true);
        paintDirty (true);
    }

    ~EditorRig()
    {
        window.setCachedComponentImage (nullptr);
        editor.reset();
        home.deleteRecursively();
    }

    /** Paints what was asked for since the last paint, as the window would. */
    void paintDirty (bool everything = false)
    {
        juce::Graphics g (image);

        if (! everything && ! recorder->all)
        {
            if (recorder->dirty.isEmpty())
                return;

            g.reduceClipRegion (recorder->dirty);
        }

        for (const auto& area : recorder->dirty)
            paintedPixels += (double) area.getWidth() * area.getHeight();

        editor->paintEntireComponent (g, true);
        recorder->dirty.clear();
        recorder->all = false;
    }

    /** One timer tick at the given rate, with the audio thread's meter values for
        that moment (silence when loud is false), then the repaint. */
    void tick (int hz, bool loud)
    {
        nowMs += 1000.0 / hz;
        auto& engine = processor.engine;

        if (loud)
        {
            // A voice: syllables four times a second, an ess every second one.
            const double t = nowMs / 1000.0;
            const float syllable = (float) (0.5 + 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 4.0 * t));
            const float peak = 0.05f + 0.6f * syllable;
            engine.inputPeak[0] = peak * 1.2f;
            engine.inputPeak[1] = peak * 1.1f;
            engine.outputPeak[0] = peak;
            engine.outputPeak[1] = peak * 0.9f;
            engine.reductionDb = std::fmod (t, 0.5) < 0.15 ? -9.0f * syllable : 0.0f;
        }

        editor->timerCallback();
        paintDirty();
    }

    juce::File home;
    DESSProcessor processor;
    std::unique_ptr<VeduvEditor> editor;
    juce::Component window;
    RepaintRecorder* recorder = nullptr;
    juce::Image image;
    double nowMs = 1000.0;
    double paintedPixels = 0.0;
};

/** One second of the editor while audio plays: 30 ticks, the LED meters and the
    reduction side taking turns as with the real 30 Hz timer. */
void editorAnimating (benchmark::State& state)
{
    // The framework lives exactly as long as the editor: nothing of it is left
    // for the process's exit to tear down.
    const juce::ScopedJuceInitialiser_GUI framework;
    EditorRig rig ((float) state.range (0) / 10.0f);

    // The real timer's interval, so that the ticks alternate as in a window; the
    // benchmark never runs the message loop, so the timer itself never fires.
    rig.editor->startTimer (33);

    for (int i = 0; i < 30; ++i) // every scene frame and knob cache built once
        rig.tick (30, true);

    rig.paintedPixels = 0.0;

    for (auto _ : state)
        for (int i = 0; i < 30; ++i)
            rig.tick (30, true);

    rig.editor->stopTimer();

    // How much of the window is painted per second, in window pixels.
    state.counters["pixels_per_s"] = benchmark::Counter (rig.paintedPixels, benchmark::Counter::kAvgIterations);
}

/** One second of the editor in silence with everything at rest: 4 ticks. */
void editorIdle (benchmark::State& state)
{
    // The framework lives exactly as long as the editor: nothing of it is left
    // for the process's exit to tear down.
    const juce::ScopedJuceInitialiser_GUI framework;
    EditorRig rig ((float) state.range (0) / 10.0f);

    for (int i = 0; i < 200 && ! rig.editor->idle; ++i)
        rig.tick (30, false);

    if (! rig.editor->idle)
        state.SkipWithError ("the editor never became idle");

    for (auto _ : state)
        for (int i = 0; i < 4; ++i)
            rig.tick (4, false);
}

} // namespace

BENCHMARK (editorAnimating)->Arg (10)->Arg (20)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (editorIdle)->Arg (10)->Arg (20)->Unit (benchmark::kMillisecond)->MinTime (1.0);
