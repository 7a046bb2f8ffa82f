#include "engine/ExactExp.h"
#include "engine/DeEsserEngine.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <vector>

namespace
{

using Row = void (*) (const float*, float*, int);
using Instructions = DeEsserEngine::Instructions;

struct Variant
{
    const char* name;
    Instructions needs;
    Row row;
};

void PrintTo (const Variant& variant, std::ostream* out)
{
    *out << variant.name;
}

const Variant variants[] = {
    { "avx2", Instructions::avx2, &dess::ExactExp::rowAvx2 },
    { "avx512", Instructions::avx512, &dess::ExactExp::rowAvx512 },
};

struct ExactExp : testing::TestWithParam<Variant>
{
    void SetUp() override
    {
        if (DeEsserEngine::widestInstructions() < GetParam().needs)
            GTEST_SKIP() << "this processor lacks the instructions";
    }

    /** Runs the row over the inputs and returns how many results differ from the
        library's expf in their bits (a NaN matches any NaN); reports the first few. */
    static int mismatches (const std::vector<float>& inputs)
    {
        std::vector<float> results (inputs.size());
        GetParam().row (inputs.data(), results.data(), static_cast<int> (inputs.size()));
        int count = 0;

        for (size_t i = 0; i < inputs.size(); ++i)
        {
            const float expected = std::exp (inputs[i]);
            const bool same = std::isnan (expected) ? std::isnan (results[i])
                                                    : std::bit_cast<std::uint32_t> (expected) == std::bit_cast<std::uint32_t> (results[i]);

            if (! same && ++count <= 5)
                ADD_FAILURE() << "exp (" << std::hexfloat << inputs[i] << "): library " << expected << ", row " << results[i];
        }

        return count;
    }

    /** Every float whose bit pattern lies in [first, last], taking every stride-th. */
    static std::vector<float> patterns (std::uint32_t first, std::uint32_t last, std::uint32_t stride)
    {
        std::vector<float> inputs;

        for (std::uint64_t bits = first; bits <= last; bits += stride)
            inputs.push_back (std::bit_cast<float> (static_cast<std::uint32_t> (bits)));

        return inputs;
    }
};

} // namespace

TEST_P (ExactExp, MatchesTheLibraryAtItsEdges)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> inputs {
        0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -2.3025851f, 1.0e-30f, -1.0e-30f,
        std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min(),
        std::numeric_limits<float>::min(), -std::numeric_limits<float>::min(),
        // Where the fast range ends (|x| < 88), overflow (88.72) and underflow (-103.97).
        87.99999f, 88.0f, -87.99999f, -88.0f, 88.72283f, 88.72284f, -103.27893f, -103.97208f, -103.97209f, -200.0f, 200.0f,
        std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(), inf, -inf,
        std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
        // The engine's thresholds: -60 to +12 dB times ln(10) / 20.
        -6.9077554f, -2.7631021f, -1.1512926f, 0.0f, 1.3815511f
    };

    EXPECT_EQ (mismatches (inputs), 0);
}

TEST_P (ExactExp, MatchesTheLibraryAcrossEveryKindOfFloat)
{
    // Every 4099th bit pattern of all 2^32: both signs, every exponent, the fast
    // range and both sides of it, infinities and NaNs.
    EXPECT_EQ (mismatches (patterns (0u, 0xffffffffu, 4099u)), 0);

    // Every float of the thresholds' range, |x| below 8.
    EXPECT_EQ (mismatches (patterns (0x40000000u, 0x41000000u, 7u)), 0);
    EXPECT_EQ (mismatches (patterns (0xc0000000u, 0xc1000000u, 7u)), 0);
}

// All 2^32 inputs, about a minute per set: run with --gtest_also_run_disabled_tests
// after changing the row. A double rounding in place of one of the fused
// operations changes two results of the four billion, which no sample finds.
TEST_P (ExactExp, DISABLED_MatchesTheLibraryForEveryFloat)
{
    constexpr std::uint64_t chunk = 1u << 20;
    std::vector<float> inputs (chunk);
    int count = 0;

    for (std::uint64_t first = 0; first < (std::uint64_t { 1 } << 32); first += chunk)
    {
        for (std::uint64_t i = 0; i < chunk; ++i)
            inputs[i] = std::bit_cast<float> (static_cast<std::uint32_t> (first + i));

        count += mismatches (inputs);
    }

    EXPECT_EQ (count, 0);
}

TEST_P (ExactExp, MatchesTheLibraryWithDenormalsFlushed)
{
    // The engine runs with denormals flushed to zero: results that would be
    // denormal (x from -87.3 down to -103.3) and denormal inputs must flush alike.
    const juce::ScopedNoDenormals noDenormals;
    EXPECT_EQ (mismatches (patterns (0xc2ae0000u, 0xc2d00000u, 3u)), 0);
    EXPECT_EQ (mismatches (patterns (0x00000000u, 0x00800000u, 1021u)), 0);
    EXPECT_EQ (mismatches (patterns (0x80000000u, 0x80800000u, 1021u)), 0);
}

TEST_P (ExactExp, RowsOfAnyLengthInPlaceOrNot)
{
    for (int length = 0; length <= 19; ++length)
    {
        std::vector<float> inputs;

        // A slow-path input in every row longer than 3, where it lands in a tail too.
        for (int i = 0; i < length; ++i)
            inputs.push_back (i == 3 || i == 17 ? 95.0f + static_cast<float> (i) : -0.37f * static_cast<float> (i) + 0.5f);

        // The row may not write past its end.
        std::vector<float> results (inputs.size() + 8, -1.0f);
        GetParam().row (inputs.data(), results.data(), length);

        std::vector<float> inPlace = inputs;
        GetParam().row (inPlace.data(), inPlace.data(), length);

        for (int i = 0; i < length; ++i)
        {
            EXPECT_EQ (results[static_cast<size_t> (i)], std::exp (inputs[static_cast<size_t> (i)])) << "length " << length << ", at " << i;
            EXPECT_EQ (inPlace[static_cast<size_t> (i)], std::exp (inputs[static_cast<size_t> (i)])) << "length " << length << ", at " << i << ", in place";
        }

        for (size_t i = inputs.size(); i < results.size(); ++i)
            EXPECT_EQ (results[i], -1.0f) << "length " << length << ": written past the end at " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Sets, ExactExp, testing::ValuesIn (variants), [] (const auto& info)
                          {
                              return std::string (info.param.name);
                          });
