#pragma once
// The interface section of scenario and saved-game files: window records front first (the message
// log's, id 2; the Order of Battle window's, id 22: u16 left, top, width, height; the formation
// windows', 30000 and up; the status bar's, 4; the map windows', 10 and 1000-9999), the side window's
// placement record (id 24), then sixteen zero bytes. The unit status board's record (13) is its
// placement. Records of windows this build cannot open yet (3) fail the load rather than being skipped
// with an unknown length.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "gameui/FormWindowState.h"
#include "gameui/MapWindowRecord.h"
#include "gameui/MessageWindow.h"
#include "gameui/OrderOfBattleWindow.h"
#include "gameui/StatusWindow.h"

struct InterfaceLayout {
    std::array<std::int32_t, 4> sideWindow{};  ///< the side window's four placement values, kept as read
    std::optional<MessageLogRecord> messageLog;    ///< record 2: the message log's place and text
    std::optional<WindowPlacement> orderOfBattle;  ///< record 22: the open Order of Battle window
    std::optional<StatusBarRecord> statusBar;      ///< record 4: the status bar
    std::optional<PlacedWindowRecord> unitStatus;  ///< record 13: the unit status board
    std::vector<FormWindowState> formationWindows;  ///< records 30000 and up, each with a fresh window id
    std::vector<MapWindowRecord> mapWindows;  ///< records 10 and 1000-9999: written from the maps on screen, else these
    std::uint16_t frontId = 0;  ///< the first record's id: that window goes to the front after loading
    std::optional<std::string> memoryWindow;  ///< record 3: the memory window's 17-byte body, kept as read
};

/// The interface's screen-scale numbers for the current display (640 x 480 without one).
WindowScale InterfaceWindowScale();

/// Window records (in the window manager's order when the windows are on screen), the side-window
/// record, then four 32-bit zeros.
bool SaveInterfaceSection(ByteWriter& w, const InterfaceLayout& layout);
bool SaveInterfaceSection(ByteWriter& w, const InterfaceLayout& layout, const WindowScale& scale);
/// Reads window records to the end of the stream. The formation window ids start again at 30000; each
/// restored formation window takes the next one and moves the counter past its saved id. widthScaled:
/// the file's format stores the message log's width and height scaled (3.7.2.19 and later).
bool LoadInterfaceSection(ByteReader& r, InterfaceLayout& layout, bool widthScaled = true);
bool LoadInterfaceSection(ByteReader& r, InterfaceLayout& layout, const WindowScale& scale, bool widthScaled = true);
/// The layout's message log record from the message window on screen; without one, the record set
/// below (none when none was set).
void TakeMessageLogRecord(InterfaceLayout& layout);
/// The message log record a file written without a log on screen carries (a writer of scenarios that
/// shows no windows); nullopt: none.
void SetOffScreenMessageLogRecord(std::optional<MessageLogRecord> record);
/// The layout's status bar record from the bar on screen (none without one).
void TakeStatusBarRecord(InterfaceLayout& layout);
/// Puts a loaded layout's unit status board on screen (the open one, or a new one), and its message log (the existing log, or a new one) and brings the front
/// window forward.
void ApplyInterfaceLayoutWindows(const InterfaceLayout& layout);
/// Brings the layout's front window (its first record's) forward again: the game windows a load opens
/// after the layout was applied go in front of it.
void BringFrontWindowForward(const InterfaceLayout& layout);
