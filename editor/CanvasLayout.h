#pragma once

#include <juce_graphics/juce_graphics.h>

/** Where everything sits on the window's design canvas, in canvas units: the
    canvas is drawn scaled as a whole, so these are the only coordinates the
    window uses. Kept in one place so that a change of layout is one edit and the
    header, scene and footer rows can be read side by side. */
struct CanvasLayout
{
    /** A knob places itself around its centre. */
    struct KnobPlace
    {
        juce::Point<int> centre;
        float diameter;
    };

    static constexpr int width = 960;
    static constexpr int height = 600;
    inline static const juce::Rectangle<int> canvas { 0, 0, width, height };

    // The header bar: wordmark and title, file keys, preset field, compare keys,
    // undo and redo, settings and help.
    inline static const juce::Rectangle<int> headerBar { 0, 0, width, 40 };
    /** The wordmark's top left and height; its width follows the image's shape. */
    inline static const juce::Rectangle<int> wordmark { 24, 8, 0, 10 };
    /** The box "HUSHLET DE-ESSER" has to fit, its size chosen to fit the width. */
    inline static const juce::Rectangle<int> title { 24, 21, 210, 14 };
    inline static const juce::Rectangle<int> menuKey { 240, 6, 28, 28 };
    inline static const juce::Rectangle<int> saveKey { 272, 6, 28, 28 };
    inline static const juce::Rectangle<int> presetField { 304, 6, 216, 28 };
    inline static const juce::Rectangle<int> previousKey { 524, 6, 28, 28 };
    inline static const juce::Rectangle<int> nextKey { 556, 6, 28, 28 };
    inline static const juce::Rectangle<int> aKey { 684, 6, 28, 28 };
    inline static const juce::Rectangle<int> bKey { 716, 6, 28, 28 };
    inline static const juce::Rectangle<int> aToBKey { 748, 6, 44, 28 };
    inline static const juce::Rectangle<int> undoKey { 804, 6, 28, 28 };
    inline static const juce::Rectangle<int> redoKey { 836, 6, 28, 28 };
    inline static const juce::Rectangle<int> settingsKey { 876, 6, 28, 28 };
    inline static const juce::Rectangle<int> helpKey { 908, 6, 28, 28 };

    // The scene: the logo above, Amount at the left, the reduction meter at the
    // right, the Voice and Speed rows below.
    inline static const juce::Rectangle<int> logo { 284, 46, 392, 82 };
    static constexpr KnobPlace amountKnob { { 168, 318 }, 150.0f };
    inline static const juce::Rectangle<int> reductionMeter { 712, 196, 160, 264 };
    inline static const juce::Rectangle<int> voiceKeys { 54, 470, 228, 36 };
    inline static const juce::Rectangle<int> speedKeys { 678, 470, 228, 36 };

    // The footer bar: the level meters with Mix between them, Listen, Engage,
    // and the thin dividers between those groups.
    inline static const juce::Rectangle<int> footerBar { 0, 544, width, 56 };
    inline static const juce::Rectangle<int> inMeter { 24, 544, 120, 56 };
    static constexpr KnobPlace mixKnob { { 178, 572 }, 22.0f };
    inline static const juce::Rectangle<int> outMeter { 212, 544, 120, 56 };
    inline static const juce::Rectangle<int> dividerAfterMeters { 346, 554, 1, 36 };
    inline static const juce::Rectangle<int> listenKey { 360, 558, 112, 28 };
    inline static const juce::Rectangle<int> dividerAfterListen { 486, 554, 1, 36 };
    inline static const juce::Rectangle<int> dividerBeforeEngage { 786, 554, 1, 36 };
    inline static const juce::Rectangle<int> engageKey { 800, 552, 136, 40 };
};
