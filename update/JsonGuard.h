#pragma once

#include <juce_core/juce_core.h>

namespace tarnby::update
{

/** The framework's JSON parser recurses once per nesting level and adds up the
    digits of an integer without an overflow check, so text from the network is
    measured before it is parsed: a megabyte of "[" would overflow the stack of
    the update thread, and a long digit run, or a minus sign before something
    other than a digit, is undefined behaviour. */
namespace JsonGuard
{

inline constexpr int maxDepth = 32;
inline constexpr int maxDigits = 18; // every 18-digit integer fits 64 bits

/** True when text nests arrays and objects at most maxDepth deep and has,
    outside strings, no run of more than maxDigits digits and no minus sign that
    is not followed by a digit. Says nothing about whether the text is valid JSON. */
bool isSafeToParse (const juce::String& text);

} // namespace JsonGuard

} // namespace tarnby::update
