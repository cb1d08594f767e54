// The client's receive streams over a network in memory: a host world of two sides (a ship each) is
// written as the server writes it (start data, updates) and sent in chunks to Bob's client, whose own
// world follows it; chunk requests, the update number check, the path-editing selection, the victory
// check and the acknowledgements are what the server sees of it. Damaged streams end the connection.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <thread>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/GameFile.h"
#include "Arena/Session.h"
#include "MISSION/OperationsManager.h"
#include "MPLR/AnnexImage.h"
#include "MPLR/ChatWindow.h"
#include "MPLR/ClientProgram.h"
#include "MPLR/ClientTransfer.h"
#include "MPLR/Lobby.h"
#include "MPLR/MessageQueue.h"
#include "MPLR/Messages.h"
#include "MPLR/ModalNotifier.h"
#include "MPLR/Renames.h"
#include "annex/AnnexLists.h"
#include "Map/MapKeyCommand.h"
#include "Map/Map_Window.h"
#include "Map/Zoom_Window.h"
#include "gameui/FormWindow.h"
#include "gameui/EndOfPlayWindows.h"
#include "gameui/FrontEnd.h"
#include "gameui/GameErrors.h"
#include "common/GameErrors.h"
#include "gameui/GameWindows.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/MapWindowRecord.h"
#include "gameui/MenuBar.h"
#include "gameui/SideSelection.h"
#include "gameui/UserEventQueue.h"
#include "uikit/GraphicsLibrary.h"
#include "uikit/ScreenRefresh.h"
#include "uikit/InputSource.h"
#include "uikit/UIMenu.h"
#include "uikit/UIWindowManager.h"
#include "navigation/PathPoint.h"
#include "scenario/ReferencePoint.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "scenario/VictoryHooks.h"
#include "support/AnnexTestData.h"
#include "support/MpFakeNetwork.h"
#include "support/MpTestServer.h"
#include "support/ProgramTestData.h"
#include "support/ReplicaImage.h"
#include "support/SensingWorld.h"
#include "support/TempFolder.h"
#include "support/TestUnit.h"

using mptest::Envelope;
using mptest::RawEnvelope;

namespace {

constexpr std::uint16_t kBlueShip = 5, kRedShip = 6;

ClientData Record(const std::string& name, std::uint32_t session, std::uint32_t status, std::uint16_t side = 0)
{
    ClientData d;
    d.name = name;
    d.sessionId = session;
    d.status = status;
    d.sideId = side;
    d.programVersion = FormatVersion(1, 0, 10, 0);
    return d;
}

/// Makes `s` current for a while (the world writers and readers look at the current session).
struct CurrentScope {
    explicit CurrentScope(Session& s) : was(CurrentSession()) { SetCurrentSession(&s); }
    ~CurrentScope() { SetCurrentSession(was); }
    Session* was;
};

class ClientTransferTest : public ::testing::Test {
public:
    void SetUp() override
    {
        RegisterUnitClass('S', [] { return std::make_unique<testunit::TestUnit>('S'); });
        SetMapFolder(tiles.Dir());
        host = std::make_unique<Session>();
        ASSERT_TRUE(sensingworld::LoadMap(*host, tiles.Dir()));
        {
            CurrentScope scope(*host);
            Arena& world = *host->arena;
            for (auto [side, name, ship] : {std::tuple{1, "Blue", kBlueShip}, std::tuple{2, "Red", kRedShip}}) {
                world.Sides().AddSide(static_cast<std::uint16_t>(side), name);
                auto unit = std::make_unique<testunit::TestUnit>('S', ship);
                unit->sideId = static_cast<std::uint16_t>(side);
                unit->name = side == 1 ? "Cleat" : "Corvina";
                unit->SetLocation(LatLonPoint(4096 * 60 * 9, 4096 * 60 * 4));
                world.Units().Insert(std::move(unit));
                world.Sides().Find(static_cast<std::uint16_t>(side))->operations.AssignUnit(ship, OperationsManager::kNoMission);
            }
        }
        MessageQueue::Settings s;
        s.ownName = "Bob";
        s.host = "127.0.0.1";
        s.port = "1";
        s.network = &net;
        s.stateDir = stateDir.Dir();
        queue = std::make_unique<MessageQueue>(s);
    }
    void TearDown() override
    {
        lobby::CloseLobby();
        DeleteEditedPath();
        SetSelectedUnitId(0);
        CloseCurrentSession();
        queue.reset();
        {
            CurrentScope scope(*host);
            host.reset();
        }
        SetMapFolder({});
        mplr::SetMaxReceiveStream(0);
        RegisterVesselClasses();
    }
    void Server(const MessageBase& m) { net.Deliver("Bob", Envelope("Hub", 0, m)); }
    void Pump()
    {
        for (int i = 0; i < 50 && queue->ProcessNetworkMessages(); ++i) {
        }
    }
    /// Bob (with that status and side) in session Alpha, whose Session the client made.
    void Meet(std::uint32_t status, std::uint16_t side)
    {
        Server(MsgNewPlayer("Hub"));
        Server(MsgClientStatusChange(Record("Hub", 0, ClientData::kServer)));
        Server(MsgNewPlayer("Bob"));
        Server(MsgSessionInfo(SessionInfo{1, "Alpha", 1}));
        Server(MsgClientStatusChange(Record("Bob", 1, status, side)));
        Pump();
        ASSERT_NE(CurrentSession(), nullptr);
        net.TakeSent();
    }
    /// The host's start data under update number `number`; its world's changes are gathered from here.
    std::string StartBlock(std::uint32_t number)
    {
        CurrentScope scope(*host);
        ByteWriter w;
        w.u32(number);
        w.u16(0);
        w.u32(0);
        host->arena->BindChangeTracking(2);
        host->recordChannelMask = Arena::kClientChannel;
        EXPECT_TRUE(WriteGameFile(*host, w, false));
        host->recordChannelMask = 0;
        return w.Data();
    }
    std::string UpdateBlock(std::uint32_t number)
    {
        CurrentScope scope(*host);
        ByteWriter w;
        w.u32(number);
        EXPECT_TRUE(host->arena->WriteCycleUpdate(w));
        return w.Data();
    }
    /// The block in chunks, as the server cuts it: the first unasked, the others as asked.
    void SendBlock(int type, const std::string& block, std::uint32_t index = 0)
    {
        ChunkMessage m(type);
        bool last = false;
        m.chunk = GetBlobChunk(block, index, last);
        m.last = last ? 1 : 0;
        Server(m);
        Pump();
    }
    /// Meets, then starts the game from the host's start data numbered 7.
    void Start(std::uint32_t status, std::uint16_t side)
    {
        Meet(status, side);
        SendBlock(3, StartBlock(7));
        ASSERT_NE(CurrentSession(), nullptr);
        ASSERT_TRUE(queue->sessionBegun);
        ASSERT_NE(ClientUnit(kBlueShip), nullptr);
    }
    std::vector<mptest::Sent> SentOfType(std::uint32_t type)
    {
        std::vector<mptest::Sent> out;
        for (auto& s : net.TakeSent())
            if (s.type == type) out.push_back(s);
        return out;
    }
    static std::uint32_t AckedNumber(const mptest::Sent& s)
    {
        ByteReader r(s.body);
        MsgClientAck ack;
        ack.Read(r);
        return ack.value;
    }
    static std::uint32_t RequestedIndex(const mptest::Sent& s)
    {
        ByteReader r(s.body);
        return r.u32();
    }
    Unit* HostUnit(std::uint16_t id) { return host->arena->Units().Find(id); }
    /// Blue's group "Task Force" in the host's world, its ship the member (the caller holds the host current).
    void InsertBlueGroup(std::uint16_t id)
    {
        auto group = std::make_unique<Group>();
        group->SetId(id);
        group->SetGroupId(id);
        group->sideId = 1;
        group->name = "Task Force";
        static_cast<Group*>(host->arena->Units().Insert(std::move(group)))->AddMember(kBlueShip, nullptr);
    }
    Unit* ClientUnit(std::uint16_t id) { return CurrentSession()->arena->Units().Find(id); }
    bool Fault(const std::string& part)
    {
        for (const std::string& n : queue->Notices())
            if (n.find(part) != std::string::npos) return true;
        return false;
    }

    /// A memory screen with the menu bar and the message log, as the client's start-up makes them.
    /// A memory screen with the game's main windows, or only the window manager when `mainWindows` is
    /// false; what the tests opened on it closes with it.
    struct ScreenOfItsOwn {
        explicit ScreenOfItsOwn(bool mainWindows = true)
        {
            ok = texts.Usable() && CreateDisplayAndDevices(library, input, InterfaceSettings{}).displayReady;
            if (ok && mainWindows) CreateMainWindows();
            if (ok && !mainWindows) CreateWindowManager();
        }
        ~ScreenOfItsOwn()
        {
            lobby::CloseLobby();
            RunUserEvents();
            CloseGameWindows();
            chat::CloseChatWindow();
            DestroyInterface();
        }
        programdata::CompiledResources texts;  // the menus' labels
        MemoryGraphics library;
        ScriptedInputSource input;
        bool ok = false;
    };

    TempFolder tiles{"clienttransfer"};
    TempFolder stateDir{"clientstate"};
    std::unique_ptr<Session> host;
    mptest::FakeNetwork net;
    std::unique_ptr<MessageQueue> queue;
};

}  // namespace

TEST_F(ClientTransferTest, TheStartMakesThePlayerBlueWithTheMapAndChatWindowsAndAcknowledgesTheStartsNumber)
{
    // A screen of its own: the start opens the game's windows on it.
    ScreenOfItsOwn screen(false);
    ASSERT_TRUE(screen.ok);
    Meet(0, 1);
    lobby::OpenLobby();
    SendBlock(3, StartBlock(7));
    Session* s = CurrentSession();
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->arena->Sides().GetCurrentSide(), nullptr);
    EXPECT_EQ(s->arena->Sides().GetCurrentSide()->GetId(), 1u);
    EXPECT_FALSE(ShowAllView());
    EXPECT_FALSE(lobby::IsOpen());
    EXPECT_TRUE(chat::IsChatWindowOpen());
    EXPECT_TRUE(IsWindowOpen(Map_Window::kMainMapId));
    EXPECT_TRUE(IsWindowOpen(ChatWindow::kId));
    EXPECT_NE(ClientUnit(kBlueShip), nullptr);
    const auto acks = SentOfType(21);
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(AckedNumber(acks[0]), 7u);
    EXPECT_EQ(queue->expectedUpdate.load(), 8u);
    EXPECT_TRUE(notifier::Codes().empty());
}

TEST_F(ClientTransferTest, TheHostedFilesWindowRecordsPlaceTheClientsMapsAndFormationWindowsAsALoadWould)
{
    ScreenOfItsOwn screen(false);
    ASSERT_TRUE(screen.ok);
    // A saved game whose interface section places the main map and a zoom map, and a formation window
    // of Blue's group; the server shows no maps, so what it hosts must keep them for the players. The
    // program's own list of formation windows (one for the whole server) is not where they are kept.
    constexpr std::uint16_t kGroup = 20;
    {
        CurrentScope scope(*host);
        InsertBlueGroup(kGroup);
    }
    FormWindowState screenWindow(kGroup, 0, 0);
    screenWindow.window = {100, 120, 220, 160};
    screenWindow.title = "Screen";
    OpenFormWindows() = {screenWindow};
    MapWindowRecord mainMap;
    mainMap.id = Map_Window::kMainMapId;
    mainMap.window = {40, 60, 400, 300};
    MapWindowRecord zoom;
    zoom.id = 1000;
    zoom.window = {300, 200, 240, 160};
    const XYRect bounds = host->map->XYBoundary();
    const std::int32_t dx = (bounds.corner2.x - bounds.corner1.x) / 4, dy = (bounds.corner1.y - bounds.corner2.y) / 4;
    zoom.world = {bounds.corner1.x + dx, bounds.corner1.y - dy, bounds.corner2.x - dx, bounds.corner2.y + dy};
    zoom.title = "Harbour";
    host->hostedMapWindows = {mainMap, zoom};
    const std::string path = tiles.Dir() + "Hosted.SAV";
    {
        CurrentScope scope(*host);
        ByteWriter w;
        ASSERT_TRUE(WriteGameFile(*host, w, false));
        ASSERT_TRUE(WriteFileReplacing(path, w.Data()));
    }
    CloseFormWindows();
    auto hosted = std::make_unique<Session>();
    {
        CurrentScope scope(*hosted);
        std::string error;
        ASSERT_TRUE(LoadHostedGame(*hosted, path, error)) << error;
    }
    ASSERT_EQ(hosted->hostedMapWindows.size(), 2u);
    EXPECT_EQ(hosted->hostedMapWindows[1].title, "Harbour");
    ASSERT_EQ(hosted->hostedFormationWindows.size(), 1u);
    EXPECT_EQ(hosted->hostedFormationWindows[0].title, "Screen");
    EXPECT_TRUE(OpenFormWindows().empty()) << "a hosted load leaves the program's list alone";
    {
        CurrentScope scope(*host);
        host.reset();
    }
    host = std::move(hosted);

    Meet(0, 1);
    SendBlock(3, StartBlock(7));
    ASSERT_TRUE(queue->sessionBegun);
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    auto* main = dynamic_cast<Zoom_Window*>(FindWindowById(windows, Map_Window::kMainMapId));
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->relativeRegion.left, 40);
    EXPECT_EQ(main->relativeRegion.top, 60);
    auto* second = dynamic_cast<Zoom_Window*>(FindWindowById(windows, 1000));
    ASSERT_NE(second, nullptr) << "the file's zoom map opens with its id";
    EXPECT_EQ(second->Title(), "Harbour");
    EXPECT_EQ(second->relativeRegion.left, 300);
    EXPECT_EQ(second->relativeRegion.top, 200);
    EXPECT_EQ(Zoom_Window::NextZoomId(), 1001);
    Form_Window* formation = nullptr;
    for (UI_WINDOW_OBJECT* o = windows->First(); o && !formation; o = UIW_WINDOW::Next(o)) formation = dynamic_cast<Form_Window*>(o);
    ASSERT_NE(formation, nullptr) << "the file's formation window opens on the client";
    EXPECT_EQ(formation->GroupId(), kGroup);
    EXPECT_EQ(formation->MapTitle(), "Screen");
    EXPECT_EQ(formation->relativeRegion.left, 100);
    EXPECT_EQ(formation->relativeRegion.top, 120);
    EXPECT_TRUE(chat::IsChatWindowOpen());
}

TEST_F(ClientTransferTest, TheStartRebuildsTheMenusWritesTheSidesOrderOfBattleAndEachUpdateSetsThePauseEntryByTheServersClock)
{
    ScreenOfItsOwn screen;
    ASSERT_TRUE(screen.ok);
    Menu_Bar* bar = Menu_Bar::Current();
    ASSERT_NE(bar, nullptr);
    bar->PauseItem()->SetText("before the start");
    Start(0, 1);
    ASSERT_EQ(Menu_Bar::Current(), bar);
    ASSERT_NE(bar->PauseItem(), nullptr);
    EXPECT_NE(bar->PauseItem()->GetText(true), "before the start") << "the pull-downs were built again";
    EXPECT_FALSE(MapUnitsHidden());
    // Blue's one ship in no group, and nothing of Red's.
    EXPECT_EQ(CurrentSession()->orderOfBattleNotes, "Cleat  []\n\n");

    // The pause entry follows the server's clock as each update brings it, not the local dial.
    struct Step {
        std::uint16_t compression;
        const char* text;
    } steps[] = {{15, "Pause Game    F12"}, {0, "Resume Game   F12"}, {300, "Pause Game    F12"}};
    std::uint32_t number = 8;
    for (const Step& k : steps) {
        SCOPED_TRACE(k.compression);
        {
            CurrentScope scope(*host);
            host->arena->SetTimeCompression(k.compression);
        }
        SendBlock(1, UpdateBlock(number++));
        ASSERT_EQ(CurrentWorld()->GetTimeCompression(), k.compression);
        EXPECT_EQ(bar->PauseItem()->GetText(true), k.text);
    }
    EXPECT_EQ(queue->expectedUpdate.load(), number);
}

// The refresh after an update skips the whole copy when nothing was drawn: whatever the update drew
// (the map, the menu's pause entry) or not, the screen after it is what a whole copy makes.
TEST_F(ClientTransferTest, AfterEachUpdateTheScreenShowsWhatAWholeCopyOfTheBackBufferWould)
{
    ScreenOfItsOwn screen;
    ASSERT_TRUE(screen.ok);
    Start(0, 1);
    ASSERT_TRUE(IsWindowOpen(Map_Window::kMainMapId));
    auto shown = [&] {
        GfxBitmap* visible = screen.library.Screen();
        std::vector<int> pixels;
        for (int y = 0; y < screen.library.Height(visible); ++y)
            for (int x = 0; x < screen.library.Width(visible); ++x) pixels.push_back(screen.library.GetPixel(visible, x, y));
        return pixels;
    };
    struct Step {
        const char* what;
        std::function<void(Unit&, Arena&)> change;
    } steps[] = {
        {"the ship moved", [](Unit& u, Arena&) { u.location.latitude = u.location.latitude + 6000; }},
        {"nothing changed", [](Unit&, Arena&) {}},
        {"the clock paused", [](Unit&, Arena& a) { a.SetTimeCompression(0); }},
        {"nothing changed again", [](Unit&, Arena&) {}},
        {"the ship moved and the clock runs", [](Unit& u, Arena& a) {
             u.location.longitude = u.location.longitude - 6000;
             a.SetTimeCompression(15);
         }},
    };
    std::uint32_t number = 8;
    for (const Step& k : steps) {
        SCOPED_TRACE(k.what);
        {
            CurrentScope scope(*host);
            k.change(*HostUnit(kBlueShip), *host->arena);
        }
        SendBlock(1, UpdateBlock(number++));
        ASSERT_EQ(queue->expectedUpdate.load(), number);
        const std::vector<int> refreshed = shown();
        MarkScreenDirty();
        RefreshScreen();
        EXPECT_TRUE(refreshed == shown());
    }
}

TEST_F(ClientTransferTest, ALongUpdateIsAskedForChunkByChunkARepeatIsDroppedAndTheNextTaken)
{
    Start(0, 1);
    net.TakeSent();
    // Update 7 again (already acknowledged by the start), 8,388,609 bytes long.
    std::string repeat = UpdateBlock(7);
    repeat.resize(2 * kChunkSize + 1, '\0');
    const unsigned checks = VictoryChecks();
    SendBlock(1, repeat, 0);
    auto requests = SentOfType(49);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(RequestedIndex(requests[0]), 1u);
    SendBlock(1, repeat, 1);
    requests = SentOfType(49);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(RequestedIndex(requests[0]), 2u);
    SendBlock(1, repeat, 2);
    EXPECT_TRUE(SentOfType(21).empty()) << "a repeat is not acknowledged";
    EXPECT_EQ(queue->updateChunkCounter.load(), 0u);
    EXPECT_FALSE(queue->updateReceive.open);
    EXPECT_EQ(VictoryChecks(), checks);

    // The next one is applied, checked for victory and acknowledged.
    {
        CurrentScope scope(*host);
        HostUnit(kBlueShip)->SetLocation(LatLonPoint(4096 * 60 * 9 + 640, 4096 * 60 * 4 + 320));
    }
    SendBlock(1, UpdateBlock(8));
    const auto acks = SentOfType(21);
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(AckedNumber(acks[0]), 8u);
    EXPECT_EQ(ClientUnit(kBlueShip)->location, LatLonPoint(4096 * 60 * 9 + 640, 4096 * 60 * 4 + 320));
    EXPECT_GT(VictoryChecks(), checks);
    EXPECT_TRUE(queue->Connected());

    // The applied update's world went to the state folder, and it reads as a game; the repeat wrote none.
    EXPECT_FALSE(std::filesystem::exists(stateDir.Dir() + "Bob.7.SAV"));
    std::ifstream in(stateDir.Dir() + "Bob.8.SAV", std::ios::binary);
    ASSERT_TRUE(in.good());
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Session read;
    CurrentScope scope(read);
    ByteReader r(bytes);
    std::string error;
    ASSERT_TRUE(ReadGameFile(read, r, tiles.Dir(), error)) << error;
    ASSERT_NE(read.arena->Units().Find(kBlueShip), nullptr);
    EXPECT_EQ(read.arena->Units().Find(kBlueShip)->location, LatLonPoint(4096 * 60 * 9 + 640, 4096 * 60 * 4 + 320));
    read.arena.reset();
}

TEST_F(ClientTransferTest, ASpectatorAppliesAndAcknowledgesButLooksAtNobodysVictory)
{
    Start(ClientData::kNew, 0);
    EXPECT_TRUE(ShowAllView());
    net.TakeSent();
    const unsigned checks = VictoryChecks();
    SendBlock(1, UpdateBlock(8));
    const auto acks = SentOfType(21);
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(AckedNumber(acks[0]), 8u);
    EXPECT_EQ(VictoryChecks(), checks);
}

// A player given a side the scenario lacks watches as a spectator: side 0 and the spectator bit, told to
// the server, but not the Show All view a player who chose to watch gets.
TEST_F(ClientTransferTest, APlayerWhoseSideTheScenarioLacksWatchesWithoutShowAll)
{
    Meet(0, 9);
    net.TakeSent();
    SendBlock(3, StartBlock(7));
    ASSERT_NE(CurrentSession(), nullptr);
    EXPECT_FALSE(ShowAllView());
    EXPECT_EQ(queue->GetOwnSideId(), 0u);
    EXPECT_TRUE(queue->IsOwnSpectator());
    const auto told = SentOfType(4);
    ASSERT_FALSE(told.empty());
    MsgClientStatusChange status;
    ByteReader r(told.front().body);
    status.Read(r);
    EXPECT_EQ(status.record.sideId, 0u);
    EXPECT_NE(status.record.status & ClientData::kNew, 0u);
}

TEST_F(ClientTransferTest, AnAppliedUpdateLeavesTheWorldTheReaderAloneMakesAndAcknowledgesItExactly)
{
    Start(0, 1);
    net.TakeSent();
    const auto stateFile = [&](std::uint32_t k) {
        std::ifstream in(stateDir.Dir() + "Bob." + std::to_string(k) + ".SAV", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // Saves carry the wall clock, so worlds are compared by their replica images.
    const auto imageOfFile = [&](const std::string& bytes) {
        Session read;
        CurrentScope scope(read);
        ByteReader r(bytes);
        std::string error;
        std::string image = ReadGameFile(read, r, tiles.Dir(), error) ? replicaimage::OfReadBack(*read.arena) : "does not read: " + error;
        read.arena.reset();
        return image;
    };
    const auto imageOf = [](Session& s) {
        CurrentScope scope(s);
        return std::pair{replicaimage::Of(*s.arena), replicaimage::OfReadBack(*s.arena)};
    };
    SendBlock(1, UpdateBlock(8));
    // The twin starts from the first applied world and then only reads the same updates.
    Session twin;
    {
        CurrentScope scope(twin);
        const std::string first = stateFile(8);
        ByteReader r(first);
        std::string error;
        ASSERT_TRUE(ReadGameFile(twin, r, tiles.Dir(), error)) << error;
    }
    net.TakeSent();
    for (std::uint32_t k = 9; k <= 13; ++k) {
        {
            // Every second update moves both ships, the others one.
            CurrentScope scope(*host);
            HostUnit(kBlueShip)->SetLocation(LatLonPoint(4096 * 60 * 9 + 64 * k, 4096 * 60 * 4 + 32 * k));
            if (k % 2 == 0) HostUnit(kRedShip)->SetLocation(LatLonPoint(4096 * 60 * 9 - 48 * k, 4096 * 60 * 4));
        }
        const std::string block = UpdateBlock(k);
        SendBlock(1, block);
        {
            CurrentScope scope(twin);
            ByteReader r(block);
            r.u32();
            ASSERT_TRUE(twin.arena->ReadCycleUpdate(r)) << r.Error();
        }
        const auto acks = SentOfType(21);
        ASSERT_EQ(acks.size(), 1u) << "update " << k;
        ByteWriter ack;
        MsgClientAck("Bob", k).Write(ack);
        EXPECT_EQ(acks[0].body, ack.Data()) << "update " << k;
        const auto applied = imageOf(*CurrentSession());
        EXPECT_EQ(applied, imageOf(twin)) << "update " << k;
        EXPECT_EQ(imageOfFile(stateFile(k)), applied.second) << "update " << k;
    }
    EXPECT_EQ(queue->expectedUpdate.load(), 14u);
    CurrentScope scope(twin);
    twin.arena.reset();
}

TEST_F(ClientTransferTest, TheSelectedWaypointIsFoundAgainByItsPositionInTheNewPath)
{
    const auto point = [](std::int32_t lat, std::int32_t lon) {
        auto* p = new PathPoint;
        p->SetLocation(LatLonPoint(lat, lon));
        return p;
    };
    const auto setPath = [&](std::vector<std::pair<std::int32_t, std::int32_t>> at) {
        CurrentScope scope(*host);
        Unit* u = HostUnit(kBlueShip);
        u->path.RemoveAll();
        for (auto [lat, lon] : at) u->path.Append(point(lat, lon));
    };
    constexpr std::int32_t k = 4096 * 60;
    setPath({{9 * k, 5 * k}, {9 * k + 100, 6 * k}, {9 * k + 200, 7 * k}});
    Start(0, 1);
    SetSelectedUnitId(kBlueShip);
    PathPoint* copy = PathPoint::CopyPath(ClientUnit(kBlueShip)->path.First());
    ASSERT_NE(copy, nullptr);
    SetEditedPath(copy, copy->Next());
    struct Case {
        const char* what;
        std::vector<std::pair<std::int32_t, std::int32_t>> path;
        bool selected;
    };
    const Case cases[] = {
        {"the first point moved, the selected one stays", {{8 * k, 5 * k}, {9 * k + 100, 6 * k}, {9 * k + 200, 7 * k}}, true},
        {"nothing of the path changed", {{8 * k, 5 * k}, {9 * k + 100, 6 * k}, {9 * k + 200, 7 * k}}, true},
        {"the selected point moved by its longitude", {{8 * k, 5 * k}, {9 * k + 100, 6 * k + 1}}, false},
    };
    std::uint32_t number = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setPath(c.path);
        SendBlock(1, UpdateBlock(number++));
        ASSERT_NE(EditedPathHead(), nullptr);
        std::size_t n = 0;
        for (const PathPoint* p = EditedPathHead(); p != nullptr; p = p->Next()) ++n;
        EXPECT_EQ(n, c.path.size());
        if (c.selected) {
            ASSERT_NE(EditedPathCurrent(), nullptr);
            EXPECT_EQ(EditedPathCurrent()->location.latitude.Get(), 9 * k + 100);
            EXPECT_EQ(EditedPathCurrent()->location.longitude.Get(), 6 * k);
        } else {
            EXPECT_EQ(EditedPathCurrent(), nullptr);
        }
    }
    EXPECT_TRUE(queue->Connected());
}

// The player's own copy of the path: an update that does not change the unit's path (one written before
// the server took the points he sent) leaves it, and so does any update while he draws or drags points;
// only an update that changed the path, with no point in hand, shows the path as it is now.
TEST_F(ClientTransferTest, AnUpdateLeavesThePathThePlayerDrawsUntilItChangesThePath)
{
    constexpr std::int32_t k = 4096 * 60;
    const auto point = [](std::int32_t lat, std::int32_t lon) {
        auto* p = new PathPoint;
        p->SetLocation(LatLonPoint(lat, lon));
        return p;
    };
    const auto points = [] {
        std::vector<std::int32_t> latitudes;
        for (const PathPoint* p = EditedPathHead(); p != nullptr; p = p->Next()) latitudes.push_back(p->location.latitude.Get());
        return latitudes;
    };
    Start(0, 1);
    SetSelectedUnitId(kBlueShip);
    struct Case {
        const char* what;
        std::uint16_t mode;
        std::int32_t serverPoint;  // 0: the server's path stays as it was
        std::vector<std::int32_t> shown;
    };
    const Case cases[] = {
        {"drawing, the update holds nothing new", mapmode::kEditPath, 0, {9 * k, 9 * k + 50}},
        {"no point in hand, the update holds nothing new", mapmode::kNone, 0, {9 * k, 9 * k + 50}},
        {"drawing, the server's path changed", mapmode::kEditPath, 8 * k, {9 * k, 9 * k + 50}},
        {"dragging a point, the server's path changed", mapmode::kPointDrag, 8 * k + 1, {9 * k, 9 * k + 50}},
        {"no point in hand, the server's path changed", mapmode::kNone, 8 * k + 2, {8 * k + 2}},
    };
    std::uint32_t number = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Two points drawn, sent but not yet in an update.
        PathPoint* first = point(9 * k, 5 * k);
        PathPoint::AppendChain(point(9 * k + 50, 5 * k), first);
        SetEditedPath(first, first->Next());
        SetMapCommandMode(c.mode);
        if (c.serverPoint != 0) {
            CurrentScope scope(*host);
            Unit* u = HostUnit(kBlueShip);
            u->path.RemoveAll();
            u->path.Append(point(c.serverPoint, 4 * k));
        }
        SendBlock(1, UpdateBlock(number++));
        SetMapCommandMode(mapmode::kNone);
        EXPECT_EQ(points(), c.shown);
    }
    EXPECT_TRUE(queue->Connected());
}

// What the server must never send: each case is named to the player, the game closes and the
// connection ends; the program goes on.
namespace {
/// A renames section of one entry (Blue's ship as the object), as the server appends it to an update.
std::string Rename(std::uint8_t kind, const std::string& name)
{
    ByteWriter w;
    w.u16(1);
    w.u8(kind);
    w.u16(1);
    w.u16(kBlueShip);
    w.str16(name);
    return w.Data();
}
}  // namespace

// The renames a session's players gave since the last update follow its world's records: the client's
// group and point take the names, the point's label with it.
TEST_F(ClientTransferTest, TheRenamesAfterAnUpdatesRecordsNameTheClientsGroupAndPoint)
{
    constexpr std::uint16_t kGroup = 20;
    std::uint16_t point = 0;
    {
        CurrentScope scope(*host);
        InsertBlueGroup(kGroup);
        point = host->arena->Sides().Find(1)->AddReferencePoint(LatLonPoint(4096 * 60 * 9, 4096 * 60 * 4))->GetId();
    }
    Start(0, 1);
    ASSERT_NE(ClientUnit(kGroup), nullptr);
    const auto clientPoint = [&] { return CurrentSession()->arena->Sides().Find(1)->referencePoints.Find(point); };
    ASSERT_NE(clientPoint(), nullptr);
    net.TakeSent();
    std::string block = UpdateBlock(8);
    {
        CurrentScope scope(*host);
        HostUnit(kGroup)->name = "Hunter Killer";
        host->arena->Sides().Find(1)->referencePoints.Find(point)->SetName("Station Alfa");
        ByteWriter w;
        WriteRenames(*host->arena, {{RenameKind::Group, 1, kGroup}, {RenameKind::ReferencePoint, 1, point}}, w);
        block += w.Data();
    }
    SendBlock(1, block);
    EXPECT_EQ(ClientUnit(kGroup)->name, "Hunter Killer");
    EXPECT_EQ(clientPoint()->Name(), "Station Alfa");
    EXPECT_EQ(std::string(clientPoint()->Label()), "Stati");
    const auto acks = SentOfType(21);
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(AckedNumber(acks[0]), 8u);
    // A group rename naming a unit that is no group is passed over; the update is taken all the same.
    SendBlock(1, UpdateBlock(9) + Rename(1, "Ghost Group"));
    EXPECT_EQ(ClientUnit(kBlueShip)->name, "Cleat");
    const auto next = SentOfType(21);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(AckedNumber(next[0]), 9u);
}

TEST_F(ClientTransferTest, DamagedOrImpossibleStreamsEndTheConnectionAndNameTheirFault)
{
    struct Case {
        const char* what;
        bool started;
        std::function<void(ClientTransferTest&)> send;
        const char* text;
    };
    const auto raw = [](std::uint32_t type, std::uint8_t last, std::uint32_t length, std::size_t bytes) {
        ByteWriter w;
        w.u8(last);
        w.u32(length);
        w.bytes(std::string(bytes, 'x'));
        return RawEnvelope("Hub", type, w.Data());
    };
    const Case cases[] = {
        {"a chunk longer than 4,194,304 bytes", true,
         [&](ClientTransferTest& t) { t.net.Deliver("Bob", raw(1, 1, kChunkSize + 1, kChunkSize + 1)); }, "Message of type 1 "},
        {"a chunk longer than its body", true, [&](ClientTransferTest& t) { t.net.Deliver("Bob", raw(44, 1, 100, 10)); },
         "Message of type 44 "},
        {"a stream past its limit", true,
         [](ClientTransferTest& t) {
             mplr::SetMaxReceiveStream(kChunkSize);
             std::string block(kChunkSize + 1, '\0');
             t.SendBlock(1, block, 0);
             t.SendBlock(1, block, 1);
         },
         "longer than 1 GiB"},
        {"a missed update", true, [](ClientTransferTest& t) { t.SendBlock(1, t.UpdateBlock(9)); }, "an update was missed"},
        {"an update that does not read", true, [](ClientTransferTest& t) { t.SendBlock(1, t.UpdateBlock(8).substr(0, 9)); },
         "update 8 does not read"},
        {"a rename of no known kind", true, [](ClientTransferTest& t) { t.SendBlock(1, t.UpdateBlock(8) + Rename(9, "Cay Sal")); },
         "update 8 does not read: rename of kind 9"},
        {"a rename past the names' field", true,
         [](ClientTransferTest& t) { t.SendBlock(1, t.UpdateBlock(8) + Rename(1, std::string(32, 'N'))); },
         "update 8 does not read: rename refused: its name is longer than 31 characters"},
        {"start data that does not read", false,
         [](ClientTransferTest& t) { t.SendBlock(3, t.StartBlock(7).substr(0, 200)); }, "Error Parsing Scenario Data!"},
        {"an update with no session", false,
         [](ClientTransferTest& t) {
             t.Server(MsgClientStatusChange(Record("Bob", 0, 0)));
             t.Pump();
             t.SendBlock(1, t.UpdateBlock(1));
         },
         "a chunk with no matching session"},
        {"an update before the start data", false, [](ClientTransferTest& t) { t.SendBlock(1, t.UpdateBlock(1)); },
         "an update before the game's start data"},
        {"a staff text past its block", false,
         [](ClientTransferTest& t) {
             ByteWriter inner;
             inner.u16(0);
             inner.u16(200);
             inner.bytes("short");
             ByteWriter w;
             w.u16(static_cast<std::uint16_t>(inner.Size()));
             w.bytes(inner.Data());
             t.net.Deliver("Bob", RawEnvelope("Hub", 13, w.Data()));
         },
         "Message of type 13 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        if (c.started) Start(0, 1);
        else Meet(0, 1);
        net.TakeSent();
        c.send(*this);
        Pump();
        Pump();
        EXPECT_TRUE(Fault(c.text));
        EXPECT_TRUE(Fault("You have been disconnected from the server."));
        EXPECT_FALSE(queue->Connected());
        EXPECT_EQ(CurrentSession(), nullptr);
        EXPECT_TRUE(SentOfType(21).empty());
        EXPECT_FALSE(MapUnitsHidden()) << "the next game's maps show their units";
    }
}

TEST_F(ClientTransferTest, ANewSessionStartsItsStreamsAfresh)
{
    Start(0, 1);
    std::string block(kChunkSize + 1, '\0');
    SendBlock(1, block, 0);
    EXPECT_TRUE(queue->updateReceive.open);
    Server(MsgClientStatusChange(Record("Bob", 0, 0)));
    Pump();
    EXPECT_FALSE(queue->updateReceive.open);
    EXPECT_EQ(queue->updateChunkCounter.load(), 0u);
    EXPECT_EQ(queue->expectedUpdate.load(), 1u);
}

// The database: read on a worker thread while the network goes on; messages that read the world wait
// for it, the roster does not; a queued worker close stops the read between records.
TEST_F(ClientTransferTest, TheDatabaseIsReadOnTheWorkerAndAWorkerCloseStopsItBetweenRecords)
{
    annexdata::FillFixtureAnnexes();
    // The server's image of a database loaded from files of an older annex version.
    AnnexVersion = 1;
    const std::string image = BuildAnnexImage();
    const std::size_t ships = ShipAnnex->Count();
    ASSERT_GT(ships, 0u);
    DeleteAllAnnexes();
    std::atomic<bool> never{false};
    std::string error;
    EXPECT_TRUE(mplr::ReadReceivedAnnexes(image, never, error)) << error;
    EXPECT_EQ(ShipAnnex->Count(), ships);

    // A job that waits: the roster runs meanwhile, a world message waits for it; a worker close ends it.
    Start(0, 1);
    std::atomic<bool> stopped{false};
    std::uint32_t code = 99;
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        LayoutMessage flagship(61);
        flagship.numbers = {1, kBlueShip};
        Server(flagship);
        Server(MsgNewPlayer("Cid"));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        QueueUserEvent(CreateUserEvent(kUserEventWorkerThreadClose));
    });
    code = mplr::RunWorkerThread(
        [&](const std::atomic<bool>& cancel) -> std::uint32_t {
            while (!cancel.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            stopped = true;
            return 5;
        },
        queue.get());
    closer.join();
    EXPECT_TRUE(stopped.load());
    EXPECT_EQ(code, 5u);
    {
        ThreadSafe guard(queue->PlayersLock());
        EXPECT_NE(queue->FindPlayer("Cid"), nullptr);
    }
    Side* blue = CurrentSession()->arena->Sides().Find(1);
    EXPECT_EQ(blue->operations.CurrentUnit(), 0u) << "held while the worker read";
    Pump();
    EXPECT_EQ(blue->operations.CurrentUnit(), kBlueShip);
    // The pass that saw the close ran it.
    EXPECT_FALSE(mplr::IsWorkerCloseQueued());

    // A stop set before the read: nothing read past the first record.
    std::atomic<bool> stop{true};
    EXPECT_FALSE(mplr::ReadReceivedAnnexes(image, stop, error));
    EXPECT_NE(error.find("stopped"), std::string::npos) << error;

    // A test's hold file keeps the read waiting after a list until the file goes, or the read is stopped.
    const std::string hold = stateDir.Dir() + "hold";
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "stopped while held" : "the file goes");
        std::ofstream(hold) << "held";
        std::atomic<bool> cancel{false};
        bool read = !cancelled;
        std::string why;
        std::thread job([&] { read = mplr::ReadReceivedAnnexes(image, cancel, why, hold); });
        if (cancelled) cancel = true;
        else std::filesystem::remove(hold);
        job.join();
        EXPECT_EQ(read, !cancelled) << why;
        if (cancelled) {
            EXPECT_NE(why.find("stopped"), std::string::npos) << why;
        }
        std::filesystem::remove(hold);
    }

    // 100,000 records over two lists read whole.
    annexdata::FillFixtureAnnexes();
    const std::size_t fixtureRecords = FuelAnnex->Count() + WarheadAnnex->Count();
    annexdata::AddBulkFixtureRecords(100000);
    const std::string big = BuildAnnexImage();
    DeleteAllAnnexes();
    EXPECT_TRUE(mplr::ReadReceivedAnnexes(big, never, error)) << error;
    EXPECT_EQ(FuelAnnex->Count() + WarheadAnnex->Count(), fixtureRecords + 100000u);
    annexdata::ResetAnnexes();
}

// The server's game messages on the client's world: each changes what it names, and names of units or
// sides the world does not hold change nothing.
TEST_F(ClientTransferTest, TheServersWorldEventsActOnTheClientsWorldAndMissingUnitsChangeNothing)
{
    Start(0, 1);
    std::vector<std::string> messages;
    SetGameMessageListener([&](const std::string& t) { messages.push_back(t); });
    const auto layout = [](int type, std::vector<std::int64_t> numbers) {
        auto m = std::make_unique<LayoutMessage>(type);
        m->numbers = std::move(numbers);
        return m;
    };
    Server(*layout(61, {1, kBlueShip}));
    Server(*layout(61, {9, kRedShip}));  // no side 9
    Server(*layout(67, {kRedShip, 1, 0}));
    Server(*layout(67, {77, 2, 0}));  // no unit 77
    Server(*layout(25, {77, kBlueShip}));
    Server(*layout(45, {kBlueShip}));
    Server(MsgStaffMessage(0, "Staff: a hit on the Red ship.", 0, 0x100, 0));
    Pump();
    Arena& world = *CurrentSession()->arena;
    EXPECT_EQ(world.Sides().Find(1)->operations.CurrentUnit(), kBlueShip);
    EXPECT_EQ(ClientUnit(kRedShip)->sideId.Get(), 1u);
    EXPECT_NE(std::find(messages.begin(), messages.end(), "Staff: a hit on the Red ship."), messages.end());
    EXPECT_TRUE(queue->Connected());
    SetGameMessageListener(nullptr);

    // The end of the game: the results will not say it ended early; Bob asks to leave.
    net.TakeSent();
    EXPECT_TRUE(queue->scenarioTerminatedEarly.load());
    Server(MsgGameOver());
    Pump();
    EXPECT_FALSE(queue->scenarioTerminatedEarly.load());
    const auto leave = SentOfType(42);
    ASSERT_EQ(leave.size(), 1u);
    ByteReader r(leave[0].body);
    MsgClientJoinSession join;
    join.Read(r);
    EXPECT_EQ(join.value, 0u);
    // An overlay whose length runs past its message is a fault.
    LayoutMessage overlay(46);
    ByteWriter w;
    w.u32(100);
    w.bytes("short");
    overlay.blocks = {w.Data()};
    Server(overlay);
    Pump();
    EXPECT_FALSE(queue->Connected());
    EXPECT_TRUE(Fault("Message of type 46 "));
}

// The server moves the player out of the running game: the evaluation window opens over the world, saying
// that the game ended early unless the server ended it (10); a later game says so again. Its End
// Scenario leads to the lobby, and the loop then drops the Session: the next game starts from update 1.
// Without a screen the game ends at once.
TEST_F(ClientTransferTest, TheGamesEndOpensTheEvaluationAndEndScenarioLeadsBackToTheLobby)
{
    {
        ScreenOfItsOwn screen(false);
        ASSERT_TRUE(screen.ok);
        // As the client program sets it: the way back to the start screen is the lobby.
        SetFrontEndOpener(lobby::OpenLobby);
        struct Opener {
            ~Opener() { SetFrontEndOpener(nullptr); }
        } opener;
        for (const bool serverEnded : {true, false}) {
            SCOPED_TRACE(serverEnded ? "the server ended the game" : "the player was moved out");
            Start(0, 1);
            Server(MsgSessionInfo(SessionInfo{1, "Alpha", 4}));
            if (serverEnded) Server(MsgGameOver());
            Server(MsgClientStatusChange(Record("Bob", 0, 0x10)));
            Pump();
            BackEndWindow* results = CurrentBackEndWindow();
            ASSERT_NE(results, nullptr);
            EXPECT_EQ(results->Report().rfind(BackEndWindow::kTerminatedEarly, 0) == 0, !serverEnded) << results->Report();
            ASSERT_NE(CurrentSession(), nullptr);
            EXPECT_NE(CurrentSession()->arena, nullptr) << "the world stays behind the evaluation";
            EXPECT_FALSE(lobby::IsOpen());

            results->Press(BackEndWindow::kEndScenario);
            EXPECT_TRUE(lobby::IsOpen());
            for (int pass = 0; pass < 3 && CurrentSession() != nullptr; ++pass) ClientLoopPass(*queue);
            EXPECT_EQ(CurrentSession(), nullptr);
            EXPECT_NE(lobby::Window(), nullptr) << "the lobby stays when the game's windows go";
            EXPECT_EQ(CurrentBackEndWindow(), nullptr);
            EXPECT_EQ(queue->ClientSessionId(), 0u);
            EXPECT_EQ(queue->expectedUpdate.load(), 1u);
            EXPECT_FALSE(queue->sessionBegun);
            EXPECT_TRUE(queue->Connected());
        }
        // Leaving a session before it runs: the Session goes at once, the lobby stays.
        Meet(0, 1);
        ASSERT_NE(lobby::Window(), nullptr);
        Server(MsgClientStatusChange(Record("Bob", 0, 0x10)));
        Pump();
        EXPECT_EQ(CurrentSession(), nullptr);
        EXPECT_NE(lobby::Window(), nullptr);
    }
    Start(0, 1);
    Server(MsgSessionInfo(SessionInfo{1, "Alpha", 4}));
    Server(MsgGameOver());
    Server(MsgClientStatusChange(Record("Bob", 0, 0x10)));
    Pump();
    EXPECT_EQ(CurrentSession(), nullptr);
    EXPECT_EQ(queue->ClientSessionId(), 0u);
}

TEST_F(ClientTransferTest, ARecordingToWatchFillsTheWorldAndSetsThePlaybackAndRebuildsTheMenus)
{
    ScreenOfItsOwn screen;
    ASSERT_TRUE(screen.ok);
    Menu_Bar::Current()->PauseItem()->SetText("before the recording");
    Meet(0, 0);
    ByteWriter w;
    const std::string start = StartBlock(4);
    w.u32(4);
    w.bytes(start.substr(10));  // the recording's block: the number, then the game
    LayoutMessage playback(53);
    playback.blocks = {w.Data()};
    Server(playback);
    Pump();
    ASSERT_NE(CurrentSession(), nullptr);
    EXPECT_EQ(CurrentSession()->replayPlayback, 1u);
    EXPECT_NE(ClientUnit(kRedShip), nullptr);
    EXPECT_EQ(queue->expectedUpdate.load(), 4u);
    EXPECT_NE(Menu_Bar::Current()->PauseItem()->GetText(true), "before the recording");
    // A second recording for the same Session is refused.
    Server(playback);
    Pump();
    EXPECT_FALSE(queue->Connected());
    EXPECT_TRUE(Fault("a recording for a game already begun"));
}

namespace {
bool PumpUntil(MessageQueue& queue, const std::function<bool()>& done, std::chrono::seconds patience = std::chrono::seconds(30))
{
    for (const auto limit = std::chrono::steady_clock::now() + patience; std::chrono::steady_clock::now() < limit;) {
        queue.ProcessNetworkMessages();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}
}  // namespace

// The same faults over a real connection: each is named, the client closes its end, the program goes on
// and Reconnect brings the roster back for the next.
TEST_F(ClientTransferTest, OverARealConnectionEachFaultClosesTheClientsEndAndReconnectWorks)
{
    queue.reset();
    mptest::MpTestServer server;
    ASSERT_TRUE(server.Listening());
    MessageQueue::Settings settings;
    settings.ownName = "Bob";
    settings.host = "127.0.0.1";
    settings.port = std::to_string(server.Port());
    std::thread connecting([&] { queue = std::make_unique<MessageQueue>(settings); });
    ASSERT_TRUE(server.Accept());
    connecting.join();
    const auto hasPlayer = [&](const std::string& name) {
        for (const ClientData& d : queue->PlayersSnapshot())
            if (d.name == name) return true;
        return false;
    };
    const auto meet = [&](bool join) {
        server.Send(MsgNewPlayer("Hub"));
        server.Send(MsgClientStatusChange(Record("Hub", 0, ClientData::kServer)));
        server.Send(MsgNewPlayer("Bob"));
        if (!PumpUntil(*queue, [&] { return hasPlayer("Hub") && hasPlayer("Bob"); })) return false;
        if (!join) return true;
        server.Send(MsgSessionInfo(SessionInfo{1, "Alpha", 1}));
        server.Send(MsgClientStatusChange(Record("Bob", 1, 0, 1)));
        return PumpUntil(*queue, [&] { return CurrentSession() != nullptr; });
    };
    const auto chunk = [&](int type, const std::string& bytes) {
        ChunkMessage m(type);
        m.chunk = bytes;
        m.last = 1;
        return server.Send(m);
    };
    const auto raw = [](std::uint32_t type, std::uint32_t length, std::size_t bytes) {
        ByteWriter w;
        w.u8(1);
        w.u32(length);
        w.bytes(std::string(bytes, 'x'));
        return RawEnvelope("Hub", type, w.Data());
    };
    struct Case {
        const char* what;
        bool join, start;
        std::function<void()> send;
        const char* text;
    };
    const Case cases[] = {
        {"a chunk longer than 4,194,304 bytes", true, true, [&] { server.SendPayload(raw(1, kChunkSize + 1, kChunkSize + 1)); }, "Message of type 1 "},
        {"a chunk longer than its body", false, false, [&] { server.SendPayload(raw(44, 100, 10)); }, "Message of type 44 "},
        {"a missed update", true, true, [&] { chunk(1, UpdateBlock(9)); }, "an update was missed"},
        {"an update that does not read", true, true, [&] { chunk(1, UpdateBlock(8).substr(0, 9)); }, "update 8 does not read"},
        {"start data that does not read", true, false, [&] { chunk(3, StartBlock(7).substr(0, 200)); }, "Error Parsing Scenario Data!"},
        {"a chunk with no matching session", false, false, [&] { chunk(1, UpdateBlock(1)); }, "a chunk with no matching session"},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!first) {
            std::thread again([&] { EXPECT_TRUE(queue->Reconnect()); });
            ASSERT_TRUE(server.Accept());
            again.join();
        }
        first = false;
        ASSERT_TRUE(meet(c.join));
        if (c.start) {
            chunk(3, StartBlock(7));
            ASSERT_TRUE(PumpUntil(*queue, [&] { return queue->sessionBegun; }));
        }
        c.send();
        EXPECT_TRUE(PumpUntil(*queue, [&] { return !queue->Connected(); }));
        EXPECT_TRUE(Fault(c.text));
        EXPECT_EQ(CurrentSession(), nullptr);
        EXPECT_TRUE(server.ClientClosed(std::chrono::seconds(10)));
    }
}

