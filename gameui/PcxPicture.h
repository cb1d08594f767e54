#pragma once
// Pictures stored as PCX images inside resources: decoded into 8-bit pixels (and a library bitmap when
// a graphics library is at hand), shown as splash screens with palette fades or drawn clipped into a
// window. The encoder writes the same form for screenshots and for the resource compiler.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/SmallMath.h"

struct GfxBitmap;
class GraphicsLibrary;

/// 256 entries of red, green, blue and a marker byte (entry 0's 255 or 254: components already 0..63).
using PaletteBytes = std::array<std::uint8_t, 1024>;

class PcxPicture {
public:
    enum Status : std::uint8_t { kDecoded = 0, kMissing = 2, kNoBitmap = 3, kNotPcx = 4, kTooFewBits = 5 };

    /// Decodes resource id; with useProgramPalette the program palette replaces the picture's own.
    /// library null: the interface display's library, when there is one; without any only the pixels.
    PcxPicture(std::uint32_t id, bool useProgramPalette, GraphicsLibrary* library = nullptr);
    /// Decodes bytes that did not come from a resource (tests, fuzzing).
    PcxPicture(std::string_view bytes, bool useProgramPalette, GraphicsLibrary* library);
    ~PcxPicture();
    PcxPicture(const PcxPicture&) = delete;
    PcxPicture& operator=(const PcxPicture&) = delete;

    /// Shows the picture at the top left of the display (or of the bare library's screen before the
    /// display exists), then waits up to 2 s (less the sound set-up's time)
    /// for a key. Flag 1 fades in, 0x10 fades out. Non-zero when a key ended the wait.
    int ShowSplash(int flags);
    /// Draws the part of the picture placed at (x, y) that lies inside region, with its palette.
    void DrawClipped(const ScreenRect& region, int y, int x);

    std::uint8_t Pixel(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }

    std::array<std::uint8_t, 128> header{};
    GfxBitmap* bitmap = nullptr;  ///< owned; null without a graphics library
    std::vector<std::uint8_t> pixels;  ///< width x height, top row first
    std::uint16_t width = 0, height = 0, bytesPerLine = 0, bits = 0;
    PaletteBytes palette{};
    std::uint16_t colourCount = 0;
    std::uint16_t fourBit = 0;
    std::uint8_t status = kMissing;

private:
    void Decode(std::string_view bytes, bool useProgramPalette);
    GraphicsLibrary* m_library = nullptr;
};

/// An 8-bit single-plane PCX file; bytesPerLine 0 means width rounded up to even.
std::string EncodePcx(const std::uint8_t* pixels, int width, int height, const std::uint8_t* rgb768, int bytesPerLine = 0);

/// Mode 1 fades the hardware palette in from black to p; mode 16 out from p to black.
/// library null: the interface display's.
void FadePalette(PaletteBytes& p, int mode, GraphicsLibrary* library = nullptr);
/// Reduces 0..255 components to 0..63 and marks entry 0, unless already marked.
void ReducePalette(PaletteBytes& p);
/// Sets the hardware palette (reduced) through library (null: the interface display's) and remembers it.
void SetHardwarePalette(const PaletteBytes& reduced, GraphicsLibrary* library = nullptr);
/// The palette the screen shows (reduced) when the library runs on a screen; otherwise the palette last
/// set through SetHardwarePalette, or the program palette before any and after ForgetHardwarePalette.
PaletteBytes CurrentHardwarePalette();
/// The program palette is on the hardware again (the display keeps it from now on).
void ForgetHardwarePalette();
