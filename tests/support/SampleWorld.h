#pragma once
// The sample scenario the game starts on (tools/play) and the screen and run tests open: two hostile
// sides on the CARIB map section of the map data, built from the sample database (the fixture platform
// database of ProgramTestData): a Blue surface group in formation (a carrier and two destroyers) with
// a path east, a Blue air base on Jamaica with parked aircraft, a Red diesel submarine on patrol, a Red airfield
// with parked fighters and helicopters and a fighter in the air on its patrol path, a Blue oiler hove to
// south-east of the group with a destroyer on its way to it for fuel, a Blue destroyer on picket west of
// Jamaica on a second Blue network, a third side (Green, the computer's, hostile to Blue and neutral to
// Red) with a nuclear submarine on patrol in the south-east,
// each side's threat zones and reference points, data-link networks, Blue's hostile contact on the boat
// with its uncertainty area, a weather grid over the section, and the end of the game. Written
// with the editors' save form. Later features add their units and orders here, so the sample always
// shows what the game can do.
#include <cstdint>
#include <string>

struct BattlesetFile;

namespace sample {

// Unit ids of the sample scenario.
constexpr std::uint16_t kCarrier = 1, kDestroyerNorth = 2, kDestroyerSouth = 3, kSurfaceGroup = 10;
constexpr std::uint16_t kSubmarine = 20, kAirfield = 30, kPatrol = 31;
/// Blue's air base on Jamaica, with parked fighters and helicopters ready on no mission.
constexpr std::uint16_t kBlueAirfield = 32;
/// Blue's oiler, hove to south-east of the group, and the destroyer sent to it for fuel at the start.
constexpr std::uint16_t kOiler = 4, kOilerCustomer = 5;
/// The picket destroyer west of Jamaica, alone on Blue's second network.
constexpr std::uint16_t kPicket = 6;
/// Green's nuclear submarine.
constexpr std::uint16_t kNuclearBoat = 21;
constexpr std::uint16_t kBlueNetwork = 2, kRedNetwork = 3, kBluePicketNetwork = 4, kGreenNetwork = 5;
constexpr std::uint16_t kBlue = 1, kRed = 2, kGreen = 3;
/// The carrier's strike pair (its third aircraft entry) and when it launches as an air group.
constexpr std::uint16_t kStrikePairEntry = 3;
constexpr std::uint32_t kStrikePairLaunch = 900;
/// The carrier's two fighters of the barrier patrol between the group and Puerto Rico (its fourth entry).
constexpr std::uint16_t kBarrierEntry = 4;
/// Where the battle is: the group's start (latitude, longitude in degrees), the last point of its path,
/// inside the Mona box Blue must hold (north-west and south-east corners), Red's boat ahead
/// of the group, twenty miles along its track, and Green's boat in the approaches to the passage.
constexpr double kGroupStart[2] = {16.8, -69.6};
constexpr double kMonaPoint[2] = {17.9, -67.8};
constexpr double kMonaBox[2][2] = {{18.5, -68.3}, {17.5, -67.3}};
constexpr double kBoatStart[2] = {17.0, -69.25};
constexpr double kGreenStart[2] = {17.3, -68.4};
/// Red's ship strike on the carrier: the field's strike pair (entry 2), starting after this many game
/// seconds; it reaches the group some twenty minutes later.
constexpr std::uint16_t kRedStrikeEntry = 2;
constexpr std::uint32_t kRedStrikeDelay = 3600;
/// The game starts on 14 June 1991 at this hour (UTC), seven in the morning in the passage.
constexpr std::uint8_t kStartHourUtc = 11;
/// Radius of the uncertainty area of Blue's contact on the Red boat (1/4096 nautical mile).
constexpr std::int32_t kContactAreaRadius = 4096 * 45;
/// Blue's start report on the boat: heard in each of the 30 minutes before the two just past.
constexpr std::uint32_t kBoatHeardBeforeStart = 0xFFFFFFFCu;

/// The staff's first report to Blue, a few game seconds in (a unit-status alert, category 0x10).
inline constexpr const char* kStaffReport = "Staff: Red submarine reported near the carrier group.";
inline constexpr std::uint32_t kStaffReportTime = 3;

struct Options {
    std::string name = "Sample";
    /// Game second at which the TimesUpEvent ends the game.
    std::uint32_t endTime = 2 * 3600;
};

/// The demo overlay beside the sample (shown with -Z in the hidden overlay mode): harbours as points,
/// a shipping lane as an arc and an exercise area as a polygon, each in its own map colour entry.
constexpr int kHarbourColour = 37, kLaneColour = 22, kExerciseColour = 38;
/// The exercise area's corners, longitude and latitude in degrees (closed back to the first).
constexpr double kExerciseArea[][2] = {{-76.0, 16.6}, {-74.5, 16.6}, {-74.5, 17.4}, {-76.0, 17.4}, {-76.0, 16.6}};
/// Writes the three shapefile triples into the scenario folder; false when one could not be written.
bool WriteSampleOverlay(const std::string& scenarioFolder);

/// The main map's range rings in the sample: weapon reach against surface and air targets, the sonars
/// with their convergence zones.
constexpr std::uint32_t kMapRangeRings = 0x01 | 0x04 | 0x20;
/// The map window's configuration keys the sample's program folder holds: relief, unit labels, wind,
/// the extent text, a 5-degree grid and the range rings.
std::string MapIniKeys();

/// The staff alerts that open a box in the sample's program folder: contact reports (0x4) and their
/// classification (0x8); the routine ones go to the message log only.
constexpr std::uint16_t kSampleStaffBoxes = 0x4 | 0x8;
/// "ExecutiveOfficerBoxAppears" with those categories.
std::string StaffIniKeys();

/// The configuration a player's sample folder holds beyond the defaults (orvanel_sample_data, which
/// tools/play runs): recording on, the map's keys and the staff boxes above; with sound on.
std::string PlayerIniKeys();
constexpr int kPlayerSound = 5;

/// The folder the build's map data tool writes (CARIB.map and the WORLD tile files).
std::string DefaultMapDataFolder();

/// Writes `<scenarioFolder><name>.SCN` (folder ends with '/') and copies the tile files the CARIB
/// section names into it from `mapDataFolder`. Fills the sample database while writing and leaves the
/// lists empty and no session current afterwards. Answers the scenario's path; empty with the reason in
/// `error` on failure.
std::string WriteSampleScenario(const std::string& scenarioFolder, const std::string& mapDataFolder, std::string& error,
                                const Options& options = {});

// The victory scenario (Victory.scn): a small fight south of Jamaica that Blue wins. Blue's destroyer
// Halyard has an attack order against the Red frigate Corvina three miles north (its gun, a minute in); Blue's Bowline holds the Pedro box. Blue needs both (one enemy ship sunk and a ship of
// its own in the box after the first minute); Red must keep its frigate.
constexpr std::uint16_t kVictoryShooter = 2, kVictoryHolder = 3, kVictoryFrigate = 40;
constexpr std::uint32_t kVictoryAttackTime = 60;
/// The order: rounds of the destroyer's gun (the sample database's weapon 5).
constexpr std::uint16_t kVictoryWeapon = 5;
constexpr std::uint8_t kVictoryRounds = 200;
/// The on-station condition counts from this game second.
constexpr std::uint32_t kVictoryStationFrom = 60;
/// The box Bowline holds: north-west and south-east corners, latitude and longitude in degrees.
constexpr double kVictoryBox[2][2] = {{15.2, -76.2}, {14.8, -75.8}};

/// Writes `<scenarioFolder><name>.SCN` for the victory scenario (default name "Victory") and the tile
/// files it needs; as WriteSampleScenario.
std::string WriteVictoryScenario(const std::string& scenarioFolder, const std::string& mapDataFolder, std::string& error,
                                 const Options& options = {"Victory", 4 * 3600});

// The skirmish (Skirmish.scn), the sample battle set's short second battle: an hour off the Haitian coast.
// Blue's destroyer Halyard holds a contact on the Red frigate Corvina thirty miles north-east and a
// weapons-free strike mission on it; a Red strike pair takes off from Gonave Field twenty-five minutes in
// and comes for Halyard, after Blue's win is announced (half an hour after Corvina goes down). Blue wins
// by sinking Corvina; Red by keeping it afloat.
constexpr std::uint16_t kSkirmishDestroyer = 2, kSkirmishFrigate = 40, kSkirmishField = 41;
constexpr std::uint16_t kSkirmishStrikeEntry = 1;
constexpr std::uint32_t kSkirmishEndTime = 3600, kSkirmishStrikeDelay = 1500;
/// Halyard's reloads for its quad launcher, carried in its missile magazine in place of as many SAMs, and
/// the reload's time (units of 30 s).
constexpr std::uint16_t kSkirmishSsmReloads = 8;
constexpr std::int8_t kSkirmishReloadRate = -2;
constexpr double kSkirmishDestroyerAt[2] = {17.6, -73.0};
constexpr double kSkirmishFrigateAt[2] = {17.95, -72.55};
constexpr double kSkirmishFieldAt[2] = {18.55, -72.3};
/// Writes `<scenarioFolder><name>.SCN` (default name "Skirmish") and the tile files it needs; as
/// WriteSampleScenario.
std::string WriteSkirmishScenario(const std::string& scenarioFolder, const std::string& mapDataFolder, std::string& error,
                                  const Options& options = {"Skirmish", kSkirmishEndTime});

// The two-player scenario (TwoPlayer.scn) for the multiplayer lobby: Blue and Red each take a destroyer and
// a diesel boat on a patrol mission of their own south of Jamaica, some twenty miles apart with the
// destroyers' radars searching, so each soon holds the other's destroyer; it ends after one game hour.
// Each side wins by sinking the other's destroyer while keeping its own.
constexpr std::uint16_t kTwoPlayerBlueShip = 2, kTwoPlayerBlueSub = 20, kTwoPlayerRedShip = 40, kTwoPlayerRedSub = 41;
constexpr std::uint32_t kTwoPlayerEndTime = 3600;
inline constexpr const char* kTwoPlayerBlueMission = "Blue Patrol";
inline constexpr const char* kTwoPlayerRedMission = "Red Patrol";
/// Writes `<scenarioFolder><name>.SCN` (default name "TwoPlayer") and the tile files it needs; as
/// WriteSampleScenario.
std::string WriteTwoPlayerScenario(const std::string& scenarioFolder, const std::string& mapDataFolder, std::string& error,
                                   const Options& options = {"TwoPlayer", kTwoPlayerEndTime});
// The open-water scenario (Open.scn) the editor's end-to-end test finishes: what the editor's first steps
// make of a new scenario. Blue has two destroyers south of Jamaica, Red an attack boat to their east and a
// facility on Jamaica; the sides are hostile to each other, with no victory conditions and no missions.
constexpr std::uint16_t kOpenBlueShips[2] = {2, 3};
constexpr std::uint16_t kOpenRedSub = 20, kOpenRedFacility = 30;
/// Writes `<scenarioFolder><name>.SCN` (default name "Open", ending after four hours) and the tile
/// files it needs; as WriteSampleScenario.
std::string WriteOpenWaterScenario(const std::string& scenarioFolder, const std::string& mapDataFolder, std::string& error,
                                   const Options& options = {"Open", 4 * 3600});
/// The lobby's two-player battle set: `<scenarioFolder>TwoPlayer.dsd` listing the two-player scenario.
constexpr const char* kTwoPlayerBattleSetName = "Two-Player Battles";
constexpr const char* kTwoPlayerBattleSetDescription = "Blue against Red south of Jamaica: a destroyer and a submarine each.";
bool WriteTwoPlayerBattleSet(const std::string& scenarioFolder);

/// The sample battle set: `<scenarioFolder>Sample.dsd` listing the sample, the skirmish and the victory
/// scenario, as the start screen shows it. False when it could not be written.
constexpr const char* kBattleSetName = "Sample Battles";
constexpr const char* kBattleSetDescription = "The sample waters south of Jamaica: an exercise and a short fight.";
bool WriteSampleBattleSet(const std::string& scenarioFolder);
/// Any battle set (dataset) at `path`, as the sample's is written. False when it could not be written.
bool WriteBattleSet(const std::string& path, const BattlesetFile& set);

}  // namespace sample
