#pragma once
// Numbered message texts (ResourceId 0x7B0000 + n). The texts of the message resource file are
// registered at start-up; a text never registered loads as empty.
#include <cstdint>
#include <string>

class ResourceLoader {
public:
    static constexpr std::uint32_t kMessageBase = 0x7B0000;

    /// The text of that resource id, empty when none is registered.
    static std::string Load(std::uint32_t id);
    static void Register(std::uint32_t id, std::string text);
};
