/*
 * Saves a game while a route request is being planned, loads it again and lets planning finish.
 * The request goes into the navigator's queue, one step puts it under way, and the reloaded game
 * must still hold it, keep the unit's planning marks and end with the leg in the unit's path.
 */
#include <gtest/gtest.h>

#include "Arena/Arena.h"
#include "Arena/SaveGame.h"
#include "Arena/Session.h"
#include "common/ClearUnitPathState.h"
#include "navigation/Navigator.h"
#include "support/MapTestData.h"
#include "support/ScenarioFixtureTest.h"

using NavSave = ScenarioFileTest;

TEST_F(NavSave, GameSavedMidPlanningReloadsItsQueueAndMarks)
{
    ASSERT_TRUE(LoadScenarioFile(scenario)) << (errors.empty() ? "" : errors.back());
    Session* s = CurrentSession();
    Unit* u = s->arena->Units().First();
    ASSERT_NE(u, nullptr);
    // After the load, session and unit are fetched again, the unit by this id.
    const std::uint16_t id = u->GetId();
    const std::uint32_t before = u->path.Count();
    auto* request = new Nav_Path;
    request->unitId.SetRaw(id);
    request->movementType = 2;
    request->threatMask.SetRaw(1);
    for (const LatLonPoint& p : {DegPoint(0.2, 0.2), DegPoint(0.8, 0.8), DegPoint(0.5, 0.5)})
        request->waypoints.Append(new WayPoint(p));
    s->navigator->Queue().Append(request);
    MarkUnitPlanning(*u, true);
    s->navigator->Step();  // under way
    ASSERT_TRUE(SaveGame(dir.Dir() + "Mid.SAV"));

    ASSERT_TRUE(LoadScenarioFile(dir.Dir() + "Mid.SAV")) << (errors.empty() ? "" : errors.back());
    s = CurrentSession();
    u = s->arena->Units().Find(id);
    ASSERT_NE(u, nullptr);
    ASSERT_EQ(s->navigator->Queue().Count(), 1u);
    EXPECT_EQ(s->navigator->Queue().First()->waypoints.Count(), 3u);
    EXPECT_TRUE(u->Flags() & Unit::kFlagPathPending);
    EXPECT_TRUE(u->displayFlags & kStatusPathPending);
    // The && stops at its left side, so events run in a pass where Step reports idle; 100 passes
    // bound the wait.
    for (int i = 0; i < 100 && !(s->navigator->Step() && s->arena->Events().ProcessNext(s->arena->GameTime())); ++i) {
    }
    EXPECT_EQ(s->navigator->Queue().Count(), 0u);
    EXPECT_FALSE(u->Flags() & Unit::kFlagPathPending);
    ASSERT_EQ(u->path.Count(), before + 1);  // the leg follows the unit's path
    EXPECT_EQ(u->path.Last()->location, DegPoint(0.8, 0.8));
}
