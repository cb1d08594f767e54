#pragma once
// The country tree: a country window lists, per platform kind, the classes the country has in service
// against every other class of that kind; a class window edits one class in service (name, years,
// units), a unit window one unit. Windows edit copies attached to the country spec's list members;
// only the country window's commit writes the country record. A window closing takes its open
// children with it uncommitted, so nothing writes into a window that is gone.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "annex/Country.h"
#include "common/DialogSpec.h"
#include "uikit/UIWindow.h"

class EntryButton;
class UIW_BUTTON;
class UIW_INTEGER;
class UIW_STRING;
class UIW_UNSIGNED;
class UIW_VT_LIST;
class DBAnnexElementSelectWindow;
class DBClassWindow;
class DBUnitWindow;

/// The five kinds in the window's order (ships, planes, subs, facilities, installations).
constexpr int kCountryKinds = 5;
CountryClassKind CountryKindOfList(int list);

/// One kind's classes for a country: every record of the kind (ascending id), each with a copy of the
/// country's class record attached (selected: in service) or a new record named as the entry (not).
DialogList BuildCountryClassList(const Country& country, int list);
/// The record a member carries.
ClassServiceRecord* ClassCopyOf(const dialog_list_member& member);
/// "<class name> <start>-<end>", a year of 0 left out.
std::string InServiceText(const ClassServiceRecord& record);
/// "<pennant> <unit name> <start>-<end>", names cut to 31 characters, a year of 0 left out.
std::string UnitText(const UnitServiceRecord& unit);

/// The country's spec: five class lists, version number, previous and next country id.
std::unique_ptr<DialogSpec> MakeCountrySpec(const Country& country);
/// Writes the in-service copies and the version into the country (nothing when it is gone). Classes
/// that stay keep the country's order; new ones follow in id order.
void StoreCountryEntry(DialogSpec& spec);
/// Lets go of the class copies still attached to the spec's lists.
void FreeCountryClassCopies(DialogSpec& spec);
/// The "Edit Country Annex Entry" select window's action: the first selected country's window.
void EditCountryEntry(DialogSpec& selectSpec);
/// The country window of a country id, shown; null when there is no such country.
class DBCountryWindow* EditCountry(std::uint16_t countryId);
/// "&Edit Country": the select window over every country.
DBAnnexElementSelectWindow* OpenCountrySelectWindow();
/// The "Delete Country Annex Entry" action: the first selected country goes with its classes and
/// units, without a question; nothing when none is selected or it is gone.
void DeleteCountry(DialogSpec& selectSpec);
/// "&Save Country List": "country.dat" in the database folder (the country word, then the list),
/// replaced whole under the edit lock. False, reported, when the lock or the write fails.
bool SaveCountryList();

class DBCountryWindow : public UIW_WINDOW {
public:
    static constexpr int kOk = 0, kCancel = 1, kDeleteClass = 1016, kEditClass = 1017, kAddClass = 1018, kFirstKind = 1011;
    DBCountryWindow(std::unique_ptr<DialogSpec> spec, const std::string& title);
    ~DBCountryWindow() override;
    static int Handler(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);
    /// The handler's work for one button.
    void Act(UIW_BUTTON* button);

    const DialogSpec& Spec() const { return *m_spec; }
    UIW_VT_LIST* InService(int kind) const { return m_lists[kind][0]; }
    UIW_VT_LIST* Others(int kind) const { return m_lists[kind][1]; }
    int ShownKind() const { return m_shown; }
    EntryButton* Selected() const { return m_selected; }
    UIW_BUTTON* Button(int value) const;
    UIW_UNSIGNED* VersionField() const { return m_version; }
    const std::vector<DBClassWindow*>& ClassWindows() const { return m_children; }

    // For the class window.
    dialog_list_member& Member(int kind, std::size_t index) { return m_spec->lists[kind][index]; }
    void ClassCommitted(int kind, std::size_t index);
    void Forget(DBClassWindow* child);

private:
    void ShowKind(int kind);
    void Move(EntryButton* entry, bool toService);
    EntryButton* MakeEntry(int kind, std::size_t index, bool inService);

    std::unique_ptr<DialogSpec> m_spec;
    UIW_VT_LIST* m_lists[kCountryKinds][2] = {};
    std::vector<UIW_BUTTON*> m_buttons;
    UIW_UNSIGNED* m_version = nullptr;
    int m_shown = 0;
    EntryButton* m_selected = nullptr;
    bool m_commit = false;
    std::vector<DBClassWindow*> m_children;
};

/// The class window of one in-service entry.
class DBClassWindow : public UIW_WINDOW {
public:
    static constexpr int kOk = 1001, kCancel = 1002, kUnit = 1003, kDeleteUnit = 1004, kAddUnit = 1005, kEditUnit = 1006;
    DBClassWindow(DBCountryWindow* parent, int kind, std::size_t index);
    ~DBClassWindow() override;
    static int Handler(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);
    void Act(UIW_BUTTON* button);

    UIW_STRING* NameField() const { return m_name; }
    UIW_INTEGER* YearField(int k) const { return m_years[k]; }
    UIW_VT_LIST* Units() const { return m_units; }
    EntryButton* Selected() const { return m_selected; }
    UIW_BUTTON* Button(int value) const;
    const std::vector<DBUnitWindow*>& UnitWindows() const { return m_children; }

    /// The parent closed first: the window goes without writing anything.
    void Detach();
    // For the unit window: the unit it edits (null for one being added), and its commit.
    const UnitServiceRecord* Unit(std::size_t index) const;
    void UnitCommitted(std::size_t index, const UnitServiceRecord& unit, bool adding);
    void Forget(DBUnitWindow* child);

private:
    void OpenUnit(std::size_t index, bool adding);

    DBCountryWindow* m_parent;
    int m_kind;
    std::size_t m_index;
    UIW_STRING* m_name = nullptr;
    UIW_INTEGER* m_years[2] = {};
    UIW_VT_LIST* m_units = nullptr;
    std::vector<std::unique_ptr<UnitServiceRecord>> m_unitCopies;  ///< by entry value; null once deleted
    std::vector<UIW_BUTTON*> m_buttons;
    EntryButton* m_selected = nullptr;
    EntryButton* m_lastRemoved = nullptr;
    bool m_commit = false;
    std::vector<DBUnitWindow*> m_children;
};

/// The unit window of one unit entry (or of a unit being added).
class DBUnitWindow : public UIW_WINDOW {
public:
    static constexpr int kOk = 1001, kCancel = 1002;
    DBUnitWindow(DBClassWindow* parent, std::size_t index, const UnitServiceRecord& unit, bool adding);
    ~DBUnitWindow() override;
    static int Handler(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);

    UIW_STRING* Field(int k) const { return m_texts[k]; }  ///< 0 unit name, 1 pennant number
    UIW_INTEGER* YearField(int k) const { return m_years[k]; }
    UIW_BUTTON* Button(int value) const { return value == kOk ? m_ok : m_cancel; }
    void Detach();

private:
    DBClassWindow* m_parent;
    std::size_t m_index;
    bool m_adding;
    UIW_STRING* m_texts[2] = {};
    UIW_INTEGER* m_years[2] = {};
    UIW_BUTTON* m_ok = nullptr;
    UIW_BUTTON* m_cancel = nullptr;
    bool m_commit = false;
};
