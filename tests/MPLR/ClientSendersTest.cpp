// The client's forms of the shared commands over the fixture world with its forces: each sends its
// message to the session, and the world the client shows (its saved bytes) is the same afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/GameFile.h"
#include "Arena/TimeCompression.h"
#include "Event/TimeControlEvents.h"
#include "MISSION/MissionBuild.h"
#include "MISSION/MissionUnitRec.h"
#include "MISSION/OperationsManager.h"
#include "gameui/Game2UIRecorder.h"
#include "MPLR/MissionEdits.h"
#include "MPLR/GameEventSender.h"
#include "MPLR/MessageQueue.h"
#include "MPLR/Messages.h"
#include "common/GameErrors.h"
#include "navigation/PathOrders.h"
#include "gameui/SideSelection.h"
#include "gameui/UI2SIDE.h"
#include "gameui/Game2UICommands.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "gameui/Game2UIOrders.h"
#include "gameui/Game2UIAccess.h"
#include "Arena/Entities/Sub.h"
#include "gameui/Game2Nav.h"
#include "gameui/FrontEnd.h"
#include "navigation/PathOrderEvents.h"
#include "gameui/ThreatTypeDialog.h"
#include "Arena/Entities/GroupServices.h"
#include "navigation/PathPoint.h"
#include "scenario/ReferencePoint.h"
#include "scenario/Side.h"
#include "support/AnnexTestData.h"
#include "support/MpFakeNetwork.h"
#include "support/MpTestServer.h"
#include "support/ScenarioFixtureTest.h"

using namespace fixture;

namespace {

// Gives the bytes as upper-case pairs parted by single spaces, so a failed comparison can be read
// byte by byte: the bytes 03 00 become "03 00". Empty input gives an empty string, which is how
// the tables below write a message without a body.
std::string Hex(const std::string& bytes)
{
    std::string out;
    // Room for two digits, the space and the terminating zero. The loop takes each byte as
    // unsigned char; a signed one from 0x80 up would be widened to a negative int and print as
    // more than two digits.
    char b[4];
    for (const unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02X ", c);
        out += b;
    }
    if (!out.empty()) out.pop_back();
    return out;
}

// One client over the loaded "Forces" scenario, with its queue writing into `net` instead of a
// socket. A test finishes its own changes to the world, keeps Saved() as the reference, gives a
// command, then looks at Sent() for what went out and compares Saved() with the reference to show
// that the command changed nothing locally.
class ClientSendersTest : public ScenarioFileTest {
protected:
    void RegisterUnits() override
    {
        testunit::RegisterTestUnits();
        RegisterVesselClasses();
    }
    void SetUp() override
    {
        // The annexes are filled before the scenario is written and loaded below, and TearDown
        // empties them last, after the world built over them has gone.
        annexdata::FillFixtureAnnexes();
        annexdata::AddSampleFixtureRecords();
        ScenarioFileTest::SetUp();
        ScenarioFixtureOptions options;
        options.name = "Forces";
        options.withForces = true;
        const std::string forces = WriteFixtureScenario(dir.Dir(), options);
        ASSERT_FALSE(forces.empty());
        ASSERT_TRUE(LoadScenarioFile(forces)) << (errors.empty() ? "" : errors.back());
        Side* blue = FindSide(kBlue);
        ASSERT_NE(blue, nullptr);
        blue->playerFlag = 1;
        // Sent() expects this name as the destination of every message, so a test that renames the
        // session has to change that check too.
        CurrentSession()->name = "Alpha";  // the session the client joined: its orders go there
        MessageQueue::Settings s;
        s.ownName = "Bob";
        s.host = "127.0.0.1";
        s.port = "1";
        s.network = &net;
        queue = std::make_unique<MessageQueue>(s);
        // The build is a program-wide setting, not a member of the fixture. Under Client the
        // mission commands send orders; TearDown puts Game back so that later tests in the same
        // process don't inherit it.
        missions::SetBuild(missions::Build::Client);
        SetGameMessageListener([this](const std::string& t) { messages.push_back(t); });
        // Both logs live outside the fixture. Emptying them here keeps what loading the scenario
        // or an earlier test recorded out of the counts made by this one.
        TakeSentBodies();
        TakeDroppedGameEventTypes();
    }
    void TearDown() override
    {
        // The listener holds a pointer to this fixture and writes to `messages`, so it is taken
        // out before anything else is torn down.
        SetGameMessageListener(nullptr);
        missions::SetBuild(missions::Build::Game);
        ResetTimeCompression();
        queue.reset();
        ScenarioFileTest::TearDown();
        annexdata::ResetAnnexes();
    }
    // The whole game file as bytes, used as a fingerprint of the world: two equal results mean
    // that nothing a save keeps has changed. Selections and the local pause can differ between two
    // calls without showing here. A failed write is reported with EXPECT because ASSERT can't be
    // used in a function that returns a value.
    static std::string Saved()
    {
        ByteWriter w;
        EXPECT_TRUE(WriteGameFile(*CurrentSession(), w, false));
        return w.Data();
    }
    /// What went to the session, type and body.
    std::vector<std::pair<std::uint32_t, std::string>> Sent()
    {
        std::vector<std::pair<std::uint32_t, std::string>> out;
        // Taking the messages empties the network's record, so each call tells only of what was
        // sent since the last one. The order of sending is kept and the comparisons depend on it.
        // Tests that need the raw body, or want to discard earlier sends unchecked, call
        // net.TakeSent() themselves.
        for (const mptest::Sent& s : net.TakeSent()) {
            EXPECT_EQ(s.destination, "Alpha");
            out.emplace_back(s.type, Hex(s.body));
        }
        return out;
    }
    using Sends = std::vector<std::pair<std::uint32_t, std::string>>;

    // Declared before the queue, which is given a pointer to it: members are destroyed in reverse
    // order, so the network outlives the queue even when TearDown hasn't run.
    mptest::FakeNetwork net;
    std::unique_ptr<MessageQueue> queue;
    std::vector<std::string> messages;
};

}  // namespace

TEST_F(ClientSendersTest, ACommandSendsItsOrderAndLeavesTheWorldAsItWas)
{
    Side* blue = FindSide(kBlue);
    ASSERT_NE(blue, nullptr);
    // The two points go straight into the side's list, as a server update would leave them, since
    // AddReferencePoint on a client would only send an order. Point 40 is free to move and 41 is
    // locked. Both are in place before the reference bytes are taken.
    auto point = std::make_unique<ReferencePoint>(40);
    point->SetLocation(LatLonPoint(100, 200));
    point->sideId.SetRaw(kBlue);
    blue->referencePoints.Insert(std::move(point));
    auto locked = std::make_unique<ReferencePoint>(41);
    locked->SetLocation(LatLonPoint(300, 400));
    locked->sideId.SetRaw(kBlue);
    locked->locked = 1;
    blue->referencePoints.Insert(std::move(locked));
    const std::string before = Saved();

    // An empty `expected` means that the command must refuse and send nothing. In the bodies
    // numbers are little-endian: "01 00 28 00" is side 1 and point 0x28, which is 40, and "03 00
    // 3D" is unit 3 and event type 0x3D, which is 61.
    struct Row {
        const char* name;
        std::function<void()> command;
        Sends expected;
    } rows[] = {
        {"a path for the ship",
         [] {
             auto* p = new PathPoint();
             p->SetLocation(LatLonPoint(4096 * 10, 4096 * 10));
             SetUnitPath(p, kShip);
         },
         {{8, ""}}},
        {"a path for a missing unit", [] { SetUnitPath(new PathPoint(), 500); }, {}},
        {"a new reference point", [&] { blue->AddReferencePoint(LatLonPoint(0x10, 0x20)); },
         {{24, "01 00 10 00 00 00 20 00 00 00"}}},
        {"moving the selected point",
         [&] {
             SetSelectedRefPointId(40);
             blue->MoveSelectedReferencePoint(LatLonPoint(0x10, 0x20));
         },
         {{58, "01 00 28 00 10 00 00 00 20 00 00 00"}}},
        {"moving a locked point",
         [&] {
             SetSelectedRefPointId(41);
             blue->MoveSelectedReferencePoint(LatLonPoint(0x10, 0x20));
         },
         {}},
        {"moving a missing point",
         [&] {
             SetSelectedRefPointId(77);
             blue->MoveSelectedReferencePoint(LatLonPoint(0x10, 0x20));
         },
         {}},
        {"deleting a point", [] { DeleteReferencePoint(40); }, {{57, "01 00 28 00"}}},
        {"deleting a locked point", [] { DeleteReferencePoint(41); }, {}},
        {"deleting a missing point", [] { DeleteReferencePoint(77); }, {}},
        {"a queued-event removal", [] { RemoveUnitEvents(61, kShip); }, {{15, "03 00 3D"}}},
    };
    // The rows share one world and rely on each other leaving it alone: point 40 can still be
    // deleted at its old place after the row that "moved" it, because the move was only sent.
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.command();
        Sends sent = Sent();
        if (row.name == std::string("a path for the ship")) {
            // Unit 3, the block's length, one point at its place (40960, 40960), then its record.
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].first, 8u);
            // Fourteen bytes at three characters each, less the last space, make the 41 characters
            // compared. 40960 is 0xA000, hence "00 A0 00 00" twice. The rest of the record isn't
            // compared, and the body is then cleared so that the row matches its {8, ""}.
            EXPECT_EQ(sent[0].second.substr(0, 41), "03 00 1D 00 01 00 00 A0 00 00 00 A0 00 00") << sent[0].second;
            sent[0].second.clear();
        }
        EXPECT_EQ(sent, row.expected);
        EXPECT_EQ(Saved(), before);
    }
    EXPECT_EQ(FindUnit(kShip)->path.Count(), 0u) << "the path comes with the next update";
}

// The record stands alone, outside any mission. With a task set, ChangeTask takes the new task at
// once and sends four removals for unit 3, of the event types 8, 62, 61 and 71 in that order. With
// kTaskNone it does neither: the task stays as it is and nothing goes out.
TEST_F(ClientSendersTest, ATaskChangeAsksTheServerToCancelTheUnitsPendingOrders)
{
    MissionUnitRec rec(kShip);
    rec.SetTask(1, 0, 0);
    // Discards whatever SetTask itself may have sent, so that the four messages checked next come
    // from ChangeTask alone.
    net.TakeSent();
    rec.ChangeTask(2, 0, 0);
    EXPECT_EQ(rec.task.Get(), 2);
    EXPECT_EQ(Sent(), (Sends{{15, "03 00 08"}, {15, "03 00 3E"}, {15, "03 00 3D"}, {15, "03 00 47"}}));
    rec.SetTask(MissionUnitRec::kTaskNone, 0, 0);
    net.TakeSent();
    rec.ChangeTask(2, 0, 0);
    EXPECT_EQ(rec.task.Get(), MissionUnitRec::kTaskNone);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(ClientSendersTest, PausingSendsTheOwnRecordAndLeavesTheWorldsCompression)
{
    // The own record, as the server lists it.
    ClientData own;
    own.name = "Bob";
    own.sessionId = 1;
    own.sideId = kBlue;
    // A value other than 0, so that the 0 read back from the message below can only come from the
    // pause.
    own.requestedCompression = 4;
    {
        // The roster is shared with the queue's network side, so it is changed only under its
        // lock. The inner block lets the lock go before the request runs, which needs this record
        // to send anything.
        ThreadSafe guard(queue->PlayersLock());
        queue->Players()["Bob"] = std::make_unique<ClientData>(own);
    }
    const std::string before = Saved();
    std::vector<UICall> calls;
    // The listener writes to a local vector, so it is removed right after the request, before the
    // vector is read and long before it goes out of scope.
    SetUICallListener([&calls](const UICallRecord& c) { calls.push_back(c.call); });
    RequestTimeCompression(true);
    SetUICallListener(nullptr);
    EXPECT_NE(std::find(calls.begin(), calls.end(), UICall::Refresh), calls.end()) << "the pause shows at once";
    const auto sent = net.TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, 4u);
    MsgClientStatusChange m;
    ByteReader r(sent[0].body);
    m.Read(r);
    EXPECT_EQ(m.record.requestedCompression, 0);
    // The stop is a state of this program, kept apart from the compression saved with the world.
    // That is why the saved bytes below stay equal, and why TearDown resets it.
    EXPECT_EQ(TimeCompression().stopped, 1);
    EXPECT_EQ(Saved(), before);
    EXPECT_TRUE(TakeDroppedGameEventTypes().empty()) << "no compression event was made";
}

// Each valid command is paired with ones that its checks must stop before anything is sent: an id
// that doesn't exist, a unit of the other side, a unit already in the group. The join carries the
// unit first (4, then group 6), while the detach carries the group first (6, then unit 3).
TEST_F(ClientSendersTest, JoinsDetachesAndThreatsAreAskedForOnlyAfterTheCommandsChecks)
{
    const std::string before = Saved();
    const ThreatDialogSender threats = ClientThreatDialogSender();
    PathPoint outline;
    // The zone rows pass the address of this local point twice, so the sender must only read the
    // outline and never keep or delete it. With mask 0x12 the body has a count of 1 and the point.
    // With mask 0 the count is 0 and the outline is left out: zone 5, no points, mask 0, side 1.
    outline.SetLocation(LatLonPoint(0x10, 0x20));
    struct Row {
        const char* name;
        std::function<void()> command;
        Sends expected;
    } rows[] = {
        {"the helicopter joins the group", [] { JoinUnitToGroup(kHelicopter, kGroup, nullptr); }, {{35, "04 00 06 00 00"}}},
        {"a missing unit joins", [] { JoinUnitToGroup(500, kGroup, nullptr); }, {}},
        {"Red's submarine joins Blue's group", [] { JoinUnitToGroup(kDieselSub, kGroup, nullptr); }, {}},
        {"the group's own ship joins again", [] { JoinUnitToGroup(kShip, kGroup, nullptr); }, {}},
        {"the ship leaves its group", [] { DetachUnitFromGroup(kShip, kGroup); }, {{16, "06 00 03 00"}}},
        {"a unit leaves a missing group", [] { DetachUnitFromGroup(kShip, 500); }, {}},
        {"threats of the ship", [&] { threats.changeUnitThreats(kShip, 0x12); }, {{38, "03 00 12 00 00 00"}}},
        {"threats of a missing unit", [&] { threats.changeUnitThreats(500, 0x12); }, {}},
        {"a zone", [&] { threats.setThreatPoly(0x12, 0, &outline, kBlue); },
         {{39, "00 00 01 00 10 00 00 00 20 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 12 00 00 00 01 00"}}},
        {"a zone with mask 0", [&] { threats.setThreatPoly(0, 5, &outline, kBlue); }, {{39, "05 00 00 00 00 00 00 00 01 00"}}},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.command();
        EXPECT_EQ(Sent(), row.expected);
        EXPECT_EQ(Saved(), before);
    }
}

TEST_F(ClientSendersTest, AWaypointOrderOnTheCurrentPathIsSixAndOffItFive)
{
    // The ship's path as the server last sent it: one point.
    Unit* ship = FindUnit(kShip);
    ASSERT_NE(ship, nullptr);
    auto* on = new PathPoint();
    on->SetLocation(LatLonPoint(0x100, 0x200));
    // Set directly and before the reference bytes are taken: this plays the part of a server
    // update, not of a player's order.
    ship->SetPath(on);
    const std::string before = Saved();
    PathPoint off;
    off.SetLocation(LatLonPoint(0x300, 0x400));
    // The two calls differ only in the point. For one on the ship's path the message also carries
    // the point's place, here unit 3, 0x100 and 0x200; for any other point the event goes as a
    // plain type 5. In neither case is the event attached to the local path, whose point still has
    // no events below.
    AddPathEvent(kShip, new SetSpeedEvent(kShip, 12), ship->path.First());
    AddPathEvent(kShip, new SetSpeedEvent(kShip, 12), &off);
    const auto sent = net.TakeSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].type, 6u);
    EXPECT_EQ(Hex(sent[0].body.substr(0, 10)), "03 00 00 01 00 00 00 02 00 00");
    EXPECT_EQ(sent[1].type, 5u);
    EXPECT_EQ(Saved(), before);
    EXPECT_EQ(ship->path.First()->events.Count(), 0u);
    // An event the server takes from no player is never sent.
    AddPathEvent(kShip, new SetTimeCompressionEvent(4), ship->path.First());
    EXPECT_TRUE(net.TakeSent().empty());
    // The refused event isn't lost silently: its type is put in the dropped list, which is how a
    // test can tell a refusal from a command that did nothing.
    EXPECT_EQ(TakeDroppedGameEventTypes().size(), 1u);
}

TEST_F(ClientSendersTest, ContactAndBatteryOrdersGoToTheServer)
{
    // Blue's network holds a track of Red's submarine.
    Network* net = FindNetwork(kBlueNetwork);
    ASSERT_NE(net, nullptr);
    net->AddContact(std::make_unique<Contact>(*FindUnit(kDieselSub), 1));
    CurrentWorld()->SetCurrentNetworkId(kBlueNetwork);
    const std::string before = Saved();
    // MarkContactStopped and DropContactTrack act on the selected unit, while DropTrack takes its
    // id as an argument. Both drops must therefore give the same body, network 2 and track 8.
    SetSelectedUnitId(kDieselSub);
    MarkContactStopped(kBlueNetwork);
    DropContactTrack(kBlueNetwork);
    DropTrack(kDieselSub);
    DropTrack(77);  // no such track
    EXPECT_EQ(Sent(), (Sends{{59, "02 00 08 00"}, {19, "02 00 08 00"}, {19, "02 00 08 00"}}));
    // One message for each of the two real drops. The player is told at once although the contact
    // is still held, and the drop of the missing track 77 tells nothing.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].rfind("Dropping track for ", 0), 0u) << messages[0];
    EXPECT_NE(net->FindContact(kDieselSub), nullptr) << "dropped by the server's update";
    DeclareContactsHostile(kBlueNetwork, {5, 6});
    DeclareContactsHostile(99, {5});  // no such network
    auto* diesel = dynamic_cast<Sub*>(FindUnit(kDieselSub));
    auto* nuclear = dynamic_cast<Sub*>(FindUnit(kNuclearSub));
    ASSERT_NE(diesel, nullptr);
    ASSERT_NE(nuclear, nullptr);
    // The returned text is empty for both boats, so only `refusal` tells them apart: it stays null
    // when the order was sent and points to the reason when it wasn't.
    const char* refusal = nullptr;
    EXPECT_TRUE(ToggleBatteryRecharge(*diesel, refusal).empty());
    EXPECT_EQ(refusal, nullptr);
    EXPECT_TRUE(ToggleBatteryRecharge(*nuclear, refusal).empty());
    EXPECT_STREQ(refusal, "Can't toggle recharge for a nuclear-powered submarine!");
    // The battery order carries the state wanted, the opposite of the present one: a boat that
    // isn't recharging sends 01. Reading `recharging` after the command still gives the old state,
    // because the client doesn't switch it. The nuclear boat and network 99 add nothing to the
    // list.
    EXPECT_EQ(Sent(), (Sends{{34, "02 00 08 00 02 00 05 00 06 00"}, {60, diesel->recharging ? "08 00 00" : "08 00 01"}}));
    EXPECT_EQ(Saved(), before);
}

// While the request is on its way the call returns the unit that holds the place now, not the one
// asked for. For an id without a unit it returns 0 and sends nothing.
TEST_F(ClientSendersTest, ChoosingTheFlagshipAsksTheServer)
{
    Side* blue = FindSide(kBlue);
    ASSERT_NE(blue, nullptr);
    const std::uint16_t current = blue->operations.CurrentUnit();
    const std::string before = Saved();
    SetSelectedUnitId(kShip);
    ASSERT_NE(blue->operations.MissionOf(kShip), 0);
    EXPECT_EQ(SelectCurrentUnitInOperations(), current);
    EXPECT_EQ(Sent(), (Sends{{61, "01 00 03 00"}}));
    SetSelectedUnitId(500);
    EXPECT_EQ(SelectCurrentUnitInOperations(), 0);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Saved(), before);
}

TEST_F(ClientSendersTest, MissionOrdersGoToTheServerAndTheMissionsStayAsTheyWere)
{
    Side* blue = FindSide(kBlue);
    ASSERT_NE(blue, nullptr);
    OperationsManager& ops = blue->operations;
    std::size_t missionCount = 0;
    for (MissionRec* m = ops.Missions().First(); m != nullptr; m = MissionRecList::Next(m)) ++missionCount;
    const std::string before = Saved();

    // Confirming the mission windows' edit sends the edited list; the copies go locally.
    ops.GetMissionList();
    // GetMissionList has put the manager into editing on copies, and EndMissionEdit must follow to
    // leave that state. With true it sends the edited list, with false it drops it; the missions
    // themselves are untouched either way.
    ASSERT_TRUE(ops.EditingCopies());
    ops.EndMissionEdit(true);
    EXPECT_FALSE(ops.EditingCopies());
    EXPECT_FALSE(ops.EditingMissions());
    std::vector<SentBody> bodies = TakeSentBodies();
    // The same message is seen twice, in the sender's own record and on the network. Each record
    // has to be emptied on its own, or the next count would include it.
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0].type, 20);
    EXPECT_EQ(Sent().size(), 1u);
    {
        // The body is the side, a 32-bit length and that many bytes of edits. Nothing may be left
        // over after reading, and there must be one edit per mission, beginning with the first in
        // the list.
        ByteReader r(bodies[0].body);
        EXPECT_EQ(r.u16(), kBlue);
        ByteReader list(r.bytes(r.u32()));
        std::vector<std::unique_ptr<MissionEdit>> edits;
        ASSERT_TRUE(ReadMissionEdits(list, edits));
        EXPECT_EQ(list.Left(), 0u);
        ASSERT_EQ(edits.size(), missionCount);
        EXPECT_EQ(edits[0]->missionId, ops.Missions().First()->Id());
    }
    EXPECT_EQ(Saved(), before);
    // Cancelled: nothing goes out.
    ops.GetMissionList();
    ops.EndMissionEdit(false);
    EXPECT_TRUE(TakeSentBodies().empty());

    MissionSettings settings;
    struct Row {
        const char* name;
        std::function<void()> command;
        int type;
    } rows[] = {
        {"a targeted mission", [&] { SendCreateMission(kBlue, "Strike one", 9, settings, 5, {kShip}); }, 18},
        {"a zoned mission", [&] { SendCreateZonedMission(kBlue, "Zone one", 1, settings, {kShip}); }, 18},
        {"units out of their missions", [] { SendForceUnassigned(kBlue, kShip, {}); }, 37},
        {"a weapon retargeted", [] { SendWeaponRetarget(40, 6, LatLonPoint(0x10, 0x20)); }, 64},
        {"an air strike", [] { SendAirStrike(kBlue, {7}, {kShip}); }, 22},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.command();
        bodies = TakeSentBodies();
        ASSERT_EQ(bodies.size(), 1u);
        EXPECT_EQ(bodies[0].type, row.type);
        const Sends sent = Sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].first, static_cast<std::uint32_t>(row.type));
        EXPECT_EQ(Saved(), before);
    }
    // The strike's block: the aircraft, then the targets, as the server reads them.
    SendAirStrike(kBlue, {7, 8}, {kShip});
    // The list given last comes first in the block. After side 1 and the length 0x0A, the ten
    // bytes are a count of 1 with id 3, then a count of 2 with ids 7 and 8.
    EXPECT_EQ(Sent(), (Sends{{22, "01 00 0A 00 00 00 01 00 03 00 02 00 07 00 08 00"}}));
    // Confirmed without a unit or a target: nothing.
    SendAirStrike(kBlue, {7}, {});
    SendAirStrike(kBlue, {}, {kShip});
    EXPECT_TRUE(Sent().empty());
    TakeSentBodies();
}

TEST_F(ClientSendersTest, NewMissionsStationOrdersAndSavesAreTheServersToMake)
{
    Side* blue = FindSide(kBlue);
    ASSERT_NE(blue, nullptr);
    OperationsManager& ops = blue->operations;
    const std::vector<std::uint16_t> missions = ops.MissionIds();
    // The ship's mission: a move in place with reset would stop and release it in the game.
    const std::uint16_t shipMission = ops.MissionOf(kShip);
    ASSERT_NE(shipMission, 0);
    Unit* ship = FindUnit(kShip);
    // Gives the ship a path to lose. If the move in place ran here as it does in the game, the
    // path would be gone, and both the saved bytes and the count of 1 after the loop would show
    // it.
    auto* leg = new PathPoint();
    leg->SetLocation(LatLonPoint(0x100, 0x200));
    ship->SetPath(leg);
    const std::string before = Saved();
    MissionSettings settings;
    // A value set by hand, so that the comparison would catch a mission sent with default settings
    // instead of those passed in.
    settings.pursuitRadius = 77;
    // Writes the expected message with its own Write, which spares spelling out the long settings
    // record in hex. These rows thus check that the dialog passes its arguments on correctly, not
    // the byte layout.
    const auto bodyOf = [](const MessageBase& m) {
        ByteWriter w;
        m.Write(w);
        return Hex(w.Data());
    };
    // Creating a mission returns 0 on a client, since the new id is the server's to give. The last
    // row sends nothing because the roster has no record of Bob yet, so he can't be the
    // controller; the save under a typed name goes out even so.
    struct Row {
        const char* name;
        std::function<void()> command;
        Sends expected;
    } rows[] = {
        {"a strike from the mission dialog",
         [&] { EXPECT_EQ(UI2SIDE::CreateNewMission(kBlue, "Strike one", 11, 0, {kDieselSub}, &settings), 0); },
         {{18, bodyOf(MsgCreateMission(kBlue, "Strike one", 11, settings, 0, {kDieselSub}))}}},
        {"a patrol from the mission dialog",
         [&] { EXPECT_EQ(UI2SIDE::CreateNewZonedMission(kBlue, "Box", 1, {40, 41}, &settings), 0); },
         {{18, bodyOf(MsgCreateMission(kBlue, "Box", 1, settings, std::vector<std::uint16_t>{40, 41}))}}},
        {"a mission of no side", [] { EXPECT_EQ(UI2SIDE::CreateNewMission(99, "S", 11, 0, {kDieselSub}, nullptr), 0); }, {}},
        {"the ship stopped in its mission",
         [&] { ops.MoveUnit(shipMission, kShip, shipMission, true); }, {}},
        {"a sensor order with the ship's station",
         [] { OrderSensorState(kShip, 1, 0, nullptr, OrderDelivery::WithStation, {}); }, {{11, ""}}},
        {"a comm order with the ship's station",
         [] { OrderCommState(kShip, 1, nullptr, OrderDelivery::WithStation, {}); }, {{12, ""}}},
        {"a sensor order for a unit with no station",
         [] { OrderSensorState(kDieselSub, 1, 0, nullptr, OrderDelivery::WithStation, {}); }, {}},
        {"a save under a typed name", [] { EXPECT_TRUE(SaveGameFromRequester("Mine.SAV")); }, {{54, ""}}},
        {"the direct save of a player who is not the controller", [] { SendSaveGame({}); }, {}},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.command();
        Sends sent = Sent();
        // Taken by reference because the body is cleared in place once its first two bytes, unit
        // 3, have been checked.
        for (auto& [type, body] : sent)
            if (type == 11 || type == 12) {
                // The member, then its event's record.
                EXPECT_EQ(body.substr(0, 5), "03 00") << body;
                body.clear();
            }
        EXPECT_EQ(sent, row.expected);
        EXPECT_EQ(Saved(), before);
    }
    EXPECT_EQ(ops.MissionIds(), missions) << "the new missions come with the server's update";
    EXPECT_EQ(ship->path.Count(), 1u);
    EXPECT_EQ(LastSaveName(), "Mine.SAV");
    // The controller's direct save.
    ClientData own;
    own.name = "Bob";
    own.status = ClientData::kController;
    {
        ThreadSafe guard(queue->PlayersLock());
        queue->Players()["Bob"] = std::make_unique<ClientData>(own);
    }
    // The same call that sent nothing in the table now goes out, as the roster lists Bob with the
    // controller bit. It carries no name and leaves the last typed one as it was.
    SendSaveGame({});
    EXPECT_EQ(Sent(), (Sends{{54, ""}}));
    EXPECT_EQ(LastSaveName(), "Mine.SAV");
}

// Over loopback to a scripted server: each command's message arrives in the session's group under the
// player's name, reads back through the server's reader and writes out to the same bytes.
TEST_F(ClientSendersTest, OverLoopbackEveryOrderReadsBackThroughTheServersReader)
{
    mptest::MpTestServer hub;
    ASSERT_TRUE(hub.Listening());
    // The queue on the fake network goes first. The new one gets no `network` in its settings,
    // only the port on which the scripted server listens, so it makes a real connection. The
    // server must already be listening when the queue is made, and accepts it afterwards.
    queue.reset();
    MessageQueue::Settings s;
    s.ownName = "Bob";
    s.host = "127.0.0.1";
    s.port = std::to_string(hub.Port());
    queue = std::make_unique<MessageQueue>(s);
    ASSERT_TRUE(hub.Accept());
    EXPECT_EQ(hub.ClientName(), "Bob");
    ClientData own;
    own.name = "Bob";
    own.sideId = kBlue;
    own.status = ClientData::kController;
    {
        ThreadSafe guard(queue->PlayersLock());
        queue->Players()["Bob"] = std::make_unique<ClientData>(own);
    }
    Side* blue = FindSide(kBlue);
    ASSERT_NE(blue, nullptr);
    CurrentWorld()->SetCurrentNetworkId(kBlueSecondNetwork);  // the player commands the ship
    const std::string before = Saved();
    MissionSettings settings;
    MissionUnitRec rec(kShip);
    // The record needs a task before the rows run: from kTaskNone the task change would send none
    // of its four removals. The sender's record is emptied after it, so that the bodies of each
    // row start at index 0.
    rec.SetTask(1, 0, 0);
    TakeSentBodies();

    struct Row {
        const char* name;
        std::function<void()> command;
        // The types in the order they are sent, one entry for each message; the task change lists
        // 15 four times for its four removals.
        std::vector<std::uint32_t> types;
    } rows[] = {
        {"a path",
         [] {
             auto* p = new PathPoint();
             p->SetLocation(LatLonPoint(4096 * 10, 4096 * 10));
             SetUnitPath(p, kShip);
         },
         {8}},
        {"a speed order", [] { ScheduleEvent(new SetSpeedEvent(kShip, 12)); }, {5}},
        {"the ship given its own path", [] { AssignUnitToMission(kShip, OperationsManager::kPlotted, false); }, {14}},
        {"a reference point", [&] { blue->AddReferencePoint(LatLonPoint(0x10, 0x20)); }, {24}},
        {"a task change", [&] { rec.ChangeTask(2, 0, 0); }, {15, 15, 15, 15}},
        {"a new strike", [&] { UI2SIDE::CreateNewMission(kBlue, "Strike one", 11, 0, {kDieselSub}, &settings); }, {18}},
        {"the missions edited",
         [&] {
             blue->operations.GetMissionList();
             blue->operations.EndMissionEdit(true);
         },
         {20}},
        {"the ship released",
         [] {
             SetSelectedUnitId(kShip);
             ForceSelectedUnitUnassigned();
             SetSelectedUnitId(0);
         },
         {37}},
        {"a station sensor order", [] { OrderSensorState(kShip, 1, 0, nullptr, OrderDelivery::WithStation, {}); }, {11}},
        {"a join", [] { JoinUnitToGroup(kHelicopter, kGroup, nullptr); }, {35}},
        {"a detach", [] { DetachUnitFromGroup(kShip, kGroup); }, {16}},
        {"threats", [] { ClientThreatDialogSender().changeUnitThreats(kShip, 0x12); }, {38}},
        {"a weapon retarget", [] { SendWeaponRetarget(40, 6, LatLonPoint(0x10, 0x20)); }, {64}},
        {"an air strike", [] { SendAirStrike(kBlue, {7}, {kShip}); }, {22}},
        {"a save", [] { SaveGameFromRequester("Mine.SAV"); }, {54}},
        {"a pause", [] { RequestTimeCompression(true); }, {4}},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.command();
        // Taken straight after the command, so that entry i is the message the server receives as
        // number i of this row. Every body is then compared twice: with what the server's reader
        // writes out again, and with what the sender recorded before it went over the connection.
        const std::vector<SentBody> recorded = TakeSentBodies();
        for (std::size_t i = 0; i < row.types.size(); ++i) {
            const mptest::Received got = hub.Next(row.types[i]);
            ASSERT_EQ(got.type, row.types[i]);
            EXPECT_EQ(got.group, "Alpha");
            EXPECT_EQ(got.sender, "Bob");
            const std::unique_ptr<MessageBase> read = got.Decode();
            ASSERT_NE(read, nullptr) << "the server's reader refuses it";
            ByteWriter again;
            read->Write(again);
            EXPECT_EQ(Hex(again.Data()), Hex(got.body));
            // The time compression goes round the sender's sink; every order passes through it.
            if (row.types[i] != 4) {
                // Stops the test before the index is used if the sender recorded fewer messages
                // than the row names.
                ASSERT_LT(i, recorded.size());
                EXPECT_EQ(Hex(recorded[i].body), Hex(got.body));
            }
        }
        EXPECT_EQ(Saved(), before);
    }
}

// What the shared code does while the client reads the world the server sent (a boat's sensors as it
// takes its depth) is that world's own doing: nothing of it goes to the server. The player's orders,
// after the read, do.
TEST_F(ClientSendersTest, NothingRaisedWhileTheServersWorldIsReadIsSent)
{
    {
        // Sending is held back for as long as this object lives, so the inner block sets the
        // extent of the read. The same speed order is given inside and after it: the first leaves
        // no trace on the network or in the event log, the second goes out as type 5.
        const ReadingServersWorld replica;
        ScheduleEvent(new SetSpeedEvent(kShip, 12));
        SendRemoveUnitEvents(kShip, 8);
    }
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(TakeSentGameEvents().empty());
    ScheduleEvent(new SetSpeedEvent(kShip, 12));
    const Sends sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, 5u);
}
