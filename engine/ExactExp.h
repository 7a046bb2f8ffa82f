#pragma once

namespace dess
{

/** e^x for a row of floats, several at a time, giving bit for bit what the C
    library's expf gives on a processor with fused multiply-add (where the
    library itself takes its FMA variant).

    The engine's thresholds cost one exponential per sample while the loudness
    moves; taking them a vector at a time instead of one call each is what this is
    for. It reproduces the library's method step by step: x * 32/ln 2 split into an
    integer k and a remainder r, 2^(k/32) from a table of 32 doubles with k's high
    part added to the exponent, a cubic in r, all in double precision with the same
    fused operations, and one rounding to float at the end. Inputs outside the
    library's fast range (|x| >= 88, infinities, NaN) are handed to the library.

    Call only on processors that have the instructions (see DeEsserEngine). x and
    y may be the same row.
*/
class ExactExp
{
public:
    /** Four at a time: AVX2 and FMA. */
    static void rowAvx2 (const float* x, float* y, int n) noexcept;

    /** Four at a time with AVX-512's (F and VL) masks and permutes, in 256-bit
        registers only. */
    static void rowAvx512 (const float* x, float* y, int n) noexcept;
};

} // namespace dess
