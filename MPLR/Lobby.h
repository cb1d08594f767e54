#pragma once
// The client's lobby: one full-screen window where players meet before a game, with four pages
// (sessions, battlesets, scenarios, players and sides), a chat list and a chat line under them. The
// lobby only shows and asks: every change goes to the server, and the server's answers come back
// through the refreshes below. Its state lives here so that the queue's executes work without a
// window too (headless runs); the window shows that state. Main thread only.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "MPLR/ClientData.h"
#include "uikit/UIWindow.h"

class UIW_BUTTON;
class UIW_PROMPT;
class UIW_STRING;
class UIW_TEXT;
class UIW_TITLE;
class UIW_VT_LIST;

/// 0 sessions, 1 battlesets, 2 scenarios, 3 players and sides.
enum class LobbyPage : int { Sessions = 0, Battlesets = 1, Scenarios = 2, Sides = 3 };

/// The lobby's button and entry values.
enum LobbyCommand : int {
    kLobbyConfirmBattleset = 20001,
    kLobbyExit = 20002,
    kLobbySideEntry = 20003,
    kLobbyPlayerEntry = 20004,
    kLobbyDifficulty = 20005,
    kLobbyBattlesetEntry = 20006,
    kLobbyScenarioEntry = 20007,
    kLobbyConfirmScenario = 20008,
    kLobbyBeginScenario = 20009,
    kLobbyBackToBattlesets = 20010,
    kLobbyBackToScenarios = 20011,
    kLobbySessionEntry = 20012,
    kLobbyCreateSession = 20013,
    kLobbyJoinSession = 20014,
    kLobbyLeaveSession = 20015,
    /// Page 0's left button while the connection is down.
    kLobbyReconnect = 20016,
};

class SessionConfigurationWindow : public UIW_WINDOW {
public:
    static constexpr std::uint16_t kId = 16110;
    /// Child ids (children without one would take the window's).
    enum Widget : std::uint16_t {
        kLeftButton = 11, kMiddleButton = 12, kRightButton = 13, kFirstList = 21, kFirstCaption = 22, kSidesList = 23,
        kDescription = 24, kSecondCaption = 25, kSessionsList = 26, kSessionsCaption = 27, kMembersList = 28,
        kMembersCaption = 29, kChatLine = 30, kChatList = 31, kChatCaption = 32,
    };
    SessionConfigurationWindow(int width, int height);
    ~SessionConfigurationWindow() override;
    int HandleEvent(UI_EVENT& event) override;

    void SetTitleText(const std::string& title);
    const std::string& Title() const { return m_title; }
    /// Attaches and detaches the page's widgets and sets captions and buttons from the lobby's state.
    void LayOut();
    /// Rebuilds the entries of one list (by child id) from the lobby's state.
    void Fill(Widget list);
    void ShowDescription(const std::string& text);
    /// The chat line becomes the current object.
    void FocusChatLine();
    /// The window's attached child of that id, or null.
    UI_WINDOW_OBJECT* Child(Widget id) const;
    std::string ChatLineText() const;
    void ClearChatLine();
    /// Usable width of the chat list in characters, and its rows.
    int ChatColumns() const { return m_chatColumns; }
    int ChatRows() const { return m_chatRows; }

private:
    void Attach(UI_WINDOW_OBJECT* object, bool shown);
    /// Entries taken out of a list wait here until the next event: one of them may be the button whose
    /// callback asked for the rebuild.
    void Retire(UIW_VT_LIST& list);
    void ReleaseRetired();
    UIW_TITLE* m_titleObject = nullptr;
    std::string m_title;
    UIW_BUTTON* m_left = nullptr;
    UIW_BUTTON* m_middle = nullptr;
    UIW_BUTTON* m_right = nullptr;
    UIW_VT_LIST* m_first = nullptr;
    UIW_PROMPT* m_firstCaption = nullptr;
    UIW_VT_LIST* m_sides = nullptr;
    UIW_TEXT* m_description = nullptr;
    UIW_PROMPT* m_secondCaption = nullptr;
    UIW_VT_LIST* m_sessions = nullptr;
    UIW_PROMPT* m_sessionsCaption = nullptr;
    UIW_VT_LIST* m_members = nullptr;
    UIW_PROMPT* m_membersCaption = nullptr;
    UIW_STRING* m_chatLine = nullptr;
    UIW_VT_LIST* m_chat = nullptr;
    UIW_PROMPT* m_chatCaption = nullptr;
    int m_chatColumns = 73, m_chatRows = 8;
    std::vector<UI_WINDOW_OBJECT*> m_retired;
};

namespace lobby {
/// Opens the lobby window (once on screen, it stays); the first call of a run also shows notice 1.
void OpenLobby();
/// Whether the lobby is open (as the queue's refreshes see it).
bool IsOpen();
LobbyPage Page();
/// Closes the lobby (posted: the main loop deletes the window); a second close does nothing.
void CloseLobby();
/// A new run of the client: the lobby closed, its next opening the run's first (notice 1 again), its
/// title, chat and connection state forgotten; the new-session entry (text entry 101) leads here.
void BeginRun();
/// The window on the screen, or null (headless: never one).
SessionConfigurationWindow* Window();

/// One entry of a list as the lobby shows it.
struct Row {
    std::string label;
    std::int64_t id = 0;  ///< session, battleset, scenario or side id
    int value = 0;        ///< the entry's command (0: inert)
    bool chosen = false;  ///< the own choice (drawn with a frame)
    bool marked = false;  ///< the controller's choice shown to a member (frame and selected)
    ClientData player;    ///< the copy a player entry carries
};
enum class List { First, Sides, Sessions, Members };
std::vector<Row> Rows(List list);
std::string Description();

/// Lays the page out afresh (its lists rebuilt); `SetPage` also forgets the choices of the old page.
void SetPage(LobbyPage page);
void ShowPage(LobbyPage page);
/// Builds the page shown again (a controller's controls come and go with it).
void RebuildPage();

// The refreshes the queue's executes ask for.
void RefreshSessions();
void RefreshSessionMembers();
/// The players list; with the session check the page first follows a change of the own session.
/// Also puts the connection into the title.
void RefreshPlayers(bool sessionCheck = false);
void RefreshLobbyPlayers();
void RefreshBattlesets();
void RefreshScenarios();
void RefreshSides();
/// A member's lobby shows the battleset or scenario its controller chose (from the queue's selection).
void FollowBattlesetSelection();
void FollowScenarioSelection();
/// The battleset whose scenarios the lobby lists, and the scenario the controller showed (-1: none).
std::int32_t MarkedBattleset();
std::int32_t MarkedScenario();
/// The sides of the chosen scenario: puts the lobby in front and shows its sides page with them.
void ShowScenarioSides(std::map<std::uint16_t, std::string> sides);
std::map<std::uint16_t, std::string> Sides();
/// A chat line in the lobby's chat list (wrapped to its width).
void AddLobbyChatLine(const std::string& text);
std::vector<std::string> ChatLines();
/// Disconnected: the title says so and page 0 offers "~Reconnect" until a reconnect.
void SetDisconnected(bool disconnected);
bool Disconnected();
/// The title as last set ("Connecting to server..." at first); empty while no lobby is open.
std::string TitleText();

/// A button or entry pressed (the entries by their index in their list); what the buttons' callback does.
void Press(int command, std::size_t row = 0);
/// A page command reaching the lobby's event handler.
void HandleCommand(int command);
/// The chat line's text sent to everyone.
void SendChatLine(const std::string& text);
/// The new-session dialog: open while its entry is being typed.
bool NewSessionDialogOpen();
/// The name typed for a new session: notice 5 and the request to the server.
void CreateSessionNamed(const std::string& name);
/// The label of a player entry on page 3 (at most 63 characters).
std::string SidesPageLabel(const ClientData& player, const std::map<std::uint16_t, std::string>& sides);
}  // namespace lobby
