#pragma once
// 8-bit single-plane PCX pictures with their 256-colour palette, run-length encoded, for the pictures
// the compiler draws and for tests of the decoder.
#include <cstdint>
#include <string>
#include <vector>

namespace rescomp {

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  ///< width x height, top row first
    std::vector<std::uint8_t> rgb;     ///< 256 (red, green, blue) triples, 0..255
};

/// The PCX bytes; bytesPerLine 0 means width rounded up to even.
std::string PcxBytes(const Picture& p, int bytesPerLine = 0);

}  // namespace rescomp
