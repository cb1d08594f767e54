#pragma once
// Window schemes (.SCH files): the player's arrangement of the game's windows, every edge stored as a
// fraction of the display's width or height, so that a scheme fits any display. Records: u16 id (0 ends
// the file), a minimized byte (0x80), the window's left, top, right, bottom and its icon's, as f32.
// Ids 2-25 name windows; 1000 + n the n-th zoom map and 30000 + n the n-th formation window, counted
// in increasing window id.
#include <string>

class ByteReader;
class ByteWriter;

namespace WindowScheme {
/// The windows now on screen.
void Write(ByteWriter& w);
/// Applies the records to the windows now on screen (none is opened); a short or damaged file applies
/// the whole records it has. A record with an id no window can have is skipped.
void Apply(ByteReader& r);
bool Save(const std::string& path);
bool Load(const std::string& path);
}  // namespace WindowScheme

/// The "WindowScheme" ini path (empty: none) and whether it is applied after every load.
const std::string& WindowSchemePath();
void SetWindowSchemePath(const std::string& path);
/// Applies the scheme file after a scenario or saved game loaded, when a path is set and it is enabled.
void ApplyWindowSchemeAfterLoad();
