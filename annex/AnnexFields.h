#pragma once
// Field readers and writers shared by the database records.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class ByteReader;
class ByteWriter;

/// Ids of other records, in file order. Stream form: u16 count, then count u16 ids.
using AnnexIdList = std::vector<std::uint16_t>;

void ReadIdList(ByteReader& r, AnnexIdList& list);
void WriteIdList(ByteWriter& w, const AnnexIdList& list);

/// u16 length and bytes; the text is cut at its first '|'.
std::string ReadAnnexString(ByteReader& r);
void WriteAnnexString(ByteWriter& w, const std::string& text);

/// Hull or aircraft type code: up to four characters, NUL padded, fifth byte always NUL.
using TypeCode = std::array<char, 5>;
void ReadTypeCode(ByteReader& r, TypeCode& code);
void WriteTypeCode(ByteWriter& w, const TypeCode& code);
TypeCode MakeTypeCode(const std::string& text);
std::string TypeCodeText(const TypeCode& code);

/// An altitude stored as f64 from the given version on, as i16 before it.
double ReadAltitude(ByteReader& r, bool asDouble);
