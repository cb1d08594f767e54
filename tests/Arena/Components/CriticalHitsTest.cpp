/*
 * Runs critical hits by hand against units placed in a small world. A test inserts a ship or
 * airfield, builds a CriticalEvent from a unit id and a hit kind, and calls HandleEvent directly.
 * A true result goes with an event that has more to do, because it has changed into another kind
 * or waits for a repair; calling it again carries out that repair. A false result ends it. The
 * effects are read back from unit flags, facility states, posted messages and follow-up events in
 * the queue, and seeding the arena generator makes the rolls repeatable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Arena/Components/CriticalEvent.h"
#include "Arena/Entities/Facility.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/WorldAccessors.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexShip.h"
#include "gameui/PlayerMessages.h"
#include "common/ResourceLoader.h"
#include "support/AnnexTestData.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace {

namespace id = annexdata::id;

// The hooks set here are global and write into this object, so SetUp and TearDown must stay
// paired: a hook added to one needs its reset in the other.
class CriticalHitsTest : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        annexdata::FillFixtureAnnexes();
        annexdata::AddShipFixtureRecords();
        MakeSession().fileVersion = testunit::CurrentFileVersion();
        // The lambda captures this, and GoogleTest destroys the fixture after each test, so a
        // listener left in place would write into a dead object.
        SetGameMessageListener([this](const std::string& t) { messages.push_back(t); });
        Vessel::SetSpeedOrderSink([this](Unit&, std::uint16_t) { ++speedOrders; });
        // True lets the hit through. With this default no test depends on armour unless it
        // installs its own rule, as the armour test does.
        SetArmourTest([](std::uint8_t, std::uint32_t, std::uint32_t) { return true; });
        for (auto [offset, text] : {std::pair{0x1C4u, "Engineering destroyed!"}, std::pair{0x1D1u, "Flight deck damaged."},
                                    std::pair{0x1D5u, "Hangar hit!"}})
            ResourceLoader::Register(ResourceLoader::kMessageBase + offset, text);
    }
    void TearDown() override
    {
        // An empty function removes the hook. The hooks go in the reverse order of their setup,
        // before the annexes and the world they work with.
        SetArmourTest({});
        Vessel::SetSpeedOrderSink({});
        SetGameMessageListener({});
        annexdata::ResetAnnexes();
        WorldFixture::TearDown();
    }
    // The unit list takes ownership and the returned reference points into it, so it is good for
    // as long as the unit stays in the list. The downcast holds because the object inserted was a
    // T.
    template <class T>
    T& Add(std::unique_ptr<T> u)
    {
        return *static_cast<T*>(World().Units().Insert(std::move(u)));
    }
    // Adds an operational facility without cuts: the usable size starts equal to the accepted
    // size, which is the state a finished repair has to restore. The list owns it, and the
    // reference lets a test adjust fields such as armour afterwards.
    static AirFacility& AddArea(IDListOfFileMgr<AirFacility>& list, std::uint16_t areaId, std::uint32_t type,
                                std::uint32_t sizes, std::uint8_t space)
    {
        auto f = std::make_unique<AirFacility>(areaId);
        f->type = type;
        f->sizeClass = sizes;
        f->usableSizeClass = sizes;
        f->state = AirFacility::kOperational;
        for (auto& c : f->capacity) c = space;
        return *list.Insert(std::move(f));
    }
    // Adds a group of n fighters, each taking two spaces. The status word decides whether the
    // group counts as on deck (0x10F) or below (0x100), which the hangar test relies on.
    static PlaneRec& AddEntry(Unit& host, PlaneRecList& list, std::uint16_t entryId, std::uint8_t n, std::uint32_t status)
    {
        auto p = std::make_unique<PlaneRec>(entryId);
        p->hostId = host.GetId();
        p->classId = id::kFighter;
        p->count = n;
        p->spaceEach = 2;
        p->status = status;
        return *list.Insert(std::move(p));
    }
    /// Takes the queued critical events of the unit out of the queue (the caller owns them).
    std::vector<std::unique_ptr<CriticalEvent>> TakeQueued(std::uint16_t unitId)
    {
        std::vector<std::unique_ptr<CriticalEvent>> out;
        // The search starts from the head again on every pass because the event just found has
        // left the queue. Without the cancel the loop would find the same event forever.
        while (GameEvent* e = FindNextUnitEvent(Code(EventType::Critical), nullptr, unitId)) {
            CancelEvent(e);
            out.emplace_back(static_cast<CriticalEvent*>(e));
        }
        return out;
    }
    // Matches a part of a text in anything posted since the test began. The list is not cleared
    // between steps, so a text posted by an earlier step would also satisfy a later check.
    bool Posted(const std::string& part) const
    {
        return std::any_of(messages.begin(), messages.end(), [&](const std::string& m) { return m.find(part) != std::string::npos; });
    }
    std::vector<std::string> messages;
    int speedOrders = 0;
};

TEST_F(CriticalHitsTest, AGeneralHitOnACarrierPicksOnlyCatapultsAndElevators)
{
    Ship& cv = Add(std::make_unique<Ship>(1, id::kCarrier));
    // The class brings its own mounts and facilities. They are removed so that the candidates are
    // exactly the ones added below, with known ids.
    cv.mounts.RemoveAll();
    cv.airFacilities.RemoveAll();
    AddArea(cv.airFacilities, 1, AirFacility::kRunway, 0x30, 24);
    AddArea(cv.airFacilities, 2, AirFacility::kHangar, 0x30, 24);
    // The catapult and the elevator hold no aircraft. A capacity of 0 must not rule them out as
    // targets.
    AddArea(cv.airFacilities, 3, AirFacility::kCatapult, 0x30, 0);
    AddArea(cv.airFacilities, 4, AirFacility::kElevator, 0x30, 0);
    AddEntry(cv, cv.aircraft, 1, 6, 0x10F);
    // A destroyer is no carrier: its pad, hangar and parked aircraft are candidates too.
    Ship& ddg = Add(std::make_unique<Ship>(2, id::kDestroyer));
    ddg.mounts.RemoveAll();
    ddg.airFacilities.RemoveAll();
    AddArea(ddg.airFacilities, 1, AirFacility::kPad, 0x3, 2);
    AddArea(ddg.airFacilities, 2, AirFacility::kHangar, 0x3, 4);
    AddEntry(ddg, ddg.aircraft, 1, 2, 0x10F);

    // Pairs of resulting kind and target id: kind 3 names a facility, kind 4 an aircraft entry.
    // Sets drop repeats, so only the variety of targets counts.
    std::set<std::pair<std::uint32_t, std::uint16_t>> carrierHits, destroyerHits;
    // Many seeds are needed to see each candidate at least once. The general hit (kind 1) is
    // handled a single time per event, which turns it into a specific kind and returns true.
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        GetArenaRandomGen()->Seed(seed);
        CriticalEvent hit(1, 1);
        ASSERT_TRUE(hit.HandleEvent());
        carrierHits.insert({hit.kind, hit.first.Get()});
        CriticalEvent other(2, 1);
        ASSERT_TRUE(other.HandleEvent());
        destroyerHits.insert({other.kind, other.first.Get()});
    }
    // Ids 3 and 4 are the catapult and the elevator. Runway 1, hangar 2 and the parked entry (4,
    // 1) must be missing although they exist.
    EXPECT_EQ(carrierHits, (std::set<std::pair<std::uint32_t, std::uint16_t>>{{3, 3}, {3, 4}}));
    EXPECT_EQ(destroyerHits, (std::set<std::pair<std::uint32_t, std::uint16_t>>{{3, 1}, {3, 2}, {4, 1}}));

    // Nothing left to hit: a fire.
    Ship& bare = Add(std::make_unique<Ship>(3, id::kDestroyer));
    // All three lists have to be empty, since a mount, a facility or a parked aircraft would be
    // picked before the fire.
    bare.mounts.RemoveAll();
    bare.airFacilities.RemoveAll();
    bare.aircraft.RemoveAll();
    CriticalEvent fire(3, 1);
    EXPECT_TRUE(fire.HandleEvent());
    EXPECT_EQ(fire.kind, 8u);
    EXPECT_EQ(fire.first, 4);
}

TEST_F(CriticalHitsTest, TheFixtureDeckCarrierAsBuiltFromItsClassLosesOnlyCatapultOrElevator)
{
    // Must come before the ship is made, as the constructor builds the facilities from the class
    // record.
    annexdata::AddAirOperationsFixtureRecords();
    Ship& cv = Add(std::make_unique<Ship>(1, id::kDeckCarrier));
    cv.mounts.RemoveAll();
    // The ids come from the built ship and are not written into the test, so the check survives a
    // renumbering of the class's facilities.
    std::set<std::uint16_t> launchGear, types;
    for (const AirFacility* f = cv.airFacilities.First(); f; f = IDListOf<AirFacility>::Next(f)) {
        types.insert(static_cast<std::uint16_t>(f->type));
        if (f->type == AirFacility::kCatapult || f->type == AirFacility::kElevator) launchGear.insert(f->GetId());
    }
    // Stops here if the class lacks one of the four types; otherwise two empty or partial sets
    // could match at the end and prove nothing.
    ASSERT_EQ(types, (std::set<std::uint16_t>{AirFacility::kRunway, AirFacility::kHangar, AirFacility::kCatapult,
                                              AirFacility::kElevator}))
        << "runway, catapult, elevator and hangar from the class";
    std::set<std::uint16_t> hit;
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        GetArenaRandomGen()->Seed(seed);
        CriticalEvent e(1, 1);
        ASSERT_TRUE(e.HandleEvent());
        EXPECT_EQ(e.kind, 3u);
        hit.insert(e.first.Get());
    }
    // Equality works both ways: nothing but launch gear was hit, and no piece of launch gear was
    // left out in 60 seeds.
    EXPECT_EQ(hit, launchGear);
}

TEST_F(CriticalHitsTest, ArmourStopsAviationAndLandedPlaneHitsWithTheirTexts)
{
    // Only level 0 lets a hit through, so the hangar's armour of 3 and the general armour of 2
    // below both stop it without a roll.
    SetArmourTest([](std::uint8_t, std::uint32_t, std::uint32_t level) { return level == 0; });
    Ship& ddg = Add(std::make_unique<Ship>(1, id::kDestroyer));
    ddg.mounts.RemoveAll();
    ddg.airFacilities.RemoveAll();
    AddArea(ddg.airFacilities, 1, AirFacility::kHangar, 0x3, 4).armour = 3;
    CriticalEvent hit(1, 1);
    EXPECT_FALSE(hit.HandleEvent());
    EXPECT_TRUE(Posted("Aviation Critical Hit prevented by Air Facility armor"));

    // With the hangar gone the parked aircraft is the only candidate left, so the next general hit
    // must go to it and be tested against the general armour.
    ddg.airFacilities.RemoveAll();
    AddEntry(ddg, ddg.aircraft, 1, 1, 0x10F);
    ddg.generalArmour = 2;
    CriticalEvent landed(1, 1);
    EXPECT_FALSE(landed.HandleEvent());
    EXPECT_TRUE(Posted("Landed Plane Critical Hit prevented by General armor"));
    EXPECT_EQ(ddg.aircraft.Find(1)->count, 1);
}

TEST_F(CriticalHitsTest, AnAirFacilityHitOfAnUndamagedShipIsForGoodAndADestroyedOneStaysSo)
{
    // An undamaged ship rates 0 for repairs: every roll fails.
    Ship& ddg = Add(std::make_unique<Ship>(1, id::kDestroyer));
    ddg.airFacilities.RemoveAll();
    AirFacility& hangar = AddArea(ddg.airFacilities, 7, AirFacility::kHangar, 0x3, 4);
    // Kind 3 given directly skips the draw, so the test has to name the facility itself through
    // first.
    CriticalEvent hit(1, 3);
    hit.first = 7;
    EXPECT_FALSE(hit.HandleEvent());
    EXPECT_EQ(hangar.state, AirFacility::kDestroyed);
    EXPECT_TRUE(ddg.Flags() & 0x2000000);
    EXPECT_TRUE(Posted("Hangar destroyed"));

    // Damaged ships repair: the facility goes down and comes back; a destroyed one is never repaired.
    ddg.TakeDamage(ddg.GetDamageCapacity() * 9 / 10, 1);
    AirFacility& pad = AddArea(ddg.airFacilities, 8, AirFacility::kPad, 0x3, 2);
    // The hangar and the ship's flag are put back by hand. A hangar still out of action could keep
    // the flag set and spoil the check after the pad's repair.
    hangar.state = AirFacility::kOperational;
    ddg.ClearFlags(0x2000000);
    GetArenaRandomGen()->Seed(5);
    CriticalEvent down(1, 3);
    down.first = 8;
    ASSERT_TRUE(down.HandleEvent()) << "a 90 % rating repairs";
    EXPECT_EQ(pad.state, AirFacility::kDown);
    // The event remembers that its damage is done, so the next call repairs instead of hitting
    // again.
    EXPECT_EQ(down.phase, 1);
    EXPECT_FALSE(down.HandleEvent());
    EXPECT_EQ(pad.state, AirFacility::kOperational);
    EXPECT_FALSE(ddg.Flags() & 0x2000000);
    EXPECT_TRUE(Posted("Pad operational"));

    pad.state = AirFacility::kDestroyed;
    CriticalEvent again(1, 3);
    again.first = 8;
    // False at once, even on a ship that could repair: no repair is planned for a facility already
    // destroyed.
    EXPECT_FALSE(again.HandleEvent());
    EXPECT_EQ(pad.state, AirFacility::kDestroyed);
}

TEST_F(CriticalHitsTest, ParkedAircraftHitsDestroyOrDamageEveryHitAircraftAndStartFires)
{
    Ship& ddg = Add(std::make_unique<Ship>(1, id::kDestroyer));
    int fires = 0;
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        // A hit changes the entry, so each seed starts again with one group of three serviceable
        // aircraft.
        ddg.aircraft.RemoveAll();
        AddEntry(ddg, ddg.aircraft, 1, 3, 0x10F);
        GetArenaRandomGen()->Seed(seed);
        CriticalEvent hit(1, 4);
        hit.first = 1;
        hit.second = 9;  // more than the entry has
        EXPECT_FALSE(hit.HandleEvent());
        std::uint32_t left = 0;
        // Walks the whole list, not just entry 1, so the check holds for every group present after
        // the hit. Destroyed aircraft lower the count; damaged ones stay but lose the serviceable
        // bit.
        for (PlaneRec* p = ddg.aircraft.First(); p; p = PlaneRecList::Next(p)) {
            left += p->count;
            EXPECT_FALSE(p->status & PlaneRec::kServiceable) << "seed " << seed << ": every aircraft was hit";
        }
        EXPECT_LE(left, 3u);
        // Taking the fires out also empties the queue for the next seed, so none is counted twice.
        for (auto& e : TakeQueued(1)) {
            EXPECT_EQ(e->kind, 8u);
            EXPECT_TRUE(e->first == 0x1001 || e->first == 0x1002) << e->first;
            ++fires;
        }
    }
    EXPECT_GT(fires, 0);
}

TEST_F(CriticalHitsTest, AHangarHitReachesOnlyTheAircraftBelowDeck)
{
    Ship& cv = Add(std::make_unique<Ship>(1, id::kCarrier));
    cv.airFacilities.RemoveAll();
    AddArea(cv.airFacilities, 1, AirFacility::kRunway, 0x30, 24);
    AddArea(cv.airFacilities, 2, AirFacility::kHangar, 0x30, 24);
    AddEntry(cv, cv.aircraft, 1, 20, 0x10F);  // on deck
    AddEntry(cv, cv.aircraft, 2, 20, 0x100);  // below
    GetArenaRandomGen()->Seed(3);
    CriticalEvent hit(1, 17);
    EXPECT_FALSE(hit.HandleEvent());
    EXPECT_TRUE(cv.Flags() & 0x80000);
    EXPECT_TRUE(Posted("Hangar hit"));
    auto queued = TakeQueued(1);
    ASSERT_EQ(queued.size(), 1u);
    // The hangar hit does no harm to aircraft itself. It queues a parked-aircraft hit (kind 4) on
    // entry 2, the group below, for at least one aircraft.
    EXPECT_EQ(queued[0]->kind, 4u);
    EXPECT_EQ(queued[0]->first, 2);
    EXPECT_GE(queued[0]->second, 1);

    // A ship without a hangar: nothing happens.
    Ship& ddg = Add(std::make_unique<Ship>(2, id::kDestroyer));
    ddg.airFacilities.RemoveAll();
    CriticalEvent none(2, 17);
    EXPECT_FALSE(none.HandleEvent());
    EXPECT_FALSE(ddg.Flags() & 0x80000);
}

TEST_F(CriticalHitsTest, AFlightDeckCutLowersTheCarriersLargestLaunchSizeUntilRepaired)
{
    Ship& cv = Add(std::make_unique<Ship>(1, id::kCarrier));
    cv.mounts.RemoveAll();
    cv.airFacilities.RemoveAll();
    // Size mask 0x30 accepts classes 32 and 16, and there are three spaces. One cut therefore
    // gives the first row of the deck table further down: class 16 and two spaces left.
    AddArea(cv.airFacilities, 1, AirFacility::kRunway, 0x30, 3);
    ASSERT_EQ(cv.GetAircraftCapacity(0, 1), 32);
    cv.TakeDamage(cv.GetDamageCapacity() * 9 / 10, 1);  // a rating that repairs
    GetArenaRandomGen()->Seed(11);
    CriticalEvent hit(1, 16);
    ASSERT_TRUE(hit.HandleEvent());
    AirFacility& deck = *cv.airFacilities.Find(1);
    EXPECT_EQ(deck.cuts, 1u);
    EXPECT_EQ(cv.GetAircraftCapacity(0, 1), 16);
    EXPECT_EQ(cv.GetAircraftCapacity(1, 0), 16);
    EXPECT_EQ(deck.capacity[0], 2);
    EXPECT_TRUE(cv.Flags() & 0x100000);
    EXPECT_TRUE(Posted("Flight deck damaged."));
    // 43200 seconds are 12 hours, the least time this repair may take.
    EXPECT_GE(hit.GetTime(), World().GameTime() + 43200);

    EXPECT_FALSE(hit.HandleEvent());  // the repair
    EXPECT_EQ(deck.cuts, 0u);
    EXPECT_EQ(cv.GetAircraftCapacity(0, 1), 32);
    // The repair must restore the full mask 0x30, not just the largest class 32, or the deck would
    // refuse class 16 aircraft.
    EXPECT_EQ(deck.usableSizeClass, 0x30u) << "every accepted size again";
    EXPECT_EQ(deck.capacity[0], 3);
    EXPECT_FALSE(cv.Flags() & 0x100000);
}

TEST_F(CriticalHitsTest, SizeClassesUnderCuts)
{
    struct Deck { std::uint32_t c, b, n, usable, remaining; };
    // Rows are class, spaces and cuts, then the expected usable class and spaces left. One cut in
    // 40 spaces keeps class 32, but one in 3 spaces drops it to 16. A deck without spaces ends at
    // class 1 with nothing left.
    for (const Deck& d : {Deck{32, 3, 1, 16, 2}, Deck{32, 40, 1, 32, 39}, Deck{32, 40, 0, 32, 40}, Deck{128, 8, 5, 16, 7},
                          Deck{16, 2, 5, 2, 0}, Deck{2, 1, 3, 1, 0}, Deck{64, 0, 1, 1, 0}}) {
        std::uint32_t usable = 0, remaining = 0;
        FlightDeckUnderCuts(d.c, d.b, d.n, usable, remaining);
        EXPECT_EQ(usable, d.usable) << d.c << " " << d.b << " " << d.n;
        EXPECT_EQ(remaining, d.remaining) << d.c << " " << d.b << " " << d.n;
    }
    struct Runway { std::uint32_t c, b, n, usable; };
    // Ten cuts in 40 spaces cost class 64 one step, to 32, and 35 cost two, to 16. Classes 1 and 2
    // are not lowered even by more cuts than spaces, unlike the deck above, where 2 falls to 1.
    for (const Runway& r : {Runway{64, 40, 0, 64}, Runway{64, 40, 10, 32}, Runway{64, 40, 35, 16}, Runway{64, 40, 200, 4},
                            Runway{128, 0, 1, 64}, Runway{1, 2, 5, 1}, Runway{2, 3, 9, 2}}) {
        EXPECT_EQ(RunwaySizeUnderCuts(r.c, r.b, r.n), r.usable) << r.c << " " << r.b << " " << r.n;
    }
}

TEST_F(CriticalHitsTest, RunwayCutsOfAnAirfieldLastOneToSeventyTwoHoursAndCountDown)
{
    auto made = std::make_unique<Facility>(id::kAirfield);
    // This constructor takes the class alone, so the id must be set before insertion for the
    // events to find the field as unit 1.
    made->SetId(1);
    Facility& field = Add(std::move(made));
    field.airFacilities.RemoveAll();
    AirFacility& runway = AddArea(field.airFacilities, 1, AirFacility::kRunway, 0x40, 4);  // one large aircraft
    AddArea(field.airFacilities, 2, AirFacility::kHangar, 0x40, 4);
    // The events are kept because each one later takes back its own cut.
    std::vector<std::unique_ptr<CriticalEvent>> cuts;
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
        GetArenaRandomGen()->Seed(seed);
        auto cut = std::make_unique<CriticalEvent>(1, 15);
        ASSERT_TRUE(cut->HandleEvent());
        EXPECT_EQ(cut->first, 1) << "only runways and pads are cut";
        // The first call moved the event's time to the end of the repair, so the difference is the
        // repair time. The division drops part hours.
        const std::uint32_t hours = (cut->GetTime() - World().GameTime()) / 3600;
        EXPECT_GE(hours, 1u);
        EXPECT_LE(hours, 72u);
        cuts.push_back(std::move(cut));
    }
    EXPECT_EQ(runway.cuts, 3u);
    EXPECT_TRUE(field.Flags() & 0x200000);
    EXPECT_EQ(runway.usableSizeClass, 0x10u) << "3 cuts of a one-aircraft runway: two classes down";
    // Three second calls take off three cuts. With the last one gone, class 0x40 is usable again
    // and the field's flag clears.
    for (auto& cut : cuts) EXPECT_FALSE(cut->HandleEvent());
    EXPECT_EQ(runway.cuts, 0u);
    EXPECT_EQ(runway.usableSizeClass, 0x40u);
    EXPECT_FALSE(field.Flags() & 0x200000);
}

TEST_F(CriticalHitsTest, EngineeringDownSlowsTheShipUntilRepaired)
{
    Ship& ddg = Add(std::make_unique<Ship>(1, id::kDestroyer));
    const std::uint16_t top = ddg.GetDamageSpeedLimit();
    ASSERT_GT(top, 0);
    // Heavy damage gives a rating high enough for the repair to succeed. It is still there when
    // the limit is back at top below, so the loss of speed comes from the critical hit alone.
    ddg.TakeDamage(ddg.GetDamageCapacity() * 9 / 10, 1);
    GetArenaRandomGen()->Seed(4);
    CriticalEvent hit(1, 12);
    ASSERT_TRUE(hit.HandleEvent());
    EXPECT_LT(ddg.GetDamageSpeedLimit(), top);
    EXPECT_EQ(speedOrders, 1);
    auto fires = TakeQueued(1);
    ASSERT_EQ(fires.size(), 1u);
    EXPECT_EQ(fires[0]->kind, 8u);
    EXPECT_FALSE(hit.HandleEvent());  // repaired
    EXPECT_EQ(ddg.GetDamageSpeedLimit(), top);

    // Destroyed machinery stays slow.
    Ship& sound = Add(std::make_unique<Ship>(2, id::kDestroyer));
    // This ship is undamaged and so rates 0 for repairs, which makes the loss permanent. It shares
    // the first ship's class, so top is a valid limit to compare with.
    CriticalEvent lost(2, 12);
    EXPECT_FALSE(lost.HandleEvent());
    EXPECT_LT(sound.GetDamageSpeedLimit(), top);
    EXPECT_TRUE(Posted("Engineering destroyed!"));
}

TEST_F(CriticalHitsTest, AHullHitSinksACivilianHullThatWouldOtherwiseFlood)
{
    Ship& ddg = Add(std::make_unique<Ship>(1, id::kDestroyer));
    ASSERT_GE(ddg.GetDamageCapacity(), 41u);
    CriticalEvent hit(1, 19);
    EXPECT_TRUE(hit.HandleEvent());
    EXPECT_EQ(hit.kind, 7u) << "a warship floods";
    EXPECT_LT(ddg.GetDamagePercent(), 100u);

    // This changes the class record the ship points to, not the ship, so other ships using that
    // record would turn civilian too. ResetAnnexes in TearDown keeps it from later tests.
    const_cast<AnnexShip*>(ddg.classRecord)->shipFlags2 |= 0x1;
    CriticalEvent civil(1, 20);
    EXPECT_FALSE(civil.HandleEvent());
    // The civilian hull is lost within the call: the event returns false instead of turning into
    // flooding.
    EXPECT_GE(ddg.GetDamagePercent(), 100u);
}

}  // namespace
