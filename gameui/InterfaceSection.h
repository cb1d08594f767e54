#pragma once
// Least form of the interface section of scenario and saved-game files: the side window's placement
// record (id 24), the Order of Battle window's (id 22: u16 left, top, width, height), the formation
// windows' (ids 30000 and up) and the closing zero bytes. Window records of windows this build cannot
// open yet fail the load rather than being skipped with an unknown length.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "gameui/FormWindowState.h"
#include "gameui/OrderOfBattleWindow.h"

struct InterfaceLayout {
    std::array<std::int32_t, 4> sideWindow{};  ///< the side window's four placement values, kept as read
    std::optional<WindowPlacement> orderOfBattle;  ///< record 22: the open Order of Battle window
    std::vector<FormWindowState> formationWindows;  ///< records 30000 and up, each with a fresh window id
};

/// The interface's screen-scale numbers for the current display (640 x 480 without one).
WindowScale InterfaceWindowScale();

/// Side-window record, the Order of Battle window's record when it is open, the formation windows', then
/// four 32-bit zeros.
bool SaveInterfaceSection(ByteWriter& w, const InterfaceLayout& layout);
bool SaveInterfaceSection(ByteWriter& w, const InterfaceLayout& layout, const WindowScale& scale);
/// Reads window records to the end of the stream. The formation window ids start again at 30000; each
/// restored formation window takes the next one and moves the counter past its saved id.
bool LoadInterfaceSection(ByteReader& r, InterfaceLayout& layout);
bool LoadInterfaceSection(ByteReader& r, InterfaceLayout& layout, const WindowScale& scale);
