// The planner's pacing: the world's tick gives the planner a slice of states at the start of its
// movement phase, counted in the world's own work, and the routes it finishes reach their units in that
// tick's events phase, whatever the pairwise pass between does.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "Arena/Arena.h"
#include "Event/GameEventManager.h"
#include "navigation/PathRequestEvents.h"
#include "tests/navigation/NavFixture.h"

using namespace navtest;

namespace {

/// A ship that counts the movement steps it was given.
class CountingShip : public NavUnit {
public:
    explicit CountingShip(std::uint16_t id) : NavUnit('S', id, 2) {}
    void UpdateMovement(std::uint32_t seconds) override
    {
        ++moves;
        NavUnit::UpdateMovement(seconds);
    }
    int moves = 0;
};

class PlannerPacing : public NavFixture {
protected:
    static constexpr int kShips = 12;

    /// Ships west of the island, each asking for a leg to the east of it (the island blocks every leg).
    static double FromLat(int i) { return 10.25 + 0.05 * i; }
    static double FromLon(int i) { return 1.0 + 0.1 * i; }
    static LatLonPoint From(int i) { return DegPoint(FromLat(i), FromLon(i)); }
    static LatLonPoint To(int i) { return DegPoint(10.75 - 0.04 * i, 6.0 - 0.1 * i); }

    struct Handover {
        int tick = -1;                  // tick (from 0) in whose events phase the route reached the ship
        std::uint8_t phase = 0xFF;      // the phase of the call that installed it
        int movedBefore = -1;           // movement steps the ship had had in that tick before the call
        std::vector<LatLonPoint> path;  // the ship's path afterwards
        bool operator==(const Handover&) const = default;
    };
    struct Run {
        std::map<int, Handover> routes;               // by ship
        std::vector<std::uint32_t> statesPerTick;      // planner steps each tick
        std::vector<std::uint8_t> finishingPhases;     // phases of the calls in which a request left the queue
        std::vector<int> finishingCallsIntoTick;       // and how many calls into its tick they were
        bool operator==(const Run&) const = default;
    };

    /// A fresh world with the ships and `others` sensing units to the north, spread over `networks`
    /// networks (one network: no pair is ever offered; four: every pair of them is worked). Ticks until
    /// every ship has its route.
    Run Ticked(int others, int networks, bool culling)
    {
        NavFixture::SetUp();
        std::vector<CountingShip*> ships;
        for (int i = 0; i < kShips; ++i) {
            auto* s = static_cast<CountingShip*>(World().Units().Insert(std::make_unique<CountingShip>(static_cast<std::uint16_t>(1 + i))));
            s->sideId = 1;
            s->SetLocation(From(i));
            s->navigationFlags = 0xF0000FFF;
            ships.push_back(s);
        }
        for (int i = 0; i < others; ++i) {
            NavUnit& u = AddUnit(static_cast<std::uint16_t>(100 + i), 13.0 + 0.01 * (i % 7), 0.5 + 0.02 * i, 2, 1 + i % 2);
            u.flags = Unit::kFlagSenses | Unit::kFlagDetectable | Unit::kFlagMutual;
            u.networkId = static_cast<std::uint16_t>(1 + i % networks);
        }
        World().SetSpatialCulling(culling);
        World().SetTimeCompression(15);
        for (int i = 0; i < kShips; ++i) ScheduleEvent(new RequestNavigationEvent(From(i), To(i), ships[i]->GetId(), 2, 1));

        Run run;
        std::uint32_t now_ms = 100000;
        int tick = 0, callsIntoTick = 0;
        std::uint32_t stepsAtTickStart = Nav().Steps();
        for (int call = 0; call < 2000000 && static_cast<int>(run.routes.size()) < kShips; ++call) {
            const std::uint8_t phase = World().GetPhase();
            const std::size_t queued = Nav().Queue().Count();
            std::vector<int> moved;
            for (const CountingShip* s : ships) moved.push_back(s->moves);
            World().Tick(now_ms += 1000);
            ++callsIntoTick;
            if (Nav().Queue().Count() < queued) {
                run.finishingPhases.push_back(phase);
                run.finishingCallsIntoTick.push_back(callsIntoTick);
            }
            for (int i = 0; i < kShips; ++i) {
                if (run.routes.count(i) || !ships[i]->path.First()) continue;
                Handover h{tick, phase, moved[i], {}};
                for (const PathPoint* p = ships[i]->path.First(); p; p = p->Next()) h.path.push_back(p->location);
                run.routes[i] = h;
            }
            if (phase == Arena::kClock) {
                run.statesPerTick.push_back(Nav().Steps() - stepsAtTickStart);
                stepsAtTickStart = Nav().Steps();
                ++tick;
                callsIntoTick = 0;
                for (CountingShip* s : ships) s->moves = 0;
            }
        }
        EXPECT_EQ(static_cast<int>(run.routes.size()), kShips);
        return run;
    }

    /// The same requests planned the old way, one planner step and one event at a time: the routes.
    std::map<int, std::vector<LatLonPoint>> Planned()
    {
        NavFixture::SetUp();
        std::map<int, std::vector<LatLonPoint>> routes;
        for (int i = 0; i < kShips; ++i) AddUnit(static_cast<std::uint16_t>(1 + i), FromLat(i), FromLon(i));
        for (int i = 0; i < kShips; ++i) {
            RequestNavigationEvent request(From(i), To(i), static_cast<std::uint16_t>(1 + i), 2, 1);
            request.HandleEvent();
        }
        RunUntilIdle();
        for (int i = 0; i < kShips; ++i)
            for (const PathPoint* p = World().Units().Find(static_cast<std::uint16_t>(1 + i))->path.First(); p; p = p->Next())
                routes[i].push_back(p->location);
        return routes;
    }
};

// A request made in one tick takes effect in the events phase of a later tick, before the world moves
// on it, and in the same tick and phase however many pairs the pass between offers, visits or passes
// over; each route equals the one the planner returns when stepped alone.
TEST_F(PlannerPacing, ARouteTakesEffectAtTheSameMomentWhateverThePairsBetween)
{
    const std::map<int, std::vector<LatLonPoint>> planned = Planned();
    const Run quiet = Ticked(60, 1, true);    // no pair offered
    const Run busy = Ticked(60, 4, true);     // many pairs, near enough to be worked
    const Run unculled = Ticked(60, 4, false);
    EXPECT_TRUE(quiet == busy);
    EXPECT_TRUE(quiet == unculled);
    ASSERT_EQ(quiet.routes.size(), static_cast<std::size_t>(kShips));
    for (const auto& [ship, h] : quiet.routes) {
        SCOPED_TRACE("ship " + std::to_string(ship));
        EXPECT_GE(h.tick, 1) << "asked for in the first tick's events phase, planned at the next tick's start";
        EXPECT_EQ(h.phase, Arena::kEvents);
        EXPECT_EQ(h.movedBefore, 1) << "it moved once in that tick, before the route reached it";
        EXPECT_EQ(h.path, planned.at(ship));
        EXPECT_GE(h.path.size(), 2u) << "a detour round the island, not the straight leg";
    }
    // Requests leave the planner only within the movement phase's first calls, before any unit moves.
    const std::uint32_t callsOfSlice = (World().PlannerSlice() + Arena::kPlannerStatesPerCall - 1) / Arena::kPlannerStatesPerCall;
    for (std::size_t i = 0; i < quiet.finishingPhases.size(); ++i) {
        EXPECT_EQ(quiet.finishingPhases[i], Arena::kMovement);
        EXPECT_LE(static_cast<std::uint32_t>(quiet.finishingCallsIntoTick[i]), callsOfSlice);
    }
}

// The slice: while requests are queued the planner runs exactly the tick's slice (a few states per unit,
// at least the minimum), then nothing more until the next tick; with nothing queued it looks once.
TEST_F(PlannerPacing, EachTickGivesThePlannerItsSlice)
{
    const Run run = Ticked(0, 1, true);
    const std::uint32_t slice = World().PlannerSlice();
    EXPECT_EQ(slice, Arena::kPlannerMinimumStates) << "a small world gets the minimum";
    ASSERT_GE(run.statesPerTick.size(), 3u) << "the requests take more than one slice";
    EXPECT_EQ(run.statesPerTick[0], 1u) << "nothing queued yet at the first tick's start: one look";
    for (std::size_t t = 1; t + 1 < run.statesPerTick.size(); ++t) EXPECT_EQ(run.statesPerTick[t], slice) << "tick " << t;
    EXPECT_LE(run.statesPerTick.back(), slice);

    // A world of many units gives a few states per unit.
    for (int i = 0; i < 500; ++i) AddUnit(static_cast<std::uint16_t>(1000 + i), 7.0, 0.5 + 0.01 * i);
    EXPECT_EQ(World().PlannerSlice(), Arena::kPlannerStatesPerUnit * World().Units().Count());
}

}  // namespace
