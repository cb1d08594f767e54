// The game program running the sample scenario in auto-run mode under a private Xvfb: it records a
// replay and ends by the scenario's TimesUpEvent; the replay plays through; damaged files fail the run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "support/ProgramTestData.h"
#include "support/ScenarioFixture.h"
#include "support/TempFolder.h"
#include "uikit/XvfbServer.h"

namespace {
int RunGame(const std::string& folder, const std::string& args)
{
    const std::string command = "cd '" + folder + "' && timeout 120 '" ORVANEL3_BINARY "' " + args + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ScenarioRunTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(folder.Path().empty());
        programdata::IniKeys keys;
        keys.extra = "VCROut=ON\n";
        ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir(), keys));
        ScenarioFixtureOptions options;
        options.name = "Sample";
        options.withUnitAndEvents = false;
        ASSERT_FALSE(WriteFixtureScenario(folder.Dir() + "SCENARIO/", options).empty());
        std::filesystem::create_directories(folder.Path() / "out");
    }
    std::unique_ptr<XvfbServer> server = std::make_unique<XvfbServer>();
    TempFolder folder{"scenariorun"};
};

TEST_F(ScenarioRunTest, TheSampleRunsToItsEndAndLeavesAReplay)
{
    EXPECT_EQ(RunGame(folder.Dir(), "-T -R -O" + folder.Dir() + "out -C1800 Sample.scn"), 0);
    const auto vcr = folder.Path() / "out" / "Session.001.VCR";
    ASSERT_TRUE(std::filesystem::exists(vcr));
    EXPECT_GT(std::filesystem::file_size(vcr), 1000u);  // a header and a frame per 15-second step
}

TEST_F(ScenarioRunTest, TheReplayOfARunPlaysThroughAndADamagedOneFails)
{
    ASSERT_EQ(RunGame(folder.Dir(), "-T -R -O" + folder.Dir() + "out -C1800 Sample.scn"), 0);
    const auto scenarios = folder.Path() / "SCENARIO";
    std::filesystem::copy_file(folder.Path() / "out" / "Session.001.VCR", scenarios / "Run.VCR");
    EXPECT_EQ(RunGame(folder.Dir(), "-T -R -O" + folder.Dir() + "out Run.VCR"), 0);
    std::filesystem::copy_file(scenarios / "Run.VCR", scenarios / "Cut.VCR");
    std::filesystem::resize_file(scenarios / "Cut.VCR", 10);
    EXPECT_NE(RunGame(folder.Dir(), "-T -R -O" + folder.Dir() + "out Cut.VCR"), 0);
}

TEST_F(ScenarioRunTest, ADamagedScenarioFailsTheRun)
{
    std::filesystem::resize_file(folder.Path() / "SCENARIO" / "Sample.SCN", 120);
    EXPECT_NE(RunGame(folder.Dir(), "-T -R -O" + folder.Dir() + "out -C1800 Sample.scn"), 0);
}
}  // namespace
