// The client's receive streams (database, start data, updates), their readers, and the worker thread
// the database is read on.
#include "MPLR/ClientTransfer.h"
#include "MPLR/GameEventSender.h"

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Unit.h"
#include "Arena/GameFile.h"
#include "Arena/GameSettings.h"
#include "Arena/MainLoop.h"
#include "Arena/Session.h"
#include "Arena/UserOptions.h"
#include "Map/MapKeyCommand.h"
#include "MPLR/ChatWindow.h"
#include "MPLR/Lobby.h"
#include "MPLR/MessageQueue.h"
#include "MPLR/Messages.h"
#include "MPLR/ModalNotifier.h"
#include "MPLR/Renames.h"
#include "annex/AnnexLists.h"
#include "annex/DiskAnnexLists.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "gameui/InterfaceSection.h"
#include "gameui/MenuBar.h"
#include "gameui/OrderOfBattleWindow.h"
#include "gameui/ApplicationClose.h"
#include "navigation/PathOrders.h"
#include "gameui/RefreshView.h"
#include "gameui/SideSelection.h"
#include "gameui/UserEventQueue.h"
#include "navigation/PathPoint.h"
#include "platform/Thread.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "scenario/VictoryHooks.h"
#include "zephlib/Logger.h"
#include "uikit/ScreenRefresh.h"

namespace mplr {
namespace {

std::atomic<bool> g_workerReading{false};
std::uint64_t g_maxStream = kMaxReceiveStream;

struct Kind {
    MessageQueue::ClientReceive& stream;
    std::atomic<std::uint32_t>& counter;
};

Kind KindOf(MessageQueue& queue, int type)
{
    if (type == 44) return {queue.annexReceive, queue.annexChunkCounter};
    if (type == 3) return {queue.scenarioReceive, queue.scenarioChunkCounter};
    return {queue.updateReceive, queue.updateChunkCounter};
}

/// The world the current Session plays, or null.
Arena* SessionWorld()
{
    Session* s = CurrentSession();
    return s != nullptr ? s->arena.get() : nullptr;
}

/// The position of the selected waypoint of the displayed path copy; invalid without one.
LatLonPoint SelectedWaypointPosition()
{
    const PathPoint* current = EditedPathCurrent();
    if (EditedPathHead() == nullptr || current == nullptr) return LatLonPoint();
    return LatLonPoint(current->location.latitude.Get(), current->location.longitude.Get());
}

/// Whether the displayed copy still shows the unit's path point for point.
bool CopyShowsPath(const PathPoint* copy, const Unit& unit)
{
    const PathPoint* p = const_cast<Unit&>(unit).path.First();
    for (; copy != nullptr && p != nullptr; copy = copy->Next(), p = p->Next())
        if (copy->location.latitude.Get() != p->location.latitude.Get() ||
            copy->location.longitude.Get() != p->location.longitude.Get())
            return false;
    return copy == nullptr && p == nullptr;
}

/// The points of the path of the unit selected for path editing, by position (empty without one).
std::vector<LatLonPoint> SelectedUnitPath(Arena& world)
{
    std::vector<LatLonPoint> points;
    const std::uint16_t unitId = SelectedUnitId();
    Unit* unit = unitId != 0 ? world.Units().Find(unitId) : nullptr;
    if (unit == nullptr) return points;
    for (const PathPoint* p = unit->path.First(); p != nullptr; p = p->Next())
        points.emplace_back(p->location.latitude.Get(), p->location.longitude.Get());
    return points;
}

/// After an update: the unit selected for path editing shows its path as it is now; the waypoint that
/// was selected stays selected where the new path has a point at the same latitude and longitude.
/// The copy is the player's while he draws or drags its points, and goes only for a path the update
/// changed: an update written before the server took the points he sent does not hold them, and
/// dropping his copy for it would send his next point alone, or an empty path when he ends.
void KeepPathEditSelection(Arena& world, const LatLonPoint& remembered, const std::vector<LatLonPoint>& before)
{
    const std::uint16_t unitId = SelectedUnitId();
    if (unitId == 0 || EditedThreatPolyId() != 0) return;
    const Unit* unit = world.Units().Find(unitId);
    if (unit == nullptr) return;
    if (EditedPathHead() != nullptr) {
        const std::uint16_t mode = MapCommandMode();
        if (mode == mapmode::kEditPath || mode == mapmode::kPointDrag || SelectedUnitPath(world) == before) return;
        if (CopyShowsPath(EditedPathHead(), *unit)) return;
    }
    PathPoint* copy = GetUnitPathCopy(*unit);
    PathPoint* selected = nullptr;
    for (PathPoint* p = copy; p != nullptr && remembered.latitude.Get() != LatLonPoint::kInvalid; p = p->Next())
        if (p->location.latitude.Get() == remembered.latitude.Get() && p->location.longitude.Get() == remembered.longitude.Get()) {
            selected = p;
            break;
        }
    if (copy != nullptr) SetEditedPath(copy, selected);
    else DeleteEditedPath();
}

/// Where the client finds the tile files a game names: the set map folder, else "MapDir", else the
/// scenario folder (the sample's tiles sit beside its scenarios).
std::string ClientMapFolder()
{
    std::string folder = Game().mapDir.empty() ? Game().scenarioDir : Game().mapDir;
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder.push_back('/');
    return MapFolderFor(folder);
}

}  // namespace

void SetMaxReceiveStream(std::uint64_t bytes) { g_maxStream = bytes == 0 ? kMaxReceiveStream : bytes; }

std::string StateFilePath(const std::string& folder, const std::string& name, std::uint32_t update)
{
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path.push_back('/');
    // Names come from peers: cut as the messages carry them, and never empty.
    std::string stem = FileNameSafe(name.substr(0, MessageBase::kMaxName));
    if (stem.empty()) stem = "_";
    return path + stem + "." + std::to_string(update) + ".SAV";
}

void ReceiveChunk(MessageQueue& queue, int type, bool last, const std::string& chunk)
{
    Kind k = KindOf(queue, type);
    // Start data and updates belong to a game: without one they match nothing here.
    if (type != 44 && SessionWorld() == nullptr) {
        queue.ServerFault(type, "a chunk with no matching session");
        return;
    }
    // Updates change a world the start data made: before it there is nothing to change.
    if (type == 1 && !queue.sessionBegun) {
        queue.ServerFault(type, "an update before the game's start data");
        return;
    }
    if (!k.stream.open) {
        if (type == 44) notifier::ShowNotice(kNoticeReceivingDatabase);
        else if (type == 3) notifier::ShowNotice(kNoticeReceivingScenario);
        k.stream.open = true;
        k.stream.bytes.clear();
    }
    if (k.stream.bytes.size() + chunk.size() > g_maxStream) {
        queue.ServerFault(type, "the stream is longer than 1 GiB");
        return;
    }
    if (!last) {
        k.stream.bytes += chunk;
        const std::uint32_t index = ++k.counter;
        if (type == 44) queue.PostControlMessage(MsgSendAnnexChunk(index, queue.OwnName()));
        else queue.PostSimMessage(MsgSendSessionChunk(type == 3 ? 48 : 49, index, queue.OwnName()));
        return;
    }
    // The stream leaves its state first: a reader that pumps the network may see the next one begin.
    // An update of one chunk (most of them) is read where it lies: the cycle's reader pumps nothing
    // that could take the message away meanwhile.
    const bool inPlace = type == 1 && k.stream.bytes.empty();
    std::string assembled;
    if (!inPlace) {
        k.stream.bytes += chunk;
        assembled = std::move(k.stream.bytes);
    }
    const std::string& stream = inPlace ? chunk : assembled;
    k.stream.bytes.clear();
    k.stream.open = false;
    k.counter = 0;
    if (type == 1) {
        ApplyCycleUpdate(queue, stream);
    } else if (type == 3) {
        StartClientSimulation(queue, stream);
    } else {
        notifier::ShowNotice(kNoticeLoadingDatabase);
        std::string error;
        const std::uint32_t code = RunWorkerThread(
            [&, hold = queue.WorkerHoldFile()](const std::atomic<bool>& cancel) -> std::uint32_t {
                return ReadReceivedAnnexes(stream, cancel, error, hold) ? 0 : 1;
            },
            &queue);
        notifier::HideNotice(kNoticeLoadingDatabase);
        if (code != 0 && !IsWorkerCloseQueued() && !ApplicationClosePending())
            queue.ServerFault(44, error.empty() ? std::string("the database reader could not start") : error);
    }
}

void ApplyCycleUpdate(MessageQueue& queue, const std::string& stream)
{
    Session* s = CurrentSession();
    Arena* world = SessionWorld();
    if (world == nullptr) return queue.ServerFault(1, "a chunk with no matching session");
    ByteReader r(stream);
    const std::uint32_t number = r.u32();
    if (!r.ok()) return queue.ServerFault(1, "the update has no number");
    const std::uint32_t expected = queue.expectedUpdate.load();
    if (number != expected) {
        // Numbers run on and wrap past 0: one behind (or further) is a repeat, one ahead a gap.
        const std::uint32_t ahead = number - expected;
        if (number == 0 || ahead < 0x80000000u)
            return queue.ServerFault(1, "update " + std::to_string(number) + " arrived while update " + std::to_string(expected) +
                                            " was expected (an update was missed)");
        queue.WriteMPLog("Update " + std::to_string(number) + " dropped: a repeat (expecting " + std::to_string(expected) + ")\n");
        return;
    }
    const LatLonPoint remembered = SelectedWaypointPosition();
    const std::vector<LatLonPoint> pathBefore = SelectedUnitPath(*world);
    bool read = false;
    {
        const ReadingServersWorld replica;
        read = world->ReadCycleUpdate(r);
        // What is left after the world's records is the session's renames.
        if (read && r.Left() > 0) {
            ThreadSafe guard(s->WorldLock());
            read = ReadRenames(*world, r);
        }
    }
    if (!read) return queue.ServerFault(1, "update " + std::to_string(number) + " does not read: " + r.Error());
    KeepPathEditSelection(*world, remembered, pathBefore);
    // RefreshView shows the status bar's date first.
    RefreshUnitStatusWindow();
    RefreshView(1);
    RefreshCompressionMenuEntry();
    // A spectator plays no side: there is nobody's victory to look at.
    if (!queue.IsOwnSpectator()) CheckVictoryConditions(static_cast<Unit*>(nullptr));
    const MsgClientAck ack(queue);
    queue.PostControlMessage(ack);
    queue.WriteStateFile(*s, ack.name, number);
}

void StartClientSimulation(MessageQueue& queue, const std::string& stream)
{
    Session* s = CurrentSession();
    if (s == nullptr || !s->arena) return queue.ServerFault(3, "a chunk with no matching session");
    if (queue.sessionBegun) return queue.ServerFault(3, "start data for a game already begun");
    const std::uint16_t sideId = queue.GetOwnSideId();
    lobby::CloseLobby();
    SetShowAllView(false);
    // No units on the maps while the world is read; a read that fails shows them again.
    SetMapUnitsHidden(true);
    RebuildGameMenuBar();
    const auto fault = [&queue](const std::string& reason) {
        SetMapUnitsHidden(false);
        queue.ServerFault(3, reason);
    };
    ByteReader r(stream);
    const std::uint32_t number = r.u32();
    const std::uint16_t realism = r.u16();
    const std::uint32_t options = r.u32();
    if (!r.ok()) return fault("Error Parsing Scenario Data! (the start data is cut short)");
    std::string error;
    InterfaceLayout layout;
    bool read = false;
    {
        const ReadingServersWorld replica;
        read = ReadGameFile(*s, r, ClientMapFolder(), error, &layout);
    }
    if (!read)
        return fault("Error Parsing Scenario Data! (" + error + (r.ok() ? std::string() : ": " + r.Error()) + ")");
    s->realismLevel = realism;
    auto& userOptions = UserOptions();
    for (std::size_t i = 0; i < userOptions.size() && i < 16; ++i) userOptions[i].on = ((options >> i) & 1u) != 0;
    // The start is acknowledged under its own number; the updates count on from there.
    queue.expectedUpdate = number == 0 ? 1 : number;
    queue.sessionBegun = true;
    queue.scenarioTerminatedEarly = true;

    Arena& world = *s->arena;
    std::uint16_t played = sideId;
    if (Side* side = sideId != 0 ? world.Sides().Find(sideId) : nullptr) {
        world.Sides().SetCurrentSide(side);
        side->SetCurrent(1, 0);
    } else if (sideId != 0 && !queue.IsOwnSpectator()) {
        // The scenario has no such side: the player watches.
        played = 0;
        queue.SetPlayerSide(0, queue.OwnName());
    }
    // Show All is for a player who chose to watch; one whose side the scenario lacks watches without it.
    SetShowAllView(sideId == 0);
    SetMapUnitsHidden(false);
    BuildOrderOfBattleText(played);
    world.BindChangeTracking(0);
    // The world came over the network, not from a file: its windows open here, as a load opens them.
    OpenLoadedGameWindows(layout);
    if (played == 0) OpenSideWindow();
    chat::OpenChatWindow();
    RefreshView(0);
    queue.PostSimMessage(MsgClientAck(queue));
    // The client has its database only now.
    BuildDiskAnnexLists();
    notifier::HideNotice(kNoticeReceivingScenario);
}

void StartClientPlayback(MessageQueue& queue, const std::string& block)
{
    Session* s = CurrentSession();
    if (s == nullptr || !s->arena) return queue.ServerFault(53, "a recording with no matching session");
    if (queue.sessionBegun) return queue.ServerFault(53, "a recording for a game already begun");
    lobby::CloseLobby();
    notifier::HideNotice(kNoticeWaitingForServer);
    RebuildGameMenuBar();
    ByteReader r(block);
    const std::uint32_t number = r.u32();
    std::string error;
    InterfaceLayout layout;
    bool read = false;
    if (r.ok()) {
        const ReadingServersWorld replica;
        read = ReadGameFile(*s, r, ClientMapFolder(), error, &layout);
    }
    if (!read)
        return queue.ServerFault(53, "Error Parsing Scenario Data! (" + (error.empty() ? r.Error() : error) + ")");
    queue.expectedUpdate = number == 0 ? 1 : number;
    queue.sessionBegun = true;
    s->replayPlayback = 1;
    OpenLoadedGameWindows(layout);
    OpenSideWindow();
    RefreshView(1);
    s->arena->BindChangeTracking(0);
}

namespace {
// A test holds the read between two lists while its file exists; a cancel ends the wait.
void WaitWhileHeld(const std::string& holdFile, const std::atomic<bool>& cancel)
{
    if (holdFile.empty()) return;
    std::error_code ec;
    while (!cancel.load() && std::filesystem::exists(holdFile, ec)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}
}  // namespace

bool ReadReceivedAnnexes(const std::string& stream, const std::atomic<bool>& cancel, std::string& error, const std::string& holdFile)
{
    struct Loading {
        Loading() { AnnexesLoading = true; }
        ~Loading() { AnnexesLoading = false; }
    } loading;
    ByteReader r(stream);
    AnnexFormat format;
    format.annexVersion = r.u32();
    for (std::uint16_t& part : format.version) part = r.u16();
    format.loading = true;
    if (!r.ok()) {
        error = "the database header is cut short";
        return false;
    }
    if (format.annexVersion > kCurrentAnnexVersion || format.version > kCurrentDatabaseFormatVersion) {
        error = kAnnexLaterText;
        return false;
    }
    AnnexVersion = format.annexVersion;
    DatabaseFormatVersion() = FormatVersion(format.version[0], format.version[1], format.version[2], format.version[3]);
    // The server's lists replace whatever an earlier connection brought.
    DeleteAllAnnexes();
    CreateAllAnnexes();
    for (auto i = static_cast<std::uint8_t>(AnnexFileIndex::AirFacility); i <= static_cast<std::uint8_t>(AnnexFileIndex::Warhead); ++i) {
        std::string why;
        if (!ReadAnnexList(static_cast<AnnexFileIndex>(i), r, format, &why, &cancel)) {
            error = std::string("the database does not read: ") + kAnnexFileNames[i] + ": " + why;
            return false;
        }
        WaitWhileHeld(holdFile, cancel);
    }
    if (cancel.load()) {
        error = "the database read was stopped";
        return false;
    }
    PostProcessAnnexes(false, true);
    return true;
}

bool WorkerReading() { return g_workerReading.load(); }

bool RunsDuringWorkerRead(int type)
{
    switch (type) {
    case 2: case 4: case 7: case 9: case 28: case 30: case 31: case 32: case 33: case 40: case 55: return true;
    default: return false;
    }
}

bool IsWorkerCloseQueued() { return UserEventQueue::Instance().Holds(kUserEventWorkerThreadClose); }

std::uint32_t RunWorkerThread(const WorkerJob& job, MessageQueue* queue)
{
    struct Shared {
        const WorkerJob* job;
        MessageQueue* queue;
        std::atomic<bool> cancel{false};
        std::atomic<bool> done{false};
    } shared{&job, queue};
    plat::Thread worker = plat::Thread::Start(
        +[](void* arg) -> std::uint32_t {
            auto* s = static_cast<Shared*>(arg);
            std::uint32_t code = 1;
            try {
                code = (*s->job)(s->cancel);
            } catch (const std::exception&) {
                code = 1;
            }
            s->done = true;
            // The pump waiting for arrivals wakes at once.
            if (s->queue != nullptr) s->queue->OnMessage();
            return code;
        },
        &shared);
    if (!worker.Running()) {
        if (queue != nullptr) queue->WriteMPLog("The worker thread could not be started\n");
        return 1;
    }
    const bool nested = g_workerReading.exchange(true);
    bool closeQueued = false, exitRequested = false;
    for (;;) {
        const bool running = !shared.done.load();
        closeQueued = IsWorkerCloseQueued();
        RunUserEvents();
        exitRequested = PumpUIEvent();
        if (!exitRequested) RefreshScreen();
        if (queue != nullptr) queue->ProcessNetworkMessages();
        if (!running || closeQueued || exitRequested) break;
        if (queue != nullptr) queue->WaitForArrivals(2);
        else std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Asked to stop: the job ends at its next record; it is never cut off mid-way.
    if (closeQueued || exitRequested) shared.cancel = true;
    const std::uint32_t code = worker.Join();
    g_workerReading = nested;
    if (shared.cancel && code != 0) {
        const std::string text = "The worker thread was stopped before its job ended\n";
        if (!DebugLogName().empty()) *Logger::GetInstance(DebugLogName()) << text;
        if (queue != nullptr) queue->WriteMPLog(text);
    }
    // The pump took the exit the main loop is to see.
    if (exitRequested) UserEventApplicationClose();
    return code;
}

}  // namespace mplr
