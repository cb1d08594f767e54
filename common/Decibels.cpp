/*
 * Does level arithmetic in integers alone: one function takes logarithms from a table, the other
 * adds two levels by their difference. They share no state.
 */
#include "common/Decibels.h"

#include <array>

namespace {
// Entry i: 100 * log10(i) rounded to the nearest integer; entry 0 is 0.
constexpr std::array<std::int16_t, 100> kLog10x100 = {
    0,   0,   30,  48,  60,  70,  78,  85,  90,  95,  100, 104, 108, 111, 115, 118, 120, 123, 126, 128,
    130, 132, 134, 136, 138, 140, 141, 143, 145, 146, 148, 149, 151, 152, 153, 154, 156, 157, 158, 159,
    160, 161, 162, 163, 164, 165, 166, 167, 168, 169, 170, 171, 172, 172, 173, 174, 175, 176, 176, 177,
    178, 179, 179, 180, 181, 181, 182, 183, 183, 184, 185, 185, 186, 186, 187, 188, 188, 189, 189, 190,
    190, 191, 191, 192, 192, 193, 193, 194, 194, 195, 195, 196, 196, 197, 197, 198, 198, 199, 199, 200};
}  // namespace

// Each division by ten adds 100 to the result: 2500 becomes 25 with k = 2, giving 200 + 140 = 340.
// Dropped digits are not rounded, so 1999 is looked up as 19 and gives 328.
std::int32_t ToDecibels(std::uint32_t v) {
    std::int32_t k = 0;
    while (v > 99) {
        v /= 10;
        ++k;
    }
    return 100 * k + kLog10x100[v];
}

// The louder level gains 3, 2, 1 or 0: 60 and 63 differ by 3 and give 65.
std::uint16_t AddDecibels(std::uint16_t a, std::uint16_t b) {
    const std::uint16_t m = a > b ? a : b;
    const int d = a > b ? a - b : b - a;
    int add = 0;
    if (d <= 1)
        add = 3;
    else if (d <= 3)
        add = 2;
    else if (d <= 9)
        add = 1;
    return static_cast<std::uint16_t>(m + add);  // wraps only above 65532 dB, a level no model produces
}
