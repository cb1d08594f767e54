#pragma once
// The unit status board (window id 13) at the right edge of the screen: the selected unit, group, base
// or contact as labelled rows (empty rows left out), with DATABASE (the platform display) and REPORT
// (the detailed report window). The status texts of sensors, mounts, group members and base
// facilities that the report shows are made here too.
#include <array>
#include <cstdint>
#include <string>

#include "gameui/MessageWindow.h"
#include "Arena/Entities/UnitStatusInfo.h"
#include "uikit/UIWindow.h"

class UIW_PROMPT;
class UIW_STRING;
class UIW_BUTTON;
class UIW_TITLE;

/// The 39 label prompts and 39 read-only value fields of a sheet (the last pair the damage report),
/// made once and added to a window as rows appear.
struct StatusRowControls {
    static constexpr int kCount = UnitStatusInfo::kRows + 1;
    std::array<UIW_PROMPT*, kCount> labels{};
    std::array<UIW_STRING*, kCount> values{};
    std::array<bool, kCount> added{};
};
void CreateStatusRowControls(StatusRowControls& controls);
/// Takes every added control off the window and deletes them all.
void DeleteStatusRowControls(UIW_WINDOW& window, StatusRowControls& controls);

/// Fills the sheet for the id: a member of the player's network fills it from its unit, any other id
/// from the network's contact of it; 0 shows only the "nothing selected" note in row 16. Flags 0 when
/// nothing is found. A null sheet is a fatal error.
bool GetUnitStatusText(std::uint16_t id, UnitStatusInfo* sheet);
/// A unit's sensor table, a contact's detected emissions; "" for 0, a note when nothing is found.
std::string GetSensorStatusText(std::uint16_t id);
/// A unit's mounts and magazines (at most `capacity` characters); contacts and lost ids get a note.
std::string GetMountStatusText(std::uint16_t id, std::size_t capacity = 8000);
/// One line per existing member ('G', 'A', 'g' groups), the communication centre marked; "" otherwise.
std::string GetGroupRosterText(std::uint16_t groupId);
/// One line per facility of a base ('B'), the communication centre marked; "" otherwise.
std::string GetBaseFacilitiesText(std::uint16_t baseId);

class Unit_Status_Window : public UIW_WINDOW {
public:
    static constexpr std::uint16_t kId = 13;
    static constexpr std::uint32_t kIconImage = 0x30006, kIconCaption = 0x7B0061, kIconFailedText = 0x7B0062;
    static constexpr int kWidth = 250, kTop = 122, kBottom = 386;
    static constexpr int kDatabaseValue = 3, kReportValue = 4;

    Unit_Status_Window();
    ~Unit_Status_Window() override;
    int HandleEvent(UI_EVENT& event) override;

    /// Refills the sheet for the selection; another id relays the board out, the same id refreshes rows.
    void Update();
    std::uint16_t ShownId() const { return m_shownId; }
    const UnitStatusInfo& Sheet() const { return m_sheet; }
    std::string Title() const;
    /// The value field shown for a row (0..37, 38 the damage report); null when not on the board.
    const UIW_STRING* ShownField(int row) const;
    /// How many relayouts and single-field redraws the board made (for the refresh rules).
    int Relayouts() const { return m_relayouts; }
    int FieldRedraws() const { return m_fieldRedraws; }

    /// The board's button actions (select code 1002 on a button of value 3 or 4).
    /// The board's record of the interface section (id 13): its place, or where it restores to.
    PlacedWindowRecord Record() const;
    /// Puts the board where a loaded record says (minimised when it says so).
    void Apply(const PlacedWindowRecord& record);

    static int ButtonFunction(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);
    void Database();
    void Report();
    const UIW_BUTTON* DatabaseButton() const { return m_database; }
    const UIW_BUTTON* ReportButton() const { return m_report; }

private:
    void Relayout();
    void RefreshRows();
    /// The board's bottom follows its rows (lines of them from the top).
    void FitHeightToRows(int lines);
    void Redraw(UI_WINDOW_OBJECT* only = nullptr);

    UIW_TITLE* m_title = nullptr;
    UI_WINDOW_OBJECT* m_icon = nullptr;
    UIW_BUTTON* m_database = nullptr;
    UIW_BUTTON* m_report = nullptr;
    bool m_buttonsAdded = false;
    std::uint16_t m_shownId = 0;
    UnitStatusInfo m_sheet;
    StatusRowControls m_rows;
    int m_relayouts = 0, m_fieldRedraws = 0;
};

/// The open board (first not minimised one first), null when none.
Unit_Status_Window* FindUnitStatusWindow();
/// Menu command 1026: brings the board to the front or opens one. Null without a window manager.
Unit_Status_Window* OpenUnitStatusWindow();
