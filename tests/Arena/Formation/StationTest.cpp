/*
 * Exercises formation stations, the areas set by bearing and range limits that members of a group
 * are to hold. The first tests cover single records and the list ordered by id: factory, copying,
 * kept orders and byte form. The later ones place ships, ask CheckOnStation or CheckAllOnStation
 * whether they are inside their limits, and add, change and remove members through Group and
 * Formation. Stations name their units by id, so a unit has to be in the World before its station
 * can be checked.
 */
#include <gtest/gtest.h>

#include "Arena/Formation/Formation.h"
#include "Arena/Formation/StationTexts.h"
#include "FormationFixture.h"
#include "common/ResourceLoader.h"
#include "navigation/PathOrderEvents.h"
#include "sensors/SensorStateEvent.h"
#include "support/ProgramTestData.h"

namespace formtest {
namespace {

class StationTest : public FormationFixture {};

// Walks kinds 1 to 12 and then 0 and 13, just outside, which must give null. The kinds that start
// as 'U' are the same ones that carry the aircraft flag: 4, 6, 7, 8 and 11.
TEST_F(StationTest, TheFactoryBuildsEachKindWithItsDefaultsAndRefusesTheRest)
{
    struct Case {
        std::uint16_t kind;
        char state;
        std::uint8_t aircraft;
    };
    for (const Case c : {Case{1, 'I', 0}, Case{2, 'I', 0}, Case{3, 'I', 0}, Case{4, 'U', 1}, Case{5, 'I', 0},
                         Case{6, 'U', 1}, Case{7, 'U', 1}, Case{8, 'U', 1}, Case{9, 'I', 0}, Case{10, 'I', 0},
                         Case{11, 'U', 1}, Case{12, 'I', 0}}) {
        auto s = StationRecord::Create(c.kind);
        ASSERT_TRUE(s) << c.kind;
        EXPECT_EQ(s->kind, c.kind);
        EXPECT_EQ(s->state, c.state) << c.kind;
        EXPECT_EQ(s->aircraftStation, c.aircraft) << c.kind;
    }
    auto intercept = StationRecord::Create(12);
    EXPECT_EQ(intercept->outerRange, 4096);
    EXPECT_EQ(intercept->rightBearing, kFullCircle - 1);
    // 0x10C is 268; cut to its low byte it is 0x0C, which is 12.
    EXPECT_EQ(StationRecord::Create(0x10C)->kind, 12) << "the low byte counts";
    EXPECT_EQ(static_cast<CapStationRecord*>(StationRecord::Create(11).get())->GetLoadoutTargetMask(), 1);
    EXPECT_EQ(StationRecord::Create(0), nullptr);
    EXPECT_EQ(StationRecord::Create(13), nullptr);
}

// Ids go in as 3, 9, 5 and come out as 3, 5, 9, so a record is placed by id and not appended.
// Setting a station for an id already present updates its limits but keeps the class and kind it
// was made with.
TEST_F(StationTest, SetStationKeepsUnitOrderAndTheFirstClass)
{
    Station list;
    list.SetStation(StationRecord::kPlain, 3, 0, 0, 1, 2);
    list.SetStation(StationRecord::kPlain, 9, 0, 0, 1, 2);
    list.SetStation(StationRecord::kRandom, 5, 10, 20, 20480, 81920);
    std::vector<std::uint16_t> ids;
    for (const StationRecord* s = list.First(); s; s = IDListOf<StationRecord>::Next(s)) ids.push_back(s->GetId());
    EXPECT_EQ(ids, (std::vector<std::uint16_t>{3, 5, 9}));
    StationRecord* five = list.SetStation(StationRecord::kFixed, 5, 30, 40, 81920, 20480);
    EXPECT_NE(dynamic_cast<RandomStationRecord*>(five), nullptr);
    EXPECT_EQ(five->kind, StationRecord::kRandom);
    EXPECT_EQ(five->rightBearing, 30);
    // The two ranges may come in either order; 81920 ends as the outer one both times.
    for (const auto& [a, b] : {std::pair{20480, 81920}, std::pair{81920, 20480}}) {
        StationRecord* s = list.SetStation(StationRecord::kPlain, 7, 0, 0, a, b);
        EXPECT_EQ(s->outerRange, 81920);
        EXPECT_EQ(s->innerRange, 20480);
    }
    EXPECT_EQ(list.SetStation(13, 11, 0, 0, 1, 2), nullptr);
}

// The copy takes limits, axis, aircraft flag and orders, while kind, state and phase stay with the
// target. So the fixed station keeps phase -1 but ends with range 135168 and aircraftStation 1.
TEST_F(StationTest, CopyFromKeepsKindStateAndPhaseAndTakesTheOrders)
{
    auto aew = StationRecord::Create(StationRecord::kAew);
    aew->phase = 3;
    aew->outerRange = 135168;
    aew->axisIndex = 2;
    aew->events.Append(new SetSpeedEvent(0, 14));
    auto fixed = StationRecord::Create(StationRecord::kFixed);
    fixed->phase = -1;
    fixed->CopyFrom(aew.get());
    EXPECT_EQ(fixed->kind, StationRecord::kFixed);
    EXPECT_EQ(fixed->state, StationRecord::kInStation);
    EXPECT_EQ(fixed->phase, -1);
    EXPECT_EQ(fixed->outerRange, 135168);
    EXPECT_EQ(fixed->axisIndex, 2);
    EXPECT_EQ(fixed->aircraftStation, 1);
    EXPECT_EQ(fixed->events.Count(), 1u);
    fixed->CopyFrom(nullptr);
    EXPECT_EQ(fixed->events.Count(), 1u);
    StationRecord::CopyStationEventList(nullptr, fixed.get());
    EXPECT_EQ(messages, std::vector<std::string>{"StationRecord::CopyStationEventList -> from is NULL."});
}

SensorStateEvent* SensorOrder(std::uint16_t sensor, std::uint32_t state)
{
    auto* e = new SensorStateEvent;
    e->sensorId = sensor;
    e->requestedState = state;
    return e;
}

TEST_F(StationTest, ASensorOrderReplacesTheEarlierOnesForItsSensorOnly)
{
    AddShip(1, sea);
    StationRecord s(1);
    s.AddStationEvent(SensorOrder(7, 2));
    s.AddStationEvent(SensorOrder(8, 3));
    s.AddStationEvent(new SetSpeedEvent(1, 9));
    s.AddStationEvent(SensorOrder(7, 5));
    // Each pair is the event's type code and, for sensor orders, the sensor id. Orders for sensor
    // 7, sensor 8, speed and sensor 7 again leave 8, speed, 7: the new order drops the earlier one
    // for its sensor and goes to the end.
    std::vector<std::pair<int, int>> kept;
    for (GameEvent* e = s.events.First(); e; e = e->Next()) {
        const int sensor = e->GetType() == Code(EventType::SensorState) ? static_cast<SensorStateEvent*>(e)->sensorId.Get() : 0;
        kept.push_back({e->GetType(), sensor});
    }
    EXPECT_EQ(kept, (std::vector<std::pair<int, int>>{{8, 8}, {61, 0}, {8, 7}}));
    EXPECT_TRUE(s.carriesSensorOrder);
    EXPECT_TRUE(FindNextUnitEvent(Code(EventType::SetSpeed), nullptr, 1)) << "each order also goes to the unit";
    EXPECT_TRUE(FindNextUnitEvent(Code(EventType::SensorState), nullptr, 1));
    // Counted after the orders for unit 1 were queued, so an equal count later shows that nothing
    // more was sent.
    const std::uint32_t queued = World().Events().Count();
    StationRecord none;
    none.AddStationEvent(new SetSpeedEvent(0, 3));
    EXPECT_EQ(none.events.Count(), 1u);
    EXPECT_EQ(World().Events().Count(), queued) << "without a unit the order is only kept";
}

std::string ListBytes(Station& list)
{
    ByteWriter w;
    list.Write(w);
    return w.Data();
}

// The same record is read under two file versions. The reader takes the version from the session
// and not from the bytes, so fileVersion has to be set before each Read.
TEST_F(StationTest, OrdersTravelWithTheRecordFromTwoPointOneOnly)
{
    Station list;
    StationRecord* s = list.SetStation(StationRecord::kSprintDrift, 4, 30 * kDeg, 330 * kDeg, 32768, 12288);
    s->phase = -1;
    s->spareByte = 1;
    s->events.Append(new SetSpeedEvent(4, 12));
    s->events.Append(new KeepStationEvent(4, 30));
    const std::string bytes = ListBytes(list);

    session->fileVersion = FormatVersion(2, 1, 0, 0);
    Station back;
    ByteReader r(bytes);
    ASSERT_TRUE(back.Read(r)) << r.Error();
    EXPECT_EQ(r.Left(), 0u);
    ASSERT_EQ(back.Count(), 1u);
    EXPECT_NE(dynamic_cast<SprintDriftStationRecord*>(back.First()), nullptr);
    EXPECT_EQ(back.First()->events.Count(), 2u);
    EXPECT_EQ(back.First()->phase, -1);
    EXPECT_EQ(ListBytes(back), bytes);

    // Older files end the record after the aircraft byte: the next field follows at once.
    session->fileVersion = FormatVersion(2, 0, 2, 0);
    ByteWriter old;
    old.u16(1);
    old.u8(StationRecord::kSprintDrift);
    // Offset 3 skips the two-byte count and the kind byte, both written by hand just above;
    // kRecordBytes leaves out the orders that follow.
    old.bytes(bytes.substr(3, StationRecord::kRecordBytes));
    // A marker behind the record: if the reader took even one byte too many, the u32 read at the
    // end would not match.
    old.u32(0xC0FFEE);
    ByteReader o(old.Data());
    Station earlier;
    ASSERT_TRUE(earlier.Read(o)) << o.Error();
    EXPECT_EQ(earlier.First()->events.Count(), 0u);
    EXPECT_EQ(o.u32(), 0xC0FFEEu);
}

// A failed Read must leave the target as it was: after each bad input it still holds just station
// 8, and not station 3 from the damaged bytes.
TEST_F(StationTest, BadKindBytesFailTheReadAndKeepTheList)
{
    const programdata::CompiledResources texts;  // the wording the game shows
    ASSERT_TRUE(texts.Usable());
    Station list;
    list.SetStation(StationRecord::kPlain, 3, 0, 0, 1, 2);
    const std::string good = ListBytes(list);
    Station target;
    target.SetStation(StationRecord::kFixed, 8, 0, 0, 1, 2);
    // Offset 2 is the kind byte after the count, and offset 7 is a second kind byte inside the
    // record. Kind 4 is one the factory builds, so that case asks only for a failure with some
    // text, not for the unknown kind wording.
    for (const auto& [offset, value] : {std::pair{2, 0}, std::pair{2, 13}, std::pair{7, 0}, std::pair{7, 13}, std::pair{7, 4}}) {
        std::string bad = good;
        bad[offset] = static_cast<char>(value);
        ByteReader r(bad);
        EXPECT_FALSE(target.Read(r)) << offset << " " << value;
        EXPECT_FALSE(r.Error().empty());
        if (value != 4) {
            EXPECT_NE(r.Error().find(ResourceLoader::Load(stationtext::kUnknownKind)), std::string::npos) << r.Error();
        }
        ASSERT_EQ(target.Count(), 1u);
        EXPECT_EQ(target.First()->GetId(), 8);
    }
    std::string counted = good;
    counted[0] = 50;  // fifty records claimed, one present
    ByteReader r(counted);
    EXPECT_FALSE(target.Read(r));
}

// ---- sectors ----

TEST_F(StationTest, SectorsWrapFromBothSidesAndEqualLimitsTakeEveryBearing)
{
    Ship& ship = AddShip(1, sea);
    StationRecord s(1);
    // The sector runs clockwise from the left limit to the right one, here from 350 through north
    // to 10 degrees, so 355 and 5 lie inside and 20 and 180 outside. The ship stays 3 miles out,
    // within the band, which leaves the bearing to decide.
    s.rightBearing = 10 * kDeg;
    s.leftBearing = 350 * kDeg;
    s.outerRange = 5 * kNm;
    s.innerRange = 1 * kNm;
    for (const auto& [bearing, in] : {std::pair{355, true}, std::pair{5, true}, std::pair{180, false}, std::pair{20, false}}) {
        ship.SetLocation(At(sea, 3 * kNm, bearing * kDeg));
        EXPECT_EQ(s.CheckOnStation(sea, 0), in) << bearing;
        EXPECT_EQ(s.state, in ? 'I' : 'O');
    }
    ship.SetLocation(At(sea, 8 * kNm, 0));
    EXPECT_FALSE(s.CheckOnStation(sea, 0)) << "beyond the band";
    // The first ship's default station: 6 degrees either side of north, within 409.
    s.rightBearing = 6 * kDeg;
    // A limit may be negative: -6 has to count as 354, or the ship at 357 would be found outside.
    s.leftBearing = -6 * kDeg;
    s.outerRange = 409;
    s.innerRange = 1;
    ship.SetLocation(At(sea, 300, 357 * kDeg));
    EXPECT_TRUE(s.CheckOnStation(sea, 0)) << "354-360 belongs to the sector";
    // Equal limits mean the full circle and not an empty sector, so with both at 90 a ship at 200
    // is on station.
    s.rightBearing = s.leftBearing = 90 * kDeg;
    s.outerRange = 500;
    ship.SetLocation(At(sea, 300, 200 * kDeg));
    EXPECT_TRUE(s.CheckOnStation(sea, 0));
    StationRecord missing(2);
    EXPECT_FALSE(missing.CheckOnStation(sea, 0));
}

// At 30 miles the check has to use the flat range and at 61 the great circle one. Outer and inner
// range get the same number, which must still count as inside, so the result of the other formula
// misses the band. The equal bearings keep direction out of it.
TEST_F(StationTest, RangesUseThePlaneFormulaUnderOneDegree)
{
    Ship& ship = AddShip(1, sea);
    StationRecord s(1);
    s.rightBearing = s.leftBearing = 0;
    for (const std::int32_t nm : {30, 61}) {
        ship.SetLocation(At(sea, nm * kNm, 45 * kDeg));
        RangeBearing flat;
        NavMath::FlatRangeBearing(flat, sea, ship.location);
        const std::int32_t great = NavMath::GreatCircleRange(sea, ship.location);
        const std::int32_t expected = nm < 60 ? flat.range : great;
        ASSERT_NE(flat.range, great) << nm;
        s.outerRange = s.innerRange = expected;
        EXPECT_TRUE(s.CheckOnStation(sea, 0)) << nm;
        s.outerRange = s.innerRange = nm < 60 ? great : flat.range;
        EXPECT_FALSE(s.CheckOnStation(sea, 0)) << nm;
    }
}

// Limits are counted from an axis bearing, and index 3 gives -1 instead of a real axis. The right
// limit lies exactly on the ship's bearing, which is still inside with axis 0 at zero. With index
// 3 that limit drops by one unit and the ship is out.
TEST_F(StationTest, AnAxisIndexAboveTwoMeasuresFromNorthLessOneUnit)
{
    Group& g = AddGroup(20, sea);
    Ship& ship = AddShip(1, At(sea, 2 * kNm, 40 * kDeg));
    g.AddMember(1, nullptr);
    StationRecord* s = g.FindMemberStation(1);
    ASSERT_TRUE(s);
    RangeBearing rb;
    NavMath::RangeAndBearing(g.location, ship.location, rb);
    s->state = StationRecord::kInStation;
    s->leftBearing = 0;
    s->rightBearing = rb.bearing;
    s->outerRange = 3 * kNm;
    s->innerRange = 1;
    g.axes[0].bearing = 0;
    s->axisIndex = 0;
    EXPECT_TRUE(g.formation.CheckAllOnStation(true));
    s->axisIndex = 3;
    EXPECT_EQ(g.StationAxisBearing(3), -1);
    EXPECT_FALSE(g.formation.CheckAllOnStation(true)) << "the right limit moved one unit short of the ship";
}

// ---- the formation ----

TEST_F(StationTest, MembersGetTheirDefaultStations)
{
    // Ship 1, the first to join, gets a narrow station round bearing zero and not one at its own
    // place on 100 degrees. Ship 2 gets one centred on where it stands, with a band of 818, twice
    // 409.
    Group& g = AddGroup(20, sea);
    Ship& first = AddShip(1, At(sea, 3 * kNm, 100 * kDeg));
    AddShip(2, At(sea, 5 * kNm, 200 * kDeg));
    Formation& f = g.formation;
    f.AddMember(1, nullptr);
    StationRecord* s1 = f.FindStation(1);
    ASSERT_TRUE(s1);
    EXPECT_EQ(s1->kind, StationRecord::kPlain);
    EXPECT_EQ(s1->rightBearing, 6 * kDeg);
    EXPECT_EQ(s1->leftBearing, -6 * kDeg);
    EXPECT_EQ(s1->outerRange, 409);
    EXPECT_EQ(s1->innerRange, 1);
    f.AddMember(2, nullptr);
    StationRecord* s2 = f.FindStation(2);
    ASSERT_TRUE(s2);
    RangeBearing rb;
    NavMath::RangeAndBearing(g.location, FindUnit(2)->location, rb);
    EXPECT_EQ(s2->MidBearing(), rb.bearing);
    EXPECT_EQ(s2->StationRange(), rb.range);
    EXPECT_EQ(s2->outerRange - s2->innerRange, 818);

    // Present or missing: nothing changes.
    first.SetLocation(sea);
    f.AddMember(1, nullptr);
    EXPECT_EQ(f.FindStation(1)->outerRange, 409);
    f.AddMember(99, nullptr);
    EXPECT_EQ(f.stations.Count(), 2u);

    // A third ship goes round the compass by count, an aircraft flies CAP on axis 2, a facility holds.
    AddShip(3, sea);
    f.AddMember(3, nullptr);
    EXPECT_EQ(f.FindStation(3)->MidBearing(), 90 * kDeg);
    World().Units().Insert(std::make_unique<testunit::TestUnit>('P', 4));
    f.AddMember(4, nullptr);
    EXPECT_EQ(f.FindStation(4)->kind, StationRecord::kCap);
    EXPECT_EQ(f.FindStation(4)->axisIndex, 2);
    EXPECT_EQ(f.FindStation(4)->outerRange, 30 * kNm);
    World().Units().Insert(std::make_unique<testunit::TestUnit>('F', 5));
    f.AddMember(5, nullptr);
    EXPECT_EQ(f.FindStation(5)->kind, StationRecord::kFixed);

    // A template gives its kind, bounds, axis and orders.
    AddShip(6, sea);
    RandomStationRecord templ;
    templ.rightBearing = 100 * kDeg;
    templ.leftBearing = 80 * kDeg;
    templ.outerRange = 9 * kNm;
    templ.innerRange = 12 * kNm;
    templ.axisIndex = 1;
    templ.events.Append(new SetSpeedEvent(0, 7));
    f.AddMember(6, &templ);
    StationRecord* s6 = f.FindStation(6);
    EXPECT_NE(dynamic_cast<RandomStationRecord*>(s6), nullptr);
    EXPECT_EQ(s6->outerRange, 12 * kNm);
    EXPECT_EQ(s6->axisIndex, 1);
    EXPECT_EQ(s6->events.Count(), 1u);
}

TEST_F(StationTest, ChangingKindKeepsTheOrderAndRemovalCounts)
{
    Group& g = AddGroup(20, sea);
    for (std::uint16_t id : {2, 4, 6}) {
        AddShip(id, At(sea, id * kNm, id * 30 * kDeg));
        g.AddMember(id, nullptr);
    }
    Formation& f = g.formation;
    EXPECT_EQ(f.memberCount, 3);
    // The range is copied before the change, because ChangeStationKind puts an object of another
    // class in the list and an earlier pointer to station 4 can no longer be used.
    const std::int32_t outer = f.FindStation(4)->outerRange;
    f.ChangeStationKind(4, StationRecord::kSprintDrift);
    std::vector<std::uint16_t> ids;
    for (const StationRecord* s = f.stations.First(); s; s = IDListOf<StationRecord>::Next(s)) ids.push_back(s->GetId());
    EXPECT_EQ(ids, (std::vector<std::uint16_t>{2, 4, 6}));
    EXPECT_NE(dynamic_cast<SprintDriftStationRecord*>(f.FindStation(4)), nullptr);
    EXPECT_EQ(f.FindStation(4)->outerRange, outer);
    f.ChangeStationKind(5, StationRecord::kFixed);  // no station: nothing
    f.RemoveMember(5);
    EXPECT_EQ(f.memberCount, 3);
    f.RemoveMember(4);
    EXPECT_EQ(f.memberCount, 2);
    EXPECT_EQ(f.FindStation(4), nullptr);
    EXPECT_GE(f.GetRadius(), 6 * kNm);
}

// The record in airStations uses its id and phase for two things. While it is filled, the id is
// that of the aircraft holding it. Once RemoveMember has asked for a relief, the record is
// unfilled, its id is the wanted class, 77, and its phase the loadout, 3. The state tells which
// meaning applies.
TEST_F(StationTest, AnAircraftLeavingItsAirStationAsksForARelief)
{
    Group& g = AddGroup(20, sea);
    auto plane = std::make_unique<testunit::TestUnit>('P', 5);
    plane->databaseId = 77;
    plane->loadoutId = 3;
    plane->groupId = 20;
    World().Units().Insert(std::move(plane));
    auto filled = StationRecord::Create(StationRecord::kAew);
    filled->SetId(5);
    filled->state = StationRecord::kFilled;
    g.airStations.Append(std::move(filled));
    AEWStationRecord templ;
    g.formation.AddMember(5, &templ);
    g.formation.memberCount = 1;
    ASSERT_EQ(g.formation.FindStation(5)->aircraftStation, 1);
    g.formation.RemoveMember(5);
    EXPECT_EQ(g.formation.memberCount, 0);
    ASSERT_EQ(g.airStations.Count(), 1u);
    const StationRecord* waiting = g.airStations.First();
    EXPECT_EQ(waiting->state, StationRecord::kUnfilled);
    EXPECT_EQ(waiting->GetId(), 77) << "the aircraft class wanted";
    EXPECT_EQ(waiting->phase, 3) << "and its loadout";
    StationRecord plain(5);
    EXPECT_FALSE(plain.RequestRelief()) << "not an air station";
}

// With false, a proceeding station ('S') keeps its state but still makes the answer false. With
// true it is tested like the others and here becomes 'O'.
TEST_F(StationTest, TheOnStationCheckKeepsProceedingStationsUnlessAsked)
{
    Group& g = AddGroup(20, sea);
    AddShip(1, At(sea, 200, 0));
    AddShip(2, At(sea, 20 * kNm, 90 * kDeg));
    g.AddMember(1, nullptr);
    g.AddMember(2, nullptr);
    Formation& f = g.formation;
    f.FindStation(2)->state = StationRecord::kProceeding;
    g.axes[0].bearing = 0;
    EXPECT_FALSE(f.CheckAllOnStation(false));
    EXPECT_EQ(f.FindStation(1)->state, 'I');
    EXPECT_EQ(f.FindStation(2)->state, 'S');
    EXPECT_FALSE(f.CheckAllOnStation(true));
    EXPECT_EQ(f.FindStation(2)->state, 'O');
}

// Each shorter piece of the written bytes, from none up to all but one, has to fail. That holds
// only while the format has no optional end: a last field that may be absent would let one of the
// cuts succeed.
TEST_F(StationTest, FormationsReadBackAndDamageFailsCleanly)
{
    Group& g = AddGroup(20, sea);
    AddShip(1, At(sea, 200, 0));
    g.AddMember(1, nullptr);
    g.formation.FindStation(1)->events.Append(new KeepStationEvent(1, 40));
    ByteWriter w;
    g.formation.Write(w);
    Formation back;
    ByteReader r(w.Data());
    ASSERT_TRUE(back.Read(r)) << r.Error();
    EXPECT_EQ(back.memberCount, 1);
    EXPECT_EQ(back.stations.Count(), 1u);
    for (std::size_t n = 0; n < w.Data().size(); ++n) {
        const std::string part = w.Data().substr(0, n);
        ByteReader cut(part);
        Formation f;
        EXPECT_FALSE(f.Read(cut)) << n;
    }
}

}  // namespace
}  // namespace formtest
