#pragma once
// Small 8-bit animation files (the FLC form) written by the tests themselves: every frame a plain copy of
// the picture, the first frame also carrying a palette.
#include <cstdint>
#include <string>

namespace animdata {

struct Animation {
    int width = 32, height = 16;
    int frames = 4;
    int speed_ms = 20;             ///< delay between frames
    std::uint8_t firstColour = 40; ///< frame k is filled with firstColour + k, its top-left pixel with 1
};

/// The file's bytes.
std::string MakeAnimation(const Animation& a);

}  // namespace animdata
