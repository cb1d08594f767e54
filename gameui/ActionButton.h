#pragma once
// The map windows' tool-bar buttons that give a command: type 2 opens the map preferences of its window,
// type 3 arms the zoom box (the map's command mode 4, the zoom pointer), 13 and 16 detach the selection
// from a formation window's group and open its preferences; every other type sends its key to the map
// window it sits on, whose key commands pass it on to the menu bar.
#include <cstdint>

#include "uikit/UIButton.h"

class Action_Button : public UIW_BUTTON {
public:
    static constexpr int kMapPrefs = 2, kZoomBox = 3, kFormation = 5, kDetach = 13, kFormationPrefs = 16;
    /// `left` in the tool bar's cells; `key` is the button's value and the key it sends.
    Action_Button(int left, int type, int key, const char* text);
    int Type() const { return m_type; }
    /// Runs the button's command (a click or its key).
    void Act();

private:
    static int Selected(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);
    int m_type;
};

/// The window a tool-bar button sits on (its bar's parent); null outside a window.
UI_WINDOW_OBJECT* ButtonWindow(UI_WINDOW_OBJECT* button);
