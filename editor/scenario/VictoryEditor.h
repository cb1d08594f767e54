#pragma once
// The victory conditions editor: one level of the current side's condition tree as a list, with
// navigation, adding, modifying and deleting; the dialog of one condition; the pickers of its things.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Math/Q7Rect.h"
#include "gameui/ListWidgets.h"

class UIW_STRING;
class UIW_VT_LIST;
class VictoryCondition;
class VictoryConditionComposite;
class VictoryManager;
class SomeThing;
class Unit;
struct DialogSpec;

/// The list text of a condition's type ("Damage/Destroy", ..., "Unknown VC Type ").
std::string VictoryListText(std::uint8_t kind);
/// The condition dialog's title of a type; empty for another.
std::string VictoryDialogTitle(std::uint8_t kind);
/// A thing's line in the condition dialog's list.
std::string VictoryThingText(const SomeThing& thing);

class MainVictoryConditionsWindow : public ListPickWindow {
public:
    static constexpr std::uint16_t kId = 7401;
    enum Button : int {
        kDownLevel = 1, kUpLevel = 2, kAddDamage = 3, kAddProtect = 4, kAddStation = 5, kAddProtectStation = 6,
        kModify = 7, kDelete = 8, kEntry = 10, kContinue = 11, kAddComposite = 12,
    };
    MainVictoryConditionsWindow(std::uint16_t sideId, VictoryManager& manager);
    int HandleEvent(UI_EVENT& event) override;
    void Cancel() override { Close(); }

    void RefreshList();
    /// A new condition: a child of the composite entered, else the root.
    void AddCondition(std::unique_ptr<VictoryCondition> condition);
    /// Runs a button's action as its press would.
    void Press(int button, std::uint16_t entryId = 0);

    VictoryManager& Manager() const { return m_manager; }
    VictoryCondition* Selected() const { return m_selected; }
    VictoryCondition* FirstShown() const { return m_first; }
    std::size_t Depth() const { return m_path.size(); }
    /// The list's texts as shown, and which one is marked (-1 none).
    std::vector<std::string> Lines() const;
    int MarkedLine() const;

private:
    static int OnButton(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);
    VictoryConditionComposite* Entered() const { return m_path.empty() ? nullptr : m_path.back(); }
    void SelectEntry(std::uint16_t id);

    std::uint16_t m_sideId;
    VictoryManager& m_manager;
    VictoryCondition* m_first = nullptr;
    VictoryCondition* m_selected = nullptr;
    std::vector<VictoryConditionComposite*> m_path;
    UIW_VT_LIST* m_list = nullptr;
};

/// The condition of type 3-7 being made, or the main window's selection (type 0) being edited.
class SubVictoryWindow : public ListPickWindow {
public:
    static constexpr std::uint16_t kId = 7402;
    enum Button : int {
        kAddType = 1, kAddClass = 2, kAddSubType = 3, kAddUnit = 4, kDeleteThing = 5, kThing = 6, kTiming = 7,
        kSetPoly = 8, kOk = 9, kCancel = 10,
    };
    SubVictoryWindow(MainVictoryConditionsWindow& main, int type);
    ~SubVictoryWindow() override;
    int HandleEvent(UI_EVENT& event) override;
    void Cancel() override { Press(kCancel); }

    void RefreshThingList();
    void Press(int button, std::uint16_t thingId = 0);
    /// Stores the fields into the condition (Ok's first step); false when a field holds no number in its range.
    bool Apply();

    VictoryCondition& Condition() const { return *m_condition; }
    int Type() const { return m_type; }
    /// The field of that prompt ("Number of Units", ...), null when the type has none.
    UIW_STRING* Field(const std::string& prompt) const;
    std::string TimingText() const;
    std::vector<std::string> ThingLines() const;
    std::uint16_t SelectedThing() const { return m_selectedThing; }
    /// The check box "Expected To Be Met" (auto-run mode only).
    UIW_BUTTON* ExpectedBox() const { return m_expected; }

private:
    static int OnButton(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);
    void AddField(const std::string& prompt, std::uint32_t value, std::uint32_t low, std::uint32_t high, int& y);

    MainVictoryConditionsWindow& m_main;
    std::unique_ptr<VictoryCondition> m_new;  // owned until Ok adds it
    VictoryCondition* m_condition = nullptr;
    int m_type = 0;
    struct NumberField { std::string prompt; UIW_STRING* field; std::uint32_t low, high; };
    std::vector<NumberField> m_fields;
    UIW_BUTTON* m_timing = nullptr;
    UIW_BUTTON* m_expected = nullptr;
    UIW_VT_LIST* m_things = nullptr;
    std::uint16_t m_selectedThing = 0;
};

/// A unit's row in the unit picker: its name, then its side and id in brackets (units of one class
/// share their names), within 31 characters.
std::string UnitPickText(const Unit& unit);
/// The picker of a thing kind (1 class, 2 subtype, 3 unit, 4 unit type) for the dialog's condition;
/// the dialog leaves the screen meanwhile. Another kind posts "vicpick::SelectVCThing: unknown type".
void SelectVCThing(SubVictoryWindow& window, int kind);
/// The picker's OK: the first selected entry becomes a thing of the picker's kind in the condition.
void OnVCThingPicked(DialogSpec& spec);
/// The picker closed: its dialog comes back.
void OnVCThingPickClosed(DialogSpec& spec);

/// The map's marked rectangle as the area conditions read it (the selection box sets it).
Q7Rect& VictoryMarkedArea();
/// An area condition's area becomes the marked rectangle, drawn on the maps.
void ShowMarkedArea(const Q7Rect& area);

/// Command 22: the window for the current side; nothing without one (the side lookup posts why).
MainVictoryConditionsWindow* OpenVictoryConditionsEditor();
