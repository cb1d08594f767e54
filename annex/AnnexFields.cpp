/*
 * Reads and writes the small pieces that database records share: counted id and arc lists,
 * strings, type codes and altitudes. The list writers mirror their readers, a u16 count followed
 * by fixed-size entries, and the readers test the count against the stream before reserving
 * memory.
 */
#include "annex/AnnexFields.h"

#include <cstring>

#include "annex/AnnexArcEntry.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/StreamHelpers.h"

void ReadIdList(ByteReader& r, AnnexIdList& list)
{
    list.clear();
    const std::uint16_t n = r.u16();
    if (!r.CheckCount(n, 2, "id list")) return;  // the count claims more than the file holds
    list.reserve(n);
    for (std::uint16_t i = 0; i < n; ++i) list.push_back(r.u16());
}

void WriteIdList(ByteWriter& w, const AnnexIdList& list)
{
    if (!w.count16(list.size(), "ids")) return;
    for (auto id : list) w.u16(id);
}

void ReadArcList(ByteReader& r, AnnexArcList& list)
{
    list.clear();
    const std::uint16_t n = r.u16();
    // An entry takes six bytes, a u16 id and a u32 of arcs, so 10 entries need 60; on a refused
    // count the list stays empty.
    if (!r.CheckCount(n, 6, "arc list")) return;
    list.reserve(n);
    for (std::uint16_t i = 0; i < n; ++i) {
        AnnexArcEntry e;
        e.id = r.u16();
        e.arcs = r.u32();
        list.push_back(e);
    }
}

void WriteArcList(ByteWriter& w, const AnnexArcList& list)
{
    if (!w.count16(list.size(), "arc entries")) return;
    for (const auto& e : list) {
        w.u16(e.id);
        w.u32(e.arcs);
    }
}

std::string ReadAnnexString(ByteReader& r)
{
    std::string s;
    ReadString(s, r);
    return s;
}

void WriteAnnexString(ByteWriter& w, const std::string& text)
{
    // Record names come from the editor's fixed fields; a longer text is cut rather than
    // written with a count that does not match its bytes.
    WriteString(text.size() > 0xFFFF ? text.substr(0, 0xFFFF) : text, w);
}

void ReadTypeCode(ByteReader& r, TypeCode& code)
{
    const std::string_view raw = r.bytes(code.size());
    // A short read leaves the first four characters as they were; only the terminator is set.
    if (raw.size() == code.size()) std::memcpy(code.data(), raw.data(), raw.size());
    code[4] = '\0';  // callers use it as a C string
}

void WriteTypeCode(ByteWriter& w, const TypeCode& code)
{
    for (int i = 0; i < 4; ++i) w.u8(static_cast<std::uint8_t>(code[i]));
    w.u8(0);
}

TypeCode MakeTypeCode(const std::string& text)
{
    TypeCode c{};
    // The array starts as NULs, so "AB" is padded and "ABCDE" becomes "ABCD".
    for (std::size_t i = 0; i < 4 && i < text.size(); ++i) c[i] = text[i];
    return c;
}

std::string TypeCodeText(const TypeCode& code)
{
    return std::string(code.data(), strnlen(code.data(), 4));
}

double ReadAltitude(ByteReader& r, bool asDouble)
{
    return asDouble ? r.f64() : static_cast<double>(r.i16());
}
