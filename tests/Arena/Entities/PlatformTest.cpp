/*
 * Exercises a unit's derived values: weapon ranges, endurance, choice of fuel storage, emission
 * levels and playback of recorded changes. The tests build a bare unit, hang mounts, plants,
 * storages or sensors on it, and check what its query methods compute from them. Those parts are
 * set up by writing their fields directly, so the summary values have to be refreshed by an
 * explicit call before they are read.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Arena/Entities/Unit.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace {

using testunit::TestUnit;

// The capacity is twice the amount, so a tank starts half full. Callers hand the bare pointer
// straight to fuelStorages.Append and keep no copy.
FuelStorage* Tank(std::uint32_t kind, std::uint32_t amount)
{
    auto* s = new FuelStorage;
    s->fuelKind = kind;
    s->capacity.SetRaw(amount * 2);
    s->amount.SetRaw(amount);
    return s;
}

// Only the first band of each setting is filled, from -300 to 0, with speeds 5, 10, 15 and 20. The
// id is what propulsionId later selects, and the reference points at the entry Insert returned,
// not at the moved-from pointer.
Propulsion& AddPlant(Unit& u, std::uint16_t id, std::uint32_t kind, std::uint32_t secondary = 0)
{
    auto p = std::make_unique<Propulsion>(kind);
    p->SetId(id);
    p->secondaryKind = secondary;
    for (int s = 0; s < 4; ++s) {
        p->Band(s, 0).minAltitude.SetRaw(-300);
        p->Band(s, 0).maxAltitude.SetRaw(0);
        p->Band(s, 0).bandSpeed.SetRaw(static_cast<std::uint16_t>(5 * s + 5));
    }
    return *u.propulsion.Insert(std::move(p));
}

TEST(Platform, WeaponRingsRoundUpAndLandTargetsAskTheMounts)
{
    TestUnit u;
    auto m = std::make_unique<Mount>(1);
    m->targetTypes = 0x1 | 0x40000;
    m->maxRange = 123;
    m->minRange = 7;
    u.mounts.Insert(std::move(m));
    u.SetAllWeaponDisplayRings();
    // The range of 123 is rounded up to 130 and the ring holds it in tens, hence 13. The land type
    // 0x40000 reads the mount instead and gives the unrounded 123.
    EXPECT_EQ(u.surfaceRing, 13);
    EXPECT_EQ(u.GetWeaponRange(0x1, 0), 130);
    EXPECT_EQ(u.GetWeaponRange(0x40000, 0), 123);
    EXPECT_EQ(u.GetWeaponRange(0x11, 0), 130) << "the radar bit is ignored";
    EXPECT_EQ(u.GetMinWeaponRange(0x1), 7);
    TestUnit bare;
    // With no mounts the minimum is the largest 16-bit value, so no distance passes for a
    // reachable minimum by accident.
    EXPECT_EQ(bare.GetMinWeaponRange(0x1), 65535);
}

TEST(Platform, EnduranceAndFuelPercent)
{
    TestUnit u;
    Propulsion& diesel = AddPlant(u, 1, engine::kDiesel);
    u.fuelStorages.Append(Tank(1, 3));
    u.fuelStorages.Append(Tank(4, 50));  // a battery the diesel does not burn
    u.propulsionId = 1;
    diesel.setting.SetRaw(throttle::kOff);
    EXPECT_EQ(u.GetEndurance(), 3 * 36000) << "rate 0: the raw sub-units";
    EXPECT_EQ(u.GetFuelPercent(), 50);
    AddPlant(u, 2, engine::kNuclear);
    u.propulsionId = 2;
    EXPECT_EQ(u.GetEndurance(), -1);
    // No plant has id 9. Endurance is then 0, which must stay distinct from the -1 of a reactor.
    u.propulsionId = 9;
    EXPECT_EQ(u.GetEndurance(), 0);
    EXPECT_EQ(u.GetPropulsionSetting(), -1);
}

TEST(Platform, SelectFuelStoragesPrefersThePrimaryKindAndNeedsAirIndependentFuelDeep)
{
    TestUnit u;
    Propulsion& aip = AddPlant(u, 1, engine::kAirIndependent);
    u.fuelStorages.Append(Tank(1, 500));  // diesel fuel, full
    u.fuelStorages.Append(Tank(5, 0));    // air-independent store, empty
    u.SetAltitude(-50);
    EXPECT_FALSE(u.SelectFuelStorages(&aip)) << "the empty air-independent store stops it deep";
    u.FuelStorageAt(1)->amount.SetRaw(20);
    ASSERT_TRUE(u.SelectFuelStorages(&aip));
    EXPECT_EQ(u.primaryFuelIndex, 1) << "the plant's own kind (5) is preferred once seen";
    EXPECT_EQ(u.secondaryFuelIndex, 1);

    TestUnit gt;
    Propulsion& turbine = AddPlant(gt, 1, engine::kGasTurbine);
    // The burnable tank comes first and holds more, so neither order nor amount can explain the
    // choice of index 1.
    gt.fuelStorages.Append(Tank(1, 900));  // burnable, larger
    gt.fuelStorages.Append(Tank(2, 100));  // the preferred kind wins once seen
    ASSERT_TRUE(gt.SelectFuelStorages(&turbine));
    EXPECT_EQ(gt.primaryFuelIndex, 1);
    EXPECT_FALSE(gt.SelectFuelStorages(nullptr));
}

TEST(Platform, EmissionLevelsFollowTransmittingSensors)
{
    TestUnit u;
    auto radar = CreateSensor(1);
    radar->SetId(1);
    radar->state.SetRaw(Sensor::kActive);
    radar->searchFrequency = 0x4;
    radar->searchSignal = 70;
    u.sensors.Insert(std::move(radar));
    auto sonar = CreateSensor(5);
    sonar->SetId(2);
    sonar->state.SetRaw(Sensor::kActive);
    sonar->maxRange = 9;
    sonar->capabilities = 0x8;
    u.sensors.Insert(std::move(sonar));
    // The sensors' states were set directly, so this call has to run before the emission values
    // are read.
    u.SensorsChanged();
    EXPECT_EQ(u.emittingBands, 0x4u);
    EXPECT_EQ(u.GetMaxEmissionLevel(0xFFF), 70);
    u.emissionLevel[5] = 99;  // stale, not in the emitting bands
    EXPECT_EQ(u.GetMaxEmissionLevel(0xFFF), 70);
    EXPECT_EQ(u.passiveSonarRange, 0) << "a transmitting sonar on board";
    EXPECT_EQ(u.surfaceRange, 50) << "the eye's range";
}

class PlatformPlayback : public WorldFixture {};

TEST_F(PlatformPlayback, OldStreamsLackTheOrderedSpeedAndBaseUnitsRefuseNoiseMembers)
{
    MakeSession();
    session->replayPlayback = 1;
    session->replayFileVersion = FormatVersion(1, 0, 11, 0);
    TestUnit u;
    // The qualified calls bind to Platform's own method even where a derived class overrides it.
    u.Platform::SetChangeTracking(0);
    MemberChangeTracker bits;
    bits.Reset(52);
    bits.MarkChanged(1, Platform::kCourse);
    ByteWriter w;
    bits.WriteChangedBits(w, 1);
    // The new value comes first and the old one second, so forward playback leaves the course at
    // 245760.
    w.u32(245760), w.u32(0);
    ByteReader r(w.Data());
    EXPECT_EQ(u.Platform::PlaybackChanges(r, true), -1);
    EXPECT_EQ(u.course, 245760u);

    Unit plain(2, ' ');
    plain.BindTracker(0);
    MemberChangeTracker noise;
    noise.Reset(2);
    noise.MarkChanged(1, 0);
    ByteWriter n;
    noise.WriteChangedBits(n, 1);
    n.u16(1), n.u16(2);
    ByteReader rn(n.Data());
    plain.PlaybackChanges(rn, true);
    EXPECT_EQ(rn.Error(), "Invalid call to Unit::PlaybackInterferenceLevel()");
}

}  // namespace
