#pragma once
// The aircraft launch window (id 17): the aircraft entries of one or more hosts, which the player splits
// ("How many?"), marks for the window's order and sends: launch or ready (mode 1), join the chosen
// mission (2), go to a formation station (3), leave the mission (4), or the editor's unit aircraft (5).
// The window owns its entry list; while it is open the clock is held.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gameui/AttackDialog.h"
#include "gameui/ListWidgets.h"
#include "uikit/UIWindow.h"

class DataButton;
class UIW_BUTTON;
class PlaneRec;
class PlaneRecRef;
class PlaneRecRefList;
class IDNumRecList;
class UIW_TEXT;
class UIW_VT_LIST;

class LaunchACWindow : public ListPickWindow {
public:
    static constexpr int kId = 17, kWidth = 600, kHeight = 420;
    /// Button codes (select events only).
    enum Code : int { kEntry = 2, kLoadout = 3, kContinue = 11, kCancel = 12, kClear = 13, kOrder = 14, kReady = 15, kAdd = 16 };
    enum Mode : int { kLaunch = 1, kAssignMission = 2, kAssignStation = 3, kRemoveMission = 4, kEditUnit = 5 };

    LaunchACWindow(std::unique_ptr<PlaneRecRefList> list, int mode);
    ~LaunchACWindow() override;

    int Mode() const { return m_mode; }
    PlaneRecRefList& List() { return *m_list; }
    /// The selected reference (null: none, or it went).
    PlaneRecRef* Selected() const;
    void Select(std::uint16_t refId);
    /// The count the next "How many?" may give.
    int Limit() const { return m_limit; }
    /// The typed count for the selected reference: cut to the limit and to its count; below 1 nothing.
    /// Fewer than it holds split off into a new reference; the taken ones are marked for the order (or,
    /// with `changeLoadout`, take the loadout instead) and become the selection.
    void ApplyCount(int count, std::uint16_t loadoutId, bool changeLoadout);
    /// Clear: an ordered reference goes back into an unordered one of the same host, entry and loadout,
    /// or loses its mark.
    void ClearSelected();
    /// The order button: the host must launch the class; then "How many?" up to the reference's count.
    void OrderSelected();
    /// Continue: the mode's order for the marked references; the window closes.
    void Continue();
    /// Cancel: the list is dropped; the window closes.
    void Cancel() override;
    /// The entry lines as shown, in list order.
    std::vector<std::string> Lines() const;
    std::string InformationText() const;
    /// Ready: the selected reference's class's loadouts replace the entry list (the last line "Minimal",
    /// loadout 0); the reference's own loadout is chosen first.
    void OpenLoadoutChooser();
    bool ChoosingLoadout() const { return m_choosing; }
    /// A loadout of the chooser's list picked (its line's place); its description is shown.
    void ChooseLoadout(std::size_t index);
    std::uint16_t ChosenLoadout() const { return m_chosenLoadout; }
    /// The chooser's lines, in list order.
    std::vector<std::string> LoadoutLines() const;
    /// Mode 5: the unit whose aircraft are edited and its space per size class (small, medium, large,
    /// very large); the references of that unit count as used and the title shows the free space.
    void SetEditUnit(std::uint16_t unitId, const std::array<int, 4>& capacity);
    std::uint16_t EditUnit() const { return m_editUnit; }
    const std::array<int, 4>& UsedSpace() const { return m_used; }
    /// Delete (mode 5): the selected reference leaves the list and frees its space.
    void DeleteSelected();
    /// Add (mode 5): the editor's add-aircraft step with the free space; nothing in the game.
    void AddAircraft();
    /// Mode 5: a reference the editor added joins the list (its space used) and the list is shown again.
    void AddEditedReference(std::unique_ptr<PlaneRecRef> ref);
    std::string Title() const;
    /// The button of a code (11-16), null when the mode has none.
    UIW_BUTTON* ButtonOf(int code) const;
    static const char* TitleOf(int mode);

private:
    static int ButtonPressed(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);
    void Rebuild();
    void ShowTitle();
    /// Back to the entry list from the chooser.
    void CloseLoadoutChooser();

    struct LoadoutChoice {
        std::uint16_t id;
        std::uint16_t available;
        std::string line;
    };
    bool m_choosing = false;
    std::vector<LoadoutChoice> m_choices;
    std::uint16_t m_chosenLoadout = 0, m_chosenAvailable = 0;
    UIW_VT_LIST* m_loadoutList = nullptr;
    UI_WINDOW_OBJECT* m_header = nullptr;
    std::vector<UI_WINDOW_OBJECT*> m_setAside;  ///< the entry list and buttons while the chooser shows

    std::unique_ptr<PlaneRecRefList> m_list;
    int m_mode;
    std::uint16_t m_editUnit = 0;
    std::array<int, 4> m_capacity{}, m_used{};
    std::uint16_t m_selected = 0;
    int m_limit = 0;
    CompressionHold m_clock;
    UIW_VT_LIST* m_entries = nullptr;
    UIW_TEXT* m_info = nullptr;
    std::string m_infoText;
    std::vector<std::string> m_lines;
    std::vector<std::unique_ptr<UI_WINDOW_OBJECT>> m_retired;  ///< entry buttons taken off the list
};

/// Free space per size class after each shortage is carried to the next larger class (a small one
/// takes ceil(2d/3) medium spaces, a medium one ceil(3d/4) large, a large one ceil(d/2) very large),
/// shown as the four sums of the edit title: S + 3M/2 + 2L + 4VL, M + 4(L + 2VL)/3, L + 2VL, VL.
std::array<int, 4> FreeAircraftCapacity(const std::array<int, 4>& capacity, const std::array<int, 4>& used);
/// The editor's side of mode 5 (the game leaves them empty): Continue hands over the list and the unit,
/// Add the unit and the free space.
struct EditAircraftHooks {
    std::function<void(PlaneRecRefList& list, std::uint16_t unitId)> apply;
    std::function<void(std::uint16_t unitId, const std::array<int, 4>& free)> add;
    /// The editors' line of an entry's attack values, after the host's line of its description.
    std::function<std::string(const PlaneRec& entry)> attackLine;
    /// After a loadout change of the selected reference (the editors ask its minutes to ready).
    std::function<void(LaunchACWindow& window)> loadoutChanged;
};
void SetEditAircraftHooks(EditAircraftHooks hooks);

/// The line of one reference in a 132-character buffer: count, class, loadout ("Minimal " for one not
/// in the database, the entry then switched to loadout 0), state and assignment. False when the class
/// is not in the database (the reference cannot be shown).
bool FormatLaunchEntryLine(PlaneRecRef& ref, int mode, std::string& line);
/// A loadout chooser line: name (31) in 35 columns, "Unlimited" or "( n ) " in 10, the range halved.
std::string FormatLoadoutLine(const std::string& name, std::uint16_t available, std::uint16_t range);
/// The entry's description: host, loadout weapons (with aircraft logistics, a weapon the substitutions
/// name by its id shows as its substitute), ready time and range.
std::string DescribeAircraftEntry(std::uint16_t hostId, std::uint16_t entryId, std::uint16_t loadoutId,
                                  IDNumRecList* substitutions = nullptr);
/// The unit's id (a group's members instead, recursively) joins the list when the player controls it
/// and it is not there yet.
void CollectPlayerUnitIds(std::uint16_t unitId, std::vector<std::uint16_t>& ids);
/// The station kind the next mode-3 selection is for (0: none) and the formation window it came from.
int PendingStationKind();
int PendingStationWindow();
void SetPendingStation(int formationWindowId, int stationKind);
/// Whether an entry suits a station of the kind: a combat air patrol (4) needs weapons against air
/// (mask 0x200C), the second kind (11) against the mask 1; dipping sonar (6) a sonar; sonobuoys (8)
/// sonobuoys. Every other kind takes any entry.
bool EntrySuitsStation(const PlaneRec& entry, int stationKind);
/// The hosts' listable entries in a new list, then the window; without any, the player is told
/// "No aircraft available to launch". True when a window opened.
bool OpenAircraftSelection(std::uint16_t unitId, const std::vector<std::uint16_t>& selection, int mode);
/// The mission windows' aircraft: the mission becomes the chosen one; `add` opens mode 2 on the side's
/// unassigned aircraft, else mode 4 on the mission's. The player is told when there are none.
bool OpenMissionAircraftSelection(std::uint16_t missionId, bool add);
/// Opens the window over the list; nothing for no list; the list is dropped while a window is open.
void OpenLaunchWindow(std::unique_ptr<PlaneRecRefList> list, int mode);
/// The open launch window, or null.
LaunchACWindow* FindLaunchWindow();
/// The hosts' entries take the references' loadouts (split off for fewer aircraft); an entry not ready
/// for 30 minutes without a readying queued becomes ready.
void SyncAircraftEntries(PlaneRecRefList& list);
/// Mode 3's order: the station laid out in the pending station window (ranges and bearings from its
/// edit, the bearings made relative to the group's axis), of the pending kind, takes the orders the
/// station's sensor dialog kept, and the marked aircraft launch onto it. Nothing launches when the
/// window or its group is gone. The list is emptied.
bool AssignAircraftToStation(PlaneRecRefList& list);
