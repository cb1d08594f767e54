/*
 * Fills the global platform lists with a small fixed database for tests and adds further sets of
 * records on top. ResetAnnexes empties the lists, FillFixtureAnnexes builds the base set, and the
 * other public functions extend or change what is there when they run. Records name one another by
 * id, so a record may name one that is added later. A function that looks a record up and
 * dereferences it, however, needs it in its list first, which fixes the order of calls. The last
 * functions write the lists to a folder and handle temporary files.
 */
#include "support/AnnexTestData.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <unistd.h>

#include "annex/AnnexLists.h"
#include "annex/AnnexTypes.h"
#include "annex/CrossReference.h"
#include "annex/DiskAnnexLists.h"
#include "sensors/Sensor.h"

namespace annexdata {

namespace {

// Eight bits, all set. Mounts and sensors that cover a part use a subset: 0x0F and 0xF0 together
// make up the whole.
constexpr std::uint32_t kAllArcs = 0xFF;

// Creates a record with its id, gives it to the list and returns a reference for the caller to
// fill in. The list owns the record from then on. Since the record sits on the heap, the reference
// outlasts later additions to the list and ends when the record is deleted, for instance by
// ResetAnnexes.
template <class T>
T& Add(AnnexList<T>* list, std::uint16_t recId)
{
    auto rec = std::make_unique<T>();
    // The id is the one field set before the insertion; all others still have their defaults when
    // the list receives the record.
    rec->id = recId;
    T& ref = *rec;
    list->Insert(std::move(rec));
    return ref;
}

AspectSignature Sig(std::int16_t bow, std::int16_t side, std::int16_t stern) { return AspectSignature{bow, side, stern}; }

/// Speeds of settings 0 to 3 in each band of `bands` (min, max altitude in tens of metres).
void Table(AnnexPropulsion& p, const std::array<std::pair<double, double>, 4>& bands,
           const std::array<std::uint16_t, 4>& speeds, int usedBands)
{
    for (int s = 0; s < 4; ++s)
        for (int b = 0; b < 4; ++b) {
            // The table is flat, with four bands for each speed setting: setting 2 in band 1 is
            // entry 4 * 2 + 1 = 9.
            auto& e = p.performance[4 * s + b];
            e.minAltitude_10m = bands[b].first;
            e.maxAltitude_10m = bands[b].second;
            // Bands from usedBands on keep their altitude limits but have speed 0 at all settings.
            // A helicopter engine with 2 used bands therefore has no speed above 600 in tens of
            // metres, that is 6,000 m.
            e.speed_kt = b < usedBands ? speeds[s] : 0;
        }
}

// Adds one engine per kind. Ships use a single band at altitude 0, aircraft and rockets the four
// air bands, and torpedoes and the battery motor one band that reaches down to -60, or 600 m deep.
// The first of the four speeds is 0 throughout, so setting 0 means standing still.
void Propulsion()
{
    const std::array<std::pair<double, double>, 4> surface{{{0, 0}, {0, 0}, {0, 0}, {0, 0}}};
    const std::array<std::pair<double, double>, 4> air{{{0, 300}, {300, 600}, {600, 900}, {900, 1500}}};
    const std::array<std::pair<double, double>, 4> depth{{{-60, 0}, {0, 0}, {0, 0}, {0, 0}}};

    auto& gt = Add(PropulsionAnnex, id::kGasTurbine);
    gt.primaryKind = static_cast<std::uint32_t>(PropulsionKind::GasTurbine);
    gt.fuelRates = {2.5, 0, 0, 0};
    gt.name = "LM-class gas turbine plant";
    Table(gt, surface, {0, 18, 28, 31}, 1);

    auto& diesel = Add(PropulsionAnnex, id::kDiesel);
    diesel.primaryKind = static_cast<std::uint32_t>(PropulsionKind::Diesel);
    // The diesel names the electric drive as its second kind; the battery motor itself is a
    // separate record, and the diesel boat lists both.
    diesel.secondaryKind = static_cast<std::uint32_t>(PropulsionKind::Electric);
    diesel.fuelRates = {0.4, 0, 0, 0};
    diesel.name = "Diesel generators";
    Table(diesel, surface, {0, 8, 11, 12}, 1);

    auto& electric = Add(PropulsionAnnex, id::kElectric);
    electric.primaryKind = static_cast<std::uint32_t>(PropulsionKind::Electric);
    electric.fuelRates = {0.1, 0.1, 0, 0};
    electric.name = "Main motor on battery";
    Table(electric, depth, {0, 4, 12, 20}, 1);

    auto& fan = Add(PropulsionAnnex, id::kTurbofan);
    fan.primaryKind = static_cast<std::uint32_t>(PropulsionKind::Turbofan);
    fan.fuelRates = {45, 38, 32, 28};
    fan.boostFactors = {1.6, 1.6, 1.5, 1.5};
    fan.reheatFigures = {3.1, 2.9, 2.7, 2.5};
    fan.name = "Afterburning turbofan";
    Table(fan, air, {0, 480, 620, 1150}, 4);

    auto& rocket = Add(PropulsionAnnex, id::kRocket);
    rocket.primaryKind = static_cast<std::uint32_t>(PropulsionKind::Rocket);
    rocket.secondaryKind = static_cast<std::uint32_t>(PropulsionKind::MissileCoast);
    rocket.fuelRates = {1, 1, 1, 1};
    rocket.name = "Solid rocket motor";
    Table(rocket, air, {0, 900, 1600, 1600}, 4);

    auto& torp = Add(PropulsionAnnex, id::kTorpedoEngine);
    torp.primaryKind = static_cast<std::uint32_t>(PropulsionKind::TorpedoEngine);
    torp.fuelRates = {1, 0, 0, 0};
    torp.name = "Pump-jet torpedo engine";
    // The 28 knots are also a key: ShapeSampleBattleRecords finds the entries to speed up by
    // comparing with 28. Change the figure here and that loop matches nothing, leaving the
    // torpedoes at their old speed without an error.
    Table(torp, depth, {0, 28, 45, 50}, 1);

    auto& shaft = Add(PropulsionAnnex, id::kTurboshaft);
    shaft.primaryKind = static_cast<std::uint32_t>(PropulsionKind::HelicopterTurboshaft);
    shaft.fuelRates = {6, 6, 0, 0};
    shaft.name = "Twin turboshaft";
    Table(shaft, air, {0, 120, 145, 150}, 2);

    // No fuel rates are set, so the reactor keeps the default ones.
    auto& nuke = Add(PropulsionAnnex, id::kNuclear);
    nuke.primaryKind = static_cast<std::uint32_t>(PropulsionKind::Nuclear);
    nuke.name = "Pressurised-water reactor";
    Table(nuke, surface, {0, 20, 28, 33}, 1);
}

void Fuel()
{
    // The rocket fuel of 60 and the torpedo fuel of 600 are starting values.
    // ShapeSampleBattleRecords raises them to 400 and 2000, and MakeAirToAirMissileLive also sets
    // the rocket fuel to 400, so the flight time of a weapon depends on which of these has run.
    struct F { std::uint16_t id; FuelKind kind; std::uint32_t capacity; };
    for (const F& f : {F{id::kShipFuel, FuelKind::Diesel, 900}, F{id::kBattery, FuelKind::Battery, 5000},
                       F{id::kAvgas, FuelKind::Aviation, 4500}, F{id::kRocketFuel, FuelKind::Rocket, 60},
                       F{id::kTorpedoFuel, FuelKind::Torpedo, 600}}) {
        auto& rec = Add(FuelAnnex, f.id);
        rec.fuelKind = static_cast<std::uint32_t>(f.kind);
        rec.capacity = f.capacity;
        rec.dataVersion = 1;
    }
}

// Sets the fields that the sensor tables share and returns the record, so that a caller can add a
// further field in the same statement. Bearing accuracy is in tenths of a degree: 10 is one
// degree. What a caller doesn't set, such as the detection differentials, stays at its default.
AnnexSensor& AddSensorRecord(std::uint16_t sid, SensorType type, const char* name, std::uint16_t range_nm,
                             std::uint8_t tracks, std::uint8_t bearing)
{
    auto& s = Add(SensorAnnex, sid);
    s.sensorType = static_cast<std::uint32_t>(type);
    s.name = name;
    s.maxRange_nm = range_nm;
    s.maxTracks = tracks;
    s.bearingAccuracy_10thDeg = bearing;
    return s;
}

void Sensors()
{
    // Sensors of this first set get 20 tracks and one degree of accuracy, including those that
    // have no use for tracks. ShapeSampleBattleRecords later takes the tracks away from all of
    // them but the air search radar.
    auto add = [](std::uint16_t sid, SensorType type, const char* name, std::uint16_t range_nm) -> AnnexSensor& {
        return AddSensorRecord(sid, type, name, range_nm, 20, 10);
    };
    auto& radar = add(id::kAirSearchRadar, SensorType::Radar, "3D air search radar", 200);
    radar.searchFrequencies = 0x300;  // K band
    radar.searchSignal = 95;
    radar.searchType = 0x2 | 0x10 | 0x20 | 0x40;
    radar.maxAltitude = 30000;
    radar.ecmType = 0x80;
    auto& sonar = add(id::kHullSonar, SensorType::ActivePassiveSonar, "Bow sonar", 20);
    sonar.searchFrequencies = 0x2000000;
    sonar.minAltitude = -300;
    sonar.searchType = 0x8 | 0x20;
    add(id::kEsm, SensorType::Esm, "ESM suite", 250).searchFrequencies = 0xFFF;
    add(id::kEcm, SensorType::Ecm, "Jammer", 30).illuminationFrequencies = 0xE00;
    add(id::kMissileSeeker, SensorType::Radar, "Active radar seeker", 15).searchFrequencies = 0xC0;
    add(id::kLookout, SensorType::Visual, "Lookouts", 12).searchFrequencies = 0x400000;
    add(id::kTorpedoSeeker, SensorType::ActiveOnlySonar, "Torpedo homing head", 2);
    add(id::kFighterRadar, SensorType::Radar, "Pulse-Doppler fighter radar", 80).searchType = 0x4 | 0x400;
}

// The sensor kinds and comms the detection tests need beyond the ships' own.
void AddSensorFixtureRecords()
{
    // Unlike the helper in Sensors(), this one gives no tracks and an accuracy of half a degree.
    auto add = [](std::uint16_t sid, SensorType type, const char* name, std::uint16_t range_nm) -> AnnexSensor& {
        return AddSensorRecord(sid, type, name, range_nm, 0, 5);
    };
    auto& phased = add(id::kPhasedArrayRadar, SensorType::Radar, "Phased array radar", 0);
    phased.searchFrequencies = 0x60;
    phased.illuminationFrequencies = 0x40;
    phased.searchSignal = 120;
    phased.activeDetectionDiff = -1400;  // no stored range: taken from the differential
    phased.passiveDetectionDiff = 24;
    // Replaces the 0 tracks set by the helper. In this set the phased array, with 4, and the laser
    // designator, with 1, are the two sensors that can track.
    phased.maxTracks = 4;
    phased.ecmType = 0x80;
    phased.searchType = 0x1 | 0x2 | 0x10 | 0x20 | 0x40 | 0x80;
    auto& ir = add(id::kInfrared, SensorType::Infrared, "Infra-red search and track", 25);
    ir.searchFrequencies = 0x200000;
    ir.searchType = 0x2 | 0x20 | 0x100;
    auto& laser = add(id::kLaserDesignator, SensorType::LaserDesignator, "Laser designator", 10);
    laser.searchFrequencies = 0x800000;
    laser.maxTracks = 1;
    laser.searchType = 0x1 | 0x10 | 0x20;
    add(id::kMad, SensorType::Mad, "Magnetic anomaly detector", 1).searchType = 0x8 | 0x20;
    auto& seeker = add(id::kSemiActiveSeeker, SensorType::Illuminator, "Semi-active seeker", 30);
    seeker.searchFrequencies = 0x40;
    auto& towed = add(id::kTowedArraySonar, SensorType::TowedArray, "Towed array", 60);
    towed.searchFrequencies = 0x1000000;
    towed.searchType = 0x8 | 0x20 | 0x800;
    towed.minAltitude = -400;
    auto& ranging = add(id::kRangingSonar, SensorType::RangingSonar, "Ranging array sonar", 15);
    ranging.searchFrequencies = 0x2000000;
    ranging.searchType = 0x8 | 0x10 | 0x20;
    auto& vds = add(id::kActiveVds, SensorType::ActiveVds, "Active variable-depth sonar", 25);
    vds.searchFrequencies = 0x2000000;
    vds.searchSignal = 220;
    vds.searchType = 0x8 | 0x10 | 0x20;
    add(id::kPassiveVds, SensorType::PassiveVds, "Passive variable-depth sonar", 40).searchFrequencies = 0x10000000;

    // The order of the arguments is type, flags, range, name, channels. Type, flags and range are
    // all plain integers, so swapped values would still compile.
    auto comm = [](std::uint16_t cid, std::uint16_t type, std::uint32_t flags, std::uint16_t range, const char* name,
                   std::uint8_t channels) {
        auto& c = Add(CommAnnex, cid);
        c.commType = type;
        c.commFlags = flags;
        c.range = range;
        c.name = name;
        c.channels = channels;
    };
    comm(id::kHfRadio, 8, 0x10000, 1500, "HF radio", 2);
    comm(id::kUhfRadio, 8, 0x10 | 0x40000, 25, "UHF radio", 1);
    comm(id::kLink16, 25, 0x2 | 0x10, 250, "Link 16", 8);
    comm(id::kBroadcast, 11, 0x1, 3000, "Broadcast satellite terminal", 16);
}

void Comms()
{
    auto& radio = Add(CommAnnex, id::kRadio);
    radio.commType = 8;
    radio.commFlags = 0x10 | 0x20000 | 0x40000;
    radio.range = 30;
    radio.name = "VHF/UHF radio";
    // Raised to 8 by ShapeSampleBattleRecords and MakeAirToAirMissileLive, which also put this
    // radio on the SAM.
    radio.channels = 4;
    auto& link = Add(CommAnnex, id::kLink11);
    link.commType = 24;
    link.commFlags = 0x1 | 0x2 | 0x10000;
    link.range = 300;
    link.name = "Link 11";
    link.channels = 1;
}

void Warheads()
{
    // The meaning of `capacity` follows the kind. For most rows it is a charge, but for
    // kSubmunitionCarrier, of kind kDamageWeapon, it is the id of the weapon carried, and `number`
    // says how many of it: 20 bomblets.
    struct W { std::uint16_t id; std::uint32_t kind; std::uint16_t capacity, number; double radius; const char* name; };
    for (const W& w : {W{id::kHeWarhead, kDamageHighExplosive, 300, 1, 0.01, "Blast-fragmentation 220 kg"},
                       W{id::kNuclearWarhead, kDamageNuclearAir, 1, 1, 2.0, "Nuclear depth bomb"},
                       W{id::kClusterWarhead, kDamageCluster | kDamageFragmentation, 50, 20, 0.1, "Cluster dispenser"},
                       W{id::kSubmunitionCarrier, kDamageWeapon, id::kBomblet, 20, 0, "Sub-munitions"},
                       W{id::kTorpedoWarhead, kDamageTorpedo, 250, 1, 0, "Torpedo charge 50 kg"},
                       W{id::kShellWarhead, 0x80000, 10, 1, 0, "76 mm shell"},
                       W{id::kBombletWarhead, kDamageHighExplosive, 5, 1, 0, "Bomblet"},
                       W{id::kBuoyWarhead, kDamageSensor, 0, 0, 0, "Sonobuoy sensor"}}) {
        auto& h = Add(WarheadAnnex, w.id);
        h.kind = w.kind;
        h.capacity = w.capacity;
        h.number = w.number;
        h.damageRadius_nm = w.radius;
        // The kill radius is half the damage radius throughout: the nuclear depth bomb damages out
        // to 2 miles and kills within 1.
        h.killRadius_nm = w.radius / 2;
        h.name = w.name;
    }
}

// Adds the weapons, each pointing by id to its warheads, engine, seeker and fuel. Launch ranges
// are in tenths of a mile and altitudes in tens of metres, so the SAM's 900 is 90 miles and its
// target ceiling of 2000 is 20,000 m. Percentages are whole numbers.
void Weapons()
{
    auto add = [](std::uint16_t wid, WeaponType type, std::uint32_t targets, const char* model, const char* name) -> AnnexWeapon& {
        auto& w = Add(WeaponAnnex, wid);
        w.weaponType = static_cast<std::uint32_t>(type);
        w.legalTargets = targets;
        w.modelNumber = model;
        w.name = name;
        return w;
    };
    auto& sam = add(id::kSam, WeaponType::Missile, kTargetAircraft | kTargetMissile, "SM-X", "area SAM");
    sam.warheads = {id::kHeWarhead};
    sam.propulsion = {id::kRocket};
    // The missile has a seeker of its own and also names the 3D radar as its director; the
    // launcher that fires it carries that same radar.
    sam.sensors = {{id::kMissileSeeker, kAllArcs}};
    sam.fuelStorage = {id::kRocketFuel};
    sam.directors = {id::kAirSearchRadar};
    sam.maxLaunchRange_dnm = 900;
    sam.minLaunchRange_dnm = 20;
    sam.maxLaunchAltitude_10m = 0;
    sam.maxTargetAltitude_10m = 2000;
    sam.maxTargetSpeed_kt = 2000;
    sam.airToAirNear = 40;
    sam.airToAirFar = 20;
    sam.cruiseAltitude_10m = 1000;
    sam.weight_kg = 700;

    auto& ssm = add(id::kSsm, WeaponType::Missile, kTargetSurface, "AS-9", "anti-ship missile");
    ssm.warheads = {id::kHeWarhead};
    ssm.propulsion = {id::kRocket};
    ssm.sensors = {{id::kMissileSeeker, kAllArcs}};
    ssm.fuelStorage = {id::kRocketFuel};
    ssm.maxLaunchRange_dnm = 1000;
    ssm.surfaceHitNear_pct = 80;
    ssm.surfaceHitFar_pct = 70;
    ssm.weaponFlags = kWeaponLevelCruise | 0x4000;
    // One step of ten metres: together with the level-cruise flag this makes it a sea-skimming
    // missile.
    ssm.cruiseAltitude_10m = 1;

    auto& torp = add(id::kTorpedo, WeaponType::Torpedo, kTargetSurface | kTargetSubmarine, "Mk 54", "lightweight torpedo");
    torp.warheads = {id::kTorpedoWarhead};
    torp.propulsion = {id::kTorpedoEngine};
    torp.sensors = {{id::kTorpedoSeeker, kAllArcs}};
    torp.fuelStorage = {id::kTorpedoFuel};
    torp.comms = {id::kRadio};
    torp.maxLaunchRange_dnm = 100;
    torp.surfaceHitNear_pct = 60;
    // Negative altitudes are depths. The torpedo may be launched from 400 m down, deeper than the
    // 300 m that the diesel boat can reach.
    torp.minLaunchAltitude_10m = -40;

    auto& bomb = add(id::kBomb, WeaponType::Bomb, 0x7E1, "Mk 82", "500 lb bomb");
    bomb.warheads = {id::kHeWarhead};
    bomb.maxLaunchRange_dnm = 5;  // older data: read back as 20
    bomb.surfaceHitNear_pct = 50;

    auto& gun = add(id::kGun, WeaponType::Gun, kTargetSurface | kTargetAircraft | kTargetMissile, "76/62", "naval gun");
    gun.warheads = {id::kShellWarhead};
    gun.maxLaunchRange_dnm = 80;
    gun.surfaceHitNear_pct = 30;
    gun.airToAirNear = -10;

    auto& buoy = add(id::kSonobuoy, WeaponType::Sonobuoy, 0, "SSQ", "passive sonobuoy");
    // The buoy gets no sensor list here, just a warhead of the sensor kind.
    // ShapeSampleBattleRecords gives it a hydrophone directly.
    buoy.warheads = {id::kBuoyWarhead};
    buoy.comms = {id::kRadio};

    add(id::kDropTank, WeaponType::DropTank, 0, "", "1400 l drop tank").weight_kg = 1200;

    auto& bomblet = add(id::kBomblet, WeaponType::Bomb, 0x7E0, "BLU", "bomblet");
    bomblet.warheads = {id::kBombletWarhead};
    bomblet.maxLaunchRange_dnm = 20;

    auto& cluster = add(id::kClusterBomb, WeaponType::Bomb, 0x7E0, "CBU", "cluster bomb");
    // The second warhead starts a chain: kSubmunitionCarrier names kBomblet, whose own warhead is
    // plain high explosive, and there the chain ends. Code that follows carried weapons meets one
    // level below the cluster bomb.
    cluster.warheads = {id::kClusterWarhead, id::kSubmunitionCarrier};
    cluster.maxLaunchRange_dnm = 40;
    cluster.surfaceHitNear_pct = 90;

    auto& nuke = add(id::kNuclearDepthBomb, WeaponType::DepthCharge, kTargetSubmarine, "B57", "nuclear depth bomb");
    nuke.warheads = {id::kNuclearWarhead};
    nuke.maxLaunchRange_dnm = 10;
}

// A record ties a weapon to a count. The same weapon can have several: the SAM is held 8 in the
// launcher, 32 in the magazine and 2 under a wing, so a change to one place leaves the others
// alone. The counts equal the maxima, so everything starts full.
void WeaponRecs()
{
    struct R { std::uint16_t id, weapon, maxCount, count; std::uint8_t loadSize; };
    for (const R& r : {R{id::kRecSam, id::kSam, 8, 8, 1}, R{id::kRecSsm, id::kSsm, 4, 4, 1},
                       R{id::kRecTorpedo, id::kTorpedo, 3, 3, 1}, R{id::kRecShells, id::kGun, 600, 600, 0},
                       R{id::kRecSamMagazine, id::kSam, 32, 32, 1}, R{id::kRecTorpedoMagazine, id::kTorpedo, 12, 12, 1},
                       R{id::kRecAam, id::kSam, 2, 2, 1}, R{id::kRecBombs, id::kBomb, 4, 4, 1},
                       R{id::kRecDropTank, id::kDropTank, 1, 1, 1}, R{id::kRecSonobuoys, id::kSonobuoy, 16, 16, 4},
                       R{id::kRecAviationBombs, id::kClusterBomb, 40, 40, 2}, R{id::kRecHeloTorpedoes, id::kTorpedo, 2, 2, 1}}) {
        auto& rec = Add(WeaponRecAnnex, r.id);
        rec.weaponId = r.weapon;
        rec.maxCount = r.maxCount;
        rec.count = r.count;
        rec.loadSize = r.loadSize;  // 0 for the shells: written as stored, read back as 1
        rec.rateOfFire = 2;
        rec.dataVersion = 1;
    }
}

// Mounts and magazines share one record type and differ in the list they go into, which is why the
// helper takes the list as its first argument. Capacity and weapon records have to be kept in step
// by hand.
void Mounts()
{
    auto mount = [](AnnexList<AnnexMount>* list, std::uint16_t mid, const char* name, AnnexIdList recs,
                    std::uint16_t capacity, std::uint32_t flags) -> AnnexMount& {
        auto& m = Add(list, mid);
        m.name = name;
        m.weaponRecs = std::move(recs);
        m.capacity = capacity;
        m.mountFlags = flags;
        m.rateOfFire = 2;
        return m;
    };
    mount(MountAnnex, id::kSamLauncher, "Vertical launcher", {id::kRecSam}, 8, kMountAutonomous).sensors = {id::kAirSearchRadar};
    mount(MountAnnex, id::kSsmLauncher, "Quad canister launcher", {id::kRecSsm}, 4, 0);
    mount(MountAnnex, id::kTorpedoTubes, "Triple torpedo tubes", {id::kRecTorpedo}, 3, 0);
    // The rate is negative here and overwrites the 2 that the helper sets for the rest.
    mount(MountAnnex, id::kGunMount, "Gun turret", {id::kRecShells}, 600, kMountAutonomous).rateOfFire = -2;
    // The capacity of 6 is exactly the two missiles and four bombs of the two records.
    // ShapeSampleBattleRecords doubles the missiles and raises the capacity to 8 with them.
    mount(MountAnnex, id::kPylons, "Wing pylons", {id::kRecAam, id::kRecBombs}, 6, 0);
    mount(MagazineAnnex, id::kSamMagazine, "Missile magazine", {id::kRecSamMagazine}, 32, 0);
    mount(MagazineAnnex, id::kTorpedoRoom, "Torpedo room", {id::kRecTorpedoMagazine}, 12, 0);
    // Stored with the old position of the aviation bit: reads back as 0x8.
    mount(MagazineAnnex, id::kAviationMagazine, "Aviation magazine",
          {id::kRecAviationBombs, id::kRecSamMagazine, id::kRecHeloTorpedoes}, 120, kMountOldAviationBit);
}

// A loadout lists the same weapon records that mounts use. The first one is two missiles and a
// drop tank, ready after 20 minutes; the anti-submarine one takes no time at all, which gives
// tests a loadout with a ready time of 0.
void Loadouts()
{
    auto add = [](std::uint16_t lid, const char* name, std::uint32_t targets, AnnexIdList recs, std::uint16_t ready_min) {
        auto& l = Add(LoadoutAnnex, lid);
        l.name = name;
        l.targetTypes = targets;
        l.weaponRecs = std::move(recs);
        l.readyTime_min = ready_min;
        l.rateOfFire = 1;
    };
    add(id::kAirToAir, "Air superiority", kTargetAircraft, {id::kRecAam, id::kRecDropTank}, 20);
    add(id::kStrike, "Strike", 0x7E1, {id::kRecBombs}, 45);
    add(id::kAsw, "ASW", kTargetSubmarine, {id::kRecSonobuoys, id::kRecHeloTorpedoes}, 0);
}

void AirFacilities()
{
    auto add = [](std::uint16_t aid, AirFacilityType type, std::uint8_t sizes, std::uint8_t capacity) {
        auto& a = Add(AirFacilityAnnex, aid);
        a.type = static_cast<std::uint32_t>(type);
        // Sizes go into the low byte and the number of places into the high byte. The small
        // operand is widened to int before the shift, so the 12 places of the runway become 3072
        // and are not lost.
        a.sizeAndCapacity = static_cast<std::uint16_t>(sizes | (capacity << 8));
    };
    add(id::kHangar, AirFacilityType::Hangar, kSizeSmallHelo | kSizeMediumHelo, 2);
    add(id::kRunway, AirFacilityType::Runway, kSizeSmallAircraft | kSizeMediumAircraft, 12);
    add(id::kHeloPad, AirFacilityType::Pad, kSizeSmallHelo | kSizeMediumHelo, 1);
}

void Ships()
{
    // The destroyer is the model for several later ships. The replenishment receiver and the
    // patrol frigate copy the whole record, while the anti-radiation frigate and the oiler take
    // its type and signatures. A change here reaches them all, in so far as they are added
    // afterwards.
    auto& ddg = Add(ShipAnnex, id::kDestroyer);
    ddg.shipType = static_cast<std::uint32_t>(ShipType::SurfaceCombatant);
    ddg.typeCode = MakeTypeCode("DDG");
    ddg.generalArmor = 1;
    ddg.damagePoints = 240;
    ddg.airFacilities = {id::kHangar, id::kHeloPad};
    ddg.passiveSonar = Sig(110, 115, 120);
    ddg.activeSonar = Sig(20, 30, 20);
    ddg.visual = Sig(30, 45, 30);
    ddg.infrared = Sig(25, 30, 35);
    ddg.radar = Sig(35, 50, 35);
    ddg.propulsion = {id::kGasTurbine};
    // The same radar fore and aft: the class carries it once in the cross reference.
    ddg.sensors = {{id::kAirSearchRadar, 0x0F}, {id::kAirSearchRadar, 0xF0}, {id::kHullSonar, kAllArcs},
                   {id::kEsm, kAllArcs}, {id::kEcm, kAllArcs}, {id::kLookout, 0}};
    // The arcs differ from mount to mount, and just the SAM launcher bears all round, so a target
    // can be in reach of some weapons and not of others.
    ddg.mounts = {{id::kSamLauncher, kAllArcs}, {id::kSsmLauncher, 0x33}, {id::kTorpedoTubes, 0x66}, {id::kGunMount, 0x77}};
    ddg.comms = {id::kRadio, id::kLink11};
    ddg.fuelStorage = {id::kShipFuel};
    // The aviation magazine stands beside the missile magazine and holds SAM rounds as well, so
    // the same weapon is found in both.
    ddg.magazines = {id::kSamMagazine, id::kAviationMagazine};
    ddg.spareIds = {7, 9};
    ddg.length_dm = 1550;
    ddg.displacement_t = 9200;
    ddg.crew = 320;
    ddg.shipFlags = 0x80 | 0x10000000;
    ddg.maxSeaState = 7;
    ddg.fuelTransferRate_tpm = 0;
    ddg.name = "Kestrel";
    ddg.modelNumber = "Flight II";
    ddg.airThreat = 8;
    ddg.surfaceThreat = 6;
    ddg.subThreat = 5;
    ddg.strikeThreat = 4;
    ddg.missileDefence = 7;
    ddg.dataVersion = 3;

    auto& cv = Add(ShipAnnex, id::kCarrier);
    cv.shipType = static_cast<std::uint32_t>(ShipType::Carrier);
    cv.typeCode = MakeTypeCode("CVN");
    cv.generalArmor = 2;
    cv.engineeringArmor = 3;
    cv.damagePoints = 1200;
    cv.airFacilities = {id::kRunway, id::kHangar};
    cv.radar = Sig(60, 80, 60);
    cv.propulsion = {id::kGasTurbine};
    cv.sensors = {{id::kAirSearchRadar, kAllArcs}, {id::kEsm, kAllArcs}};
    // The carrier has a single gun with two of eight arcs and no missiles.
    cv.mounts = {{id::kGunMount, 0x11}};
    cv.comms = {id::kRadio, id::kLink11};
    cv.fuelStorage = {id::kShipFuel, id::kShipFuel};
    cv.magazines = {id::kAviationMagazine};
    cv.length_dm = 3330;
    cv.displacement_t = 100000;
    cv.crew = 5000;
    cv.shipFlags2 = 0x2;
    cv.name = "Albatross";
    cv.modelNumber = "";
    cv.cargoCapacity = 5000;
}

void Subs()
{
    auto& ssk = Add(SubAnnex, id::kDieselSub);
    ssk.typeCode = MakeTypeCode("SSK");
    // In tens of metres, so 300 m.
    ssk.maxDepth_10m = -30;
    ssk.passiveSonar = Sig(80, 85, 95);
    ssk.activeSonar = Sig(15, 25, 15);
    ssk.damagePoints = 90;
    ssk.visual = Sig(2, 4, 2);
    // The diesel burns the ship fuel and the motor drains the battery, the two stores listed under
    // fuelStorage further down.
    ssk.propulsion = {id::kDiesel, id::kElectric};
    ssk.sensors = {{id::kHullSonar, kAllArcs}, {id::kEsm, kAllArcs}};
    // ShapeSampleBattleRecords looks for exactly this mount id on the boats to exchange it for bow
    // tubes. The arcs stay as they are given here.
    ssk.mounts = {{id::kTorpedoTubes, 0x11}};
    ssk.magazines = {id::kTorpedoRoom};
    ssk.comms = {id::kRadio};
    ssk.fuelStorage = {id::kShipFuel, id::kBattery};
    ssk.length_dm = 680;
    ssk.displacement_t = 2000;
    ssk.crew = 35;
    ssk.subFlags = 0x1 | 0x80;
    ssk.name = "Grayling";
    ssk.modelNumber = "Type 210";
    ssk.subThreat = 6;
    ssk.dataVersion = 2;
}

void Planes()
{
    auto& f = Add(PlaneAnnex, id::kFighter);
    f.typeCode = MakeTypeCode("F");
    f.visual = Sig(10, 20, 10);
    f.infrared = Sig(20, 25, 40);
    f.radar = Sig(12, 30, 12);
    f.propulsion = {id::kTurbofan};
    f.sensors = {{id::kFighterRadar, 0x11}, {id::kEsm, kAllArcs}};
    f.mounts = {{id::kPylons, kAllArcs}};
    f.loadouts = {{id::kAirToAir, 0}, {id::kStrike, 0}};
    f.comms = {id::kRadio, id::kLink11};
    f.fuelStorage = {id::kAvgas};
    f.length_dm = 190;
    f.span_dm = 135;
    f.weight_kg = 16000;
    f.crew = 1;
    // Tenths: 4.5 without a load and 3.7 with one.
    f.unloadedAirToAir_10ths = 45;
    f.loadedAirToAir_10ths = 37;
    f.planeFlags = 0x1 | 0x100000 | 0x2000000 | 0x400000;
    f.climbRate_mps = 254;  // needs the u16 form
    f.name = "Falcon";
    f.modelNumber = "FA-2";
    f.airThreat = 8;

    // The helicopter has no mounts, so its weapons come from the loadout alone. The sensors are
    // the ships' bow sonar and air search radar; ShapeSampleBattleRecords replaces the sonar with
    // a dipping one.
    auto& h = Add(PlaneAnnex, id::kHelicopter);
    h.typeCode = MakeTypeCode("SH");
    h.propulsion = {id::kTurboshaft};
    h.sensors = {{id::kHullSonar, kAllArcs}, {id::kAirSearchRadar, kAllArcs}};
    h.loadouts = {{id::kAsw, 0}};
    h.comms = {id::kRadio};
    h.fuelStorage = {id::kAvgas};
    h.length_dm = 195;
    h.weight_kg = 9900;
    h.crew = 3;
    h.planeFlags = kPlaneIsHelicopter | 0x1000;
    h.climbRate_mps = 8;
    h.name = "Seahawk";
    h.modelNumber = "";
}

void Facilities()
{
    auto& af = Add(FacilityAnnex, id::kAirfield);
    af.sensorArmor = 0;
    af.generalArmor = 1;
    af.airFacilities = {id::kRunway, id::kHangar};
    af.sensors = {{id::kAirSearchRadar, kAllArcs}};
    af.mounts = {{id::kSamLauncher, kAllArcs}};
    af.comms = {id::kRadio, id::kLink11};
    af.magazines = {id::kAviationMagazine};
    af.fuelStorage = {id::kAvgas};
    af.name = "Airfield";
    af.damagePoints = 2000;
    af.mastHeight_10m = 3;

    // A facility without sensors, mounts, magazines, fuel or air facilities, next to an airfield
    // that has all of them: code that walks these lists meets them empty here.
    auto& bunker = Add(FacilityAnnex, id::kBunker);
    bunker.sensorArmor = 3;
    bunker.generalArmor = 1;
    bunker.comms = {id::kRadio};
    bunker.name = "Command bunker";
    bunker.damagePoints = 800;
}

void Installations()
{
    auto& base = Add(InstallationAnnex, id::kAirBase);
    // One degree in position units: 60 miles of 4096 units each.
    constexpr std::int32_t kDeg = 245760;
    base.latitude = 57 * kDeg;
    base.longitude = -(4 * kDeg);
    base.facilities = {{id::kAirfield, 57 * kDeg + 100, -(4 * kDeg)}, {id::kBunker, 57 * kDeg - 200, -(4 * kDeg) + 300}};
    base.name = "Northern air station";
}

ClassServiceRecord Class(std::uint16_t cid, const char* name, std::uint16_t start, std::uint16_t end,
                         std::vector<UnitServiceRecord> units = {})
{
    ClassServiceRecord c;
    c.id = cid;
    c.className = name;
    c.startYear = start;
    c.endYear = end;
    c.units = std::move(units);
    return c;
}

// The index into `classes` gives the kind: 0 ships, 1 submarines, 2 aircraft, 3 facilities, 4
// installations. Start and end are years. Northland fills all five, Southland just the first.
void Countries()
{
    auto north = std::make_unique<Country>();
    north->id = id::kNorthland;
    north->versionNumber = 2024;
    north->name = "Northland";
    north->classes[0] = {Class(id::kDestroyer, "Kestrel", 1995, 0,
                               {{"Kestrel", "D101", 1995, 0}, {"Merlin", "D102", 1997, 2030}}),
                         Class(id::kCarrier, "Albatross", 2010, 0, {{"Albatross", "R08", 2010, 0}})};
    north->classes[1] = {Class(id::kDieselSub, "Grayling", 1988, 2025, {{"Grayling", "S20", 1988, 2025}})};
    north->classes[2] = {Class(id::kFighter, "Falcon", 2005, 0), Class(id::kHelicopter, "Seahawk", 1990, 0)};
    north->classes[3] = {Class(id::kAirfield, "Airfield", 0, 0), Class(id::kBunker, "Command bunker", 1970, 0)};
    north->classes[4] = {Class(id::kAirBase, "Northern air station", 1950, 0)};
    CountryAnnex.Insert(std::move(north));

    auto south = std::make_unique<Country>();
    south->id = id::kSouthland;
    south->versionNumber = 1;
    south->name = "Southland";
    // The same class id as Northland's destroyer, under another name and with other years. A class
    // can therefore belong to more than one country, and a search by id must not stop being valid
    // when it meets the second.
    south->classes[0] = {Class(id::kDestroyer, "Kestrel (export)", 2001, 2020, {{"Tern", "F21", 2001, 2020}})};
    CountryAnnex.Insert(std::move(south));
}

}  // namespace

// Adds a frigate and two nuclear boats made of awkward parts: mounts that hold more than fits, a
// sensor without a range, and an empty battery. The records refer to others by id and look none
// up, but the parts they name from the base set have to be present by the time they are used.
void AddShipFixtureRecords()
{
    struct R { std::uint16_t id, weapon, count; std::uint8_t loadSize; };
    // The count doubles as the maximum, so these records start full.
    for (const R& r : {R{id::kRecOverfillSsm, id::kSsm, 8, 2}, R{id::kRecOverfillShells, id::kGun, 14, 1},
                       R{id::kRecFivePairs, id::kSam, 5, 2}}) {
        auto& rec = Add(WeaponRecAnnex, r.id);
        rec.weaponId = r.weapon;
        rec.maxCount = r.count;
        rec.count = r.count;
        rec.loadSize = r.loadSize;
        rec.dataVersion = 1;
    }
    auto& over = Add(MountAnnex, id::kOverfillMount);
    over.name = "Overfilled launcher";
    over.weaponRecs = {id::kRecOverfillSsm, id::kRecOverfillShells};
    // Eight missiles in loads of two take 4 places and fourteen single shells take 14, so the two
    // records ask for 18 places where there are 10.
    over.capacity = 10;
    over.rateOfFire = 3;
    auto& tight = Add(MountAnnex, id::kTightMount);
    tight.name = "Tight launcher";
    tight.weaponRecs = {id::kRecFivePairs};
    // Five rounds in loads of two make three loads, the last one half full, for a single place.
    tight.capacity = 1;
    // A mount with sensors and no weapons, and with a capacity that is left at its default.
    auto& suite = Add(MountAnnex, id::kSuiteMount);
    suite.name = "Director mount";
    suite.sensors = {id::kRadarSuite, id::kAirSearchRadar};

    auto comm = [](std::uint16_t cid, std::uint32_t flags, std::uint16_t range) {
        auto& c = Add(CommAnnex, cid);
        c.commType = 8;
        c.commFlags = flags;
        c.range = range;
        c.name = "Test radio " + std::to_string(cid);
    };
    comm(id::kCommRadioA, 0x10, 40);
    comm(id::kCommBroadcast, 0x1, 500);
    comm(id::kCommRadioB, 0x10, 60);

    auto sensor = [](std::uint16_t sid, SensorType type, const char* name) -> AnnexSensor& {
        auto& s = Add(SensorAnnex, sid);
        s.sensorType = static_cast<std::uint32_t>(type);
        s.name = name;
        return s;
    };
    // The range stays at 0 and a detection differential is given in its place.
    sensor(id::kRangelessRadar, SensorType::Radar, "Radar without a stored range").activeDetectionDiff = -2000;
    sensor(id::kActiveOnlySonar, SensorType::ActiveOnlySonar, "Active-only sonar");
    sensor(id::kTowedArray, SensorType::TowedArray, "Towed array");
    sensor(id::kRadarSuite, SensorType::RadarSuite, "Radar suite");

    auto& dry = Add(FuelAnnex, id::kEmptyBattery);
    dry.fuelKind = static_cast<std::uint32_t>(FuelKind::Battery);
    // A battery that exists and holds nothing. That is a different case from a boat that lists no
    // battery.
    dry.capacity = 0;

    auto& ff = Add(ShipAnnex, id::kTestFrigate);
    ff.shipType = static_cast<std::uint32_t>(ShipType::SurfaceCombatant);
    ff.typeCode = MakeTypeCode("FFGX");
    ff.damagePoints = 450;
    ff.propulsion = {id::kGasTurbine};
    ff.sensors = {{id::kRangelessRadar, 0}, {id::kActiveOnlySonar, kAllArcs}, {id::kTowedArray, 0x88}, {id::kRadarSuite, kAllArcs}};
    ff.mounts = {{id::kOverfillMount, 0x11}, {id::kSuiteMount, 0}};
    // The broadcast receiver sits between the two radios, so a walk over the ship's comms meets
    // ranges 40, 500 and 60 and cannot take the first or the last for the longest.
    ff.comms = {id::kCommRadioA, id::kCommBroadcast, id::kCommRadioB};
    ff.fuelStorage = {id::kShipFuel};
    ff.magazines = {id::kSamMagazine};
    ff.name = "Test frigate";

    // Both boats come from this one recipe and differ in id, name and battery, so any difference
    // in how they behave is due to the battery.
    auto boat = [](std::uint16_t sid, const char* name, std::uint16_t fuel) {
        auto& b = Add(SubAnnex, sid);
        b.typeCode = MakeTypeCode("SSN");
        b.maxDepth_10m = -45;
        b.damagePoints = 160;
        b.propulsion = {id::kNuclear};
        b.fuelStorage = {fuel};
        b.subFlags = 0x40 | 0x2;
        b.name = name;
    };
    boat(id::kNuclearSub, "Nuclear boat", id::kBattery);
    boat(id::kDryNuclearSub, "Nuclear boat, flat battery", id::kEmptyBattery);
}

// Adds weapons for following a run in the water or an area burst, and targets to run them against.
// It looks nothing up, but relies on base records such as the torpedo engine and its warhead.
void AddWeaponRunFixtureRecords()
{
    auto& dc = Add(WarheadAnnex, id::kDepthChargeWarhead);
    dc.kind = kDamageDepthCharge;
    dc.capacity = 200;
    dc.number = 1;
    dc.damageRadius_nm = 0.5;
    dc.killRadius_nm = 0.1;
    dc.name = "Depth charge 150 kg";
    auto& ec = Add(WarheadAnnex, id::kEnhancedWarhead);
    ec.kind = kDamageEnhancedConventional;
    ec.capacity = 400;
    ec.number = 1;
    ec.damageRadius_nm = 1.0;
    ec.killRadius_nm = 0.3;
    ec.name = "Fuel-air explosive";

    // The rows share everything but the flag that selects the way of running and the seeker. The
    // straight and the wake-following torpedo have no sensor at all; the pattern runner has the
    // homing head.
    struct T { std::uint16_t wid; std::uint32_t flags; bool seeker; const char* name; };
    for (const T& t : {T{id::kStraightTorpedo, 0x80000, false, "straight-running torpedo"},
                       T{id::kWakeTorpedo, 0x40000, false, "wake-following torpedo"},
                       T{id::kPatternTorpedo, 0x8000, true, "pattern-running torpedo"}}) {
        auto& w = Add(WeaponAnnex, t.wid);
        w.weaponType = static_cast<std::uint32_t>(WeaponType::Torpedo);
        w.legalTargets = kTargetSurface | kTargetSubmarine;
        w.name = t.name;
        w.modelNumber = "T-" + std::to_string(t.wid);
        w.warheads = {id::kTorpedoWarhead};
        w.propulsion = {id::kTorpedoEngine};
        if (t.seeker) w.sensors = {{id::kTorpedoSeeker, kAllArcs}};
        w.fuelStorage = {id::kTorpedoFuel};
        w.weaponFlags = t.flags;
        w.maxLaunchRange_dnm = 150;
        w.surfaceHitNear_pct = 50;
        w.minLaunchAltitude_10m = -40;
    }
    auto& charge = Add(WeaponAnnex, id::kDepthCharge);
    charge.weaponType = static_cast<std::uint32_t>(WeaponType::DepthCharge);
    charge.legalTargets = kTargetSubmarine;
    charge.name = "depth charge";
    charge.modelNumber = "Mk 9";
    charge.warheads = {id::kDepthChargeWarhead};
    charge.maxLaunchRange_dnm = 5;
    charge.surfaceHitNear_pct = 40;

    // Makes an unarmed ship with the same sensors, comms and signatures for all the targets, and
    // returns it so that the caller can change the one thing it is for. Visual and radar
    // signatures equal the destroyer's.
    auto target = [](std::uint16_t cid, const char* name, const char* code, std::uint16_t points) -> AnnexShip& {
        auto& s = Add(ShipAnnex, cid);
        s.shipType = static_cast<std::uint32_t>(ShipType::SurfaceCombatant);
        s.typeCode = MakeTypeCode(code);
        s.damagePoints = points;
        s.propulsion = {id::kGasTurbine};
        s.sensors = {{id::kAirSearchRadar, kAllArcs}, {id::kLookout, 0}};
        s.comms = {id::kRadio, id::kLink11};
        s.fuelStorage = {id::kShipFuel};
        s.radar = Sig(35, 50, 35);
        s.visual = Sig(30, 45, 30);
        s.length_dm = 1700;
        s.displacement_t = 10000;
        s.crew = 400;
        s.name = name;
        return s;
    };
    auto& cg = target(id::kArmouredCruiser, "Armoured cruiser", "CG", 300);
    cg.generalArmor = 2;
    cg.engineeringArmor = 2;
    // Hull flag 0x40000000: shock-resistant, area bursts reach it from a third closer.
    target(id::kShockFrigate, "Shock-hardened frigate", "FFH", 240).shipFlags = 0x40000000u;
    // As large as the carrier and as plain to a radar; its launchers hold what they carry, no reloads.
    auto& big = target(id::kBigTarget, "Large target", "CA", 1200);
    big.mounts = {{id::kGunMount, kAllArcs}, {id::kSamLauncher, kAllArcs}};
    big.radar = Sig(60, 80, 60);
    // Clears the visual signature that the helper has just set.
    big.visual = {};
    big.length_dm = 3330;
    big.displacement_t = 100000;

    auto& strip = Add(FacilityAnnex, id::kAirstrip);
    strip.generalArmor = 1;
    strip.airFacilities = {id::kRunway};
    strip.comms = {id::kRadio};
    strip.name = "Airstrip";
    strip.damagePoints = 300;
}

// Adds sonobuoys, an anti-radiation missile, a semi-active SAM, and a frigate and an attack
// aircraft to carry weapons. It dereferences the destroyer and the fighter, so FillFixtureAnnexes
// has to run first, and it inserts new ids, so it is meant to run once after each reset.
void AddAttackFixtureRecords()
{
    AddSensorRecord(id::kPlainHydrophone, SensorType::ActivePassiveSonar, "Buoy hydrophone", 4, 4, 50).searchType = 0x8;
    AddSensorRecord(id::kDirectionalHydrophone, SensorType::ActivePassiveSonar, "Directional hydrophone", 4, 4, 20)
        .searchType = 0x8 | 0x20;
    AddSensorRecord(id::kPingerSonar, SensorType::ActiveOnlySonar, "Buoy pinger", 6, 4, 20).searchType = 0x8 | 0x10;
    struct B { std::uint16_t wid; std::uint16_t sensor; const char* name; };
    // Three buoys that differ in their hydrophone or pinger and are alike otherwise, so that a
    // choice between them rests on the sensor.
    for (const B& b : {B{id::kPlainBuoy, id::kPlainHydrophone, "omni buoy"},
                       B{id::kDirectionalBuoy, id::kDirectionalHydrophone, "directional buoy"},
                       B{id::kActiveBuoy, id::kPingerSonar, "active buoy"}}) {
        auto& w = Add(WeaponAnnex, b.wid);
        w.weaponType = static_cast<std::uint32_t>(WeaponType::Sonobuoy);
        w.name = b.name;
        // The first sensor listed never decides: the last one does.
        w.sensors = {{id::kLookout, kAllArcs}, {b.sensor, kAllArcs}};
        w.comms = {id::kRadio};
    }

    // An anti-radiation missile homing on the 3D radar's band with a passive seeker.
    AddSensorRecord(id::kArmSeeker, SensorType::Esm, "Anti-radiation seeker", 40, 0, 5).searchFrequencies = 0x300;
    auto& arm = Add(WeaponAnnex, id::kArm);
    arm.weaponType = static_cast<std::uint32_t>(WeaponType::Missile);
    arm.legalTargets = kTargetRadar;
    arm.name = "anti-radiation missile";
    arm.modelNumber = "ARM-1";
    arm.warheads = {id::kHeWarhead};
    arm.propulsion = {id::kRocket};
    arm.sensors = {{id::kArmSeeker, kAllArcs}};
    arm.fuelStorage = {id::kRocketFuel};
    arm.maxLaunchRange_dnm = 600;
    arm.surfaceHitNear_pct = 70;
    arm.surfaceHitFar_pct = 60;
    arm.cruiseAltitude_10m = 300;
    // A SAM that needs its rail's illuminator on the target for the end of its flight.
    auto& light = AddSensorRecord(id::kIlluminator, SensorType::Radar, "Fire-control illuminator", 40, 2, 5);
    light.searchFrequencies = 0x300;
    light.illuminationFrequencies = 0x300;
    light.searchType = 0x2 | 0x10 | 0x20 | 0x40;
    light.maxAltitude = 30000;
    light.activeDetectionDiff = -2200;
    light.activeTrackingDiff = -2100;
    auto& sam = Add(WeaponAnnex, id::kSemiActiveSam);
    sam.weaponType = static_cast<std::uint32_t>(WeaponType::Missile);
    sam.legalTargets = kTargetAircraft | kTargetMissile;
    sam.name = "semi-active SAM";
    sam.modelNumber = "SM-S";
    sam.warheads = {id::kHeWarhead};
    sam.propulsion = {id::kRocket};
    sam.sensors = {{id::kMissileSeeker, kAllArcs}};
    sam.fuelStorage = {id::kRocketFuel};
    // The illuminator is named here as the missile's director and again as the sensor of the rail
    // that fires it. The two must be the same id, or the missile would have no director on its own
    // mount.
    sam.directors = {id::kIlluminator};
    sam.weaponFlags = 0x2000;  // terminal illumination
    sam.maxLaunchRange_dnm = 400;
    sam.minLaunchRange_dnm = 10;
    sam.maxTargetAltitude_10m = 2000;
    sam.maxTargetSpeed_kt = 2000;
    sam.airToAirNear = 50;
    sam.airToAirFar = 30;
    sam.cruiseAltitude_10m = 800;
    // The intercept figures are filled in by hand, and `valid` marks them as present.
    sam.intercept.valid = 1;
    sam.intercept.cruiseSpeed_kt = 600;

    struct R { std::uint16_t id, weapon, count; };
    // Four missiles, eight SAMs and six bombs, each the full capacity of the mount added for it
    // below.
    for (const R& r : {R{id::kRecArm, id::kArm, 4}, R{id::kRecSemiActiveSam, id::kSemiActiveSam, 8}, R{id::kRecRackBombs, id::kBomb, 6}}) {
        auto& rec = Add(WeaponRecAnnex, r.id);
        rec.weaponId = r.weapon;
        rec.maxCount = r.count;
        rec.count = r.count;
        rec.loadSize = 1;
        rec.rateOfFire = 2;
        rec.dataVersion = 1;
    }
    auto mount = [](std::uint16_t mid, const char* name, std::uint16_t rec, std::uint16_t capacity, std::uint32_t flags) -> AnnexMount& {
        auto& m = Add(MountAnnex, mid);
        m.name = name;
        m.weaponRecs = {rec};
        m.capacity = capacity;
        m.mountFlags = flags;
        m.rateOfFire = 2;
        return m;
    };
    mount(id::kArmLauncher, "Anti-radiation launcher", id::kRecArm, 4, 0);
    mount(id::kSemiActiveRail, "Twin SAM rail", id::kRecSemiActiveSam, 8, 0).sensors = {id::kIlluminator};
    mount(id::kBombRack, "Bomb rack", id::kRecRackBombs, 6, 0x1);  // a rack drops its load whole

    auto& ff = Add(ShipAnnex, id::kArmFrigate);
    // Fetched after the new ship has gone into the same list, and used throughout the copying. The
    // values are those the destroyer has at this moment.
    const AnnexShip& ddg = *FindAnnexShip(id::kDestroyer);
    ff.shipType = ddg.shipType;
    ff.typeCode = MakeTypeCode("FFGA");
    ff.damagePoints = 300;
    ff.passiveSonar = ddg.passiveSonar;
    ff.activeSonar = ddg.activeSonar;
    ff.visual = ddg.visual;
    ff.infrared = ddg.infrared;
    ff.radar = ddg.radar;
    ff.propulsion = {id::kGasTurbine};
    ff.sensors = {{id::kAirSearchRadar, kAllArcs}, {id::kEsm, kAllArcs}};
    ff.mounts = {{id::kArmLauncher, kAllArcs}, {id::kSemiActiveRail, kAllArcs}};
    ff.comms = {id::kRadio};
    ff.fuelStorage = {id::kShipFuel};
    ff.length_dm = 1200;
    ff.displacement_t = 4000;
    ff.crew = 180;
    ff.maxSeaState = 7;
    ff.name = "Harrier";

    // An attack aircraft whose bombs hang on its own fixed rack: no loadout to choose.
    const AnnexPlane& fighter = *FindAnnexPlane(id::kFighter);
    auto& rb = Add(PlaneAnnex, id::kRackBomber);
    rb.typeCode = MakeTypeCode("A");
    rb.visual = fighter.visual;
    rb.infrared = fighter.infrared;
    rb.radar = fighter.radar;
    rb.propulsion = fighter.propulsion;
    rb.sensors = {{id::kEsm, kAllArcs}};
    rb.mounts = {{id::kBombRack, kAllArcs}};
    rb.comms = fighter.comms;
    rb.fuelStorage = fighter.fuelStorage;
    rb.length_dm = 170;
    rb.span_dm = 120;
    rb.weight_kg = 14000;
    rb.crew = 2;
    // Copies the flags as they stand now. ShapeSampleBattleRecords adds a size to the fighter's
    // flags, so this aircraft has that size only if it is added after that.
    rb.planeFlags = fighter.planeFlags;
    rb.climbRate_mps = 120;
    rb.name = "Buzzard";
    rb.modelNumber = "AB-1";
}

// Takes the database back to nothing: what was derived from the lists goes first, then the lists,
// and then new empty ones are made. Any reference or pointer to an old record is dead afterwards.
// The version numbers return to their starting values as well, so that one test's file format does
// not carry over into the next.
void ResetAnnexes()
{
    DeleteCrossReferences();
    DeleteDiskAnnexLists();
    DeleteAllAnnexes();
    // The country list is an object and not a pointer like the others, so it is emptied in place.
    CountryAnnex.RemoveAll();
    CountryFileVersion = 1;
    AnnexVersion = 0;
    DatabaseFormatVersion() = FormatVersion(0, 0, 0, 0);
    CreateAllAnnexes();
}

// The base set that most other functions here build on. The steps up to Countries() name records
// by id alone, and their order is free. AddAircraftFixtureRecords looks up the drop tank and must
// come after Weapons().
void FillFixtureAnnexes()
{
    ResetAnnexes();
    Propulsion();
    Fuel();
    Sensors();
    Comms();
    AddSensorFixtureRecords();
    Warheads();
    Weapons();
    WeaponRecs();
    Mounts();
    Loadouts();
    AirFacilities();
    Ships();
    Subs();
    Planes();
    Facilities();
    Installations();
    Countries();
    // Replaces the 1 that ResetAnnexes has set, so a version that is written and read back can be
    // told from the default.
    CountryFileVersion = 7;
    AddAircraftFixtureRecords();
}

// Already called by FillFixtureAnnexes, so a test that starts there must not call it again: the
// same ids would be inserted twice.
void AddAircraftFixtureRecords()
{
    auto weapon = [](std::uint16_t wid, WeaponType type, std::uint32_t targets, const char* name) -> AnnexWeapon& {
        auto& w = Add(WeaponAnnex, wid);
        w.weaponType = static_cast<std::uint32_t>(type);
        w.legalTargets = targets;
        w.name = name;
        return w;
    };
    // Gives fuel to the drop tank that Weapons() added without any. The pointer is used without a
    // test, so the tank has to exist.
    FindAnnexWeapon(id::kDropTank)->fuelStorage = {id::kAvgas};
    weapon(id::kMine, WeaponType::Mine, kTargetSurface | kTargetSubmarine, "moored mine").warheads = {id::kHeWarhead};
    weapon(id::kDecoy, WeaponType::Decoy, kTargetSubmarine, "towed decoy");
    weapon(id::kBuddyStore, WeaponType::BuddyStore, 0, "buddy refuelling store").fuelStorage = {id::kAvgas};
    weapon(id::kSensorPod, WeaponType::SensorPod, 0, "reconnaissance pod").sensors = {{id::kLookout, kAllArcs}};
    weapon(id::kFerryTank, WeaponType::FerryTank, 0, "ferry tank").fuelStorage = {id::kAvgas};
    auto& gun = weapon(id::kAirGun, WeaponType::Gun, kTargetAircraft | kTargetSurface, "20 mm cannon");
    gun.warheads = {id::kShellWarhead};
    gun.maxLaunchRange_dnm = 10;
    gun.airToAirNear = 10;

    struct R { std::uint16_t id, weapon, count; };
    for (const R& r : {R{id::kRecBuddyStore, id::kBuddyStore, 1}, R{id::kRecSensorPod, id::kSensorPod, 1},
                       R{id::kRecFerryTanks, id::kFerryTank, 2}, R{id::kRecAirGun, id::kAirGun, 500},
                       R{id::kRecDropTanks, id::kDropTank, 3}}) {
        auto& rec = Add(WeaponRecAnnex, r.id);
        rec.weaponId = r.weapon;
        rec.maxCount = r.count;
        rec.count = r.count;
        rec.loadSize = 1;
        rec.rateOfFire = 2;
        rec.dataVersion = 1;
    }
    auto& pod = Add(MountAnnex, id::kGunPod);
    pod.name = "Gun pod";
    pod.weaponRecs = {id::kRecAirGun};
    pod.capacity = 500;
    pod.rateOfFire = 2;

    auto loadout = [](std::uint16_t lid, const char* name, std::uint32_t targets, AnnexIdList recs) {
        auto& l = Add(LoadoutAnnex, lid);
        l.name = name;
        l.targetTypes = targets;
        l.weaponRecs = std::move(recs);
        l.readyTime_min = 30;
        l.rateOfFire = 1;
    };
    loadout(id::kGunOnly, "Guns only", kTargetAircraft, {id::kRecAirGun});
    // Uses the record with three drop tanks, not the single tank of the air-to-air loadout, so the
    // tanker carries one buddy store and three tanks.
    loadout(id::kTanker, "Buddy tanker", 0, {id::kRecBuddyStore, id::kRecDropTanks});
    loadout(id::kFerry, "Ferry", 0, {id::kRecFerryTanks});
    loadout(id::kRecon, "Reconnaissance", 0, {id::kRecSensorPod});

    auto& v = Add(PlaneAnnex, id::kVtol);
    v.typeCode = MakeTypeCode("VA");
    v.propulsion = {id::kTurbofan};
    v.mounts = {{id::kGunPod, kAllArcs}};
    // Four loadouts for four purposes, and a gun pod that is mounted whichever is chosen. The
    // gun-only loadout points to the same weapon record as that pod.
    v.loadouts = {{id::kGunOnly, 0}, {id::kTanker, 0}, {id::kFerry, 0}, {id::kRecon, 0}};
    v.comms = {id::kRadio};
    v.fuelStorage = {id::kAvgas};
    v.weight_kg = 11000;
    v.crew = 1;
    v.unloadedAirToAir_10ths = 30;
    v.loadedAirToAir_10ths = 25;
    v.planeFlags = 0x4000 | 0x100000 | 0x1000000;
    v.climbRate_mps = 120;
    v.name = "Kestrel";
    v.modelNumber = "AV-1";
}

// Adds a ship that gives fuel and stores and one that takes them, with matching rigs. The
// destroyer has to be in its list, since both borrow from it.
void AddLogisticsFixtureRecords()
{
    const AnnexShip& ddg = *FindAnnexShip(id::kDestroyer);
    auto& ao = Add(ShipAnnex, id::kOiler);
    ao.shipType = ddg.shipType;
    ao.typeCode = MakeTypeCode("AOR");
    ao.damagePoints = 400;
    ao.passiveSonar = ddg.passiveSonar;
    ao.activeSonar = ddg.activeSonar;
    ao.visual = ddg.visual;
    ao.infrared = ddg.infrared;
    ao.radar = ddg.radar;
    ao.propulsion = {id::kGasTurbine};
    ao.sensors = {{id::kLookout, 0}};
    ao.mounts = {{id::kGunMount, kAllArcs}};
    ao.comms = {id::kRadio};
    ao.fuelStorage = {id::kShipFuel, id::kAvgas};
    ao.magazines = {id::kSamMagazine};
    // Astern (1 rig), to port (1) and to starboard (1) out; replenishment rigs to both sides.
    ao.shipFlags = 0x1 | 0x10 | 0x80 | 0x10000 | 0x80000;
    ao.fuelTransferRate_tpm = 3;
    ao.length_dm = 2100;
    ao.displacement_t = 40000;
    ao.crew = 200;
    ao.maxSeaState = 7;
    ao.name = "Replenisher";

    auto& dd = Add(ShipAnnex, id::kRigReceiver);
    // The assignment copies the whole record, its id included, over the one Add has just set. The
    // next line must put the new id back, or the list would hold two ships with the destroyer's
    // id. The same pattern returns wherever a record is copied in this way.
    dd = ddg;
    dd.id = id::kRigReceiver;
    dd.typeCode = MakeTypeCode("DDR");
    // Fuel taken astern, to port and to starboard (one rig each); replenishment from either side.
    dd.shipFlags = 0x4 | 0x400 | 0x2000 | 0x400000 | 0x2000000;
    dd.fuelTransferRate_tpm = 0;
    dd.name = "Receiver";
}

// Prepares the sample battle's records on top of the base set. The order counts:
// ShapeSampleBattleRecords dereferences the oiler and the attack boat, so the logistics records
// and the boat must be there before it runs.
void AddSampleFixtureRecords()
{
    AddLogisticsFixtureRecords();
    const AnnexSub& ssk = *FindAnnexSub(id::kDieselSub);
    auto& ssn = Add(SubAnnex, id::kAttackBoat);
    // Takes over the diesel boat's sensors, torpedo mount and magazine; the lines below change the
    // drive, size and depth.
    ssn = ssk;
    ssn.id = id::kAttackBoat;
    ssn.typeCode = MakeTypeCode("SSN");
    ssn.maxDepth_10m = -45;
    ssn.damagePoints = 160;
    ssn.propulsion = {id::kNuclear};
    ssn.fuelStorage = {id::kBattery};
    ssn.displacement_t = 5000;
    ssn.length_dm = 1100;
    ssn.crew = 110;
    ssn.name = "Tideway";
    ssn.modelNumber = "Type 400";
    ssn.pictureIndex = 2;
    ssn.textIndex = 1;
    // The platform display's pictures and descriptions (resources/pictures.rsm, classtexts.rsm).
    for (auto [ship, index] : {std::pair{id::kCarrier, 1}, std::pair{id::kDestroyer, 2}}) {
        // One number serves as picture and as text for these two ships: 1 for the carrier, 2 for
        // the destroyer.
        FindAnnexShip(ship)->pictureIndex = static_cast<std::uint16_t>(index);
        FindAnnexShip(ship)->textIndex = static_cast<std::uint16_t>(index);
    }
    ShapeSampleBattleRecords();
}

// Changes base records in place and adds a few new ones. It needs FillFixtureAnnexes, the oiler
// and the attack boat beforehand, since the lookups are dereferenced untested. Tests that rely on
// the plain figures of the base set must not run it before they read them.
void ShapeSampleBattleRecords()
{
    // Sensors that find what the battle needs: the radars see aircraft at a working range (the 3D radar,
    // the area SAM's director, also tracks and illuminates), the sonars ping and listen, the jammer
    // defends, the seekers home; only directors keep tracks. Each has its description.
    struct S { std::uint16_t id; std::int16_t active, tracking, passive, search, illumination; std::uint8_t tracks; std::uint16_t text; };
    for (const S& x : {S{id::kAirSearchRadar, -2000, -1950, 0, 95, 90, 20, 1}, S{id::kHullSonar, -15, 0, -55, 225, 0, 0, 2},
                       S{id::kEsm, 0, 0, 0, 0, 0, 0, 3},                        S{id::kEcm, 0, 0, 0, 0, 40, 0, 4},
                       S{id::kMissileSeeker, -1700, 0, 0, 0, 0, 0, 5},          S{id::kLookout, 0, 0, -850, 0, 0, 0, 6},
                       S{id::kTorpedoSeeker, 10, 0, 0, 190, 0, 0, 7},           S{id::kFighterRadar, -1900, 0, 0, 0, 0, 0, 8},
                       S{id::kPhasedArrayRadar, -1400, 0, 24, 120, 0, 0, 9},    S{id::kLaserDesignator, 0, 0, 0, 0, 0, 0, 10},
                       S{id::kActiveVds, 10, 0, 0, 220, 0, 0, 11}}) {
        AnnexSensor& sensor = *FindAnnexSensor(x.id);
        sensor.activeDetectionDiff = x.active;
        sensor.activeTrackingDiff = x.tracking;
        sensor.passiveDetectionDiff = x.passive;
        sensor.searchSignal = x.search;
        sensor.illuminationSignal = x.illumination;
        sensor.maxTracks = x.tracks;
        sensor.textIndex = x.text;
    }
    AnnexSensor& radar = *FindAnnexSensor(id::kAirSearchRadar);
    // The radar illuminates on the band it searches, so it can serve as the SAM's director.
    radar.illuminationFrequencies = radar.searchFrequencies;
    radar.searchType |= 0x1;  // surface search too
    FindAnnexSensor(id::kMissileSeeker)->searchType = 0x1 | 0x4 | 0x10 | 0x20 | 0x40;
    FindAnnexSensor(id::kHullSonar)->searchType |= 0x1;  // hears ships as well as boats
    // The watch looks for ships and aircraft, and makes an aircraft out (and so tells a hostile one, which
    // the radars' IFF, answering friends only, cannot) some ten miles off in daylight.
    FindAnnexSensor(id::kLookout)->searchType = 0x1 | 0x2 | 0x20;
    FindAnnexSensor(id::kTorpedoSeeker)->searchType = 0x1 | 0x8 | 0x10 | 0x20;
    // The homing head listens from the launch and pings on its run in: an active-only head starts off, and a
    // torpedo launched on a designating sensor never switches it on.
    FindAnnexSensor(id::kTorpedoSeeker)->sensorType = static_cast<std::uint32_t>(SensorType::ActivePassiveSonar);
    FindAnnexSensor(id::kTorpedoSeeker)->passiveDetectionDiff = -40;
    // The boats fire an older anti-ship torpedo from their bow tubes: five miles, where the screen's
    // lightweight torpedo reaches ten, so a screen that hunts its contact shoots first.
    auto& boatTorpedo = Add(WeaponAnnex, id::kBoatTorpedo);
    boatTorpedo.weaponType = static_cast<std::uint32_t>(WeaponType::Torpedo);
    boatTorpedo.legalTargets = kTargetSurface | kTargetSubmarine;
    boatTorpedo.modelNumber = "T-53";
    boatTorpedo.name = "anti-ship torpedo";
    boatTorpedo.warheads = {id::kTorpedoWarhead};
    boatTorpedo.propulsion = {id::kTorpedoEngine};
    boatTorpedo.sensors = {{id::kTorpedoSeeker, kAllArcs}};
    boatTorpedo.fuelStorage = {id::kTorpedoFuel};
    boatTorpedo.maxLaunchRange_dnm = 50;
    boatTorpedo.surfaceHitNear_pct = 50;
    boatTorpedo.minLaunchAltitude_10m = -40;
    auto& boatLoad = Add(WeaponRecAnnex, id::kRecBoatTorpedo);
    // Same copy as for the receiver ship: the id is restored on the next line, then the weapon and
    // the count are changed from 3 lightweight to 4 anti-ship torpedoes.
    boatLoad = *FindWeaponRec(id::kRecTorpedo);
    boatLoad.id = id::kRecBoatTorpedo;
    boatLoad.weaponId = id::kBoatTorpedo;
    boatLoad.maxCount = boatLoad.count = 4;
    auto& tubes = Add(MountAnnex, id::kBowTubes);
    tubes = *FindAnnexMount(id::kTorpedoTubes);
    tubes.id = id::kBowTubes;
    tubes.name = "Bow torpedo tubes";
    tubes.weaponRecs = {id::kRecBoatTorpedo};
    // Four places for the four torpedoes of the record.
    tubes.capacity = 4;
    auto& reloads = Add(WeaponRecAnnex, id::kRecBoatTorpedoReloads);
    reloads = *FindWeaponRec(id::kRecTorpedoMagazine);
    reloads.id = id::kRecBoatTorpedoReloads;
    reloads.weaponId = id::kBoatTorpedo;
    FindAnnexMagazine(id::kTorpedoRoom)->weaponRecs = {id::kRecBoatTorpedoReloads};  // only the boats have one
    // Exchanges the mount in place on both boats and so keeps its arcs. The lightweight torpedo
    // and its triple tubes stay untouched for the surface ships.
    for (std::uint16_t boat : {id::kDieselSub, id::kAttackBoat})
        for (auto& m : FindAnnexSub(boat)->mounts)
            if (m.id == id::kTorpedoTubes) m.id = id::kBowTubes;

    // The fighters carry an air-to-air missile of their own, not the ships' area SAM; missiles fly as far as
    // their launch range and are guided to their shooter's target.
    FindAnnexFuelStorage(id::kRocketFuel)->capacity = 400;
    // Torpedoes run at 40 knots on their way and as far as they are launched: 2,000 seconds of fuel is 22
    // miles, beyond the longest launch range (the heavyweights' 15).
    for (auto& e : FindAnnexPropulsion(id::kTorpedoEngine)->performance)
        if (e.speed_kt == 28) e.speed_kt = 40;
    FindAnnexFuelStorage(id::kTorpedoFuel)->capacity = 2000;
    FindAnnexComm(id::kRadio)->channels = 8;
    FindAnnexWeapon(id::kSam)->comms = {id::kRadio};
    FindAnnexWeapon(id::kSsm)->maxLaunchRange_dnm = 600;  // sixty miles, a ship's over-the-horizon shot
    auto& aam = Add(WeaponAnnex, id::kAam);
    aam.weaponType = static_cast<std::uint32_t>(WeaponType::Missile);
    aam.legalTargets = kTargetAircraft | kTargetMissile;
    aam.modelNumber = "SRM-2";
    aam.name = "air-to-air missile";
    aam.warheads = {id::kHeWarhead};
    aam.propulsion = {id::kRocket};
    aam.sensors = {{id::kMissileSeeker, kAllArcs}};
    aam.fuelStorage = {id::kRocketFuel};
    aam.comms = {id::kRadio};
    aam.maxLaunchRange_dnm = 250;
    aam.minLaunchRange_dnm = 5;
    aam.maxTargetAltitude_10m = 2000;
    aam.maxTargetSpeed_kt = 2000;
    aam.airToAirNear = 70;
    aam.airToAirFar = 45;
    aam.cruiseAltitude_10m = 600;
    aam.weight_kg = 150;
    aam.textIndex = 1;
    // Points the record at the new missile. The pylons and the air-to-air loadout both list this
    // record, so both change without being edited, while the ships' launcher and magazine records
    // go on naming the SAM.
    FindWeaponRec(id::kRecAam)->weaponId = id::kAam;
    FindWeaponRec(id::kRecAam)->maxCount = FindWeaponRec(id::kRecAam)->count = 4;
    FindAnnexMount(id::kPylons)->capacity = 8;  // four missiles and four bombs
    // A 500 lb bomb's charge, not a missile's: a stick of them cripples a carrier rather than sinking it.
    auto& charge = Add(WarheadAnnex, id::kBombWarhead);
    charge.kind = kDamageHighExplosive;
    charge.capacity = 110;
    charge.number = 1;
    charge.damageRadius_nm = 0.01;
    charge.killRadius_nm = 0.005;
    charge.name = "Blast 230 kg";
    // The bomb gets a charge of its own in place of the warhead it shared with the missiles, 110
    // against 300, and the missiles keep theirs.
    FindAnnexWeapon(id::kBomb)->warheads = {id::kBombWarhead};
    // The towed decoy distracts the torpedoes it is streamed against.
    FindAnnexWeapon(id::kDecoy)->surfaceHitNear_pct = 40;

    // Aircraft sized for the runways and decks they use: fighters need a medium runway, helicopters a pad.
    AnnexPlane& fighter = *FindAnnexPlane(id::kFighter);
    // The size class sits in the flags from bit 11 up. It is widened to 32 bits before the shift
    // and added with |=, which keeps the flags that are already set.
    fighter.planeFlags |= std::uint32_t{kSizeMediumAircraft} << 11;
    fighter.textIndex = 1;
    AnnexPlane& helicopter = *FindAnnexPlane(id::kHelicopter);
    helicopter.planeFlags |= 0x1000000;  // small
    helicopter.textIndex = 2;

    // Each air facility takes one aircraft size, as the records hold it (two sizes gave no room at all):
    // runways medium aircraft, hangars and pads medium helicopters.
    FindAnnexAirFacility(id::kRunway)->sizeAndCapacity = static_cast<std::uint16_t>(kSizeMediumAircraft | (12 << 8));
    FindAnnexAirFacility(id::kHangar)->sizeAndCapacity = static_cast<std::uint16_t>(kSizeMediumHelo | (2 << 8));
    FindAnnexAirFacility(id::kHeloPad)->sizeAndCapacity = static_cast<std::uint16_t>(kSizeMediumHelo | (1 << 8));
    // Magazines that only stock aircraft say so; the oiler carries fuel, not missiles.
    FindAnnexMagazine(id::kAviationMagazine)->mountFlags = kMountAviation;
    FindAnnexShip(id::kOiler)->magazines.clear();
    // The oiler pumps thirty tons a minute: a destroyer takes on half its tanks in a quarter of an hour.
    FindAnnexShip(id::kOiler)->fuelTransferRate_tpm = 30;
    // The carrier rides out the sea a destroyer does.
    FindAnnexShip(id::kCarrier)->maxSeaState = 7;
    for (auto [sub, text] : {std::pair{id::kDieselSub, 2}, std::pair{id::kAttackBoat, 1}}) FindAnnexSub(sub)->textIndex = static_cast<std::uint16_t>(text);
    FindAnnexFacility(id::kAirfield)->textIndex = 1;
    for (auto [w, text] : {std::pair{id::kSam, 2}, std::pair{id::kSsm, 3}, std::pair{id::kTorpedo, 4}, std::pair{id::kBomb, 5},
                           std::pair{id::kGun, 6}, std::pair{id::kSonobuoy, 7}})
        FindAnnexWeapon(w)->textIndex = static_cast<std::uint16_t>(text);
    // A patrol frigate: the destroyer's hull with missiles for its own defence and a gun, no anti-ship
    // missiles or torpedoes.
    auto& ff = Add(ShipAnnex, id::kPatrolFrigate);
    // Copied after the destroyer has been given its picture in AddSampleFixtureRecords, so the
    // frigate shows the same picture; its text index is set separately below. The id is restored
    // at once.
    ff = *FindAnnexShip(id::kDestroyer);
    ff.id = id::kPatrolFrigate;
    ff.typeCode = MakeTypeCode("FFG");
    ff.mounts = {{id::kSamLauncher, kAllArcs}, {id::kGunMount, 0x77}};
    ff.magazines = {id::kSamMagazine};
    ff.airFacilities = {};
    ff.damagePoints = 200;
    ff.displacement_t = 3900;
    ff.length_dm = 1350;
    ff.crew = 190;
    ff.name = "Osprey";
    ff.modelNumber = "Batch 2";
    ff.textIndex = 3;
    // The sonobuoy hears through a hydrophone of its own.
    AddSensorRecord(id::kBuoyHydrophone, SensorType::ActivePassiveSonar, "Buoy hydrophone", 6, 0, 30).searchType = 0x8 | 0x20;
    AnnexSensor& hydrophone = *FindAnnexSensor(id::kBuoyHydrophone);
    hydrophone.activeDetectionDiff = 10;
    hydrophone.passiveDetectionDiff = -55;
    hydrophone.textIndex = 12;
    // From here on the buoy has a sensor in its own list, with a reach of 6 miles and an accuracy
    // of 3 degrees.
    FindAnnexWeapon(id::kSonobuoy)->sensors = {{id::kBuoyHydrophone, kAllArcs}};
    // The helicopters hover and lower a low-frequency sonar of their own, not the ships' bow sonar: it
    // hears a slow boat some fifteen miles off, and its low band marks what it hears as a sonar contact,
    // which the contact sweep can classify.
    AnnexSensor& dipping =
        AddSensorRecord(id::kDippingSonar, SensorType::ActivePassiveSonar, "Dipping sonar", 20, 0, 20);
    dipping.searchFrequencies = 0x1000000;  // LF
    dipping.minAltitude = -300;
    dipping.searchType = 0x8 | 0x20;
    // These three figures equal the bow sonar's row in the table above. The two sonars differ in
    // band, not in strength.
    dipping.activeDetectionDiff = -15;
    dipping.passiveDetectionDiff = -55;
    dipping.searchSignal = 225;
    dipping.textIndex = 13;
    // Replaces the whole list, so the radar has to be named again or the helicopter would lose it.
    FindAnnexPlane(id::kHelicopter)->sensors = {{id::kDippingSonar, kAllArcs}, {id::kAirSearchRadar, kAllArcs}};
}

// Makes the ships' SAM, which the fighters' record still names in the base set, able to find and
// reach an aircraft: more fuel, a seeker that searches the air, and a radio for guidance. The
// fuel, radio and seeker differential are the same as in ShapeSampleBattleRecords, but no separate
// missile is added.
void MakeAirToAirMissileLive()
{
    // Goes over the weapons that are in the list now. Weapons added afterwards are not classified,
    // so this call belongs after the last of them.
    WeaponAnnex->ForEach([](AnnexWeapon& w) { w.ClassifyWarheads(); });
    FindAnnexFuelStorage(id::kRocketFuel)->capacity = 400;
    AnnexSensor& seeker = *FindAnnexSensor(id::kMissileSeeker);
    seeker.searchType = sensor::kAirIntercept | sensor::kRangeInfo | sensor::kBearingInfo | sensor::kAltitudeInfo;
    seeker.activeDetectionDiff = -1700;
    FindAnnexWeapon(id::kSam)->comms = {id::kRadio};
    FindAnnexComm(id::kRadio)->channels = 8;
}

// Adds a carrier with a catapult and an elevator, a fighter that is not fit for carriers, and a
// base with two airfields. The carrier and the fighter are copied from base records, which must be
// present.
void AddAirOperationsFixtureRecords()
{
    auto area = [](std::uint16_t aid, AirFacilityType type, std::uint8_t sizes, std::uint8_t capacity) {
        auto& a = Add(AirFacilityAnnex, aid);
        a.type = static_cast<std::uint32_t>(type);
        a.sizeAndCapacity = static_cast<std::uint16_t>(sizes | (capacity << 8));
    };
    // Catapult and elevator hold no aircraft; they decide what can be launched and struck below.
    area(id::kCatapult, AirFacilityType::Catapult, kSizeSmallAircraft | kSizeMediumAircraft, 0);
    area(id::kElevator, AirFacilityType::Elevator, kSizeSmallAircraft | kSizeMediumAircraft | kSizeMediumHelo, 0);

    auto& cv = Add(ShipAnnex, id::kDeckCarrier);
    cv = *FindAnnexShip(id::kCarrier);
    cv.id = id::kDeckCarrier;
    cv.typeCode = MakeTypeCode("CV");
    // Listed from the runway to the hangar, with catapult and elevator between. The copied carrier
    // had the runway and the hangar alone.
    cv.airFacilities = {id::kRunway, id::kCatapult, id::kElevator, id::kHangar};
    cv.name = "Petrel";

    auto& f = Add(PlaneAnnex, id::kLandFighter);
    f = *FindAnnexPlane(id::kFighter);
    f.id = id::kLandFighter;
    f.typeCode = MakeTypeCode("FL");
    // A small fixed-wing by its size class (bits 11 on), off the carrier list.
    f.planeFlags = (f.planeFlags & ~static_cast<std::uint32_t>(kPlaneCarrierCapable)) | (std::uint32_t{kSizeSmallAircraft} << 11);
    f.name = "Harrier-hawk";
    f.modelNumber = "FL-1";

    auto& base = Add(InstallationAnnex, id::kTwinFieldBase);
    constexpr std::int32_t kDeg = 245760;
    base.latitude = 9 * kDeg;
    base.longitude = 4 * kDeg;
    // Half a mile north and south of the base's point.
    base.facilities = {{id::kAirfield, 2048, 0}, {id::kAirfield, -2048, 0}};
    base.name = "Twin field station";
}

// Adds many plain records for tests of size. The first 64,000 go to the fuel list and the rest to
// the warheads. Up to 128,000 the ids are distinct within each list; beyond that the warhead ids
// would repeat.
void AddBulkFixtureRecords(std::uint32_t count)
{
    constexpr std::uint32_t kFirst = 1000, kPerList = 64000;
    for (std::uint32_t n = 0; n < count; ++n) {
        // Ids run from 1000 to 64999 in either list, above the small ones and within 16 bits.
        // Record 63,999 is fuel 64999, and record 64,000 is warhead 1000.
        const auto recId = static_cast<std::uint16_t>(kFirst + n % kPerList);
        if (n < kPerList) {
            auto& tank = Add(FuelAnnex, recId);
            tank.fuelKind = static_cast<std::uint32_t>(FuelKind::Diesel);
            tank.capacity = 100 + n % 900;
            tank.dataVersion = 1;
        } else {
            auto& head = Add(WarheadAnnex, recId);
            head.kind = kDamageHighExplosive;
            head.capacity = 5;
            head.number = 1;
            head.name = "Bulk " + std::to_string(n);
        }
    }
}

// Writes each list to its own file. The name is appended to `folder` as it stands, so the folder
// must exist and end in a slash, as the result of MakeTempFolder does. On the first failure it
// returns false, and the files written before that stay.
bool WriteAnnexFolder(const std::string& folder)
{
    for (std::size_t i = 0; i < kAnnexFileCount; ++i) {
        ByteWriter w;
        WriteAnnexFile(static_cast<AnnexFileIndex>(i), w);
        if (!w.ok()) return false;
        std::ofstream out(folder + kAnnexFileNames[i], std::ios::binary | std::ios::trunc);
        out.write(w.Data().data(), static_cast<std::streamsize>(w.Data().size()));
        if (!out) return false;
    }
    return true;
}

// Returns a new empty folder with a slash at the end. The process id keeps test programs that run
// side by side apart, and the counter separates calls within one program. The caller removes the
// folder with RemoveFolder.
std::string MakeTempFolder(const std::string& tag)
{
    static std::atomic<int> counter{0};
    const auto dir = std::filesystem::temp_directory_path() /
                     ("orvanel_" + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    // Clears what an earlier process with the same id may have left behind. This form throws on an
    // error, so a test does not go on with a folder it could not prepare.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string() + "/";
}

void RemoveFolder(const std::string& folder)
{
    std::error_code ec;
    // With an error code the call does not throw, and the code is dropped: a folder that cannot be
    // removed does not fail the test that used it.
    std::filesystem::remove_all(folder, ec);
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty string, the same as an empty file. Binary mode
    // keeps the bytes as they are.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the file's contents. A failure is not reported, so a test that depends on the write has
// to read the file back.
void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace annexdata
