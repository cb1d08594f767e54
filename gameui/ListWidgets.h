#pragma once
// Two small widgets of the game's lists: a button carrying the caller's item that stays the one marked
// button of its window, and a list kept in case-insensitive order that jumps to an entry by its initial.
#include <cstdint>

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
