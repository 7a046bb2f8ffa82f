// A bounded run of the update-list fuzzer inside the test suite: mutated valid
// payloads, signed and then mutated envelopes, and random bytes. The same checks
// run unbounded under libFuzzer (HushletManifestFuzzer, clang builds).

#include "fuzz/ManifestFuzzer.h"
#include "update/ManifestReader.h"
#include "update/TestManifests.h"

#include <gtest/gtest.h>

namespace
{

// Applies 1 to 4 random edits to the text at random positions; an empty text always edits at 0,
// since nextInt needs a positive bound.
juce::String mutate (juce::String text, juce::Random& random)
{
    static const char* const tokens[] = { "{", "}", "[", "]", "\"", ":", ",", "null", "true", "1e999", "-1", "0", "4294967296",
                                          "4294967297", "99999999999999999999", "1.5", "\"\"", "\"schema\": 2", "\"size\": \"12\"",
                                          "\"https://downloads.tarnby.audio:443/x\"", "\"http://downloads.tarnby.audio/x\"",
                                          "\"https://u@downloads.tarnby.audio/x\"", "\"DOWNLOADS.TARNBY.AUDIO\"", "\\u0000", "\\\"",
                                          "\xc3\xa9", "\xff", "'", "\"min_os\": \"v\"", "\"platforms\": {}", "\"products\": []" };

    for (int n = 1 + random.nextInt (4); --n >= 0;)
    {
        const int at = text.isEmpty() ? 0 : random.nextInt (text.length());

        switch (random.nextInt (5))
        {
            // Removes 1 to 8 characters from position at onward; substring clamps a range that
            // runs past the end.
            case 0: text = text.substring (0, at) + text.substring (at + 1 + random.nextInt (8)); break;
            case 1: text = text.substring (0, at) + juce::String (juce::CharPointer_UTF8 (tokens[random.nextInt (static_cast<int> (std::size (tokens)))])) + text.substring (at); break;
            case 2: text = text.substring (0, at); break;
            // The replacement is an ASCII code from 1 to 126, so no NUL is introduced this way.
            case 3: text = text.replaceSection (at, 1, juce::String::charToString (static_cast<juce::juce_wchar> (1 + random.nextInt (126)))); break;
            // Joins the prefix with a suffix from a random point: a point before at repeats a run
            // (at 10, from 4 repeats characters 4–9), and a point after it drops one.
            default: text = text.substring (0, at) + text.substring (random.nextInt (text.length() + 1)); break;
        }
    }

    return text;
}

// The fuzzer's first byte is the mode; the text follows it unchanged.
void feed (testsupport::ManifestFuzzer& fuzzer, std::uint8_t mode, const juce::MemoryBlock& bytes)
{
    juce::MemoryBlock input (&mode, 1);
    input.append (bytes.getData(), bytes.getSize());
    fuzzer.run (static_cast<const std::uint8_t*> (input.getData()), input.getSize());
}

} // namespace

TEST (ManifestFuzz, HostileListsAreRefusedAndNothingUnsignedIsAccepted)
{
    testsupport::ManifestFuzzer fuzzer;
    const auto payload = testsupport::toJson (testsupport::validPayload());
    juce::Random random (20261213);
    const auto deadline = juce::Time::getMillisecondCounter() + 4000;
    int executions = 0;

    // The unmutated payload passes, so the mutations start from a list that is read in full.
    feed (fuzzer, 1, testsupport::utf8 (payload));
    // One accepted list after the unmutated payload shows the mode-1 path reads a valid list in
    // full before any mutation is tried.
    ASSERT_EQ (fuzzer.accepted, 1);

    while (juce::Time::getMillisecondCounter() < deadline)
    {
        const auto mutated = testsupport::utf8 (mutate (payload, random));

        // Half the iterations take the signed-content path, a quarter the envelope path and a
        // quarter random bytes.
        switch (random.nextInt (4))
        {
            case 0:
            case 1:
                feed (fuzzer, 1, mutated); // signed: the content checks
                break;

            case 2:
            {
                // Signed, then the envelope changed: only an unchanged signature may pass.
                const auto envelope = fuzzer.envelopeFor (mutated);
                // Half the envelopes are mutated after signing, and the other half pass through
                // untouched.
                feed (fuzzer, 0, testsupport::utf8 (random.nextBool() ? mutate (envelope, random) : envelope));
                break;
            }

            default:
            {
                // Up to 511 random bytes, under either mode.
                juce::MemoryBlock bytes (static_cast<size_t> (random.nextInt (512)));
                random.fillBitsRandomly (bytes.getData(), bytes.getSize());
                feed (fuzzer, static_cast<std::uint8_t> (random.nextInt (2)), bytes);
                break;
            }
        }

        ++executions;
    }

    std::cout << "update list fuzz: " << executions << " executions, " << fuzzer.accepted << " lists accepted\n";
    // About 4 seconds of runs must reach more than 100 executions, and more than 10 mutated lists
    // must still be accepted.
    EXPECT_GT (executions, 100);
    EXPECT_GT (fuzzer.accepted, 10) << "the mutations should often keep a readable list";
}
