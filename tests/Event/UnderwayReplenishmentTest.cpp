// Underway replenishment: the logistics request and its refusals, the station a receiver takes beside or
// astern of its source, the fuel moved minute by minute and the record in both of its layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Arena/Components/Mount.h"
#include "Arena/Entities/FuelStorage.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/Sub.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/CreateEvent.h"
#include "Event/UnderwayReplenishmentEvent.h"
#include "MISSION/MissionBuild.h"
#include "MPLR/GameEventSender.h"
#include "Math/NavMath.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexShip.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "Arena/Components/Attacks.h"
#include "common/DialogSpec.h"
#include "gameui/DialogWindow.h"
#include "gameui/PlayerMessages.h"
#include "gameui/SideSelection.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "support/AnnexTestData.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace {

namespace id = annexdata::id;
using Unrep = UnderwayReplenishmentEvent;

// Unit 100 is the source and unit 101 the receiver in these tests, unless a case names others.
// Both start at the same point, so range keeps no pair apart until a test moves one of them.
class UnderwayReplenishmentTest : public WorldFixture {
protected:
    // The annex records must be in place before FindAnnexShip and Add, which look up or build from
    // ship classes.
    void SetUp() override
    {
        WorldFixture::SetUp();
        annexdata::FillFixtureAnnexes();
        annexdata::AddShipFixtureRecords();
        MakeSession().fileVersion = testunit::CurrentFileVersion();
        SetGameMessageListener([this](const std::string& t) { messages.push_back(t); });
        // The carrier class stands in for the oiler: outgoing rigs astern and to both sides.
        oilerClass = FindAnnexShip(id::kCarrier);
        // The low flags work in pairs with the receiver's, as the station cases show: 0x1 with 0x4
        // astern, 0x10 with 0x2000 to port and 0x80 with 0x400 to starboard.
        oilerClass->shipFlags = 0x1 | 0x10 | 0x80 | 0x10000 | 0x80000;
        // This is the base rate that a rig multiplies: a x 1 rig moves 3 a minute, a x 2 rig 6 and
        // a x 4 rig 12.
        oilerClass->fuelTransferRate_tpm = 3;
        receiverClass = FindAnnexShip(id::kDestroyer);
        receiverClass->shipFlags = 0x4 | 0x400 | 0x2000 | 0x400000 | 0x2000000;
        oiler = &Add(100, id::kCarrier, "Oiler");
        ddg = &Add(101, id::kDestroyer, "Destroyer");
    }
    // The listener holds `this`, and the destination id and the annexes outlive a test, so each is
    // put back before the next fixture starts.
    void TearDown() override
    {
        SetGameMessageListener(nullptr);
        LogisticsDestinationId() = 0;
        annexdata::ResetAnnexes();
        WorldFixture::TearDown();
    }
    // The world owns the ship; the reference stays good only while the unit remains in the world.
    Ship& Add(std::uint16_t unitId, std::uint16_t cls, const std::string& name)
    {
        auto s = std::make_unique<Ship>(unitId, cls);
        s->name = name;
        s->SetLocation(LatLonPoint{0, 0});
        return *static_cast<Ship*>(World().Units().Insert(std::move(s)));
    }
    static void AddTank(Unit& u, std::uint32_t kind, std::uint32_t capacity, std::uint32_t amount)
    {
        auto* f = new FuelStorage();
        f->fuelKind = kind;
        f->capacity = capacity;
        f->amount = amount;
        u.fuelStorages.Append(f);
    }
    // Remove only unlinks a tank, so it is deleted here by hand. Tests call this first when the
    // tanks a ship got from its class would upset their sums.
    static void EmptyTanks(Unit& u)
    {
        while (FuelStorage* f = u.fuelStorages.First()) {
            u.fuelStorages.Remove(f);
            delete f;
        }
    }
    // The type code passed to FindNextEvent is what makes the cast valid. The queue keeps
    // ownership, so the pointers must not be used after the events are handled or removed.
    std::vector<Unrep*> Queued()
    {
        std::vector<Unrep*> out;
        const auto type = Code(EventType::UnderwayReplenishment);
        for (GameEvent* e = FindNextEvent(nullptr, type); e; e = FindNextEvent(e, type)) out.push_back(static_cast<Unrep*>(e));
        return out;
    }
    bool Posted(const std::string& part) const
    {
        return std::any_of(messages.begin(), messages.end(), [&](const std::string& m) { return m.find(part) != std::string::npos; });
    }
    // Texts pile up from SetUp on. A test that counts them, or repeats a case, has to clear the
    // list first.
    std::vector<std::string> messages;
    AnnexShip* oilerClass = nullptr;
    AnnexShip* receiverClass = nullptr;
    Ship* oiler = nullptr;
    Ship* ddg = nullptr;
};

TEST_F(UnderwayReplenishmentTest, EveryRefusalOfTheRequestHasItsText)
{
    auto group = std::make_unique<testunit::TestUnit>('S', 102);
    group->SetGroupType('G');
    World().Units().Insert(std::move(group));
    World().Units().Insert(std::make_unique<testunit::TestUnit>('P', 103));
    Ship& tug = Add(104, id::kTestFrigate, "Tug");
    struct Case { std::uint16_t source, receiver; std::string reason; };
    // Unit 99 does not exist, 102 is a group and 103 an aircraft. With both ids missing the answer
    // is the general text, so that case is told apart from a single missing id. The tug is a ship
    // that exists but has nothing to give the destroyer.
    for (const Case& c : {Case{99, 99, "No Unit(s) selected"}, Case{99, 101, "No Source Unit Selected"},
                          Case{100, 99, "No Destination Unit Selected"}, Case{100, 102, "UNREP/Aerial Refueling not supported for groups"},
                          Case{102, 101, "UNREP/Aerial Refueling not supported for groups"},
                          Case{103, 101, "UNREP not supported for transfer between aircraft.  Use the Air Operations command (F6)."},
                          Case{100, 103, "UNREP not supported for transfer between aircraft.  Use the Air Operations command (F6)."},
                          Case{tug.GetId(), 101, "No Transfer Possible"}}) {
        messages.clear();
        // Only the source is an argument; the receiver travels in this global and must be set
        // before each request.
        LogisticsDestinationId() = c.receiver;
        EXPECT_EQ(ExecuteLogisticsRequest(c.source), c.reason) << c.source << "->" << c.receiver;
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "Unable to execute Logistics Request : " + c.reason);
        EXPECT_TRUE(Queued().empty());
    }
    // A submarine takes what an oiler gives.
    World().Units().Insert(std::make_unique<Sub>(105, id::kDieselSub));
    LogisticsDestinationId() = 105;
    EXPECT_EQ(ExecuteLogisticsRequest(100), "");
    EXPECT_EQ(ExecuteLogisticsRequest(tug.GetId()), "No Transfer Possible");
    LogisticsDestinationId() = 101;
    EXPECT_EQ(ExecuteLogisticsRequest(100), "");
    EXPECT_EQ(ExecuteLogisticsRequest(101), "") << "a unit may rearm from its own magazines";
    // The three are 100 to 105, 100 to 101 and 101 to 101. The refused request of the tug added
    // none.
    ASSERT_EQ(Queued().size(), 3u);
}

TEST_F(UnderwayReplenishmentTest, ASelfRequestRearmsFromOwnMagazinesAndEndsInItsFirstHandling)
{
    Mount* launcher = nullptr;
    // Finds a mount with a weapon type that one of the ship's magazines still has in stock.
    // Without such a match a rearm would have nothing to move and the checks below would prove
    // nothing.
    for (Mount* m = ddg->mounts.First(); m && !launcher; m = IDListOf<Mount>::Next(m))
        for (Mount* g = ddg->magazines.First(); g && !launcher; g = IDListOf<Mount>::Next(g))
            for (auto& w : m->weapons)
                for (auto& stored : g->weapons)
                    if (w.weaponId == stored.weaponId && stored.count > 0 && w.maxCount > 0) launcher = m;
    ASSERT_NE(launcher, nullptr) << "the destroyer reloads a mount from its magazine";
    for (auto& w : launcher->weapons) w.count = 0;
    // The free capacity does not follow the counts by itself; it has to be worked out again after
    // they are changed directly.
    launcher->RecalculateFreeCapacity();
    launcher->state = Mount::kStateOperational;
    launcher->allocated = 0;
    Unrep probe(101, 101);
    EXPECT_GE(probe.Rearm(*ddg, *ddg), 10u) << "minutes of the reload";
    // The probe's Rearm has already booked a reload. It is taken out so that the one found below
    // can only come from the handling of `self`.
    World().Events().RemoveUnitEvents(101, Code(EventType::Reload));
    Unrep self(101, 101);
    // Source and receiver are the same ship, so there is no station to steam to: the event starts
    // on station, and no path is laid for the ship.
    EXPECT_EQ(self.flags, Unrep::kOnStation);
    EXPECT_FALSE(self.HandleEvent());
    EXPECT_NE(FindNextUnitEvent(Code(EventType::Reload), nullptr, 101), nullptr);
    EXPECT_EQ(ddg->path.First(), nullptr);
}

TEST_F(UnderwayReplenishmentTest, APlayersRearmOpensTheReloadDialogAndOkMovesTheCountsSet)
{
    // The dialog is for the player, so the ship's side has to be both flagged as a player's and
    // the current one.
    World().Sides().AddSide(1, "Blue")->playerFlag = true;
    World().Sides().SetCurrentSide(1);
    ddg->sideId = 1;
    Mount* launcher = nullptr;
    for (Mount* m = ddg->mounts.First(); m && !launcher; m = IDListOf<Mount>::Next(m))
        for (Mount* g = ddg->magazines.First(); g && !launcher; g = IDListOf<Mount>::Next(g))
            for (auto& w : m->weapons)
                for (auto& stored : g->weapons)
                    if (w.weaponId == stored.weaponId && stored.count > 0 && w.maxCount > 0) launcher = m;
    ASSERT_NE(launcher, nullptr);
    auto& load = launcher->weapons.front();
    load.count = 0;
    launcher->RecalculateFreeCapacity();
    launcher->state = Mount::kStateOperational;

    // Cancel comes first: it must leave no reload behind, so the one found in the second pass is
    // the work of the confirmed dialog.
    for (bool accept : {false, true}) {
        Unrep self(101, 101);
        EXPECT_FALSE(self.HandleEvent());
        DialogSpec* dialog = OpenDialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(dialog->lists.size(), 2u);
        for (const auto& store : dialog->lists[0]) EXPECT_LT(store.id, 0x1000u) << "a self request lists mounts only";
        for (const auto& store : dialog->lists[1]) EXPECT_GE(store.id, 0x1000u);
        // The edit changes the dialog's own VirtualMount entry, not the ship's. Only confirming
        // carries the 2 over to the real mount, where it shows up as the reserve value.
        for (auto& store : dialog->lists[0])
            if (store.id == launcher->GetId())
                for (auto& weapon : store.sub)
                    if (static_cast<VirtualMount*>(weapon.data.get())->weaponId == load.weaponId)
                        static_cast<VirtualMount*>(weapon.data.get())->count = 2;
        if (!accept) {
            EXPECT_TRUE(CancelOpenDialog());
            EXPECT_EQ(FindNextUnitEvent(Code(EventType::Reload), nullptr, 101), nullptr) << "closing moves nothing";
            continue;
        }
        EXPECT_TRUE(ConfirmOpenDialog());
        GameEvent* reload = FindNextUnitEvent(Code(EventType::Reload), nullptr, 101);
        ASSERT_NE(reload, nullptr);
        EXPECT_EQ(reload->GetTime(), 0u) << "a self rearm is due at once";
        EXPECT_EQ(load.reserveValue, 2);
    }
}

TEST_F(UnderwayReplenishmentTest, OnAClientOkSendsEachChangedLineToTheServerAndBooksNothing)
{
    World().Sides().AddSide(1, "Blue")->playerFlag = true;
    World().Sides().SetCurrentSide(1);
    ddg->sideId = 1;
    Mount* launcher = nullptr;
    Mount* magazine = nullptr;
    // The magazine is kept as well as the mount, because the sent body names both ends of the
    // transfer.
    for (Mount* m = ddg->mounts.First(); m && !launcher; m = IDListOf<Mount>::Next(m))
        for (Mount* g = ddg->magazines.First(); g && !launcher; g = IDListOf<Mount>::Next(g))
            for (auto& w : m->weapons)
                for (auto& stored : g->weapons)
                    if (w.weaponId == stored.weaponId && stored.count > 0 && w.maxCount > 0) launcher = m, magazine = g;
    ASSERT_NE(launcher, nullptr);
    auto& load = launcher->weapons.front();
    load.count = 0;
    launcher->RecalculateFreeCapacity();
    launcher->state = Mount::kStateOperational;

    missions::SetBuild(missions::Build::Client);
    // An object restores the build, so it is also put back when an ASSERT leaves the test early;
    // otherwise later tests would run as a client.
    struct GameBuildBack {
        ~GameBuildBack() { missions::SetBuild(missions::Build::Game); }
    } back;
    // Empties what was sent before, so the single body counted below belongs to this dialog.
    TakeSentBodies();
    Unrep self(101, 101);
    EXPECT_FALSE(self.HandleEvent());
    DialogSpec* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    for (auto& store : dialog->lists[0])
        if (store.id == launcher->GetId())
            for (auto& weapon : store.sub)
                if (static_cast<VirtualMount*>(weapon.data.get())->weaponId == load.weaponId)
                    static_cast<VirtualMount*>(weapon.data.get())->count = 2;
    ASSERT_TRUE(ConfirmOpenDialog());
    EXPECT_EQ(FindNextUnitEvent(Code(EventType::Reload), nullptr, 101), nullptr) << "the server books the transfer";
    EXPECT_EQ(load.reserveValue, 0);
    const std::vector<SentBody> sent = TakeSentBodies();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, 23);
    // The body is seven 16-bit words and two bytes, 16 in all: the count, the mount and its weapon
    // entry, a unit, the magazine and its entry, a unit, then the two flags. Both units are 101
    // because the ship supplies itself. The closing check on Left makes a longer body fail too.
    ByteReader r(sent[0].body);
    EXPECT_EQ(static_cast<std::int16_t>(r.u16()), 2) << "two into the launcher";
    EXPECT_EQ(r.u16(), launcher->GetId());
    EXPECT_EQ(r.u16(), load.id);
    EXPECT_EQ(r.u16(), 101u);
    EXPECT_EQ(r.u16(), magazine->GetId());
    r.u16();  // the magazine's entry of that weapon
    EXPECT_EQ(r.u16(), 101u);
    EXPECT_EQ(r.u8(), 0u) << "the launcher is a mount, not a magazine";
    EXPECT_EQ(r.u8(), 1u);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.Left(), 0u);
}

TEST_F(UnderwayReplenishmentTest, ARearmForAPlayerElsewhereGoesToItsRouteWithTheWaitPointerShownMeanwhile)
{
    struct Seen {
        std::uint16_t receiver = 0, source = 0, side = 0, modeDuring = 0;
        int calls = 0;
        bool taken = true;
    };
    // The route is a plain function pointer, so its lambda can capture nothing and has to report
    // through a static. A static keeps its values between runs, hence the reset on the next line.
    static Seen seen;
    seen = Seen{};
    struct Restore {
        ~Restore() { SetReloadDialogRoute(nullptr); }
    } restore;
    SetReloadDialogRoute(+[](std::uint16_t receiver, std::uint16_t source, std::uint16_t side) {
        // The map mode is sampled inside the call, the only moment when the wait state can be
        // seen. The old `calls` and `taken` are read before the assignment replaces them, so the
        // count goes on and the chosen answer is kept.
        seen = Seen{receiver, source, side, MapCommandMode(), seen.calls + 1, seen.taken};
        return seen.taken;
    });
    annexdata::AddLogisticsFixtureRecords();
    Add(105, id::kOiler, "Replenisher");  // its magazine holds the destroyer's SAMs
    ddg->sideId = 2;
    // Every mount is emptied and made operational, so the rearm has work to do in both passes.
    for (Mount* m = ddg->mounts.First(); m; m = IDListOf<Mount>::Next(m)) {
        for (auto& w : m->weapons) w.count = 0;
        m->RecalculateFreeCapacity();
        m->state = Mount::kStateOperational;
        m->allocated = 0;
    }
    // On station beside the oiler, first handling: the rearm is worked out behind the wait pointer.
    for (bool taken : {true, false}) {
        // The route's answer decides who reloads: true means another player took the dialog over
        // and nothing is booked here; false means the reload is booked at once.
        seen.taken = taken;
        // Reloads left by an earlier pass would make the check on the Reload event meaningless.
        World().Events().RemoveUnitEvents(101, Code(EventType::Reload));
        Unrep e(105, 101);
        // On station but with neither the underway flag nor a held side: this is the state of a
        // first handling, in which the rearm is worked out.
        e.flags = Unrep::kOnStation;
        e.HandleEvent();
        EXPECT_EQ(seen.calls, 1);
        EXPECT_EQ(seen.receiver, 101);
        EXPECT_EQ(seen.source, 105);
        EXPECT_EQ(seen.side, 2);
        EXPECT_EQ(seen.modeDuring, 25) << "the wait state while the rearm is worked out";
        EXPECT_EQ(MapCommandMode(), 0) << "and plain selection afterwards";
        EXPECT_EQ(FindNextUnitEvent(Code(EventType::Reload), nullptr, 101) != nullptr, !taken)
            << "a routed rearm reloads nothing here; an unrouted one reloads from the oiler";
        seen.calls = 0;
        World().Events().RemoveUnitEvents(101, Code(EventType::UnderwayReplenishment));
    }
}

TEST_F(UnderwayReplenishmentTest, TheStationFollowsTheRigsWithTiesToStarboard)
{
    EmptyTanks(*ddg);
    AddTank(*ddg, 1, 1000, 0);
    AddTank(*oiler, 1, 5000, 5000);
    struct Case { std::uint32_t s, r, held, rate; };
    // Each case gives the source's flags, the receiver's flags, the station expected and the rate.
    // The fastest matching rig wins: in the third case the x 2 astern rig gives 3 x 2 = 6 against
    // 3 to starboard, in the fourth the x 4 port rig gives 12 against 3.
    for (const Case& c : {Case{0x10 | 0x80, 0x2000 | 0x400, Unrep::kStarboardHeld, 3},  // equal sides: starboard
                          Case{0x1 | 0x80, 0x4 | 0x400, Unrep::kStarboardHeld, 3},      // astern equal to a side loses
                          Case{0x2 | 0x80, 0x8 | 0x400, Unrep::kAsternHeld, 6},
                          Case{0x40 | 0x80, 0x8000 | 0x400, Unrep::kPortHeld, 12},
                          Case{0x10, 0x2000 | 0x400, Unrep::kPortHeld, 3}}) {  // the x 1 starboard rig counts to port
        // The flags are changed on the class records after both ships were built, and still take
        // effect, because PlanRefuel reads them through the class.
        oilerClass->shipFlags = c.s;
        receiverClass->shipFlags = c.r;
        Unrep e(100, 101);
        EXPECT_GT(e.PlanRefuel(*oiler, *ddg), 0u) << std::hex << c.s << " " << c.r;
        // Comparing all three bits at once also proves that no second station is held.
        EXPECT_EQ(e.flags & (Unrep::kPortHeld | Unrep::kStarboardHeld | Unrep::kAsternHeld), c.held) << std::hex << c.s << " " << c.r;
        EXPECT_EQ(e.rate, c.rate) << std::hex << c.s << " " << c.r;
    }
    EXPECT_TRUE(Posted("Destroyer positioning to refuel."));
}

TEST_F(UnderwayReplenishmentTest, WithBothSideStationsHeldThereIsNoRearmButAsternRefuellingGoesOn)
{
    for (std::uint16_t other : {110, 111}) Add(other, id::kDestroyer, "Other");
    // Two other receivers take the sides of the oiler. Their events must be in the queue, for that
    // is where StationWord finds the stations in use.
    auto port = std::make_unique<Unrep>(100, 110);
    port->flags = Unrep::kOnStation | Unrep::kUnderway | Unrep::kPortHeld;
    auto starboard = std::make_unique<Unrep>(100, 111);
    starboard->flags = Unrep::kOnStation | Unrep::kUnderway | Unrep::kStarboardHeld;
    ScheduleEvent(port.release());
    ScheduleEvent(starboard.release());
    EXPECT_EQ(Unrep::StationWord(100), Unrep::kStationPort | Unrep::kStationStarboard);

    // The empty mounts would call for a rearm, so its absence can only be due to the occupied
    // sides.
    for (Mount* m = ddg->mounts.First(); m; m = IDListOf<Mount>::Next(m))
        for (auto& w : m->weapons) w.count = 0;
    EmptyTanks(*ddg);
    AddTank(*ddg, 1, 500, 100);
    AddTank(*oiler, 1, 5000, 5000);
    Unrep e(100, 101);
    e.flags = Unrep::kOnStation;
    e.SetTime(World().GameTime());
    // True means there is more to do: the tank lacks 400 and fuel moves minute by minute. The
    // fixture's astern pair, 0x1 with 0x4, is the one rig still free.
    EXPECT_TRUE(e.HandleEvent());
    EXPECT_TRUE(e.flags & Unrep::kRearmDone ? false : true) << "no rearm with both side stations held";
    EXPECT_EQ(FindNextUnitEvent(Code(EventType::Reload), nullptr, 101), nullptr);
    EXPECT_EQ(e.flags & (Unrep::kPortHeld | Unrep::kStarboardHeld | Unrep::kAsternHeld), Unrep::kAsternHeld);
    EXPECT_FALSE(e.fuelTypes.empty());
}

TEST_F(UnderwayReplenishmentTest, TheMostNeededFuelTypeGoesFirstAndAFullTypeIsDropped)
{
    EmptyTanks(*ddg);
    // The oiler's own tanks go as well, so it surely holds types 1 and 7 only.
    EmptyTanks(*oiler);
    AddTank(*ddg, 1, 1000, 900);  // needs 100 of type 1
    AddTank(*ddg, 7, 1000, 400);  // needs 600 of type 7
    AddTank(*ddg, 3, 2000, 0);    // needs most of type 3, which the oiler lacks
    AddTank(*oiler, 1, 5000, 5000);
    AddTank(*oiler, 7, 5000, 5000);
    Unrep e(100, 101);
    ASSERT_GT(e.PlanRefuel(*oiler, *ddg), 0u);
    // Ordered by need, but only among types the source can give: 600 of type 7 comes before 100 of
    // type 1. Type 3 needs 2000 and still goes last, since the oiler has none.
    EXPECT_EQ(e.fuelTypes, (std::vector<std::uint8_t>{7, 1, 3}));
    // A large rate makes each call a visible step. The first moves 400 of type 7 and leaves 200 to
    // go; the second draws 400, of which 200 fit.
    e.rate = 400;
    EXPECT_TRUE(e.TransferFuel(*oiler, *ddg));
    EXPECT_EQ(e.fuelTypes.front(), 7) << "400 of 600 moved";
    EXPECT_TRUE(e.TransferFuel(*oiler, *ddg));
    EXPECT_EQ(e.fuelTypes.front(), 1) << "full of type 7: dropped";
    EXPECT_EQ(ddg->GetFuelSpace(7), 0);
    // Capacity less space is the amount held: 5000 - 400 - 200 = 4400. Had the surplus of the
    // second call been lost, 4200 would remain.
    EXPECT_EQ(oiler->GetFuelCapacity(7) - oiler->GetFuelSpace(7), 4400) << "what did not fit went back";
    EXPECT_TRUE(e.TransferFuel(*oiler, *ddg));
    // The third call filled type 1 and dropped it, which leaves type 3 alone. With nothing to
    // draw, this call answers false and posts the completion text.
    EXPECT_FALSE(e.TransferFuel(*oiler, *ddg)) << "the oiler has none of type 3";
    EXPECT_TRUE(Posted("Destroyer refuelling complete."));
}

TEST_F(UnderwayReplenishmentTest, NothingToDoOnStationEndsAndClearsThePath)
{
    // Mounts that are down take no rearm and a ship without tanks takes no fuel, so both kinds of
    // work are missing.
    for (Mount* m = ddg->mounts.First(); m; m = IDListOf<Mount>::Next(m)) m->state = Mount::kStateDown;
    EmptyTanks(*ddg);
    Unrep e(100, 101);
    e.flags = Unrep::kOnStation;
    ddg->SetPath(nullptr);
    EXPECT_FALSE(e.HandleEvent());
    EXPECT_EQ(ddg->path.First(), nullptr);
    // An event that ends at once must not hold a station, or it would block other receivers.
    EXPECT_EQ(e.flags & (Unrep::kPortHeld | Unrep::kStarboardHeld | Unrep::kAsternHeld), 0u);
}

TEST_F(UnderwayReplenishmentTest, TheStationIsLostBeyondItsRangeOrHeading)
{
    // The last latitude still inside the station range, and the first outside it.
    const auto range = [](std::int32_t lat) {
        RangeBearing rb;
        NavMath::RangeAndBearing(LatLonPoint{0, 0}, LatLonPoint{lat, 0}, rb);
        return rb.range;
    };
    std::int32_t lat817 = 0;
    while (range(lat817 + 1) < 818) ++lat817;
    ASSERT_GE(range(lat817 + 1), 818);
    struct Case { std::int32_t lat; std::uint32_t sourceCourse, receiverCourse; bool lost; };
    constexpr std::uint32_t deg = Vessel::kDegree;
    // The first pair lies on either side of the range limit with equal courses. The second pair
    // keeps the ships together and varies the courses: 359.9 and 0.1 degrees are only 0.2 apart
    // across north, while 10 and 12 are 2 apart and lose the station.
    for (const Case& c : {Case{lat817, 0, 0, false}, Case{lat817 + 1, 0, 0, true}, Case{0, 359 * deg + deg * 9 / 10, deg / 10, false},
                          Case{0, 10 * deg, 12 * deg, true}}) {
        messages.clear();
        oiler->SetLocation(LatLonPoint{c.lat, 0});
        oiler->course = c.sourceCourse;
        ddg->course = c.receiverCourse;
        // Equal speeds leave range and heading as the only differences between the cases.
        oiler->speed = 12;
        ddg->speed = 12;
        Unrep e(100, 101);
        // Underway with a side held, so the handling checks a station already taken instead of
        // choosing one.
        e.flags = Unrep::kOnStation | Unrep::kUnderway | Unrep::kStarboardHeld;
        e.fuelTypes = {1};
        e.rate = 1;
        e.HandleEvent();
        EXPECT_EQ(Posted("Destroyer has lost replenishment position."), c.lost) << c.lat << " " << c.sourceCourse;
    }
    // The comparison has to wrap at north. A difference of one whole degree is already too much.
    EXPECT_TRUE(Unrep::HeadingsMatch(359 * deg + deg * 9 / 10, deg / 10));
    EXPECT_FALSE(Unrep::HeadingsMatch(0, deg));
}

TEST_F(UnderwayReplenishmentTest, TheRecordReadsInBothLayoutsAndRefusesCounts)
{
    Unrep e(100, 101);
    e.flags = Unrep::kOnStation | Unrep::kPortHeld;
    e.rate = 9;
    e.fuelTypes = {7, 1};
    e.SetTime(1234);
    ByteWriter w;
    e.Write(w);
    const std::string bytes = w.Data();
    ByteReader r(bytes);
    // The type byte is read here, as it is needed to create the event; Read begins with the byte
    // after it.
    ASSERT_EQ(r.u8(), 21);
    std::unique_ptr<GameEvent> back = CreateEvent(21);
    ASSERT_NE(back, nullptr);
    back->Read(r, testunit::CurrentFileVersion());
    ASSERT_TRUE(r.ok());
    auto& b = static_cast<Unrep&>(*back);
    EXPECT_EQ(b.GetTime(), 1234u);
    EXPECT_EQ(b.sourceId, 100);
    EXPECT_EQ(b.GetUnitId(), 101);
    EXPECT_EQ(b.flags, e.flags.Get());
    EXPECT_EQ(b.rate, 9u);
    EXPECT_EQ(b.fuelTypes, e.fuelTypes);
    // Tries every proper prefix of the record behind its type byte, from no bytes up to one short
    // of the whole. Each must leave the reader failed, so a cut record cannot pass for a complete
    // one, wherever the cut falls, even inside the fuel list.
    for (std::size_t n = 0; n + 1 < bytes.size(); ++n) {
        ByteReader cut(std::string_view(bytes).substr(1, n));
        Unrep c;
        c.Read(cut, testunit::CurrentFileVersion());
        EXPECT_FALSE(cut.ok()) << n;
    }
    // The older layout holds the time, one byte, the source and the receiver, with no rate and no
    // fuel list. A byte of 1 comes back as the underway flag.
    ByteWriter old;
    old.u32(50);
    old.u8(1);
    old.u16(100);
    old.u16(101);
    ByteReader o(old.Data());
    Unrep before;
    before.Read(o, FormatVersion(3, 7, 2, 17));
    ASSERT_TRUE(o.ok());
    EXPECT_EQ(before.flags, Unrep::kUnderway);
    EXPECT_EQ(before.GetUnitId(), 101);
}

}  // namespace
