// Staff alerts as a player meets them: the program on the sample scenario under a private Xvfb, its
// clock started with F12. The sample's queued staff report opens its alert at (100, 100) with the same
// words the message log's newest line shows; the backquote key's weapons-free alert opens in front of it,
// and its C~ontinue closes that one and leaves the report. Writes screens/staff-alert.png.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "gameui/StaffWindow.h"
#include "programs/ProgramRun.h"
#include "support/AnnexTestData.h"
#include "support/MapTestData.h"
#include "support/ProgramTestData.h"
#include "support/RunCommand.h"
#include "support/SampleWorld.h"
#include "support/TempFolder.h"
#include "support/WorldFixture.h"
#include "uikit/XWindowReader.h"
#include "uikit/XvfbServer.h"

namespace {
using Clock = std::chrono::steady_clock;
using Want = std::function<bool(const std::string&)>;
const char* const kTitle = "Orvanel 3 CA Version 3.10.1.0 Release Version";
constexpr int kWidth = 640, kHeight = 480;
constexpr int kAlertLeft = 100, kAlertTop = 100;
constexpr auto kPatience = std::chrono::seconds(120);
const std::string kWeaponsFree = "ALERT: weapons free, repeat, weapons free.";

std::string Squeezed(const std::string& text) { return std::regex_replace(text, std::regex(" +"), " "); }
Want Has(const std::string& words)
{
    return [words](const std::string& t) { return t.find(words) != std::string::npos; };
}

class StaffAlertScreen : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        programdata::IniKeys keys;
        // Unit status (0x10) and aircraft state (0x20) alerts only: no contact reports in the way.
        keys.extra = sample::MapIniKeys() + "ExecutiveOfficerBoxAppears=48\n";
        ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir(), keys));
        std::string error;
        ASSERT_FALSE(sample::WriteSampleScenario(folder.Dir() + "SCENARIO/", sample::DefaultMapDataFolder(), error).empty()) << error;
        server = std::make_unique<XvfbServer>();
        game = std::make_unique<ProgramRun>(folder.Dir(), std::vector<std::string>{"-T", "Sample.scn"});
        ASSERT_GT(game->Pid(), 0);
        reader = std::make_unique<XWindowReader>();
        ASSERT_TRUE(reader->Connected());
        window = reader->FindWindow(kTitle, kWidth, kHeight, std::chrono::duration_cast<std::chrono::milliseconds>(kPatience));
        ASSERT_NE(window, 0u) << folder.Read("stderr.txt");
        id = std::to_string(window);
        RunCommand({"xdotool", "windowfocus", "--sync", id});
    }
    void TearDown() override
    {
        game.reset();
        reader.reset();
        annexdata::ResetAnnexes();
        WorldFixture::TearDown();
    }

    /// The lines of a part of the window once `want` holds for their text (the last read when it never does).
    std::vector<TextLine> Lines(int x, int y, int w, int h, const Want& want, std::chrono::seconds patience = kPatience)
    {
        std::vector<TextLine> read;
        const auto deadline = Clock::now() + patience;
        do {
            read = reader->ReadText(window, x, y, w, h);
            if (want(Squeezed(JoinedText(read)))) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        } while (Clock::now() < deadline);
        return read;
    }
    std::string Text(int x, int y, int w, int h, const Want& want) { return Squeezed(JoinedText(Lines(x, y, w, h, want))); }
    /// The message log's newest line (the top one of the bottom third) once it says `words`.
    std::string NewestLogLine(const std::string& words)
    {
        const std::vector<TextLine> log = Lines(0, kHeight * 2 / 3, kWidth, kHeight / 3, Has(words));
        for (const TextLine& l : log) {
            const std::string line = Squeezed(l.text);
            if (line.find_first_not_of(' ') != std::string::npos) return line;
        }
        return {};
    }
    void Keys(const std::vector<std::string>& keys)
    {
        for (const std::string& k : keys) {
            RunCommand({"xdotool", "key", "--window", id, k});
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
    }
    void Click(int x, int y)
    {
        RunCommand({"xdotool", "mousemove", "--window", id, std::to_string(x), std::to_string(y)});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        RunCommand({"xdotool", "mousedown", "1"});
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        RunCommand({"xdotool", "mouseup", "1"});
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        RunCommand({"xdotool", "mousemove", "--window", id, "620", "300"});
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }

    TempFolder folder{"staffalertscreen"};
    std::unique_ptr<XvfbServer> server;
    std::unique_ptr<ProgramRun> game;
    std::unique_ptr<XWindowReader> reader;
    unsigned long window = 0;
    std::string id;
};
}  // namespace

TEST_F(StaffAlertScreen, QueuedReportAndWeaponsFreeKeyOpenAlertsThatContinueCloses)
{
    const std::string loaded = Text(0, 0, kWidth, kHeight, Has("Done Loading Scenario."));
    ASSERT_NE(loaded.find("Done Loading Scenario."), std::string::npos) << folder.Read("stderr.txt");

    // The clock runs: a few game seconds in, the staff report opens at (100, 100).
    Keys({"F12"});
    const std::string report = Squeezed(sample::kStaffReport);
    const std::string alert = Text(kAlertLeft, kAlertTop, Staff_Window::kWidth, Staff_Window::kHeight, Has("Continue"));
    ASSERT_NE(alert.find("Continue"), std::string::npos) << Text(0, 0, kWidth, kHeight, Has(""));
    // The alert's text is wrapped over its lines: compared without its line breaks.
    const std::string flat = Squeezed(std::regex_replace(alert, std::regex("\n"), " "));
    EXPECT_NE(flat.find(report), std::string::npos) << alert;
    EXPECT_EQ(NewestLogLine(report).find(report), 0u) << NewestLogLine(report);
    Keys({"F12"});  // the clock stops: nothing else comes in

    // The backquote key: weapons free, its alert in front, 15 right and 10 down.
    Keys({"grave"});
    const int left = kAlertLeft + 15, top = kAlertTop + 10;
    std::vector<TextLine> front = Lines(left, top, Staff_Window::kWidth, Staff_Window::kHeight, Has("weapons free"));
    const std::string said = Squeezed(std::regex_replace(JoinedText(front), std::regex("\n"), " "));
    EXPECT_NE(said.find("weapons free, repeat"), std::string::npos) << said;
    EXPECT_EQ(NewestLogLine("weapons free").find(kWeaponsFree), 0u) << NewestLogLine("weapons free");
    EXPECT_TRUE(reader->SaveScreenshot(window, "staff-alert"));

    // C~ontinue closes the front alert; the report stays.
    int x = -1, y = -1;
    for (const TextLine& l : front)
        if (const int at = l.XOf("Continue"); at >= 0) x = at + 4, y = l.y + 8;
    ASSERT_GE(x, 0) << JoinedText(front);
    Click(x, y);
    const std::string after = Text(0, 0, kWidth, kHeight * 2 / 3, [](const std::string& t) { return t.find("weapons free") == std::string::npos; });
    EXPECT_EQ(after.find("weapons free"), std::string::npos) << after;
    EXPECT_NE(Squeezed(std::regex_replace(after, std::regex("\n"), " ")).find("Red submarine reported"), std::string::npos) << after;
    ASSERT_TRUE(game->Running());
}
