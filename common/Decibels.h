#pragma once
// Decibel arithmetic of the acoustic models: table logarithm and the rule of thumb for adding levels.
#include <cstdint>

/// 100 * log10(v) in tenths of a decibel, from a two-digit table; 0 gives 0.
std::int32_t ToDecibels(std::uint32_t v);

/// Level (whole dB) of the sum of two levels a and b.
std::uint16_t AddDecibels(std::uint16_t a, std::uint16_t b);
