#pragma once
// The one-line entry dialogs on layout 26: renaming the selected group, contact or edited threat zone
// (type 1), the selected reference point (2), a mission (5), and typing a count of aircraft or weapons
// (3, 4, 6, 7), the editors' own entries (8: an aircraft entry's minutes to ready) and the client's
// (101: a new session's name). Shown modal;
// the accept callbacks look their target up again. In the client a group's or point's new name goes to
// the server (message 68), which gives it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class UIW_WINDOW;

constexpr std::uint32_t kNameEntryDialogLayout = 26;
/// Longest name the field takes.
constexpr std::size_t kNameEntryLength = 32;

/// A window that asks for a count (types 3, 4, 6 and 7): the count the entry starts with, and where the
/// typed one goes. The entry finds the window again when it is confirmed; a window gone by then gets
/// nothing.
class CountEntryOwner {
public:
    virtual ~CountEntryOwner() = default;
    virtual int CountForEntry(int type) const = 0;
    virtual void CountEntered(int type, int count) = 0;
};

/// False when nothing opens for that type, the current selection and the owner (the count types need
/// an owner window that asks for counts).
bool OpenNameOrNumberDialog(UIW_WINDOW* owner, int type);
/// The editors' minutes to ready (type 8), set by their start-up: the typed text goes to `accepted` with
/// the asking window while that window is still on the screen and is the aircraft window. Without
/// it (the game) type 8 opens nothing.
using EditorEntryAccepted = std::function<void(UIW_WINDOW& owner, const std::string& typed)>;
void SetMinutesToReadyEntry(EditorEntryAccepted accepted);
/// The editors' entry field: 132 bytes.
constexpr std::size_t kEditorEntryLength = 132;
/// The client's name for a new session (type 101, no owner), set by its start-up: the typed name goes
/// to `accepted`, and `closed` follows the dialog's end either way. Without it type 101 opens nothing.
struct NewSessionEntry {
    std::function<void(const std::string& typed)> accepted;
    std::function<void()> closed;
};
void SetNewSessionEntry(NewSessionEntry entry);
/// The session name field: 131 characters.
constexpr std::size_t kSessionNameEntryLength = 132;

/// A map window (ids 1000-9999 and 30000-65000) that is not minimized redraws whole, unless a map pick
/// is waiting.
void RefreshOwnerMapWindow(UIW_WINDOW* window);
/// The count types (3, 4, 6, 7) until their windows land: the count shown and where the typed one goes
/// (dropped when the asker says it is gone by answering false).
bool OpenCountDialog(int type, int count, std::function<bool(int)> accepted);
/// A mission's rename (type 5) until the mission window lands.
bool OpenMissionRenameDialog(const std::string& name, std::function<void(const std::string&)> accepted);

/// The plain one-line entry (layout 14): the typed text goes to `accepted` with the asking window, unless
/// that window has left the screen by then.
constexpr std::uint32_t kTextEntryDialogLayout = 14;
bool OpenTextEntryDialog(UIW_WINDOW* owner, const std::string& title, const std::string& initial,
                         std::function<void(UIW_WINDOW*, const std::string&)> accepted);

/// The name a threat zone gets from a typed one: the text and one blank, cut to fit 32 characters.
std::string ThreatZoneNameFromTyped(const std::string& typed);
