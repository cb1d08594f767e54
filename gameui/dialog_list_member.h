#pragma once
// One entry of a dialog selection list: a display text and the id of what it names.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

struct dialog_list_member {
    static constexpr std::size_t kTextSize = 64;

    std::array<char, kTextSize> text{};  ///< zero-terminated, at most 63 characters
    std::uint32_t id = 0;                ///< a 16-bit database id, widened

    std::string Text() const { return std::string(text.data(), strnlen(text.data(), kTextSize)); }
    void SetText(const std::string& t)
    {
        text.fill('\0');
        std::memcpy(text.data(), t.data(), t.size() < kTextSize ? t.size() : kTextSize - 1);
    }
};
