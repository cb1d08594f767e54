// Staff alerts as a player meets them: the program on the sample scenario under a private Xvfb, its
// clock started with F12. The sample's queued staff report opens its alert at (100, 100) with the same
// words the message log's newest line shows; with the map in front the backquote key's weapons-free alert
// opens in front, and its C~ontinue closes it. Writes screens/staff-alert.png.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "gameui/StaffWindow.h"
#include "programs/LabelLog.h"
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
/// Letters and digits alone: wrapped text, borders and blanks left out.
std::string Letters(const std::string& text) { return std::regex_replace(text, std::regex("[^A-Za-z0-9]"), ""); }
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
        labels = std::make_unique<LabelLog>(folder.Dir() + "labels-cut.txt");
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
        if (labels) {
            EXPECT_EQ(labels->Cut(), "") << "labels the game drew cut by their boxes";
        }
        labels.reset();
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
    /// The message log's newest line that says `words` (the first such under its title, in the bottom
    /// third): the sample's own lines may come in after it.
    std::string NewestLogLine(const std::string& words)
    {
        const std::vector<TextLine> log = Lines(0, kHeight * 2 / 3, kWidth, kHeight / 3, Has(words), std::chrono::seconds(30));
        for (const TextLine& l : log)
            if (l.text.find("Messages") == std::string::npos && Squeezed(l.text).find(words) != std::string::npos) return Squeezed(l.text);
        return {};
    }
    std::string LogText() { return Text(0, kHeight * 2 / 3, kWidth, kHeight / 3, Has("")); }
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
    std::unique_ptr<LabelLog> labels;
    std::unique_ptr<XvfbServer> server;
    std::unique_ptr<ProgramRun> game;
    std::unique_ptr<XWindowReader> reader;
    unsigned long window = 0;
    std::string id;
};
}  // namespace

namespace {
// A log line read back: whole, or without its first letter while the log's caret blinks on it.
bool SameLine(const std::string& seen, const std::string& wanted)
{
    return seen == wanted || (!wanted.empty() && seen == wanted.substr(1));
}
}  // namespace

TEST_F(StaffAlertScreen, QueuedReportAndWeaponsFreeKeyOpenAlertsThatContinueCloses)
{
    // Loaded: the load's last line, or the idle oiler's word that the first mission pass (after the
    // load) gives, which may have pushed it out of the log's five rows.
    const Want done = [](const std::string& t) {
        return t.find("Done Loading Scenario.") != std::string::npos || t.find("is awaiting orders.") != std::string::npos;
    };
    const std::string loaded = Text(0, 0, kWidth, kHeight, done);
    ASSERT_TRUE(done(loaded)) << loaded << folder.Read("stderr.txt");

    // The clock runs: a few game seconds in, the staff report opens at (100, 100).
    Keys({"F12"});
    const std::string report = Squeezed(sample::kStaffReport);
    const std::string alert = Text(kAlertLeft, kAlertTop, Staff_Window::kWidth, Staff_Window::kHeight, Has("Continue"));
    ASSERT_NE(alert.find("Continue"), std::string::npos) << Text(0, 0, kWidth, kHeight, Has(""));
    // The alert's text is wrapped over its lines inside a border: compared by its letters.
    EXPECT_NE(Letters(alert).find(Letters(report)), std::string::npos) << alert;
    reader->SaveScreenshot(window, "staff-alert-report");
    EXPECT_TRUE(SameLine(Letters(NewestLogLine("Red submarine")), Letters(report))) << Text(0, 0, kWidth, kHeight, Has(""));

    // With the map in front (a click beside the alert) keys reach the bar: F12 stops the clock, so
    // nothing else comes in, and the backquote key orders weapons free, its alert 15 right and 10 down.
    Click(kWidth - 60, 60);
    Keys({"F12", "grave"});
    const int left = kAlertLeft + 15, top = kAlertTop + 10;
    std::vector<TextLine> front = Lines(left, top, Staff_Window::kWidth, Staff_Window::kHeight, Has("weapons free"),
                                        std::chrono::seconds(30));
    EXPECT_NE(Letters(JoinedText(front)).find(Letters(kWeaponsFree)), std::string::npos) << JoinedText(front);
    EXPECT_TRUE(SameLine(Letters(NewestLogLine("weapons free")), Letters(kWeaponsFree))) << LogText();
    EXPECT_TRUE(reader->SaveScreenshot(window, "staff-alert"));

    // C~ontinue closes the front alert (the report's stays open behind the map the click brought up).
    int x = -1, y = -1;
    for (const TextLine& l : front)
        if (const int at = l.XOf("Continue"); at >= 0) x = at + 4, y = l.y + 8;
    ASSERT_GE(x, 0) << JoinedText(front);
    Click(x, y);
    const std::string after = Squeezed(JoinedText(Lines(0, 0, kWidth, kHeight * 2 / 3, [](const std::string& t) {
        return t.find("weapons free") == std::string::npos && t.find("Continue") == std::string::npos;
    }, std::chrono::seconds(30))));
    EXPECT_EQ(after.find("weapons free"), std::string::npos) << after;
    EXPECT_EQ(after.find("Continue"), std::string::npos) << after;
    ASSERT_TRUE(game->Running());
}
