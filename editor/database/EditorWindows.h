#pragma once
// The database editor's windows on the entry-window frame and its small dialogs: the fuel storage
// window, the select list the Database menu picks records from, and the Add Country dialog.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/database/EntryWindow.h"

class ScanList;
class UIW_STRING;

/// "Fuel Storage Edit": fuel type, capacity and version of one fuel storage record.
class DBFuelWindow : public DBEntryWindow {
public:
    /// Items: fuel type list, capacity, version number, previous id, next id.
    static const EntryLayout& Table();
    static DBFuelWindow* Create(std::unique_ptr<DialogSpec> spec, Hook reopen, std::function<void()> discard = nullptr);

private:
    DBFuelWindow(std::unique_ptr<DialogSpec> spec, Hook reopen, std::function<void()> discard);
};

/// The list the Database menu's commands pick a record from; &Ok marks the members as the list shows
/// them and calls the spec's store-back; &Cancel calls nothing.
class DBAnnexElementSelectWindow : public UIW_WINDOW {
public:
    static constexpr std::size_t kCaptionSize = 132;
    DBAnnexElementSelectWindow(std::unique_ptr<DialogSpec> spec, const std::string& caption);
    ~DBAnnexElementSelectWindow() override;
    /// Esc cancels; Enter takes the row it stands on, as &Ok does.
    int HandleEvent(UI_EVENT& event) override;
    static int Handler(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);
    /// A row: a click picks it, a double click picks it and closes the window as &Ok does.
    static int RowPicked(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);
    /// Closes the window, taking the picked row when `commit` is set.
    void Close(bool commit);

    ScanList* List() const { return m_list; }
    UIW_BUTTON* OkButton() const { return m_ok; }
    UIW_BUTTON* CancelButton() const { return m_cancel; }
    const std::string& Caption() const { return m_caption; }
    const DialogSpec& Spec() const { return *m_spec; }

private:
    std::unique_ptr<DialogSpec> m_spec;
    std::string m_caption;
    ScanList* m_list = nullptr;
    UIW_BUTTON* m_ok = nullptr;
    UIW_BUTTON* m_cancel = nullptr;
    bool m_commit = false;
    bool m_closing = false;
};

/// "Add Country": a name (31 characters, "New Country" to start); &Ok hands it to AddCountry.
class AddCountryWindow : public UIW_WINDOW {
public:
    static constexpr int kOk = 14001, kCancel = 14000;
    AddCountryWindow();
    ~AddCountryWindow() override;
    static int Handler(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);
    UIW_STRING* NameField() const { return m_name; }
    UIW_BUTTON* Button(int value) const { return value == kOk ? m_ok : m_cancel; }

private:
    UIW_STRING* m_name = nullptr;
    UIW_BUTTON* m_ok = nullptr;
    UIW_BUTTON* m_cancel = nullptr;
    bool m_confirm = false;
};

class UIW_UNSIGNED;

/// "Select Annex Entries": the ships, subs, aircraft, facilities and installations of a reduced export,
/// one list shown at a time with the five counts; &Ok hands the chosen entries to the store-back.
class MakeAnnexesWindow : public UIW_WINDOW {
public:
    static constexpr int kLists = 5;
    static constexpr int kShips = 1001, kOk = 1006, kCancel = 1007, kEntry = 1008;
    explicit MakeAnnexesWindow(std::unique_ptr<DialogSpec> spec);
    ~MakeAnnexesWindow() override;
    static int Handler(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);
    /// The handler's work for one button value.
    int Act(int value);

    UIW_VT_LIST* List(int kind) const { return m_lists[kind]; }
    int Shown() const { return m_shown; }
    UIW_UNSIGNED* Count(int kind) const { return m_counts[kind]; }
    UIW_BUTTON* Button(int value) const;

private:
    void ShowList(int kind);
    std::unique_ptr<DialogSpec> m_spec;
    UIW_VT_LIST* m_lists[kLists] = {};
    UIW_UNSIGNED* m_counts[kLists] = {};
    std::vector<UIW_BUTTON*> m_buttons;
    int m_shown = 0;
    bool m_confirm = false;
};
