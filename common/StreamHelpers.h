#pragma once
// Stream form of texts and 32-bit values shared by every record: a text is a u16 length and its bytes.
#include <cstdint>
#include <string>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"

/// u16 length and the bytes; a text longer than 65535 bytes fails the writer (never written cut).
bool WriteString(const std::string& text, ByteWriter& w);
/// Reads a text and cuts it at its first '|'. A short stream fails the reader and leaves text empty.
bool ReadString(std::string& text, ByteReader& r);
/// Reads a text as stored, without the '|' cut.
bool ReadStringUncut(std::string& text, ByteReader& r);

std::uint32_t ReadU32(ByteReader& r);
ByteWriter& WriteU32(std::uint32_t value, ByteWriter& w);
