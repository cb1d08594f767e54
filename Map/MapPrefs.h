#pragma once
// The map preferences dialog of one map window (what it shows, its line interval and title), the five
// colour dialogs (map, units and paths, windows, window objects, weather), and the two XOR drawings of
// the maps: the unit drag line from the selected unit to the pointer and the formation window's arrow
// heads. Drawing either twice with colour -1 erases it.
#include <cstdint>

#include "Math/LatLonPoint.h"
#include "Math/XYPoint.h"

class Map_Window;
struct DialogSpec;

/// Dialog layouts of the preference and colour dialogs.
namespace preflayout {
inline constexpr std::uint32_t kMapPrefs = 4, kMapColors = 5, kWindowColors = 7, kUnitColors = 8,
                               kWindowObjectColors = 9, kWeatherColors = 21;
}  // namespace preflayout

/// Title texts of the colour dialogs (the weather dialog has a fixed title).
inline constexpr std::uint32_t kMapColorsTitle = 8061047, kUnitColorsTitle = 8061048, kWindowColorsTitle = 8061049,
                               kWindowObjectColorsTitle = 8061050;

/// Display flags the preferences dialog leaves as they are.
inline constexpr std::uint32_t kMapPrefsKeptFlags = 0xFC00FDA1;

/// Opens "Map Preferences" for the map window with that id. Nothing for an id no map window has, or for a
/// window whose line interval is none of 0, 1, 5, 10 (logged).
void Map_Prefs(std::uint16_t windowId);
/// Its OK callback: flags, interval, title, weather layer and range flags; nothing when the window closed.
void ApplyMapPrefs(DialogSpec& spec);

void ShowMapColorsDialog();
void ShowUnitColorsDialog();
void ShowWindowColorsDialog();
void ShowWindowObjectColorsDialog();
void ShowWeatherColorsDialog();
/// OK callbacks: each value in 0..255 goes to its palette entry in the order the items were added (a
/// display palette entry gets it in both colour words), then every window is asked to redraw (-17).
void ApplyMapColors(DialogSpec& spec);
void ApplyUnitColors(DialogSpec& spec);
void ApplyWindowColors(DialogSpec& spec);
void ApplyWindowObjectColors(DialogSpec& spec);
void ApplyWeatherColors(DialogSpec& spec);

/// A line from the position's screen point to the drag end point (colour -1: entry 3, XOR). With reuse
/// the previous call's start point is used again, so a second call erases exactly the same line.
void DrawDragLine(int colour, Map_Window& window, const LatLonPoint& position, bool reuse);
/// The unit drag (command mode 9): from the selected unit's display position to the pointer. Without a
/// selected unit's position the mode goes back to 0 and nothing is drawn.
void StartUnitDrag(Map_Window& window, int x, int y);
void MoveUnitDrag(Map_Window& window, int x, int y);
void EndUnitDrag(Map_Window& window);
/// The end point lies within 5 pixels of the point on both axes.
bool IsUnitDragShort(const XYPoint& screenPoint);
/// The display position of the selected unit when the drag started.
const LatLonPoint& UnitDragAnchor();

/// The point where drag lines end and arrow wings join (screen pixels).
void SetDragEndPoint(int x, int y);
XYPoint DragEndPoint();
/// An arrow head at the end point: the wings stand eight pixels' ground length back from the point at
/// `range` (1/4096 nm) and `bearing` (1/4096 arc-minute) from the map-plane point P, 135 degrees either
/// side. With reuse the previous wings are drawn again (what erases them after a scroll).
void DrawArrowHead(Map_Window& window, int colour, bool reuse, const XYPoint& p, std::int32_t range,
                   std::int32_t bearing);
/// The last arrow head's wing points (screen pixels).
void ArrowWings(XYPoint& first, XYPoint& second);
