/*
 * Passes texts and 32-bit values through the byte reader and writer; ReadString builds on
 * ReadStringUncut and adds the cut at the bar.
 */
#include "common/StreamHelpers.h"

bool WriteString(const std::string& text, ByteWriter& w)
{
    return w.str16(text);
}

bool ReadStringUncut(std::string& text, ByteReader& r)
{
    std::string read = r.str16();
    if (!r.ok()) {
        text.clear();
        return false;
    }
    // Stored texts come from zero-terminated buffers: a zero byte ends the text.
    if (const auto nul = read.find('\0'); nul != std::string::npos) read.erase(nul);
    text = std::move(read);
    return true;
}

bool ReadString(std::string& text, ByteReader& r)
{
    if (!ReadStringUncut(text, r)) return false;
    // "A|B" gives "A", and "|B" gives an empty text that still counts as a successful read.
    if (const auto bar = text.find('|'); bar != std::string::npos) text.erase(bar);
    return true;
}

std::uint32_t ReadU32(ByteReader& r)
{
    return r.u32();
}

ByteWriter& WriteU32(std::uint32_t value, ByteWriter& w)
{
    w.u32(value);
    return w;
}
