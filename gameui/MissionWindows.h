#pragma once
// The player's mission windows: the Create Mission dialog (layout 29), the Edit Missions window (id 18)
// over the missions bridge, and the sensor intermittence dialog (layout 16). The window edits the
// side's mission edit copies: Ok commits them, Cancel drops them.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gameui/AttackDialog.h"
#include "common/DialogSpec.h"
#include "uikit/UIWindow.h"

struct MissionSettings;
class DataButton;
class UIW_BUTTON;
class UIW_COMBO_BOX;
class UIW_INTEGER;
class UIW_PROMPT;
class UIW_VT_LIST;
class Quillo_Radio_Button;

/// Mission flags the windows set.
namespace MissionFlag {
inline constexpr std::uint32_t kRadarPassive = 0x2, kRadarActive = 0x4, kRadarInt = 0x8, kSonarPassive = 0x400,
                               kSonarActive = 0x800, kSonarInt = 0x1000, kEcmPassive = 0x2000, kEcmActive = 0x4000,
                               kEcmInt = 0x8000, kOneThirdRule = 0x10000, kFocusedStrike = 0x20000000,
                               kWeaponsFree = 0x80000000u;
}

/// The create code of a remembered type bit (0x1-0x40 zoned 1-7, 0x100-0x1000 targeted 9-13); 0 for
/// anything else.
std::uint16_t CreateCodeOfTypeBit(std::uint32_t typeBit);
/// The dialog's spec, items in layout order, a name drawn from the world's random numbers.
std::unique_ptr<DialogSpec> NewCreateMissionSpec();
/// Shows the Create Mission dialog over the current map window.
void OpenCreateMissionDialog();
/// The dialog's OK: the mission is made through the bridge for the current side; with "Edit now" the
/// Edit Missions window opens on it. The new mission's id, 0 when none was made.
std::uint16_t CreateMissionFromDialog(DialogSpec& spec);
/// The type and "Edit now" the dialog remembers (tests reset them).
void ResetCreateMissionChoices();

class EditMissionWindow : public UIW_WINDOW {
public:
    static constexpr int kId = 18, kColumns = 75, kRows = 33;
    enum Code : int {
        kMission = 2, kUnassigned = 3, kAssigned = 4, kOk = 11, kDelete = 12, kAddAircraft = 13, kCancel = 14,
        kRemoveAircraft = 15, kRadarOff = 17, kRadarInt = 18, kRadarOn = 19, kAddPoints = 20, kRemovePoints = 21,
        kRename = 22, kSonarOff = 27, kSonarInt = 28, kSonarOn = 29, kEcmOff = 37, kEcmInt = 38, kEcmOn = 39,
    };

    explicit EditMissionWindow(std::uint16_t missionId);
    ~EditMissionWindow() override;
    int HandleEvent(UI_EVENT& event) override;

    /// A button's code as if it were pressed (unit and mission codes name the id).
    void Press(int code, std::uint32_t id = 0);
    std::uint16_t MissionId() const { return m_missionId; }
    MissionSettings* Settings() const { return m_settings; }
    /// The list's button texts and ids (0 mission list, 1 assigned, 2 unassigned).
    std::vector<std::pair<std::string, std::uint32_t>> ListEntries(int which) const;
    std::string Summary() const { return m_summary; }
    /// The edit fields as typed: weapons free, focused strike, radius, days, hours, minutes.
    struct Fields {
        bool weaponsFree = false, focusedStrike = false;
        int radius = 0, days = 0, hours = 0, minutes = 0;
    };
    Fields ReadFields() const;
    void WriteFields(const Fields& f);
    /// The sensor button shown selected (code 17-19, 27-29 or 37-39) of the sensor's first code.
    int SensorShown(int offCode) const;
    /// The combos' texts: base parameter set and secondary mission.
    std::string ComboText(int which) const;
    void SelectCombo(int which, const std::string& text);
    std::vector<std::string> ComboEntries(int which) const;
    /// Writes the window back into the current mission (settings, then membership).
    void Store();
    /// Shows the current mission anew.
    void Refresh();

private:
    static int Pressed(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);
    void FillMissionList(std::uint16_t select);
    void FillUnitList(UIW_VT_LIST* list, const std::optional<DialogList>& units, int code);
    void MoveUnit(DataButton* button);
    void SetSensor(int code);
    void ShowSensor(int offCode, int selectedCode);
    void FillCombos();
    void Close(bool apply);
    DataButton* FindButton(UIW_VT_LIST* list, std::uint32_t id) const;

    std::uint16_t m_missionId = 0;
    DataButton* m_picked = nullptr;
    MissionSettings* m_settings = nullptr;
    CompressionHold m_clock;
    UIW_VT_LIST* m_missions = nullptr;
    UIW_VT_LIST* m_assigned = nullptr;
    UIW_VT_LIST* m_unassigned = nullptr;
    UIW_PROMPT* m_summaryLine = nullptr;
    std::string m_summary;
    UIW_BUTTON* m_weaponsFree = nullptr;
    UIW_BUTTON* m_focused = nullptr;
    UIW_INTEGER* m_radius = nullptr;
    UIW_INTEGER* m_delay[3] = {};
    UIW_COMBO_BOX* m_combos[2] = {};
    std::vector<Quillo_Radio_Button*> m_sensors;  // radar, sonar, ECM: Off, Int, On each
    std::vector<std::unique_ptr<UI_WINDOW_OBJECT>> m_retired;  // buttons let go while a callback may run
};

/// The open mission editor (counted open), or null.
EditMissionWindow* FindEditMissionWindow();
/// Opens the editor on the mission (0: the first) under the UI lock; nothing while one is open.
void OpenEditMissionWindow(std::uint16_t missionId);

/// The intermittence dialog of a sensor (code 17, 27 or 37) over its four values (passive duration s,
/// passive variance %, active duration s, active variance %): whole minutes shown.
void OpenIntermittenceDialog(int sensorCode, std::uint16_t missionId, const std::uint16_t (&values)[4]);
/// Its OK: the open editor of that mission takes the values (a duration left as shown keeps its
/// seconds; a changed one is minutes x 60). False when no editor edits that mission.
bool ApplyIntermittenceDialog(DialogSpec& spec);

/// The mission list's text of the mission (the first entry for 0 or an id not listed); none for the
/// Plotted mission or no list.
std::optional<std::string> FindMissionNameInList(const EditMissionWindow* window, std::uint16_t missionId);
/// The id of the listed mission of that name, letter case ignored; 0 for an empty name or no match.
std::uint16_t FindMissionIdByName(const std::string& name, const EditMissionWindow* window);
