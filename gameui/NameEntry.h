#pragma once
// The one-line entry dialogs on layout 26: renaming the selected group, contact or edited threat zone
// (type 1), the selected reference point (2), a mission (5), and typing a count of aircraft or weapons
// (3, 4, 6, 7). Shown modal; the accept callbacks look their target up again.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class UIW_WINDOW;

constexpr std::uint32_t kNameEntryDialogLayout = 26;
/// Longest name the field takes.
constexpr std::size_t kNameEntryLength = 32;

/// False when nothing opens for that type and the current selection.
bool OpenNameOrNumberDialog(UIW_WINDOW* owner, int type);
/// The count types (3, 4, 6, 7) until their windows land: the count shown and where the typed one goes
/// (dropped when the asker says it is gone by answering false).
bool OpenCountDialog(int type, int count, std::function<bool(int)> accepted);
/// A mission's rename (type 5) until the mission window lands.
bool OpenMissionRenameDialog(const std::string& name, std::function<void(const std::string&)> accepted);

/// The name a threat zone gets from a typed one: the text and one blank, cut to fit 32 characters.
std::string ThreatZoneNameFromTyped(const std::string& typed);
