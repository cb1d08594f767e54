// The database editor as a user meets it: Orvanel3Editor on a program folder under a private Xvfb at
// 1024 x 768, driven with xdotool and read back, in short legs, each from the sample folder the
// writers make: a few entry windows edited (fuel and a new country; a data link and a radar; the
// diesels and an air station; the destroyer's sensors and mounts; the submarine's name), or opened
// and cancelled, SAVE ANNEXES, exit. The game then runs the sample scenario on the saved database to
// its end, and the game's loader reads exactly the edited members, every other record as it was.
// Copy, Print and Delete Entry and Save Country List have a leg of their own. Writes
// screens/editor/*.png.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "Arena/GameSettings.h"
#include "annex/AnnexComm.h"
#include "annex/AnnexDatabaseLoad.h"
#include "annex/AnnexInstallation.h"
#include "annex/AnnexPropulsion.h"
#include "annex/AnnexSensor.h"
#include "annex/AnnexShip.h"
#include "annex/AnnexSub.h"
#include "annex/AnnexLists.h"
#include "common/ByteWriter.h"
#include "programs/ProgramRun.h"
#include "support/AnnexTestData.h"
#include "support/MapTestData.h"
#include "support/ProgramTestData.h"
#include "support/ScreenDriver.h"
#include "support/SampleWorld.h"
#include "support/TempFolder.h"
#include "support/WorldFixture.h"
#include "uikit/XWindowReader.h"
#include "uikit/XvfbServer.h"

namespace {
namespace id = annexdata::id;
const char* const kTitle = "Orvanel 3 CA Version 3.10.1.0 Release Version";
constexpr int kWidth = 1024, kHeight = 768;

// Every list but the fuel storages in its stored form.
std::string OtherListsBytes()
{
    ByteWriter w;
    AirFacilityAnnex->WriteList(w);
    CommAnnex->WriteList(w);
    FacilityAnnex->WriteList(w);
    InstallationAnnex->WriteList(w);
    LoadoutAnnex->WriteList(w);
    MountAnnex->WriteList(w);
    MagazineAnnex->WriteList(w);
    PlaneAnnex->WriteList(w);
    PropulsionAnnex->WriteList(w);
    SensorAnnex->WriteList(w);
    ShipAnnex->WriteList(w);
    SubAnnex->WriteList(w);
    WeaponAnnex->WriteList(w);
    WeaponRecAnnex->WriteList(w);
    WarheadAnnex->WriteList(w);
    CountryAnnex.WriteList(w);
    return w.Data();
}

class EditorRoundTrip : public WorldFixture {
protected:
    void TearDown() override
    {
        editor.reset();
        reader.reset();
        annexdata::ResetAnnexes();
        WorldFixture::TearDown();
    }
    /// The program folder at 1024 x 768 with the sample scenario; the lists it holds, as the game loads
    /// them, stay loaded for the test to note what it needs before the editor starts.
    void WriteFolder()
    {
        programdata::IniKeys keys;
        keys.videoWidth = kWidth;
        keys.videoHeight = kHeight;
        // The game's run on the saved lists is watched by nobody: without the launch and hit animations,
        // which play in real time and hold its clock (seven of its fifteen seconds).
        keys.extra = sample::MapIniKeys() + "ExecutiveOfficerBoxAppears=0\nAnimations=off\n";
        ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir(), keys));
        std::string error;
        ASSERT_FALSE(sample::WriteSampleScenario(folder.Dir() + "SCENARIO/", sample::DefaultMapDataFolder(), error).empty()) << error;
        ASSERT_TRUE(LoadAllAnnexesSecure(folder.Dir() + "ANNEX/", AnnexLoaderBuild::Game, &error)) << error;
    }
    /// The database editor on the folder, its requester closed; the bar's Database and Countries found.
    void StartEditor()
    {
        annexdata::ResetAnnexes();
        server = std::make_unique<XvfbServer>();
        editor = std::make_unique<ProgramRun>(folder.Dir(), std::vector<std::string>{"-T"}, ORVANEL3EDITOR_BINARY);
        ASSERT_GT(editor->Pid(), 0);
        reader = std::make_unique<XWindowReader>();
        ASSERT_TRUE(reader->Connected());
        window = reader->FindWindow(kTitle, kWidth, kHeight, std::chrono::milliseconds(120000));
        ASSERT_NE(window, 0u) << folder.Read("stderr.txt");
        driver = std::make_unique<ScreenDriver>(*reader, window, kWidth, kHeight);
        ScreenDriver& screen = *driver;
        screen.UseClicksWhenRead();
        screen.Focus();
        ASSERT_TRUE(screen.DismissStartRequester()) << screen.Screen(ScreenDriver::Has("Saved Game"), std::chrono::seconds(1));
        const std::vector<TextLine> bar = screen.Lines(screen.Bar(), ScreenDriver::Has("Countries"));
        databaseX = ScreenDriver::Find(bar, "Database").first;
        countriesX = ScreenDriver::Find(bar, "Countries").first;
        ASSERT_GE(databaseX, 0);
        ASSERT_GE(countriesX, 0);
    }
    /// Edit Entry, <item>, the record <entry>, &Ok: the entry window whose text shows `caption`.
    void OpenEntry(const std::string& item, const std::string& entry, const std::string& caption)
    {
        ScreenDriver& screen = *driver;
        std::vector<TextLine> menu;
        screen.OpenPullDown(databaseX + 4, ScreenDriver::Has("Edit Entry"), &menu);
        const auto [ex, ey] = ScreenDriver::Find(menu, "Edit Entry", 12);
        std::string dump;
        for (const TextLine& l : menu) dump += std::to_string(l.y) + ": " + l.text + "\n";
        ASSERT_GE(ex, 0) << dump;
        screen.Click(ex + 8, ey);
        const std::string sub = screen.Text(screen.Whole(), ScreenDriver::Has(item), &menu);
        const auto [ix, iy] = ScreenDriver::Find(menu, item, 12);
        ASSERT_GE(ix, 0) << sub;
        screen.Click(ix + 8, iy);
        std::vector<TextLine> select;
        const std::string list = screen.Text(screen.Whole(), ScreenDriver::Has(entry), &select);
        const auto [rx, ry] = ScreenDriver::Find(select, entry);
        ASSERT_GE(rx, 0) << list;
        screen.Click(rx, ry);
        const auto [ox, oy] = ScreenDriver::Find(select, "Ok");
        ASSERT_GE(ox, 0);
        screen.Click(ox, oy);
        const std::string shown = screen.Screen(ScreenDriver::Has(caption));
        ASSERT_NE(shown.find(caption), std::string::npos) << shown;
    }
    /// Replaces the number a field shows (found by its text) with `typed`.
    void Retype(const std::vector<TextLine>& in, const std::string& shown, const std::vector<std::string>& typed)
    {
        const auto [fx, fy] = ScreenDriver::Find(in, shown);
        ASSERT_GE(fx, 0) << shown;
        driver->Click(fx, fy);
        std::vector<std::string> keys{"End"};
        for (std::size_t i = 0; i < 12; ++i) keys.push_back("BackSpace");
        keys.insert(keys.end(), typed.begin(), typed.end());
        keys.push_back("Tab");
        driver->KeyRun(keys);
    }
    void ClickWord(const std::vector<TextLine>& in, const std::string& word)
    {
        const auto [wx, wy] = ScreenDriver::Find(in, word);
        ASSERT_GE(wx, 0) << word;
        driver->Click(wx, wy);
    }
    /// The button `button` of the open window, which then closes (its `caption` gone).
    void CloseWith(const std::string& button, const std::string& caption)
    {
        const std::vector<TextLine> in = driver->Lines(driver->Whole(), ScreenDriver::Has(button));
        ClickWord(in, button);
        const std::string text = driver->Screen(ScreenDriver::Lacks(caption));
        ASSERT_EQ(text.find(caption), std::string::npos) << text;
    }
    /// Database (where the bar showed it at the start) > SAVE ANNEXES until ANNEX/`file` differs from
    /// `before` (the save replaces the lists on disk), then the editor closed; it ends 0. The pull-down
    /// is kept as `menuPng`, the screen after the save as `savedPng` (when named).
    void SaveAnnexesAndExit(const std::string& file, const std::string& before, const std::string& menuPng = "",
                            const std::string& savedPng = "")
    {
        ScreenDriver& screen = *driver;
        std::vector<TextLine> menu;
        screen.OpenPullDown(databaseX + 4, ScreenDriver::Has("SAVE ANNEXES"), &menu);
        const auto [sx, sy] = ScreenDriver::Find(menu, "SAVE ANNEXES", 12);
        ASSERT_GE(sx, 0);
        if (!menuPng.empty()) {
            EXPECT_TRUE(reader->SaveScreenshot(window, menuPng));
        }
        screen.Click(sx + 8, sy);
        for (int i = 0; i < 150 && folder.Read("ANNEX/" + file) == before; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (!savedPng.empty()) {
            EXPECT_TRUE(reader->SaveScreenshot(window, savedPng));
        }
        EXPECT_NE(folder.Read("ANNEX/" + file), before) << screen.Screen(ScreenDriver::Has("Messages"));
        reader->SendDeleteWindow(window);
        screen.Keys({"Return"});
        EXPECT_EQ(editor->Wait(std::chrono::seconds(60)), 0) << folder.Read("stderr.txt");
        editor.reset();
    }
    /// The game runs the sample to its end on the saved database; then the lists are loaded from a copy
    /// as the game reads a folder it meets for the first time (this process keeps the first load's
    /// signature of ANNEX/).
    void PlayAndLoadSaved()
    {
        ProgramRun game(folder.Dir(), {"-T", "-R", "-C1800", "-Oruns", "Sample.scn"});
        EXPECT_EQ(game.Wait(std::chrono::seconds(180)), 0) << folder.Read("stderr.txt");
        std::filesystem::copy(folder.Dir() + "ANNEX", folder.Dir() + "SAVED", std::filesystem::copy_options::recursive);
        annexdata::ResetAnnexes();
        std::string error;
        ASSERT_TRUE(LoadAllAnnexesSecure(folder.Dir() + "SAVED/", AnnexLoaderBuild::Game, &error)) << error;
    }
    /// SAVE ANNEXES with nothing changed writes ship.dat anew (taken away first: the bytes it writes are
    /// the ones it read); the game runs on the lists, which read as `before`.
    void SaveAgainPlayAndCompare(const std::string& before)
    {
        std::filesystem::remove(folder.Dir() + "ANNEX/ship.dat");
        ASSERT_NO_FATAL_FAILURE(SaveAnnexesAndExit("ship.dat", ""));
        ASSERT_NO_FATAL_FAILURE(PlayAndLoadSaved());
        EXPECT_EQ(OtherListsBytes(), before);
    }
    TempFolder folder{"editorroundtrip"};
    std::unique_ptr<XvfbServer> server;
    std::unique_ptr<ProgramRun> editor;
    std::unique_ptr<XWindowReader> reader;
    std::unique_ptr<ScreenDriver> driver;
    unsigned long window = 0;
    int databaseX = -1, countriesX = -1;
};

// Edit Entry, FUEL RECORD: a letter jump to the diesel tank, &Ok; its fuel type and capacity changed,
// &Ok. Saved, the game runs on it and reads those members changed.
TEST_F(EditorRoundTrip, EditsAFuelRecordTheGameLoads)
{
    ASSERT_NO_FATAL_FAILURE(WriteFolder());
    const std::string before = OtherListsBytes();
    const std::size_t fuelCount = FuelAnnex->Count();
    ASSERT_NE(FuelAnnex->Find(id::kShipFuel), nullptr);
    const std::string fuelBefore = folder.Read("ANNEX/fuel.dat");
    ASSERT_NO_FATAL_FAILURE(StartEditor());
    ScreenDriver& screen = *driver;

    // Edit Entry, FUEL RECORD: the select list.
    {
        std::vector<TextLine> lines;
        screen.OpenPullDown(databaseX + 4, ScreenDriver::Has("Edit Entry"), &lines);
        const auto [ex, ey] = ScreenDriver::Find(lines, "Edit Entry", 12);
        std::string dump;
        for (const TextLine& l : lines) dump += std::to_string(l.y) + ": " + l.text + "\n";
        ASSERT_GE(ex, 0) << dump;
        screen.Click(ex + 8, ey);
        const std::string sub = screen.Text(screen.Whole(), ScreenDriver::Has("FUEL RECOR"), &lines);
        const auto [fx, fy] = ScreenDriver::Find(lines, "FUEL RECOR", 12);
        ASSERT_GE(fx, 0) << sub;
        screen.Click(fx + 8, fy);
    }
    std::string text = screen.Screen(ScreenDriver::Has("Add New Entry"));
    ASSERT_NE(text.find("Diesel Fuel X 900"), std::string::npos) << text;
    EXPECT_TRUE(reader->SaveScreenshot(window, "editor/select-fuel"));
    // A letter jump picks the diesel tank; &Ok opens it.
    std::vector<TextLine> lines = screen.Lines(screen.Whole(), ScreenDriver::Has("Add New Entry"));
    {
        const auto [lx, ly] = ScreenDriver::Find(lines, "Aviation Fuel");
        ASSERT_GE(lx, 0);
        screen.Click(lx, ly);
        screen.Keys({"d"});
        EXPECT_TRUE(reader->SaveScreenshot(window, "editor/select-jump"));
        const auto [ox, oy] = ScreenDriver::Find(lines, "Ok");
        ASSERT_GE(ox, 0);
        screen.Click(ox, oy);
    }
    text = screen.Screen(ScreenDriver::Has("Fuel Storage Edit"));
    ASSERT_NE(text.find("Capacity"), std::string::npos) << text;
    lines = screen.Lines(screen.Whole(), ScreenDriver::Has("Capacity"));
    ASSERT_NE(text.find("900"), std::string::npos) << text;
    EXPECT_TRUE(reader->SaveScreenshot(window, "editor/fuel"));
    {
        const auto [tx, ty] = ScreenDriver::Find(lines, "Oil Fuel");
        ASSERT_GE(tx, 0) << text;
        screen.Click(tx, ty);
        const auto [cx, cy] = ScreenDriver::Find(lines, "900");
        ASSERT_GE(cx, 0);
        screen.Click(cx, cy);
        screen.KeyRun({"End", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "1", "2", "3", "4", "Tab"});
        text = screen.Screen(ScreenDriver::Has("1234"), std::chrono::seconds(10));
        EXPECT_NE(text.find("1234"), std::string::npos) << text;
        EXPECT_TRUE(reader->SaveScreenshot(window, "editor/fuel-edited"));
        const auto [ox, oy] = ScreenDriver::Find(lines, "Ok");
        ASSERT_GE(ox, 0);
        screen.Click(ox, oy);
    }
    text = screen.Screen(ScreenDriver::Lacks("Fuel Storage Edit"));
    ASSERT_EQ(text.find("Fuel Storage Edit"), std::string::npos) << text;

    ASSERT_NO_FATAL_FAILURE(SaveAnnexesAndExit("fuel.dat", fuelBefore, "", "editor/saved"));
    // The database editor's log is named by its short name.
    EXPECT_TRUE(std::filesystem::exists(folder.File("debug_Q7Editor_b0.txt")));

    ASSERT_NO_FATAL_FAILURE(PlayAndLoadSaved());
    const AnnexFuelStorage* diesel = FuelAnnex->Find(id::kShipFuel);
    ASSERT_NE(diesel, nullptr);
    EXPECT_EQ(diesel->fuelKind, 3u);
    EXPECT_EQ(diesel->capacity, 1234u);
    EXPECT_EQ(FuelAnnex->Count(), fuelCount);
    // Only those changed: every other list reads as before.
    EXPECT_EQ(OtherListsBytes(), before);
}

// Countries, Add Country: a typed name, &Ok. Saved, the game runs on it and reads the new country.
TEST_F(EditorRoundTrip, AddsACountryTheGameLoads)
{
    ASSERT_NO_FATAL_FAILURE(WriteFolder());
    const std::string before = OtherListsBytes();
    const std::uint16_t newCountryId = CountryAnnex.NextFreeId();
    ASSERT_NE(newCountryId, 0);
    const std::string countriesBefore = folder.Read("ANNEX/country.dat");
    ASSERT_NO_FATAL_FAILURE(StartEditor());
    ScreenDriver& screen = *driver;
    std::vector<TextLine> lines;
    std::string text;

    // Countries, Add Country: "New Country" retyped as "Eastmark", &Ok.
    {
        std::vector<TextLine> menu;
        screen.OpenPullDown(countriesX + 4, ScreenDriver::Has("Add Country"), &menu);
        const auto [ax, ay] = ScreenDriver::Find(menu, "Add Country", 12);
        std::string dump;
        for (const TextLine& l : menu) dump += std::to_string(l.y) + ": " + l.text + "\n";
        ASSERT_GE(ax, 0) << dump;
        screen.Click(ax + 8, ay);
    }
    text = screen.Text(screen.Whole(), ScreenDriver::Has("New Country"), &lines);
    ASSERT_NE(text.find("Country Name"), std::string::npos) << text;
    EXPECT_TRUE(reader->SaveScreenshot(window, "editor/add-country"));
    {
        const auto [nx, ny] = ScreenDriver::Find(lines, "New Country");
        ASSERT_GE(nx, 0);
        screen.Click(nx, ny);
        std::vector<std::string> keys{"End"};
        for (int i = 0; i < 12; ++i) keys.push_back("BackSpace");
        for (const char* k : {"E", "a", "s", "t", "m", "a", "r", "k", "Tab"}) keys.push_back(k);
        screen.KeyRun(keys);
        text = screen.Screen(ScreenDriver::Has("Eastmark"), std::chrono::seconds(10));
        EXPECT_NE(text.find("Eastmark"), std::string::npos) << text;
        const auto [ox, oy] = ScreenDriver::Find(lines, "Ok");
        ASSERT_GE(ox, 0);
        screen.Click(ox, oy);
    }
    text = screen.Screen(ScreenDriver::Lacks("Country Name"));
    ASSERT_EQ(text.find("Country Name"), std::string::npos) << text;

    ASSERT_NO_FATAL_FAILURE(SaveAnnexesAndExit("country.dat", countriesBefore));
    ASSERT_NO_FATAL_FAILURE(PlayAndLoadSaved());
    const Country* added = CountryAnnex.Find(newCountryId);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->name, "Eastmark");
    // Only that changed: the country taken out, every other list reads as before.
    EXPECT_TRUE(CountryAnnex.Remove(newCountryId));
    EXPECT_EQ(OtherListsBytes(), before);
}

// Edit Entry, COMM: the data link's flags and range, &Ok. Saved, the game runs on it and reads those
// members changed.
TEST_F(EditorRoundTrip, EditsADataLinkTheGameLoads)
{
    ASSERT_NO_FATAL_FAILURE(WriteFolder());
    const std::string before = OtherListsBytes();
    ASSERT_NE(CommAnnex->Find(id::kLink11), nullptr);
    const AnnexComm linkBefore = *CommAnnex->Find(id::kLink11);
    const std::string commsBefore = folder.Read("ANNEX/comm.dat");
    ASSERT_NO_FATAL_FAILURE(StartEditor());
    ScreenDriver& screen = *driver;

    // The data link: "LOS Limited" ticked, range 300 -> 450.
    ASSERT_NO_FATAL_FAILURE(OpenEntry("COMM", "Link 11", "Comm Annex Entry"));
    std::vector<TextLine> lines = screen.Lines(screen.Whole(), ScreenDriver::Has("Comm Flags"));
    EXPECT_TRUE(reader->SaveScreenshot(window, "editor/comm"));
    ASSERT_NO_FATAL_FAILURE(ClickWord(lines, "LOS Limited"));
    ASSERT_NO_FATAL_FAILURE(Retype(lines, "300", {"4", "5", "0"}));
    std::string text = screen.Screen(ScreenDriver::Has("450"), std::chrono::seconds(10));
    EXPECT_NE(text.find("450"), std::string::npos) << text;
    EXPECT_TRUE(reader->SaveScreenshot(window, "editor/comm-edited"));
    ASSERT_NO_FATAL_FAILURE(ClickWord(lines, "Ok"));
    text = screen.Screen(ScreenDriver::Lacks("Comm Annex Entry"));
    ASSERT_EQ(text.find("Comm Annex Entry"), std::string::npos) << text;

    ASSERT_NO_FATAL_FAILURE(SaveAnnexesAndExit("comm.dat", commsBefore));
    ASSERT_NO_FATAL_FAILURE(PlayAndLoadSaved());
    AnnexComm* link = CommAnnex->Find(id::kLink11);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->commFlags, linkBefore.commFlags | 0x10u);
    EXPECT_EQ(link->range, 450u);
    // Only those members changed: put them back and every list reads as before.
    link->commFlags = linkBefore.commFlags;
    link->range = linkBefore.range;
    EXPECT_EQ(OtherListsBytes(), before);
}

// Edit Entry, SENSOR: the air search radar's search band and maximum altitude, &Next to the following
// sensor, &Cancel there. Saved, the game runs on it and reads those members changed.
TEST_F(EditorRoundTrip, EditsARadarWhoseNextCommitsIt)
{
    ASSERT_NO_FATAL_FAILURE(WriteFolder());
    const std::string before = OtherListsBytes();
    ASSERT_NE(SensorAnnex->Find(id::kAirSearchRadar), nullptr);
    const AnnexSensor radarBefore = *SensorAnnex->Find(id::kAirSearchRadar);
    const std::string sensorsBefore = folder.Read("ANNEX/sensor.dat");
    ASSERT_NO_FATAL_FAILURE(StartEditor());
    ScreenDriver& screen = *driver;

    // The air search radar: "B Band" added to its search bands, maximum altitude 30000 -> 3200.5;
    // &Next commits it and opens the next sensor by name.
    ASSERT_NO_FATAL_FAILURE(OpenEntry("SENSOR", "3D air search radar", "Sensor Annex Entry"));
    std::vector<TextLine> lines = screen.Lines(screen.Whole(), ScreenDriver::Has("Search Frequency"));
    std::string text = screen.Text(screen.Whole(), ScreenDriver::Has("30000"));
    EXPECT_NE(text.find("3D air search radar"), std::string::npos) << text;
    EXPECT_TRUE(reader->SaveScreenshot(window, "editor/sensor"));
    ASSERT_NO_FATAL_FAILURE(ClickWord(lines, "B Band"));
    ASSERT_NO_FATAL_FAILURE(Retype(lines, "30000", {"3", "2", "0", "0", "period", "5"}));
    text = screen.Screen(ScreenDriver::Has("3200.5"), std::chrono::seconds(10));
    EXPECT_NE(text.find("3200.5"), std::string::npos) << text;
    EXPECT_TRUE(reader->SaveScreenshot(window, "editor/sensor-edited"));
    ASSERT_NO_FATAL_FAILURE(ClickWord(lines, "Next"));
    text = screen.Screen(ScreenDriver::Has("Active radar seeker"));
    EXPECT_NE(text.find("Active radar seeker"), std::string::npos) << text;
    EXPECT_EQ(text.find("3D air search radar"), std::string::npos) << text;
    EXPECT_TRUE(reader->SaveScreenshot(window, "editor/sensor-next"));
    ASSERT_NO_FATAL_FAILURE(ClickWord(lines, "Cancel"));
    text = screen.Screen(ScreenDriver::Lacks("Sensor Annex Entry"));
    ASSERT_EQ(text.find("Sensor Annex Entry"), std::string::npos) << text;

    ASSERT_NO_FATAL_FAILURE(SaveAnnexesAndExit("sensor.dat", sensorsBefore));
    ASSERT_NO_FATAL_FAILURE(PlayAndLoadSaved());
    AnnexSensor* radar = SensorAnnex->Find(id::kAirSearchRadar);
    ASSERT_NE(radar, nullptr);
    EXPECT_EQ(radar->searchFrequencies, radarBefore.searchFrequencies | 0xCu);
    EXPECT_EQ(radar->maxAltitude, 3200.5);
    // Only those members changed: put them back and every list reads as before.
    radar->searchFrequencies = radarBefore.searchFrequencies;
    radar->maxAltitude = radarBefore.maxAltitude;
    EXPECT_EQ(OtherListsBytes(), before);
}

// Edit Entry, PROPULSION: a speed. Saved, the game runs on it and reads that member changed.
TEST_F(EditorRoundTrip, EditsTheDieselsSpeedTheGameLoads)
{
    ASSERT_NO_FATAL_FAILURE(WriteFolder());
    const std::string before = OtherListsBytes();
    ASSERT_NE(PropulsionAnnex->Find(id::kDiesel), nullptr);
    const AnnexPropulsion dieselBefore = *PropulsionAnnex->Find(id::kDiesel);
    const std::string propulsionBefore = folder.Read("ANNEX/propuls.dat");
    ASSERT_NO_FATAL_FAILURE(StartEditor());
    ScreenDriver& screen = *driver;

    // The diesels: band 1's speed at "Full" typed as 13.9 (whole knots stored).
    ASSERT_NO_FATAL_FAILURE(OpenEntry("ROPULSION", "Diesel generators", "Propulsion Annex Entry"));
    std::vector<TextLine> lines = screen.Lines(screen.Whole(), ScreenDriver::Has("Fuel Consumption"));
    EXPECT_TRUE(reader->SaveScreenshot(window, "editor/propulsion"));
    {
        const auto [fullX, fullY] = ScreenDriver::Find(lines, "Full");
        const auto [speedX, speedY] = ScreenDriver::Find(lines, "Speed");
        ASSERT_GE(fullX, 0);
        ASSERT_GE(speedX, 0);
        screen.Click(fullX + 4, speedY);
        std::vector<std::string> keys{"End"};
        for (int i = 0; i < 12; ++i) keys.push_back("BackSpace");
        for (const char* k : {"1", "3", "period", "9", "Tab"}) keys.push_back(k);
        screen.KeyRun(keys);
    }
    std::string text = screen.Screen(ScreenDriver::Has("13.9"), std::chrono::seconds(10));
    EXPECT_NE(text.find("13.9"), std::string::npos) << text;
    ASSERT_NO_FATAL_FAILURE(ClickWord(lines, "Ok"));
    text = screen.Screen(ScreenDriver::Lacks("Propulsion Annex Entry"));
    ASSERT_EQ(text.find("Propulsion Annex Entry"), std::string::npos) << text;

    ASSERT_NO_FATAL_FAILURE(SaveAnnexesAndExit("propuls.dat", propulsionBefore));
    ASSERT_NO_FATAL_FAILURE(PlayAndLoadSaved());
    AnnexPropulsion* diesels = PropulsionAnnex->Find(id::kDiesel);
    ASSERT_NE(diesels, nullptr);
    EXPECT_EQ(diesels->performance[2 * AnnexPropulsion::kBands].speed_kt, 13u);
    // Only that member changed: put it back and every list reads as before.
    diesels->performance[2 * AnnexPropulsion::kBands].speed_kt = dieselBefore.performance[2 * AnnexPropulsion::kBands].speed_kt;
    EXPECT_EQ(OtherListsBytes(), before);
}

// Edit Entry, INSTALLATION: a facility added from the annex list, and the bar and the message log's
// border whole again once its window closed. Saved, the game runs on it and reads that member changed.
TEST_F(EditorRoundTrip, AddsAFacilityToTheAirStation)
{
    ASSERT_NO_FATAL_FAILURE(WriteFolder());
    const std::string before = OtherListsBytes();
    ASSERT_NE(InstallationAnnex->Find(id::kAirBase), nullptr);
    const AnnexInstallation stationBefore = *InstallationAnnex->Find(id::kAirBase);
    const std::string installationsBefore = folder.Read("ANNEX/installa.dat");
    ASSERT_NO_FATAL_FAILURE(StartEditor());
    ScreenDriver& screen = *driver;
    // The message log's top border (rows 642 to 646: its outlines and the band above the
    // title), as drawn at the start; in front then, so its colours may differ later.
    const ScreenDriver::Box logBorder{0, 642, kWidth, 5};
    const std::vector<Rgb> border = screen.Pixels(logBorder);
    ASSERT_FALSE(border.empty());
    std::vector<TextLine> lines;
    std::string text;

    // The air station: the command bunker added once more from the annex list, on the station's position.
    ASSERT_NO_FATAL_FAILURE(OpenEntry("INSTALLATION", "Northern air station", "Facility Annex List"));
    lines = screen.Lines(screen.Whole(), ScreenDriver::Has("Facility Annex List"));
    {
        const auto [annexX, annexY] = ScreenDriver::Find(lines, "Facility Annex List");
        ASSERT_GE(annexX, 0);
        int bx = -1, by = -1;
        for (const TextLine& l : lines)
            for (std::size_t at = l.text.find("Command"); at != std::string::npos && bx < 0; at = l.text.find("Command", at + 1))
                if (l.columns[at] >= annexX - 8) bx = l.columns[at] + 4, by = l.y + 8;
        ASSERT_GE(bx, 0);
        screen.Click(bx, by);
    }
    lines = screen.Lines(screen.Whole(), [](const std::string& t) {
        std::size_t n = 0;
        for (std::size_t at = t.find("Command"); at != std::string::npos; at = t.find("Command", at + 1)) ++n;
        return n >= 3;
    });
    EXPECT_TRUE(reader->SaveScreenshot(window, "editor/installation-added"));
    ASSERT_NO_FATAL_FAILURE(ClickWord(lines, "Ok"));
    text = screen.Screen(ScreenDriver::Lacks("Facility Annex List"));
    ASSERT_EQ(text.find("Facility Annex List"), std::string::npos) << text;
    // The closed window covered the message log: nothing of it stays in the log's border.
    const auto sameFrame = [&](const std::vector<Rgb>& read) { return ScreenDriver::SamePicture(read, border); };
    EXPECT_TRUE(sameFrame(screen.PixelsOnce(logBorder, sameFrame)));
    EXPECT_TRUE(reader->SaveScreenshot(window, "editor/installation-closed"));

    // The save's pull-down opens where the bar showed "Database" before: the closed installation
    // window's text cursor stays drawn over it (its name field stood on the bar's row), so the title
    // no longer reads whole.
    ASSERT_NO_FATAL_FAILURE(SaveAnnexesAndExit("installa.dat", installationsBefore, "editor/database-menu"));
    ASSERT_NO_FATAL_FAILURE(PlayAndLoadSaved());
    AnnexInstallation* station = InstallationAnnex->Find(id::kAirBase);
    ASSERT_NE(station, nullptr);
    ASSERT_EQ(station->facilities.size(), stationBefore.facilities.size() + 1);
    EXPECT_EQ(station->facilities.back().id, id::kBunker);
    EXPECT_EQ(station->facilities.back().latitude, 0);
    EXPECT_EQ(station->facilities.back().longitude, 0);
    // Only that member changed: put it back and every list reads as before.
    station->facilities.pop_back();
    EXPECT_EQ(OtherListsBytes(), before);
}

/// The first occurrence of `word` whose x lies in [minX, maxX); (-1, -1) when none.
std::pair<int, int> FindIn(const std::vector<TextLine>& lines, const std::string& word, int minX, int maxX)
{
    for (const TextLine& l : lines)
        for (std::size_t at = l.text.find(word); at != std::string::npos; at = l.text.find(word, at + 1))
            if (at < l.columns.size() && l.columns[at] >= minX && l.columns[at] < maxX) return {l.columns[at] + 4, l.y + 8};
    return {-1, -1};
}

// The ship window: the destroyer gets a variable-depth sonar from the annex with "Starboard Bow" and
// "Port Bow" ticked and loses its torpedo tubes. Saved, the game runs on it and its loader reads the
// new lists, every other record as it was.
TEST_F(EditorRoundTrip, GivesTheDestroyerASonarAndTakesItsTorpedoTubes)
{
    ASSERT_NO_FATAL_FAILURE(WriteFolder());
    const std::string before = OtherListsBytes();
    ASSERT_NE(ShipAnnex->Find(id::kDestroyer), nullptr);
    const AnnexArcList sensorsBefore = ShipAnnex->Find(id::kDestroyer)->sensors;
    const AnnexArcList mountsBefore = ShipAnnex->Find(id::kDestroyer)->mounts;
    std::uint16_t addedSensor = 0;  // one the destroyer lacks, shown high in the sorted sensor annex
    SensorAnnex->ForEach([&](const AnnexSensor& r) {
        if (r.name == "Active variable-depth sonar") addedSensor = r.id;
    });
    ASSERT_NE(addedSensor, 0);
    const std::string shipsBefore = folder.Read("ANNEX/ship.dat");
    ASSERT_NO_FATAL_FAILURE(StartEditor());
    ScreenDriver& screen = *driver;

    ASSERT_NO_FATAL_FAILURE(OpenEntry("SHIP", "Kestrel", "Ship Annex Entry"));
    std::vector<TextLine> lines = screen.Lines(screen.Whole(), ScreenDriver::Has("Triple torpedo tubes"));
    EXPECT_TRUE(reader->SaveScreenshot(window, "editor/ship"));
    {
        // "General Armor" stands at column 55, "Bridge Armor" at 73: the window's character cell.
        const int general = ScreenDriver::Find(lines, "General Armor").first, bridge = ScreenDriver::Find(lines, "Bridge Armor").first;
        ASSERT_GT(bridge, general);
        const int cell = (bridge - general) / 18;
        ASSERT_GT(cell, 0);
        const auto [tx, ty] = FindIn(lines, "Triple torpedo tubes", 0, 36 * cell);
        ASSERT_GE(tx, 0);
        // A double click lost under load is given again: the tubes leave the current list once taken.
        bool taken = false;
        for (int attempt = 0; attempt < 3 && !taken; ++attempt) {
            screen.DoubleClick(tx, ty);
            for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
                 !taken && std::chrono::steady_clock::now() < until;
                 std::this_thread::sleep_for(std::chrono::milliseconds(250)))
                taken = FindIn(screen.Lines(screen.Whole(), ScreenDriver::Lacks("Triple torpedo tubes"), std::chrono::seconds(0)),
                               "Triple torpedo tubes", 0, 36 * cell).first < 0;
        }
        ASSERT_TRUE(taken) << "the torpedo tubes stay in the current list";
        // The category button, on the row of the other category buttons (not "Sensor Armor").
        const auto [mx, my] = ScreenDriver::Find(lines, "Magazine");
        ASSERT_GE(mx, 0);
        int bx = -1;
        for (const TextLine& l : lines)
            if (std::abs(l.y + 8 - my) < 6)
                if (const std::size_t at = l.text.find("Sensor"); at != std::string::npos && at < l.columns.size()) bx = l.columns[at] + 4;
        ASSERT_GE(bx, 0);
        screen.Click(bx, my);
        lines = screen.Lines(screen.Whole(), ScreenDriver::Has("variable-depth sonar"), std::chrono::seconds(20));
        EXPECT_TRUE(reader->SaveScreenshot(window, "editor/ship-sensors"));
        const auto [ax, ay] = FindIn(lines, "variable-depth sonar", 72 * cell, kWidth);
        std::string dump;
        for (const TextLine& l : lines) dump += std::to_string(l.y) + ": " + l.text + "\n";
        ASSERT_GE(ax, 0) << dump;
        screen.DoubleClick(ax, ay);
        for (int i = 0; i < 40; ++i) {
            lines = screen.Lines(screen.Whole(), ScreenDriver::Has("variable-depth sonar"));
            if (FindIn(lines, "variable-depth sonar", 0, 36 * cell).first >= 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        const auto [cx, cy] = FindIn(lines, "variable-depth sonar", 0, 36 * cell);
        ASSERT_GE(cx, 0) << "the added radar is not in the current list";
        screen.Click(cx, cy);
        const auto [sx, sy] = FindIn(lines, "Starboard Bow", 36 * cell, 72 * cell);
        const auto [px, py] = FindIn(lines, "Port Bow", 36 * cell, 72 * cell);
        ASSERT_GE(sx, 0);
        ASSERT_GE(px, 0);
        screen.Click(sx, sy);
        screen.Click(px, py);
    }
    EXPECT_TRUE(reader->SaveScreenshot(window, "editor/ship-edited"));
    ASSERT_NO_FATAL_FAILURE(CloseWith("Ok", "Ship Annex Entry"));

    ASSERT_NO_FATAL_FAILURE(SaveAnnexesAndExit("ship.dat", shipsBefore));
    ASSERT_NO_FATAL_FAILURE(PlayAndLoadSaved());
    AnnexShip* ship = ShipAnnex->Find(id::kDestroyer);
    ASSERT_NE(ship, nullptr);
    AnnexArcList sensorsWanted = sensorsBefore;
    sensorsWanted.push_back({addedSensor, 0x11});
    EXPECT_EQ(ship->sensors, sensorsWanted);
    AnnexArcList mountsWanted;
    for (const AnnexArcEntry& m : mountsBefore)
        if (m.id != id::kTorpedoTubes) mountsWanted.push_back(m);
    EXPECT_EQ(ship->mounts, mountsWanted);
    // Only those members changed.
    ship->sensors = sensorsBefore;
    ship->mounts = mountsBefore;
    EXPECT_EQ(OtherListsBytes(), before);
}

// The submarine renamed and committed with &Next, which shows the next boat; Cancel closes; the
// aircraft window opens and cancels. Saved, the game runs on it and its loader reads the new name,
// every other record as it was.
TEST_F(EditorRoundTrip, RenamesTheSubmarineWithNextAndCancelsThePlaneWindow)
{
    ASSERT_NO_FATAL_FAILURE(WriteFolder());
    const std::string before = OtherListsBytes();
    ASSERT_NE(SubAnnex->Find(id::kDieselSub), nullptr);
    const std::string subName = SubAnnex->Find(id::kDieselSub)->name;
    const std::string subsBefore = folder.Read("ANNEX/sub.dat");
    ASSERT_NO_FATAL_FAILURE(StartEditor());
    ScreenDriver& screen = *driver;

    ASSERT_NO_FATAL_FAILURE(OpenEntry("SUB", "Grayling", "Sub Annex Entry"));
    std::vector<TextLine> lines = screen.Lines(screen.Whole(), ScreenDriver::Has("Grayling"));
    {
        // The name field: right of its label, left of the version number's.
        const auto [labelX, labelY] = ScreenDriver::Find(lines, "Name");
        const auto [versionX, versionY] = ScreenDriver::Find(lines, "Version Number");
        ASSERT_GE(labelX, 0);
        ASSERT_GT(versionX, labelX);
        const auto [nx, ny] = FindIn(lines, "Grayling", labelX + 8, versionX);
        ASSERT_GE(nx, 0);
        screen.Click(nx, ny);
        std::vector<std::string> keysTyped{"End"};
        for (int i = 0; i < 12; ++i) keysTyped.push_back("BackSpace");
        for (const char* k : {"G", "u", "d", "g", "e", "o", "n", "Tab"}) keysTyped.push_back(k);
        screen.KeyRun(keysTyped);
        const std::string text = screen.Screen(ScreenDriver::Has("Gudgeon"), std::chrono::seconds(10));
        EXPECT_NE(text.find("Gudgeon"), std::string::npos) << text;
    }
    EXPECT_TRUE(reader->SaveScreenshot(window, "editor/sub"));
    {
        ASSERT_NO_FATAL_FAILURE(ClickWord(screen.Lines(screen.Whole(), ScreenDriver::Has("Next")), "Next"));
        const std::string text = screen.Screen(ScreenDriver::Has("Tideway"), std::chrono::seconds(10));
        ASSERT_NE(text.find("Tideway"), std::string::npos) << text;
    }
    ASSERT_NO_FATAL_FAILURE(CloseWith("Cancel", "Sub Annex Entry"));
    ASSERT_NO_FATAL_FAILURE(OpenEntry("PLANE", "Falcon", "Plane Annex Entry"));
    EXPECT_TRUE(reader->SaveScreenshot(window, "editor/plane"));
    ASSERT_NO_FATAL_FAILURE(CloseWith("Cancel", "Plane Annex Entry"));

    ASSERT_NO_FATAL_FAILURE(SaveAnnexesAndExit("sub.dat", subsBefore));
    ASSERT_NO_FATAL_FAILURE(PlayAndLoadSaved());
    AnnexSub* sub = SubAnnex->Find(id::kDieselSub);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->name, "Gudgeon");
    // Only that member changed.
    sub->name = subName;
    EXPECT_EQ(OtherListsBytes(), before);
}

// The facility and weapon windows open and cancel. SAVE ANNEXES writes the lists again, every record
// as it was; the game runs on them.
TEST_F(EditorRoundTrip, CancelledFacilityAndWeaponWindowsChangeNothing)
{
    ASSERT_NO_FATAL_FAILURE(WriteFolder());
    const std::string before = OtherListsBytes();
    ASSERT_NO_FATAL_FAILURE(StartEditor());

    for (const auto& [item, entry, caption, png] :
         {std::tuple<std::string, std::string, std::string, std::string>{"FACILITY", "Airfield", "Facility Annex Entry", "editor/facility"},
          {"WEAPON", "area SAM", "Weapon Annex Entry", "editor/weapon"}}) {
        ASSERT_NO_FATAL_FAILURE(OpenEntry(item, entry, caption));
        EXPECT_TRUE(reader->SaveScreenshot(window, png));
        ASSERT_NO_FATAL_FAILURE(CloseWith("Cancel", caption));
    }

    ASSERT_NO_FATAL_FAILURE(SaveAgainPlayAndCompare(before));
}

// The country tree: the country, class and unit windows open one over the other and read back, and
// cancel. SAVE ANNEXES writes the lists again, every record as it was; the game runs on them.
TEST_F(EditorRoundTrip, CancelledCountryTreeChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(WriteFolder());
    const std::string before = OtherListsBytes();
    ASSERT_NO_FATAL_FAILURE(StartEditor());
    ScreenDriver& screen = *driver;

    // Northland, its Kestrel class, the unit D101; read back and cancelled.
    {
        std::vector<TextLine> menu, lines;
        screen.OpenPullDown(countriesX + 4, ScreenDriver::Has("Edit Country"), &menu);
        ASSERT_NO_FATAL_FAILURE(ClickWord(menu, "Edit Country"));
        std::vector<TextLine> select;
        screen.Text(screen.Whole(), ScreenDriver::Has("Northland"), &select);
        ASSERT_NO_FATAL_FAILURE(ClickWord(select, "Northland"));
        ASSERT_NO_FATAL_FAILURE(ClickWord(select, "Ok"));
        std::string text = screen.Text(screen.Whole(), ScreenDriver::Has("Edit Class"), &lines);
        EXPECT_NE(text.find("Kestrel 1995-"), std::string::npos) << text;
        EXPECT_TRUE(reader->SaveScreenshot(window, "editor/country"));
        ASSERT_NO_FATAL_FAILURE(ClickWord(lines, "Kestrel 1995-"));
        ASSERT_NO_FATAL_FAILURE(ClickWord(lines, "Edit Class"));
        text = screen.Text(screen.Whole(), ScreenDriver::Has("Units in Class"), &lines);
        EXPECT_NE(text.find("D101 Kestrel 1995-"), std::string::npos) << text;
        EXPECT_NE(text.find("D102 Merlin 1997-2030"), std::string::npos) << text;
        EXPECT_TRUE(reader->SaveScreenshot(window, "editor/class"));
        ASSERT_NO_FATAL_FAILURE(ClickWord(lines, "D101"));
        ASSERT_NO_FATAL_FAILURE(ClickWord(lines, "Edit Unit"));
        text = screen.Text(screen.Whole(), ScreenDriver::Has("Pennant Number"), &lines);
        EXPECT_NE(text.find("D101"), std::string::npos) << text;
        EXPECT_TRUE(reader->SaveScreenshot(window, "editor/unit"));
        ASSERT_NO_FATAL_FAILURE(CloseWith("Cancel", "Pennant Number"));
        ASSERT_NO_FATAL_FAILURE(CloseWith("Cancel", "Units in Class"));
        ASSERT_NO_FATAL_FAILURE(CloseWith("Cancel", "Edit Class"));
    }

    ASSERT_NO_FATAL_FAILURE(SaveAgainPlayAndCompare(before));
}

TEST_F(EditorRoundTrip, PrintsCopiesAndDeletesEntriesAndSavesTheCountryList)
{
    ASSERT_NO_FATAL_FAILURE(WriteFolder());
    ASSERT_NE(ShipAnnex->Find(id::kDestroyer), nullptr);
    const std::string destroyerName = ShipAnnex->Find(id::kDestroyer)->name;
    const std::size_t ships = ShipAnnex->Count(), sensors = SensorAnnex->Count(), countries = CountryAnnex.Count();
    ASSERT_NO_FATAL_FAILURE(StartEditor());
    ScreenDriver& screen = *driver;
    // Database, a sub-menu, its item (read on the screen: every opening lays the rows out alike): the
    // select window; the entry chosen, &Ok.
    const auto choose = [&](const std::string& subMenu, const std::string& row, const std::string& entry) {
        std::vector<TextLine> menu;
        screen.OpenPullDown(databaseX + 4, ScreenDriver::Has(subMenu), &menu);
        const auto [ex, ey] = ScreenDriver::Find(menu, subMenu, 12);
        ASSERT_GE(ex, 0);
        screen.Click(ex + 8, ey);
        const std::string sub = screen.Text(screen.Whole(), ScreenDriver::Has(row), &menu);
        const auto [ix, iy] = ScreenDriver::Find(menu, row, 12);
        ASSERT_GE(ix, 0) << sub;
        screen.Click(ix + 8, iy);
        std::vector<TextLine> select;
        const std::string list = screen.Text(screen.Whole(), ScreenDriver::Has(entry), &select);
        const auto [rx, ry] = ScreenDriver::Find(select, entry);
        ASSERT_GE(rx, 0) << list;
        screen.Click(rx, ry);
        ClickWord(select, "Ok");
    };

    // Copy Entry, SHIP: the copy opens in the ship window under its new name; &Ok.
    choose("Copy Entry", "SHIP", destroyerName);
    if (HasFatalFailure()) return;
    {
        std::vector<TextLine> lines;
        const std::string text = screen.Text(screen.Whole(), ScreenDriver::Has("COPY"), &lines, std::chrono::seconds(20));
        EXPECT_NE(text.find("COPY " + destroyerName.substr(0, 26)), std::string::npos) << text;
        EXPECT_NE(text.find("Ship Annex Entry"), std::string::npos) << text;
        EXPECT_TRUE(reader->SaveScreenshot(window, "editor/ship-copy"));
        ClickWord(lines, "Ok");
        const std::string after = screen.Screen(ScreenDriver::Lacks("Ship Annex Entry"));
        ASSERT_EQ(after.find("Ship Annex Entry"), std::string::npos) << after;
    }

    // Print Entry, SHIP: SHP1.TXT in the editor's folder, as its golden file.
    choose("Print Entry", "SHIP", "II " + destroyerName);
    if (HasFatalFailure()) return;
    const std::string shipReport = "SHP" + std::to_string(id::kDestroyer) + ".TXT";
    for (int i = 0; i < 100 && folder.Read(shipReport).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::string golden = std::string(ORVANEL_REPORT_GOLDEN_DIR) + "/SampleSHP1.TXT";
    if (std::getenv("ORVANEL_UPDATE_GOLDEN")) annexdata::WriteBytes(golden, folder.Read(shipReport));
    EXPECT_EQ(folder.Read(shipReport), annexdata::ReadBytes(golden));

    // Delete Entry, SENSOR: the bow sonar the destroyer carries; the question names it; &Cancel.
    choose("Delete Entry", "SENSOR", "Bow sonar");
    if (HasFatalFailure()) return;
    {
        std::vector<TextLine> lines;
        const std::string text = screen.Text(screen.Whole(), ScreenDriver::Has("is used by"), &lines, std::chrono::seconds(20));
        ASSERT_NE(text.find("is used by"), std::string::npos) << text;
        // The question reads whole, to its full stop.
        for (const TextLine& l : lines)
            if (const std::size_t at = l.text.find("is used by"); at != std::string::npos) {
                const std::string question = l.text.substr(0, l.text.find_last_not_of(' ') + 1);
                EXPECT_NE(question.find("Ship " + std::to_string(id::kDestroyer)), std::string::npos) << question;
                EXPECT_EQ(question.back(), '.') << question;
            }
        EXPECT_TRUE(reader->SaveScreenshot(window, "editor/delete-confirmation"));
        ClickWord(lines, "Cancel");
        const std::string after = screen.Screen(ScreenDriver::Lacks("is used by"));
        ASSERT_EQ(after.find("is used by"), std::string::npos) << after;
    }

    // Save Country List: country.dat written again.
    const std::string countriesBefore = folder.Read("ANNEX/country.dat");
    std::filesystem::remove(folder.Dir() + "ANNEX/country.dat");
    {
        std::vector<TextLine> menu;
        screen.OpenPullDown(countriesX + 4, ScreenDriver::Has("Save Country List"), &menu);
        ClickWord(menu, "Save Country List");
    }
    for (int i = 0; i < 100 && folder.Read("ANNEX/country.dat").empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(folder.Read("ANNEX/country.dat"), countriesBefore);

    ASSERT_NO_FATAL_FAILURE(SaveAnnexesAndExit("ship.dat", folder.Read("ANNEX/ship.dat")));

    // The game's loader (on a copy: this process keeps the first load's signature of ANNEX/): one ship
    // more (the copy), every sensor kept, the countries as they were.
    std::filesystem::copy(folder.Dir() + "ANNEX", folder.Dir() + "SAVED", std::filesystem::copy_options::recursive);
    annexdata::ResetAnnexes();
    std::string error;
    ASSERT_TRUE(LoadAllAnnexesSecure(folder.Dir() + "SAVED/", AnnexLoaderBuild::Game, &error)) << error;
    EXPECT_EQ(ShipAnnex->Count(), ships + 1);
    EXPECT_EQ(SensorAnnex->Count(), sensors);
    EXPECT_EQ(CountryAnnex.Count(), countries);
    bool copied = false;
    ShipAnnex->ForEach([&](const AnnexShip& s) { copied = copied || s.name == "COPY " + destroyerName.substr(0, 26); });
    EXPECT_TRUE(copied);
}

}  // namespace
