#pragma once

namespace dess::voicing
{

inline constexpr float defaultAmount = 0.5f;
inline constexpr float defaultMix = 1.0f;

// Indexed by voice: 0 Low (3-6 kHz), 1 High (5-8 kHz), 2 Air (8-12 kHz).
inline constexpr float thresholdTopDb[3] = { -21.5f, -24.0f, -26.5f };
inline constexpr float voiceBottomHz[3] = { 3000.0f, 5000.0f, 8000.0f };
inline constexpr float voiceTopHz[3] = { 6000.0f, 8000.0f, 12000.0f };

// Indexed by speed: 0 Fast, 1 Medium, 2 Slow. A faster speed lowers the
// threshold and shortens the release.
inline constexpr float speedShiftDb[3] = { -4.5f, 0.0f, 2.5f };
inline constexpr double releaseMs[3] = { 5.0, 20.0, 50.0 };

} // namespace dess::voicing
