#pragma once
// The map windows' tool-bar buttons that give a command: type 2 opens the map preferences of its window,
// 3 arms the zoom box (the map's command mode 4, the zoom pointer), 5 the formation editing, 8 and 17 the
// sensor dialog, 9 the speed and altitude order, 11 toggles following the selection, 13 and 16 detach the
// selection from a formation window's group and open its preferences; every other type sends its key to
// the map window it sits on, whose key commands pass it on to the menu bar. Operation_Button grows from it.
#include <cstdint>

#include "uikit/UIButton.h"

class Action_Button : public UIW_BUTTON {
public:
    static constexpr int kMapPrefs = 2, kZoomBox = 3, kFormation = 5, kSensorsNow = 8, kSpeedAlt = 9,
                         kFollow = 11, kDetach = 13, kFormationPrefs = 16, kSensorsWithStation = 17;
    /// Title texts of a map window that stops / starts following a unit.
    static constexpr std::uint32_t kNotFollowingTitle = 0x7B008B, kFollowingTitle = 0x7B008C;
    /// `left` in the tool bar's cells; `key` is the button's value and its hot key.
    Action_Button(int left, int type, int key, const char* text);
    int Type() const { return m_type; }
    int HotKey() const { return m_hotKey; }

    int HandleEvent(UI_EVENT& event) override;
    /// A select from the keyboard: only every second one acts (the first answers -2).
    int KeySelect();
    /// Runs the button's command (a click, or the second select from the keyboard).
    virtual void Act();

private:
    static int Selected(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);
    int m_type;
    int m_hotKey;
    bool m_keyArmed = false;  ///< set by the first of two keyboard selects
};

/// The window a tool-bar button sits on (its bar's parent); null outside a window.
UI_WINDOW_OBJECT* ButtonWindow(UI_WINDOW_OBJECT* button);
