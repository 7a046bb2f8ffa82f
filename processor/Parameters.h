#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/** The eight automatable parameters, in host order. Their ids are stored in
    saved sessions and preset files and must never change. */
namespace DESSParams
{

namespace ids
{
inline constexpr const char* amount = "amount";
inline constexpr const char* voice = "voice";
inline constexpr const char* speed = "speed";
inline constexpr const char* listen = "listen";
inline constexpr const char* mix = "mix";
inline constexpr const char* input = "input";
inline constexpr const char* output = "output";
inline constexpr const char* bypass = "bypass";
} // namespace ids

/** All ids in host order. */
inline constexpr const char* allIds[] = { ids::amount, ids::voice, ids::speed, ids::listen,
                                          ids::mix, ids::input, ids::output, ids::bypass };

juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

/** "50 %" for 0.5: the text of the percentage parameters. */
juce::String percentText (float value);

/** The value of a percentage text: "42 %" gives 0.42. Text that is no finite
    number ("nan", "inf", "1e999") gives 0, as unparsable text does. */
float percentValue (const juce::String& text);

/** "+3.1 dB" for 3.14: the text of the gain parameters. */
juce::String decibelText (float value);

/** The value of a decibel text: "+3.1 dB" gives 3.1. Text that is no finite
    number gives 0 (0 dB), as unparsable text does. */
float decibelValue (const juce::String& text);

/** One word for how strong an amount is: OFF, LIGHT, SMOOTH, FIRM or HEAVY. */
juce::String amountMeaning (float value);

/** Sets a parameter (normalised value) as a user's edit would: begin gesture, set,
    end gesture, so hosts record it and the undo history takes a step. Skipped when
    the value is already there (within tolerance): a gesture that changes nothing
    would still make an undo step and tell the host of an edit. */
void setAsGesture (juce::AudioProcessorParameter& parameter, float normalised, float tolerance = 0.0f);

/** Moves every parameter except "bypass" to target (parameter), normalised, each
    change through setAsGesture. Bypass stays the host's and the user's: presets and
    stored settings never switch the effect off or on. */
void setAllButBypass (juce::AudioProcessor& processor,
                      const std::function<float (const juce::RangedAudioParameter&)>& target);

} // namespace DESSParams
