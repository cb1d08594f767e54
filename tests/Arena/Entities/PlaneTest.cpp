#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Arena/Components/MountLeast.h"
#include "Arena/Entities/Plane.h"
#include "Arena/Entities/PlaneDamageModel.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/DamageEffectEvents.h"
#include "MISSION/LandAircraftEvent.h"
#include "Map/Map.h"
#include "Map/MapTerrain.h"
#include "annex/AnnexFormat.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexLoadout.h"
#include "annex/AnnexPlane.h"
#include "gameui/GameErrors.h"
#include "navigation/NavigateLeast.h"
#include "support/AnnexTestData.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace {

namespace id = annexdata::id;

/// Land everywhere at one elevation (tens of metres).
class Plateau : public MapTerrainSource {
public:
    explicit Plateau(std::int16_t e) : m_e(e) {}
    bool IsLand(const LatLonPoint&) const override { return true; }
    std::int16_t GetElevation(const LatLonPoint&) const override { return m_e; }
    bool FindCrossing(const LatLonPoint&, const LatLonPoint&, int) const override { return false; }

private:
    std::int16_t m_e;
};

/// A host that takes any aircraft.
class Host : public testunit::TestUnit {
public:
    Host(char letter, std::uint16_t id) : TestUnit(letter, id) {}
    std::uint16_t GetAircraftCapacity(std::uint32_t, int) override { return 0xFFFF; }
    std::uint16_t GetFreeAircraftSpace(std::uint32_t) override { return 1; }
};

class PlaneTest : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        annexdata::FillFixtureAnnexes();
        InstallAircraftAndWeaponModels();
        MakeSession().fileVersion = testunit::CurrentFileVersion();
        SetGameMessageListener([this](const std::string& t) { messages.push_back(t); });
    }
    void TearDown() override
    {
        SetGameMessageListener({});
        SetMapTerrainSource(nullptr);
        LegForUnitTestHook() = nullptr;
        annexdata::ResetAnnexes();
        WorldFixture::TearDown();
    }
    Plane& Add(std::uint16_t record, std::uint16_t unitId, std::uint16_t loadout = 0)
    {
        return *static_cast<Plane*>(World().Units().Insert(std::make_unique<Plane>(record, unitId, loadout)));
    }
    static std::vector<MountLeast::Store>& Stores(Plane& p) { return *MountStores(*FindLoadoutMount(p)); }
    static std::uint32_t Fuel(Plane& p)
    {
        std::uint32_t n = 0;
        for (const FuelStorage* s = p.fuelStorages.First(); s; s = s->Next()) n += s->amount;
        return n;
    }
    void WithPlateau(std::int16_t elevation)
    {
        session->map = std::make_unique<Map>(Q7Rect(10 * 60 * 4096, 0, 0, 10 * 60 * 4096), 0, LatLonPoint(0, 0));
        m_terrain = std::make_unique<Plateau>(elevation);
        SetMapTerrainSource(m_terrain.get());
    }

    std::vector<std::string> messages;
    std::unique_ptr<Plateau> m_terrain;
};

// ---- builder ----

TEST_F(PlaneTest, BuilderTakesTheClassAndLoadout)
{
    Plane p(id::kFighter, 5, id::kAirToAir);
    EXPECT_EQ(p.databaseId, id::kFighter);
    EXPECT_EQ(p.loadoutId, id::kAirToAir);
    EXPECT_EQ(p.name, "Falcon");
    EXPECT_EQ(p.typeCode, "F");
    EXPECT_EQ(p.climbRate, 254);
    ASSERT_NE(FindLoadoutMount(p), nullptr);
    EXPECT_EQ(Stores(p).size(), 2u);
    EXPECT_EQ(p.fuelStorages.Count(), 2u);  // its own tank and the drop tank
    EXPECT_EQ(p.planeFlags & Plane::kGunOnly, 0u);
    // The pylons' bombs outnumber nothing: land attack ties with anti-surface and wins.
    EXPECT_EQ(p.ordnanceClasses & 0x3F, Plane::kClassLand);
    ASSERT_NE(p.damageModel, nullptr);
    EXPECT_EQ(p.damageModel->GetCapacity(), 1u);
    // One tenth of the full range, rounded up.
    EXPECT_EQ(p.reserveRange, (p.ComputeFullRange() + 9) / 10);
}

TEST_F(PlaneTest, LoadoutNotInTheClassGivesNoLoadoutMount)
{
    Plane p(id::kFighter, 5, id::kAsw);
    EXPECT_EQ(p.loadoutId, 0);
    EXPECT_EQ(FindLoadoutMount(p), nullptr);
    Plane missing(999, 6, 0);
    EXPECT_EQ(missing.databaseId, 0);
    EXPECT_EQ(missing.damageModel, nullptr);
}

TEST_F(PlaneTest, BuddyStoreSetsTheDrogueAndGunsAloneMarkGunOnly)
{
    Plane tanker(id::kVtol, 1, id::kTanker);
    EXPECT_NE(tanker.planeFlags & Plane::kCentrelineDrogue, 0u);
    EXPECT_NE(tanker.planeFlags & Plane::kGunOnly, 0u);  // the gun pod and stores that are no weapons
    Plane fighter(id::kFighter, 2, id::kStrike);
    EXPECT_EQ(fighter.planeFlags & Plane::kGunOnly, 0u);
    EXPECT_EQ(fighter.planeFlags & Plane::kCentrelineDrogue, 0u);
}

// ---- derived figures ----

TEST_F(PlaneTest, RangesBareAndWithEachLoadout)
{
    AnnexPlane& fighter = *FindAnnexPlane(id::kFighter);
    const std::uint16_t bare = ComputeRange(fighter, 0);
    // 4500 kg at 28 x 60 hundredths a minute, 480 kt: 2142 nm, less a tenth kept in reserve.
    EXPECT_EQ(bare, 2142 - 215);
    EXPECT_EQ(ComputeRange(fighter, id::kStrike), bare);    // bombs carry no fuel
    EXPECT_GT(ComputeRange(fighter, id::kAirToAir), bare);  // the drop tank does
    EXPECT_EQ(ComputeRange(fighter, id::kAsw), 0);          // not a loadout of the class
    EXPECT_GT(ComputeRange(*FindAnnexPlane(id::kVtol), id::kFerry), ComputeRange(*FindAnnexPlane(id::kVtol), 0));
    EXPECT_TRUE(World().Units().First() == nullptr);        // temporary aircraft stay outside the world
}

TEST_F(PlaneTest, PerformanceTableLeavesSpeedZeroEntriesAtZero)
{
    AnnexPlane& fighter = *FindAnnexPlane(id::kFighter);
    ComputePerformanceTable(fighter);
    for (int b = 0; b < 4; ++b) {
        EXPECT_EQ(fighter.tableSpeed_kt[b], 0);  // idle: speed 0
        EXPECT_EQ(fighter.tableRange_nm[b], 0);
    }
    EXPECT_EQ(fighter.tableSpeed_kt[4 + 3], 480);
    EXPECT_EQ(fighter.tableAltitude_m[4 + 3], 15000.0);
    // The table divides by 4000 where the range divides by 3600: 480 kt x 16071 s / 4000.
    EXPECT_EQ(fighter.tableRange_nm[4 + 3], 1928);
    EXPECT_TRUE(errors.empty());
}

// ---- flight ----

TEST_F(PlaneTest, LowLevelOrdersHoldHeightOverTheGround)
{
    WithPlateau(30);  // 300 m
    Plane& p = Add(id::kFighter, 3);
    p.climbRate = 100;
    p.SetAltitude(1800);
    p.SetOrderedAltitude(1500);
    EXPECT_NE(p.Flags() & Plane::kFlagLowLevel, 0u);
    p.UpdateMovement(15);
    EXPECT_DOUBLE_EQ(p.altitude, 1800.0);

    p.SetOrderedAltitude(2001);
    EXPECT_EQ(p.Flags() & Plane::kFlagLowLevel, 0u);
    p.UpdateMovement(15);
    EXPECT_DOUBLE_EQ(p.altitude, 2001.0);
}

TEST_F(PlaneTest, ClimbAndDescentRates)
{
    Plane& p = Add(id::kFighter, 3);
    p.climbRate = 100;
    p.SetAltitude(3000);
    p.SetOrderedAltitude(10000);
    p.UpdateMovement(15);
    EXPECT_DOUBLE_EQ(p.altitude, 4500.0);
    p.SetOrderedAltitude(100);
    p.UpdateMovement(15);
    EXPECT_DOUBLE_EQ(p.altitude, 1500.0);
    EXPECT_DOUBLE_EQ(p.GetTurnRate(false), 200.0);
}

TEST_F(PlaneTest, MinimumAirspeed)
{
    Plane& fighter = Add(id::kFighter, 3);
    fighter.SetAltitude(5000);
    EXPECT_EQ(fighter.SetSpeed(10, 5000, true), 1150 / 5);
    Plane& vtol = Add(id::kVtol, 4);
    vtol.SetAltitude(5000);
    EXPECT_LT(vtol.SetSpeed(10, 5000, true), 1150 / 5);
    EXPECT_LE(fighter.GetMaxSpeedAtAltitude(3, 50, false), 650);
}

TEST_F(PlaneTest, LosingMinimumAirspeedDestroysOnlyWithAMapAndNeverWhileLoading)
{
    Plane& p = Add(id::kFighter, 3);
    p.SetAltitude(5000);
    for (Propulsion* e = p.propulsion.First(); e; e = IDListOf<Propulsion>::Next(e)) e->primaryFuelled = 0;
    p.SetSpeed(400, 5000, true);
    EXPECT_FALSE(HasUnitEventOfType92(3));  // no map
    AnnexesLoading = true;
    WithPlateau(0);
    EXPECT_EQ(p.SetSpeed(400, 5000, true), 0);
    EXPECT_FALSE(HasUnitEventOfType92(3));
    AnnexesLoading = false;
    p.SetSpeed(400, 5000, true);
    EXPECT_TRUE(HasUnitEventOfType92(3));
}

TEST_F(PlaneTest, HoldingTurnSkipsIllegalLegs)
{
    Plane& p = Add(id::kFighter, 3);
    p.SetAltitude(5000);
    p.SetOrderedAltitude(5000);
    p.SetSpeed(480, 5000, true);
    p.course = 0;
    int asked = 0;
    LegForUnitTestHook() = [&asked](Unit&, const LatLonPoint&, const LatLonPoint&) { return ++asked > 2; };
    const LatLonPoint start = p.location;
    p.UpdateMovement(10);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(p.course, static_cast<std::uint32_t>((60 + 20) * 245760));
    EXPECT_FALSE(p.location == start);

    LegForUnitTestHook() = [](Unit&, const LatLonPoint&, const LatLonPoint&) { return false; };
    const LatLonPoint held = p.location;
    p.UpdateMovement(10);
    EXPECT_TRUE(p.location == held);  // a full circle without a legal leg: stays
}

// ---- fuel and return ----

TEST_F(PlaneTest, CruiseFromTheFirstBestBandUpperAltitudeFromTheLast)
{
    Plane p;
    auto e = std::make_unique<Propulsion>(engine::kTurbofan);
    e->SetId(1);
    const double bands[4][2] = {{0, 1000}, {1000, 3000}, {3000, 6000}, {6000, 9000}};
    const std::uint16_t speeds[4] = {300, 400, 400, 300};
    e->fuelRate = {30, 20, 20, 30};
    for (int b = 0; b < 4; ++b) {
        e->Band(1, b).minAltitude = bands[b][0];
        e->Band(1, b).maxAltitude = bands[b][1];
        e->Band(1, b).bandSpeed = speeds[b];
    }
    p.propulsion.Insert(std::move(e));
    p.ComputeCruiseFigures();
    EXPECT_EQ(p.cruiseSpeed, 400);
    EXPECT_EQ(p.cruiseConsumption, 1200u);
    EXPECT_DOUBLE_EQ(p.cruiseAltitudeLow, 1001.0);
    EXPECT_DOUBLE_EQ(p.cruiseAltitudeHigh, 6000.0);
}

TEST_F(PlaneTest, ShipsAreBasesOnlyForCarrierAircraftAndNoBaseAlertsOnce)
{
    World().Units().Insert(std::make_unique<Host>('S', 20));
    Plane& p = Add(id::kFighter, 3);
    p.planeFlags = p.planeFlags & ~Plane::kCarrierCapable;
    p.FindNearestFriendlyBase();
    EXPECT_EQ(p.homeBaseId, 0);
    EXPECT_NE(p.Flags() & Plane::kFlagNoBaseAlert, 0u);
    const auto shown = messages.size();
    p.FindNearestFriendlyBase();
    EXPECT_EQ(messages.size(), shown);  // retried without a second alert

    p.planeFlags = p.planeFlags | Plane::kCarrierCapable;
    p.FindNearestFriendlyBase();
    EXPECT_EQ(p.homeBaseId, 20);
    World().Units().Insert(std::make_unique<Host>('F', 21));
    p.planeFlags = p.planeFlags & ~Plane::kCarrierCapable;
    p.FindNearestFriendlyBase();
    EXPECT_EQ(p.homeBaseId, 21);
}

TEST_F(PlaneTest, BingoSendsTheAircraftHomeOnce)
{
    auto& base = *World().Units().Insert(std::make_unique<Host>('F', 20));
    Plane& p = Add(id::kFighter, 3);
    p.homeBaseId = 20;
    // Put the base just beyond what the fuel left reaches.
    const std::uint32_t spare = p.SpareRange();
    base.location = LatLonPoint(static_cast<std::int32_t>((spare + p.reserveRange / 2 + 5) * 4096), 0);
    p.location = LatLonPoint(0, 0);
    p.fuelFiguresStale = true;
    p.UpdateMovement(1);
    EXPECT_NE(p.Flags() & Unit::kFlagBingo, 0u);
    EXPECT_NE(FindNextUnitEvent(Code(EventType::LandAircraft), nullptr, 3), nullptr);
    p.ClearFlags(Unit::kFlagBingo);
    p.UpdateMovement(1);
    GameEvent* first = FindNextUnitEvent(Code(EventType::LandAircraft), nullptr, 3);
    EXPECT_EQ(FindNextUnitEvent(Code(EventType::LandAircraft), first, 3), nullptr);
}

// ---- stores ----

TEST_F(PlaneTest, JettisonDropTankLosesItsFuel)
{
    Plane p(id::kFighter, 3, id::kAirToAir);
    const std::uint32_t before = Fuel(p);
    std::string text;
    EXPECT_EQ(p.JettisonStore(id::kDropTank, 5, text), 1);
    EXPECT_EQ(p.fuelStorages.Count(), 1u);
    EXPECT_LT(Fuel(p), before);
    EXPECT_NE(text.find("1 "), std::string::npos);
    EXPECT_NE(text.find("kg fuel"), std::string::npos);
    EXPECT_EQ(p.JettisonStore(id::kDropTank, 1, text), 0);  // none left
}

TEST_F(PlaneTest, ExcessStoresGoEvenDropTanksFirst)
{
    FindAnnexLoadout(id::kTanker)->weaponRecs = {id::kRecDropTanks};
    Plane p(id::kVtol, 3, id::kTanker);
    ASSERT_EQ(Stores(p)[0].load, 3);
    p.JettisonExcessStores();  // 3 - 3 x 34 / 100 = 2 over the light limit
    EXPECT_EQ(Stores(p)[0].load, 1);
}

TEST_F(PlaneTest, StoresFillAndBuddyStoreJettisonClearsTheDrogue)
{
    Plane& p = Add(id::kVtol, 3, id::kTanker);
    EXPECT_EQ(p.GetStoresFill(), 100);
    std::string text;
    p.JettisonStore(id::kBuddyStore, 1, text);
    EXPECT_EQ(p.planeFlags & Plane::kCentrelineDrogue, 0u);
    EXPECT_EQ(p.GetStoresFill(), 75);
}

// ---- payload losses ----

class PayloadOutTest : public PlaneTest {
protected:
    std::unique_ptr<PayloadOutEvent> Event(std::uint32_t value, bool percent)
    {
        ByteWriter w;
        w.u32(0);
        w.u32(3);
        w.u32(value);
        w.u8(percent ? 1 : 0);
        ByteReader r(w.Data());
        auto e = std::make_unique<PayloadOutEvent>();
        e->Read(r, testunit::CurrentFileVersion());
        return e;
    }
    std::uint32_t Carried(Plane& p)
    {
        std::uint32_t n = 0;
        for (const auto& s : Stores(p)) n += s.load;
        return n;
    }
};

TEST_F(PayloadOutTest, CountModeDropsExactlyThatMany)
{
    // Two stations of three stores each: six items.
    FindAnnexLoadout(id::kTanker)->weaponRecs = {id::kRecDropTanks, id::kRecDropTanks};
    for (std::uint32_t seed : {1u, 7u, 99u, 12345u}) {
        World().Units().RemoveAll();
        GetArenaRandomGen()->Seed(seed);
        Plane& p = Add(id::kVtol, 3, id::kTanker);
        ASSERT_EQ(Carried(p), 6u);
        Event(3, false)->HandleEvent();
        EXPECT_EQ(Carried(p), 3u) << seed;
    }
}

TEST_F(PayloadOutTest, PercentModeAllOrNothing)
{
    Plane& p = Add(id::kVtol, 3, id::kTanker);
    const auto shown = messages.size();
    Event(0, true)->HandleEvent();
    EXPECT_EQ(Carried(p), 4u);
    EXPECT_EQ(messages.size(), shown);
    Event(100, true)->HandleEvent();
    EXPECT_EQ(Carried(p), 0u);
    EXPECT_GT(messages.size(), shown);
    const auto after = messages.size();
    Event(100, true)->HandleEvent();  // nothing left: no report
    EXPECT_EQ(messages.size(), after);
}

TEST_F(PayloadOutTest, CountAtLeastTheLoadIsTheWholePayloadReportedAsDestroyed)
{
    Plane& p = Add(id::kVtol, 3, id::kTanker);
    Event(9, false)->HandleEvent();
    EXPECT_EQ(Carried(p), 0u);
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find("Payload Damaged : 9 destroyed"), std::string::npos);
}

TEST_F(PayloadOutTest, NoAircraftOrNoStoresNoReport)
{
    Event(3, false)->HandleEvent();  // no unit 3
    Plane& p = Add(id::kFighter, 3);
    Event(3, false)->HandleEvent();  // no loadout mount
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(p.fuelStorages.Count(), 1u);
}

TEST_F(PayloadOutTest, AnotherSidesAircraftOnlyToTheLog)
{
    World().Sides().AddSide(1);
    World().Sides().AddSide(2);
    World().Sides().SetCurrentSide(1);
    Plane& p = Add(id::kVtol, 3, id::kTanker);
    p.sideId = 2;
    Event(100, true)->HandleEvent();
    EXPECT_EQ(Carried(p), 0u);
    EXPECT_TRUE(messages.empty());
}

}  // namespace
