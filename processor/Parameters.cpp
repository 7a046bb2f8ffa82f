#include "processor/Parameters.h"
#include "engine/Voicing.h"

#include <cmath>

namespace DESSParams
{

namespace
{

// The framework's number reading takes "nan" and "inf", and a number too large
// for a float becomes infinite. Such a text reads as unparsable text does, as
// 0, so that a host's or a user's typing can never make a parameter's value
// non-finite (a NaN would pass the range's clamp untouched).
float finiteOrZero (float value)
{
    return std::isfinite (value) ? value : 0.0f;
}

juce::AudioParameterFloatAttributes percent()
{
    return juce::AudioParameterFloatAttributes()
        .withLabel ("%")
        .withStringFromValueFunction ([] (float value, int)
                                      {
                                          return percentText (value);
                                      })
        .withValueFromStringFunction ([] (const juce::String& text)
                                      {
                                          return percentValue (text);
                                      });
}

juce::AudioParameterFloatAttributes decibels()
{
    return juce::AudioParameterFloatAttributes()
        .withLabel ("dB")
        .withStringFromValueFunction ([] (float value, int)
                                      {
                                          return decibelText (value);
                                      })
        .withValueFromStringFunction ([] (const juce::String& text)
                                      {
                                          return decibelValue (text);
                                      });
}

juce::ParameterID idOf (const char* id)
{
    return { id, 1 };
}

} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    using Float = juce::AudioParameterFloat;
    using Choice = juce::AudioParameterChoice;
    using Bool = juce::AudioParameterBool;

    const juce::NormalisableRange<float> unit (0.0f, 1.0f);
    const juce::NormalisableRange<float> gain (-24.0f, 24.0f);

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<Float> (idOf (ids::amount), "Amount", unit, dess::voicing::defaultAmount, percent()),
                std::make_unique<Choice> (idOf (ids::voice), "Voice", juce::StringArray { "Low", "High", "Air" }, 1),
                std::make_unique<Choice> (idOf (ids::speed), "Speed", juce::StringArray { "Fast", "Medium", "Slow" }, 1),
                std::make_unique<Bool> (idOf (ids::listen), "Listen", false),
                std::make_unique<Float> (idOf (ids::mix), "Mix", unit, dess::voicing::defaultMix, percent()),
                std::make_unique<Float> (idOf (ids::input), "Input", gain, 0.0f, decibels()),
                std::make_unique<Float> (idOf (ids::output), "Output", gain, 0.0f, decibels()),
                std::make_unique<Bool> (idOf (ids::bypass), "Bypass", false));
    return layout;
}

juce::String percentText (float value)
{
    // Ties go to even, as the default floating-point rounding mode does.
    return juce::String (static_cast<int> (std::nearbyint (value * 100.0f))) + " %";
}

float percentValue (const juce::String& text)
{
    return finiteOrZero (text.getFloatValue() / 100.0f);
}

juce::String decibelText (float value)
{
    const float scaled = value * 10.0f;
    float rounded = std::trunc (scaled + std::copysign (0.49999997f, scaled)) / 10.0f;

    if (rounded == 0.0f)
        rounded = 0.0f; // -0.04 rounds to a negative zero, which must not read "-0.0"
    return (rounded > 0.0f ? "+" : "") + juce::String (rounded, 1) + " dB";
}

float decibelValue (const juce::String& text)
{
    return finiteOrZero (text.getFloatValue());
}

juce::String amountMeaning (float value)
{
    if (value <= 0.005f)
        return "OFF";
    if (value < 0.3f)
        return "LIGHT";
    if (value < 0.6f)
        return "SMOOTH";
    if (value < 0.85f)
        return "FIRM";
    return "HEAVY";
}

void setAsGesture (juce::AudioProcessorParameter& parameter, float normalised, float tolerance)
{
    if (std::abs (parameter.getValue() - normalised) <= tolerance)
        return;

    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    parameter.endChangeGesture();
}

void setAllButBypass (juce::AudioProcessor& processor,
                      const std::function<float (const juce::RangedAudioParameter&)>& target)
{
    // Far below one step of any parameter's range, above float noise in the
    // normalised conversions.
    constexpr float tolerance = 1.0e-7f;

    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->getParameterID() != ids::bypass)
                setAsGesture (*ranged, target (*ranged), tolerance);
}

} // namespace DESSParams
