#pragma once
// The media request as the viewer reads it from a window message: the copy-data message with the
// request's word and an 8-byte block (u32 picture index, u32 category letter, little-endian).
#include <cstdint>
#include <optional>

#include "platform/OutsideWindow.h"

struct MediaRequest {
    char category = 0;  ///< 'S' ship, 'P' aircraft, 'U' submarine
    std::uint16_t index = 0;
    /// The class picture's resource id; 0 for index 0 (no picture).
    std::uint32_t ResourceId() const
    {
        if (index == 0) return 0;
        const std::uint32_t family = category == 'S' ? 0xC0000u : category == 'P' ? 0xD0000u : 0xE0000u;
        return family + index;
    }
};

constexpr std::uint32_t kMediaRequestWParam = 554455;

/// The request a message carries; nullopt for any other message, a block not 8 bytes long, an index
/// beyond 16 bits or an unknown letter.
inline std::optional<MediaRequest> ReadMediaRequest(const plat::OutsideMessage& m)
{
    if (m.message != plat::kCopyDataMessage || m.wParam != kMediaRequestWParam || m.data.size() != 8) return std::nullopt;
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(m.data[at]) | static_cast<std::uint32_t>(m.data[at + 1]) << 8 |
               static_cast<std::uint32_t>(m.data[at + 2]) << 16 | static_cast<std::uint32_t>(m.data[at + 3]) << 24;
    };
    const std::uint32_t index = u32(0), letter = u32(4);
    if (index > 0xFFFF || (letter != 'S' && letter != 'P' && letter != 'U')) return std::nullopt;
    return MediaRequest{static_cast<char>(letter), static_cast<std::uint16_t>(index)};
}
