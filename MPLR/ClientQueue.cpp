// The client's form of the message queue: its pump, its roster and session catalogue, the notices the
// player sees, and what happens when the connection to the server ends.
#include <algorithm>

#include "Arena/CurrentSession.h"
#include "Arena/Session.h"
#include "Arena/AfterActionLog.h"
#include "Arena/GameSettings.h"
#include "Arena/GameFile.h"
#include "MPLR/ClientTransfer.h"
#include "MPLR/Lobby.h"
#include "MPLR/MessageQueue.h"
#include "MPLR/Messages.h"
#include "MPLR/ModalNotifier.h"
#include "common/GameErrors.h"
#include "gameui/PlayerMessages.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/ShowScenarioResults.h"
#include "uikit/GlobalUILock.h"
#include "uikit/UIWindowManager.h"
#include "platform/Paths.h"
#include "zephlib/INetwork.h"
#include "zephlib/Logger.h"
#include "zephlib/TCPexception.h"

namespace {
constexpr std::size_t kMaxNotices = 100;
constexpr const char* kDisconnected = "You have been disconnected from the server.";
}  // namespace

// ---- the pump ----

bool MessageQueue::ProcessClientMessages()
{
    ++m_pumps;
    ShowQueuedNotices();
    if (m_disconnectPending.load()) {
        FinishDisconnect();
        return false;
    }
    Session* const noted = CurrentSession();
    const std::string group = noted != nullptr ? std::string(noted->name.c_str()) : std::string("default");
    bool any = false;
    while (m_network != nullptr && !m_closing.load() && !m_disconnectPending.load()) {
        std::uint32_t size = 0;
        std::string from;
        std::unique_ptr<char[]> payload;
        if (noted != nullptr) payload.reset(m_network->Receive(size, group, from));
        if (!payload) payload.reset(m_network->Receive(size, "default", from));
        const bool received = payload != nullptr;
        if (received) DecodeMessage(payload.get(), size, from, m_defaultList);
        HoldWhileWorkerReads();
        const bool dispatched = DispatchNextMessage(m_heldList.First() != nullptr && !mplr::WorkerReading() ? m_heldList : m_defaultList);
        if (received || dispatched) any = true;
        // A message that made or ended the Session ends the drain: the next pump reads the new group.
        if (CurrentSession() != noted || (!received && !dispatched) || networkStop.load()) break;
    }
    if (m_resultsPending) {
        m_resultsPending = false;
        // The evaluation window keeps the world until the player ends the scenario, which leads to the
        // lobby; without a screen the game ends here.
        if (ShowScenarioResults(scenarioTerminatedEarly.load() ? 1 : 0) == nullptr) {
            DiscardSession();
            lobby::OpenLobby();
        }
    }
    ShowQueuedNotices();
    if (m_disconnectPending.load()) FinishDisconnect();
    return any;
}

// ---- transfers ----

void MessageQueue::ResetSessionTransfers()
{
    scenarioReceive = {};
    updateReceive = {};
    scenarioChunkCounter = 0;
    updateChunkCounter = 0;
    expectedUpdate = 1;
    sessionBegun = false;
}

void MessageQueue::DiscardSession()
{
    // The player ends the game on its own (End Scenario after playing on): the server, which still has
    // it in the session, is told.
    bool stillIn = false;
    {
        ThreadSafe guard(m_playersLock);
        const ClientData* d = FindPlayer(OwnName());
        stillIn = d != nullptr && d->sessionId != 0 && d->sessionId == m_clientSessionId;
    }
    if (stillIn && Connected()) SendClientJoinSession(0);
    if (CurrentSession() != nullptr) {
        // The game's windows close with it; the lobby, numbered among them, is kept off the screen
        // meanwhile and comes back as it was.
        SessionConfigurationWindow* shown = lobby::Window();
        UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
        if (shown != nullptr && windows != nullptr) {
            ThreadSafe ui(GlobalUILock());
            windows->RemoveWindow(shown);
        }
        CloseCurrentSession();
        if (shown != nullptr && windows != nullptr) {
            ThreadSafe ui(GlobalUILock());
            windows->AddWindow(shown);
        }
    }
    ResetSessionTransfers();
    CloseClientChatLog();
    m_clientSessionId = 0;
}

void MessageQueue::ResetTransfers()
{
    ResetSessionTransfers();
    annexReceive = {};
    annexChunkCounter = 0;
}

void MessageQueue::ServerFault(int type, const std::string& reason)
{
    const std::string text = "Message of type " + std::to_string(type) + " from the server refused: " + reason;
    if (CurrentSession() != nullptr) {
        WriteAfterActionLogEntry(text + "\n");
        // Closing the world closes its alerts and clears its message log: shown once it is closed.
        m_pendingFaults.push_back(text);
    } else {
        ShowNotice(text, true);
    }
    DisconnectBecause(text);
}

void MessageQueue::HoldWhileWorkerReads()
{
    if (!mplr::WorkerReading()) return;
    ThreadSafe guard(m_defaultList.Lock());
    for (MessageBase* m = m_defaultList.First(); m != nullptr;) {
        MessageBase* next = m->Next();
        // What reads the database or the world waits, in its order; roster, lobby and chat go on.
        if (!mplr::RunsDuringWorkerRead(m->GetType())) {
            m_defaultList.Remove(m);
            m_heldList.Append(m);
        }
        m = next;
    }
}

bool MessageQueue::WriteStateFile(Session& game, const std::string& name, std::uint32_t update)
{
    if (m_settings.stateDir.empty() || !game.arena) return true;
    ByteWriter w;
    bool written = false;
    {
        ThreadSafe guard(game.WorldLock());
        written = WriteGameFile(game, w, false) && w.ok();
    }
    const std::string path = mplr::StateFilePath(m_settings.stateDir, name, update);
    if (written && WriteFileReplacing(plat::ToNativePath(path), w.Data())) return true;
    const std::string text = "State file " + path + " not written";
    WriteMPLog(text + "\n");
    // The debug log hears of the first failure even with the multiplayer logs off.
    if (!m_stateFileFailed.exchange(true) && !DebugLogName().empty()) *Logger::GetInstance(DebugLogName()) << text << "\n";
    return false;
}

// ---- notices ----

void MessageQueue::QueueNotice(const std::string& text, bool alert)
{
    {
        std::lock_guard<std::mutex> g(m_noticeLock);
        m_queuedNotices.emplace_back(text, alert);
    }
    OnMessage();
}

void MessageQueue::ShowQueuedNotices()
{
    std::vector<std::pair<std::string, bool>> now;
    {
        std::lock_guard<std::mutex> g(m_noticeLock);
        now.swap(m_queuedNotices);
    }
    for (const auto& [text, alert] : now) ShowNotice(text, alert);
}

void MessageQueue::ShowNotice(const std::string& text, bool alert)
{
    {
        std::lock_guard<std::mutex> g(m_noticeLock);
        m_notices.push_back(text);
        if (m_notices.size() > kMaxNotices) m_notices.erase(m_notices.begin());
    }
    // Side and network 0: every player's; the category that opens a window whatever the mask.
    if (alert) ShowStaffAlert(text, 0, 0, 0, staffcat::kAlways, 0);
    else PostGameMessage(text);
}

std::vector<std::string> MessageQueue::Notices()
{
    std::lock_guard<std::mutex> g(m_noticeLock);
    return m_notices;
}

// ---- the connection ----

void MessageQueue::DisconnectBecause(const std::string& reason)
{
    if (!IsClient()) return;
    ReportProblem("MessageQueue:: Disconnecting from the server: " + reason + "\n");
    m_disconnectPending = true;
}

void MessageQueue::FinishDisconnect()
{
    if (m_disconnectTold) return;
    m_disconnectTold = true;
    // Nothing is coming from the server any more: a waiting notice would keep the lobby from the player.
    for (const std::uint32_t code : notifier::Codes()) notifier::HideNotice(code);
    // The world goes first: closing it closes its windows, the alert below among them.
    const bool hadSession = CurrentSession() != nullptr;
    if (hadSession) CloseCurrentSession();
    // The server's sessions are not ours to list any more: the lobby shows none until a reconnect.
    {
        ThreadSafe sessions(m_sessionInfoLock);
        m_sessionInfos.clear();
    }
    lobby::SetDisconnected(true);
    // Out of a game the player is back in the lobby, where the reconnect is offered.
    if (hadSession && !lobby::IsOpen()) lobby::OpenLobby();
    for (const std::string& fault : m_pendingFaults) ShowNotice(fault, true);
    m_pendingFaults.clear();
    ShowNotice(kDisconnected, true);
    // What the network end refused, when it was that end that gave up.
    if (const std::string why = m_network != nullptr ? m_network->EndReason() : std::string(); !why.empty()) {
        const std::string text = "The connection ended: " + why;
        ReportProblem("MessageQueue:: " + text + "\n");
        ShowNotice(text, false);
    }
    ResetTransfers();
    m_heldList.RemoveAll();
    m_clientSessionId = 0;
    // Released here, on the main thread, never by a receive thread; the own departure this causes is
    // already told.
    if (m_ownsNetwork && m_network != nullptr) INetwork::Release();
    m_network = nullptr;
    m_ownsNetwork = false;
    m_defaultList.RemoveAll();
}

bool MessageQueue::Reconnect()
{
    if (!IsClient() || m_settings.network != nullptr || m_network != nullptr) return false;
    {
        ThreadSafe guard(m_playersLock);
        m_players.clear();
        ThreadSafe sessions(m_sessionInfoLock);
        m_sessionInfos.clear();
    }
    try {
        m_disconnectPending = false;
        m_rosterListed = false;
        m_network = INetwork::Create(m_settings.ownName, m_settings.port, this, m_settings.host);
        m_ownsNetwork = true;
    } catch (const TCPexception& e) {
        m_network = nullptr;
        m_disconnectPending = true;
        ReportProblem("MessageQueue:: Reconnecting failed: " + e.GetDescription() + "\n");
        return false;
    }
    m_disconnectTold = false;
    ResetTransfers();
    lobby::SetDisconnected(false);
    RefreshLobbyPlayers();
    return true;
}

// ---- players ----

void MessageQueue::RefreshLobbyPlayers() { lobby::RefreshLobbyPlayers(); }

bool MessageQueue::AddPlayer(std::unique_ptr<ClientData> record)
{
    {
        ThreadSafe guard(m_playersLock);
        const std::string name = record->name.substr(0, MessageBase::kMaxName);
        // The first record of a name stays; the second one is freed here.
        if (!m_players.emplace(name, std::move(record)).second) return false;
        // The network end hears only of its own connection: others' arrivals come from the server. A
        // newcomer is in the lobby: a game in play is not told of it.
        if (m_rosterListed && name != OwnName() && CurrentSession() == nullptr) QueueNotice(name + " has connected.");
    }
    RefreshLobbyPlayers();
    return true;
}

std::uint16_t MessageQueue::GetOwnSideId()
{
    ThreadSafe guard(m_playersLock);
    const ClientData* d = FindPlayer(OwnName());
    return d != nullptr ? d->sideId : 0;
}

bool MessageQueue::IsOwnSpectator()
{
    ThreadSafe guard(m_playersLock);
    const ClientData* d = FindPlayer(OwnName());
    return d == nullptr || (d->status & ClientData::kNew) != 0;
}

bool MessageQueue::IsOwnPlayerController()
{
    ThreadSafe guard(m_playersLock);
    const ClientData* d = FindPlayer(OwnName());
    return d != nullptr && (d->status & ClientData::kController) != 0;
}

std::uint16_t MessageQueue::GetOwnRequestedTimeCompression()
{
    ThreadSafe guard(m_playersLock);
    const ClientData* d = FindPlayer(OwnName());
    return d != nullptr ? d->requestedCompression : 0;
}

bool MessageQueue::SendClientStatus(std::uint16_t timeCompression)
{
    ClientData record;
    {
        ThreadSafe guard(m_playersLock);
        ClientData* d = FindPlayer(OwnName());
        if (d == nullptr) return false;
        d->requestedCompression = timeCompression;
        d->alertCategories = Game().executiveOfficerBoxAppears;
        record.CopyFrom(*d);
    }
    return PostSimMessage(MsgClientStatusChange(record));
}

bool MessageQueue::SetPlayerSide(std::uint16_t sideId, const std::string& playerName)
{
    ClientData record;
    {
        ThreadSafe guard(m_playersLock);
        ClientData* d = FindPlayer(playerName);
        if (d == nullptr) return false;
        d->sideId = sideId;
        if (sideId == 0 && (d->status & ClientData::kUmpire) == 0) d->status |= ClientData::kNew;
        else d->status &= ~static_cast<std::uint32_t>(ClientData::kNew);
        record.CopyFrom(*d);
    }
    return PostControlMessage(MsgClientStatusChange(record));
}

bool MessageQueue::SendClientJoinSession(std::uint32_t sessionId)
{
    return PostControlMessage(MsgClientJoinSession(OwnName(), sessionId));
}

// ---- sessions ----

void MessageQueue::StoreSessionInfo(const SessionInfo& info)
{
    {
        ThreadSafe guard(m_sessionInfoLock);
        auto it = m_sessionInfos.find(info.id);
        if (it == m_sessionInfos.end()) {
            // An ending session the catalogue never had is not entered.
            if (info.state != SessionInfo::kRemoved) m_sessionInfos.emplace(info.id, info);
        } else if (info.state == SessionInfo::kRemoved) {
            m_sessionInfos.erase(it);
        } else {
            it->second = info;
            if (Session* s = CurrentSession(); s != nullptr && m_clientSessionId == info.id) s->state = info.state;
        }
    }
    if (lobby::IsOpen() && lobby::Page() == LobbyPage::Sessions) lobby::RefreshSessions();
}

void MessageQueue::SetClientSessionOnClient(ClientData& d, std::uint32_t sessionId)
{
    const std::string name = d.name.substr(0, MessageBase::kMaxName);
    const std::uint32_t previous = d.sessionId;
    d.sessionId = sessionId;
    AnnounceSessionLeave(previous, name);
    d.status &= ~static_cast<std::uint32_t>(ClientData::kController | ClientData::kUmpire);
    d.status |= ClientData::kChangedSession;
    d.requestedCompression = 0;
    d.sideId = 0;
    AnnounceSessionJoin(sessionId, name);
}

bool MessageQueue::ConcernsOwnGame(std::uint32_t sessionId) const
{
    return CurrentSession() == nullptr || (sessionId != 0 && sessionId == m_clientSessionId);
}

void MessageQueue::AnnounceSessionJoin(std::uint32_t sessionId, const std::string& name)
{
    // A game in play hears only of its own session's comings and goings.
    if (!ConcernsOwnGame(sessionId) && name != OwnName()) return;
    if (sessionId == 0) {
        QueueNotice(name + " has entered the lobby.");
        return;
    }
    SessionInfo info;
    if (FindSessionInfo(sessionId, info)) QueueNotice(name + " has joined session " + info.name + ".");
}

void MessageQueue::AnnounceSessionLeave(std::uint32_t sessionId, const std::string& name)
{
    std::string log = "\t" + name + " leaving session " + std::to_string(sessionId) + ".\n";
    if (sessionId == 0) {
        if (ConcernsOwnGame(0) || name == OwnName()) QueueNotice(name + " has left the lobby");
    } else if (name != OwnName()) {
        SessionInfo info;
        if (ConcernsOwnGame(sessionId) && FindSessionInfo(sessionId, info))
            QueueNotice(name + " has left session " + info.name + ".", true);
    } else {
        Session* s = CurrentSession();
        const bool recording = s != nullptr && s->replayRecording != 0;
        if (!recording && s != nullptr && s->state >= 4) {
            log += "\t...Running End Game Dialog\n";
            m_resultsPending = true;
        } else {
            log += "\t...Destroying Session\n";
            m_discardPending = true;
        }
    }
    WriteMPLog(log);
}
