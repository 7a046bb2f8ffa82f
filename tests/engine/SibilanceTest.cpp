/*
 * Checks that the de-esser cuts the energy above 5 kHz in sibilant frames while the energy below 2
 * kHz stays within half a decibel. It runs on a loaded spoken phrase, on a synthetic voice and on
 * the phrase made 12 dB quieter. Sibilant frames come either from comparing band energies
 * (sibilantFrames) or from grouping per-sample marks (markedFrames). Then measure sums each band's
 * energy over those frames, before and after deEss runs the engine in 512-sample blocks. The frame
 * vector must line up index by index with bandEnergyPerFrame's output, because measure reads
 * sibilant[i] for every frame i.
 */
#include "engine/DeEsserEngine.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

namespace
{

using testsupport::Signal;

constexpr double rate = 48000.0;

// Energies summed over frames: the high band only where a frame is sibilant, the low band over
// every frame.
struct Bands
{
    double sibilantHigh = 0.0; // above the crossover, in the sibilant frames
    double low = 0.0;          // below 2 kHz, everywhere
};

/** Frames whose energy above 5 kHz outweighs the energy below 2 kHz are the sibilants. */
std::vector<bool> sibilantFrames (const Signal& input)
{
    const auto high = testsupport::bandEnergyPerFrame (input, rate, 5000.0, 20000.0);
    const auto low = testsupport::bandEnergyPerFrame (input, rate, 0.0, 2000.0);
    const double loudest = *std::max_element (high.begin(), high.end());
    std::vector<bool> frames;

    // A frame is sibilant when its 5–20 kHz energy exceeds its 0–2 kHz energy and is above a
    // thousandth of the loudest high-band frame, so near-silent frames with faint hiss are left
    // out.
    for (size_t i = 0; i < high.size(); ++i)
        frames.push_back (high[i] > low[i] && high[i] > loudest * 1.0e-3);

    return frames;
}

// The high band starts at crossoverHz, but the low band is fixed at 0–2 kHz whatever the
// crossover.
Bands measure (const Signal& signal, const std::vector<bool>& sibilant, double crossoverHz)
{
    const auto high = testsupport::bandEnergyPerFrame (signal, rate, crossoverHz, 20000.0);
    const auto low = testsupport::bandEnergyPerFrame (signal, rate, 0.0, 2000.0);
    Bands bands;

    for (size_t i = 0; i < high.size(); ++i)
    {
        bands.low += low[i];

        // sibilant must have at least as many entries as there are frames.
        if (sibilant[i])
            bands.sibilantHigh += high[i];
    }

    return bands;
}

// A new engine on each call, so no state from one run carries into the next; the 512 given to
// prepare matches the block size handed to processInBlocks.
Signal deEss (const Signal& input, float amount, int voice)
{
    DeEsserEngine engine;
    engine.prepare (rate, 512, 1);
    DeEsserSettings settings;
    settings.amount = amount;
    settings.voice = voice;
    return testsupport::processInBlocks (input, 512, [&] (auto& buffer)
                                         {
                                             engine.process (buffer, settings);
                                         });
}

/** Frames lying wholly inside a marked sibilant. */
std::vector<bool> markedFrames (const std::vector<bool>& marks)
{
    std::vector<bool> frames;

    // Only whole groups of 1024 marks become frames, and a trailing partial group is dropped: 3000
    // marks give 2 frames, and the last 952 marks are ignored.
    for (size_t start = 0; start + 1024 <= marks.size(); start += 1024)
        frames.push_back (std::all_of (marks.begin() + static_cast<std::ptrdiff_t> (start),
                                       marks.begin() + static_cast<std::ptrdiff_t> (start + 1024), [] (bool b)
                                       {
                                           return b;
                                       }));

    return frames;
}

void expectSibilantsSoftenedAndBodyKept (const Signal& input, const std::vector<bool>& sibilant, const char* what)
{
    // At least 8 sibilant frames are required, so the band ratios below are not taken from a few
    // stray frames.
    ASSERT_GE (std::count (sibilant.begin(), sibilant.end(), true), 8) << what << ": the fixture must contain sibilants";

    const auto before = measure (input, sibilant, 5000.0);
    double previousDrop = 0.0;

    // The amounts run in rising order, so each pass can compare its cut with the one before.
    for (float amount : { 0.5f, 1.0f })
    {
        const auto after = measure (deEss (input, amount, 1), sibilant, 5000.0);
        const double highDrop = testsupport::decibels (after.sibilantHigh / before.sibilantHigh);
        const double lowChange = testsupport::decibels (after.low / before.low);

        // At 0.5 the sibilant band must drop by more than 2 dB, and at 1.0 by more than 5 dB.
        EXPECT_LT (highDrop, amount < 1.0f ? -2.0 : -5.0) << what << " at " << amount;
        // The cut is bounded by -24·√amount: about -17.0 dB at 0.5 and -24 dB at 1.0.
        EXPECT_GT (highDrop, -24.0 * std::sqrt (amount)) << what << " at " << amount;
        // previousDrop starts at 0, so the first pass only has to cut; the second must cut deeper
        // than the 0.5 pass did.
        EXPECT_LT (highDrop, previousDrop) << what << ": more amount cuts more";
        EXPECT_NEAR (lowChange, 0.0, 0.5) << what << " at " << amount;
        previousDrop = highDrop;

        std::cout << what << ", amount " << amount << ": sibilant band " << highDrop
                  << " dB, below 2 kHz " << lowChange << " dB\n";
    }
}

} // namespace

TEST (Sibilance, SpokenPhraseLosesSibilanceButKeepsItsBody)
{
    const auto phrase = testsupport::loadTestPhrase();
    ASSERT_FALSE (phrase.empty());
    expectSibilantsSoftenedAndBodyKept (phrase, sibilantFrames (phrase), "spoken phrase");
}

TEST (Sibilance, SyntheticVowelsAndBurstsLoseSibilanceButKeepTheirBody)
{
    auto voice = testsupport::voiceLike (rate, 4.0);
    for (auto& x : voice.samples)
        x *= 0.5f;
    expectSibilantsSoftenedAndBodyKept (voice.samples, markedFrames (voice.sibilant), "vowels and bursts");
}

TEST (Sibilance, QuietAndLoudTakesAreTreatedAlike)
{
    // The threshold follows the take's loudness, so the same amount cuts about
    // the same on a take 12 dB quieter.
    const auto phrase = testsupport::loadTestPhrase();
    ASSERT_FALSE (phrase.empty());
    auto quiet = phrase;
    for (auto& x : quiet)
        x *= 0.25f;

    // Frames are found on the loud take and used for both takes; scaling by 0.25 scales every band
    // energy alike, so both comparisons in sibilantFrames would pick the same frames anyway.
    const auto sibilant = sibilantFrames (phrase);
    const auto drop = [&] (const Signal& input)
    {
        return testsupport::decibels (measure (deEss (input, 0.5f, 1), sibilant, 5000.0).sibilantHigh
                                      / measure (input, sibilant, 5000.0).sibilantHigh);
    };

    // The 0.5 cut on the quiet take must lie within 1.5 dB of the cut on the original.
    EXPECT_NEAR (drop (quiet), drop (phrase), 1.5);
}
