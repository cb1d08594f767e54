// What the simulation asks of the screens: animations (three a tick), refreshes, the results report of
// an automatic run.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/ProgramSettings.h"
#include "gameui/FrontEnd.h"
#include "gameui/Game2UI.h"
#include "scenario/SideManager.h"
#include "support/TempFolder.h"
#include "support/WorldFixture.h"

namespace {

class Game2UIOutput : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        MakeSession();
        World().Sides().AddSide(1, "Blue");
        World().Sides().AddSide(2, "Red");
        SetUICallListener([this](const UICallRecord& r) { calls.push_back(r); });
    }
    void TearDown() override
    {
        SetUICallListener(nullptr);
        AnimationsOn() = true;
        ResetAnimationRequests();
        WorldFixture::TearDown();
    }
    int Count(UICall kind) const
    {
        int n = 0;
        for (const auto& c : calls) n += c.call == kind;
        return n;
    }
    std::vector<UICallRecord> calls;
};

TEST_F(Game2UIOutput, ThreeAnimationsATickAtMost)
{
    ResetAnimationRequests();
    for (int i = 0; i < 5; ++i) PlayAnimation(static_cast<std::uint16_t>(900 + i));
    EXPECT_EQ(Count(UICall::Animation), 3);
    ResetAnimationRequests();  // the world's tick
    PlayAnimation(905);
    EXPECT_EQ(Count(UICall::Animation), 4);
    // Off: nothing at all, not even the fallback sound.
    ResetAnimationRequests();
    AnimationsOn() = false;
    PlayAnimation(906);
    EXPECT_EQ(Count(UICall::Animation), 4);
}

TEST_F(Game2UIOutput, TheWorldsClockResetsTheAnimationCount)
{
    ResetAnimationRequests();
    for (int i = 0; i < 3; ++i) PlayAnimation(900);
    std::uint32_t now_ms = 0;
    RunTickPass(now_ms);
    PlayAnimation(900);
    EXPECT_EQ(Count(UICall::Animation), 4);
}

TEST_F(Game2UIOutput, RefreshIsRecordedWithItsFlag)
{
    RefreshView(1);
    RefreshView(0);
    ASSERT_EQ(Count(UICall::Refresh), 2);
    EXPECT_EQ(calls[0].value, 1u);
    EXPECT_EQ(calls[1].value, 0u);
}

TEST_F(Game2UIOutput, ResultsReportsAreNumberedAndHoldEverySide)
{
    TempFolder folder("results");
    const std::string dir = folder.Dir();
    const std::string first = WriteResultsReport(dir, "Sample");
    const std::string second = WriteResultsReport(dir, "Sample");
    EXPECT_EQ(std::filesystem::path(first).filename(), "Sample001-Results.TXT");
    EXPECT_EQ(std::filesystem::path(second).filename(), "Sample002-Results.TXT");
    // A folder given without its closing separator still holds the report.
    const std::string third = WriteResultsReport(dir.substr(0, dir.size() - 1), "Sample");
    EXPECT_EQ(std::filesystem::path(third), std::filesystem::path(dir + "Sample003-Results.TXT"));
    std::ifstream in(first);
    std::stringstream text;
    text << in.rdbuf();
    // Per side its victory report, then its loss report.
    const std::string t = text.str();
    const auto blue = t.find("Blue:"), red = t.find("Red:");
    ASSERT_NE(blue, std::string::npos) << t;
    ASSERT_NE(red, std::string::npos) << t;
    EXPECT_LT(blue, red);
    EXPECT_NE(t.find("Blue\n", blue), std::string::npos) << t;
    EXPECT_LT(t.find("Blue\n", blue), red) << t;
    // A name that cannot fit in 255 characters is not written.
    EXPECT_EQ(WriteResultsReport(dir, std::string(300, 'x')), "");
}

TEST_F(Game2UIOutput, AutomaticRunWritesTheReportAndClosesTheSession)
{
    TempFolder folder("autorun");
    Program().autoRunMode = true;
    Program().autoRunFolder = folder.Dir();
    EXPECT_EQ(ShowScenarioResults(0), nullptr);
    Program().autoRunMode = false;
    Program().autoRunFolder.clear();
    EXPECT_EQ(session->closing, 1);
    ASSERT_EQ(Count(UICall::Results), 1);
    const auto results = std::find_if(calls.begin(), calls.end(), [](const UICallRecord& r) { return r.call == UICall::Results; });
    EXPECT_TRUE(std::filesystem::exists(results->text)) << results->text;
}

}  // namespace

namespace {

TEST_F(Game2UIOutput, FileRequesterAnswers)
{
    std::vector<std::string> loaded, messages;
    SetScenarioFileLoader([&](const std::string& path) {
        loaded.push_back(path);
        return false;
    });
    SetGameMessageListener([&](const std::string& t) { messages.push_back(t); });
    // Cancelled: back to the start screen, nothing loaded.
    EXPECT_FALSE(LoadScenarioFromRequester(""));
    EXPECT_FALSE(LoadReplayFromRequester(""));
    EXPECT_TRUE(FrontEndOpen());
    EXPECT_TRUE(loaded.empty());
    EXPECT_FALSE(LoadScenarioFromRequester("Sample.SCN"));
    EXPECT_EQ(loaded, std::vector<std::string>{"Sample.SCN"});
    // A save that cannot be made is reported, not passed over.
    TempFolder folder("requester");
    EXPECT_FALSE(SaveGameFromRequester(""));
    EXPECT_FALSE(SaveGameFromRequester((std::filesystem::path(folder.Dir()) / "no" / "such" / "Game.SAV").string()));
    EXPECT_EQ(messages, (std::vector<std::string>{"Scenario Not Saved", "Scenario Not Saved"}));
    SetGameMessageListener(nullptr);
    SetScenarioFileLoader({});
}

}  // namespace
