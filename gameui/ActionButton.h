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
    /// Pixels a picture button adds round its picture on each side (less one above and below).
    static constexpr int kPictureFrame = 4;
    int Type() const { return m_type; }
    int HotKey() const { return m_hotKey; }

    int HandleEvent(UI_EVENT& event) override;
    /// A select from the keyboard: only every second one acts (the first answers -2).
    int KeySelect();
    /// Runs the button's command (a click, or the second select from the keyboard).
    virtual void Act();

protected:
    struct NoPicture {};
    /// For buttons that choose their picture themselves.
    Action_Button(int left, int type, int key, const char* text, NoPicture);

private:
    static int Selected(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);
    int m_type;
    int m_hotKey;
    bool m_keyArmed = false;  ///< set by the first of two keyboard selects
};

/// The window a tool-bar button sits on (its bar's parent); null outside a window.
UI_WINDOW_OBJECT* ButtonWindow(UI_WINDOW_OBJECT* button);

/// Tool-bar pictures are entries of file 1: u16 width, u16 height, a 772-byte header from the entry's
/// start, then one colour number a pixel (255 shows the face). Each set holds 18 pictures.
namespace buttonpics {
inline constexpr std::uint32_t kFile = 0x10000;
inline constexpr int kPerSet = 18, kHeaderBytes = 772, kLargest = 64;
/// The picture of an action type at the button-size setting; 0 for types that take none.
std::uint32_t ForAction(int type, int buttonSize);
/// The picture of an operation type (1-8) in the symbol set (1 NTDS, 2 stylized); 0 for other types.
std::uint32_t ForOperation(int type, int symbolSet);
/// The zoom buttons' pictures (value 1 in, 2 out) at the button-size setting.
std::uint32_t ForZoom(int value, int buttonSize);
}  // namespace buttonpics

/// Shows the resource's picture on the button instead of its caption (the hot key stays), the button as
/// big as the picture and its frame. A missing or
/// short resource, or one of no or too great a size, leaves the caption: false.
bool UseButtonPicture(UIW_BUTTON& button, std::uint32_t resourceId);
/// Lays a tool bar's buttons out left to right, one pixel apart: picture buttons at their size in
/// pixels, caption buttons on whole text cells (the bar keeps its buttons where they are put).
void PlaceBarButtons(UI_WINDOW_OBJECT& bar);
