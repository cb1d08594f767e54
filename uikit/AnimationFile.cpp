#include "uikit/AnimationFile.h"

#include <fstream>
#include <vector>

#include "platform/Paths.h"

namespace {
constexpr std::uint16_t kFliMagic = 0xAF11;
constexpr std::uint16_t kFlcMagic = 0xAF12;
constexpr std::uint16_t kFrameMagic = 0xF1FA;
constexpr std::uint16_t kPrefixMagic = 0xF100;
constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kFrameHeaderSize = 16;
constexpr std::size_t kChunkHeaderSize = 6;
constexpr std::uintmax_t kMaxFileSize = 64u << 20;

enum ChunkType : std::uint16_t { Color256 = 4, DeltaFlc = 7, Color64 = 11, DeltaFli = 12, Black = 13, ByteRun = 15, Copy = 16, Stamp = 18 };

std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint32_t>(U16(b, at)) | static_cast<std::uint32_t>(U16(b, at + 2)) << 16;
}

bool CheckPalette(std::span<const std::uint8_t> data)
{
    if (data.size() < 2) return false;
    std::size_t at = 2;
    for (unsigned packets = U16(data, 0); packets > 0; --packets) {
        if (at + 2 > data.size()) return false;
        const std::size_t count = data[at + 1] ? data[at + 1] : 256;
        at += 2 + 3 * count;
        if (at > data.size()) return false;
    }
    return true;
}

/// Byte-run frame: per line a packet count, then packets of a signed size and a byte or bytes.
bool CheckByteRun(std::span<const std::uint8_t> data, int width, int height)
{
    std::size_t at = 0;
    for (int y = 0; y < height; ++y) {
        if (at >= data.size()) return false;
        ++at;  // packet count, not trusted: the line ends by its width
        for (int x = 0; x < width;) {
            if (at >= data.size()) return false;
            const int size = static_cast<std::int8_t>(data[at++]);
            const int run = size < 0 ? -size : size;
            if (run == 0 || x + run > width) return false;
            at += size < 0 ? static_cast<std::size_t>(run) : 1;
            if (at > data.size()) return false;
            x += run;
        }
    }
    return true;
}
/// Line-compressed frame: first line, line count, then per line packets of a skip and a signed size.
bool CheckLineDelta(std::span<const std::uint8_t> data, int width, int height)
{
    if (data.size() < 4) return false;
    const int first = U16(data, 0);
    const int lines = U16(data, 2);
    if (first + lines > height) return false;
    std::size_t at = 4;
    for (int y = 0; y < lines; ++y) {
        if (at >= data.size()) return false;
        int x = 0;
        for (int packets = data[at++]; packets > 0; --packets) {
            if (at + 2 > data.size()) return false;
            x += data[at];
            const int size = static_cast<std::int8_t>(data[at + 1]);
            at += 2;
            const int run = size < 0 ? -size : size;
            if (x + run > width) return false;
            at += size < 0 ? 1 : static_cast<std::size_t>(run);
            if (at > data.size()) return false;
            x += run;
        }
    }
    return true;
}

/// Word-oriented delta frame: line count, then per line optional skip and last-pixel words, a packet
/// count, and packets of a skip and a signed word count.
bool CheckWordDelta(std::span<const std::uint8_t> data, int width, int height)
{
    if (data.size() < 2) return false;
    int lines = U16(data, 0);
    std::size_t at = 2;
    int y = 0;
    while (lines > 0) {
        if (at + 2 > data.size()) return false;
        const std::uint16_t word = U16(data, at);
        at += 2;
        if ((word & 0xC000) == 0xC000) {
            y += 0x10000 - word;  // lines to skip
            if (y > height) return false;
            continue;
        }
        if ((word & 0xC000) == 0x8000) continue;  // last pixel of the line; the packet count follows
        if ((word & 0xC000) != 0 || y >= height) return false;
        int x = 0;
        for (int packets = word; packets > 0; --packets) {
            if (at + 2 > data.size()) return false;
            x += data[at];
            const int size = static_cast<std::int8_t>(data[at + 1]);
            at += 2;
            const int pixels = 2 * (size < 0 ? -size : size);
            if (x + pixels > width) return false;
            at += size < 0 ? 2 : static_cast<std::size_t>(pixels);
            if (at > data.size()) return false;
            x += pixels;
        }
        ++y;
        --lines;
    }
    return true;
}
}  // namespace

bool CheckAnimationFile(std::span<const std::uint8_t> bytes, AnimationFileInfo& info, std::string& error)
{
    if (bytes.size() < kHeaderSize) return error = "animation file shorter than its header", false;
    const std::uint16_t magic = U16(bytes, 4);
    if (magic != kFliMagic && magic != kFlcMagic) return error = "not an animation file", false;
    info.frames = U16(bytes, 6);
    info.width = U16(bytes, 8);
    info.height = U16(bytes, 10);
    if (magic == kFliMagic) {
        if (info.width == 0) info.width = 320;
        if (info.height == 0) info.height = 200;
    }
    if (U16(bytes, 12) != 8) return error = "animation is not 8-bit", false;
    if (info.width <= 0 || info.height <= 0 || info.width > 4096 || info.height > 4096)
        return error = "animation size out of range", false;
    if (info.frames == 0) return error = "animation has no frames", false;

    std::size_t at = kHeaderSize;
    int framesSeen = 0;
    // Every frame plus the ring frame that leads back to the first.
    while (at < bytes.size() && framesSeen <= info.frames) {
        if (at + kFrameHeaderSize > bytes.size()) return error = "animation frame header cut short", false;
        const std::uint32_t size = U32(bytes, at);
        const std::uint16_t type = U16(bytes, at + 4);
        if (size < kFrameHeaderSize || size > bytes.size() - at) return error = "animation frame size out of range", false;
        if (type == kPrefixMagic) {
            at += size;
            continue;
        }
        if (type != kFrameMagic) return error = "unknown animation frame type", false;
        const auto frame = bytes.subspan(at + kFrameHeaderSize, size - kFrameHeaderSize);
        std::size_t c = 0;
        for (unsigned chunks = U16(bytes, at + 6); chunks > 0; --chunks) {
            if (c + kChunkHeaderSize > frame.size()) return error = "animation chunk header cut short", false;
            const std::uint32_t chunkSize = U32(frame, c);
            if (chunkSize < kChunkHeaderSize || chunkSize > frame.size() - c) return error = "animation chunk size out of range", false;
            const auto data = frame.subspan(c + kChunkHeaderSize, chunkSize - kChunkHeaderSize);
            bool good = true;
            switch (U16(frame, c + 4)) {
                case Color256:
                case Color64: good = CheckPalette(data); break;
                case Black:
                case Stamp: break;
                case Copy: good = data.size() >= static_cast<std::size_t>(info.width) * info.height; break;
                case ByteRun: good = CheckByteRun(data, info.width, info.height); break;
                case DeltaFli: good = CheckLineDelta(data, info.width, info.height); break;
                case DeltaFlc: good = CheckWordDelta(data, info.width, info.height); break;
                default: return error = "unsupported animation chunk", false;
            }
            if (!good) return error = "damaged animation chunk", false;
            c += chunkSize;
        }
        at += size;
        ++framesSeen;
    }
    if (framesSeen < info.frames) return error = "animation file cut short", false;
    return true;
}

bool CheckAnimationFileAt(const std::string& file, AnimationFileInfo& info, std::string& error)
{
    std::ifstream in(plat::ToNativePath(file), std::ios::binary);
    if (!in) return error = "cannot open " + file, false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<std::uintmax_t>(size) > kMaxFileSize) return error = "animation file too large", false;
    in.seekg(0);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return error = "cannot read " + file, false;
    return CheckAnimationFile(bytes, info, error);
}
