#include "MPLR/Lobby.h"

#include <atomic>
#include <mutex>

#include "MPLR/ChatWindow.h"
#include "MPLR/MessageQueue.h"
#include "MPLR/ModalNotifier.h"
#include "gameui/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "uikit/GlobalUILock.h"
#include "uikit/ScreenRefresh.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIDisplay.h"
#include "uikit/UIWindowManager.h"

namespace {
constexpr const char* kConnecting = "Connecting to server...";
constexpr const char* kDisconnectedTitle = "Disconnected from server";

std::mutex g_lock;
bool g_open = false;
bool g_firstOpening = true;
bool g_disconnected = false;
std::string g_title;
lobby::RefreshCounts g_counts;
SessionConfigurationWindow* g_window = nullptr;  // main thread only
LobbyPage g_page = LobbyPage::Sessions;
std::int32_t g_markedBattleset = -1, g_markedScenario = -1;
std::map<std::uint16_t, std::string> g_sides;
// The lobby's chat list: the screen's width less its margins.
chat::ChatLines g_chat(77, 6);
}  // namespace

SessionConfigurationWindow::SessionConfigurationWindow(int width, int height) : UIW_WINDOW(0, 0, width, height)
{
    numberId = kId;
    statusFlags |= WOS_GRAPHICS;
    AddObject(new UIW_BORDER);
    m_title = kConnecting;
    m_titleObject = new UIW_TITLE(m_title.c_str());
    AddObject(m_titleObject);
}

SessionConfigurationWindow::~SessionConfigurationWindow()
{
    if (g_window == this) g_window = nullptr;
}

void SessionConfigurationWindow::SetTitleText(const std::string& title)
{
    if (title == m_title) return;
    m_title = title;
    m_titleObject->SetTitle(m_title.c_str());
}

void SessionConfigurationWindow::SetConnection(const std::string& serverName, const std::string& ownName)
{
    const std::string title = "Connected To Server : " + serverName + " as " + ownName;
    if (title == m_title) return;
    m_title = title;
    m_titleObject->SetTitle(m_title.c_str());
}

namespace lobby {
void OpenLobby()
{
    bool first = false;
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_open = true;
        if (g_title.empty()) g_title = kConnecting;
        first = g_firstOpening;
        g_firstOpening = false;
    }
    if (UI_WINDOW_MANAGER* windows = InterfaceWindowManager()) {
        ThreadSafe ui(GlobalUILock());
        if (FindWindowById(windows, SessionConfigurationWindow::kId) == nullptr) {
            const UI_DISPLAY* display = Kit().display;
            const int width = display != nullptr && display->columns > 0 ? display->columns : 640;
            const int height = display != nullptr && display->lines > 0 ? display->lines : 480;
            g_window = new SessionConfigurationWindow(width, height);
            windows->AddWindow(g_window);
        }
    }
    if (first) notifier::ShowNotice(kNoticeWaitingForServer);
    RefreshPlayers();
}

bool IsOpen()
{
    std::lock_guard<std::mutex> g(g_lock);
    return g_open;
}

LobbyPage Page()
{
    std::lock_guard<std::mutex> g(g_lock);
    return g_page;
}

void ShowPage(LobbyPage page)
{
    std::lock_guard<std::mutex> g(g_lock);
    if (g_page == page) return;
    g_page = page;
    ++g_counts.pages;
}

void RebuildPage()
{
    std::lock_guard<std::mutex> g(g_lock);
    ++g_counts.pages;
}

void MarkBattleset(std::int32_t id)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_markedBattleset = id;
}

void MarkScenario(std::int32_t id)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_markedScenario = id;
}

std::int32_t MarkedBattleset()
{
    std::lock_guard<std::mutex> g(g_lock);
    return g_markedBattleset;
}

std::int32_t MarkedScenario()
{
    std::lock_guard<std::mutex> g(g_lock);
    return g_markedScenario;
}

void ShowScenarioSides(std::map<std::uint16_t, std::string> sides)
{
    if (!IsOpen()) return;
    if (UI_WINDOW_MANAGER* windows = InterfaceWindowManager(); windows != nullptr && g_window != nullptr) {
        ThreadSafe ui(GlobalUILock());
        if (FindWindowById(windows, SessionConfigurationWindow::kId) == g_window) windows->AddWindow(g_window);
    }
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_sides = std::move(sides);
        g_page = LobbyPage::Sides;
        g_counts.pages += 2;  // the sessions page, then the sides page
    }
    RefreshPlayers();
}

std::map<std::uint16_t, std::string> Sides()
{
    std::lock_guard<std::mutex> g(g_lock);
    return g_sides;
}

void AddLobbyChatLine(const std::string& text)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_chat.Add(text);
}

std::vector<std::string> ChatLines()
{
    std::lock_guard<std::mutex> g(g_lock);
    return {g_chat.Lines().begin(), g_chat.Lines().end()};
}

void CloseLobby()
{
    SessionConfigurationWindow* window = nullptr;
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_open = false;
        g_page = LobbyPage::Sessions;
        g_markedBattleset = g_markedScenario = -1;
        g_sides.clear();
        window = g_window;
        g_window = nullptr;
    }
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (window == nullptr || windows == nullptr) return;
    ThreadSafe ui(GlobalUILock());
    // Only a lobby still on the screen is taken off it; one the window manager closed is gone already.
    if (FindWindowById(windows, SessionConfigurationWindow::kId) != window) return;
    windows->RemoveWindow(window);
    delete window;
    MarkScreenDirty();
}

void RefreshSessions()
{
    std::lock_guard<std::mutex> g(g_lock);
    ++g_counts.sessions;
}

void RefreshSessionMembers()
{
    std::lock_guard<std::mutex> g(g_lock);
    ++g_counts.members;
}

void RefreshPlayers()
{
    std::string server, own;
    if (MessageQueue* queue = MessageQueue::Get()) {
        own = queue->OwnName();
        for (const ClientData& d : queue->PlayersSnapshot())
            if ((d.status & ClientData::kServer) != 0) server = d.name;
    }
    {
        std::lock_guard<std::mutex> g(g_lock);
        ++g_counts.players;
        if (!g_open || g_disconnected) return;
        if (!server.empty()) g_title = "Connected To Server : " + server + " as " + own;
    }
    if (!server.empty() && g_window != nullptr && InterfaceWindowManager() != nullptr) {
        ThreadSafe ui(GlobalUILock());
        if (FindWindowById(InterfaceWindowManager(), SessionConfigurationWindow::kId) == g_window)
            g_window->SetConnection(server, own);
    }
}

void SetDisconnected(bool disconnected)
{
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_disconnected = disconnected;
        g_title = disconnected ? kDisconnectedTitle : kConnecting;
    }
    if (g_window != nullptr && InterfaceWindowManager() != nullptr) {
        ThreadSafe ui(GlobalUILock());
        if (FindWindowById(InterfaceWindowManager(), SessionConfigurationWindow::kId) == g_window)
            g_window->SetTitleText(disconnected ? kDisconnectedTitle : kConnecting);
    }
}

RefreshCounts Counts()
{
    std::lock_guard<std::mutex> g(g_lock);
    return g_counts;
}

std::string TitleText()
{
    std::lock_guard<std::mutex> g(g_lock);
    return g_open ? g_title : std::string();
}
}  // namespace lobby
