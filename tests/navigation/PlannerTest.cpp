/*
 * Drives the route planner on a small test world, from immediate answers to clear or illegal
 * requests, through a complete run round land and a zone, down to single steps of the search. Many
 * tests set a request's state, lists or counters by hand and then call RunState, so they depend on
 * the state numbers and on the order of entries in the open list, closed list and waypoints. A
 * finished request carries its outcome in mode and its route in waypoints. The loops that step a
 * request to its end have a limit, so one that never finishes cannot hang the run.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Map/Map.h"
#include "Math/NavMath.h"
#include "navigation/NavDistance.h"
#include "navigation/Navigate.h"
#include "navigation/PathRequestEvents.h"
#include "tests/navigation/NavFixture.h"

using namespace navtest;

namespace {
class Planner : public NavFixture {
protected:
    /// Every leg of the list is clear of the island and of the zones of the mask.
    void ExpectLegsClear(const std::vector<LatLonPoint>& pts, std::uint32_t mask = 1)
    {
        Nav_Path probe;
        probe.movementType = 2;
        probe.threatMask.SetRaw(mask);
        probe.threatManager = &Threats();
        // Adding to i rather than subtracting from the unsigned size keeps an empty list from
        // wrapping round. A list of fewer than two points has no legs and passes.
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
            LatLonPoint x;
            EXPECT_TRUE(probe.SegmentTest(pts[i], pts[i + 1], false, x)) << "leg " << i;
            EXPECT_FALSE(navthreats::SegmentCrossesThreat(&Threats(), mask, pts[i], pts[i + 1])) << "leg " << i;
        }
    }
};
}  // namespace

// Submit returns true when the request is finished on the spot, whether found or refused, and
// false when it went into the queue. The two units differ in side, which shows that the same
// refusal posts a message for the player's unit and none for the other.
TEST_F(Planner, SubmissionAnswersClearLegsAndRefusals)
{
    AddUnit(1, 10.5, 2.0);                 // the player's
    AddUnit(2, 10.5, 2.0, 2, 2);           // another side's
    // The corners are north, west, south, east: latitudes 9.0 to 9.6 and longitudes 5.0 to 6.0, so
    // the case starting at 9.3, 5.5 begins inside.
    AddZone(7, 9.6, 5.0, 9.0, 6.0);
    struct Case {
        const char* what;
        LatLonPoint from, to;
        std::uint16_t unit;
        bool queued;
        std::uint32_t mode;
        const char* message;  // posted for the player's unit
    };
    const Case cases[] = {
        {"clear leg: answered at once", DegPoint(12, 1), DegPoint(12, 6), 1, false, Nav_Path::kFoundFirst, nullptr},
        {"goal off the map: silent", DegPoint(12, 1), DegPoint(20, 6), 1, false, Nav_Path::kRefused, nullptr},
        {"goal on land", DegPoint(12, 1), DegPoint(10.5, 3.5), 1, false, Nav_Path::kRefused,
         "Navigator: Requested Path was illegal (e.g., ship in land)"},
        {"goal on land, not a player unit", DegPoint(12, 1), DegPoint(10.5, 3.5), 2, false, Nav_Path::kRefused, nullptr},
        {"start in a zone, goal outside", DegPoint(9.3, 5.5), DegPoint(12, 6), 1, false, Nav_Path::kRefused,
         "Navigator::Requested Path was impossible because of threat zones"},
        {"both ends in one zone", DegPoint(9.3, 5.2), DegPoint(9.3, 5.8), 1, false, Nav_Path::kFoundFirst, nullptr},
        {"through the island: queued", DegPoint(10.5, 2.0), DegPoint(10.5, 5.0), 1, true, Nav_Path::kFirstSearch, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Messages collect across cases, so they are cleared here to compare only what this
        // request posts.
        messages.clear();
        auto request = MakeRequest(c.from, c.to, 2, c.unit);
        Nav_Path* raw = request.get();
        const bool answered = Nav().Submit(raw);
        EXPECT_EQ(answered, !c.queued);
        EXPECT_EQ(raw->mode, c.mode);
        if (c.message) {
            EXPECT_EQ(messages, std::vector<std::string>{c.message});
        } else {
            EXPECT_TRUE(messages.empty());
        }
        if (c.queued) {
            EXPECT_EQ(Nav().Queue().Count(), 1u);
            ASSERT_EQ(raw->waypoints.Count(), 3u);  // start, goal, the first obstruction
            // Confirms why the request was queued: the middle of the leg, halfway between
            // longitudes 2.0 and 5.0, is land.
            EXPECT_TRUE(session->map->IsLand(DegPoint(10.5, 3.5)));
            // A queued request is held by the planner, so the unique_ptr must give it up before
            // the cancellation; otherwise two owners would be left with one object.
            request.release();
            Nav().CancelUnitRequests(c.unit);
        } else {
            EXPECT_EQ(raw->state, Nav_Path::kStateFinished);
            if (c.mode == Nav_Path::kFoundFirst) {
                EXPECT_EQ(Points(raw->waypoints), (std::vector<LatLonPoint>{c.from, c.to}));
            }
        }
    }
    EXPECT_EQ(Nav().Queue().Count(), 0u);
}

// Runs the whole way from a scheduled request event to the path installed on the ship, instead of
// stepping a request by hand.
TEST_F(Planner, ShipIsRoutedRoundTheIslandAndAZone)
{
    NavUnit& ship = AddUnit(1, 10.5, 1.0);
    ship.navigationFlags = 1;
    AddZone(7, 10.9, 4.6, 10.1, 5.4);  // a zone past the island on the same line
    ScheduleEvent(new RequestNavigationEvent(DegPoint(10.5, 1.0), DegPoint(10.5, 7.0), 1, 2, 1));
    const int passes = RunUntilIdle();
    EXPECT_LT(passes, 200000);
    EXPECT_FALSE(ship.Flags() & Unit::kFlagPathPending);
    // A straight leg would leave just the goal in the path, so two points or more mean a detour.
    ASSERT_GE(ship.path.Count(), 2u);
    // The ship's path does not include its starting point. It is put in front here so that the leg
    // from the ship to the first point is checked too.
    std::vector<LatLonPoint> route{DegPoint(10.5, 1.0)};
    for (const PathPoint* p = ship.path.First(); p; p = p->Next()) route.push_back(p->location);
    EXPECT_EQ(route.back(), DegPoint(10.5, 7.0));
    ExpectLegsClear(route);
    // The mission's next step rides on the last point.
    ASSERT_EQ(ship.path.Last()->events.Count(), 1u);
    EXPECT_EQ(ship.path.Last()->events.First()->GetType(), Code(EventType::MissionManeuver));
}

TEST_F(Planner, OpenNodesOrder)
{
    auto r = MakeRequest(DegPoint(0, 1), DegPoint(0, 6));
    // After this step node 0 is the start, which the calls below name as the parent. That is why
    // adding the start's own position is refused further down.
    r->RunState();  // state 0
    // Detour search: largest f first, the best last; equal f: the newer is taken first.
    ASSERT_TRUE(r->AddOpenNode(DegPoint(1, 3.5), 0));
    ASSERT_TRUE(r->AddOpenNode(DegPoint(0.5, 2), 0));
    ASSERT_TRUE(r->AddOpenNode(DegPoint(-0.5, 2), 0));  // mirror image across the equator: equal f
    ASSERT_EQ(r->openList[0].f, r->openList[1].f);
    EXPECT_EQ(r->openList[0].position, DegPoint(0.5, 2));
    EXPECT_EQ(r->openList[1].position, DegPoint(-0.5, 2));  // taken first: the best is the last of equals
    EXPECT_EQ(r->openList[2].position, DegPoint(1, 3.5));   // smaller f: the best
    EXPECT_LT(r->openList[2].f, r->openList[1].f);
    EXPECT_FALSE(r->AddOpenNode(DegPoint(0, 1), 0));  // no distance from the parent
    // Three nodes are open already, and i = 3 to 19 adds 17 more at distinct longitudes, which
    // makes the 20 that fill the list.
    for (int i = 3; i < 20; ++i) ASSERT_TRUE(r->AddOpenNode(DegPoint(2, 1 + 0.1 * i), 0)) << i;
    EXPECT_FALSE(r->AddOpenNode(DegPoint(13.5, 3), 0));  // 20 open: no more candidates
    // Shortening passes: ascending f, the older first among equals.
    Nav_Path s;
    NavNode a, b;
    a.f = b.f = 100;
    a.id = 1;
    b.id = 2;
    ASSERT_TRUE(s.InsertOpenSorted(a));
    // The later node goes behind its equal, so the ids stay 1, 2.
    ASSERT_TRUE(s.InsertOpenSorted(b));
    EXPECT_EQ(s.openList[0].id, 1);
    EXPECT_EQ(s.openList[1].id, 2);
}

TEST_F(Planner, ThirtyThirdDeadPointDropsTheBestRoute)
{
    auto r = MakeRequest(DegPoint(12, 1), DegPoint(12, 6));
    // A nonzero best count and a state other than 3 are set so that the changes made by the
    // overflow can be seen.
    r->bestCount = 3;
    r->state = 2;
    // The longitudes run from 0.0 to 3.1, all different, and fill the list exactly. The repeat of
    // the first one is then ignored even though the list is full, so it must not count as an
    // overflow.
    for (int i = 0; i < 32; ++i) r->AddDeadPoint(DegPoint(7, 0.1 * i));
    r->AddDeadPoint(DegPoint(7, 0));  // already there: nothing
    EXPECT_EQ(r->deadCount, 32);
    EXPECT_EQ(r->bestCount, 3);
    r->AddDeadPoint(DegPoint(8, 0));
    EXPECT_EQ(r->bestCount, 0);
    EXPECT_EQ(r->state, 3u);
}

TEST_F(Planner, OpenFullInAShorteningPassEndsTheRequest)
{
    Nav_Path s;
    s.mode = Nav_Path::kFirstSearch;
    NavNode n;
    // The same node is inserted each time; equal entries are accepted, so only the limit can stop
    // the insertion. The one after it reports the error, moves the request to state 9 and changes
    // its mode.
    for (int i = 0; i < s.openLimit; ++i) ASSERT_TRUE(s.InsertOpenSorted(n));
    errors.clear();
    EXPECT_FALSE(s.InsertOpenSorted(n));
    EXPECT_EQ(errors, std::vector<std::string>{"\n\nopen is full\n\n"});
    EXPECT_EQ(s.state, 9u);
    EXPECT_EQ(s.mode, Nav_Path::kSecondSearch);
}

TEST_F(Planner, SweepFailsWhenTheRadiusFallsBelowHalfAMileBothWays)
{
    // A tiny zone round the sweep centre blocks every circle down to half a mile.
    AddZone(9, 12.003, 1.997, 11.997, 2.003);
    auto r = MakeRequest(DegPoint(12, 2), DegPoint(12, 6), 2, 1, 1);
    r->RunState();
    // The search steps before state 5 are skipped, so the probe they would have filled is set by
    // hand: its parent is the start node at the sweep centre, with the probe a short way to the
    // east.
    r->probe.parent = 0;
    r->probe.position = DegPoint(12, 2 + 1.0 / 60);  // one mile east
    r->probe.f = r->probe.g = 0;
    r->state = 5;
    std::vector<std::uint32_t> states;
    for (int i = 0; i < 100000 && r->state != Nav_Path::kStateFinished; ++i) {
        // Records a state only when it differs from the last one, so a sweep lasting many steps
        // appears once in the list.
        if (states.empty() || states.back() != r->state) states.push_back(r->state);
        r->RunState();
    }
    EXPECT_EQ(states, (std::vector<std::uint32_t>{5, 6, 7}));  // clockwise first
    // The request finishes, but its mode is not one of the found ones: both sweeps gave up without
    // a route.
    EXPECT_EQ(r->mode, Nav_Path::kSecondSearch);
    EXPECT_LT(r->anticlockwise.radius, Nav_Path::kSweepMinRadius);
    EXPECT_LT(r->clockwise.radius, Nav_Path::kSweepMinRadius);
}

namespace {
/// A request that found the route start, the points, goal (all in open water), ready for state 10.
std::unique_ptr<Nav_Path> FoundRoute(const std::vector<LatLonPoint>& via)
{
    auto r = MakeRequest(DegPoint(12, 1), DegPoint(12, 6));
    r->RunState();
    r->waypoints.Append(new WayPoint(DegPoint(12, 3)));  // the obstruction point of submission
    // Discards what the first step put in the closed list, so that the hand-made chain starts at
    // index 0.
    r->closedCount = 0;
    NavNode s;
    s.parent = -1;
    s.position = DegPoint(12, 1);
    r->closedList[r->closedCount++] = s;
    for (const LatLonPoint& p : via) {
        NavNode n;
        // Each node names the one before it as parent. With two via points the list holds nodes 0,
        // 1, 2 with parents -1, 0, 1, and current becomes 2; the goal is not in the list but comes
        // from the request.
        n.parent = static_cast<std::int16_t>(r->closedCount - 1);
        n.id = static_cast<std::int16_t>(r->closedCount);
        n.position = p;
        r->closedList[r->closedCount++] = n;
    }
    r->current = static_cast<std::int16_t>(r->closedCount - 1);
    r->mode = Nav_Path::kFoundFirst;
    r->state = 10;
    return r;
}
}  // namespace

// The via points zigzag half a degree either side of latitude 12 in open water, so the shortening
// passes can drop all four and leave the straight leg.
TEST_F(Planner, AllVisibleRouteCollapsesToStartAndGoal)
{
    auto r = FoundRoute({DegPoint(12.5, 2), DegPoint(11.5, 3), DegPoint(12.5, 4), DegPoint(11.5, 5)});
    for (int i = 0; i < 1000 && r->state != Nav_Path::kStateFinished; ++i) r->RunState();
    EXPECT_EQ(r->mode, Nav_Path::kFoundFirst);
    EXPECT_LE(r->pass, Nav_Path::kPassLimit + 1);
    EXPECT_EQ(Points(r->waypoints), (std::vector<LatLonPoint>{DegPoint(12, 1), DegPoint(12, 6)}));
}

TEST_F(Planner, PassOutOfOpenNodesKeepsTheRouteFoundBefore)
{
    const std::vector<LatLonPoint> via{DegPoint(12.5, 2), DegPoint(11.5, 3)};
    auto r = FoundRoute(via);
    r->RunState();  // state 10: pass 1 laid out
    ASSERT_EQ(r->state, 11u);
    // Emptying the open list by hand leaves the pass nothing to expand. State 9 must then write
    // out the earlier route with both via points, not a half-finished pass.
    r->openList[0].Clear();
    r->openCount = 0;
    r->RunState();
    EXPECT_EQ(r->state, 9u);
    r->RunState();
    EXPECT_EQ(r->mode, Nav_Path::kFoundFirst);
    EXPECT_EQ(Points(r->waypoints), (std::vector<LatLonPoint>{DegPoint(12, 1), via[0], via[1], DegPoint(12, 6)}));
}

TEST_F(Planner, LegBlockedOnlyAtItsGoalEndsAsNoRoute)
{
    AddUnit(1, 12, 1);
    // The goal lies on the zone's west edge: the leg meets the zone only at its end.
    AddZone(9, 12.5, 4.0, 11.5, 5.0);
    auto r = MakeRequest(DegPoint(12, 1), DegPoint(12, 4.0));
    Nav_Path* raw = r.get();
    // Both outcomes are accepted for a goal on the zone's edge: refused at once, or queued and
    // ended without a route.
    if (!Nav().Submit(raw)) {
        // The planner holds the request now. The raw pointer is used to step it directly and must
        // not be touched after CancelUnitRequests.
        r.release();
        EXPECT_FALSE(Points(raw->waypoints)[2].IsValid());  // no obstruction point to aim at
        for (int i = 0; i < 10000 && raw->state != Nav_Path::kStateFinished; ++i) raw->RunState();
        EXPECT_EQ(raw->mode, Nav_Path::kSecondSearch);
        Nav().CancelUnitRequests(1);
    } else {
        EXPECT_EQ(raw->mode, Nav_Path::kRefused);
    }
}

TEST(NavMathPoles, PolarPairUsesTheSphericalForm)
{
    RangeBearing rb;
    NavMath::RangeAndBearing(DegPoint(89.9, 0), DegPoint(89.9, 180), rb);
    // Each point is 0.1 degree, or 6 nautical miles, from the pole on opposite meridians, so the
    // way across is 12. Ranges are stored in 1/4096 mile.
    EXPECT_NEAR(rb.range / 4096.0, 12.0, 0.1);
    const double bearing = rb.bearing / 245760.0;
    // North can come out just above 0 or just below 360, so the smaller distance counts: 359.8
    // gives 0.2.
    EXPECT_LT(std::min(bearing, 360 - bearing), 0.5);
    EXPECT_NEAR(NavDistance(DegPoint(89.9, 0), DegPoint(89.9, 180)) / 4096.0, 12.0, 0.1);
    // Away from the poles and across narrow longitude differences the plane formula stands.
    const std::pair<LatLonPoint, LatLonPoint> ordinary[] = {{DegPoint(10, 1), DegPoint(10.5, 1.4)},
                                                             {DegPoint(-45, 170), DegPoint(-45.3, 170.2)},
                                                             {DegPoint(88.5, 10), DegPoint(88.6, 12)}};
    for (const auto& [a, b] : ordinary) {
        RangeBearing plane, mended;
        NavMath::FlatRangeBearing(plane, a, b);
        NavMath::RangeAndBearing(a, b, mended);
        // Exact equality is intended, since the plane formula itself must have been used. The last
        // pair shows that this holds at least up to latitude 88.6.
        EXPECT_EQ(mended.range, plane.range);
        EXPECT_EQ(mended.bearing, plane.bearing);
    }
}

TEST_F(Planner, QueuedRequestWhoseLegIsNowClearEndsWithStartAndGoal)
{
    // A request read back from a saved game restarts; its straight leg may be clear by now.
    auto r = MakeRequest(DegPoint(12, 1), DegPoint(12, 6));
    r->waypoints.Append(new WayPoint(DegPoint(12, 3)));
    std::vector<std::uint32_t> states;
    while (r->state != Nav_Path::kStateFinished && states.size() < 10) {
        states.push_back(r->state);
        r->RunState();
    }
    // The request goes from its first check straight to the finishing state 9 without any search
    // state, and the stale obstruction point is gone from the waypoints.
    EXPECT_EQ(states, (std::vector<std::uint32_t>{0, 1, 9}));
    EXPECT_EQ(r->mode, Nav_Path::kFoundFirst);
    EXPECT_EQ(Points(r->waypoints), (std::vector<LatLonPoint>{DegPoint(12, 1), DegPoint(12, 6)}));
}
