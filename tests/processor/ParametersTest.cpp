/*
 * Checks the processor's eight parameters: their ids, names, order, defaults, labels and ranges,
 * and how the text functions in DESSParams turn values into text and back. Percent parameters show
 * 0 to 1 as a rounded whole percent, decibel ones -24 to 24 with one decimal and a sign, choices
 * their names. The free functions are compared with the same texts read through each parameter,
 * whose getText and getValueForText work on normalised 0 to 1 values, so the helpers convert
 * first.
 */
#include "processor/Parameters.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Looks a parameter up by id and reports a missing one against that id.
juce::RangedAudioParameter& parameter (DESSProcessor& processor, const char* id)
{
    auto* p = processor.parameters.getParameter (id);
    EXPECT_NE (p, nullptr) << id;
    return *p;
}

juce::String textAt (DESSProcessor& processor, const char* id, float plainValue)
{
    auto& p = parameter (processor, id);
    // getText takes a normalised value, so the plain one is converted first: input at 3.14 dB is
    // (3.14 + 24) / 48, about 0.565.
    return p.getText (p.convertTo0to1 (plainValue), 64);
}

} // namespace

TEST (Parameters, IdsNamesOrderAndDefaults)
{
    DESSProcessor processor;
    const auto& all = processor.getParameters();
    ASSERT_EQ (all.size(), 8);

    struct Row
    {
        const char* id;
        const char* name;
        const char* defaultText;
        const char* label;
    };
    // The expected order of getParameters, also the order of DESSParams::allIds.
    const Row rows[] = {
        { "amount", "Amount", "50 %", "%" },
        { "voice", "Voice", "High", "" },
        { "speed", "Speed", "Medium", "" },
        { "listen", "Listen", "Off", "" },
        { "mix", "Mix", "100 %", "%" },
        { "input", "Input", "0.0 dB", "dB" },
        { "output", "Output", "0.0 dB", "dB" },
        { "bypass", "Bypass", "Off", "" },
    };

    for (int i = 0; i < 8; ++i)
    {
        const auto& row = rows[i];
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (all[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), row.id);
        EXPECT_EQ (p->getName (64), row.name);
        EXPECT_EQ (p->getCurrentValueAsText(), row.defaultText) << row.id;
        EXPECT_EQ (p->getLabel(), row.label) << row.id;
        EXPECT_EQ (p->getVersionHint(), 1) << row.id;
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_EQ (juce::String (DESSParams::allIds[i]), row.id);
    }

    EXPECT_EQ (processor.getBypassParameter(), processor.parameters.getParameter ("bypass"));
    // Voice has three choices: Low, High and Air.
    EXPECT_EQ (parameter (processor, "voice").getNumSteps(), 3);

    // Linear, continuous ranges.
    for (const char* id : { "amount", "mix", "input", "output" })
    {
        const auto& range = parameter (processor, id).getNormalisableRange();
        EXPECT_EQ (range.skew, 1.0f) << id;
        EXPECT_EQ (range.interval, 0.0f) << id;
        EXPECT_FALSE (range.symmetricSkew) << id;
    }

    EXPECT_EQ (parameter (processor, "input").getNormalisableRange().start, -24.0f);
    EXPECT_EQ (parameter (processor, "output").getNormalisableRange().end, 24.0f);
}

TEST (Parameters, PercentTexts)
{
    DESSProcessor processor;

    struct Case
    {
        float value;
        const char* text;
    };
    // The rounding edges: 0.004 gives 0 %, 0.995 gives 100 % and 0.994 gives 99 %, while 0.125
    // gives 12 % and 0.135 gives 14 %.
    for (const auto& c : { Case { 0.5f, "50 %" }, Case { 0.004f, "0 %" }, Case { 1.0f, "100 %" }, Case { 0.995f, "100 %" },
                           Case { 0.994f, "99 %" }, Case { 0.125f, "12 %" }, Case { 0.135f, "14 %" }, Case { 0.0f, "0 %" } })
    {
        EXPECT_EQ (DESSParams::percentText (c.value), c.text) << c.value;
        EXPECT_EQ (textAt (processor, "amount", c.value), c.text) << c.value;
        EXPECT_EQ (textAt (processor, "mix", c.value), c.text) << c.value;
    }

    auto& mix = parameter (processor, "mix");
    EXPECT_FLOAT_EQ (mix.getValueForText ("42 %"), 0.42f);
    EXPECT_FLOAT_EQ (mix.getValueForText ("42"), 0.42f);
    // Text with no number reads as 0.
    EXPECT_EQ (mix.getValueForText ("loud"), 0.0f);
    EXPECT_EQ (mix.getValueForText ("150"), 1.0f) << "150 % reads 1.5, which the range clamps";

    // Every whole percent survives text and back.
    for (int percent = 0; percent <= 100; ++percent)
    {
        auto& amount = parameter (processor, "amount");
        const auto text = amount.getText (percent / 100.0f, 64);
        EXPECT_EQ (amount.getText (amount.getValueForText (text), 64), text);
        EXPECT_EQ (text, juce::String (percent) + " %");
    }
}

TEST (Parameters, DecibelTexts)
{
    DESSProcessor processor;

    // Values right on a rounding edge are checked on the text function only: going
    // through the parameter's 0..1 range moves them by a rounding error.
    struct Case
    {
        float value;
        const char* text;
        bool onEdge;
    };
    // Values that round to zero show no sign (0.04 and -0.04 give 0.0 dB), and -12.25 rounds away
    // from zero to -12.3.
    for (const auto& c : { Case { 3.14f, "+3.1 dB", false }, Case { -6.0f, "-6.0 dB", false }, Case { 0.0f, "0.0 dB", false },
                           Case { 0.26f, "+0.3 dB", false }, Case { -24.0f, "-24.0 dB", false }, Case { 24.0f, "+24.0 dB", false },
                           Case { 0.04f, "0.0 dB", false }, Case { -0.04f, "0.0 dB", false }, Case { 0.05f, "+0.1 dB", true },
                           Case { -0.05f, "-0.1 dB", true }, Case { -12.25f, "-12.3 dB", true } })
    {
        EXPECT_EQ (DESSParams::decibelText (c.value), c.text) << c.value;

        if (! c.onEdge)
        {
            EXPECT_EQ (textAt (processor, "input", c.value), c.text) << c.value;
            EXPECT_EQ (textAt (processor, "output", c.value), c.text) << c.value;
        }
    }

    auto& input = parameter (processor, "input");
    EXPECT_NEAR (input.convertFrom0to1 (input.getValueForText ("+3.1 dB")), 3.1f, 1.0e-5f);
    EXPECT_NEAR (input.convertFrom0to1 (input.getValueForText ("-6.0 dB")), -6.0f, 1.0e-5f);
    EXPECT_FLOAT_EQ (input.convertFrom0to1 (input.getValueForText ("99")), 24.0f);
    // Empty text reads as 0 dB.
    EXPECT_FLOAT_EQ (input.convertFrom0to1 (input.getValueForText ("")), 0.0f);

    // dB gathers float error in steps of 0.1, so the loop covers values near each tenth, each of
    // whose text must read back to itself.
    for (float dB = -24.0f; dB <= 24.0f; dB += 0.1f)
    {
        const auto text = DESSParams::decibelText (dB);
        EXPECT_EQ (DESSParams::decibelText (DESSParams::decibelValue (text)), text);
    }
}

// The framework reads "nan" and "inf" as numbers, and a number beyond a float's
// range becomes infinite; a NaN passes the range's clamp and would reach the
// engine. Such text reads as text that is no number at all.
TEST (Parameters, NonFiniteTextsReadAsUnparsableText)
{
    DESSProcessor processor;

    for (const auto* text : { "nan", "NaN", "-nan", "nan %", "inf", "-inf", "+INF dB", "infinity", "1e39", "-1e39 dB",
                              "1e400", "1e39 %" })
    {
        EXPECT_EQ (DESSParams::percentValue (text), 0.0f) << text;
        EXPECT_EQ (DESSParams::decibelValue (text), 0.0f) << text;

        for (const auto* id : { "amount", "mix", "input", "output" })
        {
            auto& p = parameter (processor, id);
            const float value = p.getValueForText (text);
            EXPECT_TRUE (std::isfinite (value)) << id << " " << text;
            // Each such text gives exactly what plainly unparsable text gives.
            EXPECT_EQ (value, p.getValueForText ("no number")) << id << " " << text;
        }
    }

    // Large finite numbers still read as numbers, for the range to clamp.
    EXPECT_FLOAT_EQ (DESSParams::decibelValue ("1e30"), 1.0e30f);
    // 1e30 dB is above the 24 dB top, so the range clamps it to 1.
    EXPECT_FLOAT_EQ (parameter (processor, "input").getValueForText ("1e30 dB"), 1.0f);
}

TEST (Parameters, ChoiceAndSwitchTexts)
{
    DESSProcessor processor;
    auto& voice = parameter (processor, "voice");
    auto& speed = parameter (processor, "speed");

    const char* voices[] = { "Low", "High", "Air" };
    const char* speeds[] = { "Fast", "Medium", "Slow" };

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (voice.getText (voice.convertTo0to1 (float (i)), 64), voices[i]);
        EXPECT_EQ (speed.getText (speed.convertTo0to1 (float (i)), 64), speeds[i]);
        // Each choice name reads back to its index.
        EXPECT_EQ (voice.convertFrom0to1 (voice.getValueForText (voices[i])), float (i));
    }

    EXPECT_EQ (parameter (processor, "listen").getText (1.0f, 64), "On");
}

TEST (Parameters, AmountMeaningBounds)
{
    struct Case
    {
        float value;
        const char* word;
    };
    // The bounds: OFF up to 0.005, LIGHT from 0.006, SMOOTH from 0.3, FIRM from 0.6, HEAVY from
    // 0.85 to 1.
    for (const auto& c : { Case { 0.0f, "OFF" }, Case { 0.005f, "OFF" }, Case { 0.006f, "LIGHT" }, Case { 0.29f, "LIGHT" },
                           Case { 0.3f, "SMOOTH" }, Case { 0.59f, "SMOOTH" }, Case { 0.6f, "FIRM" }, Case { 0.849f, "FIRM" },
                           Case { 0.85f, "HEAVY" }, Case { 1.0f, "HEAVY" } })
        EXPECT_EQ (DESSParams::amountMeaning (c.value), c.word) << c.value;
}
