/*
 * Checks unit movement, fuel, attack allocation, reloading and depth keeping against a made-up
 * coast and sea floor. The fixture installs the coast and counting callbacks as global hooks
 * before each test and clears them after it. Most tests place a ship or boat, give it a path point
 * and a speed or depth order, run UpdateMovement for some seconds and read back position, path,
 * fuel or queued events. Speed and path have to be set before the update, since that call does the
 * moving.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Arena/Entities/Ship.h"
#include "Arena/Entities/Sub.h"
#include "Arena/Entities/UnitMovement.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Map/Map.h"
#include "navigation/PathOrderEvents.h"
#include "Map/MapTerrain.h"
#include "annex/AnnexLists.h"
#include "support/AnnexTestData.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace {

AttackRec Pending(std::uint16_t target, std::uint16_t mount, std::uint16_t entry, std::uint8_t n)
{
    AttackRec a;
    a.targetId = target;
    a.mountId = mount;
    a.weaponEntryId = entry;
    a.quantity = n;
    return a;
}


namespace id = annexdata::id;
// Positions are integers with 4096 units to a nautical mile. A degree is 60 of those, 245760
// units, and bearings use the same scale, so a full circle is 88473600.
constexpr std::int32_t kNm = 4096;
constexpr std::int32_t kDegree = 245760;

/// Land east of longitude 0; the sea floor elsewhere at `floor` tens of metres.
class Coast : public MapTerrainSource {
public:
    explicit Coast(std::int16_t floor) : m_floor(floor) {}
    bool IsLand(const LatLonPoint& p) const override { return p.longitude >= 0; }
    std::int16_t GetElevation(const LatLonPoint& p) const override { return IsLand(p) ? 5 : m_floor; }
    // Answers for kind 5 alone and compares just the two end points, so a leg that starts and ends
    // on the same side of longitude 0 has no crossing.
    bool FindCrossing(const LatLonPoint& a, const LatLonPoint& b, int kind) const override
    {
        return kind == 5 && (a.longitude < 0) != (b.longitude < 0);
    }

private:
    std::int16_t m_floor;
};

class UnitMovementTest : public WorldFixture {
protected:
    // The annex records come before any unit, because units are built from their database ids. The
    // callbacks hold `this` and the terrain hook points at a member, which is why TearDown must
    // clear them before the fixture dies.
    void SetUp() override
    {
        WorldFixture::SetUp();
        annexdata::FillFixtureAnnexes();
        annexdata::AddShipFixtureRecords();
        MakeSession().fileVersion = testunit::CurrentFileVersion();
        session->map = std::make_unique<Map>();
        SetMapTerrainSource(&coast);
        MovementSinks sinks;
        sinks.towedArrayTurn = [this](Unit&) { ++turns; };
        sinks.maneuverRequest = [this](Unit&, bool) { ++maneuvers; };
        SetMovementSinks(sinks);
        // Swallows the sensor orders a boat gives when it dives, so they don't land in the event
        // queue that the depth tests search.
        Sub::SetSensorStateSink([](Unit&, std::uint16_t, std::uint8_t) {});
    }
    void TearDown() override
    {
        Sub::SetSensorStateSink({});
        SetMovementSinks({});
        SetMapTerrainSource(nullptr);
        annexdata::ResetAnnexes();
        WorldFixture::TearDown();
    }
    // The world owns the unit from here on; the reference stays good until the unit is erased.
    template <class T>
    T& Add(std::unique_ptr<T> u)
    {
        return *static_cast<T*>(World().Units().Insert(std::move(u)));
    }
    static void PathTo(Unit& u, std::int32_t lat, std::int32_t lon)
    {
        auto p = new PathPoint();
        p->SetLocation(LatLonPoint(lat, lon));
        u.path.Append(p);
    }
    // First storage of fuel kind 4, or null. The tests use the result unchecked, so they append a
    // battery first.
    static FuelStorage* Battery(Unit& u)
    {
        for (FuelStorage* f = u.fuelStorages.First(); f; f = f->Next())
            if (f->fuelKind == 4) return f;
        return nullptr;
    }

    Coast coast{-25};
    int turns = 0;
    int maneuvers = 0;
};

TEST_F(UnitMovementTest, TowedArrayTurnsAndHullArcs)
{
    EXPECT_TRUE(IsTowedArrayTurn(0, 5 * kDegree)) << "5 degrees reschedules";
    EXPECT_FALSE(IsTowedArrayTurn(0, 5 * kDegree - 1));
    // From 359 to 4 degrees is 5 degrees across north but 355 the long way. The next case, 358 to
    // 2, is just 4 and must not count.
    EXPECT_TRUE(IsTowedArrayTurn(88473600 - kDegree, 4 * kDegree)) << "across north, the shorter way";
    EXPECT_FALSE(IsTowedArrayTurn(358 * kDegree, 2 * kDegree));
    struct C { std::int32_t bearing; std::uint16_t arc; };
    // Starboard arcs run 0x1 to 0x8 from bow to stern and port arcs 0x10 to 0x80 likewise, so 100
    // degrees gives 0x4 and its mirror side, 240, gives 0x40. A bearing of -10 wraps to the same
    // arc as 350.
    for (const C& c : {C{0, 0x1}, C{50 * kDegree, 0x2}, C{100 * kDegree, 0x4}, C{170 * kDegree, 0x8},
                       C{190 * kDegree, 0x80}, C{240 * kDegree, 0x40}, C{280 * kDegree, 0x20}, C{350 * kDegree, 0x10},
                       C{-10 * kDegree, 0x10}})
        EXPECT_EQ(ArcOfRelativeBearing(c.bearing), c.arc) << c.bearing / kDegree;
}

TEST_F(UnitMovementTest, DieselChargesTheBatteryElectricDoesNot)
{
    Ship& s = Add(std::make_unique<Ship>(1, id::kDestroyer));
    s.SetLocation(LatLonPoint(0, -600 * kNm));
    s.fuelStorages.Append(new FuelStorage(id::kBattery));
    // Emptied so that the amount after the step is exactly what the diesel put in.
    Battery(s)->amount = 0;
    PathTo(s, 0, -100 * kNm);
    s.SetSpeed(12, 0, false);
    ASSERT_EQ(s.speed, 12);
    s.UpdateMovement(15);
    EXPECT_EQ(Battery(s)->amount, 36u);
    EXPECT_EQ(s.course, 90u * kDegree) << "heading east to the point";
    EXPECT_EQ(turns, 1);

    Ship& e = Add(std::make_unique<Ship>(2, id::kDestroyer));
    e.propulsion.RemoveAll();
    auto motor = Propulsion::FromDatabase(id::kElectric);
    motor->SetId(1);
    e.propulsion.Insert(std::move(motor));
    e.fuelStorages.Append(new FuelStorage(id::kBattery));
    // Run after both the engine and its battery are in place, as it works out which fuel the
    // present engines can draw on.
    e.UpdateFuelAvailability();
    e.SetAltitude(-10);
    e.SetLocation(LatLonPoint(0, -600 * kNm));
    PathTo(e, 0, -100 * kNm);
    e.SetSpeed(4, -10, false);
    const std::uint32_t before = Battery(e)->amount;
    e.UpdateMovement(15);
    EXPECT_LE(Battery(e)->amount, before) << "the motor only draws";
}

TEST_F(UnitMovementTest, CoastCrossingPutsTheUnitBackAndEmptiesItsPath)
{
    Ship& s = Add(std::make_unique<Ship>(1, id::kDestroyer));
    // -4096 / 100 is -40 units, about a hundredth of a mile short of the land, so a minute at
    // speed 30 is sure to cross.
    const LatLonPoint start(0, -kNm / 100);
    s.SetLocation(start);
    PathTo(s, 0, 50 * kNm);
    s.SetSpeed(30, 0, false);
    // Requests raised while setting up don't count; just the one from the blocked step should.
    maneuvers = 0;
    s.UpdateMovement(60);
    EXPECT_EQ(s.location, start);
    EXPECT_EQ(s.path.Count(), 0u);
    EXPECT_EQ(maneuvers, 1);
}

TEST_F(UnitMovementTest, LastPathPointReachedStopsAShip)
{
    Ship& s = Add(std::make_unique<Ship>(1, id::kDestroyer));
    s.SetLocation(LatLonPoint(0, -100 * kNm));
    // The point is 10 units ahead, far less than ten seconds at speed 20 covers. The ship has to
    // end on the point itself and not run past it.
    PathTo(s, 0, -100 * kNm + 10);
    s.SetSpeed(20, 0, false);
    s.UpdateMovement(10);
    EXPECT_EQ(s.path.Count(), 0u);
    EXPECT_EQ(s.speed, 0);
    EXPECT_EQ(s.location, LatLonPoint(0, -100 * kNm + 10));
}

TEST_F(UnitMovementTest, PendingAttacksTakeOnlyFreeWeapons)
{
    Ship s(1, id::kDestroyer);
    Mount* tubes = s.mounts.Find(3);
    ASSERT_TRUE(tubes);
    ASSERT_EQ(tubes->weapons[0].count, 3);
    EXPECT_TRUE(s.AddPendingAttack(Pending(77, 3, tubes->weapons[0].id, 1)));
    EXPECT_TRUE(s.AddPendingAttack(Pending(78, 3, tubes->weapons[0].id, 4)));
    // Three weapons, one already held for target 77, leave two, so the order for four is cut to
    // two. Giving those two back later drops the allocation from 3 to 1.
    EXPECT_EQ(s.pendingAttacks.Find(78)->attacks[0].quantity, 2);
    EXPECT_TRUE(s.pendingAttacks.Find(78)->attacks[0].changed);  // cut to what was free
    EXPECT_FALSE(s.pendingAttacks.Find(77)->attacks[0].changed);
    EXPECT_EQ(tubes->allocated, 3u);
    EXPECT_FALSE(s.AddPendingAttack(Pending(79, 3, tubes->weapons[0].id, 1))) << "none left";
    EXPECT_TRUE(s.IsAttackingTarget(78));
    s.RemovePendingAttack(Pending(78, 3, tubes->weapons[0].id, 2));
    EXPECT_FALSE(s.IsAttackingTarget(78));
    EXPECT_EQ(tubes->allocated, 1u);
}

TEST_F(UnitMovementTest, EmptyMountReloadsFromTheMagazine)
{
    Ship s(1, id::kDestroyer);
    Mount* vls = s.mounts.Find(1);
    vls->weapons[0].count = 0;
    // The count was changed by hand, so the free space has to be worked out again before the
    // reload can see room for 8.
    vls->RecalculateFreeCapacity();
    s.UpdateMountsForStep(10);
    // Timed: the mount waits for the reload event, both sides hold the weapons on their way.
    EXPECT_EQ(vls->state, Mount::kStateReloading);
    EXPECT_EQ(vls->inTransfer, 8);
    EXPECT_EQ(vls->weapons[0].reserveValue, 8);
    EXPECT_EQ(s.magazines.Find(1)->inTransfer, 8);
    EXPECT_EQ(vls->weapons[0].count, 0);
}

TEST_F(UnitMovementTest, SubDivesToTheFloorAndNoFurther)
{
    Sub& b = Add(std::make_unique<Sub>(1, id::kDieselSub));
    b.SetLocation(LatLonPoint(0, -100 * kNm));
    b.SetAltitude(-50);
    b.orderedAltitude = -400.0;
    // 2000 seconds is time enough to reach the floor. It lies at -25 tens of metres, so -250 m
    // stops the boat short of the ordered -400.
    for (int i = 0; i < 200; ++i) b.UpdateMovement(10);
    EXPECT_DOUBLE_EQ(b.altitude, -250.0);
    b.SetAltitude(-300);  // found below the floor: set onto it in one step
    b.UpdateMovement(1);
    EXPECT_DOUBLE_EQ(b.altitude, -250.0);
}

TEST_F(UnitMovementTest, BoatThatCannotRunBelowSnorkelDepthComesUpAndRecharges)
{
    Sub& b = Add(std::make_unique<Sub>(1, id::kDieselSub));
    b.SetLocation(LatLonPoint(0, -100 * kNm));
    // Without engine 2 nothing can drive the boat at -25 m, below the -20 m snorkel depth the
    // queued order asks for.
    b.propulsion.Erase(b.propulsion.Find(2));  // diesel only
    b.SetAltitude(-25);
    b.orderedAltitude = -25.0;
    PathTo(b, 0, -50 * kNm);
    b.orderedSpeed = 8;
    b.propulsionId = 1;
    b.UpdateMovement(10);
    EXPECT_EQ(b.speed, 0);
    // The depth order goes through the queue like any other altitude order.
    EXPECT_DOUBLE_EQ(b.GetOrderedAltitude(), -25.0);
    // The climb is looked up in the queue because the boat's own ordered altitude still reads -25
    // until that event is handled.
    auto* up = static_cast<SetAltEvent*>(FindNextUnitEvent(Code(EventType::SetAlt), nullptr, b.GetId()));
    ASSERT_NE(up, nullptr);
    EXPECT_DOUBLE_EQ(up->Altitude(), -20.0);
    EXPECT_EQ(b.orderedSpeed, 5);
    EXPECT_EQ(b.recharging, 1);
}

}  // namespace
