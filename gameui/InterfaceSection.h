#pragma once
// Least form of the interface section of scenario and saved-game files: the side window's placement
// record (id 24) and the closing zero bytes. Window records of windows this build cannot open yet fail
// the load rather than being skipped with an unknown length.
#include <array>
#include <cstdint>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"

struct InterfaceLayout {
    std::array<std::int32_t, 4> sideWindow{};  ///< the side window's four placement values, kept as read
};

/// Side-window record, then four 32-bit zeros.
bool SaveInterfaceSection(ByteWriter& w, const InterfaceLayout& layout);
/// Reads window records to the end of the stream.
bool LoadInterfaceSection(ByteReader& r, InterfaceLayout& layout);
