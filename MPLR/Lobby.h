#pragma once
// The client's lobby: one full-screen window where players meet before a game. This least form shows
// the window with its connection title and counts the refreshes the queue asks for; its pages come
// with the client windows.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "uikit/UIWindow.h"

class MessageQueue;
class UIW_TITLE;

class SessionConfigurationWindow : public UIW_WINDOW {
public:
    static constexpr std::uint16_t kId = 16110;
    SessionConfigurationWindow(int width, int height);
    ~SessionConfigurationWindow() override;
    /// The title: "Connecting to server..." until the server's own entry is known.
    void SetConnection(const std::string& serverName, const std::string& ownName);
    void SetTitleText(const std::string& title);
    const std::string& Title() const { return m_title; }

private:
    UIW_TITLE* m_titleObject = nullptr;
    std::string m_title;
};

/// 0 sessions, 1 battlesets, 2 scenarios, 3 players and sides.
enum class LobbyPage : int { Sessions = 0, Battlesets = 1, Scenarios = 2, Sides = 3 };

namespace lobby {
/// Opens the lobby window (once on screen, it stays); the first call of a run also shows notice 1.
void OpenLobby();
/// Whether the lobby window is open (as the queue's refreshes see it).
bool IsOpen();
LobbyPage Page();
/// Takes the lobby window off the screen and deletes it.
void CloseLobby();

/// The refreshes the queue asks for: the session list, the chosen session's members, the player list.
void RefreshSessions();
void RefreshSessionMembers();
/// Also puts the connection into the title from the players the queue holds.
void RefreshPlayers();
struct RefreshCounts {
    int sessions = 0, members = 0, players = 0, pages = 0;
};
RefreshCounts Counts();
/// Shows `page`, building it afresh when another page was shown.
void ShowPage(LobbyPage page);
/// Builds the page shown again (a controller's controls come and go with it).
void RebuildPage();
/// The battleset and scenario marked in their lists (-1: none).
void MarkBattleset(std::int32_t id);
void MarkScenario(std::int32_t id);
std::int32_t MarkedBattleset();
std::int32_t MarkedScenario();
/// The sides of the chosen scenario: puts the lobby in front and shows its sides page with them.
void ShowScenarioSides(std::map<std::uint16_t, std::string> sides);
std::map<std::uint16_t, std::string> Sides();
/// A chat line in the lobby's chat list (wrapped to its width).
void AddLobbyChatLine(const std::string& text);
std::vector<std::string> ChatLines();
/// Disconnected: the title says so until a reconnect ("Connecting to server..." again).
void SetDisconnected(bool disconnected);
/// The title as last set ("Connecting to server..." at first); empty while no lobby is open.
std::string TitleText();
}  // namespace lobby
