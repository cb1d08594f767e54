// The golden run: a seeded world of three sides stepped 600 game seconds at the fastest dial gives the
// same saved game and the same recording, byte for byte, as when its digests were taken. Speed work on
// the tick must leave both digests as they are. Sanitizer builds step a smaller world (the full one is
// too slow there); bench_world checks the full one in the release build.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "Arena/MainLoop.h"
#include "navigation/Navigator.h"
#include "support/GoldenRun.h"
#include "support/MapTestData.h"
#include "support/ProgramTestData.h"
#include "support/TempFolder.h"
#include "support/WorldFixture.h"

namespace {

class WorldGolden : public WorldFixture {
protected:
    goldenrun::Digests Run(int units)
    {
        TempFolder dir("golden");
        settings = goldenrun::Settings(dir.Dir());
        // The texts the game shows (contact names among them) are part of what is saved.
        const programdata::CompiledResources texts;
        EXPECT_TRUE(texts.Usable());
        MakeSession(true);
        EXPECT_TRUE(goldenrun::Build(*session, dir.Dir(), units));
        goldenrun::Sha256 recording;
        std::uint32_t now_ms = 100000;
        int frames = 0;
        while (World().GameTime() < goldenrun::kEnd_s) {
            RunTickPass(now_ms);
            recording.Add(World().LastChangeFrame());
            ++frames;
        }
        EXPECT_EQ(frames, 40) << "fifteen-second steps";
        goldenrun::Digests d{goldenrun::SaveDigest(*session), recording.Hex()};
        if (std::getenv("ORVANEL_PRINT_GOLDEN"))
            std::printf("units %d: save %s recording %s\n", units, d.save.c_str(), d.recording.c_str());
        return d;
    }
    void Check(int units)
    {
        const goldenrun::Digests d = Run(units);
        EXPECT_EQ(d.save, goldenrun::Expected(units).save);
        EXPECT_EQ(d.recording, goldenrun::Expected(units).recording);
    }
};

TEST_F(WorldGolden, TheSmallWorldStepsAsItDidWhenItsDigestsWereTaken) { Check(goldenrun::kSmallUnits); }

TEST_F(WorldGolden, TheFullWorldStepsAsItDidWhenItsDigestsWereTaken)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "too slow under the sanitizers; bench_world checks it in the release build";
#endif
    Check(goldenrun::kFullUnits);
}

TEST_F(WorldGolden, TheDoubledWorldStepsAsItDidWhenItsDigestsWereTaken)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "too slow under the sanitizers; bench_world checks it in the release build";
#endif
    Check(goldenrun::kDoubleUnits);
}

// The main loop's passes run a game tick's calls back to back: the world, its planner's slices and what
// is saved come out as with one call a pass.
TEST_F(WorldGolden, PassesRunningCallsBackToBackStepTheWorldAsOneCallAPass)
{
    std::string digest[2];
    std::uint32_t planned[2] = {0, 0};
    for (int batched = 0; batched < 2; ++batched) {
        SCOPED_TRACE(batched ? "back to back" : "one call a pass");
        TempFolder dir("golden");
        settings = goldenrun::Settings(dir.Dir());
        const programdata::CompiledResources texts;
        MakeSession(true);
        ASSERT_TRUE(goldenrun::Build(*session, dir.Dir(), goldenrun::kSmallUnits));
        SetMainLoopBatching(batched != 0);
        // The golden world's ships ask for routes round the islands: the planner works on them over
        // many ticks.
        int passes = 0;
        while (World().GameTime() < 300 || World().GetPhase() != Arena::kPacing) {
            if (session->navigator->Queue().Count() != 0) ++planned[batched];
            ASSERT_TRUE(MainLoopPass(CommandLineOptions{}));
            ++passes;
        }
        if (batched) {
            EXPECT_LT(passes, 1000) << "the calls of a tick ran back to back";
        }
        digest[batched] = goldenrun::SaveDigest(*session);
    }
    SetMainLoopBatching(true);
    EXPECT_EQ(digest[1], digest[0]);
    EXPECT_GT(planned[0], 0u) << "the planner had routes to work on";
}

}  // namespace
