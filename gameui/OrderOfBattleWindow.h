#pragma once
// The Order of Battle window: the running game's notes (saved with saved games, at most 8096
// characters) in a multi-line text the player edits; every edit goes back to the session. Its
// placement is one record of the interface section of the game files.
#include <cstdint>

#include "uikit/UIText.h"
#include "uikit/UIWindow.h"

struct WindowPlacement {
    std::int32_t left = 0, top = 0, width = 0, height = 0;
};

class OrderOfBattle_Window : public UIW_WINDOW {
public:
    static constexpr int kWidth = 475, kHeight = 250;
    static constexpr std::size_t kMaxNotes = 8096;

    OrderOfBattle_Window(int left, int top, int width = kWidth, int height = kHeight);
    ~OrderOfBattle_Window() override;
    /// Esc closes the window (its close event goes to the tail of the queue); the right and middle
    /// buttons do nothing here; everything else edits the notes.
    int HandleEvent(UI_EVENT& event) override;

    UIW_TEXT& Notes() { return *m_text; }
    /// Where the window stands (pixels).
    WindowPlacement Placement() const;
    /// The open window, null when none.
    static OrderOfBattle_Window* Current();

private:
    void StoreNotes();

    UIW_TEXT* m_text = nullptr;  // owned by the window as a child
};

/// Opens the window over the interface's display (at a quarter of its width and height, 62 pixels
/// higher, unless a placement is given), or brings the open one to the front. Null without a display.
OrderOfBattle_Window* OpenOrderOfBattleWindow(const WindowPlacement* placement = nullptr);
/// Closes the open window (its notes go to the current session first).
void CloseOrderOfBattleWindow();
/// The order of battle of a side into the notes the window shows (cut at 8096 bytes): each group with
/// its members and their aircraft (" [Launching]" for an entry being launched), then each unit in no
/// group. A side id the world does not have means the player's current side; with none, nothing
/// changes.
void BuildOrderOfBattleText(std::uint16_t sideId);
