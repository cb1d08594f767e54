/*
 * Builds a complete session in memory and saves it as a scenario file the game can load.
 * WriteLargeScenario drives the steps in the order they depend on: the sample database is filled
 * before platforms are constructed from its ids, sides exist before units join their operations,
 * and all units are placed before home bases are sought, since an aircraft's base may come later
 * in the list. The helpers share nothing but the arena they are given, and the random draws come
 * from the seed alone.
 */
#include "support/LargeScenario.h"

#include <filesystem>
#include <memory>
#include <random>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/EditorBuild.h"
#include "Arena/GameFile.h"
#include "Arena/Session.h"
#include "Arena/Entities/Facility.h"
#include "Arena/Entities/Plane.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/Sub.h"
#include "Event/TimeControlEvents.h"
#include "Map/Map.h"
#include "Math/NavMath.h"
#include "navigation/PathPoint.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "sensors/Network.h"
#include "support/AnnexTestData.h"
#include "support/LargeWorld.h"

namespace largescenario {
namespace {
namespace id = annexdata::id;

void Follow(Unit& u, std::initializer_list<LatLonPoint> points)
{
    for (const LatLonPoint& at : points) {
        auto* p = new PathPoint();
        p->SetLocation(at);
        u.path.Append(p);
    }
}

// Posture has a direction, so the loops set both orders of each pair: six settings for three
// sides, with a side's view of itself left out.
void AddSides(SideManager& sides)
{
    const char* const names[] = {"Blue", "Red", "Green"};
    for (std::uint16_t s = 1; s <= 3; ++s) sides.AddSide(s, names[s - 1]);
    for (std::uint16_t s = 1; s <= 3; ++s)
        for (std::uint16_t o = 1; o <= 3; ++o)
            if (s != o) sides.SetPosture(s, o, Posture::Hostile);
    sides.SetCurrentSide(sides.Find(1));
}

/// The units, placed from `seed` the way largeworld::Populate places them.
void AddUnits(Arena& world, int count, std::uint32_t seed)
{
    using largeworld::kEast, largeworld::kNorth, largeworld::kSouth, largeworld::kWest;
    // Networks 1 to 6 must exist before the loop, because the result of Find(net) is used below
    // without a null check.
    for (std::uint16_t n = 1; n <= 6; ++n) world.Networks().Insert(std::make_unique<Network>(n));
    std::mt19937 gen(seed);
    // The half-degree margin keeps drawn positions off the box's edge, and a ship's scatter of at
    // most 0.15 degrees round its group cannot use it up.
    std::uniform_real_distribution<double> lat(kSouth + 0.5, kNorth - 0.5), lon(kWest + 0.5, kEast - 0.5), near(-0.15, 0.15);
    double groupLat = 0, groupLon = 0;
    int shipsInGroup = 0, groupCourse = 0, groups = 0;
    for (int i = 0; i < count; ++i) {
        const std::uint16_t unitId = static_cast<std::uint16_t>(i + 1);
        const int k = i % 100;
        // Positions 0 to 35 of each hundred are ships, 36 to 50 submarines, 51 to 83 aircraft and
        // 84 to 99 facilities; i = 140 gives k = 40, a submarine.
        const char letter = k < 36 ? 'S' : k < 51 ? 'U' : k < 84 ? 'P' : 'F';
        std::uint16_t side = static_cast<std::uint16_t>(1 + i % 3);
        // Drawn for every unit, even a ship that then takes its group's position. Adding, dropping
        // or reordering a draw moves all the units placed after it.
        double la = lat(gen), lo = lon(gen);
        if (letter == 'S') {
            // Only the first ship of a group sets its centre and course. Groups run on across the
            // hundreds: ships 32 to 35 begin the fifth group and units 100 to 103 complete it.
            if (shipsInGroup == 0) {
                groupLat = la;
                groupLon = lo;
                groupCourse = static_cast<int>(gen() % 360);
                ++groups;
            }
            // The side follows the group rather than the unit, so ships sailing together are never
            // split; group 1 goes to side 2, group 3 to side 1.
            side = static_cast<std::uint16_t>(1 + groups % 3);
            la = groupLat + near(gen);
            lo = groupLon + near(gen);
            shipsInGroup = (shipsInGroup + 1) % 8;
        }
        std::unique_ptr<Unit> u;
        if (letter == 'S') {
            // The counter has already moved on, so 1 marks the group's first ship, its carrier;
            // the eighth ship sees 0 and is a destroyer like the other six.
            u = std::make_unique<Ship>(unitId, shipsInGroup == 1 ? id::kCarrier : id::kDestroyer);
        } else if (letter == 'U') {
            u = std::make_unique<Sub>(unitId, id::kDieselSub);
        } else if (letter == 'P') {
            u = std::make_unique<Plane>(i % 2 ? id::kFighter : id::kHelicopter, unitId, i % 2 ? id::kAirToAir : id::kAsw);
        } else {
            // This constructor is given only the platform, so the id is set separately, before the
            // unit goes into the list.
            u = std::make_unique<Facility>(k % 2 ? id::kAirfield : id::kBunker);
            u->SetId(unitId);
        }
        u->sideId = side;
        u->name.assign(1, letter);
        u->name += std::to_string(unitId);
        u->SetLocation(DegPoint(la, lo));
        // Side s uses networks 2s-1 and 2s, and every fifth unit takes the even one: for side 2, i
        // = 10 joins network 4 and i = 11 network 3.
        const std::uint16_t net = static_cast<std::uint16_t>(2 * side - (i % 5 == 0 ? 0 : 1));
        u->networkId = net;
        // The list takes ownership here and leaves u empty, so everything below goes through
        // placed.
        Unit* placed = world.Units().Insert(std::move(u));
        if (letter == 'S') {
            placed->course = groupCourse * 245760;
            placed->SetSpeed(static_cast<std::uint16_t>(12 + groups % 10), 0.0, true);
        } else if (letter == 'U') {
            const double depth = i % 3 ? -80.0 : -30.0;
            placed->SetAltitude(depth);
            placed->course = (i % 360) * 245760;
            placed->SetSpeed(5, depth, true);
        } else if (letter == 'P') {
            // Twelve levels from 1000 to 6500 in steps of 500; i = 51 leaves 3 and so flies at
            // 2500.
            const double altitude = 1000.0 + 500.0 * (i % 12);
            placed->SetAltitude(altitude);
            // Four corners of a diamond round the starting point, taken north, east, south and
            // west.
            Follow(*placed, {DegPoint(la + 0.6, lo), DegPoint(la, lo + 0.6), DegPoint(la - 0.6, lo), DegPoint(la, lo - 0.6)});
            placed->SetSpeed(static_cast<std::uint16_t>(250 + i % 200), altitude, true);
        }
        // Radars on everywhere and every seventh unit jamming, as in the benchmark's world.
        const bool jams = i % 7 == 0;
        placed->RestoreEmissionState({1, 0, static_cast<std::uint8_t>(jams ? 1 : 0)});
        placed->jammerOn = jams ? 1 : 0;
        placed->UpdateEmissionLevels();
        placed->SensorsChanged();
        world.Networks().Find(net)->AddMember(unitId);
        if (Side* s = world.Sides().Find(side)) s->operations.AssignUnit(unitId, OperationsManager::kNoMission);
    }
}

/// Every aircraft flies from a base of its side, the nearest one that takes its kind: an airfield, a
/// carrier for carrier-capable aircraft, any ship for a helicopter. (Without one an aircraft looks for
/// a friendly base every step, as one whose base was lost would.)
void AssignHomeBases(Arena& world)
{
    for (Unit* u = world.Units().First(); u; u = IDListOf<Unit>::Next(u)) {
        auto* plane = dynamic_cast<Plane*>(u);
        if (!plane) continue;
        const Unit* best = nullptr;
        std::int32_t bestRange = 0;
        for (Unit* b = world.Units().First(); b; b = IDListOf<Unit>::Next(b)) {
            if (b->sideId != plane->sideId) continue;
            // Facilities other than airfields are passed over, so a bunker is never a base. A
            // helicopter may take a destroyer, while another aircraft needs both the carrier flag
            // and a carrier.
            const bool takes = b->TypeLetter() == 'F' ? b->databaseId == id::kAirfield
                             : b->TypeLetter() == 'S' && (plane->IsHelicopter() || ((plane->planeFlags & Plane::kCarrierCapable) &&
                                                                                  b->databaseId == id::kCarrier));
            if (!takes) continue;
            const std::int32_t r = NavMath::GreatCircleRange(plane->location, b->location);
            // The first base that fits is taken whatever its range, since bestRange starts at 0;
            // after that only a strictly nearer one replaces it, so a tie keeps the earlier unit.
            if (!best || r < bestRange) best = b, bestRange = r;
        }
        if (best) plane->homeBaseId = best->GetId();
    }
}
}  // namespace

std::string WriteLargeScenario(const std::string& scenarioFolder, std::string& error, const Options& options)
{
    std::error_code ec;
    // The error code is not looked at here: a folder that could not be made shows up when LoadMap
    // fails to write its files.
    std::filesystem::create_directories(scenarioFolder, ec);
    annexdata::FillFixtureAnnexes();
    Session* previous = CurrentSession();
    auto session = std::make_unique<Session>();
    // SaveGameFile is given only a path, so the new session has to be the current one until the
    // save is done.
    SetCurrentSession(session.get());
    bool ok = largeworld::LoadMap(*session, scenarioFolder);
    if (!ok) error = "the map does not load from " + scenarioFolder;
    session->header.SetName(options.name);
    session->header.SetDescription("Three sides at scale among five islands: ship groups, submarines, aircraft on patrol, "
                                   "airfields and bunkers.");
    Arena& world = *session->arena;
    world.Events().Clear();
    if (ok) {
        AddSides(world.Sides());
        AddUnits(world, options.units, options.seed);
        AssignHomeBases(world);
        world.SetCurrentNetworkId(1);
        world.Events().Schedule(new TimesUpEvent(options.endTime), false);
    }
    const std::string path = scenarioFolder + options.name + ".SCN";
    if (ok) {
        // The scope object limits the editor's rules to the save; they end with this block.
        EditorBuildScope editor;
        ok = SaveGameFile(path);
        if (!ok) error = "cannot write " + path;
    }
    // The caller's session is put back before this one is deleted, so the current pointer never
    // refers to a dead session. The database lists are emptied last, once the units built from
    // them are gone.
    SetCurrentSession(previous);
    session.reset();
    annexdata::ResetAnnexes();
    return ok ? path : std::string();
}

}  // namespace largescenario
