// Zoned missions: 50 patrols or reconnaissance missions of members (20 unless told) against 300 hostile
// surface contacts, concern and classification of every (contact, mission) pair; the reconnaissance
// concern walks its members, so its cost per pair should grow linearly with them. A random waypoint and
// the zone box rebuilt for zones of 10 to 1,000 points.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Session.h"
#include "Arena/SessionSettings.h"
#include "MISSION/MissionSettings.h"
#include "MISSION/OperationsManager.h"
#include "MISSION/ZonedMission.h"
#include "common/RandomGen.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "support/AnnexTestData.h"
#include "support/TestUnit.h"

namespace {

// Positions are whole numbers with 4096 units to a nautical mile and 60 miles to a degree, so 5 nm
// is 20480.
constexpr std::int32_t kNm = 4096;
constexpr std::int32_t kDeg = 60 * 4096;
constexpr std::uint16_t kMissions = 50, kContacts = 300;

// Leaves the new session current when it returns, so whoever takes it must end with Close(). Side
// 2 is the current side and runs the missions; side 1 supplies the contacts.
std::unique_ptr<Session> World()
{
    SetSessionSettings(SessionSettings{});
    auto session = std::make_unique<Session>();
    SetCurrentSession(session.get());
    annexdata::FillFixtureAnnexes();
    session->fileVersion = testunit::CurrentFileVersion();
    Arena& world = *session->arena;
    world.Sides().AddSide(1);
    world.Sides().AddSide(2);
    world.Sides().SetCurrentSide(2);
    world.Sides().Find(2)->SetPosture(1, 1);
    world.SetGameTime(10000);
    InitMissionParameterDefaults();
    // A fixed seed starts the arena's generator from the same state for every fixture, so runs can
    // be compared.
    GetArenaRandomGen()->Seed(77);
    return session;
}

// The order matters: events are cleared while the session is still current, and the current
// pointer is dropped before the session is destroyed, so it never points at a dead one. Taken by
// reference, the caller's pointer is null afterwards.
void Close(std::unique_ptr<Session>& session)
{
    session->arena->Events().Clear();
    SetCurrentSession(nullptr);
    session.reset();
    annexdata::ResetAnnexes();
}

// Offsets count from 9 degrees, 2 degrees and may be negative. Sea(40, 0) gives 2211840 + 163840 =
// 2375680 and 491520. East miles are plain minutes of longitude, with no correction for latitude.
LatLonPoint Sea(std::int32_t northNm, std::int32_t eastNm)
{
    return LatLonPoint(9 * kDeg + northNm * kNm, 2 * kDeg + eastNm * kNm);
}

// The arena takes ownership; the reference returned is only borrowed from it.
Ship& AddShip(Arena& world, std::uint16_t id, std::uint16_t sideId, const LatLonPoint& at)
{
    auto* s = static_cast<Ship*>(world.Units().Insert(std::make_unique<Ship>(id, annexdata::id::kDestroyer)));
    s->sideId = sideId;
    s->SetLocation(at);
    s->surfaceDetectionRange = 20;
    return *s;
}

/// kMissions missions of the code on side 2, each a 40 nm square zone of four points with `members`
/// destroyers; kContacts hostile surface contacts of side 1 spread over all the zones.
struct Theatre {
    std::unique_ptr<Session> session;
    std::vector<ZonedMission*> missions;
    std::unique_ptr<Network> network;
    // Borrowed pointers: the network owns the contacts and must outlive their use.
    std::vector<Contact*> contacts;

    Theatre(std::uint16_t code, std::uint16_t members) : session(World())
    {
        Arena& world = *session->arena;
        Side& side = *world.Sides().Find(2);
        // Member ids run on from 100 across all missions. At 80 members the last is 4099, below
        // the contacts' ships at 5000; more than 98 members a mission would run into those.
        std::uint16_t unitId = 100;
        for (std::uint16_t m = 0; m < kMissions; ++m) {
            // Ten zones to a row, 60 nm apart, which leaves 20 nm gaps between the 40 nm squares.
            // Mission 23 starts at 120 north, 180 east.
            const std::int32_t north = (m / 10) * 60, east = (m % 10) * 60;
            std::vector<std::uint16_t> points;
            // The corners go round the square in turn, so the outline doesn't cross itself.
            for (const auto& [n, e] : {std::pair{0, 0}, std::pair{40, 0}, std::pair{40, 40}, std::pair{0, 40}})
                points.push_back(side.AddReferencePoint(Sea(north + n, east + e))->GetId());
            const std::uint16_t id = side.operations.CreateZonedMission("Zone", points, code);
            auto* mission = dynamic_cast<ZonedMission*>(side.operations.FindMission(id));
            for (std::uint16_t k = 0; k < members; ++k, ++unitId) {
                // Members stand on a diagonal from 5 to 34 nm inside the zone. The remainder keeps
                // larger groups inside too: member 30 shares the spot of member 0.
                AddShip(world, unitId, 2, Sea(north + 5 + k % 30, east + 5 + k % 30));
                side.operations.AssignUnitToMission(unitId, id);
            }
            missions.push_back(mission);
        }
        network = std::make_unique<Network>(8);
        for (std::uint16_t c = 0; c < kContacts; ++c) {
            // The strides scatter contacts over the 300 by 600 nm grid, some inside zones and some
            // in the gaps. Contact 50 lies at 350 % 300 = 50 north, 650 % 600 = 50 east.
            Ship& enemy = AddShip(world, static_cast<std::uint16_t>(5000 + c), 1, Sea((c * 7) % 300, (c * 13) % 600));
            auto made = std::make_unique<Contact>(enemy, 0);
            made->category = 0x1;
            made->location = enemy.location;
            made->side = 1;
            made->detectionFlags = Contact::kSideKnown;
            made->markedHostile = 1;
            // Equal to the game time set in World(), so the contacts have no age.
            made->lastDetectionTime = 10000;
            contacts.push_back(network->Contacts().Insert(std::move(made)));
        }
    }
    ~Theatre()
    {
        // The contacts were built on the arena's ships, so they go while those ships still exist;
        // left to the member destructors, the network would outlive the session.
        network.reset();
        Close(session);
    }
};

void ConcernAndClassify(benchmark::State& state, std::uint16_t code)
{
    Theatre theatre(code, static_cast<std::uint16_t>(state.range(0)));
    for (auto _ : state) {
        std::uint32_t concerned = 0;
        for (Contact* c : theatre.contacts)
            for (ZonedMission* m : theatre.missions) {
                // Summing the answers and handing over the total keeps the compiler from dropping
                // the calls.
                concerned += m->IsTargetOfConcern(*c, *theatre.network, false);
                benchmark::DoNotOptimize(m->ClassifyContact(*c, *theatre.network));
            }
        benchmark::DoNotOptimize(concerned);
    }
    // One pass covers 50 * 300 = 15,000 pairs, so the reported rate is per pair, not per pass.
    state.SetItemsProcessed(state.iterations() * kMissions * kContacts);
}

/// Anti-surface patrols (code 2).
void BM_PatrolConcernAndClassify(benchmark::State& state) { ConcernAndClassify(state, 2); }
BENCHMARK(BM_PatrolConcernAndClassify)->Arg(20)->Unit(benchmark::kMillisecond);

/// Reconnaissance (code 7): the member walk, at 5, 20 and 80 members.
void BM_ReconConcernAndClassify(benchmark::State& state) { ConcernAndClassify(state, 7); }
// Each step has four times the members, so a cost dominated by the walk should also rise about
// fourfold.
BENCHMARK(BM_ReconConcernAndClassify)->Arg(5)->Arg(20)->Arg(80)->Unit(benchmark::kMillisecond);

/// One zone of state.range(0) points on a 1,000 nm square; a patrol on side 2.
struct BigZone {
    std::unique_ptr<Session> session;
    ZonedMission* mission = nullptr;
    explicit BigZone(std::uint32_t n) : session(World())
    {
        Side& side = *session->arena->Sides().Find(2);
        std::vector<std::uint16_t> points;
        // 37 and 61 share no factor with 1000, so up to 1,000 points are all distinct. Point 30
        // lies at 110 north, 830 east. With only 10 points nothing wraps, and they run in a
        // straight line from 0, 0 to 333, 549.
        for (std::uint32_t i = 0; i < n; ++i)
            points.push_back(side.AddReferencePoint(Sea(static_cast<std::int32_t>((i * 37) % 1000), static_cast<std::int32_t>((i * 61) % 1000)))->GetId());
        const std::uint16_t id = side.operations.CreateZonedMission("Wide", points, 2);
        mission = dynamic_cast<ZonedMission*>(side.operations.FindMission(id));
    }
    ~BigZone() { Close(session); }
};

void BM_RandomWaypoint(benchmark::State& state)
{
    BigZone zone(static_cast<std::uint32_t>(state.range(0)));
    // South and west of every zone point, so the start is outside the zone at each size.
    const LatLonPoint from = Sea(-50, -50);
    LatLonPoint out;
    for (auto _ : state) benchmark::DoNotOptimize(zone.mission->SelectRandomWaypoint(from, kNm, out));
}
BENCHMARK(BM_RandomWaypoint)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_UpdateZoneBounds(benchmark::State& state)
{
    BigZone zone(static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state) {
        zone.mission->UpdateZoneBounds();
        // Handing over the box makes the rebuilt result count as used.
        benchmark::DoNotOptimize(zone.mission->zoneBox);
    }
}
BENCHMARK(BM_UpdateZoneBounds)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
