// Intercept missions: one network pass's tasks with 50 free members against 20 hostile contacts (each
// target drawing members until their weapons meet its threat, the rest retargeted), and the attack
// planning over (candidate, free unit) pairs, whose cost per pair should stay flat as either grows.
// Destroyers against surface contacts stand in for fighters against aircraft: the fixture's fighters
// find no approach to plan, and the mission's passes do the same work for either.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Session.h"
#include "Arena/SessionSettings.h"
#include "MISSION/InterceptMission.h"
#include "MISSION/MissionSettings.h"
#include "MISSION/OperationsManager.h"
#include "common/RandomGen.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "support/AnnexTestData.h"
#include "support/TestUnit.h"

namespace {

constexpr std::int32_t kNm = 4096;
constexpr std::int32_t kDeg = 60 * 4096;

LatLonPoint Sea(std::int32_t northNm, std::int32_t eastNm) { return LatLonPoint(9 * kDeg + northNm * kNm, 2 * kDeg + eastNm * kNm); }

/// Side 2's intercept of `targets` hostile ships (side 1) with `members` destroyers of its own on network
/// 8, the targets spread over a 40 nm box 60 nm north of the members.
struct Raid {
    std::unique_ptr<Session> session;
    InterceptMissionRec* mission = nullptr;
    Network* network = nullptr;
    std::vector<std::uint16_t> fighters;
    std::vector<Contact*> contacts;

    Raid(std::uint16_t fighterCount, std::uint16_t targetCount)
    {
        SetSessionSettings(SessionSettings{});
        session = std::make_unique<Session>();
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
        GetArenaRandomGen()->Seed(77);
        network = world.Networks().Insert(std::make_unique<Network>(8));
        world.SetCurrentNetworkId(8);
        std::vector<std::uint16_t> ids;
        for (std::uint16_t t = 0; t < targetCount; ++t) {
            auto bandit = std::make_unique<Ship>(static_cast<std::uint16_t>(5000 + t), annexdata::id::kDestroyer);
            bandit->sideId = 1;
            bandit->SetLocation(Sea(60 + (t * 7) % 40, (t * 13) % 40));
            Unit& u = *world.Units().Insert(std::move(bandit));
            auto made = std::make_unique<Contact>(u, 0);
            made->category = 0x1;
            made->location = u.location;
            made->side = 1;
            made->detectionFlags = Contact::kSideKnown;
            made->markedHostile = 1;
            made->lastDetectionTime = 10000;
            contacts.push_back(network->Contacts().Insert(std::move(made)));
            ids.push_back(u.GetId());
        }
        Side& side = *world.Sides().Find(2);
        const std::uint16_t id = side.operations.CreateInterceptMission(ids);
        mission = dynamic_cast<InterceptMissionRec*>(side.operations.FindMission(id));
        for (std::uint16_t f = 0; f < fighterCount; ++f) {
            const auto unitId = static_cast<std::uint16_t>(100 + f);
            auto ship = std::make_unique<Ship>(unitId, annexdata::id::kDestroyer);
            ship->sideId = 2;
            ship->SetLocation(Sea(f % 10, f / 10));
            ship->navigationFlags = 0xF0000FFF;
            ship->SetAllWeaponDisplayRings();
            world.Units().Insert(std::move(ship));
            network->AddMember(unitId);
            FindUnit(unitId)->networkId = 8;
            side.operations.AssignUnit(unitId, OperationsManager::kNoMission);
            side.operations.AssignUnitToMission(unitId, id);
            fighters.push_back(unitId);
        }
        // Each target asks for about one member's weapons.
        const std::uint16_t each = fighters.empty() ? 1 : FindUnit(fighters[0])->CountWeapons(0x1);
        for (Contact* c : contacts) c->threatAir = c->threatSurface = c->threatSubsurface = each;
    }
    ~Raid()
    {
        session->arena->Events().Clear();
        SetCurrentSession(nullptr);
        session.reset();
        annexdata::ResetAnnexes();
    }
    /// Every fighter free again, every target engaged, nothing queued.
    void Reset()
    {
        session->arena->Events().Clear();
        for (const std::uint16_t f : fighters)
            if (MissionUnitRec* rec = mission->FindUnitRec(f)) rec->SetTask(MissionUnitRec::kTaskAwaiting, 0, 0);
        mission->engagedTargets.clear();
        for (Contact* c : contacts) {
            c->missionTargeted = 0;
            mission->engagedTargets.push_back(TargetUnitRec(c->GetId()));
        }
    }
};

void BM_InterceptNetworkTasks(benchmark::State& state)
{
    Raid raid(static_cast<std::uint16_t>(state.range(0)), static_cast<std::uint16_t>(state.range(1)));
    std::int64_t sent = 0;
    for (auto _ : state) {
        state.PauseTiming();
        raid.Reset();
        state.ResumeTiming();
        raid.mission->UpdateNetworkTasks(*raid.network);
        state.PauseTiming();
        for (const std::uint16_t f : raid.fighters)
            if (const MissionUnitRec* rec = raid.mission->FindUnitRec(f); rec && rec->task == 17) ++sent;
        state.ResumeTiming();
    }
    state.counters["sent"] = benchmark::Counter(static_cast<double>(sent), benchmark::Counter::kAvgIterations);
    state.counters["members"] = static_cast<double>(raid.mission->units.Count());
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(BM_InterceptNetworkTasks)->Args({50, 20})->Args({25, 20})->Args({50, 10})->Unit(benchmark::kMillisecond);

/// The planning of every candidate by every free member; items are (candidate, member) pairs.
void BM_InterceptReviewTargets(benchmark::State& state)
{
    Raid raid(static_cast<std::uint16_t>(state.range(0)), static_cast<std::uint16_t>(state.range(1)));
    std::vector<TargetUnitRec> candidates;
    for (Contact* c : raid.contacts) candidates.push_back(TargetUnitRec(c->GetId()));
    std::size_t planned = 0;
    for (auto _ : state) {
        raid.mission->candidateTargets = candidates;
        raid.mission->engagedTargets.clear();
        raid.mission->attackList.clear();
        raid.mission->freeUnits = raid.fighters;
        raid.mission->ReviewTargets(*raid.network);
        planned += raid.mission->attackList.size();
    }
    state.counters["attacks"] = benchmark::Counter(static_cast<double>(planned), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(BM_InterceptReviewTargets)->Args({10, 20})->Args({50, 20})->Args({50, 5})->Args({50, 80})->Args({200, 20})->Unit(benchmark::kMicrosecond);

}  // namespace
