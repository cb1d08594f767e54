/*
 * Builds the dialog that creates a mission and the window that edits missions, and carries their
 * choices to and from the side through UI2SIDE. The dialog's items are read back by position, so
 * the code that adds them and the code that reads them must change together. The edit window shows
 * one mission at a time: Refresh loads its widgets, Store writes them to the edit copies, and
 * Store has to run before the mission changes or the lists are refilled. Closing commits or drops
 * those copies. One editor at a time is registered in file-level state, which button presses and
 * dialog callbacks use to find it.
 */
#include "gameui/MissionWindows.h"

#include <algorithm>
#include <cstdlib>

#include "Arena/Arena.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Map/Map_Window.h"
#include "MISSION/MissionSettings.h"
#include "MISSION/OperationsManager.h"
#include "common/PropertySetManager.h"
#include "common/StringRegistry.h"
#include "gameui/DialogWindow.h"
#include "gameui/GameErrors.h"
#include "gameui/GameWindows.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/LaunchACWindow.h"
#include "gameui/ListWidgets.h"
#include "gameui/MissionNameWords.h"
#include "gameui/NameEntry.h"
#include "gameui/SideSelection.h"
#include "gameui/UI2SIDE.h"
#include "gameui/Game2UI.h"
#include "gameui/UserEventQueue.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "uikit/GlobalUILock.h"
#include "uikit/RedrawNow.h"
#include "uikit/UIButton.h"
#include "uikit/UIComboBox.h"
#include "uikit/UIDataField.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIString.h"
#include "uikit/UIStrings.h"
#include "uikit/UIVtList.h"
#include "uikit/UIWindowManager.h"

namespace {
// The mission with this id gets special treatment throughout: it is left out of name searches and
// of the follow-on choices, cannot be renamed or deleted, and keeps its sensors off.
constexpr std::uint16_t kPlotted = 2;
constexpr int kCreateLayout = 29, kIntermittenceLayout = 16;
// The type radios in layout order, with their remembered bits.
constexpr std::uint32_t kTypeBits[12] = {0x8, 0x1000, 0x100, 0x200, 0x400, 0x800, 0x1, 0x2, 0x4, 0x20, 0x10, 0x40};
// These four bits are the type codes 9 to 12. Choosing one of them sets weapons free whatever the
// dialog's check box says.
constexpr std::uint32_t kStrikeBits = 0x100 | 0x200 | 0x400 | 0x800;

// The last chosen type and the edit-now tick outlive the dialog, so the next one opens with them
// until ResetCreateMissionChoices clears both.
std::uint32_t g_type = 0;
bool g_editNow = false;
int g_openEditors = 0;  // the window's buttons act only while it is counted open
// Set by the window's constructor and cleared by its destructor; the window is not owned through
// this pointer.
EditMissionWindow* g_editor = nullptr;

int CellWidth() { return Kit().display ? std::max(Kit().display->cellWidth, 1) : 8; }
int CellHeight() { return Kit().display ? std::max(Kit().display->cellHeight, 1) : 16; }

// Rows the unit lists give up so that the window fits a short display (at most 12 of their 16).
int g_listRowsCut = 0;
int ListRowsCut()
{
    // Without a display 99 rows are assumed, so nothing is cut. With the limit of 12, four list
    // rows always remain.
    const int rowsShown = Kit().display ? Kit().display->lines / CellHeight() : 99;
    return std::clamp(EditMissionWindow::kRows + 2 - rowsShown, 0, 12);
}
// A cell row's pixel row: the rows below the lists move up by the rows they gave up.
int RowY(int row) { return (row > 16 ? row - g_listRowsCut : row) * CellHeight(); }

template <class T>
T* At(T* o, int column, int row, int columns)
{
    // The region includes its last pixel, hence the two subtractions. With cells of 8 by 16 and no
    // rows cut, column 1, row 19 and 18 columns give left 8, top 304, right 151 and bottom 319.
    // g_listRowsCut must be set before this is called.
    const int x = column * CellWidth(), y = RowY(row);
    o->relativeRegion = {x, y, x + columns * CellWidth() - 1, y + CellHeight() - 1};
    o->statusFlags |= WOS_GRAPHICS;
    return o;
}

Side* PlayerSide()
{
    Arena* world = CurrentWorld();
    return world ? world->Sides().GetCurrentSide() : nullptr;
}

// Gives 0 when there is no world or no current side.
std::uint16_t KindOfMission(std::uint16_t missionId)
{
    Side* side = PlayerSide();
    return side ? side->operations.GetMissionKind(missionId) : 0;
}

int ToggleBox(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    // Flips the tick itself on code 1002, the same code that Pressed acts on, and hands the code
    // back unchanged.
    if (code == 1002) object->statusFlags ^= WOS_SELECTED;
    return code;
}

// Text that does not start with a number reads as 0 and is then pulled into the range, so callers
// always get a usable value. A missing field gives the low end.
int FieldValue(const UIW_INTEGER* field, int low, int high)
{
    if (!field) return low;
    return std::clamp(std::atoi(const_cast<UIW_INTEGER*>(field)->Text()), low, high);
}

void SetField(UIW_INTEGER* field, int value)
{
    if (!field) return;
    field->SetValue(&value);
    RedrawNow(field);
}

// The three bits of a sensor, by the sensor's Off code.
struct SensorBits {
    // The three radio codes of a sensor follow each other: this one is Off, the next Int and the
    // one after it On. SensorOf and ShowSensor depend on that.
    int offCode;
    std::uint32_t passive, intermittent, active;
    // The mission keeps all intermittence values in one array, four per sensor, so the sensors
    // start at 0, 4 and 8.
    std::size_t values;  // first of its four intermittence values
};
constexpr SensorBits kSensors[3] = {
    {EditMissionWindow::kRadarOff, MissionFlag::kRadarPassive, MissionFlag::kRadarInt, MissionFlag::kRadarActive, 0},
    {EditMissionWindow::kSonarOff, MissionFlag::kSonarPassive, MissionFlag::kSonarInt, MissionFlag::kSonarActive, 4},
    {EditMissionWindow::kEcmOff, MissionFlag::kEcmPassive, MissionFlag::kEcmInt, MissionFlag::kEcmActive, 8},
};
// Takes any of a sensor's three codes and gives its table row, or null for a code that is no
// sensor button. Press uses that to tell sensor codes from unknown ones.
const SensorBits* SensorOf(int code)
{
    for (const SensorBits& s : kSensors)
        if (code >= s.offCode && code <= s.offCode + 2) return &s;
    return nullptr;
}

// Never returns null, so the result can be compared or copied directly; an object that is not a
// button reads as an empty text.
const char* ButtonText(const UI_WINDOW_OBJECT* o)
{
    const auto* b = dynamic_cast<const UIW_BUTTON*>(o);
    const char* t = b ? const_cast<UIW_BUTTON*>(b)->GetText() : nullptr;
    return t ? t : "";
}
}  // namespace

// ---- Create Mission ------------------------------------------------------------------------------

std::uint16_t CreateCodeOfTypeBit(std::uint32_t typeBit)
{
    // The code is the bit's position plus one: 0x1 gives 1 and 0x1000 gives 13. The value must be
    // exactly one bit; no choice, a mixture of bits or the bit of code 8 gives 0, and then no
    // mission is made.
    for (std::uint16_t code = 1; code <= 13; ++code)
        if (code != 8 && typeBit == (1u << (code - 1))) return code;
    return 0;
}

void ResetCreateMissionChoices()
{
    g_type = 0;
    g_editNow = false;
}

std::unique_ptr<DialogSpec> NewCreateMissionSpec()
{
    // CreateMissionFromDialog reads these items by index. Radios 0 to 11 are the type and 12 to 20
    // the sensors. Checks are edit now, one-third rule, weapons free and focused strike; numbers
    // are days, pursuit radius, hours and minutes. Adding an item in the middle shifts those after
    // it.
    auto spec = NewDialogSpec(kCreateLayout, [](DialogSpec& s) { CreateMissionFromDialog(s); });
    spec->title = "Create Mission";
    spec->owner = Map_Window::Current();
    // With no remembered type none of the twelve radios is ticked.
    for (const std::uint32_t bit : kTypeBits) AddRadioItem(*spec, (g_type & bit) != 0);
    const bool words = !MissionNouns().empty() && !MissionAdjectives().empty();
    AddStringItem(*spec, 41, words ? MakeMissionName(&RandomRoll) : std::string("GENERIC NAME"));
    AddCheckItem(*spec, g_editNow);
    AddCheckItem(*spec, true);
    AddCheckItem(*spec, PlayerSide() ? GetPlottedMissionOption() : true);
    AddCheckItem(*spec, false);
    AddNumberItem(*spec, 0);                                  // days
    for (int i = 0; i < 3; ++i) AddRadioItem(*spec, 1);       // Pas
    // The default radius is limited to the same 0 to 1000 that is accepted when the dialog is read
    // back.
    AddNumberItem(*spec, static_cast<std::int16_t>(std::clamp<std::int32_t>(GetMissionRules().defaultPursuitRadius, 0, 1000)));
    AddNumberItem(*spec, 0);                                  // hours
    for (int i = 0; i < 3; ++i) AddRadioItem(*spec, 0);       // Int
    AddNumberItem(*spec, 0);                                  // minutes
    for (int i = 0; i < 3; ++i) AddRadioItem(*spec, 0);       // Act
    return spec;
}

void OpenCreateMissionDialog()
{
    auto spec = NewCreateMissionSpec();
    ShowDialog(std::move(spec), 0, 0, "Create Mission");
}

std::uint16_t CreateMissionFromDialog(DialogSpec& s)
{
    // The three readers check the index first: a missing radio or check counts as off and a
    // missing number as the low end of its range.
    const auto radio = [&](std::size_t i) { return i < s.radios.size() && s.radios[i]; };
    const auto check = [&](std::size_t i) { return i < s.checks.size() && s.checks[i]; };
    const auto number = [&](std::size_t i, int low, int high) {
        return i < s.numbers.size() ? std::clamp<int>(s.numbers[i], low, high) : low;
    };
    // With no radio ticked, the remembered type stays in force.
    for (std::size_t i = 0; i < 12; ++i)
        if (radio(i)) g_type = kTypeBits[i];
    std::string name = s.strings.empty() ? std::string() : s.strings[0].text;
    if (name.size() > 40) name.resize(40);
    g_editNow = check(0);
    MissionSettings settings;
    settings.flags = 0;
    if (check(1)) settings.flags |= MissionFlag::kOneThirdRule;
    if (check(2) || (g_type & kStrikeBits)) settings.flags |= MissionFlag::kWeaponsFree;
    if (check(3)) settings.flags |= MissionFlag::kFocusedStrike;
    // Same order as the dialog's radios from number 12 on: passive for radar, sonar and ECM, then
    // intermittent, then active.
    const std::uint32_t radioFlags[9] = {MissionFlag::kRadarPassive, MissionFlag::kSonarPassive, MissionFlag::kEcmPassive,
                                         MissionFlag::kRadarInt,     MissionFlag::kSonarInt,     MissionFlag::kEcmInt,
                                         MissionFlag::kRadarActive,  MissionFlag::kSonarActive,  MissionFlag::kEcmActive};
    for (std::size_t i = 0; i < 9; ++i)
        if (radio(12 + i)) settings.flags |= radioFlags[i];
    settings.pursuitRadius = static_cast<std::uint16_t>(number(1, 0, 1000));
    const std::uint32_t days = static_cast<std::uint32_t>(number(0, 0, 1000)), hours = static_cast<std::uint32_t>(number(2, 0, 59)),
                        minutes = static_cast<std::uint32_t>(number(3, 0, 59));
    // One day, 2 hours and 30 minutes make 26 hours, then 1590 minutes, then 95400 seconds. Even
    // 1000 days stay far below the 32-bit limit.
    settings.startDelay_s = ((days * 24 + hours) * 60 + minutes) * 60;

    const std::uint16_t code = CreateCodeOfTypeBit(g_type);
    Side* side = PlayerSide();
    const std::uint16_t sideId = side ? side->GetId() : 0;
    std::uint16_t created = 0;
    // Codes 1 to 7 take their area from the object selection, while 9 to 13 take the selected
    // units as targets. Each path clears the selection it has used. Without a valid type neither
    // runs and the result is 0.
    if (code >= 1 && code <= 7) {
        created = UI2SIDE::CreateNewZonedMission(sideId, name, code, ObjectSelection(), &settings);
        SetObjectSelection({});
    } else if (code >= 9 && code <= 13) {
        std::vector<std::uint16_t> targets;
        // The single selected unit goes first, and the loop skips ids already in the list. Unit 7
        // with a group of 3, 7 and 9 gives 7, 3, 9.
        if (const std::uint16_t selected = SelectedUnitId()) targets.push_back(selected);
        for (const std::uint16_t id : SelectedUnitIds())
            if (std::find(targets.begin(), targets.end(), id) == targets.end()) targets.push_back(id);
        SetSelectedUnitId(0);
        created = UI2SIDE::CreateNewMission(sideId, name, code, 0, targets, &settings);
        SetSelectedUnitIds({});
    }
    UpdateAllWindows(1);
    // The editor opens only for a mission that was really made, with a map window present and no
    // other editor counted open.
    if (g_editNow && created && Map_Window::Current() && g_openEditors == 0) OpenEditMissionWindow(created);
    return created;
}

// ---- Edit Missions -------------------------------------------------------------------------------

EditMissionWindow* FindEditMissionWindow() { return g_openEditors ? g_editor : nullptr; }

void OpenEditMissionWindow(std::uint16_t missionId)
{
    // There is one editor at a time: while one is counted open the request is ignored, even for
    // another mission.
    if (g_openEditors) return;
    ThreadSafe guard(GlobalUILock());
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (!windows) return;
    auto* w = new EditMissionWindow(missionId);
    windows->AddWindow(w);
    w->numberId = EditMissionWindow::kId;
}

EditMissionWindow::EditMissionWindow(std::uint16_t missionId)
    : UIW_WINDOW(0, 0, kColumns * CellWidth() + 8, (kRows + 2) * CellHeight())
{
    const int cw = CellWidth(), ch = CellHeight();
    // Must come before the first widget is placed, because RowY reads it. It also shortens the
    // window, whose region from the initializer list is replaced just below when there is a
    // display.
    g_listRowsCut = ListRowsCut();
    const int listRows = 16 - g_listRowsCut;
    if (Kit().display) {
        const int width = kColumns * cw + 8, height = std::min((kRows + 2 - g_listRowsCut) * ch, Kit().display->lines);
        const int left = std::max(0, (Kit().display->columns - width) / 2);
        // A third of the way down, unless the window would then run off the bottom. On 480 lines a
        // height of 300 gives 160; a height of 480 gives 0.
        const int top = std::max(0, std::min(Kit().display->lines / 3, Kit().display->lines - height));
        relativeRegion = {left, top, left + width - 1, top + height - 1};
    }
    // Registers the window before its widgets exist, as Pressed and Press act only on the
    // registered editor.
    g_editor = this;
    g_openEditors = 1;
    numberId = kId;
    statusFlags |= WOS_GRAPHICS;
    m_clock.Begin();
    AddObject(new UIW_BORDER);
    AddObject(new UIW_TITLE("Edit Missions"));
    const auto prompt = [&](const char* text, int column, int row, int columns) {
        auto* p = At(new UIW_PROMPT(0, 0, text, 0), column, row, columns);
        AddObject(p);
        return p;
    };
    const auto list = [&](int column) {
        // The missions list is one column wider than the two unit lists, and all three share the
        // height left after the cut.
        auto* l = MakeRowList(column * cw, RowY(1), (column == 1 ? 24 : 23) * cw, listRows * ch);
        AddObject(l);
        return l;
    };
    const auto button = [&](const char* text, int column, int row, int columns, int code, std::uint16_t flags = BTF_NO_TOGGLE) {
        // The code given here becomes the button's value, which Pressed passes on to Press.
        auto* b = At(new UIW_BUTTON(0, 0, columns * cw, text, flags, WOF_JUSTIFY_CENTER, &Pressed, code), column, row, columns);
        AddObject(b);
        return b;
    };
    const auto number = [&](const char* range, int column, int row, int columns) {
        int zero = 0;
        auto* f = At(new UIW_INTEGER(0, 0, columns * cw, &zero, range), column, row, columns);
        AddObject(f);
        return f;
    };
    prompt("Missions                Assigned Units           Unassigned Units", 1, 0, 72);
    m_missions = list(1);
    m_assigned = list(25);
    m_unassigned = list(50);
    m_summaryLine = prompt("", 1, 17, 72);
    prompt("Behavior Settings", 1, 18, 20);
    m_weaponsFree = At(new UIW_BUTTON(0, 0, 18 * cw, "~Weapons Free", BTF_CHECK_BOX, 0, ToggleBox), 1, 19, 18);
    AddObject(m_weaponsFree);
    m_focused = At(new UIW_BUTTON(0, 0, 18 * cw, "~Focused Strike", BTF_CHECK_BOX, 0, ToggleBox), 1, 20, 18);
    AddObject(m_focused);
    prompt("Pursuit Radius", 1, 21, 15);
    m_radius = number("0..999", 16, 21, 5);
    prompt("Delay Start Time:", 30, 19, 18);
    prompt("Days    Hours Minutes", 52, 18, 21);
    m_delay[0] = number("0..1000", 52, 19, 6);
    m_delay[1] = number("0..59", 60, 19, 6);
    m_delay[2] = number("0..59", 67, 19, 6);
    prompt("Base Parameters :", 29, 21, 18);
    prompt("Secondary Mission:", 29, 23, 18);
    // Combo 0 holds the parameter sets and combo 1 the secondary missions; FillCombos and Store
    // use the same numbering.
    for (int i = 0; i < 2; ++i) {
        m_combos[i] = At(new UIW_COMBO_BOX(0, 0, 44 * cw, 20 * ch), 29, 22 + 2 * i, 44);
        m_combos[i]->objectFlags |= WOF_VIEW_ONLY;
        AddObject(m_combos[i]);
    }
    prompt("Mission Sensor Settings", 41, 25, 24);
    static const char* const kSensorNames[3][3] = {{"Radar Off", "Radar Int", "Radar On"},
                                                   {"Sonar Off", "Sonar Int", "Sonar On"},
                                                   {"ECM Off", "ECM Int", "ECM On"}};
    for (int s = 0; s < 3; ++s)
        for (int k = 0; k < 3; ++k) {
            // Each sensor gets its own group number, 101 to 103, and three codes counted up from
            // its Off code, so k has to run in the order Off, Int, On.
            auto* r = At(new Quillo_Radio_Button(&Pressed, kSensorNames[s][k], 0, 0, 12 * cw, 101 + s, kSensors[s].offCode + k),
                         30 + 15 * k, 26 + s, 12);
            AddObject(r);
            m_sensors.push_back(r);
        }
    prompt("Selected Reference Points", 1, 24, 26);
    button("Add", 1, 25, 12, kAddPoints);
    button("Remove", 15, 25, 12, kRemovePoints);
    button("Change Mission Name", 1, 27, 26, kRename);
    button("~Ok", 1, 29, 12, kOk);
    button("~Add AC", 15, 29, 12, kAddAircraft);
    button("~Remove AC", 30, 29, 12, kRemoveAircraft);
    button("~Delete", 45, 29, 12, kDelete);
    button("~Cancel", 60, 29, 12, kCancel);
    // The list comes first: it decides the current mission that Refresh loads, and its rows supply
    // the entries for the secondary mission.
    FillMissionList(missionId);
    Refresh();
}

EditMissionWindow::~EditMissionWindow()
{
    if (g_editor == this) {
        // Closed without Ok or Cancel: the edit is dropped, or later bridge calls would keep going to
        // copies nobody commits.
        if (g_openEditors && MissionEditCopiesOpen()) UI2SIDE::StopEditingMissions(false);
        g_editor = nullptr;
        g_openEditors = 0;
    }
    m_clock.End();
}

void EditMissionWindow::FillMissionList(std::uint16_t select)
{
    std::unique_ptr<DialogSpec> spec = UI2SIDE::GetMissionList();
    m_missionId = 0;
    if (!spec || spec->lists.empty()) return;
    for (const dialog_list_member& m : spec->lists[0]) {
        AddListRow(*m_missions, &Pressed, m.text, m.id, kMission);
        // The first row is taken as a fallback and replaced when the wanted id turns up. With
        // missions 2, 5 and 9, asking for 5 selects 5 and asking for 7 selects 2. An empty list
        // leaves 0, which means no mission.
        if (m_missionId == 0 || m.id == select) m_missionId = static_cast<std::uint16_t>(m.id);
    }
    if (DataButton* b = FindButton(m_missions, m_missionId)) b->statusFlags |= WOS_CURRENT;
    FreeDialogSpec(std::move(spec));
}

DataButton* EditMissionWindow::FindButton(UIW_VT_LIST* list, std::uint32_t id) const
{
    // The data pointer holds the row's id as a number, not an address, so it must never be
    // followed.
    for (UI_WINDOW_OBJECT* o = list ? list->First() : nullptr; o; o = UIW_WINDOW::Next(o))
        if (auto* b = dynamic_cast<DataButton*>(o); b && reinterpret_cast<std::uintptr_t>(b->data) == id) return b;
    return nullptr;
}

void EditMissionWindow::FillUnitList(UIW_VT_LIST* list, const std::optional<DialogList>& units, int code)
{
    // Buttons are let go, never deleted here: the one pressed may be running its callback.
    while (UI_WINDOW_OBJECT* o = dynamic_cast<UIW_BUTTON*>(list->First())) {
        list->RemoveObject(o);
        // Keeps hold of the removed button, so code that is still running on it has a live object.
        m_retired.emplace_back(o);
    }
    // The picked button may be among those just removed, so the pick is forgotten with them.
    m_picked = nullptr;
    if (!units) return;
    for (const dialog_list_member& m : *units) {
        // A line without a unit (the aircraft summary) stays inert.
        AddListRow(*list, m.id ? &Pressed : nullptr, m.text, m.id, m.id ? code : 0);
    }
    RelayoutList(*list);
}

std::vector<std::pair<std::string, std::uint32_t>> EditMissionWindow::ListEntries(int which) const
{
    // 0 means the missions, 1 the assigned units and any other number the unassigned ones.
    UIW_VT_LIST* list = which == 0 ? m_missions : which == 1 ? m_assigned : m_unassigned;
    std::vector<std::pair<std::string, std::uint32_t>> out;
    for (UI_WINDOW_OBJECT* o = list ? list->First() : nullptr; o; o = UIW_WINDOW::Next(o))
        if (auto* b = dynamic_cast<DataButton*>(o))
            out.emplace_back(ButtonText(b), static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(b->data)));
    // Rows without a unit can be in the result with id 0; Store leaves those out when it builds
    // its lists.
    return out;
}

// Needs m_settings and the missions list to be up to date, since both decide which entries exist
// and which one is shown.
void EditMissionWindow::FillCombos()
{
    for (UIW_COMBO_BOX* c : m_combos) {
        while (UI_WINDOW_OBJECT* o = c->list.First()) {
            // As in the unit lists, old entries are taken out and kept in m_retired instead of
            // being deleted.
            c->list.RemoveObject(o);
            m_retired.emplace_back(o);
        }
        c->Request(12, const_cast<char*>(""), 0);
    }
    std::string selectedSet;
    std::vector<std::string> sets;
    for (std::string name; NextPropertySetName(name);) {
        SmartPointer<PropertySet> set;
        // Only property sets marked as mission parameter sets are offered; the rest are skipped.
        if (!GetPropertySet(name, set) || !set->HasProperty("MissionParameterSet")) continue;
        sets.push_back(name.substr(0, 63));
        // The mission stores the set as a registry id, so the name is turned into its id for the
        // comparison.
        if (m_settings && m_settings->parameterSet && StringRegistry::GetId(name) == m_settings->parameterSet)
            selectedSet = sets.back();
    }
    for (const std::string& s : sets) m_combos[0]->Add(new UIW_BUTTON(0, 0, 42 * CellWidth(), s.c_str(), BTF_NO_TOGGLE | BTF_NO_3D, 0, nullptr, 0));
    SelectCombo(0, selectedSet);
    // The blank row stands for no secondary mission. It is the one selected when none is set, and
    // Store turns it back into 0.
    m_combos[1]->Add(new UIW_BUTTON(0, 0, 42 * CellWidth(), "", BTF_NO_TOGGLE | BTF_NO_3D, 0, nullptr, 0));
    std::string secondary;
    for (const auto& [text, id] : ListEntries(0)) {
        // A mission cannot follow itself, and the plotted mission cannot follow another one.
        if (id == kPlotted || id == m_missionId) continue;
        m_combos[1]->Add(new UIW_BUTTON(0, 0, 42 * CellWidth(), text.c_str(), BTF_NO_TOGGLE | BTF_NO_3D, 0, nullptr, 0));
        if (m_settings && m_settings->followOn == id) secondary = text;
    }
    SelectCombo(1, secondary);
}

std::vector<std::string> EditMissionWindow::ComboEntries(int which) const
{
    std::vector<std::string> out;
    for (UI_WINDOW_OBJECT* o = m_combos[which]->list.First(); o; o = UIW_WINDOW::Next(o)) out.emplace_back(ButtonText(o));
    return out;
}

void EditMissionWindow::SelectCombo(int which, const std::string& text)
{
    UIW_COMBO_BOX* c = m_combos[which];
    for (UI_WINDOW_OBJECT* row = c->list.First(); row; row = UIW_WINDOW::Next(row)) {
        // Case is ignored and the first match wins. If nothing matches, the combo is left as it
        // was.
        if (ui_stricmp(ButtonText(row), text.c_str()) != 0) continue;
        // The old row loses its mark before the new one gets it, so two rows are not marked at
        // once.
        if (UI_WINDOW_OBJECT* old = c->list.Current()) old->statusFlags &= ~WOS_CURRENT;
        c->list.AddObject(row);  // an entry already there becomes the current one
        row->statusFlags |= WOS_CURRENT;
        c->Request(12, const_cast<char*>(ButtonText(row)), 0);
        return;
    }
}

std::string EditMissionWindow::ComboText(int which) const
{
    UI_WINDOW_OBJECT* row = m_combos[which]->list.Current();
    return row ? ButtonText(row) : "";
}

// Takes the widgets' state as it is on screen, with numbers limited to the ranges the fields were
// created with. Store turns the result into flags and seconds.
EditMissionWindow::Fields EditMissionWindow::ReadFields() const
{
    Fields f;
    f.weaponsFree = m_weaponsFree->statusFlags & WOS_SELECTED;
    f.focusedStrike = m_focused->statusFlags & WOS_SELECTED;
    f.radius = FieldValue(m_radius, 0, 999);
    f.days = FieldValue(m_delay[0], 0, 1000);
    f.hours = FieldValue(m_delay[1], 0, 59);
    f.minutes = FieldValue(m_delay[2], 0, 59);
    return f;
}

void EditMissionWindow::WriteFields(const Fields& f)
{
    const auto tick = [](UIW_BUTTON* b, bool on) {
        if (on) b->statusFlags |= WOS_SELECTED;
        else b->statusFlags &= ~WOS_SELECTED;
        RedrawNow(b);
    };
    tick(m_weaponsFree, f.weaponsFree);
    tick(m_focused, f.focusedStrike);
    SetField(m_radius, f.radius);
    SetField(m_delay[0], f.days);
    SetField(m_delay[1], f.hours);
    SetField(m_delay[2], f.minutes);
}

int EditMissionWindow::SensorShown(int offCode) const
{
    for (Quillo_Radio_Button* r : m_sensors)
        if (r->value >= offCode && r->value <= offCode + 2 && (r->statusFlags & WOS_SELECTED)) return r->value;
    // 0 means that no button of this sensor is ticked.
    return 0;
}

void EditMissionWindow::ShowSensor(int offCode, int selectedCode)
{
    for (Quillo_Radio_Button* r : m_sensors) {
        // Buttons of the other sensors are passed over. Within the sensor every button is set or
        // cleared, so exactly the chosen one stays ticked.
        if (r->value < offCode || r->value > offCode + 2) continue;
        if (r->value == selectedCode) r->statusFlags |= WOS_SELECTED;
        else r->statusFlags &= ~WOS_SELECTED;
        // A button that is not on the screen yet needs no redraw, as during construction.
        if (r->screenId) r->Redraw();
    }
}

// Loads everything shown from the current mission and overwrites what is on the widgets, so
// unsaved input must go through Store first. Mission 0 gives empty lists, no summary and no
// settings.
void EditMissionWindow::Refresh()
{
    FillUnitList(m_unassigned, m_missionId ? UI2SIDE::GetUnAssigned(m_missionId) : std::nullopt, kUnassigned);
    FillUnitList(m_assigned, m_missionId ? UI2SIDE::GetAssigned(m_missionId) : std::nullopt, kAssigned);
    m_summary = m_missionId ? UI2SIDE::GetMissionText(m_missionId).value_or("") : "";
    if (m_summary.size() > 72) m_summary.resize(72);
    m_summaryLine->SetText(m_summary.c_str());
    RedrawNow(m_summaryLine);
    // Fetched again on every refresh, because Store and SetSensor write through this pointer and
    // it has to belong to the mission now shown.
    m_settings = m_missionId ? UI2SIDE::GetMissionSettings(m_missionId) : nullptr;
    FillCombos();
    // Without settings the number fields, ticks and sensor buttons keep what they last showed.
    if (!m_settings) return;
    // Splits the delay into whole units: 95400 seconds are 1590 minutes or 26 hours, shown as 1
    // day, 2 hours and 30 minutes. Seconds beyond a full minute are not shown.
    const std::uint32_t minutes = m_settings->startDelay_s / 60, hours = minutes / 60;
    Fields f;
    f.days = static_cast<int>(std::min<std::uint32_t>(hours / 24, 1000));
    f.hours = static_cast<int>(hours % 24);
    f.minutes = static_cast<int>(minutes % 60);
    f.weaponsFree = m_settings->flags & MissionFlag::kWeaponsFree;
    f.focusedStrike = m_settings->flags & MissionFlag::kFocusedStrike;
    f.radius = std::min<int>(m_settings->pursuitRadius, 999);
    WriteFields(f);
    // If several bits of a sensor are set, active is shown before intermittent, and anything else
    // is shown as Off.
    for (const SensorBits& s : kSensors)
        ShowSensor(s.offCode, (m_settings->flags & s.active) ? s.offCode + 2 : (m_settings->flags & s.intermittent) ? s.offCode + 1 : s.offCode);
}

// Writes the widgets into the edit copies of the current mission. It uses m_missionId and
// m_settings together, so it must run while both still belong to the mission on screen.
void EditMissionWindow::Store()
{
    if (m_missionId == 0) return;
    if (m_settings) {
        const Fields f = ReadFields();
        // Only these two flags are replaced. The sensor bits were already written by SetSensor
        // when the button was pressed and must survive here.
        m_settings->flags = (m_settings->flags & ~(MissionFlag::kWeaponsFree | MissionFlag::kFocusedStrike)) |
                            (f.weaponsFree ? MissionFlag::kWeaponsFree : 0u) | (f.focusedStrike ? MissionFlag::kFocusedStrike : 0u);
        m_settings->pursuitRadius = static_cast<std::uint16_t>(f.radius);
        // The reverse of the split in Refresh: 1 day, 2 hours and 30 minutes give 86400 + 7200 +
        // 1800 = 95400.
        m_settings->startDelay_s = static_cast<std::uint32_t>(f.days) * 86400 + static_cast<std::uint32_t>(f.hours) * 3600 +
                                   static_cast<std::uint32_t>(f.minutes) * 60;
        const std::string set = ComboText(0);
        m_settings->parameterSet = set.empty() ? 0 : StringRegistry::GetId(set);
        // The combo holds just a name, so the id is looked up in the missions list; a blank or
        // unknown name gives 0, no secondary mission.
        m_settings->followOn = FindMissionIdByName(ComboText(1), this);
    }
    // Rows with id 0, such as the aircraft summary, are display text and must not be sent back as
    // units.
    const auto listOf = [this](int which) {
        DialogList list;
        for (const auto& [text, id] : ListEntries(which))
            if (id) list.push_back(dialog_list_member{text, 0, id, {}, {}, {}});
        return list;
    };
    // Moves made by clicking exist only in the two list widgets until these calls pass them on.
    UI2SIDE::SetAssigned(m_missionId, listOf(1));
    UI2SIDE::SetUnAssigned(m_missionId, listOf(2));
}

void EditMissionWindow::MoveUnit(DataButton* button)
{
    // A unit moves on the second press in a row on the same button. Pressing A, then B, then B
    // again moves B and leaves A where it is.
    if (m_picked != button) {
        m_picked = button;  // the first click only picks it
        return;
    }
    m_picked = nullptr;
    const bool toAssigned = button->value == kUnassigned;
    (toAssigned ? m_unassigned : m_assigned)->RemoveObject(button);
    // Press uses the code to choose which list to search, so the value has to change along with
    // the list.
    button->value = toAssigned ? kAssigned : kUnassigned;
    button->statusFlags &= ~(WOS_SELECTED | WOS_CURRENT);
    (toAssigned ? m_assigned : m_unassigned)->AddObject(button);
    RelayoutList(*m_assigned);
    RelayoutList(*m_unassigned);
}

// Acts at once on the settings instead of waiting for Store, which does not read the sensor
// buttons.
void EditMissionWindow::SetSensor(int code)
{
    const SensorBits* s = SensorOf(code);
    if (!s) return;
    // 0 is Off, 1 is Int and 2 is On.
    const int step = code - s->offCode;
    if (m_missionId == kPlotted) {
        // The plotted mission keeps its sensors off.
        ShowSensor(s->offCode, s->offCode);
        return;
    }
    if (!m_settings) return;
    const std::uint32_t bit = step == 0 ? s->passive : step == 1 ? s->intermittent : s->active;
    // The three bits of a sensor exclude each other, so all are cleared before one is set. Off
    // sets the passive bit, it does not leave the sensor without any.
    m_settings->flags = (m_settings->flags & ~(s->passive | s->intermittent | s->active)) | bit;
    ShowSensor(s->offCode, code);
    if (step == 1) {
        // The dialog gets copies of the four values; ApplyIntermittenceDialog writes the answers
        // back into the settings.
        std::uint16_t values[4];
        std::copy_n(m_settings->intermittence + s->values, 4, values);
        OpenIntermittenceDialog(s->offCode, m_missionId, values);
    }
}

void EditMissionWindow::Close(bool apply)
{
    // Runs before the edit is ended, while there are still copies to write to. On Cancel they are
    // dropped right after, so the widgets' last state has no effect.
    Store();
    UI2SIDE::StopEditingMissions(apply);
    // From here on button presses are ignored, although the window still exists until the queued
    // event closes it. The destructor also sees from this that the edit has ended.
    g_openEditors = 0;
    auto close = std::make_unique<UserEventWindowClose>();
    close->SetPointerParam(3, this);
    // The close is queued because this runs inside a callback of one of the window's own buttons,
    // which must not be destroyed under it.
    QueueUserEvent(std::move(close));
}

void EditMissionWindow::Press(int code, std::uint32_t id)
{
    // Ignores presses that arrive after Close or that belong to a window no longer registered.
    if (!g_openEditors || g_editor != this) return;
    switch (code) {
        case kMission:
            // Pressing the mission already shown does nothing, so it does not refill the widgets.
            if (id == m_missionId || !FindButton(m_missions, id)) return;
            // Must come before the id changes, or the old mission's fields and lists would be
            // written to the new one.
            Store();
            m_missionId = static_cast<std::uint16_t>(id);
            Refresh();
            return;
        case kUnassigned:
        case kAssigned:
            if (DataButton* b = FindButton(code == kUnassigned ? m_unassigned : m_assigned, id)) MoveUnit(b);
            return;
        case kOk:
        case kCancel: Close(code == kOk); return;
        case kDelete: {
            // Missions 1 and 2, and 0 for no mission, cannot be deleted.
            if (m_missionId < 3) return;
            Store();
            Side* side = PlayerSide();
            UI2SIDE::DeleteMission(m_missionId, side ? side->GetId() : 0);
            if (DataButton* b = FindButton(m_missions, m_missionId)) {
                m_missions->RemoveObject(b);
                m_retired.emplace_back(b);
            }
            const auto left = ListEntries(0);
            // The first remaining mission becomes the current one, or none if the list is empty.
            // Refresh then fetches its settings, so the pointer to the deleted mission's settings
            // is not used again.
            m_missionId = left.empty() ? 0 : static_cast<std::uint16_t>(left.front().second);
            RelayoutList(*m_missions);
            Refresh();
            return;
        }
        case kAddAircraft: {
            const std::uint16_t kind = KindOfMission(m_missionId);
            // These mission kinds and the plotted mission take no landed aircraft, so the
            // selection window is not opened for them.
            if (kind == 1 || kind == 2 || kind == 7 || m_missionId == kPlotted) {
                ReportNonfatalError("The selected mission cannot have landed aircraft assigned");
                return;
            }
            OpenMissionAircraftSelection(m_missionId, true);
            return;
        }
        case kRemoveAircraft: OpenMissionAircraftSelection(m_missionId, false); return;
        case kAddPoints:
        case kRemovePoints:
            if (code == kAddPoints) ApplyReferencePointsToMission(m_missionId);
            else RemoveReferencePointsFromMission(m_missionId);
            // Changing reference points touches just the summary line here. The rest of the window
            // is left alone, so input not yet stored stays on the widgets.
            m_summary = UI2SIDE::GetMissionText(m_missionId).value_or("");
            if (m_summary.size() > 72) m_summary.resize(72);
            m_summaryLine->SetText(m_summary.c_str());
            RedrawNow(m_summaryLine);
            return;
        case kRename: {
            if (m_missionId == kPlotted) return;
            const auto name = FindMissionNameInList(this, m_missionId);
            // The callback runs later, when another mission may be shown, so it keeps its own copy
            // of the id.
            const std::uint16_t missionId = m_missionId;
            OpenMissionRenameDialog(name.value_or(""), [missionId](const std::string& typed) {
                UI2SIDE::MissionNewName(typed, missionId);
                // The editor may have closed while the name was typed, so it is looked up again
                // instead of being captured. The rename itself has taken effect either way.
                EditMissionWindow* w = FindEditMissionWindow();
                if (!w) return;
                // Refresh at the end overwrites the widgets, so pending input is saved first.
                w->Store();
                // The listed names follow the missions' own texts; the edit copies stay as they are.
                for (UI_WINDOW_OBJECT* o = w->m_missions->First(); o; o = UIW_WINDOW::Next(o))
                    if (auto* b = dynamic_cast<DataButton*>(o))
                        if (auto text = UI2SIDE::GetMissionText(static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(b->data))))
                            b->SetText(text->c_str());
                RelayoutList(*w->m_missions);
                w->Refresh();
            });
            return;
        }
        default:
            // The nine sensor codes have no case of their own and arrive here; other unknown codes
            // are ignored.
            if (SensorOf(code)) SetSensor(code);
            return;
    }
}

// The shared callback of the window's buttons and list rows. It answers 0 once a press was handed
// to the editor and otherwise gives the code back.
int EditMissionWindow::Pressed(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    if (code != 1002 || !g_openEditors || !g_editor) return code;
    auto* b = dynamic_cast<UIW_BUTTON*>(object);
    if (!b) return code;
    const auto* d = dynamic_cast<DataButton*>(b);
    // List rows carry an id in their data; plain buttons and radios have none and pass 0.
    g_editor->Press(b->value, d ? static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(d->data)) : 0);
    return 0;
}

int EditMissionWindow::HandleEvent(UI_EVENT& event)
{
    constexpr std::uint32_t kRightOrMiddle = 0x6600;
    if (event.type == UIEventCode::Keyboard) {
        const int routed = RouteKeyToMenuBar(event);
        // Results 10 and 1010 let the key go on to the window; with any other result the routing
        // has dealt with it.
        if (routed != 10 && routed != 1010) return routed;
    }
    if (event.type == UIEventCode::Mouse && (static_cast<std::uint32_t>(event.rawCode) & kRightOrMiddle)) return 30;
    const int result = UIW_WINDOW::HandleEvent(event);
    // The base class handles the event first. Once Close has run there is no edit left to store
    // to, so a window waiting to be closed skips this.
    if (event.type == UIEventCode::BecomeCurrent && g_openEditors && g_editor == this) {
        // Back in front (the aircraft window closed): the mission shows what changed meanwhile.
        Store();
        Refresh();
    }
    return result;
}

// ---- Intermittence -------------------------------------------------------------------------------

void OpenIntermittenceDialog(int sensorCode, std::uint16_t missionId, const std::uint16_t (&values)[4])
{
    const SensorBits* s = SensorOf(sensorCode);
    if (!s) return;
    auto spec = NewDialogSpec(kIntermittenceLayout, [](DialogSpec& d) { ApplyIntermittenceDialog(d); });
    spec->modal = true;
    // The mission and the sensor travel with the dialog, so its answers can be matched to the
    // editor's state when they arrive.
    spec->data = missionId;
    spec->value = static_cast<std::uint32_t>(s->offCode);
    // Shown whole minutes; the seconds stay known so an untouched duration keeps them.
    spec->title = s->offCode == EditMissionWindow::kRadarOff   ? "Mission Radar Intermittance"
                  : s->offCode == EditMissionWindow::kSonarOff ? "Mission Sonar Intermittance"
                                                               : "Mission ECM Intermittance";
    // 150 seconds show as 2 minutes, anything under two minutes as 1, and more than half an hour
    // as 30.
    const auto minutes = [](std::uint16_t seconds) { return static_cast<std::int16_t>(std::clamp(seconds / 60, 1, 30)); };
    // The second pair of values is shown before the first, and ApplyIntermittenceDialog reads them
    // back in that same order. Positions 0 and 2 hold durations in seconds; 1 and 3 hold numbers
    // up to 99.
    AddNumberItem(*spec, minutes(values[2]));
    AddNumberItem(*spec, static_cast<std::int16_t>(std::min<int>(values[3], 99)));
    AddNumberItem(*spec, minutes(values[0]));
    AddNumberItem(*spec, static_cast<std::int16_t>(std::min<int>(values[1], 99)));
    // Copied first, because the spec is moved away in the call below and its title could no longer
    // be read there.
    const std::string title = spec->title;
    ShowDialog(std::move(spec), 0, 0, title);
}

bool ApplyIntermittenceDialog(DialogSpec& spec)
{
    ThreadSafe guard(GlobalUILock());
    EditMissionWindow* w = FindEditMissionWindow();
    const SensorBits* s = SensorOf(static_cast<int>(spec.value));
    // The answers are dropped if the editor has closed, shows another mission, has no settings or
    // the dialog returned too few numbers.
    if (!w || !s || w->MissionId() != spec.data || !w->Settings() || spec.numbers.size() < 4) return false;
    std::uint16_t* v = w->Settings()->intermittence + s->values;
    const auto duration = [](std::int16_t typed, std::uint16_t& stored) {
        const int minutes = std::clamp<int>(typed, 1, 30);
        // Compares with what was shown, not with the stored seconds. A stored 150 was shown as 2:
        // entering 2 leaves 150, entering 3 stores 180.
        if (minutes != std::clamp(stored / 60, 1, 30)) stored = static_cast<std::uint16_t>(minutes * 60);
    };
    duration(spec.numbers[0], v[2]);
    v[3] = static_cast<std::uint16_t>(std::clamp<int>(spec.numbers[1], 0, 99));
    duration(spec.numbers[2], v[0]);
    v[1] = static_cast<std::uint16_t>(std::clamp<int>(spec.numbers[3], 0, 99));
    return true;
}

// ---- Mission names -------------------------------------------------------------------------------

std::optional<std::string> FindMissionNameInList(const EditMissionWindow* window, std::uint16_t missionId)
{
    if (!window || missionId == kPlotted) return std::nullopt;
    // An id that is not in the list gives the first mission's name instead, unless that first one
    // is the plotted mission. An empty list gives no name.
    const auto entries = window->ListEntries(0);
    if (entries.empty()) return std::nullopt;
    for (const auto& [text, id] : entries)
        if (id == missionId) return text;
    if (entries.front().second == kPlotted) return std::nullopt;
    return entries.front().first;
}

// Ignores case and returns the first match, so of two missions with the same name the upper one in
// the list is found. The plotted mission is skipped, and 0 means there is no such mission.
std::uint16_t FindMissionIdByName(const std::string& name, const EditMissionWindow* window)
{
    if (name.empty() || !window) return 0;
    for (const auto& [text, id] : window->ListEntries(0))
        if (id != kPlotted && ui_stricmp(text.c_str(), name.c_str()) == 0) return static_cast<std::uint16_t>(id);
    return 0;
}
