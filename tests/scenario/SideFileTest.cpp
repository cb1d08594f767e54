/*
 * Runs the whole path from a scenario file on disk to a live session: the fixture writes a
 * two-side scenario, a test loads it, and the sides are read through the current session's arena.
 * One test saves and loads again; the other corrupts the bytes first and expects the load to fail
 * with no session behind it.
 */
#include <gtest/gtest.h>

#include "Arena/GameFile.h"
#include "Arena/RepeatableRun.h"
#include "Arena/SaveGame.h"
#include "scenario/SideManager.h"
#include "support/ScenarioFixture.h"
#include "support/TempFolder.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace {
class SideFileTest : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        testunit::RegisterTestUnits();
        SetRepeatableRun(true);
        scenario = WriteFixtureScenario(dir.Dir());
        ASSERT_FALSE(scenario.empty());
    }
    void TearDown() override
    {
        // The session and the repeatable-run switch outlive a single test, so both are put back
        // here.
        CloseCurrentSession();
        SetRepeatableRun(false);
        testunit::UnregisterTestUnits();
        WorldFixture::TearDown();
    }
    TempFolder dir{"sidefile"};
    std::string scenario;
};

TEST_F(SideFileTest, TheFixturesSidesLoadAndSave)
{
    ASSERT_TRUE(LoadScenarioFile(scenario)) << (errors.empty() ? "" : errors.back());
    SideManager& sides = CurrentSession()->arena->Sides();
    ASSERT_EQ(sides.Sides().Count(), 2u);
    EXPECT_EQ(sides.GetCurrentSideId(), 1);
    EXPECT_TRUE(sides.AreHostile(1, 2));
    EXPECT_EQ(sides.Find(1)->referencePoints.Find(1)->Name(), "Alpha");
    EXPECT_EQ(sides.Find(1)->operations.CurrentUnit(), 1);
    EXPECT_EQ(sides.Find(2)->threats.Zones().Find(1)->TypeMask(), 0x0000000Fu);
    EXPECT_EQ(sides.Find(1)->startLocations.Find(1)->positions.Count(), 1u);
    ASSERT_TRUE(SaveGame(dir.Dir() + "S.SAV"));
    ASSERT_TRUE(LoadScenarioFile(dir.Dir() + "S.SAV"));
    // Asked of the current session again, because the reference taken above belongs to the session
    // of the first load.
    EXPECT_EQ(CurrentSession()->arena->Sides().Find(2)->briefing, "Take the box.");
}

TEST_F(SideFileTest, ADamagedSideSectionFailsTheLoad)
{
    std::string bytes = ReadAll(scenario);
    // The count of 7 is the two-byte length plus "Blue" and its zero; without it the literal would
    // stop at its first zero byte.
    const std::size_t name = bytes.find(std::string("\x05\x00" "Blue\x00", 7));
    ASSERT_NE(name, std::string::npos);
    bytes[name] = static_cast<char>(0xA1);  // 8097 bytes
    bytes[name + 1] = static_cast<char>(0x1F);
    const std::string path = dir.Write("Bad.SCN", bytes);
    errors.clear();
    EXPECT_FALSE(LoadScenarioFile(path));
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.back().find("Failed to load Arena!"), std::string::npos) << errors.back();
    EXPECT_EQ(CurrentSession(), nullptr);  // no game was in play: none is left half-read
}
}  // namespace
