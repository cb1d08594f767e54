// A strike watching its target: 100 aircraft references launching against it from 100 carriers, each
// carrier with another entry's launch queued, among 1,000 to 10,000 unrelated queued events. Every
// reference is looked at (only the last one's own launch is queued), so each pass asks the queue 100
// times; the cost per reference should stay flat as the queue grows: the launches are found among the
// host's own events, not by a walk of the queue.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Session.h"
#include "Arena/SessionSettings.h"
#include "Event/TimeControlEvents.h"
#include "MISSION/AirFacility.h"
#include "MISSION/LaunchAircraftEvent.h"
#include "MISSION/MissionSettings.h"
#include "MISSION/StrikeMission.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "support/AnnexTestData.h"
#include "support/TestUnit.h"

namespace {

namespace id = annexdata::id;
constexpr std::uint16_t kHosts = 100, kTarget = 900, kNetwork = 8;

void BM_StrikeCheckTargetProgress(benchmark::State& state)
{
    SetSessionSettings(SessionSettings{});
    auto session = std::make_unique<Session>();
    SetCurrentSession(session.get());
    annexdata::FillFixtureAnnexes();
    InitMissionParameterDefaults();
    session->fileVersion = testunit::CurrentFileVersion();
    Arena& world = *session->arena;
    world.Sides().AddSide(1);
    world.Sides().AddSide(2);
    world.Sides().SetCurrentSide(1);
    world.SetGameTime(1000);
    for (std::int64_t i = 0; i < state.range(0); ++i)
        world.Events().Schedule(new TimesUpEvent(static_cast<std::uint32_t>(100000 + i)), false);
    world.Networks().Insert(std::make_unique<Network>(kNetwork));
    Network& net = *FindNetwork(kNetwork);
    auto enemy = std::make_unique<Ship>(kTarget, id::kDestroyer);
    enemy->sideId = 2;
    enemy->SetLocation(LatLonPoint{0, 0});
    Unit& target = *world.Units().Insert(std::move(enemy));
    auto c = std::make_unique<Contact>(target, 0);
    c->category = 0x1;
    net.Contacts().Insert(std::move(c));

    Side& side = *world.Sides().Find(1);
    StrikeMissionRec strike(11, "Strike", &side, {kTarget});
    strike.SetId(3);
    strike.currentTarget = kTarget;
    std::vector<PlaneRecRef*> refs;
    for (std::uint16_t h = 0; h < kHosts; ++h) {
        const auto hostId = static_cast<std::uint16_t>(10 + h);
        auto s = std::make_unique<Ship>(hostId, id::kCarrier);
        s->sideId = 1;
        s->SetLocation(LatLonPoint{0, (h + 1) * 4096});
        Ship& cv = *static_cast<Ship*>(world.Units().Insert(std::move(s)));
        for (std::uint16_t entryId : {1, 2}) {
            auto e = std::make_unique<PlaneRec>(entryId);
            e->hostId = hostId;
            e->classId = id::kFighter;
            e->count = 4;
            e->status = PlaneRec::kReadyBits;
            e->missionId = 3;
            cv.aircraft.Insert(std::move(e));
        }
        PlaneRecRef* ref = strike.AddPlaneRef(hostId, 1, 0);
        ref->SetLaunchTask(0x1, 21, kTarget);
        refs.push_back(ref);
        // The host is busy launching its other entry; only the last reference's own launch is queued.
        world.Events().Schedule(new LaunchAircraftEvent(hostId, h + 1 == kHosts ? 1 : 2), false);
    }
    for (auto _ : state) {
        for (PlaneRecRef* ref : refs) ref->SetLaunchTask(0x1, 21, kTarget);
        strike.flags.ClearBits(~MissionRec::kReplan);
        strike.CheckTargetProgress(net);
        benchmark::DoNotOptimize(strike.flags.Get());
    }
    if (refs.front()->launchTask != 0 || refs.back()->launchTask != 21) state.SkipWithError("not every reference was looked at");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kHosts);
    world.Events().Clear();
    strike.aircraft.RemoveAll();
    SetCurrentSession(nullptr);
    session.reset();
    annexdata::ResetAnnexes();
}

}  // namespace

BENCHMARK(BM_StrikeCheckTargetProgress)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMicrosecond);
