// The database editor as a user meets it: Orvanel3Editor on a program folder under a private Xvfb at
// 1024 x 768, driven with xdotool and read back. Edit Entry, FUEL RECORD, a letter jump to the diesel
// tank, &Ok; its fuel type and capacity changed, &Ok. Add Country: a typed name, &Ok. Edit Entry,
// COMM: the data link's flags and range, &Ok. Edit Entry, SENSOR: the air search radar's search band
// and maximum altitude, &Next to the following sensor, &Cancel there. Edit Entry, PROPULSION: a speed;
// INSTALLATION: a facility added from the annex list. SAVE ANNEXES; exit. The game then runs the
// sample scenario on the saved database to its end, and the game's loader reads exactly the edited
// members, every other record as it was. Writes screens/editor/*.png.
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
    TempFolder folder{"editorroundtrip"};
    std::unique_ptr<XvfbServer> server;
    std::unique_ptr<ProgramRun> editor;
    std::unique_ptr<XWindowReader> reader;
};

TEST_F(EditorRoundTrip, EditsAFuelRecordAndSavesADatabaseTheGameLoads)
{
    programdata::IniKeys keys;
    keys.videoWidth = kWidth;
    keys.videoHeight = kHeight;
    keys.extra = sample::MapIniKeys() + "ExecutiveOfficerBoxAppears=0\n";
    ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir(), keys));
    std::string error;
    ASSERT_FALSE(sample::WriteSampleScenario(folder.Dir() + "SCENARIO/", sample::DefaultMapDataFolder(), error).empty()) << error;
    // What the folder holds before the edit, as the game loads it.
    ASSERT_TRUE(LoadAllAnnexesSecure(folder.Dir() + "ANNEX/", AnnexLoaderBuild::Game, &error)) << error;
    const std::string before = OtherListsBytes();
    ASSERT_NE(CommAnnex->Find(id::kLink11), nullptr);
    ASSERT_NE(SensorAnnex->Find(id::kAirSearchRadar), nullptr);
    const AnnexComm linkBefore = *CommAnnex->Find(id::kLink11);
    const AnnexSensor radarBefore = *SensorAnnex->Find(id::kAirSearchRadar);
    ASSERT_NE(PropulsionAnnex->Find(id::kDiesel), nullptr);
    ASSERT_NE(InstallationAnnex->Find(id::kAirBase), nullptr);
    const AnnexPropulsion dieselBefore = *PropulsionAnnex->Find(id::kDiesel);
    const AnnexInstallation stationBefore = *InstallationAnnex->Find(id::kAirBase);
    const std::size_t fuelCount = FuelAnnex->Count();
    const std::uint16_t newCountryId = CountryAnnex.NextFreeId();
    ASSERT_NE(newCountryId, 0);
    ASSERT_NE(FuelAnnex->Find(id::kShipFuel), nullptr);
    annexdata::ResetAnnexes();

    const std::string fuelBefore = folder.Read("ANNEX/fuel.dat");
    server = std::make_unique<XvfbServer>();
    editor = std::make_unique<ProgramRun>(folder.Dir(), std::vector<std::string>{"-T"}, ORVANEL3EDITOR_BINARY);
    ASSERT_GT(editor->Pid(), 0);
    reader = std::make_unique<XWindowReader>();
    ASSERT_TRUE(reader->Connected());
    const unsigned long window = reader->FindWindow(kTitle, kWidth, kHeight, std::chrono::milliseconds(120000));
    ASSERT_NE(window, 0u) << folder.Read("stderr.txt");
    ScreenDriver screen(*reader, window, kWidth, kHeight);
    screen.Focus();
    ASSERT_TRUE(screen.DismissStartRequester()) << screen.Screen(ScreenDriver::Has("Saved Game"), std::chrono::seconds(1));
    ASSERT_NE(screen.Text(screen.Bar(), ScreenDriver::Has("Countries")).find("Database"), std::string::npos);
    const int databaseX = ScreenDriver::Find(screen.Lines(screen.Bar(), ScreenDriver::Has("Database")), "Database").first;
    ASSERT_GE(databaseX, 0);
    const int countriesX = ScreenDriver::Find(screen.Lines(screen.Bar(), ScreenDriver::Has("Countries")), "Countries").first;
    ASSERT_GE(countriesX, 0);

    // Edit Entry, FUEL RECORD: the select list.
    {
        const std::vector<TextLine> bar = screen.Lines(screen.Bar(), ScreenDriver::Has("Database"));
        const auto [x, y] = ScreenDriver::Find(bar, "Database");
        ASSERT_GE(x, 0);
        std::vector<TextLine> lines;
        screen.OpenPullDown(x + 4, ScreenDriver::Has("Edit Entry"), &lines);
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
        screen.Keys({"End", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "1", "2", "3", "4", "Tab"});
        text = screen.Screen(ScreenDriver::Has("1234"), std::chrono::seconds(10));
        EXPECT_NE(text.find("1234"), std::string::npos) << text;
        EXPECT_TRUE(reader->SaveScreenshot(window, "editor/fuel-edited"));
        const auto [ox, oy] = ScreenDriver::Find(lines, "Ok");
        ASSERT_GE(ox, 0);
        screen.Click(ox, oy);
    }
    text = screen.Screen(ScreenDriver::Lacks("Fuel Storage Edit"));
    ASSERT_EQ(text.find("Fuel Storage Edit"), std::string::npos) << text;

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
        screen.Keys(keys);
        text = screen.Screen(ScreenDriver::Has("Eastmark"), std::chrono::seconds(10));
        EXPECT_NE(text.find("Eastmark"), std::string::npos) << text;
        const auto [ox, oy] = ScreenDriver::Find(lines, "Ok");
        ASSERT_GE(ox, 0);
        screen.Click(ox, oy);
    }
    text = screen.Screen(ScreenDriver::Lacks("Country Name"));
    ASSERT_EQ(text.find("Country Name"), std::string::npos) << text;

    // Edit Entry, <item>, the record <entry>, &Ok: the entry window whose text shows `caption`.
    const auto openEntry = [&](const std::string& item, const std::string& entry, const std::string& caption) {
        const std::vector<TextLine> bar = screen.Lines(screen.Bar(), ScreenDriver::Has("Database"));
        const auto [x, y] = ScreenDriver::Find(bar, "Database");
        ASSERT_GE(x, 0);
        std::vector<TextLine> menu;
        screen.OpenPullDown(x + 4, ScreenDriver::Has("Edit Entry"), &menu);
        const auto [ex, ey] = ScreenDriver::Find(menu, "Edit Entry", 12);
        ASSERT_GE(ex, 0);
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
    };
    // Replaces the number a field shows (found by its text) with `typed`.
    const auto retype = [&](const std::vector<TextLine>& in, const std::string& shown, const std::vector<std::string>& typed) {
        const auto [fx, fy] = ScreenDriver::Find(in, shown);
        ASSERT_GE(fx, 0) << shown;
        screen.Click(fx, fy);
        std::vector<std::string> keys{"End"};
        for (std::size_t i = 0; i < 12; ++i) keys.push_back("BackSpace");
        keys.insert(keys.end(), typed.begin(), typed.end());
        keys.push_back("Tab");
        screen.Keys(keys);
    };
    const auto clickWord = [&](const std::vector<TextLine>& in, const std::string& word) {
        const auto [wx, wy] = ScreenDriver::Find(in, word);
        ASSERT_GE(wx, 0) << word;
        screen.Click(wx, wy);
    };

    // The data link: "LOS Limited" ticked, range 300 -> 450.
    openEntry("COMM", "Link 11", "Comm Annex Entry");
    if (HasFatalFailure()) return;
    lines = screen.Lines(screen.Whole(), ScreenDriver::Has("Comm Flags"));
    EXPECT_TRUE(reader->SaveScreenshot(window, "editor/comm"));
    clickWord(lines, "LOS Limited");
    retype(lines, "300", {"4", "5", "0"});
    text = screen.Screen(ScreenDriver::Has("450"), std::chrono::seconds(10));
    EXPECT_NE(text.find("450"), std::string::npos) << text;
    EXPECT_TRUE(reader->SaveScreenshot(window, "editor/comm-edited"));
    clickWord(lines, "Ok");
    text = screen.Screen(ScreenDriver::Lacks("Comm Annex Entry"));
    ASSERT_EQ(text.find("Comm Annex Entry"), std::string::npos) << text;

    // The air search radar: "B Band" added to its search bands, maximum altitude 30000 -> 3200.5;
    // &Next commits it and opens the next sensor by name.
    openEntry("SENSOR", "3D air search radar", "Sensor Annex Entry");
    if (HasFatalFailure()) return;
    lines = screen.Lines(screen.Whole(), ScreenDriver::Has("Search Frequency"));
    text = screen.Text(screen.Whole(), ScreenDriver::Has("30000"));
    EXPECT_NE(text.find("3D air search radar"), std::string::npos) << text;
    EXPECT_TRUE(reader->SaveScreenshot(window, "editor/sensor"));
    clickWord(lines, "B Band");
    retype(lines, "30000", {"3", "2", "0", "0", "period", "5"});
    text = screen.Screen(ScreenDriver::Has("3200.5"), std::chrono::seconds(10));
    EXPECT_NE(text.find("3200.5"), std::string::npos) << text;
    EXPECT_TRUE(reader->SaveScreenshot(window, "editor/sensor-edited"));
    clickWord(lines, "Next");
    text = screen.Screen(ScreenDriver::Has("Active radar seeker"));
    EXPECT_NE(text.find("Active radar seeker"), std::string::npos) << text;
    EXPECT_EQ(text.find("3D air search radar"), std::string::npos) << text;
    EXPECT_TRUE(reader->SaveScreenshot(window, "editor/sensor-next"));
    clickWord(lines, "Cancel");
    text = screen.Screen(ScreenDriver::Lacks("Sensor Annex Entry"));
    ASSERT_EQ(text.find("Sensor Annex Entry"), std::string::npos) << text;

    // The diesels: band 1's speed at "Full" typed as 13.9 (whole knots stored).
    openEntry("ROPULSION", "Diesel generators", "Propulsion Annex Entry");
    if (HasFatalFailure()) return;
    lines = screen.Lines(screen.Whole(), ScreenDriver::Has("Fuel Consumption"));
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
        screen.Keys(keys);
    }
    text = screen.Screen(ScreenDriver::Has("13.9"), std::chrono::seconds(10));
    EXPECT_NE(text.find("13.9"), std::string::npos) << text;
    clickWord(lines, "Ok");
    text = screen.Screen(ScreenDriver::Lacks("Propulsion Annex Entry"));
    ASSERT_EQ(text.find("Propulsion Annex Entry"), std::string::npos) << text;

    // The air station: the command bunker added once more from the annex list, on the station's position.
    openEntry("INSTALLATION", "Northern air station", "Facility Annex List");
    if (HasFatalFailure()) return;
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
    clickWord(lines, "Ok");
    text = screen.Screen(ScreenDriver::Lacks("Facility Annex List"));
    ASSERT_EQ(text.find("Facility Annex List"), std::string::npos) << text;
    EXPECT_TRUE(reader->SaveScreenshot(window, "editor/installation-closed"));

    {
        // Where the bar showed it before: the closed installation window's text cursor stays drawn over
        // "Database" (its name field stood on the bar's row), so the title no longer reads whole.
        const int x = databaseX;
        std::vector<TextLine> menu;
        screen.OpenPullDown(x + 4, ScreenDriver::Has("SAVE ANNEXES"), &menu);
        const auto [sx, sy] = ScreenDriver::Find(menu, "SAVE ANNEXES", 12);
        ASSERT_GE(sx, 0);
        EXPECT_TRUE(reader->SaveScreenshot(window, "editor/database-menu"));
        screen.Click(sx + 8, sy);
    }
    // The save replaces the lists on disk.
    for (int i = 0; i < 150 && folder.Read("ANNEX/fuel.dat") == fuelBefore; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(reader->SaveScreenshot(window, "editor/saved"));
    EXPECT_NE(folder.Read("ANNEX/fuel.dat"), fuelBefore);
    reader->SendDeleteWindow(window);
    screen.Keys({"Return"});
    const int editorExit = editor->Wait(std::chrono::seconds(60));
    EXPECT_EQ(editorExit, 0) << folder.Read("stderr.txt");
    editor.reset();
    // The database editor's log is named by its short name.
    EXPECT_TRUE(std::filesystem::exists(folder.File("debug_Q7Editor_b0.txt")));

    // The game on the edited database.
    ProgramRun game(folder.Dir(), {"-T", "-R", "-C1800", "-Oruns", "Sample.scn"});
    EXPECT_EQ(game.Wait(std::chrono::seconds(180)), 0) << folder.Read("stderr.txt");
    // Read as the game reads a folder it meets for the first time.
    std::filesystem::copy(folder.Dir() + "ANNEX", folder.Dir() + "SAVED", std::filesystem::copy_options::recursive);
    annexdata::ResetAnnexes();
    ASSERT_TRUE(LoadAllAnnexesSecure(folder.Dir() + "SAVED/", AnnexLoaderBuild::Game, &error)) << error;
    const AnnexFuelStorage* diesel = FuelAnnex->Find(id::kShipFuel);
    ASSERT_NE(diesel, nullptr);
    EXPECT_EQ(diesel->fuelKind, 3u);
    EXPECT_EQ(diesel->capacity, 1234u);
    EXPECT_EQ(FuelAnnex->Count(), fuelCount);
    AnnexComm* link = CommAnnex->Find(id::kLink11);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->commFlags, linkBefore.commFlags | 0x10u);
    EXPECT_EQ(link->range, 450u);
    AnnexSensor* radar = SensorAnnex->Find(id::kAirSearchRadar);
    ASSERT_NE(radar, nullptr);
    EXPECT_EQ(radar->searchFrequencies, radarBefore.searchFrequencies | 0xCu);
    EXPECT_EQ(radar->maxAltitude, 3200.5);
    AnnexPropulsion* diesels = PropulsionAnnex->Find(id::kDiesel);
    ASSERT_NE(diesels, nullptr);
    EXPECT_EQ(diesels->performance[2 * AnnexPropulsion::kBands].speed_kt, 13u);
    AnnexInstallation* station = InstallationAnnex->Find(id::kAirBase);
    ASSERT_NE(station, nullptr);
    ASSERT_EQ(station->facilities.size(), stationBefore.facilities.size() + 1);
    EXPECT_EQ(station->facilities.back().id, id::kBunker);
    EXPECT_EQ(station->facilities.back().latitude, 0);
    EXPECT_EQ(station->facilities.back().longitude, 0);
    const Country* added = CountryAnnex.Find(newCountryId);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->name, "Eastmark");
    // Only those members changed: put them back and every list reads as before.
    EXPECT_TRUE(CountryAnnex.Remove(newCountryId));
    diesels->performance[2 * AnnexPropulsion::kBands].speed_kt = dieselBefore.performance[2 * AnnexPropulsion::kBands].speed_kt;
    station->facilities.pop_back();
    link->commFlags = linkBefore.commFlags;
    link->range = linkBefore.range;
    radar->searchFrequencies = radarBefore.searchFrequencies;
    radar->maxAltitude = radarBefore.maxAltitude;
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

// The equipment windows and the country tree as a user meets them: the destroyer gets a variable-depth
// sonar from the annex with "Starboard Bow" and "Port Bow" ticked and loses its torpedo tubes; the
// submarine is renamed and committed with &Next, which shows the next boat; the aircraft, facility and weapon windows open and
// cancel; the country, class and unit windows open one over the other and read back. SAVE ANNEXES;
// the game runs on the saved database and its loader reads the new lists, every other record as it was.
TEST_F(EditorRoundTrip, EditsAShipASubAndWalksTheCountryTree)
{
    programdata::IniKeys keys;
    keys.videoWidth = kWidth;
    keys.videoHeight = kHeight;
    keys.extra = sample::MapIniKeys() + "ExecutiveOfficerBoxAppears=0\n";
    ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir(), keys));
    std::string error;
    ASSERT_FALSE(sample::WriteSampleScenario(folder.Dir() + "SCENARIO/", sample::DefaultMapDataFolder(), error).empty()) << error;
    ASSERT_TRUE(LoadAllAnnexesSecure(folder.Dir() + "ANNEX/", AnnexLoaderBuild::Game, &error)) << error;
    const std::string before = OtherListsBytes();
    ASSERT_NE(ShipAnnex->Find(id::kDestroyer), nullptr);
    const AnnexArcList sensorsBefore = ShipAnnex->Find(id::kDestroyer)->sensors;
    const AnnexArcList mountsBefore = ShipAnnex->Find(id::kDestroyer)->mounts;
    const std::string subName = SubAnnex->Find(id::kDieselSub)->name;
    std::uint16_t addedSensor = 0;  // one the destroyer lacks, shown high in the sorted sensor annex
    SensorAnnex->ForEach([&](const AnnexSensor& r) {
        if (r.name == "Active variable-depth sonar") addedSensor = r.id;
    });
    ASSERT_NE(addedSensor, 0);
    annexdata::ResetAnnexes();
    const std::string shipsBefore = folder.Read("ANNEX/ship.dat");

    server = std::make_unique<XvfbServer>();
    editor = std::make_unique<ProgramRun>(folder.Dir(), std::vector<std::string>{"-T"}, ORVANEL3EDITOR_BINARY);
    ASSERT_GT(editor->Pid(), 0);
    reader = std::make_unique<XWindowReader>();
    ASSERT_TRUE(reader->Connected());
    const unsigned long window = reader->FindWindow(kTitle, kWidth, kHeight, std::chrono::milliseconds(120000));
    ASSERT_NE(window, 0u) << folder.Read("stderr.txt");
    ScreenDriver screen(*reader, window, kWidth, kHeight);
    screen.Focus();
    ASSERT_TRUE(screen.DismissStartRequester()) << screen.Screen(ScreenDriver::Has("Saved Game"), std::chrono::seconds(1));
    const std::vector<TextLine> bar = screen.Lines(screen.Bar(), ScreenDriver::Has("Countries"));
    const int databaseX = ScreenDriver::Find(bar, "Database").first;
    const int countriesX = ScreenDriver::Find(bar, "Countries").first;
    ASSERT_GE(databaseX, 0);
    ASSERT_GE(countriesX, 0);
    int cell = 8;  // the entry windows' character cell, measured on the ship window

    const auto openEntry = [&](const std::string& item, const std::string& entry, const std::string& caption) {
        std::vector<TextLine> menu;
        screen.OpenPullDown(databaseX + 4, ScreenDriver::Has("Edit Entry"), &menu);
        const auto [ex, ey] = ScreenDriver::Find(menu, "Edit Entry", 12);
        ASSERT_GE(ex, 0);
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
    };
    const auto clickWord = [&](const std::vector<TextLine>& in, const std::string& word) {
        const auto [wx, wy] = ScreenDriver::Find(in, word);
        ASSERT_GE(wx, 0) << word;
        screen.Click(wx, wy);
    };
    const auto closeWith = [&](const std::string& button, const std::string& caption) {
        const std::vector<TextLine> in = screen.Lines(screen.Whole(), ScreenDriver::Has(button));
        clickWord(in, button);
        const std::string text = screen.Screen(ScreenDriver::Lacks(caption));
        ASSERT_EQ(text.find(caption), std::string::npos) << text;
    };

    // The destroyer: the fighter radar added from the sensor annex, arcs ticked; the torpedo tubes removed.
    openEntry("SHIP", "Kestrel", "Ship Annex Entry");
    if (HasFatalFailure()) return;
    std::vector<TextLine> lines = screen.Lines(screen.Whole(), ScreenDriver::Has("Triple torpedo tubes"));
    EXPECT_TRUE(reader->SaveScreenshot(window, "editor/ship"));
    {
        // "General Armor" stands at column 55, "Bridge Armor" at 73.
        const int general = ScreenDriver::Find(lines, "General Armor").first, bridge = ScreenDriver::Find(lines, "Bridge Armor").first;
        ASSERT_GT(bridge, general);
        cell = (bridge - general) / 18;
        ASSERT_GT(cell, 0);
        const auto [tx, ty] = FindIn(lines, "Triple torpedo tubes", 0, 36 * cell);
        ASSERT_GE(tx, 0);
        screen.DoubleClick(tx, ty);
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
    closeWith("Ok", "Ship Annex Entry");
    if (HasFatalFailure()) return;

    // The submarine renamed; &Next commits it and shows the next boat, the nuclear one; Cancel closes.
    openEntry("SUB", "Grayling", "Sub Annex Entry");
    if (HasFatalFailure()) return;
    lines = screen.Lines(screen.Whole(), ScreenDriver::Has("Grayling"));
    {
        const auto [nx, ny] = FindIn(lines, "Grayling", 18 * cell, 60 * cell);
        ASSERT_GE(nx, 0);
        screen.Click(nx, ny);
        std::vector<std::string> keysTyped{"End"};
        for (int i = 0; i < 12; ++i) keysTyped.push_back("BackSpace");
        for (const char* k : {"G", "u", "d", "g", "e", "o", "n", "Tab"}) keysTyped.push_back(k);
        screen.Keys(keysTyped);
        const std::string text = screen.Screen(ScreenDriver::Has("Gudgeon"), std::chrono::seconds(10));
        EXPECT_NE(text.find("Gudgeon"), std::string::npos) << text;
    }
    EXPECT_TRUE(reader->SaveScreenshot(window, "editor/sub"));
    {
        clickWord(screen.Lines(screen.Whole(), ScreenDriver::Has("Next")), "Next");
        const std::string text = screen.Screen(ScreenDriver::Has("Tideway"), std::chrono::seconds(10));
        ASSERT_NE(text.find("Tideway"), std::string::npos) << text;
    }
    closeWith("Cancel", "Sub Annex Entry");
    if (HasFatalFailure()) return;

    // The other three open and cancel.
    for (const auto& [item, entry, caption, png] :
         {std::tuple<std::string, std::string, std::string, std::string>{"PLANE", "Falcon", "Plane Annex Entry", "editor/plane"},
          {"FACILITY", "Airfield", "Facility Annex Entry", "editor/facility"},
          {"WEAPON", "area SAM", "Weapon Annex Entry", "editor/weapon"}}) {
        openEntry(item, entry, caption);
        if (HasFatalFailure()) return;
        EXPECT_TRUE(reader->SaveScreenshot(window, png));
        closeWith("Cancel", caption);
        if (HasFatalFailure()) return;
    }

    // The country tree: Northland, its Kestrel class, the unit D101; read back and cancelled.
    {
        std::vector<TextLine> menu;
        screen.OpenPullDown(countriesX + 4, ScreenDriver::Has("Edit Country"), &menu);
        clickWord(menu, "Edit Country");
        std::vector<TextLine> select;
        screen.Text(screen.Whole(), ScreenDriver::Has("Northland"), &select);
        clickWord(select, "Northland");
        clickWord(select, "Ok");
        std::string text = screen.Text(screen.Whole(), ScreenDriver::Has("Edit Class"), &lines);
        EXPECT_NE(text.find("Kestrel 1995-"), std::string::npos) << text;
        EXPECT_TRUE(reader->SaveScreenshot(window, "editor/country"));
        clickWord(lines, "Kestrel 1995-");
        clickWord(lines, "Edit Class");
        text = screen.Text(screen.Whole(), ScreenDriver::Has("Units in Class"), &lines);
        EXPECT_NE(text.find("D101 Kestrel 1995-"), std::string::npos) << text;
        EXPECT_NE(text.find("D102 Merlin 1997-2030"), std::string::npos) << text;
        EXPECT_TRUE(reader->SaveScreenshot(window, "editor/class"));
        clickWord(lines, "D101");
        clickWord(lines, "Edit Unit");
        text = screen.Text(screen.Whole(), ScreenDriver::Has("Pennant Number"), &lines);
        EXPECT_NE(text.find("D101"), std::string::npos) << text;
        EXPECT_TRUE(reader->SaveScreenshot(window, "editor/unit"));
        closeWith("Cancel", "Pennant Number");
        closeWith("Cancel", "Units in Class");
        closeWith("Cancel", "Edit Class");
        if (HasFatalFailure()) return;
    }

    {
        std::vector<TextLine> menu;
        screen.OpenPullDown(databaseX + 4, ScreenDriver::Has("SAVE ANNEXES"), &menu);
        const auto [sx, sy] = ScreenDriver::Find(menu, "SAVE ANNEXES", 12);
        ASSERT_GE(sx, 0);
        screen.Click(sx + 8, sy);
    }
    for (int i = 0; i < 150 && folder.Read("ANNEX/ship.dat") == shipsBefore; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_NE(folder.Read("ANNEX/ship.dat"), shipsBefore);
    reader->SendDeleteWindow(window);
    screen.Keys({"Return"});
    EXPECT_EQ(editor->Wait(std::chrono::seconds(60)), 0) << folder.Read("stderr.txt");
    editor.reset();

    ProgramRun game(folder.Dir(), {"-T", "-R", "-C1800", "-Oruns", "Sample.scn"});
    EXPECT_EQ(game.Wait(std::chrono::seconds(180)), 0) << folder.Read("stderr.txt");
    std::filesystem::copy(folder.Dir() + "ANNEX", folder.Dir() + "SAVED", std::filesystem::copy_options::recursive);
    annexdata::ResetAnnexes();
    ASSERT_TRUE(LoadAllAnnexesSecure(folder.Dir() + "SAVED/", AnnexLoaderBuild::Game, &error)) << error;
    AnnexShip* ship = ShipAnnex->Find(id::kDestroyer);
    ASSERT_NE(ship, nullptr);
    AnnexArcList sensorsWanted = sensorsBefore;
    sensorsWanted.push_back({addedSensor, 0x11});
    EXPECT_EQ(ship->sensors, sensorsWanted);
    AnnexArcList mountsWanted;
    for (const AnnexArcEntry& m : mountsBefore)
        if (m.id != id::kTorpedoTubes) mountsWanted.push_back(m);
    EXPECT_EQ(ship->mounts, mountsWanted);
    AnnexSub* sub = SubAnnex->Find(id::kDieselSub);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->name, "Gudgeon");
    // Only those members changed.
    ship->sensors = sensorsBefore;
    ship->mounts = mountsBefore;
    sub->name = subName;
    EXPECT_EQ(OtherListsBytes(), before);
}

TEST_F(EditorRoundTrip, PrintsCopiesAndDeletesEntriesAndSavesTheCountryList)
{
    programdata::IniKeys keys;
    keys.videoWidth = kWidth;
    keys.videoHeight = kHeight;
    keys.extra = sample::MapIniKeys() + "ExecutiveOfficerBoxAppears=0\n";
    ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir(), keys));
    std::string error;
    ASSERT_TRUE(LoadAllAnnexesSecure(folder.Dir() + "ANNEX/", AnnexLoaderBuild::Game, &error)) << error;
    ASSERT_NE(ShipAnnex->Find(id::kDestroyer), nullptr);
    const std::string destroyerName = ShipAnnex->Find(id::kDestroyer)->name;
    const std::size_t ships = ShipAnnex->Count(), sensors = SensorAnnex->Count(), countries = CountryAnnex.Count();
    annexdata::ResetAnnexes();

    server = std::make_unique<XvfbServer>();
    editor = std::make_unique<ProgramRun>(folder.Dir(), std::vector<std::string>{"-T"}, ORVANEL3EDITOR_BINARY);
    ASSERT_GT(editor->Pid(), 0);
    reader = std::make_unique<XWindowReader>();
    ASSERT_TRUE(reader->Connected());
    const unsigned long window = reader->FindWindow(kTitle, kWidth, kHeight, std::chrono::milliseconds(120000));
    ASSERT_NE(window, 0u) << folder.Read("stderr.txt");
    ScreenDriver screen(*reader, window, kWidth, kHeight);
    screen.Focus();
    ASSERT_TRUE(screen.DismissStartRequester()) << screen.Screen(ScreenDriver::Has("Saved Game"), std::chrono::seconds(1));
    const std::vector<TextLine> bar = screen.Lines(screen.Bar(), ScreenDriver::Has("Countries"));
    const int databaseX = ScreenDriver::Find(bar, "Database").first;
    const int countriesX = ScreenDriver::Find(bar, "Countries").first;
    ASSERT_GE(databaseX, 0);
    ASSERT_GE(countriesX, 0);
    const auto clickWord = [&](const std::vector<TextLine>& in, const std::string& word) {
        const auto [wx, wy] = ScreenDriver::Find(in, word);
        ASSERT_GE(wx, 0) << word;
        screen.Click(wx, wy);
    };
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
        clickWord(select, "Ok");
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
        clickWord(lines, "Ok");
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
        clickWord(lines, "Cancel");
        const std::string after = screen.Screen(ScreenDriver::Lacks("is used by"));
        ASSERT_EQ(after.find("is used by"), std::string::npos) << after;
    }

    // Save Country List: country.dat written again.
    const std::string countriesBefore = folder.Read("ANNEX/country.dat");
    std::filesystem::remove(folder.Dir() + "ANNEX/country.dat");
    {
        std::vector<TextLine> menu;
        screen.OpenPullDown(countriesX + 4, ScreenDriver::Has("Save Country List"), &menu);
        clickWord(menu, "Save Country List");
    }
    for (int i = 0; i < 100 && folder.Read("ANNEX/country.dat").empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(folder.Read("ANNEX/country.dat"), countriesBefore);

    const std::string shipsBefore = folder.Read("ANNEX/ship.dat");
    {
        std::vector<TextLine> menu;
        screen.OpenPullDown(databaseX + 4, ScreenDriver::Has("SAVE ANNEXES"), &menu);
        const auto [sx, sy] = ScreenDriver::Find(menu, "SAVE ANNEXES", 12);
        ASSERT_GE(sx, 0);
        screen.Click(sx + 8, sy);
    }
    for (int i = 0; i < 150 && folder.Read("ANNEX/ship.dat") == shipsBefore; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_NE(folder.Read("ANNEX/ship.dat"), shipsBefore) << screen.Screen(ScreenDriver::Has("Messages"));
    reader->SendDeleteWindow(window);
    screen.Keys({"Return"});
    EXPECT_EQ(editor->Wait(std::chrono::seconds(60)), 0) << folder.Read("stderr.txt");
    editor.reset();

    // The game's loader (on a copy: this process keeps the first load's signature of ANNEX/): one ship
    // more (the copy), every sensor kept, the countries as they were.
    std::filesystem::copy(folder.Dir() + "ANNEX", folder.Dir() + "SAVED", std::filesystem::copy_options::recursive);
    annexdata::ResetAnnexes();
    ASSERT_TRUE(LoadAllAnnexesSecure(folder.Dir() + "SAVED/", AnnexLoaderBuild::Game, &error)) << error;
    EXPECT_EQ(ShipAnnex->Count(), ships + 1);
    EXPECT_EQ(SensorAnnex->Count(), sensors);
    EXPECT_EQ(CountryAnnex.Count(), countries);
    bool copied = false;
    ShipAnnex->ForEach([&](const AnnexShip& s) { copied = copied || s.name == "COPY " + destroyerName.substr(0, 26); });
    EXPECT_TRUE(copied);
}

}  // namespace
