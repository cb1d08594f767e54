#pragma once
// The program's one multiplayer endpoint: it owns the network connection, hears of connections coming
// and going, keeps a record per player (by name) and the sessions as the lobby sees them, sends
// messages in their envelope, and decodes, checks and dispatches what arrives. Received messages wait
// in the list of the thread that pumps them: a session's, or the default list of the main thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "MPLR/BattlesetInfo.h"
#include "MPLR/ClientData.h"
#include "MPLR/MessageBase.h"
#include "common/ListOf.h"
#include "zephlib/MPCriticalSection.h"
#include "zephlib/NetworkSubscriber.h"

class INetwork;
class ServerSession;
class Session;

/// Walks the players map in name order and holds the players lock from its making to its end, so the
/// records it reaches stay put meanwhile. Handed out positioned; deleting it releases the lock.
class ClientDataIterator {
public:
    using Map = std::map<std::string, std::unique_ptr<ClientData>>;
    ClientDataIterator(MPCriticalSection& lock, Map& players) : m_guard(lock), m_players(players), m_at(players.begin()) {}
    ClientDataIterator(const ClientDataIterator&) = delete;
    ClientDataIterator& operator=(const ClientDataIterator&) = delete;
    /// The record it stands on, null at the end.
    ClientData* Get() const { return m_at != m_players.end() ? m_at->second.get() : nullptr; }
    bool AtEnd() const { return m_at == m_players.end(); }
    void Next()
    {
        if (m_at != m_players.end()) ++m_at;
    }
    /// Stands on that player, or at the end.
    void Seek(const std::string& name) { m_at = m_players.find(name); }

private:
    ThreadSafe m_guard;
    Map& m_players;
    Map::iterator m_at;
};

class MessageQueue : public NetworkSubscriber {
public:
    struct Settings {
        std::string ownName;
        std::string port;
        /// Empty: a listening server.
        std::string host;
        /// Folder of the multiplayer logs; empty = logging off.
        std::string logFolder;
        /// The scenario folder the catalogue is built from (ending in '/'; empty: no catalogue) and the
        /// "LoadList" patterns.
        std::string scenarioDir;
        std::string loadList = "*.*";
        /// The "SaveGameList" setting: the saved games' extension is its text from the first '.' to the
        /// first ','.
        std::string saveGameList = ".SAV";
        /// Most sessions at once.
        std::uint32_t maxSessions = 32;
        /// Milliseconds a session's member may leave an update unacknowledged.
        std::uint32_t updateTimeout_ms = 30000;
        /// The server's admission: most connections at once, and how long one may stay without a player
        /// name (ms) before it is closed.
        std::size_t maxConnections = 64;
        int nameTimeout_ms = 10000;
        /// A network to use instead of creating one (tests); not released by the queue.
        INetwork* network = nullptr;
        /// "MPStateDir": where the world is written after each update ("<session>.<k>.SAV" on the
        /// server, "<player>.<k>.SAV" on a client); empty: nowhere.
        std::string stateDir;
        /// "MPWorkerHoldFile" (tests): while this file exists the database read waits between lists.
        std::string workerHoldFile;
    };
    /// Counts of what arrived and was not carried out.
    struct Counters {
        std::atomic<std::uint64_t> invalidType{0}, badBody{0}, refused{0}, badEnvelope{0}, sendFailures{0};
    };

    /// Creates the network endpoint (TCPexception passes out), registers the server's own entry (on the
    /// next pump of the calling thread's list) and builds nothing else.
    explicit MessageQueue(Settings settings);
    ~MessageQueue() override;
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    /// The program's queue, or null.
    static MessageQueue* Get();

    /// The own name (the server may rename a client while it runs).
    std::string OwnName() const;
    INetwork* Network() const { return m_network; }
    Counters& Counts() { return m_counters; }
    /// The latest problems reported about received messages (newest last, at most 100).
    std::vector<std::string> Problems();

    // Sending. The envelope carries the own name and the next serial. No destination means the calling
    // thread's session (PostSimMessage) or every connection. A send to a player who is gone, or that the
    // network refuses 51 times, is logged and dropped: false.
    bool PostControlMessage(const MessageBase& message, const std::string& destination = {});
    bool PostSimMessage(const MessageBase& message, const std::string& destination = {});
    /// The serial the next send carries.
    std::uint32_t Serial() const { return m_serial.load(); }

    // Receiving.
    /// Turns one payload from connection `from` into a message on `list`, or logs, counts and drops it.
    void DecodeMessage(const char* payload, std::uint32_t length, const std::string& from, ListOf<MessageBase>& list);
    /// Executes and deletes the first message of the list; false when it was empty.
    bool DispatchNextMessage(ListOf<MessageBase>& list);
    /// Receives and dispatches everything waiting for the calling thread (its session's group, or the
    /// default group; a session's thread at most 64 messages a pump). Returns whether anything was done.
    bool ProcessNetworkMessages();
    /// The calling thread's list takes the message and runs it on its next pump.
    void QueueLocalMessage(MessageBase* message);
    ListOf<MessageBase>& DefaultList() { return m_defaultList; }
    /// Waits until a frame arrives or the time is up.
    void WaitForArrivals(int timeout_ms);

    /// One statement to the calling thread's session log, or this queue's log; nothing when logging is off.
    void WriteMPLog(const std::string& text);
    /// Whether WriteMPLog on the calling thread writes anything (the logs are off by default).
    bool MPLogKept();
    /// The chat log of the calling thread's session (nothing on the server's main thread); on a client,
    /// the chat log of the session it plays in.
    void WriteChatLog(const std::string& text);
    /// A client's chat log for the session it joined (named as the server names its own), while
    /// multiplayer logging is on; closed when the session goes.
    void OpenClientChatLog(const std::string& sessionName);
    void CloseClientChatLog();
    const std::string& LogName() const { return m_logName; }

    // Players. Callers that walk or change records take PlayersLock() (re-entrant); the lock order is the
    // players lock, then the session-info lock, then the session map lock.
    MPCriticalSection& PlayersLock() { return m_playersLock; }
    /// The record of that player, or null; only while PlayersLock() is held.
    ClientData* FindPlayer(const std::string& name);
    std::map<std::string, std::unique_ptr<ClientData>>& Players() { return m_players; }
    std::vector<ClientData> PlayersSnapshot();
    /// At the first player (name order).
    std::unique_ptr<ClientDataIterator> GetAllPlayers();
    /// At the first player of the calling thread's session who plays that side, or at the end (always
    /// at the end on a thread without a session).
    std::unique_ptr<ClientDataIterator> FindSessionClientBySide(std::uint16_t sideId);
    /// The option word of the player of that side in the calling thread's session; 0xFFFF when nobody
    /// plays it there (and on a thread without a session).
    std::uint16_t GetSideClientOptions(std::uint16_t sideId);
    /// The name (at most 31 characters) of the player of that side in the calling thread's session;
    /// false when nobody plays it.
    bool GetSideClientName(std::uint16_t sideId, std::string& name);
    /// Registers a player (the server's own entry when the name is the own name).
    ClientData* RegisterPlayer(const std::string& name);
    void RemovePlayer(const std::string& name, bool connectionGone);
    /// Moves a player into a session (not a running one) or, with 0, out of every session; false when
    /// nothing changed.
    bool SetClientSession(const std::string& name, std::uint32_t sessionId);
    void SetController(const std::string& name);
    /// The server's own entry takes the option flags and alert categories (with a side in the calling
    /// thread's game, its bit 0x04 follows the side) and everyone hears of it.
    void SetOwnClientOptions(std::uint16_t optionFlags, std::uint16_t alertCategories);
    /// The server's own entry asks for a compression (its game's dialogs slow it down); the calling
    /// thread's session settles its compression again.
    void SetClientTimeCompression(std::uint16_t compression);
    /// A staff alert of the calling thread's game goes to the players of the session who play the side
    /// (every player of the session for side 0; for side 0 with a network, the players of its members'
    /// sides, once each), each alone.
    void SendStaffAlert(const std::string& text, std::uint16_t networkId, std::uint16_t sideId, std::uint32_t value,
                        std::uint16_t category, std::uint8_t unitLetter);
    /// A rearm's reload dialog for the players of the calling thread's game who play the receiver's
    /// side (message 25 with the two unit ids); false when no connected player plays it.
    bool SendReloadDialog(std::uint16_t receiverId, std::uint16_t sourceId, std::uint16_t sideId);
    /// Whether `name` controls session `sessionId`.
    bool IsController(const std::string& name, std::uint32_t sessionId);

    // Sessions as the lobby sees them.
    void UpdateSessionInfo(const SessionInfo& info);
    std::vector<SessionInfo> SessionInfos();
    bool FindSessionInfo(std::uint32_t id, SessionInfo& out);
    /// Creates a session (name made unique); 0 when the name is not usable or the cap is reached.
    std::uint32_t CreateSession(const std::string& requested);
    ServerSession* FindSession(std::uint32_t id);
    /// The calling thread's session, or null.
    static ServerSession* GetCurrentSession();
    /// Sets the state of the calling thread's session (announced when it changes).
    void SetSessionState(std::uint32_t state);
    /// The acknowledgement watchdog of session `s` at clock `now_ms` (its thread, between two updates):
    /// true when no update awaits or every member acknowledged it (the update number then advances,
    /// 0xFFFFFFFF to 1); false while a member is late. A member late past the update time-out goes back
    /// to the lobby, the game is saved, and the message log and the multiplayer log say so. Members with
    /// status bit 0x20 never hold the session back.
    bool WaitForClientAcks(ServerSession& s, std::uint64_t now_ms);
    /// The compression the members of session `sessionId` settle on: the smallest asked for by those
    /// who play (neither bit 0x20, 0x02 nor 0x10), else what its watching controller asks for, else 1.
    static std::uint16_t SettleTimeCompression(const std::vector<ClientData>& players, std::uint32_t sessionId);
    /// Settles the compression of `s` (null: the calling thread's session).
    void EvaluateSessionTimeCompression(ServerSession* s = nullptr);
    /// Deletes one session whose thread has ended; true when one was reaped.
    bool ReapFinishedSessions();
    std::size_t SessionCount();

    /// The scenario folder (ends in '/'; empty without a catalogue).
    const std::string& ScenarioDir() const { return m_settings.scenarioDir; }
    const std::string& StateDir() const { return m_settings.stateDir; }
    const std::string& WorkerHoldFile() const { return m_settings.workerHoldFile; }
    /// After update `update`: the game written as "<name>.<update>.SAV" into the state folder (when
    /// one is set), through a temporary file; false when it could not be written (logged, the game goes
    /// on).
    bool WriteStateFile(Session& game, const std::string& name, std::uint32_t update);
    /// Where session `sessionName` saves its game next: the scenario folder, the name, the first free
    /// number of three digits or more, the saved games' extension; empty (told in the message log) when
    /// the path would be longer than 254 characters.
    std::string SaveGamePath(const std::string& sessionName);

    // Catalogue and database image.
    BattlesetInfoList CatalogueCopy();
    /// Whether the catalogue has battleset `battleset` and (unless `scenario` is negative) that scenario
    /// in it; the scenario's entry goes to `entry` when given.
    bool CatalogueEntry(std::uint32_t battleset, std::int32_t scenario, ScenarioInfo* entry);
    void SetCatalogue(BattlesetInfoList list);
    /// A game the server just saved joins category 1 and every connection hears of it.
    void AddSaveGame(const std::string& path);
    /// Category 1 takes the entry when it exists.
    void AddSavedGameEntry(std::uint32_t key, const ScenarioInfo& entry);
    /// Chunk `index` of the platform database image (built once, by the builder given here).
    std::string AnnexChunk(std::uint32_t index, bool& last);
    void SetAnnexImageBuilder(std::function<std::string()> builder);

    // ---- The client's form: a queue whose settings name a host. ----
    bool IsClient() const { return !m_settings.host.empty(); }
    /// Players enter through MsgNewPlayer: a name already present keeps its record (the new one is
    /// freed). Returns whether it was entered.
    bool AddPlayer(std::unique_ptr<ClientData> record);
    /// Enters, replaces or (state 5 of a known id) removes one session; the current one takes its state.
    void StoreSessionInfo(const SessionInfo& info);
    std::uint16_t GetOwnSideId();
    /// The own record is missing or watches without a side (status 0x10).
    bool IsOwnSpectator();
    bool IsOwnPlayerController();
    /// 0 when the own record is missing.
    std::uint16_t GetOwnRequestedTimeCompression();
    /// Stores the own requested compression and sends the own record; nothing without one.
    bool SendClientStatus(std::uint16_t timeCompression);
    /// Gives a player a side (0x10 set for side 0 unless umpire) and sends the record; nothing for a
    /// name not in the players map.
    bool SetPlayerSide(std::uint16_t sideId, const std::string& playerName);
    /// 0: back to the lobby.
    bool SendClientJoinSession(std::uint32_t sessionId);
    /// The client Session's transfers: the update it expects next (acknowledgements advance it, never
    /// to 0) and the chunk counters of the start data (48) and of the update being fetched (49).
    std::atomic<std::uint32_t> expectedUpdate{1}, scenarioChunkCounter{0}, updateChunkCounter{0};
    /// A stream the server sends in chunks (MPLR/ClientTransfer): open from its first chunk, its bytes
    /// so far.
    struct ClientReceive {
        bool open = false;
        std::string bytes;
    };
    ClientReceive annexReceive, scenarioReceive, updateReceive;
    /// The current Session's world was read from its start data (or a recording's).
    bool sessionBegun = false;
    /// The results say the game ended before its time unless the server ended it (message 10); set
    /// again at every start.
    std::atomic<bool> scenarioTerminatedEarly{true};
    /// The last database chunk (47) asked for.
    std::atomic<std::uint32_t> annexChunkCounter{0};
    /// A new or closed Session: its start data and updates start over, update 1 expected.
    void ResetSessionTransfers();
    /// The connection ended or began again: the database stream too.
    void ResetTransfers();
    /// The client's Session goes (its world and windows), with its transfers and its id: the server has
    /// the player in the lobby by now.
    void DiscardSession();
    /// What the server sent cannot be used: the player reads the message type and the reason (staff
    /// window, message log, after-action log), the game's world closes and the connection ends cleanly,
    /// leaving Reconnect to the player.
    void ServerFault(int type, const std::string& reason);
    /// The battleset and scenario chosen in the lobby (-1: none).
    std::int32_t SelectedBattleset() const { return m_selectedBattleset.load(); }
    std::int32_t SelectedScenario() const { return m_selectedScenario.load(); }
    void SetSelectedBattleset(std::int32_t id) { m_selectedBattleset = id; }
    void SetSelectedScenario(std::int32_t id) { m_selectedScenario = id; }
    /// The server's session id of the current client Session (0 without one).
    std::uint32_t ClientSessionId() const { return m_clientSessionId; }
    /// Whether the connection is up (a client after an own disconnect is not).
    bool Connected() const { return m_network != nullptr && !m_disconnectPending.load(); }
    /// Connects again under the configured name after an own disconnect: the roster and the sessions
    /// start empty. False (and still disconnected) when the server cannot be reached.
    bool Reconnect();
    /// Ends the connection because of `reason` (a damaged message, a failed send): logged, then handled
    /// on the next pump like a departure.
    void DisconnectBecause(const std::string& reason);
    /// Once set, a drain stops after the message at hand.
    std::atomic<bool> networkStop{false};
    /// The notices shown to the player so far (oldest first, at most 100).
    std::vector<std::string> Notices();
    /// How many pumps ran (the loop tests count them).
    std::uint64_t PumpCount() const { return m_pumps.load(); }

    /// Called whenever the player list or a session changed (the status window's refresh flag).
    std::atomic<bool> statusChanged{true};

    // NetworkSubscriber.
    void OnJoined(const std::string& name) override;
    void OnLeft(const std::string& name) override;
    void OnRenamed(const std::string& oldName, const std::string& newName) override;
    void OnMessage() override;
    /// The server admits a connection's name as a new player's (and registers it) unless it is unusable,
    /// too long, "default", the server's own, a session's or a connected player's.
    bool AdmitName(const std::string& name, std::string& why) override;
    /// What the network end refused goes to the server's log, its multiplayer log and its message log.
    void OnRefused(const std::string& what) override;

private:
    bool ProcessClientMessages();
    void DecodeOnClient(const char* payload, std::uint32_t length, ByteReader& r, std::uint32_t type);
    void SetClientSessionOnClient(ClientData& d, std::uint32_t sessionId);
    /// Whether the comings and goings of session `sessionId` are shown: always in the lobby, in a game
    /// only its own session's.
    bool ConcernsOwnGame(std::uint32_t sessionId) const;
    void AnnounceSessionJoin(std::uint32_t sessionId, const std::string& name);
    void AnnounceSessionLeave(std::uint32_t sessionId, const std::string& name);
    /// The player sees it: queued from any thread, shown by the next pump; an alert also opens a staff
    /// window with the alert sound.
    void QueueNotice(const std::string& text, bool alert = false);
    void ShowQueuedNotices();
    /// While the worker reads the database, moves what must wait for it to the held list.
    void HoldWhileWorkerReads();
    /// Kept in the notice list, then shown: an alert as a staff alert, else a message log line.
    void ShowNotice(const std::string& text, bool alert);
    /// The own disconnect: told once, the client Session closed, the endpoint released (main thread).
    void FinishDisconnect();
    void RefreshLobbyPlayers();
    friend class MsgClientStatusChange;
    bool Send(const MessageBase& message, const std::string& destination, bool control);
    std::string MakeLogName() const;
    /// Debug log, the multiplayer log, and the problem list; never a window.
    void ReportProblem(const std::string& text);
    void LeaveSession(const std::string& name, std::uint32_t sessionId, bool connectionGone);
    /// The session's own thread saves its game on its next pump.
    void QueueSave(ServerSession& s);
    void JoinSession(std::uint32_t sessionId, const std::string& name);
    /// Whether a session (announced or being made) has that name.
    bool IsSessionName(const std::string& name);

    Settings m_settings;
    INetwork* m_network = nullptr;
    bool m_ownsNetwork = false;
    std::string m_logName;
    std::atomic<std::uint32_t> m_serial{0};
    Counters m_counters;

    MPCriticalSection m_playersLock;
    std::map<std::string, std::unique_ptr<ClientData>> m_players;
    ListOf<MessageBase> m_defaultList;

    MPCriticalSection m_sessionInfoLock;
    std::map<std::uint16_t, SessionInfo> m_sessionInfos;

    MPCriticalSection m_sessionMapLock;  // innermost
    std::map<std::uint32_t, std::unique_ptr<ServerSession>> m_sessions;
    std::atomic<bool> m_stateFileFailed{false};  // a state file was not written: the debug log knows
    std::uint32_t m_nextSessionId = 1;
    std::atomic<std::uint32_t> m_finished{0};
    friend class ServerSession;

    std::mutex m_catalogueLock;
    BattlesetInfoList m_catalogue;
    std::mutex m_annexLock;
    std::function<std::string()> m_annexBuilder;
    std::unique_ptr<std::string> m_annexImage;

    std::mutex m_arrivalLock;
    std::condition_variable m_arrival;
    std::uint64_t m_arrivals = 0;
    std::atomic<bool> m_closing{false};
    std::mutex m_problemLock;
    std::vector<std::string> m_problems;
    std::mutex m_refusalLock;
    std::chrono::steady_clock::time_point m_lastRefusalShown{};
    std::uint64_t m_refusalsUnshown = 0;

    // The client's form.
    mutable std::mutex m_nameLock;  // the own name: OnRenamed writes it on the receive thread
    std::uint32_t m_clientSessionId = 0;
    std::string m_clientChatLog;
    std::atomic<std::int32_t> m_selectedBattleset{-1}, m_selectedScenario{-1};
    bool m_resultsPending = false;
    /// The own player left its game while the players lock was held: the game goes once it is let go
    /// (closing windows takes the interface lock, which is never taken inside the players lock).
    bool m_discardPending = false;
    std::atomic<bool> m_disconnectPending{false};
    bool m_disconnectTold = false;
    /// Faults found while a world was open, shown once the world (and its windows) has closed.
    std::vector<std::string> m_pendingFaults;
    std::atomic<std::uint64_t> m_pumps{0};
    std::mutex m_noticeLock;
    std::vector<std::pair<std::string, bool>> m_queuedNotices;
    std::vector<std::string> m_notices;
    // Messages that read the database or the world wait here, in order, while the worker reads it.
    ListOf<MessageBase> m_heldList;
    // The server lists everyone to a newcomer and ends the list with the first database chunk; only
    // players announced after it are new arrivals.
    bool m_rosterListed = false;
};
