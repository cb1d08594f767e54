#pragma once
// A small, complete and consistent platform database made by the test code itself: every
// record kind, every cross reference resolving, plus the odd cases the readers must handle
// (a bomb stored with launch range 5, a weapon record with load size 0, a magazine stored
// with the old flag 0x1, a sensor carried on arc 0, a class listing one sensor twice).
#include <cstdint>
#include <string>

namespace annexdata {

// Ids of the fixture records.
namespace id {
constexpr std::uint16_t kGasTurbine = 1, kDiesel = 2, kElectric = 3, kTurbofan = 4, kRocket = 5, kTorpedoEngine = 6,
                        kTurboshaft = 7, kNuclear = 8;
constexpr std::uint16_t kShipFuel = 1, kBattery = 2, kAvgas = 3, kRocketFuel = 4, kTorpedoFuel = 5;
constexpr std::uint16_t kAirSearchRadar = 1, kHullSonar = 2, kEsm = 3, kEcm = 4, kMissileSeeker = 5,
                        kLookout = 6, kTorpedoSeeker = 7, kFighterRadar = 8;
constexpr std::uint16_t kRadio = 1, kLink11 = 2;
constexpr std::uint16_t kHeWarhead = 1, kNuclearWarhead = 2, kClusterWarhead = 3, kSubmunitionCarrier = 4,
                        kTorpedoWarhead = 5, kShellWarhead = 6, kBombletWarhead = 7, kBuoyWarhead = 8;
constexpr std::uint16_t kSam = 1, kSsm = 2, kTorpedo = 3, kBomb = 4, kGun = 5, kSonobuoy = 6, kDropTank = 7,
                        kBomblet = 8, kClusterBomb = 9, kNuclearDepthBomb = 10;
constexpr std::uint16_t kRecSam = 1, kRecSsm = 2, kRecTorpedo = 3, kRecShells = 4, kRecSamMagazine = 5,
                        kRecTorpedoMagazine = 6, kRecAam = 7, kRecBombs = 8, kRecDropTank = 9, kRecSonobuoys = 10,
                        kRecAviationBombs = 11, kRecHeloTorpedoes = 12;
constexpr std::uint16_t kSamLauncher = 1, kSsmLauncher = 2, kTorpedoTubes = 3, kGunMount = 4, kPylons = 5;
constexpr std::uint16_t kSamMagazine = 1, kTorpedoRoom = 2, kAviationMagazine = 3;
constexpr std::uint16_t kAirToAir = 1, kStrike = 2, kAsw = 3;
constexpr std::uint16_t kHangar = 1, kRunway = 2, kHeloPad = 3;
constexpr std::uint16_t kDestroyer = 1, kCarrier = 2;
constexpr std::uint16_t kDieselSub = 1;
constexpr std::uint16_t kFighter = 1, kHelicopter = 2;
constexpr std::uint16_t kAirfield = 1, kBunker = 2;
constexpr std::uint16_t kAirBase = 1;
constexpr std::uint16_t kNorthland = 1, kSouthland = 2;
// Aircraft and weapons in flight.
constexpr std::uint16_t kMine = 11, kDecoy = 12, kBuddyStore = 13, kSensorPod = 14, kFerryTank = 15, kAirGun = 16;
constexpr std::uint16_t kRecBuddyStore = 13, kRecSensorPod = 14, kRecFerryTanks = 15, kRecAirGun = 16, kRecDropTanks = 17;
constexpr std::uint16_t kGunOnly = 4, kTanker = 5, kFerry = 6, kRecon = 7;
constexpr std::uint16_t kGunPod = 6;
constexpr std::uint16_t kVtol = 3;
// Records for the ship and submarine builders' cases (ids from 20 on).
constexpr std::uint16_t kOverfillMount = 20, kTightMount = 21;
constexpr std::uint16_t kRecOverfillSsm = 20, kRecOverfillShells = 21, kRecFivePairs = 22;
constexpr std::uint16_t kCommRadioA = 20, kCommBroadcast = 21, kCommRadioB = 22;
constexpr std::uint16_t kRangelessRadar = 20, kActiveOnlySonar = 21, kTowedArray = 22, kRadarSuite = 23;
constexpr std::uint16_t kSuiteMount = 22;
constexpr std::uint16_t kEmptyBattery = 20;
constexpr std::uint16_t kTestFrigate = 20;
constexpr std::uint16_t kNuclearSub = 20, kDryNuclearSub = 21;
// Sensor and comm kinds the detection tests use (AddSensorFixtureRecords; ids from 40 on).
constexpr std::uint16_t kPhasedArrayRadar = 40, kInfrared = 41, kLaserDesignator = 42, kMad = 43, kSemiActiveSeeker = 44,
                        kTowedArraySonar = 45, kRangingSonar = 46, kActiveVds = 47, kPassiveVds = 48;
// Attack cases (AddAttackFixtureRecords; ids from 60 on).
constexpr std::uint16_t kPlainHydrophone = 60, kDirectionalHydrophone = 61, kPingerSonar = 62;
constexpr std::uint16_t kPlainBuoy = 60, kDirectionalBuoy = 61, kActiveBuoy = 62;
constexpr std::uint16_t kHfRadio = 40, kUhfRadio = 41, kLink16 = 42, kBroadcast = 43;
// An anti-radiation missile (passive seeker), a semi-active SAM with the rail's illuminator, an aircraft's
// bomb rack, a frigate carrying the first two and an aircraft carrying the rack (AddAttackFixtureRecords).
constexpr std::uint16_t kArmSeeker = 63, kIlluminator = 64;
constexpr std::uint16_t kArm = 63, kSemiActiveSam = 64;
constexpr std::uint16_t kRecArm = 60, kRecSemiActiveSam = 61, kRecRackBombs = 62;
constexpr std::uint16_t kArmLauncher = 60, kSemiActiveRail = 61, kBombRack = 62;
constexpr std::uint16_t kArmFrigate = 60;
constexpr std::uint16_t kRackBomber = 60;
// Weapon runs (AddWeaponRunFixtureRecords; ids from 80 on).
constexpr std::uint16_t kDepthChargeWarhead = 80, kEnhancedWarhead = 81;
constexpr std::uint16_t kStraightTorpedo = 80, kWakeTorpedo = 81, kDepthCharge = 82, kPatternTorpedo = 83;
// Targets of the damage cases: an armour-2 cruiser, a shock-resistant frigate, an unarmoured 1,200-point
// ship with a gun and a SAM launcher, and an airstrip that is only a runway.
constexpr std::uint16_t kArmouredCruiser = 80, kShockFrigate = 81, kBigTarget = 82;
constexpr std::uint16_t kAirstrip = 80;
// Logistics (AddLogisticsFixtureRecords; ids from 100 on).
constexpr std::uint16_t kOiler = 100, kRigReceiver = 101;
// Air operations (AddAirOperationsFixtureRecords; ids from 110 on).
constexpr std::uint16_t kCatapult = 110, kElevator = 111;
constexpr std::uint16_t kDeckCarrier = 110;
constexpr std::uint16_t kLandFighter = 110;
constexpr std::uint16_t kTwinFieldBase = 110;
// The sample's own (AddSampleFixtureRecords; ids from 120 on).
constexpr std::uint16_t kAttackBoat = 120;
constexpr std::uint16_t kAam = 120;
constexpr std::uint16_t kBuoyHydrophone = 120;
/// The helicopters' own sonar, lowered on a cable while they hover.
constexpr std::uint16_t kDippingSonar = 121;
constexpr std::uint16_t kBombWarhead = 120;
constexpr std::uint16_t kPatrolFrigate = 121;
/// The boats' own torpedo: shorter-ranged than the ships' lightweight one, from bow tubes.
constexpr std::uint16_t kBoatTorpedo = 121, kRecBoatTorpedo = 121, kRecBoatTorpedoReloads = 122, kBowTubes = 121;
}  // namespace id

/// Empties every database list, the cross references and the dialog lists.
void ResetAnnexes();
/// Resets, then fills the lists with the fixture database.
void FillFixtureAnnexes();
/// The aircraft-and-weapons records (a mine, a decoy, stores, a VTOL aircraft and its loadouts); part of
/// the fixture database.
void AddAircraftFixtureRecords();
/// Adds the ship and submarine builders' records to the filled fixture: overfilled and tight mounts,
/// three comms (the second broadcast-only), a radar with no stored range, a frigate of damage
/// capacity 450 and two nuclear boats (one with an empty battery). Kept out of FillFixtureAnnexes so
/// the database's own counts stay as they are.
void AddShipFixtureRecords();
/// Adds the attack cases' records to the filled fixture: three sonobuoys whose last sensor is a plain
/// hydrophone (kind 5), a directional one (kind 5 with bearing information) and an active-only sonar
/// (kind 17).
void AddAttackFixtureRecords();
/// Adds the weapon-run records to the filled fixture: a straight-running and a wake-following torpedo
/// without seekers, a torpedo that searches in a pattern, a depth charge (area warhead 0.5 nm) and an
/// enhanced-conventional warhead; and the damage cases' targets: a cruiser of general armour 2 (300
/// points), a shock-resistant frigate (240), a 1,200-point ship without armour carrying a gun and a
/// SAM launcher, and an airstrip of one runway (300 points, armour 1).
void AddWeaponRunFixtureRecords();
/// Adds the replenishment ships to the filled fixture: an oiler (rigs astern and to both sides out,
/// replenishment rigs to both sides, "Fuel Transfer Rate" 3, ship and aviation fuel, a SAM magazine)
/// and a destroyer that takes fuel astern and to either side and replenishment from either side.
void AddLogisticsFixtureRecords();
/// Adds the air-operations records to the filled fixture: a catapult and an elevator, a carrier with
/// runway, catapult, elevator and hangar, a fixed-wing fighter that is not carrier capable and a base
/// with two airfields.
void AddAirOperationsFixtureRecords();
/// The sample database on top of the filled fixture: the replenishment ships and a nuclear attack boat
/// (the diesel boat's sensors, weapons and signatures on a nuclear plant, deeper).
void AddSampleFixtureRecords();
/// The sample's battle on the records above: sensors with the detection figures and descriptions the
/// database checks ask for, an air-to-air missile for the fighters, aircraft sized for their runways,
/// aviation magazines marked, a carrier that keeps the group's speed and a sonobuoy that hears. Part of
/// AddSampleFixtureRecords.
void ShapeSampleBattleRecords();
/// Makes the fixture's air-to-air missile (kSam) a real one, as air-combat scenarios need: warheads
/// classified as a database load does (else every attack is a fateless miss), a motor that lasts its 90 nm
/// launch range (the fixture's rocket fuel burns a minute, 15 nm), a radar seeker that finds aircraft, and a
/// mid-course link to its shooter, which keeps the seeker on the shooter's target rather than the wingman
/// beside it (a channel of the fighter's radio for each missile in the air: the fixture's four leave the
/// last of a salvo unlinked, free to take a friend). Kept out of the fixture so its records stay as they are.
void MakeAirToAirMissileLive();
/// Adds `count` records nothing refers to, fuel tanks then warheads (ids from 1,000 on, at most 64,000
/// in each list): a database big enough that reading it takes a while.
void AddBulkFixtureRecords(std::uint32_t count);
/// Writes the lists as they are now as the seventeen .dat files into `folder` (ends with '/').
bool WriteAnnexFolder(const std::string& folder);
/// A new empty folder under the system temp folder; the path ends with '/'.
std::string MakeTempFolder(const std::string& tag);
/// Removes a folder made by MakeTempFolder.
void RemoveFolder(const std::string& folder);
/// The bytes of a file (empty when missing).
std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);

}  // namespace annexdata
