#pragma once

#include "kit/Finish.h"
#include "kit/Icon.h"
#include "kit/KitFonts.h"
#include "kit/State.h"
#include "kit/TextItem.h"

#include <vector>

namespace sparkkit
{

/** The kit's stateless key painter: key bodies in every finish, their inks,
    fitted captions, and the glass, pearl and segmented bodies. Every function is
    a pure function of its arguments; the ones that draw leave the context's
    colour, fill and font changed. */
struct Draw
{
    /** A whole key: body, optional lamp, icon and caption. */
    static void button (juce::Graphics& g, const KitFonts& fonts, Finish finish, juce::Rectangle<float> area,
                        const juce::String& text, bool on, const State& state, juce::Colour accent,
                        Icon icon, bool lamp);

    /** The key body only, snapped to device pixels. */
    static void keyBody (juce::Graphics& g, Finish finish, juce::Rectangle<float> area, bool on,
                         const State& state, juce::Colour accent);

    /** The colour of captions and icons on that body. */
    static juce::Colour keyInk (Finish finish, bool on, const State& state, juce::Colour accent);

    /** A fitted, upper-cased caption centred in area (a line feed makes two lines). */
    static void text (juce::Graphics& g, const KitFonts& fonts, const juce::String& text,
                      juce::Rectangle<float> area, juce::Colour colour, float size);

    static void glassBody (juce::Graphics& g, juce::Rectangle<float> area, float radius, bool on,
                           const State& state, juce::Colour accent, float alpha);

    static void pearlBody (juce::Graphics& g, juce::Rectangle<float> area, float radius, bool on,
                           const State& state, juce::Colour accent, float alpha);

    /** The accent darkened until it reads on a light surface (at most six steps). */
    static juce::Colour accentOnWhite (juce::Colour accent);

    /** The segmented choice strip: a track with one selected segment. */
    static void segmented (juce::Graphics& g, const KitFonts& fonts, Finish finish, juce::Rectangle<float> area,
                           const juce::StringArray& labels, int selected, int hovered, const State& state,
                           juce::Colour accent, const std::vector<Icon>& icons);

    //==============================================================================
    // The texts the painters above draw, as items. The painters draw exactly these,
    // so a widget's layout record built from them cannot drift from its paint.

    /** The items text() draws: one per line, upper-cased and fitted. An empty
        text (or an empty line) gives no item. */
    static std::vector<TextItem> captionItems (const KitFonts& fonts, const juce::String& text,
                                               juce::Rectangle<float> area, juce::Colour colour, float size);

    /** The caption items button() draws with the same arguments. */
    static std::vector<TextItem> buttonTexts (const KitFonts& fonts, Finish finish, juce::Rectangle<float> area,
                                              const juce::String& text, bool on, const State& state,
                                              juce::Colour accent, Icon icon, bool lamp);

    /** The label items segmented() draws with the same arguments, segment by segment. */
    static std::vector<TextItem> segmentedTexts (const KitFonts& fonts, Finish finish, juce::Rectangle<float> area,
                                                 const juce::StringArray& labels, int selected, int hovered,
                                                 const State& state, juce::Colour accent,
                                                 const std::vector<Icon>& icons);

    /** The area snapped to the device pixels of a context with the given physical
        pixel scale (at least 0.25): each of x, y, width and height is rounded. */
    static juce::Rectangle<float> snapToPixels (juce::Rectangle<float> area, float pixelScale);

    /** The corner radius of a key body of that finish and (unsnapped) height. */
    static float bodyRadius (Finish finish, float height);
};

} // namespace sparkkit
