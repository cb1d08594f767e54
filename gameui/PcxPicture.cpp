/*
 * Decodes PCX pictures, shows them, encodes new ones and controls the hardware palette they are
 * shown with. Decoding fills the pixels and the palette and, given a graphics library, a bitmap;
 * the drawing methods do nothing unless it reached kDecoded. Palettes have four bytes per colour,
 * and the fourth byte of colour 0 marks values already reduced from 0-255 to 0-63. Splash, clipped
 * drawing and fades all set colours through SetHardwarePalette, which remembers the last palette
 * so that it can be read back later.
 */
#include "gameui/PcxPicture.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "common/ByteWriter.h"
#include "gameui/FrontEnd.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/ProgramPalettes.h"
#include "common/ResourceLoader.h"
#include "uikit/OrvanelDisplay.h"
#include "uikit/ScreenRefresh.h"
#include "uikit/ShownPalette.h"

namespace {
constexpr std::size_t kHeaderBytes = 128;
constexpr std::size_t kPaletteTail = 768;
constexpr int kMaxRun = 63;

std::uint16_t U16(const std::uint8_t* b) { return static_cast<std::uint16_t>(b[0] | (b[1] << 8)); }

// The last palette handed to SetHardwarePalette; it counts only while set is true.
struct Hardware {
    PaletteBytes palette{};
    bool set = false;
};
Hardware& Hw()
{
    static Hardware h;
    return h;
}

GraphicsLibrary* DisplayLibrary()
{
    Orvanel_Display* display = InterfaceDisplay();
    return display && display->installed ? &display->Screen().Library() : nullptr;
}
}  // namespace

PcxPicture::PcxPicture(std::uint32_t id, bool useProgramPalette, GraphicsLibrary* library)
    : m_library(library ? library : DisplayLibrary())
{
    const std::string* bytes = ResourceLoader::LoadBytes(id);
    if (!bytes) {
        status = kMissing;
        return;
    }
    Decode(*bytes, useProgramPalette);
    // Can be released at once, because Decode copies the header, palette and pixels out of the
    // bytes.
    ResourceLoader::Free(id);
}

// Here a null library stays null instead of becoming the display's: the picture is decoded into
// pixels only and gets no bitmap.
PcxPicture::PcxPicture(std::string_view bytes, bool useProgramPalette, GraphicsLibrary* library) : m_library(library)
{
    Decode(bytes, useProgramPalette);
}

PcxPicture::~PcxPicture()
{
    // The bitmap goes back to the library that made it, so that library must outlive the picture.
    if (bitmap && m_library) m_library->DestroyBitmap(bitmap);
}

void PcxPicture::Decode(std::string_view bytes, bool useProgramPalette)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // Set first, so that each early return below reports it unless it sets another status.
    status = kNotPcx;
    if (bytes.size() < kHeaderBytes) return;
    std::memcpy(header.data(), data, kHeaderBytes);
    if (header[0] != 10) return;
    const std::uint8_t bitsPerPixel = header[3], planes = header[65];
    // With one bit per pixel the planes supply the depth: 1 bit in 4 planes counts as 4 bits,
    // which means 16 colours.
    bits = bitsPerPixel == 1 ? planes : bitsPerPixel;
    if (bits == 8) {
        colourCount = 256;
    } else if (bits <= 1) {
        status = kTooFewBits;
        return;
    } else {
        colourCount = 16;
        fourBit = bitsPerPixel == 4 && planes == 1;
    }
    const std::uint16_t xmin = U16(data + 4), ymin = U16(data + 6), xmax = U16(data + 8), ymax = U16(data + 10);
    bytesPerLine = U16(data + 66);
    // A picture must fit its own lines, and its data must be able to fill them.
    if (xmax < xmin || ymax < ymin) return;
    // The bounds are inclusive, so 0 to 319 is 320 wide. A span of 0 to 65535 wraps to 0 in 16
    // bits, which the zero test below catches.
    width = static_cast<std::uint16_t>(xmax - xmin + 1);
    height = static_cast<std::uint16_t>(ymax - ymin + 1);
    if (width == 0 || height == 0 || width > bytesPerLine) return;
    const std::size_t dataBytes = bytes.size() - kHeaderBytes;
    // Two bytes yield at most 63 pixels, so this generous limit turns away a huge size claimed by
    // a tiny file before memory is taken for it. A 640 by 480 picture needs at least 4877 data
    // bytes to pass.
    if (static_cast<std::uint64_t>(bytesPerLine) * height > static_cast<std::uint64_t>(kMaxRun) * dataBytes) return;

    if (colourCount == 256) {
        if (useProgramPalette) {
            std::memcpy(palette.data(), ProgramPalette().data(), palette.size());
        } else {
            if (bytes.size() < kHeaderBytes + kPaletteTail) return;
            // The palette is taken as the last 768 bytes, wherever the picture data ends.
            const std::uint8_t* rgb = data + bytes.size() - kPaletteTail;
            for (int i = 0; i < 256; ++i) {
                // Reduces to the 0-63 scale: 255 becomes 63.
                for (int c = 0; c < 3; ++c) palette[4 * i + c] = static_cast<std::uint8_t>(rgb[3 * i + c] >> 2);
                palette[4 * i + 3] = 0;
            }
            // Marks the palette as reduced, so that ReducePalette does not shift it a second time.
            palette[3] = 255;
        }
    }

    pixels.assign(static_cast<std::size_t>(width) * height, 0);
    std::size_t at = kHeaderBytes;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = pixels.data() + static_cast<std::size_t>(y) * width;
        // Counts the stored line length, which may exceed the width; the padding bytes are
        // consumed but not kept.
        for (int k = 0; k < bytesPerLine;) {
            if (at >= bytes.size()) {
                pixels.clear();
                return;  // the runs end before the picture does
            }
            std::uint8_t b = data[at++];
            int count = 1;
            // A byte with both top bits set is a count for the byte after it: 0xC5 0x20 means five
            // pixels of 0x20. Smaller bytes are single pixels.
            if (b >= 0xC0) {
                count = b & 0x3F;
                if (at >= bytes.size()) {
                    pixels.clear();
                    return;
                }
                b = data[at++];
            }
            // A run reaching past the line's end loses its surplus.
            for (; count > 0 && k < bytesPerLine; --count, ++k)
                if (k < width) row[k] = b;
        }
    }
    if (m_library) {
        bitmap = m_library->CreateBitmap(width, height);
        if (!bitmap) {
            status = kNoBitmap;
            return;
        }
        m_library->Clear(bitmap, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) m_library->PutPixel(bitmap, x, y, Pixel(x, y));
    }
    status = kDecoded;
}

int PcxPicture::ShowSplash(int flags)
{
    if (status != kDecoded || !m_library || !bitmap) return 0;
    GraphicsLibrary& library = *m_library;
    Orvanel_Display* display = InterfaceDisplay();
    const bool onDisplay = display && display->installed && &display->Screen().Library() == m_library;
    // All colours go black before the picture is drawn, so it stays unseen until the palette is
    // raised.
    SetHardwarePalette(PaletteBytes{0, 0, 0, 255}, m_library);
    GfxBitmap* target = onDisplay ? display->Screen().GetDisplayBitmap(ProgramScreen::DrawingTarget) : library.Screen();
    if (target) {
        // Drawing straight to a library's screen needs it acquired and released around the blit;
        // the display's own target is used without that.
        if (!onDisplay) library.AcquireScreen();
        library.Blit(bitmap, target, 0, 0, 0, 0, width, height);
        if (!onDisplay) library.ReleaseScreen();
    }
    MarkScreenDirty();
    RefreshScreen();
    if (flags & 1) FadePalette(palette, 1, m_library);
    // Drops earlier key presses, which would end the wait at once.
    library.ClearKeys();
    const auto t0 = std::chrono::steady_clock::now();
    build_sound_manager();
    const auto elapsed_ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    int key = 0;
    // The time build_sound_manager took counts towards the two seconds: after 700 ms, 1300 waits
    // of a millisecond remain, and after more than 2000 ms there are none.
    for (long waited = 0; waited < 2000 - elapsed_ms; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (library.KeyWaiting()) {
            key = 1;
            break;
        }
    }
    if (flags & 0x10) FadePalette(palette, 16, m_library);
    return key;
}

void PcxPicture::DrawClipped(const ScreenRect& region, int y, int x)
{
    Orvanel_Display* display = InterfaceDisplay();
    if (status != kDecoded || !bitmap || !display || !display->installed) return;
    // The overlap of region and picture, with inclusive edges. For a picture at x = -10 in a
    // region starting at 0, the copy starts at column 10 of the picture.
    const ScreenRect visible{std::max(region.left, x), std::max(region.top, y), std::min(region.right, x + width - 1),
                             std::min(region.bottom, y + height - 1)};
    if (visible.right < visible.left || visible.bottom < visible.top) return;
    // Changes the picture's own palette, but only on the first draw; the mark in byte 3 keeps
    // later draws from darkening it.
    ReducePalette(palette);
    SetHardwarePalette(palette);
    display->Screen().CopyBitmapToTarget(bitmap, visible, visible.left - x, visible.top - y, true);
    RefreshScreen();
}

std::string EncodePcx(const std::uint8_t* pixels, int width, int height, const std::uint8_t* rgb768, int bytesPerLine)
{
    // Lines get an even length by default: a width of 5 is stored as 6 bytes.
    if (bytesPerLine <= 0) bytesPerLine = (width + 1) & ~1;
    ByteWriter w;
    w.u8(10);  // manufacturer
    w.u8(5);   // version
    w.u8(1);   // run-length encoded
    w.u8(8);   // bits per pixel
    w.u16(0);
    w.u16(0);
    // The header stores the last column and row, not the size, matching the added one in Decode.
    w.u16(static_cast<std::uint16_t>(width - 1));
    w.u16(static_cast<std::uint16_t>(height - 1));
    w.u16(72);
    w.u16(72);
    for (int i = 0; i < 48; ++i) w.u8(0);
    w.u8(0);
    w.u8(1);  // planes
    w.u16(static_cast<std::uint16_t>(bytesPerLine));
    w.u16(1);
    while (w.Size() < kHeaderBytes) w.u8(0);
    std::vector<std::uint8_t> line(static_cast<std::size_t>(bytesPerLine));
    for (int y = 0; y < height; ++y) {
        std::fill(line.begin(), line.end(), 0);
        std::memcpy(line.data(), pixels + static_cast<std::size_t>(y) * width, static_cast<std::size_t>(std::min(width, bytesPerLine)));
        for (std::size_t x = 0; x < line.size();) {
            std::size_t run = 1;
            while (x + run < line.size() && run < kMaxRun && line[x + run] == line[x]) ++run;
            // A lone byte of 0xC0 or more also needs a count, or the decoder would take it for
            // one: 0xC8 is written as 0xC1 0xC8. Three pixels of 7 become 0xC3 0x07.
            if (run > 1 || line[x] >= 0xC0) w.u8(static_cast<std::uint8_t>(0xC0 | run));
            w.u8(line[x]);
            x += run;
        }
    }
    w.u8(12);  // palette marker
    // Expects full 0-255 values, since Decode shifts them down on reading. A null palette is
    // written as black.
    for (std::size_t i = 0; i < kPaletteTail; ++i) w.u8(rgb768 ? rgb768[i] : 0);
    return w.Data();
}

void ReducePalette(PaletteBytes& p)
{
    if (p[3] == 255 || p[3] == 254) return;
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) p[4 * i + c] = static_cast<std::uint8_t>(p[4 * i + c] >> 2);
    p[3] = 255;
}

void SetHardwarePalette(const PaletteBytes& reduced, GraphicsLibrary* library)
{
    // Remembered even when there is no library to apply it to.
    Hw().palette = reduced;
    Hw().set = true;
    if (!library) library = DisplayLibrary();
    if (library) library->SetPalette(reduced.data());
}

PaletteBytes CurrentHardwarePalette()
{
    // On a screen the library knows best: its animation player changes the palette behind our back.
    PaletteBytes shown;
    // Three sources in order: the palette really shown, the last one set, and a reduced copy of
    // the program palette.
    if (ReadShownPalette(shown.data())) {
        shown[3] = 255;
        return shown;
    }
    if (Hw().set) return Hw().palette;
    PaletteBytes p;
    std::memcpy(p.data(), ProgramPalette().data(), p.size());
    ReducePalette(p);
    return p;
}

void ForgetHardwarePalette() { Hw().set = false; }

void FadePalette(PaletteBytes& p, int mode, GraphicsLibrary* library)
{
    ReducePalette(p);
    // Mode 16 starts at the full palette and sinks to black; the other mode starts black and rises
    // to p.
    PaletteBytes work{};
    if (mode == 16) work = p;
    work[3] = 255;
    SetHardwarePalette(work, library);
    // Reduced values end at 63, so 63 steps of one are enough for the whole range. Fading in, a
    // value of 20 gets there after 20 steps and then holds.
    for (int step = 0; step < 63; ++step) {
        for (int i = 0; i < 256; ++i)
            for (int c = 0; c < 3; ++c) {
                std::uint8_t& v = work[4 * i + c];
                if (mode == 16) {
                    if (v > 0) --v;
                } else if (v < std::min<std::uint8_t>(p[4 * i + c], 63)) {
                    ++v;
                }
            }
        SetHardwarePalette(work, library);
        MarkScreenDirty();
        RefreshScreen();
    }
    if (mode == 1) {
        // Ends on p itself, including the fourth bytes, which the steps leave alone.
        SetHardwarePalette(p, library);
        MarkScreenDirty();
        RefreshScreen();
    }
}
