// The scenario editor end to end under a private Xvfb at 1024 x 768, driven with xdotool: it opens
// the victory scenario, grey Insert and a click on the map ask for the new unit's kind, the second kind
// and its first class make a unit there; Game > Save As "Made" asks for the scenario's name and writes
// Made.SCN. The game then runs Made.SCN in auto-run to its end (the results file reports both sides),
// and read back it holds the sides and one unit more than the scenario it was made from. Writes
// screens/scenario-editor/made-*.png; the second test starts from nothing and makes a scenario through
// the creator (new-*.png).
#include "programs/ScenarioEditorScreens.h"

using namespace scenarioeditorscreens;

TEST_F(ScenarioEditorEndToEnd, AUnitAddedAndSavedAsMadeMakesAScenarioTheGamePlays)
{
    programdata::IniKeys keys;
    keys.videoWidth = kWidth;
    keys.videoHeight = kHeight;
    keys.extra = sample::MapIniKeys() + "ExecutiveOfficerBoxAppears=0\n";
    ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir(), keys));
    std::string error;
    const std::string victory = sample::WriteVictoryScenario(folder.Dir() + "SCENARIO/", sample::DefaultMapDataFolder(), error);
    ASSERT_FALSE(victory.empty()) << error;

    server = std::make_unique<XvfbServer>();
    editor = std::make_unique<ProgramRun>(folder.Dir(), std::vector<std::string>{"-T", "Victory.scn"},
                                          ORVANEL3SCENARIOEDITOR_BINARY);
    ASSERT_GT(editor->Pid(), 0);
    reader = std::make_unique<XWindowReader>();
    ASSERT_TRUE(reader->Connected());
    const unsigned long window = reader->FindWindow(kTitle, kWidth, kHeight, std::chrono::milliseconds(120000));
    ASSERT_NE(window, 0u) << folder.Read("stderr.txt");
    ScreenDriver screen(*reader, window, kWidth, kHeight);
    screen.Focus();
    // The scenario loads; the side choice that opens beside it takes its first side.
    std::string loaded = screen.Screen(ScreenDriver::Has("Main Map"));
    ASSERT_NE(loaded.find("Main Map"), std::string::npos) << folder.Read("stderr.txt");
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::vector<TextLine> lines;
        loaded = screen.Text(screen.Whole(), ScreenDriver::Has("Choose Side"), &lines, std::chrono::seconds(attempt ? 5 : 20));
        if (loaded.find("Choose Side") == std::string::npos) break;
        const auto [okx, oky] = ScreenDriver::Find(lines, "Ok", kHeight / 3);
        if (okx >= 0) screen.Click(okx, oky, 8, kHeight - 40);
        screen.Text(screen.Whole(), ScreenDriver::Lacks("Choose Side"), nullptr, std::chrono::seconds(10));
    }
    EXPECT_EQ(screen.Screen(ScreenDriver::Has("Main Map")).find("Choose Side"), std::string::npos) << loaded;
    EXPECT_TRUE(reader->SaveScreenshot(window, "scenario-editor/made-1-loaded"));

    // Grey Insert over the main map, then a click there: the kinds for that spot.
    std::vector<TextLine> mapLines;
    screen.Text(screen.Whole(), ScreenDriver::Has("Main Map"), &mapLines);
    const auto [mx, my] = ScreenDriver::Find(mapLines, "Main Map");
    ASSERT_GE(mx, 0);
    const int clickX = mx, clickY = my + 200;
    std::string kinds;
    for (int attempt = 0; attempt < 3 && kinds.find("Select Unit Type") == std::string::npos; ++attempt) {
        screen.Click(clickX, clickY + 40, clickX, clickY + 40);  // the map in front (an ordinary click selects)
        screen.Keys({"Insert"});
        screen.Click(clickX, clickY, 8, kHeight - 40);
        kinds = screen.Screen(ScreenDriver::Has("Select Unit Type"), std::chrono::seconds(15));
        if (kinds.find("Select Unit Type") == std::string::npos) screen.Keys({"Escape"});
    }
    ASSERT_NE(kinds.find("Select Unit Type"), std::string::npos) << kinds;
    EXPECT_TRUE(reader->SaveScreenshot(window, "scenario-editor/made-2-kinds"));
    // The second kind (a ship at sea, a facility on land), then its first class after "NONE".
    ASSERT_TRUE(ChooseRow(screen, 1, [](const std::string& t) {
        return t.find("Select Unit Type") == std::string::npos && t.find("Choose one") != std::string::npos;
    }));
    EXPECT_TRUE(reader->SaveScreenshot(window, "scenario-editor/made-3-classes"));
    ASSERT_TRUE(ChooseRow(screen, 1, ScreenDriver::Lacks("Choose one")));

    // Game > Save As, "Made": the scenario's name and description, Continue writes it.
    std::string asked;
    for (int attempt = 0; attempt < 3 && asked.find("Save Game As") == std::string::npos; ++attempt) {
        ASSERT_TRUE(screen.ChooseMenuItem("Game", "Save As", 8, kHeight - 40));
        asked = screen.Screen(ScreenDriver::Has("Save Game As"), std::chrono::seconds(10));
    }
    ASSERT_NE(asked.find("Save Game As"), std::string::npos) << asked;
    EXPECT_NE(asked.find("*.SCN"), std::string::npos) << asked;
    screen.Keys({"End"});
    for (int i = 0; i < 8; ++i) screen.Keys({"BackSpace"});
    screen.Type("Made");
    screen.Keys({"Return"});
    const std::string named = screen.Screen(ScreenDriver::Lacks("Save Game As"));
    EXPECT_TRUE(reader->SaveScreenshot(window, "scenario-editor/made-4-description"));
    const std::string made = folder.Dir() + "SCENARIO/Made.SCN";
    for (int attempt = 0; attempt < 3 && !std::filesystem::exists(made); ++attempt) {
        std::vector<TextLine> lines;
        screen.Text(screen.Whole(), ScreenDriver::Has("Continue"), &lines, std::chrono::seconds(10));
        const auto [cx, cy] = ScreenDriver::Find(lines, "Continue");
        if (cx >= 0) screen.Click(cx, cy, 8, kHeight - 40);
        for (int wait = 0; wait < 20 && !std::filesystem::exists(made); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    ASSERT_TRUE(std::filesystem::exists(made)) << named << folder.Read("stderr.txt");
    reader->SendDeleteWindow(window);
    screen.Keys({"Return"});
    EXPECT_EQ(editor->Wait(std::chrono::seconds(60)), 0) << folder.Read("stderr.txt");
    editor.reset();

    // The game plays it to its end.
    ASSERT_EQ(RunGame(folder.Dir(), "-T -R -C1800 -O" + folder.Dir() + "out Made.SCN"), 0);
    // The results file takes the scenario's title (kept from the scenario it was made from) and
    // reports both sides.
    const auto results = folder.Path() / "out" / "Victory001-Results.TXT";
    ASSERT_TRUE(std::filesystem::exists(results));
    std::ifstream in(results, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Victory report for Blue:"), std::string::npos) << text;
    EXPECT_NE(text.find("Victory report for Red:"), std::string::npos) << text;

    // Read back: the sides, and the one unit more (placed, or queued to come at the start).
    annexdata::FillFixtureAnnexes();
    annexdata::AddSampleFixtureRecords();
    RegisterVesselClasses();
    // Read as the editors read a scenario made on another database (the program folder's).
    ScenarioHeader::SetEditorRules(true);
    const Contents before = Read(victory), after = Read(made);
    ScenarioHeader::SetEditorRules(false);
    ASSERT_GE(before.units, 0);
    EXPECT_EQ(after.sides, before.sides);
    EXPECT_EQ(after.units + after.newUnits, before.units + before.newUnits + 1);
}

// From nothing: the requester closed, Scenario > New Scenario, the creator's form typed (a box round
// the CARIB islands, two hours long, weather ticked) and Ok make a scenario and its main map.
TEST_F(ScenarioEditorEndToEnd, ANewScenarioMadeThroughTheCreator)
{
    programdata::IniKeys keys;
    keys.videoWidth = kWidth;
    keys.videoHeight = kHeight;
    // The creator cuts the new scenario's map from the map data's world files.
    keys.extra = sample::MapIniKeys() + "ExecutiveOfficerBoxAppears=0\nMapDir=" + sample::DefaultMapDataFolder() + "\n";
    ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir(), keys));
    server = std::make_unique<XvfbServer>();
    editor = std::make_unique<ProgramRun>(folder.Dir(), std::vector<std::string>{"-T"}, ORVANEL3SCENARIOEDITOR_BINARY);
    ASSERT_GT(editor->Pid(), 0);
    reader = std::make_unique<XWindowReader>();
    ASSERT_TRUE(reader->Connected());
    const unsigned long window = reader->FindWindow(kTitle, kWidth, kHeight, std::chrono::milliseconds(120000));
    ASSERT_NE(window, 0u) << folder.Read("stderr.txt");
    ScreenDriver screen(*reader, window, kWidth, kHeight);
    screen.Focus();
    ASSERT_TRUE(screen.DismissStartRequester()) << screen.Screen(ScreenDriver::Has("Saved Game"), std::chrono::seconds(1));
    EXPECT_TRUE(reader->SaveScreenshot(window, "scenario-editor/new-1-bare"));

    // Scenario > New Scenario: the first item, just under the bar's own line.
    std::string form;
    for (int attempt = 0; attempt < 3 && form.find("Scenario Data Selection") == std::string::npos; ++attempt) {
        const auto [sx, sy] = ScreenDriver::Find(screen.Lines(screen.Bar(), ScreenDriver::Has("Scenario")), "Scenario");
        ASSERT_GE(sx, 0);
        std::vector<TextLine> lines;
        const std::string menu = screen.OpenPullDown(sx + 4, ScreenDriver::Has("New Scenario"), &lines);
        const auto [nx, ny] = ScreenDriver::Find(lines, "New Scenario", 12);
        if (nx < 0) continue;
        screen.Click(nx + 8, ny);
        form = screen.Screen(ScreenDriver::Has("Scenario Data Selection"), std::chrono::seconds(15));
    }
    ASSERT_NE(form.find("Scenario Data Selection"), std::string::npos) << form;
    EXPECT_NE(form.find("Computer Generated Weather"), std::string::npos) << form;

    // Two hours long; the box round the islands.
    ASSERT_TRUE(Fill(screen, "(dd:hh:mm):", 1, "2"));
    ASSERT_TRUE(Fill(screen, "Northern Latitude(-89..90)", 0, "20"));
    ASSERT_TRUE(Fill(screen, "Southern Latitude(-90..89)", 0, "14"));
    ASSERT_TRUE(Fill(screen, "Eastern Longitude(-179..180)", 0, "-64"));
    ASSERT_TRUE(Fill(screen, "Western Longitude(-180..179)", 0, "-80"));
    EXPECT_TRUE(reader->SaveScreenshot(window, "scenario-editor/new-2-creator"));

    std::string made;
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::vector<TextLine> lines;
        screen.Text(screen.Whole(), ScreenDriver::Has("Ok"), &lines, std::chrono::seconds(5));
        const auto [okx, oky] = ScreenDriver::Find(lines, "Ok", 40);
        ASSERT_GE(okx, 0);
        screen.Click(okx, oky, 8, kHeight - 40);
        made = screen.Text(screen.Whole(), ScreenDriver::Lacks("Scenario Data Selection"), nullptr, std::chrono::seconds(20));
        if (made.find("Scenario Data Selection") == std::string::npos) break;
    }
    ASSERT_EQ(made.find("Scenario Data Selection"), std::string::npos) << made;
    made = screen.Screen(ScreenDriver::Has("Main Map"), std::chrono::seconds(30));
    EXPECT_TRUE(reader->SaveScreenshot(window, "scenario-editor/new-3-made"));
    ASSERT_NE(made.find("Main Map"), std::string::npos) << made << folder.Read("stderr.txt");

    reader->SendDeleteWindow(window);
    screen.Keys({"Return"});
    EXPECT_EQ(editor->Wait(std::chrono::seconds(60)), 0) << folder.Read("stderr.txt");
}
