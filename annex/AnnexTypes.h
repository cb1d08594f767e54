#pragma once
// Codes stored in database records and shared with the unit model.
#include <cstdint>

enum class ShipType : std::uint32_t { None = 0, SurfaceCombatant = 1, Merchant = 2, Carrier = 3, Amphibious = 4, Auxiliary = 5 };
constexpr std::uint32_t kMaxShipType = 5;

enum class ArmorLevel : std::uint32_t { None = 0, Light = 1, Medium = 2, Heavy = 3, Special = 4 };
constexpr std::uint32_t kMaxArmorLevel = 4;

/// One value, not a bit set.
enum class WeaponType : std::uint32_t {
    None = 0, Missile = 1, Bomb = 2, Rocket = 4, Gun = 8, Torpedo = 16, DepthCharge = 32, AswContact = 64,
    SensorPod = 128, Sonobuoy = 256, DropTank = 512, FerryTank = 1024, Decoy = 2048, Mine = 4096, BuddyStore = 8192,
};
bool IsKnownWeaponType(std::uint32_t value);

/// TargetType bits: legal targets of a weapon and the category of a target.
enum TargetType : std::uint32_t {
    kTargetSurface = 0x1, kTargetSubmarine = 0x2, kTargetAircraft = 0x4, kTargetMissile = 0x8, kTargetRadar = 0x10,
    kTargetRunway = 0x20, kTargetLandStructure = 0x40, kTargetHardenedStructure = 0x80, kTargetSoft = 0x100,
    kTargetHardened = 0x200, kTargetBase = 0x400, kTargetTorpedo = 0x800, kTargetMine = 0x1000,
    kTargetAirToAirMissile = 0x2000,
};

/// DamageKind bits of a warhead (usually one bit, possibly the cluster bit with one other).
enum DamageKind : std::uint32_t {
    kDamageSensor = 0x1, kDamageWeapon = 0x2, kDamageDepthCharge = 0x4, kDamageFragmentation = 0x8,
    kDamageTorpedo = 0x10, kDamageHighExplosive = 0x20, kDamageArmorPiercing = 0x40, kDamageHeat = 0x80,
    kDamageFire = 0x200, kDamageCluster = 0x800, kDamageNuclearAir = 0x1000, kDamageNuclearSurface = 0x2000,
    kDamageNuclearSub = 0x4000, kDamageEnhancedConventional = 0x8000,
};

enum class SensorType : std::uint32_t {
    None = 0, Radar = 1, Visual = 2, Infrared = 3, PassiveSonar = 4, ActivePassiveSonar = 5, Esm = 6, Ecm = 7,
    Illuminator = 8, Mad = 9, RadarSuite = 10, SonarSuite = 11, RangingSonar = 12, ActiveVds = 13,
    PassiveVds = 14, TowedArray = 15, LaserDesignator = 16, ActiveOnlySonar = 17,
};
constexpr std::uint32_t kMaxSensorType = 17;

/// Highest CommType code (7 is unused but read as stored).
constexpr std::uint16_t kMaxCommType = 40;

/// Engine kinds of a propulsion plant: one value each.
enum class PropulsionKind : std::uint32_t {
    None = 0, Electric = 1, AirIndependent = 2, Diesel = 4, GasTurbine = 8, Steam = 16, Nuclear = 32, Rocket = 64,
    Turboprop = 128, Turbojet = 256, HelicopterTurboshaft = 1024, MissileCoast = 2048, TorpedoEngine = 4096,
    Turbofan = 8192,
};
bool IsKnownPropulsionKind(std::uint32_t value);

enum class FuelKind : std::uint32_t {
    None = 0, Diesel = 1, Gas = 2, Oil = 3, Battery = 4, AirIndependent = 5, Rocket = 6, Aviation = 7,
    WeaponCoast = 8, Torpedo = 9,
};
constexpr std::uint32_t kMaxFuelKind = 9;

enum class AirFacilityType : std::uint32_t {
    None = 0, Runway = 1, RunwayArrester = 2, Pad = 3, PadHaulDown = 4, Hangar = 5, Catapult = 6, Elevator = 7,
    OpenParking = 8,
};
constexpr std::uint32_t kMaxAirFacilityType = 8;

/// AircraftSize bits (low byte of an air facility's size-and-capacity word).
enum AircraftSize : std::uint8_t {
    kSizeSmallHelo = 0x1, kSizeMediumHelo = 0x2, kSizeLargeHeloVtol = 0x4, kSizeStol = 0x8, kSizeSmallAircraft = 0x10,
    kSizeMediumAircraft = 0x20, kSizeLargeAircraft = 0x40, kSizeVeryLargeAircraft = 0x80,
};

/// Plane flags that the records and the unit model test by name.
enum PlaneFlags : std::uint32_t {
    kPlaneCarrierCapable = 0x100000,
    kPlaneIsHelicopter = 0x20000000,
    kPlaneUnitOnly = 0x40000000,  ///< set on units only, never stored
};

/// Weapon flags the database itself uses.
enum WeaponFlags : std::uint32_t {
    kWeaponLevelCruise = 0x8,
    kWeaponClassConventional = 0x40000000,  ///< derived after loading: explosive payload
    kWeaponClassSpecial = 0x80000000,       ///< derived after loading: payload of other kinds
};

/// Mount flags.
enum MountFlags : std::uint32_t {
    kMountOldAviationBit = 0x1,  ///< old position of kMountAviation, moved on reading
    kMountAutonomous = 0x4,
    kMountAviation = 0x8,
};
