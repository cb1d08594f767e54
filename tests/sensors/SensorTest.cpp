// The sensor base: factory, state rules, kind filters, coverage classes, records and change records.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/IDListOfFileMgr.h"
#include "sensors/SensorKinds.h"
#include "support/AnnexTestData.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace {

using testunit::TestUnit;

// Serialises a sensor so that two can be compared by their bytes. A difference shows for whatever
// Write puts out, but not for values it leaves out.
std::string Bytes(const Sensor& s)
{
    ByteWriter w;
    s.Write(w);
    return w.Data();
}

TEST(SensorFactory, EveryCodeMakesItsKindAndOthersFail)
{
    struct Row {
        std::uint32_t code;
        std::uint16_t detection;  // GetSensorType of a fresh (Passive) sensor
    };
    // Several codes share a detection type: 10 reports as 1 like a plain radar, and 5, 11 to 15
    // and 17 report as 4 while passive. IsSonar must agree with that 4.
    const Row rows[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 4}, {6, 6}, {7, 7}, {8, 8}, {9, 9},
                        {10, 1}, {11, 4}, {12, 4}, {13, 4}, {14, 4}, {15, 4}, {16, 16}, {17, 4}};
    for (const Row& row : rows) {
        auto s = TryCreateSensor(row.code);
        ASSERT_NE(s, nullptr) << row.code;
        EXPECT_EQ(s->typeCode, row.code);
        EXPECT_EQ(s->GetSensorType(), row.detection) << row.code;
        EXPECT_EQ(s->IsSonar(), row.detection == 4) << row.code;
    }
    EXPECT_EQ(TryCreateSensor(0), nullptr);
    EXPECT_EQ(TryCreateSensor(18), nullptr);
    auto sonar = CreateSensor(5);
    // SetRaw writes the state without the request rules. The type depends on the state: the same
    // sonar reports 4 when passive and 5 when active.
    sonar->state.SetRaw(sensor::kActive);
    EXPECT_EQ(sonar->GetSensorType(), 5);
    EXPECT_STREQ(sensor::TypeCodeName(12), "Ranging Sonar");
}

TEST(SensorFactoryDeath, AnUnknownCodeIsFatal)
{
    // TryCreateSensor answers an unknown code with null, but CreateSensor ends the process with
    // exit code 100. Code that takes a kind from a file therefore needs the first form.
    EXPECT_EXIT(CreateSensor(18), ::testing::ExitedWithCode(100), "");
}

class SensorStates : public ::testing::Test {
protected:
    TestUnit unit{'S', 1};
    // Creates a sensor in a chosen state. The state goes in raw so that the rules under test
    // cannot alter the starting point, and the owner is set because those rules read the unit's
    // flags and height.
    std::unique_ptr<Sensor> Make(std::uint32_t code, std::uint32_t state = sensor::kPassive)
    {
        auto s = CreateSensor(code);
        s->owner = &unit;
        s->state.SetRaw(state);
        return s;
    }
};

// The request takes its result from the unit's flags and from what the kind can do. A radar
// without the radar flag goes to Off, while a sonar of code 5 without the sonar flag falls back to
// Passive.
TEST_F(SensorStates, RequestEightFollowsTheUnitsEmissionFlags)
{
    struct Row {
        std::uint32_t code;
        std::uint32_t flags;
        std::uint32_t expected;
    };
    const Row rows[] = {
        {1, sensor::kUnitRadarEmitting, sensor::kActive}, {1, 0, sensor::kOff},  // a radar turns Passive into Off
        {10, sensor::kUnitRadarEmitting, sensor::kActive},
        {5, sensor::kUnitSonarEmitting, sensor::kActive}, {5, 0, sensor::kPassive},
        {4, sensor::kUnitSonarEmitting, sensor::kPassive},  // passive only, whatever the flags
        {15, sensor::kUnitSonarEmitting, sensor::kPassive},  // a towed array without a source
        {7, sensor::kUnitJammerEmitting, sensor::kOff},      // a jammer without a signal
        {3, sensor::kUnitRadarEmitting, sensor::kPassive},
    };
    for (const Row& row : rows) {
        // One unit serves the whole table, so flags left from the previous row must be cleared
        // before the new ones are set.
        unit.ClearFlags(0xFFFFFFFF);
        unit.SetFlags(row.flags);
        // Starting from Damaged shows that this request also lifts damage, which the ordinary
        // requests 2 to 6 cannot do.
        auto s = Make(row.code, sensor::kDamaged);
        s->SetState(sensor::kFollowUnit);
        EXPECT_EQ(s->state, row.expected) << "code " << row.code << " flags " << row.flags;
    }
    unit.ClearFlags(0xFFFFFFFF);
    unit.SetFlags(sensor::kUnitJammerEmitting);
    auto jammer = Make(7);
    // The search signal is what separates this jammer from the one in the table: with the same
    // emission flag, no signal gives Off and 40 gives Active.
    jammer->searchSignal = 40;
    jammer->SetState(sensor::kFollowUnit);
    EXPECT_EQ(jammer->state, sensor::kActive);
}

TEST_F(SensorStates, DamagedIgnoresOrdinaryRequestsDestroyedIsFinal)
{
    auto s = Make(1, sensor::kDamaged);
    for (std::uint32_t r = 2; r <= 6; ++r) {
        s->SetState(r);
        EXPECT_EQ(s->state, sensor::kDamaged) << r;
    }
    s->SetState(sensor::kDestroyed);
    EXPECT_EQ(s->state, sensor::kDestroyed);
    // This request lifts Damaged, but it must leave Destroyed alone, so no request tried here
    // brings a destroyed sensor back.
    s->SetState(sensor::kFollowUnit);
    EXPECT_EQ(s->state, sensor::kDestroyed);
}

TEST_F(SensorStates, KindFiltersAndSubmergedOwners)
{
    struct Row {
        std::uint32_t code;
        std::uint32_t request;
        double height;
        std::uint32_t expected;
    };
    // The same request ends differently by kind and height. Request 2 makes a radar (code 1)
    // Active at height 10 and Off at -5, while code 9 is still Passive at -50. Kinds that cannot
    // go active, such as codes 8 and 12, settle for Passive.
    const Row rows[] = {
        {1, 3, 10, sensor::kOff},     {1, 2, 10, sensor::kActive},  {1, 2, -5, sensor::kOff},
        {1, 4, -5, sensor::kOff},     {2, 2, 10, sensor::kPassive}, {2, 3, -5, sensor::kOff},
        {3, 5, 10, sensor::kPassive}, {6, 2, -1, sensor::kOff},     {8, 2, 10, sensor::kPassive},
        {9, 2, -50, sensor::kPassive}, {7, 2, 10, sensor::kOff},    {7, 3, 10, sensor::kOff},
        {16, 3, 10, sensor::kOff},    {16, 2, 10, sensor::kActive}, {16, 2, -1, sensor::kOff},
        {17, 3, 0, sensor::kOff},     {5, 4, 0, sensor::kPassive},  {5, 2, 0, sensor::kActive},
        {12, 2, 0, sensor::kPassive}, {14, 2, 0, sensor::kPassive}, {13, 2, 0, sensor::kActive},
    };
    for (const Row& row : rows) {
        // The height must be set before the request, because SetState reads it from the owner when
        // it decides whether the sensor is under water.
        unit.sensorHeight = row.height;
        auto s = Make(row.code);
        s->SetState(row.request);
        EXPECT_EQ(s->state, row.expected) << "code " << row.code << " request " << row.request << " height " << row.height;
    }
}

TEST(SensorCoverage, ClassesOverBandsAndFlight)
{
    TestUnit looker('S', 1), target('S', 2);
    auto radar = CreateSensor(1);
    struct Row {
        std::uint32_t caps;
        double lookerAlt;
        double targetAlt;
        std::uint8_t expected;
    };
    // Class 0 means no coverage. Surface search misses a target at -100 but reaches one at -10.
    // Air search alone gives class 3 for a target at 20, and adding altitude information turns
    // that into 1. Air intercept needs a high looker: at 0 it gets nothing on a target at 3000, at
    // 3000 it gets class 1.
    const Row rows[] = {
        {sensor::kSubSearch, 0, -100, 1},
        {sensor::kSurfaceSearch, 0, -100, 0},
        {sensor::kSurfaceSearch, 0, -10, 1},  // periscope depth
        {sensor::kAirSearch, 0, 0, 3},        // surface target, air search only
        {sensor::kAirSearch, 1000, 0, 0},     // the same from the air
        {sensor::kAirSearch | sensor::kAltitudeInfo, 0, 20, 1},
        {sensor::kAirSearch, 0, 20, 3},
        {sensor::kAirSearch, 0, 3000, 1},
        {sensor::kAirIntercept, 0, 3000, 0},
        {sensor::kAirIntercept, 3000, 3000, 1},
        {sensor::kAirborneLdSd, 3000, 60000, 2},  // far apart in band: look-up
    };
    for (const Row& row : rows) {
        radar->capabilities = row.caps;
        
        
        // The qualified call runs the Q7Position version directly, with no virtual dispatch, so
        // the altitude is set without a version from a derived class stepping in.
        looker.Q7Position::SetAltitude(row.lookerAlt);
        target.Q7Position::SetAltitude(row.targetAlt);
        EXPECT_EQ(radar->GetCoverageClass(looker, target), row.expected)
            << "caps " << row.caps << " at " << row.lookerAlt << " -> " << row.targetAlt;
    }
}

TEST(SensorRanges, CapabilityValuesAndKindsWithoutRings)
{
    auto mad = CreateSensor(9);
    mad->maxRange = 2;
    mad->capabilities = sensor::kSubSearch;
    EXPECT_EQ(mad->GetRangeFor(sensor::kSubSearch), 2);
    // A range is given for capabilities the sensor has: 2 for the submarine search it was given, 0
    // for air search. Switching the sensor off brings the first to 0 as well.
    EXPECT_EQ(mad->GetRangeFor(sensor::kAirSearch), 0);
    mad->state.SetRaw(sensor::kOff);
    EXPECT_EQ(mad->GetRangeFor(sensor::kSubSearch), 0);
    auto ir = CreateSensor(3);
    ir->maxRange = 20;
    ir->capabilities = sensor::kSurfaceSearch;
    EXPECT_EQ(ir->GetRangeFor(sensor::kSurfaceSearch), 0) << "no range ring for infra-red";
    // GetRangeFor and GetCapabilityValue differ on purpose here: the infra-red sensor has a usable
    // range of 20 although its ring is 0.
    EXPECT_EQ(ir->GetCapabilityValue(sensor::kSurfaceSearch, 0), 20);
    auto esm = CreateSensor(6);
    esm->maxRange = 200;
    // For this kind the second argument decides. With 1 the full 200 comes back even without
    // capability bits, and with 0 even the bits 0xFFF give nothing.
    EXPECT_EQ(esm->GetCapabilityValue(0, 1), 200);
    EXPECT_EQ(esm->GetCapabilityValue(0xFFF, 0), 0);
    const Sensor& eye = DefaultEyeSensor();
    EXPECT_EQ(eye.GetSensorType(), 2);
    EXPECT_EQ(eye.GetCapabilityValue(1, 0), 50);
}

// Builds a sensor of the given kind with distinct values in its fields, so that a field lost or
// swapped in a record shows up in the byte comparison. A field added to the records should get a
// value here too.
std::unique_ptr<Sensor> Filled(std::uint32_t code)
{
    auto s = CreateSensor(code);
    s->SetId(3);
    s->searchFrequency = 0x30;
    s->illuminateFrequency = 0x40;
    s->maxRange = 80;
    s->minRange = 500;
    s->annexId = 12;
    s->arcs = 0x81;
    s->searchSignal = 900;
    s->illuminateSignal = 40;
    s->activeRD = -200;
    s->activeTrackRD = -100;
    s->passiveRD = 24;
    s->maxTracks = 2;
    // maxTracks must be set first, because the number of channels follows it. With 2 tracks there
    // are channels 0 and 1, and the timer below goes into the last one.
    s->AllocateChannels();
    s->Channel(1).Insert(std::make_unique<DirectorAllocationTimer>(7, 100, 200));
    // The first argument is the number and the second the id, so directing.Find(7) later gives an
    // entry with number 2.
    s->directing.Insert(std::make_unique<IDNumRec>(2, 7));
    s->directorsInUse = 1;
    s->capabilities = 0x1F3;
    s->rangeResolution = 5;
    s->bearingResolution = 9;
    return s;
}

TEST(SensorRecords, EveryKindRoundTripsAndDamageIsRefused)
{
    for (std::uint32_t code = 1; code <= 17; ++code) {
        if (code == 4 || code == 11) continue;  // sonars lower maxRange to their band; below
        auto s = Filled(code);
        const std::string bytes = Bytes(*s);
        // The record is read into a fresh sensor of the same code, then written again. Equal bytes
        // and no bytes left over show that reader and writer agree on the layout of each kind
        // tried.
        auto back = TryCreateSensor(code);
        ByteReader r(bytes);
        ASSERT_TRUE(back->Read(r)) << code << ": " << r.Error();
        EXPECT_EQ(r.Left(), 0u);
        EXPECT_EQ(Bytes(*back), bytes) << code;
        EXPECT_EQ(back->ChannelCount(), 2u);
        EXPECT_EQ(back->directing.Find(7)->number, 2);
    }
    const std::string good = Bytes(*Filled(1));
    // The cuts end the record at four different depths. The full record holds a maxRange of 80, so
    // finding 0 after the refusal shows that a failed read does not leave a half-filled sensor.
    for (std::size_t cut : {1u, 10u, 30u, 60u}) {
        auto back = CreateSensor(1);
        const std::string shortened = good.substr(0, good.size() - cut);
        ByteReader r(shortened);
        EXPECT_FALSE(back->Read(r)) << cut;
        EXPECT_EQ(back->maxRange, 0) << "nothing kept";
    }
    std::string badState = good;
    // Both patches in this test rely on fixed offsets in a code 1 record, this one from the end
    // and the next from the start. A change to the layout must move them.
    badState[badState.size() - 12] = 9;  // the state's low byte
    ByteReader r(badState);
    EXPECT_FALSE(CreateSensor(1)->Read(r));
    std::string badCode = good;
    // 18 is the first code past the known kinds, and the error text has to name it.
    badCode[14] = 18;  // the type code's low byte
    ByteReader r2(badCode);
    EXPECT_FALSE(CreateSensor(1)->Read(r2));
    EXPECT_NE(r2.Error().find("18"), std::string::npos);
}

TEST(SensorRecords, ListsCarryTheKindCodeAndRefuseUnknownOnes)
{
    IDListOfFileMgr<Sensor> list;
    for (std::uint32_t code : {1u, 8u, 15u}) {
        auto s = Filled(code);
        // The ids equal the kind codes, so Find(8) and Find(15) below pick the element whose class
        // is to be checked.
        s->SetId(static_cast<std::uint16_t>(code));
        list.Insert(std::move(s));
    }
    ByteWriter w;
    ASSERT_TRUE(list.Write(w));
    const std::string bytes = w.Data();
    IDListOfFileMgr<Sensor> back;
    ByteReader r(bytes);
    ASSERT_TRUE(back.Read(r)) << r.Error();
    ASSERT_EQ(back.Count(), 3u);
    EXPECT_NE(dynamic_cast<SemiActiveRadarSensor*>(back.Find(8)), nullptr);
    EXPECT_NE(dynamic_cast<Sonar*>(back.Find(15)), nullptr);
    std::string bad = bytes;
    // A two-byte count leads the list, so the first element's kind code starts at offset 2. Code 0
    // has no kind, and the whole list is refused and stays empty.
    bad[2] = 0;  // first kind code
    IDListOfFileMgr<Sensor> refused;
    ByteReader r2(bad);
    EXPECT_FALSE(refused.Read(r2));
    EXPECT_EQ(refused.Count(), 0u);
    std::string huge = bytes;
    // The low byte of the count goes from 3 to 255, far more elements than the bytes can supply.
    huge[0] = static_cast<char>(0xFF);
    ByteReader r3(huge);
    EXPECT_FALSE(IDListOfFileMgr<Sensor>().Read(r3));
}

// The written record still holds 80; the limit is applied while reading. This frequency selects
// band 3 with a limit of 25, so maxRange becomes the smaller of 80 and 25. Reading and writing
// again would therefore not give equal bytes.
TEST(SensorRecords, SonarsReadTheirBandAndLowerTheirRange)
{
    auto s = Filled(11);
    s->searchFrequency = 0x2000000;  // MF
    s->maxRange = 80;
    auto back = TryCreateSensor(11);
    const std::string bytes = Bytes(*s);
    ByteReader r(bytes);
    ASSERT_TRUE(back->Read(r));
    auto* sonar = static_cast<Sonar*>(back.get());
    EXPECT_EQ(sonar->bandIndex, 3u);
    EXPECT_EQ(sonar->bandLimit, 25);
    EXPECT_EQ(sonar->maxRange, 25);
}

class SensorChanges : public WorldFixture {};

TEST_F(SensorChanges, ChangeRecordsPlayForwardAndBackward)
{
    MakeSession();
    // Both sensors start from the same contents because a change record holds differences, which
    // make sense only on an equal starting point. The trackers are bound before the session counts
    // as loaded, and the edits come after.
    auto live = Filled(8);
    auto replay = Filled(8);
    live->BindTracker(1);
    replay->BindTracker(0);
    session->state = Session::kStateLoaded;
    live->state = sensor::kActive;
    live->maxRange = 120;
    live->directorsInUse = 2;
    live->directing.Insert(std::make_unique<IDNumRec>(1, 9));
    // The cast is valid because code 8 makes a SemiActiveRadarSensor. The field belongs to that
    // class, so the record must cover a kind's own values as well as those of the base.
    static_cast<SemiActiveRadarSensor&>(*live).secondValue = 77;
    ByteWriter w;
    live->Record(w);
    const std::string record = w.Data();
    ByteReader r(record);
    replay->Playback(r, true);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.Left(), 0u);
    EXPECT_EQ(Bytes(*replay), Bytes(*live));
    // A second reader starts again at the front of the same record. Playing it backward must bring
    // the replayed sensor to the state Filled gives, while the live one is left alone.
    ByteReader back(record);
    replay->Playback(back, false);
    EXPECT_EQ(Bytes(*replay), Bytes(*Filled(8)));
}

}  // namespace

namespace {
// The annex tables are shared by the whole test program, so they are filled before each test and
// reset after it. Without the reset, later tests would see the fixture's records.
class FixtureSensors : public ::testing::Test {
protected:
    void SetUp() override { annexdata::FillFixtureAnnexes(); }
    void TearDown() override { annexdata::ResetAnnexes(); }
};

TEST_F(FixtureSensors, DatabaseRecordsMakeEveryKindInItsStartingState)
{
    namespace id = annexdata::id;
    struct Row {
        std::uint16_t record;
        std::uint16_t detection;
        std::uint32_t state;
    };
    // Most records start Passive. The exceptions are the two seekers, which start Off, and the
    // laser designator, which starts Active.
    const Row rows[] = {{id::kPhasedArrayRadar, 1, sensor::kPassive}, {id::kInfrared, 3, sensor::kPassive},
                        {id::kLaserDesignator, 16, sensor::kActive},  {id::kMad, 9, sensor::kPassive},
                        {id::kSemiActiveSeeker, 8, sensor::kOff},     {id::kTowedArraySonar, 4, sensor::kPassive},
                        {id::kRangingSonar, 4, sensor::kPassive},     {id::kActiveVds, 4, sensor::kPassive},
                        {id::kTorpedoSeeker, 4, sensor::kOff},        {id::kEcm, 7, sensor::kPassive}};
    for (const Row& row : rows) {
        auto s = CreateSensorFromDatabase(row.record);
        ASSERT_NE(s, nullptr) << row.record;
        EXPECT_EQ(s->GetSensorType(), row.detection) << row.record;
        EXPECT_EQ(s->state, row.state) << row.record;
        EXPECT_EQ(s->annexId, row.record);
    }
    auto phased = CreateSensorFromDatabase(id::kPhasedArrayRadar);
    // Without a stored range the value is computed from the radar's differential: -1400 gives 2. A
    // more negative differential gives a longer range, held at 65535 for -4000, and 200 gives 0.
    EXPECT_EQ(phased->maxRange, RadarRangeFromDifferential(-1400)) << "no stored range";
    EXPECT_EQ(phased->ChannelCount(), 4u);
    EXPECT_EQ(RadarRangeFromDifferential(-1400), 2);
    EXPECT_EQ(RadarRangeFromDifferential(-4000), 65535) << "saturates rather than wrapping";
    EXPECT_EQ(RadarRangeFromDifferential(200), 0);
    auto towed = CreateSensorFromDatabase(id::kTowedArraySonar);
    EXPECT_EQ(static_cast<Sonar&>(*towed).bandIndex, 1u);
    EXPECT_EQ(CreateSensorFromDatabase(999), nullptr);
    auto hf = Comm::FromDatabase(id::kHfRadio);
    EXPECT_EQ(hf->commType, Comm::kRadio);
    EXPECT_EQ(hf->range, 1500);
    EXPECT_EQ(hf->state, 3u);
    // An unknown record gives no sensor at all, but Comm still returns an object, with range 0.
    // Callers of the two must test for failure in different ways.
    EXPECT_EQ(Comm::FromDatabase(999)->range, 0);
}
}  // namespace
