#pragma once
// A hosted game as the server's lobby runs it: an id, a unique name, a state the lobby announces, its own
// list of received messages and its own thread. The thread loads the game its controller chose, runs its
// world once it has begun (each paced second, once every member acknowledged the last update, the next
// one goes to the session) and pumps the session's network group between two steps, until the stop flag
// is set.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include <thread>

#include "Arena/TimeCompression.h"
#include "MPLR/MessageBase.h"
#include "MPLR/Renames.h"
#include "common/ListOf.h"
#include "common/PropertySetManager.h"
#include "common/WorldIdSets.h"
#include "gameui/SideSelection.h"

class MessageQueue;
class Session;

class ServerSession {
public:
    ServerSession(MessageQueue& queue, std::uint32_t id, std::string name);
    /// Stops and joins the thread.
    ~ServerSession();
    ServerSession(const ServerSession&) = delete;
    ServerSession& operator=(const ServerSession&) = delete;

    void Start();
    /// The game this session hosts (null until one is loaded). Given before Start or by its own thread;
    /// the thread deletes it when it ends.
    Session* Game() const { return m_game.get(); }
    void SetGame(std::unique_ptr<Session> game);
    /// The session's thread: a new game read from `path` (the one before goes); false with the reason,
    /// and no game, when the file is refused.
    bool LoadGame(const std::string& path, std::string& error);
    /// The session watches the recording at `path` in a new game, paused at its first frame; false with
    /// the reason in `error` (the game before is gone either way).
    bool OpenReplay(const std::string& path, std::string& error);
    /// The replay commands of message 50: 1 one frame now in the direction, 2 and 3 play or play fast in
    /// it, 0 with direction 1 pauses; others (a seek names no target here) do nothing. False when the
    /// session replays nothing.
    bool SetPlayback(std::uint8_t command, std::uint8_t direction);
    /// Every mission of the side gets flag bit 31 set (`on`) or cleared; from another thread the session's
    /// own thread does it on its next pump.
    void SetSideMissionFlag(std::uint16_t sideId, bool on);
    /// The server build's pacing of a hosted game's tick (Arena/ServerPacing.h).
    static bool MayPace(Session& game);
    static void Paced(Session& game);
    /// The Show All and scenario-loading flags of the calling thread's session; null off session threads.
    static ViewFlags* CurrentViewFlags();
    /// The calling thread's hosted game: null off session threads. The server's shared game code finds
    /// its current session through this.
    static Session* CurrentGame();
    /// What a hosted game changes that the game program keeps program-wide, kept per session: the world
    /// id sets, the property sets and the dial state of the calling thread's session (null off session
    /// threads).
    static WorldIdSets* CurrentIdSets();
    static PropertySetRegister* CurrentParameterSets();
    static TimeCompressionState* CurrentTimeCompression();
    /// Makes shared game code find each of those (and the game, its view flags) through the calling
    /// thread's session: the server's start-up calls it once.
    static void KeepGamesApart();
    std::uint32_t Id() const { return m_id; }
    const std::string& Name() const { return m_name; }
    ListOf<MessageBase>& Messages() { return m_messages; }
    const std::string& EventLogName() const { return m_eventLog; }
    const std::string& ChatLogName() const { return m_chatLog; }
    void SetLogNames(std::string eventLog, std::string chatLog);

    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
    std::atomic<std::uint32_t> state{1};
    std::atomic<std::uint32_t> cycleCount{0};

    // The acknowledgement watchdog (the session's thread; MessageQueue::WaitForClientAcks): the update
    // being sent or awaiting acknowledgement (never 0), whether one awaits, and when the wait began
    // (clock milliseconds, 0 = not waiting).
    std::atomic<std::uint32_t> updateNumber{1};
    bool awaitingAcks = false;
    std::uint64_t waitStart_ms = 0;
    /// The catalogue keys the session's controller chose (the session's thread; -1 = none).
    std::atomic<std::int32_t> selectedBattleset{-1};
    std::atomic<std::int32_t> selectedScenario{-1};
    /// The time compression the session's players settle on (0 until first settled).
    std::atomic<std::uint16_t> timeCompression{0};
    /// Whether timeCompression was settled since the world last took it.
    std::atomic<bool> compressionSettled{false};

    // The session's thread only.
    /// The block clients fetch in chunks: the start data from the game's start, then each update.
    std::string lastUpdate;
    std::uint16_t difficultyFlags = 0;
    /// A save the running world writes at its next pacing step; the catalogue hears of it then.
    std::string pendingSave;
    /// The session's own view flags (its thread's).
    ViewFlags viewFlags;
    /// The world id sets and the property sets of the game it hosts (its thread's); a new game starts
    /// them afresh.
    WorldIdSets idSets;
    PropertySetRegister parameterSets;
    /// The dial state its game reads and writes (from the program's when made).
    TimeCompressionState timeCompressionState;
    /// Replenishment pairs whose reload dialog went to a side's players: side, receiver, source.
    std::vector<std::array<std::uint16_t, 3>> offeredReloads;
    /// How many frames the replay had played when the session last heard of it.
    std::uint32_t sentReplayFrames = 0;
    /// Groups and points renamed since the last update, each once: the next update carries their names.
    std::vector<RenameMark> renamed;
    void MarkRenamed(const RenameMark& mark);
    /// Writes the game's changes (then the renames) as the next update, keeps it as the block clients
    /// fetch, sends its first chunk to the session and awaits the acknowledgements (the session's thread).
    void SendUpdate(Session& game);

private:
    void Run();
    /// One step of a running game; true when there is none or it waits at its pacing step.
    bool StepGame();

    MessageQueue& m_queue;
    const std::uint32_t m_id;
    const std::string m_name;
    std::string m_eventLog;
    std::string m_chatLog;
    ListOf<MessageBase> m_messages;
    std::unique_ptr<Session> m_game;
    std::thread m_thread;
};
