#pragma once
// Least form of the interface section of scenario and saved-game files: the side window's placement
// record (id 24), the Order of Battle window's (id 22: u16 left, top, width, height) and the closing
// zero bytes. Window records of windows this build cannot open yet fail
// the load rather than being skipped with an unknown length.
#include <array>
#include <cstdint>
#include <optional>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "gameui/OrderOfBattleWindow.h"

struct InterfaceLayout {
    std::array<std::int32_t, 4> sideWindow{};  ///< the side window's four placement values, kept as read
    std::optional<WindowPlacement> orderOfBattle;  ///< record 22: the open Order of Battle window
};

/// Side-window record, the Order of Battle window's record when it is open, then four 32-bit zeros.
bool SaveInterfaceSection(ByteWriter& w, const InterfaceLayout& layout);
/// Reads window records to the end of the stream.
bool LoadInterfaceSection(ByteReader& r, InterfaceLayout& layout);
