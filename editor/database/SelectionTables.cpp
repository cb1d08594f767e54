/*
 * Holds the vocabulary of the editor's lists as constant arrays of text and value, and hands each
 * array out as a read-only span. The arrays are private to an unnamed namespace, so other code
 * reaches them through the accessor functions at the end. The values are either plain codes,
 * compared for equality, or single bits, tested against a mask. Several tables are not in order of
 * value, so a row has to be found by its value and not by its position.
 */
#include "editor/database/SelectionTables.h"

namespace {

// The shift works on an unsigned 32-bit one, so Bit(31) is 0x80000000 and not a negative number. n
// must stay within 0 to 31; in these constexpr tables a larger one fails to compile.
constexpr std::uint32_t Bit(int n) { return std::uint32_t{1} << n; }

// Plain codes, out of number order: 17 stands between 5 and 12. Code 12 has two texts, so a lookup
// from value to text that stops at the first match gives "Ranging Sonar".
constexpr EnumRow kSensorTypes[] = {
    {"None", 0}, {"Radar", 1}, {"Visual", 2}, {"Infrared", 3}, {"Passive Sonar", 4},
    {"Active/Passive Sonar", 5}, {"Active-Only Sonar", 17}, {"Ranging Sonar", 12}, {"ESM", 6}, {"ECM", 7},
    {"Semi-Active", 8}, {"MAD", 9}, {"Radar Suite", 10}, {"Sonar Suite", 11}, {"Ranging Array Sonar", 12},
    {"Active VDS", 13}, {"Passive VDS", 14}, {"Towed Array Sonar", 15}, {"Laser Designator", 16},
};

// The rows run clockwise from the bow, but the bits do not: starboard has 1, 2, 4, 8 and port has
// 16, 32, 64, 128, both counted from bow to stern. Each bit covers 45 degrees, so the fifth row,
// 128, is 180 to 225.
constexpr EnumRow kMountArcs[] = {
    {"Starboard Bow", 1}, {"Starboard Midship Forward", 2}, {"Starboard Midship Aft", 4}, {"Starboard Stern", 8},
    {"Port Stern", 128}, {"Port Midship Aft", 64}, {"Port Midship Forward", 32}, {"Port Bow", 16},
};

// There is no row for 0 or 7, so a record with either code opens the list with nothing selected.
constexpr EnumRow kCommTypes[] = {
    {"Radio", 8}, {"ELF link", 1}, {"Type 75 Sonobuoy Link", 2}, {"BM Sonobuoy Link", 3},
    {"RGB Sonobuoy Link", 4}, {"French Sonobuoy Link", 5}, {"NATO Sonobuoy Link", 6}, {"Visual Comm", 9},
    {"Laser Comm", 10}, {"Commercial SATCOMM", 11}, {"A346Z Datalink", 12}, {"Walleye Datalink", 13},
    {"GBU-15 Datalink", 14}, {"APD-15 Datalink", 15}, {"Missile Gudance Link", 16}, {"LAMPS Datalink", 17},
    {"Punch Bowl SATCOMM", 18}, {"Syracuse SATCOMM", 19}, {"TERMA Datalink", 20}, {"Link W", 21},
    {"Link 4", 22}, {"Link 10", 23}, {"Link 11", 24}, {"Link 16", 25}, {"PEAB TDMA Datalink", 26},
    {"Big Ball SATCOMM", 27}, {"Link Y", 28}, {"Link Z", 29}, {"Skynet SATCOMM", 30}, {"DSCS SATCOMM", 31},
    {"FLTSATCOMM", 32}, {"Have Quick", 33}, {"AKT-22 Datalink", 34}, {"MILSTAR SATCOMM", 35},
    {"SSIXS SATCOMM", 36}, {"Link 14", 37}, {"One-Way Wire Guidance", 38}, {"Two-Way Wire Guidance", 39},
    {"Land line", 40},
};

// Each value but 0 is one bit, and any common bit marks a row: mask 0x2004 marks both "Diesel"
// (0x4) and "Turbofan" (0x2000). "None" has no bit to share, so even mask 0 does not mark it.
constexpr EnumRow kPropulsionTypes[] = {
    {"None", 0}, {"Electric", 0x1}, {"Air-Independent", 0x2}, {"Diesel", 0x4}, {"Gas Turbine", 0x8},
    {"Steam", 0x10}, {"Nuclear", 0x20}, {"Rocket", 0x40}, {"Turboprop", 0x80}, {"Turbojet", Bit(8)},
    {"Turbofan", Bit(13)}, {"Missile Coast", Bit(11)}, {"Helo Turboshaft", Bit(10)}, {"Torpedo Engine", Bit(12)},
};

constexpr EnumRow kShipTypes[] = {
    {"None", 0}, {"Surface Combatant", 1}, {"Merchant", 2}, {"Carrier", 3}, {"Amphibious", 4}, {"Auxiliary", 5},
};

constexpr EnumRow kArmourClasses[] = {{"None", 0}, {"Light", 1}, {"Medium", 2}, {"Heavy", 3}, {"Special", 4}};

// The values are single bits, yet ListWeaponTypes compares for equality: 0x8 selects "Gun", 0
// selects "No Weapon", and a combined value such as 0x9 selects no row.
constexpr EnumRow kWeaponTypes[] = {
    {"No Weapon", 0}, {"Missile", 0x1}, {"Bomb", 0x2}, {"Rocket", 0x4}, {"Gun", 0x8}, {"Torpedo", 0x10},
    {"Depth Charge", 0x20}, {"ASW Contact", 0x40}, {"Sensor Pod", 0x80}, {"Sonobuoy", Bit(8)},
    {"Drop Tank", Bit(9)}, {"Ferry tank", Bit(10)}, {"Decoy", Bit(11)}, {"Mine", Bit(12)}, {"Buddy Store", Bit(13)},
};

// Used as a mask, so "Not a Target" is not marked even for 0. Mask 0x2800 (bits 13 and 11) marks
// three rows: "Air-to-Air Missile", "Torpedo" and "AAM".
constexpr EnumRow kTargetTypes[] = {
    {"Not a Target", 0}, {"Surface Vessel", 0x1}, {"Submarine", 0x2}, {"Aircraft", 0x4}, {"Missile", 0x8},
    {"Air-to-Air Missile", Bit(13)}, {"Torpedo", Bit(11)}, {"Radar", 0x10}, {"Runway", 0x20},
    {"Land Structure", 0x40}, {"Hardened Structure", 0x80}, {"Soft Target", Bit(8)}, {"Hardened Target", Bit(9)},
    {"Base", Bit(10)}, {"Mine", Bit(12)}, {"AAM", Bit(13)},
};

// Each value is a sum of kMountArcs bits. 23 is 16 + 4 + 2 + 1, the port bow plus the starboard
// sectors from 000 to 135, hence 315 - 135. The blanks pad the texts to one width, so a new row
// needs the same padding.
constexpr EnumRow kNamedArcs[] = {
    {"SWF  ( 315 - 135 )   ", 23},  {"SWF  ( 315 - 090 )   ", 19},  {"SF   ( 000 - 090 )   ", 3},
    {"S    ( 045 - 135 )   ", 6},   {"SEF  ( 000 - 135 )   ", 7},   {"SS   ( 000 - 180 )   ", 15},
    {"SA   ( 090 - 180 )   ", 12},  {"SEA  ( 045 - 180 )   ", 14},  {"SWA  ( 090 - 225 )   ", 140},
    {"SWA  ( 045 - 225 )   ", 142}, {"PWA  ( 135 - 315 )   ", 232}, {"PWA  ( 135 - 270 )   ", 200},
    {"PEA  ( 180 - 315 )   ", 224}, {"PA   ( 180 - 270 )   ", 192}, {"PS   ( 180 - 360 )   ", 240},
    {"PEF  ( 225 - 045 )   ", 112}, {"P    ( 225 - 315 )   ", 96},  {"PF   ( 270 - 360 )   ", 48},
    {"PWF  ( 270 - 045 )   ", 49},  {"PWF  ( 225 - 045 )   ", 113}, {"FWDN ( 315 - 045 )   ", 17},
    {"FWD  ( 270 - 090 )   ", 51},  {"BOW  ( 225 - 135 )   ", 119}, {"P&S  (45-135,225-315)", 102},
    {"STRN ( 045 - 315 )   ", 238}, {"AFT  ( 090 - 270 )   ", 204}, {"AFTN ( 135 - 225 )   ", 136},
    {"360  ( 000 - 000 )   ", 255},
};

// The same bits in the same order as kMountArcs, for masks that kNamedArcs lacks. Mask 5 has no
// named row and breaks down into "SB" (1) and "SMA" (4).
constexpr EnumRow kArcBits[] = {
    {"SB", 1}, {"SMF", 2}, {"SMA", 4}, {"SS", 8}, {"PS", 128}, {"PMA", 64}, {"PMF", 32}, {"PB", 16},
};

// Bits 5, 9, 10 and 11 have no row, so a list built from this table does not show them when a mask
// has them set.
constexpr EnumRow kCommFlags[] = {
    {"Broadcast", 0x1}, {"Secure", 0x2}, {"Receive Only", 0x4}, {"Send Only", 0x8}, {"LOS Limited", 0x10},
    {"2-Channel (DIFAR/DICSAS)", 0x40}, {"8/3 Channel (CAMBS)", 0x80}, {"4-Channel (Barra 4 Beam)", Bit(8)},
    {"8-Channel (Barra 12 Beam)", Bit(8)}, {"ELF Radio", Bit(12)}, {"VLF Radio", Bit(13)}, {"LF Radio", Bit(14)},
    {"MF Radio", Bit(15)}, {"HF Radio", Bit(16)}, {"VHF Radio", Bit(17)}, {"UHF Radio", Bit(18)},
    {"SHF Radio", Bit(19)},
};

constexpr EnumRow kFacilityFlags[] = {{"NONE", 0}, {"Autonomous", 0x4}};
constexpr EnumRow kLoadoutFlags[] = {{"NONE", 0}, {"Aviation/UNREP Magazine", 0x8}};
constexpr EnumRow kMagazineFlags[] = {{"Aviation/UNREP Magazine", 0x8}};
constexpr EnumRow kMountFlags[] = {{"Autonomous", 0x4}};

// Rows are grouped by subject and not by bit: "Is a Helicopter" comes first but is bit 29. Bits
// 23, 30 and 31 have no row.
constexpr EnumRow kAircraftFlags[] = {
    {"Is a Helicopter", Bit(29)}, {"AERIAL REFUEL", 0}, {"Probe Refuelling", 0x1}, {"Centerline Drogue", 0x2},
    {"Wing Drogues", 0x4}, {"Boom Refuelling", 0x8}, {"Centerline Boom", 0x10}, {"TERRAIN AVOIDANCE", 0},
    {"Terrain Avoidance", 0x20}, {"Terrain Following", 0x40}, {"BOMBSIGHT", 0}, {"Basic Bombsight", 0x80},
    {"Ballistic Bombsight", Bit(8)}, {"Computing Bombsight", Bit(9)}, {"Advanced Bombsight", Bit(10)},
    {"RUNWAY LENGTH", 0}, {"Small Helo Pad", Bit(11)}, {"Medium Helo Pad", Bit(12)}, {"Large Helo Pad", Bit(13)},
    {"VTOL Aircraft", Bit(14)}, {"STOL Runway", Bit(15)}, {"Small Runway", Bit(16)}, {"Medium Runway", Bit(17)},
    {"Large Runway", Bit(18)}, {"Very Large Runway", Bit(19)}, {"MISCELLANEOUS", 0}, {"Carrier Capable", Bit(20)},
    {"HIFR Capable", Bit(21)}, {"Fly-by-Wire", Bit(22)}, {"Blip Enhance", Bit(28)}, {"PLANE SIZE", 0},
    {"Small Aircraft", Bit(24)}, {"Medium Aircraft", Bit(25)}, {"Large Aircraft", Bit(26)},
    {"Very Large Aircraft", Bit(27)},
};

constexpr EnumRow kSensorCapabilities[] = {
    {"Surface Search", 0x1}, {"Air Search", 0x2}, {"Air Intercept", 0x4}, {"Airborne LD/SD", Bit(10)},
    {"Sub Search", 0x8}, {"Range Information", 0x10}, {"Bearing Information", 0x20},
    {"Altitude Information", 0x40}, {"IFF Information", 0x80}, {"Classification", Bit(8)},
    {"Backscatter", Bit(9)}, {"Narrowband Sonar", Bit(11)},
};

constexpr EnumRow kSensorEmissionKinds[] = {
    {"Pulse Radar", 0x1}, {"Pulse-Doppler", 0x2}, {"Continuous Wave", 0x4}, {"FM Continuous Wave", 0x8},
    {"Frequency Agile", 0x10}, {"Frequency Diversity", 0x20}, {"Pulse Compression", 0x40},
    {"Phased Array Radar", 0x80},
};

// The rows use up bits 0 to 31, so this mask is full and cannot take another flag. The x 1, x 2
// and x 4 rows are separate bits and not a count: "Refuel to Port Out x 2" is 0x20 and "x 4" is
// 0x40.
constexpr EnumRow kShipFlags1[] = {
    {"REFUEL ASTERN", 0}, {"Refuel Astern Out x 1", 0x1}, {"Refuel Astern Out x 2", 0x2},
    {"Refuel Astern In x 1", 0x4}, {"Refuel Astern In x 2", 0x8}, {"REFUEL TO PORT", 0},
    {"Refuel to Port Out x 1", 0x10}, {"Refuel to Port Out x 2", 0x20}, {"Refuel to Port Out x 4", 0x40},
    {"REFUEL TO STARBOARD", 0}, {"Refuel to Starboard x 1", 0x80}, {"Refuel to Starboard x 2", Bit(8)},
    {"Refuel to Starboard x 4", Bit(9)}, {"REFUEL FROM PORT", 0}, {"Refuel from Port x 1", Bit(10)},
    {"Refuel from Port x 2", Bit(11)}, {"Refuel from Port x 4", Bit(12)}, {"REFUEL FROM STARBOARD", 0},
    {"Refuel from Starboard x 1", Bit(13)}, {"Refuel from Starboard x 2", Bit(14)},
    {"Refuel from Starboard x 4", Bit(15)}, {"REPLENISH TO PORT", 0}, {"Replenish to Port x 1", Bit(16)},
    {"Replenish to Port x 2", Bit(17)}, {"Replenish to Port x 4", Bit(18)}, {"REPLENISH TO STARBOARD", 0},
    {"Replenish to Starboard x 1", Bit(19)}, {"Replenish to Starboard x 2", Bit(20)},
    {"Replenish to Starboard x 4", Bit(21)}, {"REPLENISH FROM PORT", 0}, {"Replenish from Port x 1", Bit(22)},
    {"Replenish from Port x 2", Bit(23)}, {"Replenish from Port x 4", Bit(24)}, {"REPLENISH FROM STARBOARD", 0},
    {"Replenish from Starboard x 1", Bit(25)}, {"Replenish from Starboard x 2", Bit(26)},
    {"Replenish from Starboard x 4", Bit(27)}, {"MISCELLANEOUS", 0}, {"Passive or Single Stabilizers", Bit(28)},
    {"Dual or Triple Stabilizers", Bit(29)}, {"Nuclear Shock Resistant", Bit(30)},
    {"Helo in-flight refuel capable", Bit(31)},
};

// A separate mask, numbered from bit 0 again: 0x1 means something else here than in kShipFlags1,
// so the two masks must not be swapped.
constexpr EnumRow kShipFlags2[] = {
    {"Civilian Construction Standards", 0x1}, {"Aviation Vessel", 0x2}, {"Aluminium Superstructure", 0x4},
};

constexpr EnumRow kSubFlags[] = {
    {"Anechoic Coating", 0x1}, {"Nonmagnetic Hull", 0x2}, {"Double Hull", 0x4}, {"Shock Resistant", 0x8},
    {"No Launch Transient", 0x10}, {"Shrouded Propulsor", 0x20}, {"Advanced Propulsor", 0x40}, {"Snorkel", 0x80},
};

// Bits 0 to 23 have one row each, but the second row is bit 13 and bit 15 stands before bit 14.
constexpr EnumRow kWeaponFlags[] = {
    {"Illuminate At Launch", 0x1}, {"Terminal Illumination", Bit(13)}, {"Local Control Possible", 0x2},
    {"No Diving Target Mod", 0x4}, {"Level Cruise Flight", 0x8}, {"Limited to Mount Arc", 0x10},
    {"ARM Loiter Capability", 0x20}, {"ARM Tunable in Flight", 0x40}, {"Stern Chase AAM", 0x80},
    {"Rear-Aspect AAM", Bit(8)}, {"All-Aspect AAM", Bit(9)}, {"Dogfight AAM", Bit(10)},
    {"ARM Target Memory", Bit(11)}, {"Home On Jam", Bit(12)}, {"Search Pattern", Bit(15)},
    {"Capable vs. Seaskimmers", Bit(14)}, {"Drive-Through Logic", Bit(16)}, {"Bearing-Only Launch", Bit(17)},
    {"Wake-Following Torpedo", Bit(18)}, {"Straight-Runnning Torpedo", Bit(19)},
    {"Aircraft Primary AAW Gun", Bit(20)}, {"Aircraft Primary AS Gun", Bit(21)},
    {"Aircraft Load Override", Bit(22)}, {"Target Alt Limits Relative", Bit(23)},
};

}  // namespace

namespace editortables {

// The arrays have static storage, so a returned span stays valid for the whole run. Its length
// follows the array, but BuildFlagList shows just the first rows its count asks for, so a fixed
// count must grow with the table.
std::span<const EnumRow> SensorTypes() { return kSensorTypes; }
std::span<const EnumRow> MountArcs() { return kMountArcs; }
std::span<const EnumRow> CommTypes() { return kCommTypes; }
std::span<const EnumRow> PropulsionTypes() { return kPropulsionTypes; }
std::span<const EnumRow> ShipTypes() { return kShipTypes; }
std::span<const EnumRow> ArmourClasses() { return kArmourClasses; }
std::span<const EnumRow> WeaponTypes() { return kWeaponTypes; }
std::span<const EnumRow> TargetTypes() { return kTargetTypes; }
std::span<const EnumRow> NamedArcs() { return kNamedArcs; }
std::span<const EnumRow> ArcBits() { return kArcBits; }
std::span<const EnumRow> CommFlags() { return kCommFlags; }
std::span<const EnumRow> FacilityFlags() { return kFacilityFlags; }
std::span<const EnumRow> LoadoutFlags() { return kLoadoutFlags; }
std::span<const EnumRow> MagazineFlags() { return kMagazineFlags; }
std::span<const EnumRow> MountFlags() { return kMountFlags; }
std::span<const EnumRow> AircraftFlags() { return kAircraftFlags; }
std::span<const EnumRow> SensorCapabilities() { return kSensorCapabilities; }
std::span<const EnumRow> SensorEmissionKinds() { return kSensorEmissionKinds; }
std::span<const EnumRow> ShipFlags1() { return kShipFlags1; }
std::span<const EnumRow> ShipFlags2() { return kShipFlags2; }
std::span<const EnumRow> SubFlags() { return kSubFlags; }
std::span<const EnumRow> WeaponFlags() { return kWeaponFlags; }

}  // namespace editortables
