#pragma once

#include "kit/Finish.h"
#include "kit/KnobGeometry.h"
#include "kit/KnobSize.h"
#include "kit/State.h"

#include <juce_graphics/juce_graphics.h>

namespace sparkkit
{

/** Draws one knob. The static layers (track, shadow, body, sheen) are rendered
    once per display scale into a cached image placed on whole device pixels; the
    value arc, the pointer and the focus and learn rings are stroked on top at
    every paint. */
class KnobPainter
{
public:
    KnobPainter (Finish finishToUse, KnobSize sizeToUse, juce::Colour accentColour);

    /** Draws the knob centred on centre. proportion is the value's position along
        the travel, 0..1 (clamped). */
    void draw (juce::Graphics& g, juce::Point<float> centre, float diameter, float proportion, const State& state);

    /** The colour for text drawn on the knob's body. */
    juce::Colour insideInk() const;

    //==============================================================================
    // The steps of draw, in call order. The painting steps draw around C with the
    // given geometry and change the context's colour and fill.

    /** Rebuilds the cached images unless the scale, the diameter and the finish
        are the cached ones. */
    void ensureCache (const KnobGeometry& geometry, float scale);
    void paintBase (juce::Graphics& g, juce::Point<float> C, const KnobGeometry& geometry) const;
    void paintSheen (juce::Graphics& g, juce::Point<float> C, const KnobGeometry& geometry) const;
    static void pearlDisc (juce::Graphics& g, juce::Point<float> C, float radius);
    void drawArc (juce::Graphics& g, juce::Point<float> C, const KnobGeometry& geometry, float proportion, const State& state) const;
    void drawPointer (juce::Graphics& g, juce::Point<float> C, const KnobGeometry& geometry, float proportion, const State& state) const;
    void drawRim (juce::Graphics& g, juce::Point<float> C, const KnobGeometry& geometry, const State& state) const;

    /** The angle, clockwise from 12 o'clock, of a proportion of the travel. */
    float angleFor (float proportion) const noexcept;

    //==============================================================================
    Finish finish;
    KnobSize size;
    juce::Colour accent;
    float startAngle = 1.25f * juce::MathConstants<float>::pi;
    float endAngle = 2.75f * juce::MathConstants<float>::pi;
    juce::Image baseImage;  // the cached static layers
    juce::Image sheenImage; // drawn over the pointer; only the dark finish has one
    float cacheScale = 0.0f;
    float cacheDiameter = 0.0f;
    float baseSize = 0.0f; // side of baseImage in logical pixels
    float sheenSize = 0.0f;
    int cacheFinish = -1;
    int rebuilds = 0; // how often the cache was rebuilt

private:
    void paintTicks (juce::Graphics& g, juce::Point<float> C, float outer, float shortLength, float longLength,
                     float width, juce::Colour colour) const;
    void paintDropShadow (juce::Graphics& g, juce::Point<float> C, const KnobGeometry& geometry, float alpha) const;
    void paintTrack (juce::Graphics& g, juce::Point<float> C, const KnobGeometry& geometry) const;
    void drawCached (juce::Graphics& g, const juce::Image& image, float side, juce::Point<float> centre,
                     float scale, float opacity) const;
};

} // namespace sparkkit
