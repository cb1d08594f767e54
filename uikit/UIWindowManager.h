#pragma once
// The window standing for the whole screen: its children are the windows on the screen, front first.
// It puts windows on and takes them off, keeps pop-ups in front, routes every main-loop event, repaints
// only what a closing or moving window uncovers, and decides when the main loop ends (1000 or -3).
#include "uikit/UIWindow.h"

class UI_EVENT_MANAGER;

class UI_WINDOW_MANAGER : public UIW_WINDOW {
public:
    using ExitFunction = int (*)(UI_DISPLAY* display, UI_EVENT_MANAGER* eventManager, UI_WINDOW_MANAGER* windowManager);

    UI_WINDOW_MANAGER(UI_DISPLAY* display, UI_EVENT_MANAGER* eventManager);
    ~UI_WINDOW_MANAGER() override;

    UIW_WINDOW* AddWindow(UIW_WINDOW* window);
    /// Takes the window off the screen without deleting it; the window that followed it.
    UIW_WINDOW* RemoveWindow(UIW_WINDOW* window);
    void* Request(int code, void* data, int kind) override;
    int HandleEvent(UI_EVENT& event) override;

    UIW_WINDOW* Front() const { return static_cast<UIW_WINDOW*>(First()); }
    /// The window that takes the keyboard: the front window, or the first behind the floating ones
    /// unless the player pressed on one of those last.
    UIW_WINDOW* KeyboardWindow() const;

    ExitFunction exitFunction = nullptr;

private:
    /// Removes and deletes window (unless it survives leaving the screen).
    void CloseWindow(UIW_WINDOW* window);
    void CloseTemporaryFront(bool onlyWithParent);
    void FillBackground(const UI_REGION& region);
    void RedisplayAll();

    /// The floating window the last press landed on (it takes the keys until a press lands elsewhere).
    UI_WINDOW_OBJECT* m_pressedFloating = nullptr;
    /// The window the last left press went to: its drag and release follow it there, also when it
    /// stands behind the floating windows (a map's tool bar under the status bar).
    UI_WINDOW_OBJECT* m_pressed = nullptr;
};

/// What a nested loop (button hold, thumb drag, press on a window button) does with an event it took:
/// an exit goes back to the head of the queue and ends the loop; window-manager events are handled at
/// once; anything else is the loop's own.
enum class NestedLoopEvent { Exit, Handled, Own };
NestedLoopEvent RouteNestedLoopEvent(UI_EVENT_MANAGER& events, UI_EVENT& event);
