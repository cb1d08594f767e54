// The database editor as tools/edit --database starts it: the sample ini (640x480) with the editors'
// [Editor] section (1024x768, scenarios only in the requester), read through -SEditor, under a private
// Xvfb driven with xdotool and read back. Esc on the requester; Edit Entry, SHIP: the select window
// and the ship window keep their buttons on the screen and their captions whole; a double click on
// the carrier opens it, its crew retyped, &Ok; Sanity Check shows its findings in the message log;
// SAVE ANNEXES; exit. The game then runs the sample on the saved database, whose carrier has the new
// crew. The closed ship window leaves nothing in the message log's border. Writes
// screens/editor/journey-*.png.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "annex/AnnexDatabaseLoad.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexShip.h"
#include "programs/ProgramRun.h"
#include "support/AnnexTestData.h"
#include "support/ProgramTestData.h"
#include "support/RunCommand.h"
#include "support/SampleWorld.h"
#include "support/ScreenDriver.h"
#include "support/TempFolder.h"
#include "support/WorldFixture.h"
#include "uikit/XWindowReader.h"
#include "uikit/XvfbServer.h"

namespace {
namespace id = annexdata::id;
const char* const kTitle = "Orvanel 3 CA Version 3.10.1.0 Release Version";
constexpr int kWidth = 1024, kHeight = 768;
// What tools/edit adds to the sample ini.
const char* const kEditorSection = "[Editor]\nVideoWidth=1024\nVideoHeight=768\nLoadList=*.SCN,*.SAV\n";

class DatabaseEditorJourney : public WorldFixture {
protected:
    void TearDown() override
    {
        editor.reset();
        reader.reset();
        annexdata::ResetAnnexes();
        WorldFixture::TearDown();
    }
    /// The lowest line (from the top) holding `word`; y < 0 when none does.
    static std::pair<int, int> Lowest(const std::vector<TextLine>& lines, const std::string& word)
    {
        std::pair<int, int> found{-1, -1};
        for (const TextLine& l : lines)
            if (const int x = l.XOf(word); x >= 0) found = {x + 4, l.y + 8};
        return found;
    }
    /// The bar's pull-down `title`, its item `item` (from y 12 down), clicked.
    void Choose(ScreenDriver& screen, const std::string& title, const std::string& item)
    {
        const auto [x, y] = ScreenDriver::Find(screen.Lines(screen.Bar(), ScreenDriver::Has(title)), title);
        ASSERT_GE(x, 0) << title;
        std::vector<TextLine> menu;
        screen.OpenPullDown(x + 4, ScreenDriver::Has(item), &menu);
        const auto [ix, iy] = ScreenDriver::Find(menu, item, 12);
        ASSERT_GE(ix, 0) << item;
        screen.Click(ix + 8, iy, 8, kHeight - 40);
    }
    TempFolder folder{"dbjourney"};
    std::unique_ptr<XvfbServer> server;
    std::unique_ptr<ProgramRun> editor;
    std::unique_ptr<XWindowReader> reader;
};

TEST_F(DatabaseEditorJourney, AShipEditedCheckedAndSavedIsWhatTheGameLoads)
{
    programdata::IniKeys keys;  // the sample's 640 x 480
    keys.extra = sample::MapIniKeys() + "ExecutiveOfficerBoxAppears=0\n";
    ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir(), keys));
    folder.Write("orvanel3.ini", folder.Read("orvanel3.ini") + kEditorSection);
    std::string error;
    sample::Options quarterHour;
    quarterHour.endTime = 900;  // the game's run after the save is short
    ASSERT_FALSE(sample::WriteSampleScenario(folder.Dir() + "SCENARIO/", sample::DefaultMapDataFolder(), error, quarterHour).empty()) << error;
    ASSERT_TRUE(sample::WriteSampleOverlay(folder.Dir() + "SCENARIO/"));

    server = std::make_unique<XvfbServer>();
    editor = std::make_unique<ProgramRun>(folder.Dir(), std::vector<std::string>{"-T", "-SEditor"}, ORVANEL3EDITOR_BINARY);
    reader = std::make_unique<XWindowReader>();
    ASSERT_TRUE(editor->Pid() > 0 && reader->Connected());
    // The [Editor] section's screen size.
    const unsigned long window = reader->FindWindow(kTitle, kWidth, kHeight, std::chrono::milliseconds(120000));
    ASSERT_NE(window, 0u) << folder.Read("stderr.txt");
    ScreenDriver screen(*reader, window, kWidth, kHeight);
    screen.Focus();
    // The requester lists the scenarios, not the overlay's shapefile parts.
    const std::string asked = screen.Screen(ScreenDriver::Has("Sample.SCN"));
    EXPECT_NE(asked.find("Sample.SCN"), std::string::npos) << asked;
    EXPECT_EQ(asked.find(".shp"), std::string::npos) << asked;
    EXPECT_TRUE(reader->SaveScreenshot(window, "editor/journey-1-requester"));
    ASSERT_TRUE(screen.DismissStartRequester());
    // The message log's top border (rows 642 to 646: its outlines and the band above the
    // title), as drawn at the start; in front then, so its colours may differ later.
    const ScreenDriver::Box logBorder{0, 642, kWidth, 5};
    const std::vector<Rgb> border = screen.Pixels(logBorder);
    ASSERT_FALSE(border.empty());

    // Edit Entry, SHIP: the select window, its buttons under the list and on the screen.
    Choose(screen, "Database", "Edit Entry");
    if (HasFatalFailure()) return;
    std::vector<TextLine> lines;
    std::string text = screen.Text(screen.Whole(), ScreenDriver::Has("SHIP"), &lines, std::chrono::seconds(20));
    const auto [sx, sy] = ScreenDriver::Find(lines, "SHIP", 12);
    ASSERT_GE(sx, 0) << text;
    screen.Click(sx + 8, sy, 8, kHeight - 40);
    text = screen.Text(screen.Whole(), ScreenDriver::Has("Add New Entry"), &lines);
    ASSERT_NE(text.find("Albatross"), std::string::npos) << text;
    EXPECT_TRUE(reader->SaveScreenshot(window, "editor/journey-2-ship-select"));
    for (const char* button : {"Ok", "Cancel"}) {
        const auto [bx, by] = Lowest(lines, button);
        EXPECT_GE(by, 0) << button;
        EXPECT_LT(by + 8, kHeight) << button;
    }
    // A double click on the carrier opens it.
    const auto [cx, cy] = ScreenDriver::Find(lines, "Albatross");
    ASSERT_GE(cx, 0);
    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
        screen.DoubleClick(cx, cy, 8, kHeight - 40);
        opened = screen.Text(screen.Whole(), ScreenDriver::Has("Ship Annex Entry"), &lines, std::chrono::seconds(15)).find("Ship Annex Entry") !=
                 std::string::npos;
    }
    ASSERT_TRUE(opened) << screen.Screen(ScreenDriver::Has(""), std::chrono::seconds(1));
    text = screen.Text(screen.Whole(), ScreenDriver::Has("Civilian Construction Standards"), &lines, std::chrono::seconds(10));
    EXPECT_TRUE(reader->SaveScreenshot(window, "editor/journey-3-ship"));
    // Captions whole, buttons on the screen.
    // Captions whole, read in their lists' boxes (Ship Type's rows and the flags' read apart).
    const std::string types = screen.Text({296, 128, 176, 124}, ScreenDriver::Has("Auxiliary"), nullptr, std::chrono::seconds(5));
    for (const char* caption : {"Surface Combatant", "Auxiliary"}) EXPECT_NE(types.find(caption), std::string::npos) << caption << "\n" << types;
    EXPECT_NE(text.find("Civilian Construction Standards"), std::string::npos) << text;
    for (const char* button : {"Ok", "Previous", "Next", "Cancel"}) {
        const auto [bx, by] = Lowest(lines, button);
        EXPECT_GE(by, 0) << button;
        EXPECT_LT(by + 8, kHeight) << button;
    }
    // The crew, 5000, retyped 4321; &Ok. Its field stands in column 19 of the prompt's row.
    std::vector<TextLine> left;
    const std::string column = screen.Text({0, 24, 290, 360}, ScreenDriver::Has("Crew"), &left, std::chrono::seconds(5));
    const auto [px, py] = ScreenDriver::Find(left, "Crew");
    ASSERT_GE(px, 0) << column;
    screen.Click(px - 4 + 18 * 8 + 12, py, 8, kHeight - 40);
    std::vector<std::string> typed{"End"};
    for (int i = 0; i < 6; ++i) typed.push_back("BackSpace");
    for (const char* k : {"4", "3", "2", "1", "Tab"}) typed.push_back(k);
    screen.Keys(typed);
    EXPECT_NE(screen.Text({0, 24, 290, 360}, ScreenDriver::Has("4321"), nullptr, std::chrono::seconds(10)).find("4321"), std::string::npos);
    EXPECT_TRUE(reader->SaveScreenshot(window, "editor/journey-3-crew"));
    const auto [ox, oy] = Lowest(lines, "Ok");
    ASSERT_GE(ox, 0);
    screen.Click(ox, oy, 8, kHeight - 40);
    ASSERT_EQ(screen.Screen(ScreenDriver::Lacks("Ship Annex Entry")).find("Ship Annex Entry"), std::string::npos);
    // The closed window, which covered the log, leaves nothing of itself in the log's border.
    const auto sameFrame = [&](const std::vector<Rgb>& read) { return ScreenDriver::SamePicture(read, border); };
    EXPECT_TRUE(sameFrame(screen.PixelsOnce(logBorder, sameFrame)));
    EXPECT_TRUE(reader->SaveScreenshot(window, "editor/journey-3-closed"));

    // Sanity Check: its count (and findings) in the message log.
    Choose(screen, "Database", "Sanity Check");
    if (HasFatalFailure()) return;
    text = screen.Text(screen.BottomThird(), ScreenDriver::Has("Sanity Check:"), nullptr, std::chrono::seconds(30));
    EXPECT_NE(text.find("Sanity Check:"), std::string::npos) << text;
    EXPECT_TRUE(reader->SaveScreenshot(window, "editor/journey-4-checked"));
    // SAVE ANNEXES.
    Choose(screen, "Database", "SAVE ANNEXES");
    if (HasFatalFailure()) return;
    text = screen.Text(screen.BottomThird(), ScreenDriver::Has("Successfully completed"), nullptr, std::chrono::seconds(30));
    EXPECT_NE(text.find("Successfully completed encoded database write."), std::string::npos) << text;
    EXPECT_TRUE(reader->SaveScreenshot(window, "editor/journey-5-saved"));
    reader->SendDeleteWindow(window);
    screen.Keys({"Return"});
    EXPECT_EQ(editor->Wait(std::chrono::seconds(60)), 0) << folder.Read("stderr.txt");
    editor.reset();

    // The game runs the sample on the saved database; its loader reads the new crew.
    EXPECT_EQ(ProgramRun(folder.Dir(), {"-T", "-R", "-C1800", "-O" + folder.Dir() + "out", "Sample.scn"}, ORVANEL3_BINARY).Wait(std::chrono::seconds(120)), 0)
        << folder.Read("stderr.txt");
    ASSERT_TRUE(LoadAllAnnexesSecure(folder.Dir() + "ANNEX/", AnnexLoaderBuild::Game, &error)) << error;
    ASSERT_NE(ShipAnnex->Find(id::kCarrier), nullptr);
    EXPECT_EQ(ShipAnnex->Find(id::kCarrier)->crew, 4321u);
}

}  // namespace
