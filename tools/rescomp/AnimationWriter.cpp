/*
 * Builds a whole FLC animation in memory from the inside out, because each size field comes before
 * the bytes it counts. Chunk wraps palette or pixels, Frame wraps the chunks, and MakeAnimation
 * puts the file header in front of the joined frames. With the defaults, the first frame takes 16
 * + 778 + 518 = 1312 bytes, later ones 534, and the file 128 + 1312 + 3 * 534 = 3042.
 */
#include "tools/rescomp/AnimationWriter.h"

#include "common/ByteWriter.h"

namespace animdata {
namespace {
constexpr std::uint16_t kFlcMagic = 0xAF12;
constexpr std::uint16_t kFrameMagic = 0xF1FA;
constexpr std::uint16_t kColor256 = 4;
constexpr std::uint16_t kCopy = 16;

/// Frame header, then its chunks.
void Frame(ByteWriter& w, const std::string& chunks, std::uint16_t count)
{
    // The size counts this 16-byte header too: 4 + 2 + 2 + 8.
    w.u32(static_cast<std::uint32_t>(16 + chunks.size()));
    w.u16(kFrameMagic);
    w.u16(count);
    for (int i = 0; i < 8; ++i) w.u8(0);
    w.bytes(chunks);
}

void Chunk(ByteWriter& w, std::uint16_t type, const std::string& data)
{
    w.u32(static_cast<std::uint32_t>(6 + data.size()));
    w.u16(type);
    w.bytes(data);
}
}  // namespace

std::string MakeAnimation(const Animation& a)
{
    ByteWriter palette;  // one packet of 256 grey levels
    palette.u16(1);
    palette.u8(0);
    // The colour count: 0 stands for 256, which a byte cannot hold.
    palette.u8(0);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) palette.u8(a.paletteRgb ? a.paletteRgb[3 * i + c] : static_cast<std::uint8_t>(i));

    ByteWriter frames;
    for (int k = 0; k < a.frames; ++k) {
        // The sum is cut to a byte, so fill colours past 255 start again at 0.
        std::string pixels(static_cast<std::size_t>(a.width) * a.height, static_cast<char>(a.firstColour + k));
        if (a.draw) {
            for (int y = 0; y < a.height; ++y)
                for (int x = 0; x < a.width; ++x) pixels[static_cast<std::size_t>(y) * a.width + x] = static_cast<char>(a.draw(k, x, y));
        } else {
            pixels[0] = 1;
        }
        ByteWriter chunks;
        if (k == 0) Chunk(chunks, kColor256, palette.Data());
        Chunk(chunks, kCopy, pixels);
        // The count must match the chunks written: palette and copy, then copy alone.
        Frame(frames, chunks.Data(), k == 0 ? 2 : 1);
    }

    ByteWriter file;
    file.u32(static_cast<std::uint32_t>(128 + frames.Size()));
    file.u16(kFlcMagic);
    file.u16(static_cast<std::uint16_t>(a.frames));
    file.u16(static_cast<std::uint16_t>(a.width));
    file.u16(static_cast<std::uint16_t>(a.height));
    file.u16(8);  // bits per pixel
    file.u16(3);  // flags
    file.u32(static_cast<std::uint32_t>(a.speed_ms));
    while (file.Size() < 128) file.u8(0);
    file.bytes(frames.Data());
    return file.Data();
}

}  // namespace animdata
