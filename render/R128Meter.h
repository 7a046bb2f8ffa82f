#pragma once

#include "engine/LoudnessAhead.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

/** Integrated loudness (ITU-R BS.1770, EBU R128: K-weighting, 400 ms blocks
    overlapping by 75 %, the absolute gate at -70 LUFS and the relative gate
    10 LU below) and sample peak of one or two mono or stereo streams of the same
    length (a render's input and output), fed block by block.

    libebur128 (LoudnessMeter) gives the same loudness, but filters one channel
    after the other with each sample waiting for the last; measuring a render's
    input and output with it cost about as much as reading, de-essing and
    writing the file together. Here the channels of both streams go side by side
    in the four lanes of one vector. The tests hold it to libebur128's results. */
class R128Meter
{
public:
    R128Meter (int numChannels, double sampleRate);

    /** The next frames of the first stream and, when given, of the second; with
        `beside`, the engine's loudness follower weighs its own frames in the same
        loop, as far as these go (the two filter chains, each waiting on its last
        frame, then overlap), and leaves the rest to its finish(). */
    void add (const juce::AudioBuffer<float>& first, const juce::AudioBuffer<float>* second, int numSamples,
              LoudnessAhead::Beside* beside = nullptr);

    /** Minus infinity for silence or a stream shorter than one 400 ms block. */
    double integratedLufs (int stream = 0) const;

    /** The largest magnitude of any sample of the stream so far. */
    float peak (int stream = 0) const noexcept;

    /** Lanes: first stream left and right, second stream left and right. */
    using Quad = double __attribute__ ((vector_size (32)));

    struct Filter
    {
        // The two K-weighting stages (a high shelf, then a high pass whose
        // numerator is 1, -2, 1) in transposed direct form II. Each state is
        // updated from the input and the states rather than from the stage's
        // output, so that a frame waits on one multiplication and one addition
        // per stage: s1 <- (b1 - a1 b0) x + s2 - a1 s1, s2 <- (b2 - a2 b0) x - a2 s1.
        Quad shelfB0, shelfC1, shelfC2, shelfA1, shelfA2, highPassC1, highPassC2, highPassA1, highPassA2;
        Quad shelf1 {}, shelf2 {}, highPass1 {}, highPass2 {};
    };

private:
    void segmentDone();

    const int numChannels;
    const int segmentLength; // 100 ms, a quarter of a gating block
    Filter filter;
    Quad segmentSum {};
    int segmentFill = 0;
    Quad squaredPeaks {};
    /** Per stream and 100 ms: the channels' summed mean squares. */
    std::array<std::vector<double>, 2> segments;
};
