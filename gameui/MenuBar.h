#pragma once
// The menu bar (window id 1): a one-line bar across the top of the screen from start-up to shutdown,
// holding the game's five pull-downs ("*", game, view, "~Mission", window menu), the global keyboard
// shortcuts, the window menu with an entry per open window, and one dispatcher for every command.
#include <cstdint>
#include <string>

#include "uikit/UIWindow.h"

class UIW_POP_UP_ITEM;
class UIW_PULL_DOWN_ITEM;
class UIW_PULL_DOWN_MENU;

class Menu_Bar : public UIW_WINDOW {
public:
    static constexpr std::uint16_t kId = 1;
    /// The strip at the top of the screen that the maps leave to the bar.
    static constexpr int kTopStrip = 22;
    /// The bar's own height: a text cell less 3 pixels (18 with the kit's cell of 21).
    static int Height();
    explicit Menu_Bar(int width);
    ~Menu_Bar() override;
    int HandleEvent(UI_EVENT& event) override;

    /// The user function of every command item: acts on 1002 (selected); 1002 when handled, else 0.
    static int DispatchCommand(UI_WINDOW_OBJECT* item, UI_EVENT& event, int status);
    /// Runs one command as its item would (value, item id for the default palettes).
    static void RunCommand(int command, int itemId = 0, UI_WINDOW_OBJECT* item = nullptr);

    /// The entry of a window whose title object names it.
    void AddWindowMenuEntry(UIW_WINDOW& window);
    /// The entry of a window drawn without a title object (the maps).
    void AddWindowMenuEntry(std::uint16_t windowId, const std::string& title);
    void RemoveWindowMenuEntry(std::uint16_t windowId);
    void SetWindowMenuEntryText(std::uint16_t windowId, const std::string& text);
    /// "Pause Game" while the clock runs, "Resume Game" while it is stopped.
    void UpdatePauseItem();
    /// The pull-downs removed and built again (the variation points as set now); the window menu keeps
    /// its entries of open windows.
    void RebuildPullDowns();
    /// Bit 1: "Mouseover Display [OFF]", bit 2: "Mouseover Display [Lat/Lon]".
    void SetMouseoverText(int mode);

    UIW_PULL_DOWN_MENU* PullDowns() const { return m_pullDowns; }
    UIW_POP_UP_ITEM* PauseItem() const { return m_pauseItem; }
    UIW_PULL_DOWN_ITEM* WindowMenu() const { return m_windowMenu; }
    /// The pull-down titles as shown, left to right.
    std::string Titles() const;

    /// The database editor's state item at the bar's right end and the text it shows for a lock state
    /// (set while its pull-downs are built); ShowDatabaseState rewrites the item, if any.
    void UseDatabaseStateItem(UIW_PULL_DOWN_ITEM* item, const char* (*text)(bool locked));
    void ShowDatabaseState(bool locked);
    UIW_PULL_DOWN_ITEM* DatabaseStateItem() const { return m_databaseStateItem; }

    static Menu_Bar* Current();
    /// The server's bar (one start-up call, before the bar is made): "*" holds only "About Orvanel 3",
    /// the game pull-down only its exit item, no other pull-down is built, and Ctrl+S runs `showStatus`.
    static void UseServerForm(void (*showStatus)());
    /// The editors' pull-downs, appended after the game's when the bar is made (one start-up call).
    static void UseEditorPullDowns(void (*build)(UIW_PULL_DOWN_MENU& pullDowns));
    /// The editors' own keys of the bar (one start-up call): true when the key was theirs.
    static void UseEditorKeys(bool (*key)(int code));
    /// The client's "Chat Window" entry of the window menu, before the message log's (one start-up
    /// call): its selection runs `open`.
    static void UseChatWindowEntry(void (*open)());
    /// The editors' user function of every item of the bar (one start-up call; null: the game's).
    static void UseEditorCommands(UI_CALLBACK itemFunction);
    /// The title of the exit question (one start-up call; empty: "Exit Orvanel 3"), so an editor asks
    /// about leaving the editor.
    static void UseExitTitle(const std::string& title);
    static std::string ExitTitle();

    /// The scenario editor's pull-down, appended to the bar's (editor/scenario/ScenarioMenu.cpp).
    static void BuildScenarioMenu(UIW_PULL_DOWN_MENU& pullDowns);
    /// The user function of the scenario editor's items: runs the item's command on 1002 and returns
    /// 1002, else 0.
    static int OnEditorCommand(UI_WINDOW_OBJECT* item, UI_EVENT& event, int code);

private:
    int Handle(UI_EVENT& event);
    void Build();
    UIW_PULL_DOWN_MENU* m_pullDowns = nullptr;
    UIW_PULL_DOWN_ITEM* m_windowMenu = nullptr;
    UIW_POP_UP_ITEM* m_pauseItem = nullptr;
    UIW_POP_UP_ITEM* m_mapPointItem = nullptr;
    UIW_POP_UP_ITEM* m_mouseoverItem = nullptr;
    UIW_PULL_DOWN_ITEM* m_databaseStateItem = nullptr;
    const char* (*m_databaseStateText)(bool) = nullptr;
};

/// A window menu entry's text: the main map first ("~0 " and its title), zoom maps 1000-1008
/// numbered ("~N "), other windows by title.
std::string WindowMenuEntryText(int windowId, const std::string& title);

/// Stops a running game clock, starts a stopped one (with a menu bar and a loaded scenario).
void TogglePause();
/// The bar's pull-downs built again, the bar redrawn (nothing without a bar).
void RebuildGameMenuBar();
/// The pause entry after the world's own clock: "Resume Game" when its compression is 0, else "Pause
/// Game" (a client's world runs on the server's clock, not on the local one).
void RefreshCompressionMenuEntry();
/// Confirmation through the dialog specification; the function runs when the player confirms.
void ShowConfirmDialog(const std::string& text, void (*onConfirm)());
/// The map point info toggle (command 1004, key 5).
bool& MapPointInfoOn();
/// The change display toggled by command 1009 (on at start; only the editors carry an item for it).
bool& ShowChangesOn();
/// The text of command 1009's item for a state: "Show ~Changes [ON]" / "Show ~Changes [OFF]".
std::string ShowChangesText(bool on);
/// Sets the change display; the bar's items carrying command 1009 take the state's text.
void SetShowChanges(bool on);
/// The display's animation switch, toggled by V: "Animations now OFF" / "Animations now ON".
void ToggleAnimations();

