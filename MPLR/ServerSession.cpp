#include "MPLR/ServerSession.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "Arena/Arena.h"
#include "Arena/GameFile.h"
#include "Arena/Session.h"
#include "Arena/SessionFinder.h"
#include "Arena/SessionNames.h"
#include "MISSION/MissionRec.h"
#include "MPLR/MessageQueue.h"
#include "MPLR/Messages.h"
#include "common/GameErrors.h"
#include "scenario/Side.h"
#include "platform/Paths.h"
#include "zephlib/Logger.h"
#include "zephlib/MPCriticalSection.h"

namespace mplr {
ServerSession*& ThreadSession();
}

namespace {
std::uint64_t ClockMs()
{
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Runs on the session's own thread: the world is touched there only.
class MsgSideMissionFlag : public MessageBase {
public:
    MsgSideMissionFlag(std::uint16_t side, bool on) : m_side(side), m_on(on) {}
    int GetType() const override { return 4; }
    void Read(ByteReader&) override {}
    void Write(ByteWriter&) const override {}
    void Execute(MessageQueue& queue) override
    {
        if (ServerSession* s = MessageQueue::GetCurrentSession()) s->SetSideMissionFlag(m_side, m_on);
        (void)queue;
    }

private:
    std::uint16_t m_side;
    bool m_on;
};
}  // namespace

ServerSession::ServerSession(MessageQueue& queue, std::uint32_t id, std::string name)
    : timeCompressionState(TimeCompression()), m_queue(queue), m_id(id), m_name(std::move(name))
{
}

ServerSession::~ServerSession()
{
    stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (!m_eventLog.empty()) Logger::Release(m_eventLog);
    if (!m_chatLog.empty()) Logger::Release(m_chatLog);
}

void ServerSession::SetLogNames(std::string eventLog, std::string chatLog)
{
    m_eventLog = std::move(eventLog);
    m_chatLog = std::move(chatLog);
    if (!m_eventLog.empty()) Logger::InitializeTextLog(m_eventLog);
    if (!m_chatLog.empty()) Logger::InitializeTextLog(m_chatLog);
}

void ServerSession::SetGame(std::unique_ptr<Session> game) { m_game = std::move(game); }

bool ServerSession::LoadGame(const std::string& path, std::string& error)
{
    // The game before goes first, with the sets it made: the new one is read as this thread's current
    // game.
    m_game.reset();
    parameterSets.Clear();
    idSets.Clear();
    lastUpdate.clear();
    renamed.clear();
    auto game = std::make_unique<Session>();
    Session& raw = *game;
    m_game = std::move(game);
    // The hosted game's recording, autosave and sonar log are named after this session.
    NameSessionOutputFiles(raw, m_name.substr(0, MessageBase::kMaxName));
    if (!LoadHostedGame(raw, path, error)) {
        m_game.reset();
        return false;
    }
    return true;
}

bool ServerSession::OpenReplay(const std::string& path, std::string& error)
{
    m_game.reset();
    parameterSets.Clear();
    idSets.Clear();
    lastUpdate.clear();
    renamed.clear();
    m_game = std::make_unique<Session>();
    if (!m_game->OpenReplay(path, error)) {
        m_game.reset();
        return false;
    }
    return true;
}

bool ServerSession::SetPlayback(std::uint8_t command, std::uint8_t direction)
{
    Session* game = m_game.get();
    if (game == nullptr || !game->arena || !game->replayPlayback) return false;
    const bool forward = direction == 1;
    switch (command) {
    case 0:
        if (direction == 1) game->RunPlaybackCommand(Session::PlaybackCommand::Pause);
        break;
    case 1: game->RunPlaybackCommand(forward ? Session::PlaybackCommand::ForwardStep : Session::PlaybackCommand::BackStep); break;
    case 2: game->RunPlaybackCommand(forward ? Session::PlaybackCommand::Play : Session::PlaybackCommand::Reverse); break;
    case 3: game->RunPlaybackCommand(forward ? Session::PlaybackCommand::FastForward : Session::PlaybackCommand::Rewind); break;
    case 4:
        // Seeks to the session's target at once; the recording's end stops it there, paused.
        game->playbackDirection = forward ? 1 : 0;
        game->playbackMode = Session::PlaybackMode::Seek;
        game->Cycle(Arena::MonotonicMs());
        break;
    default: break;
    }
    return true;
}

void ServerSession::SetSideMissionFlag(std::uint16_t sideId, bool on)
{
    if (mplr::ThreadSession() != this) {
        m_messages.Append(new MsgSideMissionFlag(sideId, on));
        m_queue.OnMessage();
        return;
    }
    if (!m_game || !m_game->arena) return;
    Side* side = m_game->arena->Sides().Find(sideId);
    if (side == nullptr) return;
    MissionRecList& missions = side->operations.Missions();
    for (MissionRec* m = missions.First(); m != nullptr; m = MissionRecList::Next(m)) {
        if (on) m->flags.SetBits(MissionRec::kWeaponsFree);
        else m->flags.ClearBits(~MissionRec::kWeaponsFree);
    }
}

ViewFlags* ServerSession::CurrentViewFlags()
{
    ServerSession* s = mplr::ThreadSession();
    return s != nullptr ? &s->viewFlags : nullptr;
}

Session* ServerSession::CurrentGame()
{
    const ServerSession* s = mplr::ThreadSession();
    return s != nullptr ? s->Game() : nullptr;
}

WorldIdSets* ServerSession::CurrentIdSets()
{
    ServerSession* s = mplr::ThreadSession();
    return s != nullptr ? &s->idSets : nullptr;
}

PropertySetRegister* ServerSession::CurrentParameterSets()
{
    ServerSession* s = mplr::ThreadSession();
    return s != nullptr ? &s->parameterSets : nullptr;
}

TimeCompressionState* ServerSession::CurrentTimeCompression()
{
    ServerSession* s = mplr::ThreadSession();
    return s != nullptr ? &s->timeCompressionState : nullptr;
}

void ServerSession::KeepGamesApart()
{
    FindSessionsBy(CurrentGame);
    // Show All and scenario loading belong to each hosted game: the server's own screen keeps its own.
    SetViewFlagsSource(CurrentViewFlags);
    SetWorldIdSetsSource(CurrentIdSets);
    SetPropertySetScope(CurrentParameterSets);
    SetTimeCompressionSource(CurrentTimeCompression);
}

bool ServerSession::MayPace(Session& game)
{
    ServerSession* s = mplr::ThreadSession();
    if (s == nullptr || s->Game() != &game || s->state.load() != 4) return true;
    return s->m_queue.WaitForClientAcks(*s, ClockMs());
}

void ServerSession::Paced(Session& game)
{
    ServerSession* s = mplr::ThreadSession();
    if (s == nullptr || s->Game() != &game || s->state.load() != 4 || !game.arena) return;
    s->SendUpdate(game);
}

void ServerSession::SendUpdate(Session& game)
{
    ByteWriter w;
    w.u32(updateNumber.load());
    // What changed for the clients since the last update; a world that cannot write it sends nothing,
    // and the next step tries again under the same number.
    if (!game.arena->WriteCycleUpdate(w)) {
        m_queue.WriteMPLog("Session " + m_name + ": update " + std::to_string(updateNumber.load()) + " not written: " + w.Error() + "\n");
        return;
    }
    // Renames follow the world's records only when there are some: an update without is the world's alone.
    if (!renamed.empty()) {
        ThreadSafe guard(game.WorldLock());
        WriteRenames(*game.arena, renamed, w);
        renamed.clear();
    }
    lastUpdate = w.Data();
    m_queue.WriteStateFile(game, m_name, updateNumber.load());
    bool last = false;
    ChunkMessage update(1);
    update.chunk = GetBlobChunk(lastUpdate, 0, last);
    update.last = last ? 1 : 0;
    awaitingAcks = true;
    m_queue.PostSimMessage(update);
}

void ServerSession::MarkRenamed(const RenameMark& mark)
{
    if (std::find(renamed.begin(), renamed.end(), mark) == renamed.end()) renamed.push_back(mark);
}

void ServerSession::Start()
{
    m_thread = std::thread([this] { Run(); });
}

bool ServerSession::StepGame()
{
    Session* game = m_game.get();
    if (game != nullptr && game->arena && game->replayPlayback) {
        // A replay reads its frames as its controller steers it; only fast play goes on without a wait.
        // The session is sent what the frames changed once it acknowledged the last update; meanwhile
        // the replay holds.
        if (!m_queue.WaitForClientAcks(*this, ClockMs())) return true;
        if (game->replayFramesPlayed != sentReplayFrames && !lastUpdate.empty()) {
            sentReplayFrames = game->replayFramesPlayed;
            SendUpdate(*game);
            return true;
        }
        game->Cycle(Arena::MonotonicMs());
        return game->playbackMode != Session::PlaybackMode::Fast && game->replayFramesPlayed == sentReplayFrames;
    }
    if (game == nullptr || !game->arena || state.load() != 4) return true;
    // The pace the players settled on reaches the world between two steps.
    if (compressionSettled.exchange(false)) game->arena->SetTimeCompression(timeCompression.load());
    game->Cycle(Arena::MonotonicMs());
    ++cycleCount;
    if (!pendingSave.empty() && game->arena && game->arena->PendingSavePath().empty()) {
        const std::string written = SavedGameName(pendingSave);
        pendingSave.clear();
        std::error_code ec;
        if (std::filesystem::is_regular_file(written, ec)) {
            m_queue.AddSaveGame(written);
        } else {
            // The one who asked for the save hears that it failed.
            const std::string text = "Save attempt failed, HD full or Session name invalid as file name";
            m_queue.WriteMPLog("Session " + m_name + ": " + text + " (" + written + ")\n");
            std::string controller;
            for (const ClientData& d : m_queue.PlayersSnapshot())
                if (d.sessionId == m_id && (d.status & ClientData::kController) != 0) controller = d.name;
            if (!controller.empty()) m_queue.PostControlMessage(MsgStaffMessage(0, text, 0, 0x100, 0), controller);
        }
    }
    // Still at the pacing step: waiting for the clock or for acknowledgements.
    return game->arena && game->arena->GetPhase() == Arena::kPacing;
}

void ServerSession::Run()
{
    mplr::ThreadSession() = this;
    while (!stop.load()) {
        const bool idle = StepGame();
        // The orders of the session's players run here, between two steps. A game that waits for the
        // clock or for acknowledgements sleeps until something arrives, or 10 ms for the clock and the
        // watchdog (waking every millisecond cost a few per cent of a core per waiting session); one at
        // work goes on at once; a session without a running game waits longer.
        const bool running = m_game && state.load() == 4;
        if (!m_queue.ProcessNetworkMessages() && idle) m_queue.WaitForArrivals(running ? 10 : 20);
    }
    // The game goes with its thread, seen as this thread's own while it is torn down, and its sets with it.
    m_game.reset();
    parameterSets.Clear();
    mplr::ThreadSession() = nullptr;
    finished = true;
    ++m_queue.m_finished;
}
