#pragma once
// Two small widgets of the game's lists: a button carrying the caller's item that stays the one marked
// button of its window, and a list kept in case-insensitive order that jumps to an entry by its initial.
// Also what the list windows (launch, intercept, mission editor) share: rows, their list, and a window
// that Esc cancels and that closes itself by a posted event.
#include <cstdint>
#include <string>

#include "uikit/UIButton.h"
#include "uikit/UIVtList.h"

class DataButton : public UIW_BUTTON {
public:
    DataButton(UI_CALLBACK callback, std::uint16_t buttonFlags, int left, const char* text, void* data, int value);
    int HandleEvent(UI_EVENT& event) override;
    void* data;
};

class ScanList : public UIW_VT_LIST {
public:
    static constexpr int kWidth = 220;
    ScanList(int top, int height);
    int HandleEvent(UI_EVENT& event) override;
    /// The entry a key would jump to (letters taken as capitals), or null.
    UI_WINDOW_OBJECT* EntryFor(int key) const;
};

/// A bordered list at that place with a vertical scroll bar, showing whole rows only (its height cut
/// down to them when it is created).
UIW_VT_LIST* MakeRowList(int left, int top, int width, int height);
/// Appends a row: the text left-aligned and drawn flat (a raised face would cover the text's lowest
/// pixels), `data` the caller's value, `code` the button's value (0 and no callback: an inert line).
DataButton* AddListRow(UIW_VT_LIST& list, UI_CALLBACK callback, const std::string& text, std::uintptr_t data, int code);
/// The row's value, 0 for anything but a row.
std::uintptr_t RowData(const UI_WINDOW_OBJECT* row);
/// Lays the list's rows out again and draws it when it is on the screen.
void RelayoutList(UIW_VT_LIST& list);

/// A window of the game's aircraft lists: Esc cancels it, and it closes itself through a posted close
/// (it may be inside its own button's callback when it asks).
class ListPickWindow : public UIW_WINDOW {
public:
    using UIW_WINDOW::UIW_WINDOW;
    int HandleEvent(UI_EVENT& event) override;
    virtual void Cancel() = 0;

protected:
    void Close();
    bool Closing() const { return m_closing; }

private:
    bool m_closing = false;
};
