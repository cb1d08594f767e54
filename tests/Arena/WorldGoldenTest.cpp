// The golden run: a seeded world of three sides stepped 600 game seconds at the fastest dial gives the
// same saved game and the same recording, byte for byte, as when its digests were taken. Speed work on
// the tick must leave both digests as they are. Sanitizer builds step a smaller world (the full one is
// too slow there); bench_world checks the full one in the release build.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "support/GoldenRun.h"
#include "support/ProgramTestData.h"
#include "support/TempFolder.h"
#include "support/WorldFixture.h"

namespace {

class WorldGolden : public WorldFixture {
protected:
    goldenrun::Digests Run(int units)
    {
        settings = goldenrun::Settings();
        // The texts the game shows (contact names among them) are part of what is saved.
        const programdata::CompiledResources texts;
        EXPECT_TRUE(texts.Usable());
        MakeSession(true);
        TempFolder dir("golden");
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

}  // namespace
