#include "engine/ExactExp.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define HUSHLET_EXACT_EXP 1
#else
#define HUSHLET_EXACT_EXP 0
#endif

namespace dess
{

#if HUSHLET_EXACT_EXP
namespace
{

// The library's constants, as bit patterns: 32 / ln 2; 1.5 * 2^52, whose addition
// rounds to an integer held in the low bits; the cubic's coefficients, scaled for
// a remainder in units of 1/32.
constexpr std::uint64_t invLn2ScaledBits = 0x40471547652b82feULL;
constexpr std::uint64_t shiftBits = 0x4338000000000000ULL;
constexpr std::uint64_t cubicBits[3] = { 0x3ebc6af84b912394ULL, 0x3f2ebfce50fac4f3ULL, 0x3f962e42ff0c52d6ULL };

// 2^(i/32) for i = 0..31, each less i << 47, so that adding k << 47 for k = i mod 32
// puts k's high part into the exponent.
alignas (64) constexpr std::uint64_t table[32] = {
    0x3ff0000000000000ULL, 0x3fefd9b0d3158574ULL, 0x3fefb5586cf9890fULL, 0x3fef9301d0125b51ULL,
    0x3fef72b83c7d517bULL, 0x3fef54873168b9aaULL, 0x3fef387a6e756238ULL, 0x3fef1e9df51fdee1ULL,
    0x3fef06fe0a31b715ULL, 0x3feef1a7373aa9cbULL, 0x3feedea64c123422ULL, 0x3feece086061892dULL,
    0x3feebfdad5362a27ULL, 0x3feeb42b569d4f82ULL, 0x3feeab07dd485429ULL, 0x3feea47eb03a5585ULL,
    0x3feea09e667f3bcdULL, 0x3fee9f75e8ec5f74ULL, 0x3feea11473eb0187ULL, 0x3feea589994cce13ULL,
    0x3feeace5422aa0dbULL, 0x3feeb737b0cdc5e5ULL, 0x3feec49182a3f090ULL, 0x3feed503b23e255dULL,
    0x3feee89f995ad3adULL, 0x3feeff76f2fb5e47ULL, 0x3fef199bdd85529cULL, 0x3fef3720dcef9069ULL,
    0x3fef5818dcfba487ULL, 0x3fef7c97337b9b5fULL, 0x3fefa4afa2a490daULL, 0x3fefd0765b6e4540ULL
};

// The fast path takes |x| < 88: the top 12 bits of x (without the sign) below 88's.
constexpr int fastTopLimit = 0x42b;

double fromBits (std::uint64_t bits) noexcept
{
    return std::bit_cast<double> (bits);
}

// The library's method for four inputs, in two halves around the table: first
// x * 32/ln 2 = k + r (k in the low bits of `k`, r returned)...
[[gnu::target ("avx2,fma"), gnu::always_inline]] inline __m256d reduce (const __m128 xf, __m256i& k) noexcept
{
    const __m256d invLn2Scaled = _mm256_set1_pd (fromBits (invLn2ScaledBits));
    const __m256d shift = _mm256_set1_pd (fromBits (shiftBits));
    const __m256d xd = _mm256_cvtps_pd (xf);
    const __m256d shifted = _mm256_fmadd_pd (invLn2Scaled, xd, shift);
    k = _mm256_castpd_si256 (shifted);
    return _mm256_fmsub_pd (invLn2Scaled, xd, _mm256_sub_pd (shifted, shift));
}

// ...then 2^(k/32) from the table entry for k mod 32, times the cubic in r, and
// the one rounding to float.
[[gnu::target ("avx2,fma"), gnu::always_inline]] inline __m128 scale (const __m256d r, const __m256i k, const __m256i fromTable) noexcept
{
    const __m256d s = _mm256_castsi256_pd (_mm256_add_epi64 (fromTable, _mm256_slli_epi64 (k, 47)));
    const __m256d z = _mm256_fmadd_pd (_mm256_set1_pd (fromBits (cubicBits[0])), r, _mm256_set1_pd (fromBits (cubicBits[1])));
    const __m256d r2 = _mm256_mul_pd (r, r);
    const __m256d low = _mm256_fmadd_pd (_mm256_set1_pd (fromBits (cubicBits[2])), r, _mm256_set1_pd (1.0));
    const __m256d cubic = _mm256_fmadd_pd (z, r2, low);
    return _mm256_cvtpd_ps (_mm256_mul_pd (cubic, s));
}

// Four exponentials; the lanes of `slow` are left to the caller.
[[gnu::target ("avx2,fma"), gnu::always_inline]] inline __m128 fourAvx2 (const __m128 xf, int& slow) noexcept
{
    const __m128i top = _mm_and_si128 (_mm_srli_epi32 (_mm_castps_si128 (xf), 20), _mm_set1_epi32 (0x7ff));
    slow = _mm_movemask_ps (_mm_castsi128_ps (_mm_cmpgt_epi32 (top, _mm_set1_epi32 (fastTopLimit - 1))));

    __m256i k;
    const __m256d r = reduce (xf, k);

    // Four loads rather than a gather, which is slow on many processors.
    alignas (32) std::uint64_t index[4];
    _mm256_store_si256 (reinterpret_cast<__m256i*> (index), _mm256_and_si256 (k, _mm256_set1_epi64x (31)));
    const __m256i fromTable = _mm256_setr_epi64x (static_cast<long long> (table[index[0]]), static_cast<long long> (table[index[1]]),
                                                  static_cast<long long> (table[index[2]]), static_cast<long long> (table[index[3]]));
    return scale (r, k, fromTable);
}

/** The library's own expf for the lanes set in `slow`. */
void takeSlowLanes (const float* const in, float* const out, unsigned slow) noexcept
{
    for (; slow != 0; slow &= slow - 1)
    {
        const auto j = std::countr_zero (slow);
        out[j] = std::exp (in[j]);
    }
}

} // namespace

[[gnu::target ("avx2,fma")]] void ExactExp::rowAvx2 (const float* const x, float* const y, const int n) noexcept
{
    int i = 0;

    for (; i + 4 <= n; i += 4)
    {
        int slow = 0;
        const __m128 xf = _mm_loadu_ps (x + i);
        _mm_storeu_ps (y + i, fourAvx2 (xf, slow));

        if (slow != 0)
        {
            // x may be the row just written: take the inputs from the register.
            alignas (16) float in[4];
            _mm_store_ps (in, xf);
            takeSlowLanes (in, y + i, static_cast<unsigned> (slow));
        }
    }

    if (i < n)
    {
        const int count = n - i;
        alignas (16) float in[4] = {};
        alignas (16) float out[4];
        std::copy (x + i, x + n, in);

        int slow = 0;
        _mm_store_ps (out, fourAvx2 (_mm_load_ps (in), slow));
        takeSlowLanes (in, out, static_cast<unsigned> (slow) & ((1u << count) - 1u));
        std::copy (out, out + count, y + i);
    }
}

[[gnu::target ("avx2,fma,avx512f,avx512vl")]] void ExactExp::rowAvx512 (const float* const x, float* const y, const int n) noexcept
{
    // 256-bit registers only, four doubles at a time: 512-bit arithmetic would make
    // some processors lower the clock of the whole core for a while.
    __m256i quarters[8];

    for (int q = 0; q < 8; ++q)
        quarters[q] = _mm256_load_si256 (reinterpret_cast<const __m256i*> (table + 4 * q));

    const __m256i secondEighth = _mm256_set1_epi64x (8);
    const __m256i upperHalf = _mm256_set1_epi64x (16);
    const __m128i topMask = _mm_set1_epi32 (0x7ff);
    const __m128i topLimit = _mm_set1_epi32 (fastTopLimit - 1);

    for (int i = 0; i < n; i += 4)
    {
        const int count = std::min (4, n - i);
        const auto lanes = static_cast<__mmask8> ((1u << count) - 1u);

        const __m128 xf = _mm_maskz_loadu_ps (lanes, x + i);
        const __m128i top = _mm_and_si128 (_mm_srli_epi32 (_mm_castps_si128 (xf), 20), topMask);
        const auto slow = static_cast<unsigned> (_mm_mask_cmpgt_epi32_mask (lanes, top, topLimit));

        __m256i k;
        const __m256d r = reduce (xf, k);

        // The table's 32 entries from eight registers: the index's low three bits pick
        // within a pair of registers, its fourth and fifth bits pick the pair.
        const __mmask8 second = _mm256_test_epi64_mask (k, secondEighth);
        const __m256i first16 = _mm256_mask_blend_epi64 (second, _mm256_permutex2var_epi64 (quarters[0], k, quarters[1]),
                                                         _mm256_permutex2var_epi64 (quarters[2], k, quarters[3]));
        const __m256i last16 = _mm256_mask_blend_epi64 (second, _mm256_permutex2var_epi64 (quarters[4], k, quarters[5]),
                                                        _mm256_permutex2var_epi64 (quarters[6], k, quarters[7]));
        const __m256i fromTable = _mm256_mask_blend_epi64 (_mm256_test_epi64_mask (k, upperHalf), first16, last16);
        _mm_mask_storeu_ps (y + i, lanes, scale (r, k, fromTable));

        if (slow != 0)
        {
            // x may be the row just written: take the inputs from the register.
            alignas (16) float in[4];
            _mm_store_ps (in, xf);
            takeSlowLanes (in, y + i, slow);
        }
    }
}
#else
void ExactExp::rowAvx2 (const float* const x, float* const y, const int n) noexcept
{
    for (int i = 0; i < n; ++i)
        y[i] = std::exp (x[i]);
}

void ExactExp::rowAvx512 (const float* const x, float* const y, const int n) noexcept
{
    rowAvx2 (x, y, n);
}
#endif

} // namespace dess
