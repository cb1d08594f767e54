// The scenario editor end to end under a private Xvfb at 1024 x 768, driven with xdotool: it opens
// the victory scenario, grey Insert and a click on the map ask for the new unit's kind, the second kind
// and its first class make a unit there; Game > Save As "Made" asks for the scenario's name and writes
// Made.SCN. The game then runs Made.SCN in auto-run to its end (the results file reports both sides),
// and read back it holds the sides and one unit more than the scenario it was made from. Writes
// screens/scenario-editor/made-*.png; the second test starts from nothing and makes a scenario through
// the creator, its sides and units (new-*.png).
#include "programs/ScenarioEditorScreens.h"

using namespace scenarioeditorscreens;

TEST_F(ScenarioEditorEndToEnd, AUnitAddedAndSavedAsMadeMakesAScenarioTheGamePlays)
{
    ASSERT_TRUE(WriteEditorFolder());
    std::string error;
    const std::string victory = sample::WriteVictoryScenario(folder.Dir() + "SCENARIO/", sample::DefaultMapDataFolder(), error);
    ASSERT_FALSE(victory.empty()) << error;
    const unsigned long window = StartEditor({"-T", "Victory.scn"});
    ASSERT_NE(window, 0u) << folder.Read("stderr.txt");
    ScreenDriver screen(*reader, window, kWidth, kHeight);
    screen.Focus();
    // The scenario loads; the side choice that opens beside it takes its first side.
    ASSERT_NO_FATAL_FAILURE(TakeFirstSide(screen));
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
    const std::string made = SaveAs(screen, "Made", &asked, "scenario-editor/made-4-description");
    EXPECT_NE(asked.find("*.SCN"), std::string::npos) << asked;
    ASSERT_FALSE(made.empty()) << lastScreen << folder.Read("stderr.txt");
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
// the CARIB islands, two hours long, weather ticked) and Ok make a scenario and its main map; Edit Sides
// adds Blue and Red, hostile to each other; Blue made current places two ships (Insert, then Ctrl+A),
// Red a submarine and a facility on land; saved as "Made", the file holds those sides and units.
TEST_F(ScenarioEditorEndToEnd, ANewScenarioMadeThroughTheCreator)
{
    // The creator cuts the new scenario's map from the map data's world files.
    ASSERT_TRUE(WriteEditorFolder("MapDir=" + sample::DefaultMapDataFolder() + "\n"));
    const unsigned long window = StartEditor({"-T"});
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

    // Scenario > Edit Sides: "Blue" and "Red", each hostile toward the other.
    ASSERT_TRUE(AddHostileSides(screen, {"Blue", "Red"}, "scenario-editor/new-4")) << lastScreen;
    // Blue made current in the View Selection window.
    ASSERT_TRUE(MakeSideCurrent(screen, "Blue", 0)) << lastScreen;
    EXPECT_TRUE(reader->SaveScreenshot(window, "scenario-editor/new-5-blue"));

    // Blue's ship south of Jamaica (the sea's kinds: Aircraft, Ship, Submarine), its first class; then
    // one more of it to the east by Ctrl+A.
    MapArea map;
    map.north = 20, map.south = 14, map.east = -64, map.west = -80;
    struct LatLon {
        double latitude, longitude;
    };
    const LatLon ship{15.5, -76.0}, another{15.5, -74.5}, sub{16.0, -68.0}, facility{19.0, -70.5};
    const auto [shipX, shipY] = Spot(map, ship.latitude, ship.longitude);
    ASSERT_TRUE(PlaceUnit(screen, 1, "Ship Select", 1, shipX, shipY, "scenario-editor/new-6-ship-classes")) << lastScreen;
    const auto [anotherX, anotherY] = Spot(map, another.latitude, another.longitude);
    ASSERT_TRUE(PlaceAnother(screen, anotherX, anotherY)) << lastScreen;
    EXPECT_TRUE(reader->SaveScreenshot(window, "scenario-editor/new-7-another"));

    // Red: a submarine at sea, a facility inland on Hispaniola (the land's kinds: Aircraft, Facility,
    // Installation).
    ASSERT_TRUE(MakeSideCurrent(screen, "Red", 1)) << lastScreen;
    const auto [subX, subY] = Spot(map, sub.latitude, sub.longitude);
    ASSERT_TRUE(PlaceUnit(screen, 2, "Sub Select", 1, subX, subY, "scenario-editor/new-8-sub-classes")) << lastScreen;
    const auto [landX, landY] = Spot(map, facility.latitude, facility.longitude);
    ASSERT_TRUE(PlaceUnit(screen, 1, "Facility Select", 1, landX, landY, "scenario-editor/new-8-facility-classes")) << lastScreen;

    const std::string file = SaveAs(screen, "Made");
    EXPECT_TRUE(reader->SaveScreenshot(window, "scenario-editor/new-9-saved"));
    ASSERT_FALSE(file.empty()) << lastScreen << folder.Read("stderr.txt");

    reader->SendDeleteWindow(window);
    screen.Keys({"Return"});
    EXPECT_EQ(editor->Wait(std::chrono::seconds(60)), 0) << folder.Read("stderr.txt");
    editor.reset();

    // Read back: the two sides by name, each hostile toward the other; the four units on their sides,
    // of the kinds and first classes chosen, where they were clicked.
    annexdata::FillFixtureAnnexes();
    annexdata::AddSampleFixtureRecords();
    ScenarioHeader::SetEditorRules(true);
    RegisterVesselClasses();
    // The map is cut from the world files of the editor's MapDir.
    SetMapFolder(sample::DefaultMapDataFolder());
    const bool loaded = LoadScenarioFile(file);
    SetMapFolder("");
    ScenarioHeader::SetEditorRules(false);
    ASSERT_TRUE(loaded) << (errors.empty() ? "" : errors.back());
    SideManager& all = CurrentWorld()->Sides();
    Side* blue = nullptr;
    Side* red = nullptr;
    for (Side* s = all.Sides().First(); s; s = SideList::Next(s)) {
        if (s->name == "Blue") blue = s;
        if (s->name == "Red") red = s;
    }
    ASSERT_NE(blue, nullptr);
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(all.Sides().Count(), 2u);
    EXPECT_EQ(blue->GetPosture(red->GetId()), 1);
    EXPECT_EQ(red->GetPosture(blue->GetId()), 1);
    const auto first = [](auto* annex) {
        int id = 0;
        annex->ForEach([&id](const auto& r) {
            if (!id) id = r.id;
        });
        return id;
    };
    struct Want {
        char kind;
        Side* side;
        int classId;
        LatLon at;
    };
    const Want wanted[] = {{'S', blue, first(ShipAnnex), ship},
                           {'S', blue, first(ShipAnnex), another},
                           {'U', red, first(SubAnnex), sub},
                           {'F', red, first(FacilityAnnex), facility}};
    std::vector<Placed> placed = PlacedUnits();
    ASSERT_EQ(placed.size(), std::size(wanted));
    for (const Want& w : wanted) {
        // Within a fifth of a degree of the click (some ten pixels).
        const auto near = [&](const Placed& p) {
            return p.kind == w.kind && p.side == w.side->GetId() && p.classId == w.classId && std::abs(p.latitude - w.at.latitude) < 0.2 &&
                   std::abs(p.longitude - w.at.longitude) < 0.2;
        };
        const auto it = std::find_if(placed.begin(), placed.end(), near);
        EXPECT_NE(it, placed.end()) << w.kind << " of " << w.side->name << " class " << w.classId << " at " << w.at.latitude << ", "
                                    << w.at.longitude;
        if (it != placed.end()) placed.erase(it);
    }
    for (const Placed& p : placed)
        ADD_FAILURE() << "unwanted " << p.kind << " side " << p.side << " class " << p.classId << " at " << p.latitude << ", " << p.longitude;
    CloseCurrentSession();
}
