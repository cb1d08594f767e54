#pragma once
// Small 8-bit animation files (the FLC form): every frame a plain copy of the picture, the first frame
// also carrying a palette. The animation and intro files of the game and of the tests come from here.
#include <cstdint>
#include <functional>
#include <string>

namespace animdata {

struct Animation {
    int width = 32, height = 16;
    int frames = 4;
    int speed_ms = 20;             ///< delay between frames
    std::uint8_t firstColour = 40; ///< frame k is filled with firstColour + k, its top-left pixel with 1
    /// When set, frame k's pixel (x, y) is draw(k, x, y) instead of the plain fill above.
    std::function<std::uint8_t(int frame, int x, int y)> draw;
    /// When set, the first frame's 256 (red, green, blue) triples, 0..255; grey levels otherwise.
    const std::uint8_t* paletteRgb = nullptr;
};

/// The file's bytes.
std::string MakeAnimation(const Animation& a);

}  // namespace animdata
