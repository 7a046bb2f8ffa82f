#include "editor/look/Fonts.h"
#include "scene/FeatherView.h"
#include "scene/GlowView.h"
#include "scene/LogoView.h"
#include "scene/SceneArt.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

const veduv::Fonts& fonts()
{
    static const auto embedded = veduv::Fonts::fromEmbeddedResources();
    return embedded;
}

float scaleOf (const benchmark::State& state)
{
    return (float) state.range (0) / 10.0f;
}

juce::Image target (const juce::Component& view, float scale)
{
    return juce::Image (juce::Image::RGB, juce::roundToInt ((float) view.getWidth() * scale),
                        juce::roundToInt ((float) view.getHeight() * scale), true);
}

/** Steady state: paints of a view whose frames all exist, the step moving
    through them, as the editor's timer would at the display scale. */
template <typename View>
void steadyPaint (benchmark::State& state, View& view, int steps)
{
    const float scale = scaleOf (state);
    auto image = target (view, scale);

    for (int s = 0; s < steps; ++s)
    {
        view.step = s;
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        view.paint (g);
    }

    int step = 0;

    for (auto _ : state)
    {
        view.step = step;
        step = (step + 1) % steps;
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        view.paint (g);
    }
}

void logoPaint (benchmark::State& state)
{
    SceneArt art;
    motion::LogoView view (art, fonts(), "De-esser");
    view.setBounds (284, 46, 392, 82);
    steadyPaint (state, view, motion::LogoView::frameCount);
    state.counters["builds"] = view.builds;
}

void glowPaint (benchmark::State& state)
{
    SceneArt art;
    motion::GlowView view (art);
    steadyPaint (state, view, motion::GlowView::frameCount);
    state.counters["builds"] = view.builds;
}

void featherPaint (benchmark::State& state)
{
    SceneArt art;
    motion::FeatherView view (art);
    steadyPaint (state, view, motion::FeatherView::frameCount);
    state.counters["compositions"] = view.compositions;
}

/** The yardstick for a steady-state paint: one draw of an opaque image the size
    of the logo, the largest of the three views, one pixel per pixel. Like the
    logo's paints it takes its picture from nine different images in turn, so
    both pay the same for images that have left the cache. */
void imageDrawOfLogoSize (benchmark::State& state)
{
    const float scale = scaleOf (state);
    const int w = juce::roundToInt (392 * scale), h = juce::roundToInt (82 * scale);
    std::vector<juce::Image> sources;

    for (int i = 0; i < motion::LogoView::frameCount; ++i)
        sources.emplace_back (juce::Image::RGB, w, h, true);

    juce::Image image (juce::Image::RGB, w, h, true);
    size_t next = 0;

    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.drawImageTransformed (sources[next], juce::AffineTransform::scale (1.0f / scale));
        next = (next + 1) % sources.size();
    }
}

/** One-off cost on a new display scale: the logo's static layers and its first frame. */
void logoBuildAndFirstFrame (benchmark::State& state)
{
    const float scale = scaleOf (state);
    SceneArt art;
    motion::LogoView view (art, fonts(), "De-esser");
    view.setBounds (284, 46, 392, 82);

    for (auto _ : state)
    {
        view.build (scale);
        view.compose (4, scale);
        benchmark::DoNotOptimize (view.frames[4]);
    }
}

/** One-off cost on a new display scale: all eleven glow frames. */
void glowBuild (benchmark::State& state)
{
    const float scale = scaleOf (state);
    SceneArt art;
    motion::GlowView view (art);

    for (auto _ : state)
    {
        view.build (scale);
        benchmark::DoNotOptimize (view.frames[10]);
    }
}

/** The cost of a feather step shown for the first time. */
void featherCompose (benchmark::State& state)
{
    const float scale = scaleOf (state);
    SceneArt art;
    motion::FeatherView view (art);
    view.prepare (scale);

    for (auto _ : state)
    {
        view.frames[12] = {};
        view.compose (12, scale);
        benchmark::DoNotOptimize (view.frames[12]);
    }
}

} // namespace

BENCHMARK (logoPaint)->Arg (10)->Arg (20)->Unit (benchmark::kMicrosecond);
BENCHMARK (glowPaint)->Arg (10)->Arg (20)->Unit (benchmark::kMicrosecond);
BENCHMARK (featherPaint)->Arg (10)->Arg (20)->Unit (benchmark::kMicrosecond);
BENCHMARK (imageDrawOfLogoSize)->Arg (10)->Arg (20)->Unit (benchmark::kMicrosecond);
BENCHMARK (logoBuildAndFirstFrame)->Arg (10)->Arg (20)->Unit (benchmark::kMicrosecond);
BENCHMARK (glowBuild)->Arg (10)->Arg (20)->Unit (benchmark::kMicrosecond);
BENCHMARK (featherCompose)->Arg (10)->Arg (20)->Unit (benchmark::kMicrosecond);
