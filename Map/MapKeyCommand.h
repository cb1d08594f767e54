#pragma once
// The map windows' keyboard commands and the command-mode state every map shares: selection stepping,
// sonobuoy drops and lines, grouping and release, the datablock and path cycles, the armed one-click
// modes (place, delete, fire) with their pointers, and the cursor readout. Keys the map does not take
// go on to the menu bar, so its shortcuts (V, N, F12, Alt+F1 ...) work while a map is in front.
#include <cstdint>

struct UI_EVENT;
class Map_Window;

/// Command modes of the maps (MapCommandMode) named here.
namespace mapmode {
inline constexpr std::uint16_t kNone = 0, kZoomDrag = 1, kEditPath = 2, kPlaceUnit = 3, kZoomArmed = 4, kPointDrag = 7,
                               kNewPolygon = 8, kUnitDrag = 9, kSelectBox = 18, kPlaceObject = 19,
                               kDeleteObject = 20, kMoveObject = 21, kFireAt = 24, kAttack = 25;
}  // namespace mapmode

/// The commands and presses that act on the game are ignored: during a replay, and on a client whose
/// player watches without a side.
bool ActingCommandsIgnored();

/// Runs the command of a key event. True only when the key went on to the menu bar (window id 1):
/// then `result` is the bar's answer and `handled` is set; false otherwise.
bool MapKeyCommand(bool& handled, UI_EVENT& event, Map_Window& window, int& result);

/// The buoy kind byte a drop key asks for (0x20 added when the shift state holds a Shift bit); -1 for a
/// key that drops nothing.
int SonobuoyKindOfKey(int code, int shiftState);

/// Space and Backspace: the next (previous) selectable unit inside the window's world rectangle becomes
/// the selected unit with its path as the edited path; only in the modes that leave clicks selecting.
void SelectNextUnitInView(Map_Window& window);
void SelectPreviousUnitInView(Map_Window& window);
/// The map's new selected unit: the edited path, current point and selected zone go; the edited path
/// becomes the unit's path copy.
void SelectUnitOnMap(std::uint16_t unitId);

/// The pointer readout: 1 off, 2 latitude/longitude. N alternates it.
std::uint32_t MouseoverMode();
void SetMouseoverMode(std::uint32_t mode);
void CycleCursorReadout();
/// The readout's two lines for a point in 1/4096 arc-minute ("Lat:  0D 30M  0S S").
void FormatCursorReadout(std::int32_t latitude, std::int32_t longitude, char (&lat)[64], char (&lon)[64]);

/// Shows the pointer image of the command mode when the event is a key or lies in the window's client
/// area; true when an image was sent.
bool SetModePointer(const UI_EVENT& event, Map_Window& window);
/// The pointer image of a mode (0: none to send).
int ModePointerImage(std::uint16_t mode);
