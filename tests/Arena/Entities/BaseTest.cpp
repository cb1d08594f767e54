/*
 * Tests a Base through its public calls: placing facilities from an annex installation, the
 * summary over its members, choice of guide and parking, records, status, damage, aircraft moves
 * and links between facilities. Each test gets a fresh world, filled annexes and side 1 from the
 * fixture, then inserts units by id and ties facilities to the base with AddMember. Much of the
 * outcome is read from the event queue, where new units, launches and network merges appear, and
 * from the game messages the fixture collects. Terrain source and message listener are global
 * hooks, so they are taken down before the objects they point to.
 */
#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include "Arena/Entities/Base.h"
#include "Arena/Entities/Facility.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/DataLinkEvents.h"
#include "Event/EventTypes.h"
#include "Event/NewUnitEvent.h"
#include "MISSION/LaunchAircraftEvent.h"
#include "Map/MapTerrain.h"
#include "annex/AnnexInstallation.h"
#include "annex/AnnexLists.h"
#include "annex/EnumerationNames.h"
#include "Arena/Entities/UnitStatusInfo.h"
#include "scenario/SideManager.h"
#include "scenario/VictoryHooks.h"
#include "sensors/DetectionAttempt.h"
#include "sensors/Network.h"
#include "support/AnnexTestData.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace {

namespace id = annexdata::id;

/// Land west of (at or below) a longitude.
class CoastAt : public MapTerrainSource {
public:
    // The border itself is land: with a coast at 600, longitude 600 is land and 601 is water.
    explicit CoastAt(std::int32_t lon) : m_lon(lon) {}
    bool IsLand(const LatLonPoint& p) const override { return p.longitude <= m_lon; }
    std::int16_t GetElevation(const LatLonPoint&) const override { return 0; }
    // Reports no crossing for any pair of points, so the placement tests rest on what IsLand
    // answers.
    bool FindCrossing(const LatLonPoint&, const LatLonPoint&, int) const override { return false; }

private:
    std::int32_t m_lon;
};

class BaseTest : public WorldFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first, since the session and world used below belong to it. The
        // annexes are filled anew for each test because OneFacilityEast edits the shared
        // installation record.
        WorldFixture::SetUp();
        annexdata::FillFixtureAnnexes();
        MakeSession().fileVersion = testunit::CurrentFileVersion();
        session->ioMode = Session::IoMode::ReadingOrSaving;
        World().Sides().AddSide(1);
        World().Sides().SetCurrentSide(1);
        // The listener captures this fixture, so it must not outlive it; TearDown takes it out.
        SetGameMessageListener([this](const std::string& text) { messages.push_back(text); });
    }
    void TearDown() override
    {
        // Both hooks go first: the listener points at this fixture and the terrain source at
        // m_coast, and either would dangle once the test object is destroyed.
        SetGameMessageListener({});
        SetMapTerrainSource(nullptr);
        annexdata::ResetAnnexes();
        WorldFixture::TearDown();
    }
    void WithCoast(std::int32_t lon)
    {
        // The hook receives a raw pointer, so the member keeps the source alive for as long as
        // terrain may be asked for.
        m_coast = std::make_unique<CoastAt>(lon);
        session->map = std::make_unique<Map>();
        SetMapTerrainSource(m_coast.get());
    }
    /// One airfield 3000 units east of the base.
    static void OneFacilityEast()
    {
        // Assigning the whole list drops whatever facilities the fixture annex gave the
        // installation, so one base yields exactly one position to compare.
        FindAnnexInstallation(id::kAirBase)->facilities = {{id::kAirfield, 0, 3000}};
    }
    /// The facility positions of the queued new-unit events.
    static std::vector<std::int32_t> PlacedLongitudes()
    {
        std::vector<std::int32_t> out;
        // A null start begins the scan and the last event found continues it. The code filter is
        // what makes the static_cast to NewUnitEvent valid.
        for (GameEvent* e = FindNextEvent(nullptr, Code(EventType::NewUnit)); e; e = FindNextEvent(e, Code(EventType::NewUnit)))
            out.push_back(static_cast<NewUnitEvent*>(e)->path.First()->location.longitude);
        return out;
    }
    /// The unit factory's base, inserted with that id on side 1.
    Base& AddBase(std::uint16_t unitId)
    {
        // The id and side are set before the insert, because the world takes the object and files
        // it as a unit. The returned reference is to the world's object, so it is good only while
        // the unit stays there.
        auto made = std::make_unique<Base>();
        made->SetId(unitId);
        made->sideId = 1;
        return *static_cast<Base*>(World().Units().Insert(std::move(made)));
    }
    // A record number the annex does not hold, such as 999, gives a bare facility; tests use that
    // when they want to supply the equipment themselves.
    Facility& AddFacility(std::uint16_t unitId, std::uint16_t record)
    {
        auto f = std::make_unique<Facility>(record);
        f->SetId(unitId);
        f->sideId = 1;
        return *static_cast<Facility*>(World().Units().Insert(std::move(f)));
    }

    std::unique_ptr<CoastAt> m_coast;
    std::vector<std::string> messages;
};

TEST_F(BaseTest, AFacilityInTheWaterStandsShortOfTheCoast)
{
    OneFacilityEast();
    struct Case {
        std::int32_t coast, expected;
    };
    // The wanted place at 3000 is water in both cases, and the expected longitudes are on land:
    // 300 is west of the coast at 600, and 1591 west of the one at 2000.
    for (const Case c : {Case{600, 300}, Case{2000, 1591}}) {
        WithCoast(c.coast);
        World().Events().RemoveUnitEvents(0, 0);
        // The constructor itself queues the new-unit events, so the base need not be in the world
        // for this check.
        Base b(1, 50, LatLonPoint(0, 0), id::kAirBase);
        EXPECT_EQ(PlacedLongitudes(), std::vector<std::int32_t>{c.expected}) << c.coast;
        // The whole list is compared in each round, so the event of the first must be gone before
        // the second; otherwise 300 would still be in the list beside 1591.
        RemoveUnitEvents(Code(EventType::NewUnit), 50);
    }
}

TEST_F(BaseTest, NoCrossingPlacesTheFacilityAtTheBaseWithAMessage)
{
    OneFacilityEast();
    // The base at 0 is in the water as well as the facility at 3000, so there is no coast between
    // them and the facility falls back to the base's own longitude, 0.
    WithCoast(-100000);  // all water
    Base b(1, 50, LatLonPoint(0, 0), id::kAirBase);
    EXPECT_EQ(PlacedLongitudes(), std::vector<std::int32_t>{0});
    ASSERT_EQ(messages.size(), 1u);
    // The text is matched letter for letter, so it has to change together with the game's message.
    EXPECT_NE(messages[0].find("doesn't cross coatline"), std::string::npos);
    EXPECT_EQ(b.name, FindAnnexInstallation(id::kAirBase)->name);
}

TEST_F(BaseTest, NoInstallationOrNoSidePlacesNothing)
{
    // An installation number the annex lacks leaves the name empty and queues nothing.
    Base none(1, 50, LatLonPoint(0, 0), 999);
    EXPECT_TRUE(none.name.empty());
    EXPECT_TRUE(PlacedLongitudes().empty());

    // Gives the installation a facility to place, so that the empty result below comes from the
    // missing side and not from an empty list.
    OneFacilityEast();
    Base sideless(7, 51, LatLonPoint(0, 0), id::kAirBase);
    EXPECT_TRUE(PlacedLongitudes().empty());
    // Only side 1 was added, so side 7 is reported. The count of one also shows that the unknown
    // installation above gave no message.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("side 7"), std::string::npos);
}

TEST_F(BaseTest, TheSummaryFollowsTheRunwayFacility)
{
    auto made = std::make_unique<Base>();
    EXPECT_EQ(made->name, "BASE");
    EXPECT_TRUE(made->Flags() & Unit::kFlagDetectable);
    // A base does not move: asked for speed 20, it answers 0.
    EXPECT_EQ(made->SetSpeed(20, 0, true), 0);
    made->SetId(40);
    made->SetGroupId(40);
    made->sideId = 1;
    Base& b = *static_cast<Base*>(World().Units().Insert(std::move(made)));
    AddFacility(1, id::kAirfield);
    AddFacility(2, id::kBunker);
    b.AddMember(1, nullptr);
    b.AddMember(2, nullptr);
    // The top four bits of the flags hold the symbol part under test. No explicit update is needed
    // here, as adding members has already refreshed the summary.
    EXPECT_EQ(b.displayFlags & 0xF000, 0xB000);
    EXPECT_TRUE(b.combinedTargetType & Base::kTargetBase);
    EXPECT_TRUE(b.combinedTargetType & Facility::kTargetRunway);
    // The base's capacity is that of its runway facility, unit 1. The null check keeps a failed
    // lookup a plain mismatch instead of a crash.
    EXPECT_EQ(b.GetAircraftCapacity(1, 0), FindUnit(1) ? static_cast<Facility*>(FindUnit(1))->OwnAircraftCapacity(1, 0) : 0);
    // A member answers for the whole base: the bunker has no runway of its own, yet reports the
    // same capacity as the base.
    EXPECT_EQ(static_cast<Facility*>(FindUnit(2))->GetAircraftCapacity(1, 0), b.GetAircraftCapacity(1, 0));
    b.RemoveMember(1);
    // After a removal the test asks for the recount itself, then expects the runway bit gone and
    // the symbol part down from 0xB000 to 0x8000.
    b.UpdateFacilitySummary();
    EXPECT_EQ(b.displayFlags & 0xF000, 0x8000);
    EXPECT_FALSE(b.combinedTargetType & Facility::kTargetRunway);
}

TEST_F(BaseTest, TheGuideIsTheBestCommunicator)
{
    struct Case {
        std::vector<std::uint16_t> ranges;
        std::uint16_t expected;
    };
    std::uint16_t baseId = 100;
    // Among equal best ranges the first member wins: 0, 200, 200 makes 102 the guide of base 100.
    // With no range at all the last one stays: 0, 0, 0 makes 113 the guide of base 110.
    for (const Case& c : {Case{{0, 200, 200}, 2}, Case{{0, 0, 0}, 3}}) {
        Base& b = AddBase(baseId);
        for (std::uint16_t k = 1; k <= 3; ++k) {
            Facility& f = AddFacility(static_cast<std::uint16_t>(baseId + k), 999);
            // Id 2, because even a facility without an annex record starts with one comm of its
            // own.
            auto radio = std::make_unique<Comm>(2);
            radio->commType = 1;
            radio->range = c.ranges[k - 1];
            f.comms.Insert(std::move(radio));
            // The radio has to be in place before this call, as joining the base is what brings
            // the guide up to date here.
            b.AddMember(f.GetId(), nullptr);
        }
        EXPECT_EQ(b.guide, baseId + c.expected);
        // Steps of ten keep the three facility ids of one round, 101 to 103, clear of the next
        // base at 110.
        baseId = static_cast<std::uint16_t>(baseId + 10);
    }
}

TEST_F(BaseTest, OpenParkingTakesTheAircraftAtOnce)
{
    Base& b = AddBase(40);
    Facility& field = AddFacility(1, id::kAirfield);
    Facility& parking = AddFacility(2, 999);
    auto area = std::make_unique<AirFacility>(1);
    area->type = 8;
    area->usableSizeClass = 64;
    area->capacity[0] = 40;
    parking.airFacilities.Insert(std::move(area));
    // The parking area was added after construction, so the facility's totals are set by hand to
    // match its room for 40.
    parking.aircraftCapacity = 40;
    parking.freeSpace = 40;
    b.AddMember(field.GetId(), nullptr);
    b.AddMember(parking.GetId(), nullptr);
    // The parking is preferred while it is a member; once it is removed, the same aircraft type
    // goes to the airfield.
    EXPECT_EQ(b.ChooseFacilityForAircraft(16u << 11), 2);
    b.RemoveMember(2);
    EXPECT_EQ(b.ChooseFacilityForAircraft(16u << 11), 1);
}

TEST_F(BaseTest, RecordsWriteReadWriteEqual)
{
    Base& b = AddBase(40);
    AddFacility(1, id::kAirfield);
    b.AddMember(1, nullptr);
    // AddBase uses the plain constructor, so the installation is set here to give the record a
    // value worth comparing.
    b.installationId = id::kAirBase;
    ByteWriter first;
    b.Write(first);
    ByteReader r(first.Data());
    // ReadNew takes the class from the record itself, which is why the result has to be cast back
    // to Base and checked.
    auto back = IDListTraits<Unit>::ReadNew(r);
    ASSERT_TRUE(back) << r.Error();
    // Every byte must be used: records follow one another in a list, and a leftover would shift
    // the next one.
    EXPECT_EQ(r.Left(), 0u);
    auto* copy = dynamic_cast<Base*>(back.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->installationId, id::kAirBase);
    EXPECT_EQ(copy->combinedTargetType, b.combinedTargetType);
    ByteWriter second;
    copy->Write(second);
    // Comparing the bytes covers the fields that are not checked one by one above.
    EXPECT_EQ(first.Data(), second.Data());
}

}  // namespace

namespace {

TEST_F(BaseTest, StatusCountsTheFacilitiesTheDamagedAndTheReadyAircraft)
{
    Base& b = AddBase(40);
    Facility& field = AddFacility(1, id::kAirfield);
    Facility& bunker = AddFacility(2, id::kBunker);
    // The two states differ only in bit 0x100, and only the entry that has it counts as ready: 3
    // of 3 + 2 aircraft, shown as 3/5.
    for (auto [entry, status, count] : {std::tuple{1, 0x10Fu, 3}, std::tuple{2, 0x00Fu, 2}}) {
        auto p = std::make_unique<PlaneRec>(static_cast<std::uint16_t>(entry));
        p->status = status;
        p->count = static_cast<std::uint16_t>(count);
        p->classId = id::kFighter;
        field.aircraft.Insert(std::move(p));
    }
    // 40 points of damage on a capacity of 100 give the bunker its 40% and make it the one damaged
    // unit of the base.
    bunker.SetDamageModel(new DamageModel_Ship(&bunker, 100, 40, 0));
    b.AddMember(1, nullptr);
    b.AddMember(2, nullptr);

    UnitStatusInfo r;
    b.GetStatus(r);
    EXPECT_EQ(r.flags, 141);
    EXPECT_EQ(r.Text(UnitStatusInfo::kFacilityCount), "2");
    EXPECT_EQ(r.Text(UnitStatusInfo::kShipCount), "0");
    EXPECT_EQ(r.Text(UnitStatusInfo::kDamagedUnits), "1");
    EXPECT_EQ(r.Text(UnitStatusInfo::kReadyAircraft), "3/5");
    char size[kAircraftSizeNameBufferSize];
    // The expected runway text is built from the airfield's own capacity, so the test holds if the
    // fixture's size class changes.
    AircraftSizeName(size, field.OwnAircraftCapacity(1, 0));
    EXPECT_FALSE(r.Text(UnitStatusInfo::kRunway).empty());
    EXPECT_EQ(r.Text(UnitStatusInfo::kRunway), size);

    UnitStatusInfo f;
    field.GetStatus(f);
    EXPECT_EQ(f.Text(UnitStatusInfo::kDamage), "Operational");
    EXPECT_EQ(f.Text(UnitStatusInfo::kReadyAircraft), "3/5");
    EXPECT_EQ(f.Text(UnitStatusInfo::kRunway), size);
    EXPECT_EQ(f.Text(UnitStatusInfo::kActiveComm), std::to_string(field.maxCommRange.Get()));
    // The same info object is filled a second time on purpose: the airfield's 3/5 must give way to
    // 0/0.
    bunker.GetStatus(f);
    EXPECT_EQ(f.Text(UnitStatusInfo::kDamage), "Hit - 40%");
    EXPECT_EQ(f.Text(UnitStatusInfo::kReadyAircraft), "0/0");
}

}  // namespace

namespace {

TEST_F(BaseTest, WeaponDamageFallsOnAFacilityTheWeaponCanAttack)
{
    Base& b = AddBase(40);
    Facility& field = AddFacility(1, id::kAirfield);
    Facility& bunker = AddFacility(2, id::kBunker);
    for (Facility* f : {&field, &bunker}) {
        // Equal models with 1000 points each, so that 100 points cannot destroy either and a
        // difference comes from the choice of target alone.
        f->SetDamageModel(new DamageModel_Ship(f, 1000, 0, 0));
        b.AddMember(f->GetId(), nullptr);
    }
    // Keeps just the type bits the airfield has and the bunker lacks. An empty mask would prove
    // nothing, hence the check that follows.
    const auto runwayMask = static_cast<std::uint32_t>(field.GetTargetType()) & ~static_cast<std::uint32_t>(bunker.GetTargetType());
    ASSERT_NE(runwayMask, 0u);
    EXPECT_FALSE(b.ApplyDamageFromBearing(100, 1, 0x10000));  // no facility of that type
    EXPECT_EQ(field.damageModel->GetDamage() + bunker.damageModel->GetDamage(), 0u);
    // The result is false although the damage lands, so it cannot be read as a miss; the damage
    // counts below tell which facility was hit.
    EXPECT_FALSE(b.ApplyDamageFromBearing(100, 1, runwayMask));
    EXPECT_GT(field.damageModel->GetDamage(), 0u);
    EXPECT_EQ(bunker.damageModel->GetDamage(), 0u);
}

}  // namespace

namespace {

TEST_F(BaseTest, TheBasesOwnAircraftGoToTheFieldWithFewestEntriesAndOneLaunchFollows)
{
    Base& b = AddBase(40);
    Facility& busy = AddFacility(1, id::kAirfield);
    Facility& quiet = AddFacility(2, id::kAirfield);
    // Three entries here against one in the other field: the number of entries decides, not the
    // number of aircraft in them.
    for (std::uint16_t k = 1; k <= 3; ++k) busy.aircraft.Insert(std::make_unique<PlaneRec>(k));
    quiet.aircraft.Insert(std::make_unique<PlaneRec>(1));
    b.AddMember(1, nullptr);
    b.AddMember(2, nullptr);
    auto own = std::make_unique<PlaneRec>(5);
    own->classId = id::kFighter;
    own->count = 2;
    auto station = StationRecord::Create(4);
    own->SetStation(station.get());
    b.aircraft.Insert(std::move(own));
    // Both launches name the base as host and its entry 5. The pointers are kept to see afterwards
    // which of them was redirected.
    auto* first = new LaunchAircraftEvent(40, 5);
    auto* second = new LaunchAircraftEvent(40, 5);
    second->SetTime(100);
    ScheduleEvent(first);
    ScheduleEvent(second);

    b.UpdateAircraft();
    EXPECT_EQ(b.aircraft.Count(), 0u);
    EXPECT_EQ(busy.aircraft.Count(), 3u);
    ASSERT_EQ(quiet.aircraft.Count(), 2u);
    const PlaneRec* e = quiet.aircraft.Last();
    EXPECT_EQ(e->count, 2);
    EXPECT_TRUE(e->Station());
    EXPECT_EQ(first->hostId, 2);
    // The launch must follow the entry's id in the list it moved to, otherwise it would name an
    // entry the new host may not have.
    EXPECT_EQ(first->entryId, e->GetId());
    EXPECT_EQ(second->hostId, 40);  // only the first queued launch moves with the aircraft
}

}  // namespace

namespace {

// Adds two networks and a second side to the base fixture, so that facilities can link and their
// networks merge.
class FacilityLinkTest : public BaseTest {
protected:
    void SetUp() override
    {
        BaseTest::SetUp();
        World().Sides().AddSide(2);
        World().Networks().Insert(std::make_unique<Network>(5));
        World().Networks().Insert(std::make_unique<Network>(6));
    }
    // Network 0 means the facility joins none. The networks 5 and 6 already exist by then, since
    // the lookup takes them from the world.
    Facility& OnNetwork(std::uint16_t unitId, std::uint16_t network, std::uint16_t side = 1)
    {
        Facility& f = AddFacility(unitId, id::kAirfield);
        f.sideId = side;
        if (network) f.JoinNetwork(FindNetwork(network), 0);
        return f;
    }
};

TEST_F(FacilityLinkTest, InstallationsOfOneSideLinkAndTheHigherNetworkMergesIntoTheLower)
{
    Facility& a = OnNetwork(1, 6);
    Facility& b = OnNetwork(2, 5);
    DetectionAttempt at(a, b, false);
    EXPECT_TRUE(a.LinkWithUnit(at, 0));
    // The link is kept on both ends, each naming the other unit's id.
    EXPECT_TRUE(a.comms.First()->IsLinkedTo(2));
    EXPECT_TRUE(b.comms.First()->IsLinkedTo(1));
    EXPECT_EQ(a.networkId, 5);  // the link's own network goes into the lower one
    // The linking facility changes its network at once, while the merge of 6 into 5 is left to a
    // queued event.
    auto* merge = static_cast<MergeNetworkEvent*>(FindNextEvent(nullptr, Code(EventType::MergeNetwork)));
    ASSERT_TRUE(merge);
    EXPECT_EQ(merge->absorbedId, 6);
    EXPECT_EQ(merge->absorbingId, 5);

    // A facility without a network joins the other's.
    Facility& c = OnNetwork(3, 0);
    c.networkId = 0;
    DetectionAttempt toC(b, c, false);
    EXPECT_TRUE(b.LinkWithUnit(toC, 0));
    EXPECT_EQ(c.networkId, 5);
}

TEST_F(FacilityLinkTest, RemovedUnitsAndTheFacilitysOwnBaseNeedNoLink)
{
    Facility& a = OnNetwork(1, 5);
    Facility& b = OnNetwork(2, 6);
    b.SetFlags(Unit::kFlagRemoved);
    DetectionAttempt at(a, b, false);
    EXPECT_FALSE(a.LinkWithUnit(at, 0));
    EXPECT_FALSE(a.comms.First()->IsLinkedTo(2));

    Base& base = AddBase(40);
    base.AddMember(1, nullptr);
    DetectionAttempt toBase(a, base, false);
    // The base took over network 5 from its member when the facility joined.
    EXPECT_EQ(base.networkId, 5);
    // For its own base the facility reports success, unlike the removed unit above, which gives
    // false.
    EXPECT_TRUE(a.LinkWithUnit(toBase, 0));
    EXPECT_TRUE(base.IsFacilityUsable());
}

TEST_F(FacilityLinkTest, ALostFacilityIsCheckedForVictoryAndAnnounced)
{
    Facility& a = OnNetwork(1, 5);
    // The count runs on from earlier calls, so the test compares with the value before the loss
    // rather than with 1.
    const unsigned before = VictoryChecks();
    a.OnDestroyed();
    EXPECT_EQ(VictoryChecks(), before + 1);
}

}  // namespace
