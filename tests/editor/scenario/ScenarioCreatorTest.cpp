#include "editor/scenario/ScenarioCreator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Arena/EditorBuild.h"
#include "Arena/GameFile.h"
#include "Arena/GameSettings.h"
#include "Arena/SaveGame.h"
#include "Event/EventTypes.h"
#include "Map/Map.h"
#include "common/GameErrors.h"
#include "scenario/Weather.h"
#include "support/MapTestData.h"
#include "support/ScenarioFixtureTest.h"
#include "support/TempFolder.h"

namespace {

constexpr std::int32_t kAngle = 245760;

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string WeatherBytes(const WeatherHolder& h)
{
    ByteWriter w;
    if (auto* g = dynamic_cast<const WeatherGrid*>(h.weather.get())) g->Write(w);
    return w.Data();
}

WeatherGrid Grid(std::int32_t north, std::int32_t west, std::int32_t south, std::int32_t east, int month)
{
    WeatherGrid g(Q7Rect(north * kAngle, west * kAngle, south * kAngle, east * kAngle), false);
    g.month = static_cast<std::uint8_t>(month);
    return g;
}

TEST(ScenarioWeather, RowTemperaturesFollowMonthHemisphereAndBand)
{
    WeatherGrid g = Grid(15, 0, -15, 10, 7);
    // Row 0 lies at 15 N (band 1, July); the last row at 15 S takes January's band 1.
    EXPECT_EQ(g.TableTemperature(0), 800);
    EXPECT_EQ(g.TableTemperature(g.Rows() - 1), 700);
    EXPECT_EQ(g.TableTemperature(10), 800);  // 10 N: band 1
    EXPECT_EQ(g.TableTemperature(11), 900);  // 9.5 N: band 0
    EXPECT_EQ(g.TableTemperature(50), 700);  // 10 S: January's band 1
    g.SetRowTemperatures();
    EXPECT_EQ(g.baseTemperature, 800);
    EXPECT_EQ(g.temperatureStep, -1);  // -100 / 61 truncates towards zero
    EXPECT_EQ(g.Cell(60, 3).temperature, 740);
    // A row on the pole takes the last band; an even table gives step 1.
    WeatherGrid pole = Grid(90, 0, 80, 10, 1);
    EXPECT_EQ(pole.TableTemperature(0), 100);
    pole.SetRowTemperatures();
    EXPECT_EQ(pole.temperatureStep, 1);
}

TEST(ScenarioWeather, DisturbanceChanceIsWeightedByBandAndKeptWithinAPercent)
{
    EXPECT_EQ(Grid(10, 0, 0, 10, 1).DisturbanceChance(), 1);  // (1 x 1) / 8 = 0 becomes 1
    EXPECT_EQ(Grid(10, 0, 0, 10, 8).DisturbanceChance(), 5);  // (2 x 20 + 2 x 1) / 8
    // The whole world passes a byte before the doublings: kept at 100.
    EXPECT_EQ(Grid(90, -180, -90, 180, 1).DisturbanceChance(), 100);
}

class CreatorSession : public ScenarioFileTest {
protected:
    void SetUp() override
    {
        ScenarioFileTest::SetUp();
        SetGameMessageListener([this](const std::string& t) { messages.push_back(t); });
        ASSERT_TRUE(worldfiles::WriteWorldFiles(dir.Dir(), {{1, 80}}, 33));
        Game().mapDir = dir.Dir();
        Game().scratchFile = dir.Dir() + "temp.map";
    }
    void TearDown() override
    {
        SetGameMessageListener(nullptr);
        ResetGameSettings();
        ScenarioFileTest::TearDown();
    }
    ScenarioCreatorChoice Choice()
    {
        ScenarioCreatorChoice c;
        c.day = 14, c.month = 9, c.year = 1994, c.hour = 6, c.minute = 30, c.second = 5;
        c.selection = {1, 1, 0, 1, 0};
        return c;
    }
    bool Posted(const std::string& text) const
    {
        return std::find(messages.begin(), messages.end(), text) != messages.end();
    }
    std::vector<std::string> messages;
};

TEST_F(CreatorSession, ANewScenarioHasItsMapDateEndAlarmAndWeather)
{
    ScenarioCreatorChoice c = Choice();
    ASSERT_TRUE(CreateScenario(c));
    Session& s = *CurrentSession();
    EXPECT_EQ(s.filePath, dir.Dir() + "temp.map");
    EXPECT_FALSE(s.header.IsSavedGame()) << "Save As would write it as a saved game";
    ASSERT_TRUE(s.map && s.map->IsLoaded());
    EXPECT_EQ(s.map->Boundary(), Q7Rect(kAngle, 0, 0, kAngle));
    Arena& world = *s.arena;
    EXPECT_EQ(world.GetStartDate().year, 94);
    EXPECT_EQ(world.GetStartDate().day, 14);
    EXPECT_EQ(world.CurrentDate().Hour(), 6);
    EXPECT_EQ(world.Units().Count(), 0u);
    GameEvent* end = world.Events().FindNext(nullptr, Code(EventType::TimesUp));
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->GetTime(), 60u);  // a duration of nothing is a minute
    EXPECT_NE(world.Events().FindNext(nullptr, Code(EventType::Alarm)), nullptr);
    EXPECT_EQ(s.weather.present, 1);
    auto* grid = dynamic_cast<WeatherGrid*>(s.weather.weather.get());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->Rows(), 43);  // ten degrees beyond the map on every side
    EXPECT_EQ(grid->Cell(5, 5).damping, 33);
    EXPECT_EQ(grid->month, 9);
    EXPECT_FALSE(grid->generationMode);

    // Saved by the editor, loaded by the game, saved again: the same bytes.
    SelectGameFileVariant(EditorGameFiles());
    const std::string a = dir.Dir() + "New.scn", b = dir.Dir() + "Again.scn";
    ASSERT_TRUE(SaveGame(a)) << (errors.empty() ? "" : errors.back()) << (messages.empty() ? "" : messages.back());
    ASSERT_TRUE(LoadScenarioFile(a)) << (errors.empty() ? "" : errors.back());
    ASSERT_NE(dynamic_cast<WeatherGrid*>(CurrentSession()->weather.weather.get()), nullptr);
    ASSERT_TRUE(SaveGame(b));
    EXPECT_EQ(ReadAll(a), ReadAll(b));
}

TEST_F(CreatorSession, OneSeedGivesTheSameWeather)
{
    std::string first;
    for (int i = 0; i < 2; ++i) {
        ScenarioCreatorChoice c = Choice();
        c.selection = {1, 10, -10, 20, 0};
        ASSERT_TRUE(CreateScenario(c));
        Session& s = *CurrentSession();
        s.arena->Random().Seed(1234);
        ASSERT_TRUE(GenerateScenarioWeather(s.weather, dir.Dir(), 7));
        const std::string bytes = WeatherBytes(s.weather);
        ASSERT_FALSE(bytes.empty());
        if (i == 0) first = bytes;
        else EXPECT_EQ(bytes, first);
    }
    CurrentSession()->arena->Random().Seed(99);
    ASSERT_TRUE(GenerateScenarioWeather(CurrentSession()->weather, dir.Dir(), 7));
    EXPECT_NE(WeatherBytes(CurrentSession()->weather), first);
}

TEST_F(CreatorSession, FailuresKeepTheScenarioInTheEditor)
{
    ASSERT_TRUE(LoadScenarioFile(scenario));
    Session* before = CurrentSession();
    struct Case { const char* name; ScenarioCreatorChoice choice; const char* message; };
    std::vector<Case> cases;
    {
        ScenarioCreatorChoice c = Choice();
        c.day = 31, c.month = 2;
        cases.push_back({"31 February", c, "Scenario Creator: The start date names a day its month does not have.\n"});
        c = Choice();
        c.year = 2155;
        cases.push_back({"2155", c, "Scenario Creator: The start year must lie between 1900 and 2154.\n"});
        c = Choice();
        c.hour = 24;
        cases.push_back({"24:00", c, "Scenario Creator: The start time must lie between 00:00:00 and 23:59:59.\n"});
        c = Choice();
        c.selection = {1, 0, 0, 0, 0};
        cases.push_back({"defaults", c, "Scenario Creator: Change in longitude exceeds 180 degrees.\n"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        EXPECT_FALSE(CreateScenario(c.choice));
        EXPECT_TRUE(Posted(c.message));
        EXPECT_EQ(CurrentSession(), before);
    }
    // The map cannot be read back (no coast file): the scenario in the editor stays.
    std::filesystem::remove(dir.Dir() + "WORLD.cst");
    messages.clear();
    EXPECT_FALSE(CreateScenario(Choice()));
    EXPECT_TRUE(Posted("Scenario creator: scenario creation failed loading data."));
    EXPECT_EQ(CurrentSession(), before);
    // No terrain file.
    ASSERT_TRUE(worldfiles::WriteWorldFiles(dir.Dir(), {{1, 80}}));
    std::filesystem::remove(dir.Dir() + "topo.dat");
    messages.clear();
    EXPECT_FALSE(CreateScenario(Choice()));
    EXPECT_TRUE(Posted("Scenario Creator: Could not find topographic data file topo.dat in " + dir.Dir() + ".\n"));
    EXPECT_EQ(CurrentSession(), before);
    // No border file: the message names the files and the folder, not the date.
    ASSERT_TRUE(worldfiles::WriteWorldFiles(dir.Dir(), {{1, 80}}));
    std::filesystem::remove(dir.Dir() + "bordr1.cty");
    messages.clear();
    EXPECT_FALSE(CreateScenario(Choice()));
    EXPECT_TRUE(Posted("Scenario Creator: Could not find a country border file (bordr1.cty to bordr255.cty) in " + dir.Dir() +
                       "; MapDir names the map folder.\n"))
        << (messages.empty() ? "" : messages.back());
    EXPECT_EQ(CurrentSession(), before);
}

// Without MapDir the creator takes the map files from the scenario folder, where the game looks for
// them beside the scenario saved there; with MapDir both look in MapDir.
TEST_F(CreatorSession, TheCreatorAndTheGameFindTheMapFilesByOneRule)
{
    Game().mapDir.clear();
    Game().scenarioDir = dir.Dir();
    ASSERT_TRUE(CreateScenario(Choice()));
    EXPECT_EQ(MapFolderFor(dir.Dir() + "Made.SCN"), dir.Dir());
    {
        EditorBuildScope editor;  // saved as the editors save: a scenario under its own name
        ASSERT_TRUE(SaveGameFile(dir.Dir() + "Made.SCN"));
    }
    CloseCurrentSession();
    EXPECT_TRUE(LoadScenarioFile(dir.Dir() + "Made.SCN")) << (errors.empty() ? "" : errors.back());

    // MapDir names another folder: the files there are found, those beside the scenario are not looked at.
    TempFolder maps{"creator-mapdir"};
    ASSERT_TRUE(worldfiles::WriteWorldFiles(maps.Dir(), {{1, 80}}, 33));
    Game().mapDir = maps.Dir();
    EXPECT_EQ(MapFolderFor(dir.Dir() + "Made.SCN"), maps.Dir());
    std::filesystem::remove(dir.Dir() + "bordr1.cty");
    CloseCurrentSession();
    ASSERT_TRUE(CreateScenario(Choice()));
    {
        EditorBuildScope editor;
        ASSERT_TRUE(SaveGameFile(dir.Dir() + "Made2.SCN"));
    }
    CloseCurrentSession();
    EXPECT_TRUE(LoadScenarioFile(dir.Dir() + "Made2.SCN")) << (errors.empty() ? "" : errors.back());
    CloseCurrentSession();
    Game().mapDir.clear();
    EXPECT_FALSE(LoadScenarioFile(dir.Dir() + "Made2.SCN"));  // its border file is not beside it
}

TEST_F(CreatorSession, AFailedWeatherSeedingLeavesNoWeather)
{
    std::filesystem::remove(dir.Dir() + "atmbase.dat");
    ASSERT_TRUE(CreateScenario(Choice()));
    EXPECT_EQ(CurrentSession()->weather.weather, nullptr);
    EXPECT_EQ(CurrentSession()->weather.present, 0);
    EXPECT_FALSE(messages.empty());
    // A short climate file fails too, and so does seeding without a map.
    ASSERT_TRUE(worldfiles::WriteFile(dir.Dir() + "atmbase.dat", std::string(100, 'x')));
    EXPECT_FALSE(GenerateScenarioWeather(CurrentSession()->weather, dir.Dir(), 1));
    EXPECT_EQ(CurrentSession()->weather.weather, nullptr);
}

}  // namespace
