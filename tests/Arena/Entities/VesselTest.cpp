/*
 * Google Test suite that builds ships and submarines from fixture annex records and compares their
 * equipment, events, noise, networks, ranges and saved bytes with exact expected values. The
 * fixture fills the annex tables and registers the vessel classes before a test creates a unit,
 * and it routes game messages, speed orders and sensor orders into members that the tests inspect
 * and clear. Tests that need lookup by unit id first hand the unit to the world. The record tests
 * serialise a unit, read it back and compare byte strings, so a change in the stream layout or in
 * what a build or a load settles shows up there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>
#include <random>
#include <string>
#include <vector>

#include "Arena/Entities/UnitSensingRules.h"
#include "MPLR/GameEventSender.h"
#include "Arena/Entities/EquipmentBuilders.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/Sub.h"
#include "Arena/Entities/WorldAccessors.h"
#include "navigation/PathPoint.h"
#include "Arena/Components/CriticalEvent.h"
#include "Event/CreateEvent.h"
#include "Event/DamageEffectEvents.h"
#include "Event/SpeedEvents.h"
#include "annex/AnnexLists.h"
#include "common/GameErrors.h"
#include "common/ResourceLoader.h"
#include "Arena/Entities/UnitStatusInfo.h"
#include "sensors/Network.h"
#include "sensors/Comm.h"
#include "sensors/ECMRec.h"
#include "sensors/SensorKinds.h"
#include "support/AnnexTestData.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace {

namespace id = annexdata::id;

// Shared state for the suite: a world, a session, filled annexes and three recorders. The
// recorders gather output from the moment SetUp ends, so a test that checks messages or orders
// exactly clears them just before the step it measures.
class VesselTest : public WorldFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first and is torn down last. The annex records must be in place
        // before a test constructs a unit, because the constructors look up their class by
        // database id.
        WorldFixture::SetUp();
        annexdata::FillFixtureAnnexes();
        annexdata::AddShipFixtureRecords();
        RegisterVesselClasses();
        // The session has to exist before the next line sets its mode through the session pointer.
        // Records are then written and read with the current file version.
        MakeSession().fileVersion = testunit::CurrentFileVersion();
        session->ioMode = Session::IoMode::ReadingOrSaving;
        SetGameMessageListener([this](const std::string& t) { messages.push_back(t); });
        Vessel::SetSpeedOrderSink([this](Unit&, std::uint16_t) { ++speedOrders; });
        // Orders are kept as (sensor type, state) pairs in the order they arrive, so a test can
        // compare the whole sequence.
        Sub::SetSensorStateSink([this](Unit&, std::uint16_t type, std::uint8_t state) { sensorOrders.push_back({type, state}); });
    }
    void TearDown() override
    {
        // The sinks and the listener capture this fixture object. They are emptied before it is
        // destroyed, otherwise a later test's units would call into a dead object.
        Sub::SetSensorStateSink({});
        Vessel::SetSpeedOrderSink({});
        SetGameMessageListener({});
        RegisterUnitClass('S', {});
        RegisterUnitClass('U', {});
        // Tests edit annex records in place. Resetting here and refilling in SetUp keeps such an
        // edit from reaching the next test.
        annexdata::ResetAnnexes();
        WorldFixture::TearDown();
    }
    template <class T>
    T& Add(std::unique_ptr<T> u)
    {
        // The world's unit list takes ownership, so the returned reference is good only while the
        // unit stays in that list. The cast restores the concrete type that Insert gives up.
        return *static_cast<T*>(World().Units().Insert(std::move(u)));
    }
    static std::string Bytes(Unit& u)
    {
        ByteWriter w;
        u.Write(w);
        return w.Data();
    }
    // Reads one unit through the same factory the unit list uses. The result is null when the
    // factory fails and also when bytes are left over, so a record that is read too short counts
    // as a failure.
    static std::unique_ptr<Unit> ReadBack(const std::string& bytes, std::string* error = nullptr)
    {
        ByteReader r(bytes);
        auto u = IDListTraits<Unit>::ReadNew(r);
        // The error is copied before the check for leftover bytes. A null result with an empty
        // error text therefore points to unread bytes, not to a reader failure.
        if (error) *error = r.Error();
        if (u && r.Left() != 0) return nullptr;
        return u;
    }

    std::vector<std::string> messages;
    int speedOrders = 0;
    std::vector<std::pair<std::uint16_t, std::uint8_t>> sensorOrders;
};

// ---- builders ----

TEST_F(VesselTest, DestroyerFromTheDatabaseCarriesItsClassEquipment)
{
    Ship s(7, id::kDestroyer);
    EXPECT_EQ(s.GetId(), 7);
    EXPECT_EQ(s.databaseId, id::kDestroyer);
    EXPECT_EQ(s.typeCode, "DDG");
    EXPECT_EQ(s.name, "Kestrel");
    EXPECT_EQ(s.generalArmour, 1u);
    EXPECT_EQ(s.sensorArmour, 0u);
    EXPECT_EQ(s.propulsion.Count(), 1u);
    EXPECT_EQ(s.mounts.Count(), 4u);
    EXPECT_EQ(s.magazines.Count(), 2u);
    EXPECT_EQ(s.fuelStorages.Count(), 1u);
    ASSERT_EQ(s.sensors.Count(), 6u);
    std::vector<std::uint16_t> ids, arcs;
    // The list is walked in its own order, so the two vectors check both the numbering from 1 and
    // which arcs went to which sensor.
    for (Sensor* x = s.sensors.First(); x; x = IDListOf<Sensor>::Next(x)) {
        ids.push_back(x->GetId());
        arcs.push_back(x->arcs);
    }
    EXPECT_EQ(ids, (std::vector<std::uint16_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(arcs, (std::vector<std::uint16_t>{0x0F, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF})) << "arcs 0 read as all eight";
    const Mount* ssm = s.mounts.Find(2);
    ASSERT_TRUE(ssm);
    EXPECT_EQ(ssm->arcs, 0x33);
    EXPECT_EQ(ssm->state, 2u);
    EXPECT_EQ(ssm->owner, &s);
    // The vertical launcher's director is built on the mount; the aviation magazine carries flag 0x2.
    EXPECT_EQ(s.mounts.Find(1)->sensors.Count(), 1u);
    EXPECT_EQ(s.magazines.Find(2)->mountFlags, 0x8u | Mount::kFlagMagazine) << "the old aviation bit moves as on reading";
    // A magazine reuses the Mount type but has no owner set, while the mount checked above points
    // back to its ship.
    EXPECT_EQ(s.magazines.Find(2)->owner, nullptr);
    // Hangar (2 helicopters of two size classes: no single class, space 0) and a pad: capacity 0.
    EXPECT_EQ(s.airFacilities.Count(), 2u);
    EXPECT_EQ(s.airFacilities.First()->GetId(), 1);
    EXPECT_EQ(s.maxCommRange, 300);
    EXPECT_EQ(s.maxCommRangeFree, 30) << "the broadcast-only link counts only in the first range";
    // The damage model is created during construction. GetDamageCapacity then reports the class
    // figure of 240, on which the percentages in the damage test rest.
    EXPECT_TRUE(s.damageModel);
    EXPECT_EQ(s.GetDamageCapacity(), 240u);
    EXPECT_DOUBLE_EQ(s.sensorHeight, 29.0);
    EXPECT_EQ(s.horizonRange, 12);
}

TEST_F(VesselTest, FrigateBuilderCases)
{
    Ship s(3, id::kTestFrigate);
    // Damage capacity 450: the tall mast.
    EXPECT_DOUBLE_EQ(s.sensorHeight, 40.0);
    EXPECT_EQ(s.horizonRange, 14);
    // The broadcast comm comes last: record order 1, 3, 2.
    std::vector<std::uint16_t> commIds;
    for (Comm* c = s.comms.First(); c; c = IDListOf<Comm>::Next(c)) commIds.push_back(c->annexId);
    EXPECT_EQ(commIds, (std::vector<std::uint16_t>{id::kCommRadioA, id::kCommRadioB, id::kCommBroadcast}));
    // Finds the list entry built from a given annex record and returns its id, or 0 if there is
    // none. The ids follow the list order after the broadcast set has been moved to the end, so it
    // gets 3 and the second radio gets 2.
    auto commOf = [&](std::uint16_t rec) {
        for (Comm* c = s.comms.First(); c; c = IDListOf<Comm>::Next(c))
            if (c->annexId == rec) return c->GetId();
        return std::uint16_t{0};
    };
    EXPECT_EQ(commOf(id::kCommRadioA), 1);
    EXPECT_EQ(commOf(id::kCommBroadcast), 3);
    EXPECT_EQ(commOf(id::kCommRadioB), 2);
    EXPECT_EQ(s.maxCommRange, 500);
    EXPECT_EQ(s.maxCommRangeFree, 60);
    // Sensors: the rangeless radar gets 54 nm; the active-only sonar starts off, the towed array passive;
    // the suite is a platform sensor but not a mount's.
    ASSERT_EQ(s.sensors.Count(), 4u);
    Sensor* radar = s.sensors.Find(1);
    EXPECT_EQ(radar->maxRange, 54);
    EXPECT_EQ(radar->arcs, 255);
    EXPECT_EQ(radar->state, 3);
    // The two sonars show the start states apart: 5 for the one that can only transmit, 3 for the
    // one that can listen.
    EXPECT_EQ(s.sensors.Find(2)->state, 5);
    EXPECT_EQ(s.sensors.Find(3)->state, 3);
    EXPECT_EQ(s.sensors.Find(4)->typeCode, 10u);
    const Mount* director = s.mounts.Find(2);
    ASSERT_TRUE(director);
    ASSERT_EQ(director->sensors.Count(), 1u) << "the suite stays off the mount";
    EXPECT_EQ(director->sensors.First()->arcs, 255);
}

TEST_F(VesselTest, OverfilledMountDiscardsWhatDoesNotFitAndSaysSo)
{
    // Construction itself fills the mounts and reports the excess, so the list is cleared before
    // the ship is built and exactly one message is expected for the whole mount.
    messages.clear();
    Ship s(3, id::kTestFrigate);
    const Mount* m = s.mounts.Find(1);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->weapons.size(), 2u);
    // The first entry loses all 8 of its weapons yet stays in the vector with count 0, so indices
    // into the weapons do not shift. The second entry loses 4 and keeps 10, which fills the mount.
    EXPECT_EQ(m->weapons[0].count, 0);
    EXPECT_EQ(m->weapons[1].count, 10);
    EXPECT_EQ(m->freeCapacity, 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Weapon Mount Overfilled launcher is overfilled, discarding excess weapons\n"
                           "8 AS-9 anti-ship missile heaved overboard...\n"
                           "4 76/62 naval gun heaved overboard...\n");

    // Five weapons of load size 2 (3 units) in a mount of 1: two loads go, one weapon stays.
    auto tight = MountFromDatabase(id::kTightMount, &s, 0);
    // Weapons leave in whole loads of 2, so of 5 weapons 4 go and 1 stays. An odd remainder is
    // possible.
    ASSERT_EQ(tight->weapons.size(), 1u);
    EXPECT_EQ(tight->weapons[0].count, 1);
    EXPECT_EQ(tight->freeCapacity, 0);
    // Only the text after the first line break is compared, which leaves the heading with the
    // mount's name out of this check.
    EXPECT_EQ(messages.back().substr(messages.back().find('\n') + 1), "4 SM-X area SAM heaved overboard...\n");
}

TEST_F(VesselTest, MissingRecordsAndWeaponRecordsAreHandled)
{
    // A mount record naming a weapon record that is gone: the entry is left out and reported.
    MountAnnex->Find(id::kTightMount)->weaponRecs = {999, id::kRecFivePairs};
    // The mount's weapon list was edited above, before the builder runs, because the builder reads
    // the annex at call time.
    messages.clear();
    auto m = MountFromDatabase(id::kTightMount, nullptr, 0);  // no owner: the magazine list has no such id
    EXPECT_TRUE(m->weapons.empty());
    EXPECT_EQ(m->state, 2u);
    EXPECT_TRUE(messages.empty());
    // With an owner the same mount gets its one valid weapon, and record 999 is skipped with a
    // message instead of leaving an empty entry.
    Ship owner;
    m = MountFromDatabase(id::kTightMount, &owner, 0);
    ASSERT_EQ(m->weapons.size(), 1u);
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find("weapon record 999, which is missing"), std::string::npos);

    Ship none(4, 999);
    // An unknown class leaves a ship with database id 0 and no plant, and construction does not
    // fail. The submarine below differs in that it keeps the id, so code must not take a nonzero
    // id as proof that the class was found.
    EXPECT_EQ(none.databaseId, 0);
    EXPECT_EQ(none.propulsion.Count(), 0u);
    Sub boat(5, 999);
    EXPECT_EQ(boat.databaseId, 999) << "a sub keeps the id asked for";
}

TEST_F(VesselTest, RadarRangeFromTheDifferential)
{
    // Pairs of detection differential and expected range. A strongly negative differential gives
    // range: -2000 yields 54, while -1000 and above yield 0. The lowest 16-bit value stops at
    // 65535, the largest the unsigned range can hold, and does not wrap to a small number.
    struct C { std::int16_t e; std::uint16_t range; };
    for (const C& c : {C{-2000, 54}, C{-1000, 0}, C{-800, 0}, C{0, 0}, C{-32768, 65535}})
        EXPECT_EQ(RadarRangeFromDifferential(c.e), c.range) << c.e;
    // Built from a record with no stored range and a huge differential: the range saturates.
    SensorAnnex->Find(id::kRangelessRadar)->activeDetectionDiff = -32768;
    // The ship must be built after the record is changed, since the range is worked out during
    // construction and stored in the sensor.
    Ship s(3, id::kTestFrigate);
    EXPECT_EQ(s.sensors.Find(1)->maxRange, 65535);
}

TEST_F(VesselTest, AirFacilityCapacityBySizeClass)
{
    auto& rec = *AirFacilityAnnex->Find(id::kRunway);
    // One size mask and aircraft count with the capacity they should give. With mask 0x20, 6
    // aircraft give 18, so three each. With 0x80, 40 aircraft hit the ceiling of 255. Mask 0x30
    // has two bits set, names no single size class and gives 0.
    struct C { std::uint8_t sizes, count, capacity; };
    for (const C& c : {C{0x20, 6, 18}, C{0x80, 40, 255}, C{0x30, 6, 0}}) {
        // The record packs the size mask in the low byte and the count in the high byte: mask 0x20
        // with 6 aircraft becomes 0x0620.
        rec.sizeAndCapacity = static_cast<std::uint16_t>(c.sizes | (c.count << 8));
        EXPECT_EQ(AirFacility::FromDatabase(id::kRunway)->capacity[0], c.capacity) << int(c.sizes);
    }
    // A hangar of 12 and a runway of 20: only the hangar counts.
    rec.sizeAndCapacity = 0x20 | (20 << 8);
    AirFacilityAnnex->Find(id::kHangar)->sizeAndCapacity = 0x10 | (6 << 8);
    IDListOfFileMgr<AirFacility> list;
    // The hangar's 6 aircraft under mask 0x10 count two each and give 12. The runway is still
    // built into the list but adds nothing to the total.
    EXPECT_EQ(BuildAirFacilities(list, {id::kHangar, id::kRunway}), 12);
}

TEST_F(VesselTest, RebuildKeepsFiredMagazinesAndRebuildMagazinesRefills)
{
    Ship& s = Add(std::make_unique<Ship>(9, id::kDestroyer));
    s.name = "Renamed destroyer of a long name that the rebuild cuts";
    Mount* mag = s.magazines.Find(1);
    ASSERT_TRUE(mag);
    // One magazine and one mount are both drawn down, so the rebuild can be seen to treat them
    // differently: the magazine keeps its 5 and the mount goes back to 4.
    mag->weapons[0].count = 5;
    s.mounts.Find(2)->weapons[0].count = 1;
    s.RebuildFromDatabase();
    EXPECT_EQ(s.magazines.Find(1)->weapons[0].count, 5);
    EXPECT_EQ(s.mounts.Find(2)->weapons[0].count, 4) << "mounts are built again";
    // The unit's own name survives the rebuild and is not replaced by the class name, but it is
    // cut to 31 characters.
    EXPECT_EQ(s.name, "Renamed destroyer of a long nam");
    EXPECT_EQ(s.sensors.Count(), 6u);
    // Refilling magazines is a separate, explicit call. Code that wants a full reload has to make
    // it after RebuildFromDatabase.
    s.RebuildMagazines();
    EXPECT_EQ(s.magazines.Find(1)->weapons[0].count, 32);
}

TEST_F(VesselTest, SubBuilderCopiesClassFlagsAndMarksNuclearPlants)
{
    Sub ssk(1, id::kDieselSub);
    // Depths are negative altitudes, so the deepest allowed position is the smallest number.
    EXPECT_DOUBLE_EQ(ssk.maxDepth, -300.0);
    EXPECT_EQ(ssk.subFlags, 0x81u);
    EXPECT_EQ(ssk.batteryCapacity, 5000u);
    EXPECT_EQ(ssk.generalArmour, 0u);
    EXPECT_FALSE(ssk.flags2 & Unit::kFlags2Nuclear);
    Sub ssn(2, id::kNuclearSub);
    EXPECT_TRUE(ssn.flags2 & Unit::kFlags2Nuclear);
    EXPECT_TRUE(ssn.IsNonMagnetic());
    EXPECT_EQ(ssn.GetRadiatedNoiseIncrement(), 0) << "advanced propulsor";
    // The nuclear mark depends on the fuel found in the built storages as well as on the class, so
    // a class whose storages hold no such fuel goes unmarked.
    Sub dry(3, id::kDryNuclearSub);
    EXPECT_FALSE(dry.flags2 & Unit::kFlags2Nuclear) << "no storage holds fuel";
}

// ---- vessel ----

TEST_F(VesselTest, SpeedLimitFallsWithHits)
{
    // Expected limits for 0 to 6 hits on a 30 knot ship: roughly three quarters, a half, a quarter
    // and then a tenth of full speed, and 0 from the fifth hit on.
    const std::uint16_t expected[] = {30, 23, 15, 8, 3, 0, 0};
    for (int hits = 0; hits <= 6; ++hits) EXPECT_EQ(Vessel::LimitForHits(30, hits), expected[hits]) << hits;
    // A negative hit count gives 0, not full speed, so callers must keep the count from dropping
    // below zero.
    EXPECT_EQ(Vessel::LimitForHits(30, -1), 0);
}

TEST_F(VesselTest, SpeedHitAndRepairEvents)
{
    Ship& s = Add(std::make_unique<Ship>(11, id::kDestroyer));
    // The event is run directly, without the queue. It applies its three hits one at a time,
    // counting itself down to 0 and issuing a speed order per hit, which is why three orders are
    // expected.
    SpeedHitEvent hit(11, 3);
    EXPECT_FALSE(hit.HandleEvent());
    EXPECT_EQ(s.speedHits, 3);
    EXPECT_EQ(hit.Count(), 0);
    EXPECT_EQ(speedOrders, 3);
    SpeedRepairEvent repair(11, 3);
    repair.HandleEvent();
    EXPECT_EQ(s.speedHits, 0);
    EXPECT_EQ(speedOrders, 3) << "a repair orders nothing";
    SpeedRepairEvent(11, 2).HandleEvent();
    EXPECT_EQ(s.speedHits, 0) << "never below 0";
    // The unit is looked up by id when the event runs, so an event that outlives its unit has to
    // pass quietly.
    SpeedHitEvent(99, 2).HandleEvent();  // no such unit: nothing

    // Stream form: type, u32 unit id, byte count; no time.
    ByteWriter w;
    // The type byte 0x5E is 94, the id 0x1234 is stored low byte first as 34 12 00 00, and the hit
    // count 7 is last.
    SpeedHitEvent(0x1234, 7).Write(w);
    EXPECT_EQ(w.Data(), std::string("\x5E\x34\x12\x00\x00\x07", 6));
    auto e = CreateEvent(95);
    ASSERT_TRUE(e);
    // The length is given explicitly because the bytes contain zeros, which would end a plain C
    // string early. The type byte is absent because CreateEvent has already been given the type.
    const std::string record("\x34\x12\x00\x00\x07", 5);
    ByteReader r(record);
    e->Read(r, FormatVersion(3, 10, 0, 16));
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(e->GetUnitId(), 0x1234);
    // Three bytes stop inside the four-byte unit id, so the reader must report failure.
    const std::string cut = record.substr(0, 3);
    ByteReader shortRecord(cut);
    CreateEvent(94)->Read(shortRecord, FormatVersion(3, 10, 0, 16));
    EXPECT_FALSE(shortRecord.ok());
}

TEST_F(VesselTest, SensorOutEventDestroysWorkingSensors)
{
    Ship& s = Add(std::make_unique<Ship>(12, id::kTestFrigate));
    s.sensors.Find(4)->SetState(7);  // already destroyed: never chosen
    messages.clear();
    // With false the number is a count of sensors. Five are asked for while only three of the
    // ship's own four still work, so the event must stop when none is left. The heading still
    // states the 5 requested.
    SensorOutEvent(12, 5, false).HandleEvent();
    for (Sensor* x = s.sensors.First(); x; x = IDListOf<Sensor>::Next(x)) EXPECT_EQ(x->state, 7);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().rfind("Unit 12 - Test frigate Sensors Damaged : 5 destroyed\n", 0), 0u) << messages.back();
    EXPECT_NE(messages.back().find("  Active-only sonar inoperative\n"), std::string::npos);

    Ship& t = Add(std::make_unique<Ship>(13, id::kTestFrigate));
    messages.clear();
    // With true the number is a percentage. Zero percent must leave the sensors working and send
    // no message, not even an empty report.
    SensorOutEvent(13, 0, true).HandleEvent();
    for (Sensor* x = t.sensors.First(); x; x = IDListOf<Sensor>::Next(x)) EXPECT_LT(x->state, 6);
    EXPECT_TRUE(messages.empty());
    SensorOutEvent(13, 100, true).HandleEvent();
    for (Sensor* x = t.sensors.First(); x; x = IDListOf<Sensor>::Next(x)) EXPECT_EQ(x->state, 7);
    EXPECT_EQ(messages.back().rfind("Unit 13 - Test frigate Sensors Damaged : 100%\n destroyed\n", 0), 0u);

    Ship& u = Add(std::make_unique<Ship>(14, id::kTestFrigate));
    SensorOutEvent(14, 2, false).HandleEvent();
    int destroyed = 0;
    // The comparison adds 1 for a destroyed sensor and 0 otherwise. Which two are hit is left to
    // chance, so only their number is checked.
    for (Sensor* x = u.sensors.First(); x; x = IDListOf<Sensor>::Next(x)) destroyed += x->state == 7;
    EXPECT_EQ(destroyed, 2);

    // The server shows nothing: the clients of the unit's side or network get a staff message.
    Ship& v = Add(std::make_unique<Ship>(15, id::kTestFrigate));
    v.sideId = 2;
    v.networkId = 6;
    messages.clear();
    // Alerts already sent are drained and dropped, so the one counted below comes from this event.
    TakeSentStaffAlerts();
    // The build setting is global. It is put back straight after the event and before any
    // assertion, so a failing check cannot leave later tests running as the server.
    sensing::SetBuild(sensing::Build::Server);
    SensorOutEvent(15, 1, false).HandleEvent();
    sensing::SetBuild(sensing::Build::Game);
    EXPECT_TRUE(messages.empty());
    const auto alerts = TakeSentStaffAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text.rfind("Unit 15 - Test frigate Sensors Damaged : 1 destroyed\n", 0), 0u) << alerts[0].text;
    EXPECT_EQ(alerts[0].sideId, 2);
    EXPECT_EQ(alerts[0].networkId, 6);
    EXPECT_EQ(alerts[0].category, 16);
    EXPECT_EQ(alerts[0].value, 32u);
}

TEST_F(VesselTest, SpeedModifierEventTakesItsValueWide)
{
    Ship& s = Add(std::make_unique<Ship>(15, id::kDestroyer));
    messages.clear();
    // With true the value is subtracted from the present percentage, so 100 becomes 70.
    SpeedModifierEvent(15, 30, true).HandleEvent();
    EXPECT_EQ(s.speedPercent, 70);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "Unit 15 - Kestrel Max Speed Modifier changed : Current Value = 100,  Adjusted By -30, New Value = 70");
    // The value is the largest 32-bit number. Read as signed it would be -1 and would raise the
    // speed to 71; taken as a large reduction it ends at the floor of 0.
    SpeedModifierEvent(15, 4294967295u, true).HandleEvent();
    EXPECT_EQ(s.speedPercent, 0);
    // The percentage is put back to 100 by hand, because the step before left it at 0.
    s.speedPercent = 100;
    SpeedModifierEvent(15, 30, false).HandleEvent();
    EXPECT_EQ(s.speedPercent, 70);
    SpeedModifierEvent(15, 120, false).HandleEvent();
    EXPECT_EQ(s.speedPercent, 70) << "a cap beyond 100 changes nothing";
}

TEST_F(VesselTest, NoiseClassesAndAspects)
{
    struct C { std::int32_t n; std::uint16_t cls; };
    // From 80 on, a noise level is raised to the last number of its ten: 80 becomes 89, 90 becomes
    // 99, and 109 stays. 75 lies below that and is left alone.
    for (const C& c : {C{90, 99}, C{75, 75}, C{110, 119}, C{80, 89}, C{109, 109}}) EXPECT_EQ(Vessel::NoiseClassOf(c.n), c.cls) << c.n;
    // Bearings are integers in fractions of a degree, so subtracting 1 tests the last value before
    // the 45 degree edge. The result is 0 for the bow, 1 for either side and 2 for the stern, and
    // a negative bearing is accepted.
    const std::int32_t deg = Vessel::kDegree;
    EXPECT_EQ(Vessel::AspectOfBearing(350 * deg), 0) << "350 degrees is off the bow";
    EXPECT_EQ(Vessel::AspectOfBearing(45 * deg - 1), 0);
    EXPECT_EQ(Vessel::AspectOfBearing(90 * deg), 1);
    EXPECT_EQ(Vessel::AspectOfBearing(200 * deg), 2);
    EXPECT_EQ(Vessel::AspectOfBearing(-90 * deg), 1);

    Ship s(1, id::kDestroyer);  // stern noise 120: class 119
    EXPECT_EQ(s.GetNoiseClass(), 119);
    s.passiveSonarSignature.stern = 80;
    // With the stern figure lowered to 80, the increment depends on speed: 3 at 12 knots and 10 at
    // 15.
    s.speed = 12;
    EXPECT_EQ(s.GetRadiatedNoiseIncrement(), 3);
    s.speed = 15;
    EXPECT_EQ(s.GetRadiatedNoiseIncrement(), 10);
    s.speed = 20;
    // The stored noise figures are recomputed by this call, so the speed has to be set first.
    s.UpdateNoiseLevels();
    EXPECT_EQ(s.radiatedNoise, 21 + 10);
    EXPECT_EQ(s.selfNoiseLevelAlt, 102);
    EXPECT_EQ(s.interferenceLevel, 7);
}

TEST_F(VesselTest, EmissionStateIsSavedPerUnitAndRestored)
{
    Ship a(1, id::kDestroyer), b(2, id::kDestroyer);
    a.sensors.Find(1)->SetState(2);  // radar active
    a.sensors.Find(3)->SetState(2);  // sonar active
    // Both snapshots are taken before either is restored, so the two units can swap states below.
    // The fields hold 1 when a sensor of that kind is transmitting.
    const Unit::EmissionState ea = a.SaveEmissionState();
    const Unit::EmissionState eb = b.SaveEmissionState();
    EXPECT_EQ(ea.radar, 1);
    EXPECT_EQ(ea.sonar, 1);
    EXPECT_EQ(ea.jammer, 0);
    EXPECT_EQ(eb.radar, 0) << "a second unit's state does not overwrite the first's record";
    EXPECT_EQ(ea.radar, 1);
    // Restoring a quiet state turns active emitters off: the sonar goes back to listening, state
    // 3, and is not switched off altogether.
    a.RestoreEmissionState(eb);
    EXPECT_NE(a.sensors.Find(1)->state, 2u);
    EXPECT_EQ(a.sensors.Find(3)->state, 3u);
    b.RestoreEmissionState(ea);
    EXPECT_EQ(b.sensors.Find(3)->state, 2u) << "the hull sonar goes active";
    // Restoring also keeps the unit's flag word in step: two emitter flags are raised and the
    // third stays clear, as the snapshot had radar and sonar on and the jammer off.
    EXPECT_TRUE(b.Flags() & 0x20000);
    EXPECT_TRUE(b.Flags() & 0x10000);
    EXPECT_FALSE(b.Flags() & 0x40000);
    // A rebuild keeps what the unit emitted.
    b.RebuildFromDatabase();
    EXPECT_EQ(b.sensors.Find(3)->state, 2u);
}

TEST_F(VesselTest, DamageFlagsTextsAndModel)
{
    Ship& s = Add(std::make_unique<Ship>(16, id::kDestroyer));
    s.UpdateSensorDamageFlag();
    EXPECT_FALSE(s.Flags() & 0x400000);
    // State 6 is already enough to raise the sensor damage flag; the sensor need not reach 7,
    // destroyed.
    s.sensors.Find(2)->SetState(6);
    s.UpdateSensorDamageFlag();
    EXPECT_TRUE(s.Flags() & 0x400000);
    s.mounts.Find(1)->state = 7;
    s.UpdateWeaponDamageFlag();
    EXPECT_TRUE(s.Flags() & 0x1000000);
    // The separator and the two phrases come from registered resources, so they must be registered
    // before the text is assembled.
    ResourceLoader::Register(8061552, ", ");
    ResourceLoader::Register(8061548, "Sensors damaged");
    ResourceLoader::Register(8061550, "Weapons damaged");
    // SetFlags adds to the flag word and does not replace it: the sensor and weapon phrases still
    // appear in the text below.
    s.SetFlags(0x20000000);
    EXPECT_EQ(s.GetDamageText(6), "Conflagration : 6%, Sensors damaged, Weapons damaged");

    // A hit past a speed level queues the speed event and the damaged report (flooding causes no
    // criticals); a repair gives the level back.
    s.BindTracker(1);
    // A new event may still wait in the intake or already be in the queue, so both are counted.
    auto queuedNow = [&] { return World().Events().Count() + World().Events().IntakeCount(); };
    const std::size_t queued = queuedNow();
    s.TakeDirectedDamage(100, 256, 0.5f);
    EXPECT_TRUE(s.IsChanged(1));
    // 100 points of 240 are 41.7 percent, and the figure is cut down to 41, not rounded.
    EXPECT_EQ(s.GetDamagePercent(), 41u);
    EXPECT_EQ(queuedNow(), queued + 2) << "240 capacity: 100 points reach the 25 % level";
    s.RepairDamage(100);
    EXPECT_EQ(s.GetDamagePercent(), 0u);
}

TEST_F(VesselTest, NetworksAndJamming)
{
    Ship& a = Add(std::make_unique<Ship>(21, id::kDestroyer));
    Ship& b = Add(std::make_unique<Ship>(22, id::kDestroyer));
    Network* net = World().Networks().Insert(std::make_unique<Network>(4));
    a.JoinNetwork(net, 0);
    // The second argument is the unit through which this one is linked, here unit 21. The first
    // ship joined with 0, so it has no such link.
    b.JoinNetwork(net, 21);
    EXPECT_EQ(b.networkId, 4);
    EXPECT_EQ(b.networkLinkUnitId, 21);
    EXPECT_EQ(net->MemberCount(), 2u);

    // A rebuild leaves the network, except in the client, whose membership the server keeps.
    sensing::SetBuild(sensing::Build::Client);
    // The client setting covers just this one rebuild, and the next rebuild shows the ordinary
    // case, where the unit drops out and the member count falls with it.
    b.RebuildFromDatabase();
    sensing::SetBuild(sensing::Build::Game);
    EXPECT_EQ(b.networkId, 4);
    EXPECT_EQ(net->MemberCount(), 2u);
    b.RebuildFromDatabase();
    EXPECT_EQ(b.networkId, 0);
    EXPECT_EQ(net->MemberCount(), 1u);
    b.JoinNetwork(net, 21);
    // Joining a null network is how a unit leaves. The old network's member count must fall at the
    // same time.
    b.JoinNetwork(nullptr, 0);
    EXPECT_EQ(b.networkId, 0);
    EXPECT_EQ(net->MemberCount(), 1u);

    // A chain linked by comms follows a unit into a new network, and out of any with (none, 0).
    Ship& c = Add(std::make_unique<Ship>(23, id::kDestroyer));
    Ship& d = Add(std::make_unique<Ship>(24, id::kDestroyer));
    // Links unit 22 to 23 and 23 to 24. Moving 22 then has to carry both along, and each follower
    // records the unit just ahead of it, 22 and 23, as its link.
    b.comms.First()->AddLink(23);
    c.comms.First()->AddLink(24);
    Network* other = World().Networks().Insert(std::make_unique<Network>(6));
    b.JoinNetwork(other, 0);
    EXPECT_EQ(c.networkId, 6);
    EXPECT_EQ(c.networkLinkUnitId, 22);
    EXPECT_EQ(d.networkId, 6);
    EXPECT_EQ(d.networkLinkUnitId, 23);
    EXPECT_EQ(other->MemberCount(), 3u);
    b.JoinNetwork(nullptr, 0);
    EXPECT_EQ(d.networkId, 0);
    EXPECT_EQ(other->MemberCount(), 0u);

    // B jams: its active jammer puts one band on A's record; A's sensors share it.
    EXPECT_EQ(Unit::BuildEcmRecord(b), nullptr) << "jammer off";
    // The switch alone is not enough for a record; the code below also puts the jammer sensor into
    // its active state and gives it a frequency mask and a signal.
    b.jammerOn = 1;
    Sensor* jammer = b.sensors.Find(5);
    ASSERT_EQ(jammer->typeCode, 7u);
    jammer->state.SetRaw(2);  // as the sensor orders leave an active jammer
    jammer->illuminateFrequency = 0x300;
    jammer->illuminateSignal = 40;
    auto rec = Unit::BuildEcmRecord(b);
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->jammerId, 22u);
    EXPECT_EQ(rec->bandMask, 0x300u);
    // The record moves into the list of the jammed ship, so the pointer is empty afterwards.
    a.ecmList.Insert(std::move(rec));
    // The jamming ship goes into network 5 while the other remains in network 4, so the jammer is
    // not a member of the network it jams.
    b.JoinNetwork(World().Networks().Insert(std::make_unique<Network>(5)), 0);
    EXPECT_TRUE(a.IsJammed()) << "the air-search radar searches in band 0x300";
}

TEST_F(VesselTest, StatusLines)
{
    ResourceLoader::Register(8061344, "Silent");
    ResourceLoader::Register(ResourceLoader::kMessageBase + 0x224, "% damaged");
    Ship& s = Add(std::make_unique<Ship>(17, id::kDestroyer));
    s.SetSpeed(18, 0, false);
    UnitStatusInfo r;
    s.GetStatus(r);
    EXPECT_EQ(r.Text(UnitStatusInfo::kName), "Kestrel");
    EXPECT_EQ(r.Text(UnitStatusInfo::kClass), "DDG");
    EXPECT_EQ(r.Text(UnitStatusInfo::kEmcon), "Silent");
    EXPECT_EQ(r.Text(UnitStatusInfo::kDamage), "0% damaged");
    // Only the number and the space are compared, because the words after it depend on the engine
    // in use.
    EXPECT_EQ(r.Text(UnitStatusInfo::kSpeed).substr(0, 3), "18 ");
    EXPECT_EQ(r.Text(UnitStatusInfo::kActiveComm), "300");
    EXPECT_EQ(r.Text(UnitStatusInfo::kPassiveComm), "30");
    EXPECT_EQ(r.Text(UnitStatusInfo::kReadyAircraft), "0/0");
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds. Minutes and seconds are padded to two
    // digits, hours are not.
    EXPECT_EQ(StatusTimeText(3725), "1:02:05");
    // Stopped, its plant is off: the line says so, where a ship without a plant reads "No Engine".
    ResourceLoader::Register(ResourceLoader::kMessageBase + 0x1EF, "(Stop)");
    ResourceLoader::Register(ResourceLoader::kMessageBase + 0x1EE, "(No Engine)");
    s.SetSpeed(0, 0, false);
    UnitStatusInfo stopped;
    s.GetStatus(stopped);
    EXPECT_EQ(stopped.Text(UnitStatusInfo::kSpeed), "0 (Stop)");

    Sub& b = Add(std::make_unique<Sub>(18, id::kDieselSub));
    b.SetAltitude(-60);
    UnitStatusInfo q;
    b.GetStatus(q);
    EXPECT_EQ(q.Text(UnitStatusInfo::kAltitude).substr(0, 6), "-60m (");
    // The comparison starts at the opening bracket, so the charge figure before it is not checked.
    // If the bracket were absent, substr would throw and fail the test.
    EXPECT_EQ(q.Text(UnitStatusInfo::kBattery).substr(q.Text(UnitStatusInfo::kBattery).find('(')), "(100%)");
}

TEST_F(VesselTest, SeededCriticalHitsFollowTheTables)
{
    // Applies n critical hits and returns the kinds they queued. The events are taken off the
    // queue and never run, so the unit does not change between draws and can be used again.
    auto draw = [&](Unit& u, std::uint32_t damageKind, int n) {
        std::vector<std::uint32_t> kinds;
        for (int i = 0; i < n; ++i) {
            u.ApplyCriticalHit(9, damageKind);
            // The search restarts from the beginning each time because the event just found is
            // deleted in the body and cannot serve as a starting point.
            for (GameEvent* e = FindNextEvent(nullptr, 10); e; e = FindNextEvent(nullptr, 10)) {
                kinds.push_back(static_cast<CriticalEvent*>(e)->kind);
                // The event must leave the queue before it is deleted, or the queue would keep a
                // pointer to freed memory.
                CancelEvent(e);
                delete e;
            }
        }
        return kinds;
    };
    Ship& ddg = Add(std::make_unique<Ship>(30, id::kDestroyer));
    Ship& cv = Add(std::make_unique<Ship>(31, id::kCarrier));
    Sub& ssk = Add(std::make_unique<Sub>(32, id::kDieselSub));
    // The generator is shared, and it is seeded again before the second run. The later draws go on
    // from there without a new seed, so their results depend on how many numbers were used before
    // them; adding a draw above shifts them.
    GetArenaRandomGen()->Seed(2222);
    const auto first = draw(ddg, 1, 40);
    GetArenaRandomGen()->Seed(2222);
    EXPECT_EQ(draw(ddg, 1, 40), first) << "the same seed draws the same criticals";
    for (std::uint32_t k : first) EXPECT_TRUE(k != 16 && k != 17 && k != 18) << k;
    for (std::uint32_t k : draw(ddg, 8, 60)) EXPECT_TRUE(k != 7 && k != 12 && k != 14) << k;
    // Kinds 16 and 17 are ruled out for the destroyer above but must turn up at least once in 60
    // draws on the carrier.
    int carrierOnly = 0;
    for (std::uint32_t k : draw(cv, 1, 60)) carrierOnly += k == 16 || k == 17;
    EXPECT_GT(carrierOnly, 0);
    for (std::uint32_t k : draw(ssk, 8, 60)) EXPECT_TRUE(k == 14 || k == 1 || k == 8 || k == 13) << k;
    // Kind 8 presets its fire word; the record reads back.
    CriticalEvent fire(30, 8);
    EXPECT_EQ(fire.first, 4);
    ByteWriter w;
    fire.Write(w);
    EXPECT_EQ(w.Size(), 16u);
}

TEST_F(VesselTest, DetectionRangeLimit)
{
    // The horizon grows far more slowly than the height: 40 gives 14, while 30000 further down
    // gives only 407.
    EXPECT_EQ(Unit::HorizonFor(40.0), 14);
    EXPECT_EQ(Unit::HorizonFor(19.0), 10);
    EXPECT_EQ(Unit::HorizonFor(0.0), 0);
    EXPECT_EQ(Unit::HorizonFor(1e300), 65535) << "a height read from a damaged record";
    // A height that is not a number has to be caught before conversion, since turning it into an
    // integer has no defined result in C++.
    EXPECT_EQ(Unit::HorizonFor(std::nan("")), 0);
    Ship ship(40, id::kDestroyer);  // horizon 12
    testunit::TestUnit plane('P', 41);
    plane.sensorHeight = 30000.0;
    plane.SetAltitude(30000.0);
    // Height and altitude are set directly, so the plane has to be told to work out its horizon
    // again before the range is asked for.
    plane.SensorsChanged();
    ASSERT_EQ(plane.horizonRange, 407);
    // The first argument is the unit being looked for and the second the observer. The horizons 12
    // and 407 add up to 419.
    EXPECT_EQ(Unit::MaxDetectionRange(ship, plane), 419) << "a ship seen from high up: the horizons add";
    plane.surfaceRange = 500;
    EXPECT_EQ(Unit::MaxDetectionRange(ship, plane), 500);
    ship.SetDisplayFlags(0x100, true);
    EXPECT_EQ(Unit::MaxDetectionRange(ship, plane), 419) << "the alternate figure is 0";
    Sub boat(42, id::kDieselSub);
    boat.SetAltitude(-100);
    // For the submerged boat neither horizon counts, so the limit is just the observer's figure of
    // 20, far below what the horizons would allow.
    ship.subsurfaceRange = 20;
    EXPECT_EQ(Unit::MaxDetectionRange(boat, ship), 20) << "a submerged boat: the observer's sub-surface figure";
    boat.SetAltitude(-15);  // masts up: the surface figure counts too
    ship.surfaceRange = 25;
    EXPECT_EQ(Unit::MaxDetectionRange(boat, ship), 25);
}

// ---- sub ----

TEST_F(VesselTest, SubVerticalRateAndDepthCrossing)
{
    Sub& b = Add(std::make_unique<Sub>(20, id::kDieselSub));
    b.SetAltitude(-100);
    b.speed = 25;
    EXPECT_DOUBLE_EQ(b.GetTurnRate(true), 2.75);
    sensorOrders.clear();
    b.SetAltitude(-10);
    // The speed is set again after the depth change, so both climb rates are taken at 25 knots and
    // differ by depth alone: 2.75 deep down against 0.25 near the surface.
    b.speed = 25;
    EXPECT_DOUBLE_EQ(b.GetTurnRate(true), 0.25);
    // Coming up from -100 to -10 may itself have sent orders. They are dropped so that only the
    // dive on the next line is recorded.
    sensorOrders.clear();
    b.SetAltitude(-30);
    // Going from -10 to -30 crosses the line once and sends four orders in a fixed order: sensor
    // type 1 to state 3, and types 2, 3 and 6 to state 5.
    EXPECT_EQ(sensorOrders, (std::vector<std::pair<std::uint16_t, std::uint8_t>>{{1, 3}, {2, 5}, {3, 5}, {6, 5}}));
    sensorOrders.clear();
    b.SetAltitude(-40);
    EXPECT_TRUE(sensorOrders.empty()) << "no crossing";

    // The order goes 100 below the class limit of -300. Since depths are negative, not going
    // deeper means a result greater than or equal to -300.
    b.SetOrderedAltitude(-400);
    EXPECT_GE(b.GetOrderedAltitude(), -300.0) << "never below the hull's limit";
}

// ---- records ----

TEST_F(VesselTest, RecordsWriteReadWriteEqual)
{
    Ship ship(31, id::kCarrier);
    // Values other than the defaults are set so that a field dropped from the record would show.
    ship.speedHits = 2;
    ship.interferenceLevel = 5;
    auto plane = std::make_unique<PlaneRec>(1);
    plane->classId = id::kFighter;
    plane->count = 2;
    plane->spaceEach = 3;
    ship.aircraft.Insert(std::move(plane));
    Sub sub(32, id::kDieselSub);
    sub.SetAltitude(-50.0);  // on the motor alone: reading picks the same plant every time
    sub.orderedAltitude = -50.0;
    sub.recharging = 1;
    for (Unit* u : {static_cast<Unit*>(&ship), static_cast<Unit*>(&sub)}) {
        // Reading chooses the engines afresh and sums the sensors: a record read once is the steady form.
        std::string error;
        auto once = ReadBack(Bytes(*u), &error);
        ASSERT_TRUE(once) << error;
        // The comparison starts from the second writing, so differences made by the first load do
        // not count. What is required is that a further read and write changes nothing.
        const std::string first = Bytes(*once);
        auto back = ReadBack(first, &error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(back->TypeLetter(), u->TypeLetter());
        EXPECT_EQ(Bytes(*back), first);
    }
    auto back = ReadBack(Bytes(ship));
    EXPECT_EQ(static_cast<Ship&>(*back).speedHits, 2);
    EXPECT_EQ(static_cast<Ship&>(*back).GetDamageCapacity(), 1200u);
}

TEST_F(VesselTest, DamagedRecordsFailTheLoad)
{
    // A ship without a class has no list entries ahead of the damage model, so the category byte
    // lies at a fixed offset. With entries present the offset below would not hold.
    Ship blank;
    std::string bytes = Bytes(blank);
    // The model category follows letter, id, type, two empty lists, the highest entry id, height, two
    // spaces, three armours.
    const std::size_t at = 1 + 2 + 4 + 2 + 2 + 2 + 8 + 2 + 2 + 12;
    // The sizes above add up to 37, so byte 37 is the category. A copy is altered because the
    // sound record is needed again for the cuts.
    std::string bad = bytes;
    bad[at] = 7;
    std::string error;
    EXPECT_FALSE(ReadBack(bad, &error));
    EXPECT_EQ(error, "Unknown Model Category in Ship::CreateDamageModel, Ship = , ID = 0, cateogry value = 7\n");
    // The cuts fall after the type letter, halfway through the second list's count, just past the
    // model category and one byte before the end. Every one must give no unit and a failed reader.
    for (std::size_t n : {std::size_t{1}, std::size_t{10}, at + 2, bytes.size() - 1}) {
        const std::string part = bytes.substr(0, n);
        ByteReader r(part);
        EXPECT_FALSE(IDListTraits<Unit>::ReadNew(r)) << n;
        EXPECT_FALSE(r.ok());
    }
    // A landed aircraft of an unknown class is dropped with its message; the record still loads.
    Ship ship(31, id::kDestroyer);
    auto plane = std::make_unique<PlaneRec>(1);
    plane->classId = 999;
    plane->count = 1;
    ship.aircraft.Insert(std::move(plane));
    messages.clear();
    auto loaded = ReadBack(Bytes(ship));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(static_cast<Ship&>(*loaded).aircraft.Count(), 0u);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Invalid Landed Aircraft removed from Kestrel, contact scenario author and get him to fix it\n");

    // On a full deck the dropped aircraft's space comes free, also in a replay (which does not recount).
    Ship full(32, id::kDestroyer);
    // The deck holds 10: three aircraft of 2 spaces and two of 2 spaces fill it, leaving 0 free.
    // Dropping the unknown class gives back 2 times 2, which is the 4 expected after loading.
    full.aircraftSpace.SetRaw(10);
    for (auto [entry, cls, count] : {std::tuple{1, id::kFighter, 3}, std::tuple{2, std::uint16_t{999}, 2}}) {
        auto e = std::make_unique<PlaneRec>(static_cast<std::uint16_t>(entry));
        e->classId = cls;
        e->count = static_cast<std::uint16_t>(count);
        e->spaceEach = 2;
        full.aircraft.Insert(std::move(e));
    }
    full.RecomputeFreeAircraftSpace();
    ASSERT_EQ(full.freeAircraftSpace, 0);
    for (const bool replay : {false, true}) {
        session->replayPlayback = replay ? 1 : 0;
        // The replay takes its version from its own field, so it is set to match the version the
        // bytes were written with.
        session->replayFileVersion = session->fileVersion;
        std::string error;
        auto back = ReadBack(Bytes(full), &error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(static_cast<Ship&>(*back).freeAircraftSpace, 4) << replay;
    }
    // Replay mode is switched off again so that it does not affect what runs after the loop.
    session->replayPlayback = 0;
}

TEST_F(VesselTest, ChangeFramesPlayForwardAndBack)
{
    Ship source(41, id::kDestroyer);
    const std::string start = Bytes(source);
    // Both units come from the same bytes, so they start out identical and the replay can differ
    // only through the frames it plays.
    auto live = ReadBack(start);
    auto replay = ReadBack(start);
    ASSERT_TRUE(live && replay);
    auto& ship = static_cast<Ship&>(*live);
    live->BindTracker(1);
    replay->BindTracker(0);
    // A fixed seed makes the generator produce the same sequence on every run, so a failing frame
    // number can be reproduced.
    std::mt19937 gen(2222);
    // There is one more state than there are frames: states[f] is the unit before frame f and
    // states[f + 1] the unit after it.
    std::vector<std::string> frames, states{Bytes(*live)};
    for (int f = 0; f < 40; ++f) {
        // Three picks from five fields may hit the same field twice or set the value it already
        // has, so a frame may hold fewer than three real changes.
        for (int k = 0; k < 3; ++k) {
            switch (gen() % 5) {
            case 0: ship.speedHits = static_cast<std::int16_t>(gen() % 5); break;
            case 1: ship.interferenceLevel = static_cast<std::uint16_t>(gen() % 50); break;
            case 2: ship.selfNoiseLevel = static_cast<std::uint16_t>(gen() % 50); break;
            case 3: ship.freeAircraftSpace = static_cast<std::uint16_t>(gen() % 50); break;
            default: ship.selfNoiseLevelAlt = static_cast<std::uint16_t>(gen() % 200); break;
            }
        }
        ByteWriter w;
        live->RecordChanges(w);
        frames.push_back(w.Data());
        states.push_back(Bytes(*live));
    }
    for (std::size_t f = 0; f < frames.size(); ++f) {
        ByteReader r(frames[f]);
        replay->PlaybackChanges(r, true);
        ASSERT_TRUE(r.ok()) << r.Error();
        // A frame must be used up completely; a remainder would mean that recording and playback
        // disagree about its layout.
        ASSERT_EQ(r.Left(), 0u);
        ASSERT_EQ(Bytes(*replay), states[f + 1]) << "forward frame " << f;
    }
    // Starts from the last state and undoes the frames in reverse. The decrement inside the
    // condition lets the unsigned index reach 0 and stop without wrapping.
    for (std::size_t f = frames.size(); f-- > 0;) {
        ByteReader r(frames[f]);
        replay->PlaybackChanges(r, false);
        ASSERT_TRUE(r.ok()) << r.Error();
        ASSERT_EQ(Bytes(*replay), states[f]) << "backward frame " << f;
    }
}

}  // namespace

namespace {

// A saved boat carries no speed: reading re-applies its ordered speed. A charging boat's plant runs at
// full speed while it makes only the order, and a boat stopped at the end of an evasion keeps no order,
// so a boat reads back as it was written and runs on as the live one does.
TEST_F(VesselTest, SubRecordsReadBackAsWrittenAndRunOnInStep)
{
    // One situation in which a boat is saved: its depth, whether it charges, the last speed
    // ordered, and how it came to move or stop. The evaded flag separates a boat that stopped
    // after a full speed run from one that never moved.
    struct Case {
        const char* name;
        double depth;
        bool charging;
        std::uint16_t speed;  // ordered last
        bool path;            // on a leg
        bool evaded;          // ran at full speed from a threat, then stopped where the leg ended
    };
    const Case cases[] = {
        {"deep, stopped", -50, false, 0, false, false},
        {"deep, moving", -50, false, 8, true, false},
        {"deep, stopped after an evasion", -50, false, 0, false, true},
        {"deep, charging, stopped", -50, true, 0, false, false},
        {"deep, charging, stopped after an evasion", -50, true, 0, false, true},
        {"snorkel, charging, moving", -20, true, 5, true, false},
        {"snorkel, charging, stopped after an evasion", -20, true, 0, false, true},
        {"surfaced, charging, stopped", 0, true, 0, false, false},
        {"surfaced, charging, moving", 0, true, 5, true, false},
        {"surfaced, charging, stopped after an evasion", 0, true, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sub live(50, id::kDieselSub);
        live.SetAltitude(c.depth);
        // The ordered depth is set to the present one, so the boat neither dives nor climbs during
        // the later movement steps.
        live.orderedAltitude = c.depth;
        if (c.charging) live.StartBatteryRecharge();
        // Gives the boat a single path point that differs from its position in latitude only, far
        // enough to keep it under way.
        auto leg = [&] {
            auto* p = new PathPoint();
            p->SetLocation(LatLonPoint(live.location.latitude.Get() + 200000, live.location.longitude.Get()));
            live.SetPath(p);
        };
        if (c.evaded) {
            leg();
            // The sequence matters: run at speed on a leg, lose the path, then take the order to
            // stop. That leaves the state of a finished leg, which differs from a boat ordered to
            // 0 from rest.
            live.SetSpeed(20, live.altitude, true);
            live.path.RemoveAll();  // the last point reached: the boat stops as a finished leg stops it
            live.SetSpeed(0, live.altitude, true);
        }
        // The leg is set before the speed order, so the order is given to a boat that already has
        // somewhere to go.
        if (c.path) leg();
        live.SetSpeed(c.speed, live.altitude, true);
        // The speed actually made may differ from the ordered one, so it is kept here to compare
        // with the boat that is read back.
        const std::uint16_t made = live.speed;

        const std::string written = Bytes(live);
        std::string error;
        auto back = ReadBack(written, &error);
        ASSERT_TRUE(back) << error;
        Sub& read = static_cast<Sub&>(*back);
        EXPECT_EQ(read.speed.Get(), made) << "ordered speed " << live.orderedSpeed.Get();
        EXPECT_EQ(read.propulsionId.Get(), live.propulsionId.Get());
        // Comparing inside ASSERT_TRUE keeps a failure from printing two whole binary records.
        ASSERT_TRUE(Bytes(read) == written) << "written, read and written again";
        auto again = ReadBack(Bytes(read));
        ASSERT_TRUE(again);
        EXPECT_TRUE(Bytes(*again) == written) << "and read a second time";
        for (int minute = 1; minute <= 5; ++minute) {
            // Both boats take the same one-minute step before they are compared, so a hidden
            // difference in plant, fuel or battery shows in the minute it first has an effect.
            live.UpdateMovement(60);
            read.UpdateMovement(60);
            ASSERT_TRUE(Bytes(read) == Bytes(live)) << "minute " << minute;
            // Speed is compared separately because it is not part of the saved record, so equal
            // bytes do not prove equal speed.
            ASSERT_EQ(read.speed.Get(), live.speed.Get()) << "minute " << minute;
        }
    }
}

TEST_F(VesselTest, AChargingBoatStoppedAtSnorkelDepthChargesItsBattery)
{
    for (const double depth : {Sub::kSnorkelDepth, 0.0}) {
        SCOPED_TRACE(depth);
        Sub sub(51, id::kDieselSub);
        sub.SetAltitude(depth);
        sub.orderedAltitude = depth;
        // The battery is the storage with fuel kind 4. It is half emptied, because a full battery
        // could not show a gain.
        for (FuelStorage* f = sub.fuelStorages.First(); f; f = f->Next())
            if (f->fuelKind == 4) f->amount = f->capacity / 2;
        const std::uint32_t before = sub.GetBatteryCharge();
        // Guards the test itself: without free capacity the final comparison could not succeed
        // whatever the charging does.
        ASSERT_GT(sub.batteryCapacity, before);
        sub.StartBatteryRecharge();
        // Stopping comes after charging has begun. The order for speed 0 must not shut down the
        // plant that feeds the battery.
        sub.SetSpeed(0, sub.altitude, true);  // throttle 0
        EXPECT_EQ(sub.speed.Get(), 0);
        ASSERT_NE(sub.CurrentPropulsion(), nullptr) << "the charging plant runs";
        for (int minute = 0; minute < 5; ++minute) sub.UpdateMovement(60);
        EXPECT_GT(sub.GetBatteryCharge(), before);
        EXPECT_EQ(sub.speed.Get(), 0) << "and the boat lies still";
    }
}

TEST_F(VesselTest, ABoatReadFromAFileQueuesNoDivingOrders)
{
    int orders = 0;
    // Replaces the fixture's recorder with a local counter, so sensorOrders stays unused here.
    Sub::SetSensorStateSink([&orders](Unit&, std::uint16_t, std::uint8_t) { ++orders; });
    Sub sub(52, id::kDieselSub);
    sub.SetAltitude(-50.0);
    sub.orderedAltitude = -50.0;
    // Setting the depth above may itself send orders, so the count starts again from 0 just before
    // the save and load.
    orders = 0;
    const std::string written = Bytes(sub);
    std::string error;
    auto back = ReadBack(written, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->altitude.Get(), -50.0);
    EXPECT_EQ(orders, 0) << "a load restores the depth; it does not dive";
    // The boat read back still changes its masts when it really crosses the line.
    back->SetAltitude(-10.0);
    // Rising from -50 to -10 crosses the line, and the four orders match the number sent for a
    // dive in the depth crossing test.
    EXPECT_EQ(orders, 4);
    // The sink refers to a local variable, so it is removed before that variable goes out of
    // scope.
    Sub::SetSensorStateSink({});
}

}  // namespace

namespace {
TEST_F(VesselTest, AShipOrBoatBuiltFromItsClassReadsBackToItsOwnBytes)
{
    // A build settles what a read settles (the plants for the ordered speed, the horizon): its first
    // record is already the steady form.
    Ship ship(31, id::kCarrier);
    // The boat is left exactly as the constructor made it, without a depth or speed order, so the
    // bytes show what the build alone settles.
    Sub sub(32, id::kDieselSub);
    for (Unit* u : {static_cast<Unit*>(&ship), static_cast<Unit*>(&sub)}) {
        SCOPED_TRACE(u->TypeLetter());
        const std::string first = Bytes(*u);
        std::string error;
        auto back = ReadBack(first, &error);
        ASSERT_TRUE(back) << error;
        const std::string again = Bytes(*back);
        // The sizes must agree before the next line, because std::mismatch with one end iterator
        // assumes the second range is at least as long as the first.
        ASSERT_EQ(again.size(), first.size());
        // Finds the position of the first differing byte for the failure message. When the records
        // are equal it is simply their length.
        const auto at = std::mismatch(first.begin(), first.end(), again.begin()).first - first.begin();
        EXPECT_EQ(again, first) << "first difference at byte " << at << " of " << first.size();
    }
    // The fixture's recorder has been running since SetUp, so an empty list covers building the
    // boat as well as reading it.
    EXPECT_TRUE(sensorOrders.empty()) << "nor does the boat dive on its way back";
}
}  // namespace
