// The scenario editor end to end under a private Xvfb at 1024 x 768, driven with xdotool: it opens
// the victory scenario, grey Insert and a click on the map ask for the new unit's kind, the second kind
// and its first class make a unit there; Game > Save As "Made" asks for the scenario's name and writes
// Made.SCN. The game then runs Made.SCN in auto-run to its end (the results file reports both sides),
// and read back it holds the sides and one unit more than the scenario it was made from. Writes
// screens/scenario-editor/made-*.png. The creator's legs: a scenario made through the creator from
// nothing; on the creator's scenario, its two sides; on that with the sides, Blue's units and Red's
// (new-*.png).
#include "programs/ScenarioEditorScreens.h"

#include "Arena/GameSettings.h"
#include "editor/scenario/ScenarioCreator.h"

using namespace scenarioeditorscreens;

TEST_F(ScenarioEditorEndToEnd, AUnitAddedAndSavedAsMadeMakesAScenarioTheGamePlays)
{
    ASSERT_TRUE(WriteEditorFolder());
    std::string error;
    // An hour long: the game's run of it keeps to the top compression's pace.
    const std::string victory = sample::WriteVictoryScenario(folder.Dir() + "SCENARIO/", sample::DefaultMapDataFolder(), error, {"Victory", 3600});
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

namespace {
/// The box round the CARIB islands the creator's legs use: two hours long.
constexpr double kNorth = 20, kSouth = 14, kEast = -64, kWest = -80;

class ScenarioEditorCreatorLegs : public ScenarioEditorEndToEnd {
protected:
    /// The program folder (its MapDir the map data's: the creator cuts the map from its world files)
    /// with SCENARIO/<name>.SCN as the creator makes it for the box, two hours long, with weather; the
    /// sides Blue and Red, Blue current, when `sides`: hostile to each other, or when not `hostile`
    /// with the postures a side is added with.
    bool WriteCreated(const std::string& name, bool sides, bool hostile = true)
    {
        if (!WriteEditorFolder("MapDir=" + sample::DefaultMapDataFolder() + "\n")) return false;
        std::filesystem::create_directories(folder.Dir() + "SCENARIO");
        const std::string mapDir = Game().mapDir, scratch = Game().scratchFile;
        Game().mapDir = sample::DefaultMapDataFolder();
        Game().scratchFile = folder.Dir() + "temp.map";
        ScenarioCreatorChoice choice;
        choice.durationHours = 2;
        choice.selection.north = static_cast<std::int32_t>(kNorth), choice.selection.south = static_cast<std::int32_t>(kSouth);
        choice.selection.east = static_cast<std::int32_t>(kEast), choice.selection.west = static_cast<std::int32_t>(kWest);
        bool ok = CreateScenario(choice);
        if (ok && sides) {
            SideManager& all = CurrentWorld()->Sides();
            for (const auto& [id, side] : {std::pair<std::uint16_t, const char*>{1, "Blue"}, {2, "Red"}}) {
                ok = ok && all.AddSide(id, side) != nullptr;
                all.AddSidePostures(id);
            }
            if (hostile) ok = ok && all.Find(1)->SetPosture(2, 1) && all.Find(2)->SetPosture(1, 1);
            all.SetCurrentSide(all.Find(1));
        }
        ok = ok && SaveAsTheEditorDoes(folder.Dir() + "SCENARIO/" + name + ".SCN", "");
        CloseCurrentSession();
        Game().mapDir = mapDir, Game().scratchFile = scratch;
        return ok;
    }
    /// The creator form's Ok (a lost click tried again) until the form is gone; then the screen once the
    /// new scenario's main map shows.
    std::string CreateFromForm()
    {
        ScreenDriver& screen = *driver;
        std::string made;
        for (int attempt = 0; attempt < 3; ++attempt) {
            std::vector<TextLine> lines;
            screen.Text(screen.Whole(), ScreenDriver::Has("Ok"), &lines, std::chrono::seconds(5));
            const auto [okx, oky] = ScreenDriver::Find(lines, "Ok", 40);
            if (okx < 0) return made;
            screen.Click(okx, oky, 8, kHeight - 40);
            made = screen.Text(screen.Whole(), ScreenDriver::Lacks("Scenario Data Selection"), nullptr, std::chrono::seconds(20));
            if (made.find("Scenario Data Selection") == std::string::npos) break;
        }
        if (made.find("Scenario Data Selection") != std::string::npos) return made;
        return screen.Screen(ScreenDriver::Has("Main Map"), std::chrono::seconds(30));
    }
    /// The editor started bare (MapDir the map data's), its requester closed.
    void StartBare()
    {
        ASSERT_TRUE(WriteEditorFolder("MapDir=" + sample::DefaultMapDataFolder() + "\n"));
        window = StartEditor({"-T"});
        ASSERT_NE(window, 0u) << folder.Read("stderr.txt");
        driver = std::make_unique<ScreenDriver>(*reader, window, kWidth, kHeight);
        driver->Focus();
        ASSERT_TRUE(driver->DismissStartRequester()) << driver->Screen(ScreenDriver::Has("Saved Game"), std::chrono::seconds(1));
    }
    /// The editor on SCENARIO/<name>.SCN, its main map shown.
    void StartOn(const std::string& name)
    {
        window = StartEditor({"-T", name + ".scn"});
        ASSERT_NE(window, 0u) << folder.Read("stderr.txt");
        driver = std::make_unique<ScreenDriver>(*reader, window, kWidth, kHeight);
        driver->Focus();
        const std::string loaded = driver->Screen(ScreenDriver::Has("Main Map"), std::chrono::seconds(60));
        ASSERT_NE(loaded.find("Main Map"), std::string::npos) << folder.Read("stderr.txt");
    }
    /// Saved as Made.SCN, the editor closed, the file read back as the editors read it (the map cut from
    /// the world files of the editor's MapDir); the world stays open.
    void SaveAndReadBack(const std::string& png)
    {
        const std::string file = SaveAs(*driver, "Made");
        EXPECT_TRUE(reader->SaveScreenshot(window, png));
        ASSERT_FALSE(file.empty()) << lastScreen << folder.Read("stderr.txt");
        CloseEditor(*driver, window);
        annexdata::FillFixtureAnnexes();
        annexdata::AddSampleFixtureRecords();
        ScenarioHeader::SetEditorRules(true);
        RegisterVesselClasses();
        SetMapFolder(sample::DefaultMapDataFolder());
        const bool loaded = LoadScenarioFile(file);
        SetMapFolder("");
        ScenarioHeader::SetEditorRules(false);
        ASSERT_TRUE(loaded) << (errors.empty() ? "" : errors.back());
    }
    /// The side named `name` of the open world.
    static Side* Named(const std::string& name)
    {
        for (Side* s = CurrentWorld()->Sides().Sides().First(); s; s = SideList::Next(s))
            if (s->name == name) return s;
        return nullptr;
    }
    struct LatLon {
        double latitude, longitude;
    };
    struct Want {
        char kind;
        std::uint16_t side;
        int classId;
        LatLon at;
    };
    /// The open world's units are `wanted`, each of its kind, side and class within a fifth of a degree
    /// of where it was clicked (some ten pixels).
    static void ExpectPlaced(const std::vector<Want>& wanted)
    {
        std::vector<Placed> placed = PlacedUnits();
        ASSERT_EQ(placed.size(), wanted.size());
        for (const Want& w : wanted) {
            const auto near = [&](const Placed& p) {
                return p.kind == w.kind && p.side == w.side && p.classId == w.classId && std::abs(p.latitude - w.at.latitude) < 0.2 &&
                       std::abs(p.longitude - w.at.longitude) < 0.2;
            };
            const auto it = std::find_if(placed.begin(), placed.end(), near);
            EXPECT_NE(it, placed.end()) << w.kind << " of side " << w.side << " class " << w.classId << " at " << w.at.latitude << ", "
                                        << w.at.longitude;
            if (it != placed.end()) placed.erase(it);
        }
        for (const Placed& p : placed)
            ADD_FAILURE() << "unwanted " << p.kind << " side " << p.side << " class " << p.classId << " at " << p.latitude << ", " << p.longitude;
    }
    /// The first record's id of a list.
    template <typename Annex>
    static int First(Annex* annex)
    {
        int id = 0;
        annex->ForEach([&id](const auto& r) {
            if (!id) id = r.id;
        });
        return id;
    }
    static MapArea Map()
    {
        MapArea map;
        map.north = kNorth, map.south = kSouth, map.east = kEast, map.west = kWest;
        return map;
    }
    std::unique_ptr<ScreenDriver> driver;
    unsigned long window = 0;
};
}  // namespace

// From nothing: the requester closed, Scenario > New Scenario, the creator's form typed (a box round
// the CARIB islands, two hours long, weather ticked) and Ok make a scenario and its main map; saved as
// "Made", it ends two hours in.
TEST_F(ScenarioEditorCreatorLegs, TheCreatorsFormMakesAScenarioAndItsMap)
{
    // The creator cuts the new scenario's map from the map data's world files.
    ASSERT_NO_FATAL_FAILURE(StartBare());
    ScreenDriver& screen = *driver;
    EXPECT_TRUE(reader->SaveScreenshot(window, "scenario-editor/new-1-bare"));

    // Scenario > New Scenario; two hours long, the box round the islands.
    const std::string form = OpenCreatorForm(screen);
    ASSERT_NE(form.find("Scenario Data Selection"), std::string::npos) << form;
    EXPECT_NE(form.find("Computer Generated Weather"), std::string::npos) << form;
    ASSERT_TRUE(FillCreatorForm(screen, 20, 14, -64, -80, 2));
    EXPECT_TRUE(reader->SaveScreenshot(window, "scenario-editor/new-2-creator"));

    const std::string made = CreateFromForm();
    EXPECT_TRUE(reader->SaveScreenshot(window, "scenario-editor/new-3-made"));
    ASSERT_NE(made.find("Main Map"), std::string::npos) << made << folder.Read("stderr.txt");
    EXPECT_EQ(made.find("Scenario Data Selection"), std::string::npos) << made;

    ASSERT_NO_FATAL_FAILURE(SaveAndReadBack("scenario-editor/new-3-saved"));
    EXPECT_EQ(CurrentWorld()->Units().Count(), 0u);
    ExpectOneEndAt(2u * 3600u);
    CloseCurrentSession();
}

// On the creator's scenario: Scenario > Edit Sides adds Blue and Red. Saved, the file holds the two
// sides by name.
TEST_F(ScenarioEditorCreatorLegs, EditSidesAddsTwoSides)
{
    ASSERT_TRUE(WriteCreated("New", false));
    ASSERT_NO_FATAL_FAILURE(StartOn("New"));
    ASSERT_TRUE(AddHostileSides(*driver, {"Blue", "Red"}, "scenario-editor/new-4", false)) << lastScreen;

    ASSERT_NO_FATAL_FAILURE(SaveAndReadBack("scenario-editor/new-4-saved"));
    ASSERT_NE(Named("Blue"), nullptr);
    ASSERT_NE(Named("Red"), nullptr);
    EXPECT_EQ(CurrentWorld()->Sides().Sides().Count(), 2u);
    CloseCurrentSession();
}

// On the creator's scenario with Blue and Red as they are added (not hostile): Scenario > Edit Sides
// makes each hostile toward the other. Saved, the file holds the two sides, each hostile toward the other.
TEST_F(ScenarioEditorCreatorLegs, EditSidesMakesTwoSidesHostile)
{
    ASSERT_TRUE(WriteCreated("New", true, false));
    ASSERT_NO_FATAL_FAILURE(StartOn("New"));
    ScreenDriver& screen = *driver;
    ASSERT_TRUE(OpenMenuItem(screen, "Scenario", "Edit Sides", "Edit Sides")) << lastScreen;
    ASSERT_TRUE(MakeHostile(screen, {"Blue", "Red"}, "scenario-editor/new-4")) << lastScreen;
    const int list = LineOf(screen, "Edit Sides");
    ASSERT_TRUE(list >= 0 && Press(screen, "Ok", ScreenDriver::Lacks("Edit Sides"), list + 8)) << lastScreen;

    ASSERT_NO_FATAL_FAILURE(SaveAndReadBack("scenario-editor/new-4-hostile-saved"));
    Side* blue = Named("Blue");
    Side* red = Named("Red");
    ASSERT_NE(blue, nullptr);
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(CurrentWorld()->Sides().Sides().Count(), 2u);
    EXPECT_EQ(blue->GetPosture(red->GetId()), 1);
    EXPECT_EQ(red->GetPosture(blue->GetId()), 1);
    CloseCurrentSession();
}

// A scenario from the creator (a degree's box at sea: the View Selection window opens beside its map);
// Edit Sides adds Blue and Red, the last one added current; Blue made current in the View Selection
// window. Saved, Blue is the file's current side.
TEST_F(ScenarioEditorCreatorLegs, TheViewSelectionWindowMakesASideCurrent)
{
    ASSERT_NO_FATAL_FAILURE(StartBare());
    ScreenDriver& screen = *driver;
    const std::string form = OpenCreatorForm(screen);
    ASSERT_NE(form.find("Scenario Data Selection"), std::string::npos) << form;
    ASSERT_TRUE(Fill(screen, "Northern Latitude(-89..90)", 0, "1"));
    ASSERT_TRUE(Fill(screen, "Eastern Longitude(-179..180)", 0, "1"));
    const std::string made = CreateFromForm();
    ASSERT_NE(made.find("Main Map"), std::string::npos) << made << folder.Read("stderr.txt");
    ASSERT_TRUE(AddHostileSides(screen, {"Blue", "Red"}, "scenario-editor/new-5", false)) << lastScreen;
    ASSERT_TRUE(MakeSideCurrent(screen, "Blue", 0)) << lastScreen;
    EXPECT_TRUE(reader->SaveScreenshot(window, "scenario-editor/new-5-blue"));

    ASSERT_NO_FATAL_FAILURE(SaveAndReadBack("scenario-editor/new-5-saved"));
    Side* blue = Named("Blue");
    ASSERT_NE(blue, nullptr);
    EXPECT_EQ(CurrentWorld()->Sides().GetCurrentSideId(), blue->GetId());
    CloseCurrentSession();
}

// On the creator's scenario with the two sides, Blue current: a ship south of Jamaica (the sea's kinds:
// Aircraft, Ship, Submarine), its first class; then one more of it to the east by Ctrl+A. Saved, the
// file holds the two ships on Blue, where they were clicked.
TEST_F(ScenarioEditorCreatorLegs, BluePlacesAShipAndOneMoreOfIt)
{
    ASSERT_TRUE(WriteCreated("Sides", true));
    ASSERT_NO_FATAL_FAILURE(StartOn("Sides"));
    ScreenDriver& screen = *driver;
    const LatLon ship{15.5, -76.0}, another{15.5, -74.5};
    const auto [shipX, shipY] = Spot(Map(), ship.latitude, ship.longitude);
    ASSERT_TRUE(PlaceUnit(screen, 1, "Ship Select", 1, shipX, shipY, "scenario-editor/new-6-ship-classes")) << lastScreen;
    const auto [anotherX, anotherY] = Spot(Map(), another.latitude, another.longitude);
    ASSERT_TRUE(PlaceAnother(screen, anotherX, anotherY)) << lastScreen;
    EXPECT_TRUE(reader->SaveScreenshot(window, "scenario-editor/new-7-another"));

    ASSERT_NO_FATAL_FAILURE(SaveAndReadBack("scenario-editor/new-7-saved"));
    Side* blue = Named("Blue");
    ASSERT_NE(blue, nullptr);
    const int shipClass = First(ShipAnnex);
    ExpectPlaced({{'S', blue->GetId(), shipClass, ship}, {'S', blue->GetId(), shipClass, another}});
    CloseCurrentSession();
}

// On the creator's scenario with the two sides, Red made current in Edit Sides: a submarine at sea, a
// facility inland on Hispaniola (the land's kinds: Aircraft, Facility, Installation), each its first
// class. Saved, the file holds the two on Red, where they were clicked.
TEST_F(ScenarioEditorCreatorLegs, RedPlacesASubmarineAtSeaAndAFacilityOnLand)
{
    ASSERT_TRUE(WriteCreated("Sides", true));
    ASSERT_NO_FATAL_FAILURE(StartOn("Sides"));
    ScreenDriver& screen = *driver;
    ASSERT_TRUE(PickSide(screen, "Red")) << lastScreen;
    const LatLon sub{16.0, -68.0}, facility{19.0, -70.5};
    const auto [subX, subY] = Spot(Map(), sub.latitude, sub.longitude);
    ASSERT_TRUE(PlaceUnit(screen, 2, "Sub Select", 1, subX, subY, "scenario-editor/new-8-sub-classes")) << lastScreen;
    const auto [landX, landY] = Spot(Map(), facility.latitude, facility.longitude);
    ASSERT_TRUE(PlaceUnit(screen, 1, "Facility Select", 1, landX, landY, "scenario-editor/new-8-facility-classes")) << lastScreen;

    ASSERT_NO_FATAL_FAILURE(SaveAndReadBack("scenario-editor/new-9-saved"));
    Side* red = Named("Red");
    ASSERT_NE(red, nullptr);
    ExpectPlaced({{'U', red->GetId(), First(SubAnnex), sub}, {'F', red->GetId(), First(FacilityAnnex), facility}});
    CloseCurrentSession();
}
