// The victory scenario run by the game program in auto-run mode under a private Xvfb: Halyard's gun
// sinks Corvina while Bowline holds its box; at the scenario's end the numbered results file holds both
// sides' victory and loss reports with each condition's expected state: Blue met, Red failed, the
// frigate among Red's losses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "support/ProgramTestData.h"
#include "support/SampleWorld.h"
#include "support/TempFolder.h"
#include "uikit/XvfbServer.h"

namespace {

int RunGame(const std::string& folder, const std::string& args)
{
    const std::string command = "cd '" + folder + "' && timeout 300 '" + std::string(ORVANEL3_BINARY) + "' " + args + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(VictoryRun, TheAutomaticRunEndsAtItsTimeWithBlueMetAndRedFailedInTheResultsFile)
{
    auto server = std::make_unique<XvfbServer>();
    TempFolder folder{"victoryrun"};
    ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir(), programdata::IniKeys{}));
    std::string error;
    ASSERT_FALSE(sample::WriteVictoryScenario(folder.Dir() + "SCENARIO/", sample::DefaultMapDataFolder(), error).empty())
        << error;
    ASSERT_EQ(RunGame(folder.Dir(), "-T -R -C1800 -O" + folder.Dir() + "out Victory.scn"), 0);
    const auto results = folder.Path() / "out" / "Victory001-Results.TXT";
    ASSERT_TRUE(std::filesystem::exists(results));
    std::ifstream in(results, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    const auto blue = text.find("Victory report for Blue:"), red = text.find("Victory report for Red:");
    ASSERT_NE(blue, std::string::npos) << text;
    ASSERT_NE(red, std::string::npos) << text;
    ASSERT_LT(blue, red) << text;
    const std::string blueReport = text.substr(blue, red - blue), redReport = text.substr(red);
    EXPECT_NE(blueReport.find("Your side has met its victory conditions."), std::string::npos) << blueReport;
    EXPECT_NE(redReport.find("Your side has not met its victory conditions."), std::string::npos) << redReport;
    // Each condition with the state its designer expected: Blue's composite and both its children
    // complete, Red's protect condition a failure.
    std::size_t complete = 0;
    for (auto at = blueReport.find("(Expected State: Complete)"); at != std::string::npos;
         at = blueReport.find("(Expected State: Complete)", at + 1))
        ++complete;
    EXPECT_EQ(complete, 3u) << blueReport;
    EXPECT_NE(redReport.find("(Expected State: Failure)"), std::string::npos) << redReport;
    // Red's loss report counts the frigate under its class title (type code, model and name of the
    // sample database's destroyer class).
    const auto redLosses = redReport.find("Red\n");
    ASSERT_NE(redLosses, std::string::npos) << redReport;
    EXPECT_NE(redReport.find("1 DDG Flight II Kestrel\n", redLosses), std::string::npos) << redReport;
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "out" / "Victory002-Results.TXT"));
}

}  // namespace
