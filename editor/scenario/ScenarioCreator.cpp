/*
 * Turns the creator's choice into the running session. CreateScenario checks the date and the box,
 * has MapMaker build the map section in memory and writes it to the scratch file;
 * LoadCreatedScenario reads that file back and, once the map has loaded, replaces the session;
 * OpenCreatedScenarioMap then shows the map. Failures are reported before the session is replaced,
 * so the scenario already open survives them. The exception is weather, whose failure merely
 * leaves the new scenario without any.
 */
#include "editor/scenario/ScenarioCreator.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/GameFile.h"
#include "Arena/GameSettings.h"
#include "Arena/ProgramSettings.h"
#include "Arena/Session.h"
#include "Event/TimeControlEvents.h"
#include "Map/Map.h"
#include "Map/Zoom_Window.h"
#include "common/GameErrors.h"
#include "gameui/GameWindows.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/MenuBar.h"
#include "gameui/MessageWindow.h"
#include "platform/Paths.h"
#include "scenario/Weather.h"
#include "uikit/GlobalUILock.h"
#include "uikit/OrvanelDisplay.h"
#include "uikit/UIWindowManager.h"
#include "zephlib/MPCriticalSection.h"

namespace {
// 2000 is a leap year, 1900 and 2100 are not.
bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month indexes the table, so it must already lie between 1 and 12; StartDateProblem tests it
// before the day for this reason.
int DaysIn(int month, int year)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && LeapYear(year) ? 29 : kDays[month - 1];
}
}  // namespace

std::string StartDateProblem(int day, int month, int year, int hour, int minute, int second)
{
    // The year is stored in one byte as its distance from 1900, so 2154 becomes 254.
    if (year < 1900 || year > 2154) return "The start year must lie between 1900 and 2154.\n";
    if (month < 1 || month > 12) return "The start month must lie between 1 and 12.\n";
    if (day < 1 || day > DaysIn(month, year)) return "The start date names a day its month does not have.\n";
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return "The start time must lie between 00:00:00 and 23:59:59.\n";
    return {};
}

// Checks nothing: a value too large for its byte would wrap silently, so StartDateProblem has to
// pass first.
StartDate MakeStartDate(int day, int month, int year, int hour, int minute, int second)
{
    StartDate d;
    d.word = 0;
    d.year = static_cast<std::uint8_t>(year - 1900);
    d.month = static_cast<std::uint8_t>(month);
    d.day = static_cast<std::uint8_t>(day);
    d.hour = static_cast<std::uint8_t>(hour);
    d.minute = static_cast<std::uint8_t>(minute);
    d.second = static_cast<std::uint8_t>(second);
    return d;
}

std::uint32_t ScenarioDurationSeconds(int days, int hours, int minutes)
{
    // Worked out in 64 bits, so that large day counts do not overflow before the clamp. 1 day, 2
    // hours and 30 minutes give 95400 seconds; zero or negative durations become 60.
    const std::int64_t s = ((std::int64_t{days} * 24 + hours) * 60 + minutes) * 60;
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(s, 60, UINT32_MAX));
}

bool GenerateScenarioWeather(WeatherHolder& holder, const std::string& mapFolder, int month)
{
    // Emptied first, so that every failure leaves the holder without weather, including any from
    // before.
    holder.weather.reset();
    Session* s = CurrentSession();
    // The grid takes its extent from the current session's map, so the map must be in the session
    // before this is called.
    if (!s || !s->map || !s->map->HasBoundary()) return false;
    auto grid = std::make_unique<WeatherGrid>(s->map->Boundary(), true);
    if (grid->Rows() <= 0 || grid->Columns() <= 0) return false;
    WeatherGrid& g = *grid;
    // Moving the pointer does not move the grid, so `g` stays valid. The grid is already in the
    // holder while it is being filled, which is why a failed fill has to reset it.
    holder.weather = std::move(grid);
    if (g.InitFromAtmosphereBase(mapFolder, month)) return true;
    holder.weather.reset();
    return false;
}

// Returns false only before NewSession is called; from there on it runs to the end and returns
// true.
bool LoadCreatedScenario(const std::string& scratchFile, bool weather, std::uint32_t duration_s, const StartDate& date,
                         const std::string& mapFolder)
{
    std::ifstream in(plat::ToNativePath(scratchFile), std::ios::binary);
    if (!in) return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The map decides: it is read whole before the scenario in the editor is closed.
    auto map = std::make_unique<Map>();
    ByteReader r(bytes);
    // The reader works on `bytes`, which therefore has to outlive this call.
    if (!Create_Map(*map, r, mapFolder) || !map->IsLoaded()) return false;

    NewSession();
    // Fetched after NewSession, so that the reference is to the new session and not to the one it
    // replaced.
    Session& s = *CurrentSession();
    s.filePath = scratchFile;
    // A new scenario: Save As offers and writes a scenario, not a saved game.
    s.header.SetScenarioFlag(1);
    // Must come before the weather step, which looks for the map in the current session.
    s.map = std::move(map);
    Arena& world = *s.arena;
    world.SetStartDate(date);
    world.StartVictoryTimer();
    world.Events().Schedule(new TimesUpEvent(duration_s), true);
    ScheduleAlarmEvent();

    s.weather.present = weather ? 1 : 0;
    // The flag is set beforehand and taken back if the grid cannot be made; loading carries on
    // either way.
    if (weather && !GenerateScenarioWeather(s.weather, mapFolder, date.month)) {
        s.weather.present = 0;
        ReportNonfatalError("Scenario Creator: the weather could not be made from " + mapFolder +
                            "atmbase.dat; the scenario has none.\n");
    }
    // The inner braces release the interface lock before the GIS manager is created, so the lock
    // covers just the message.
    if (Program().gisOverlayMode) {
        {
            ThreadSafe guard(GlobalUILock());
            PostToMessageWindow("Setting up GIS Manager...");
        }
        s.CreateGISManager();
    }
    // Saved as a loaded scenario is, whatever opened the editor before.
    InstallGameFileSaver();
    return true;
}

void OpenCreatedScenarioMap()
{
    const Map* map = CurrentMap();
    if (!map) return;
    const XYRect& box = map->XYBoundary();
    // A box without width or height cannot be fitted to a window, so none is opened.
    if (box.corner2.x - box.corner1.x == 0 || box.corner1.y - box.corner2.y == 0) return;
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    Orvanel_Display* display = InterfaceDisplay();
    if (!windows || !display) return;  // headless: no interface
    // Held from the test for an open map window until the new one is added, so both happen under
    // one lock.
    ThreadSafe guard(GlobalUILock());
    if (IsWindowOpen(Map_Window::kMainMapId)) return;
    const GameSettings& settings = Game();
    // The window starts below the menu strip and gives up the same height, so its bottom meets the
    // display's last line.
    auto* window = new Zoom_Window(settings.mapRangeRings, settings.mapPreferences, 0, Menu_Bar::kTopStrip,
                                   display->columns, display->lines - Menu_Bar::kTopStrip, true, settings.latLonIncrement);
    window->objectFlags |= 0x0001;
    // The world box is set before the fit, which works from it, and the window joins the manager
    // when both are done.
    window->SetWorldRect(box);
    window->FitWindowToWorld();
    windows->AddWindow(window);
}

bool CreateScenario(const ScenarioCreatorChoice& c)
{
    // The date is checked before MakeStartDate narrows it, and the box before any map file is
    // opened.
    if (const std::string problem = StartDateProblem(c.day, c.month, c.year, c.hour, c.minute, c.second);
        !problem.empty()) {
        ReportNonfatalError("Scenario Creator: " + problem);
        return false;
    }
    const StartDate date = MakeStartDate(c.day, c.month, c.year, c.hour, c.minute, c.second);
    const std::uint32_t duration = ScenarioDurationSeconds(c.durationDays, c.durationHours, c.durationMinutes);
    const ScenarioSelection& box = c.selection;
    // No message is added here, because ValidateScenarioArea has already reported the reason.
    if (!ValidateScenarioArea(box.east, box.west, box.north, box.south, box.projection)) return false;

    // The map files are where every load of the scenario looks for them (MapDir, else the scenario folder).
    const std::string mapFolder = MapFolderForFolder(Game().scenarioDir);
    const std::string scratch = Game().scratchFile;
    // Used in messages alone, so that an empty folder still reads as a place.
    const std::string where = mapFolder.empty() ? std::string("the working folder") : mapFolder;
    ByteWriter section;
    MapMaker maker(box, section, date, mapFolder);
    // The constructor above has already done the work, and `section` holds bytes only for kDone.
    switch (maker.result) {
    case MapMaker::kDone:
        break;
    case MapMaker::kNoBorders:
        // No border file opened at all (a file of any year would have been taken): the file is missing.
        ReportNonfatalError("Scenario Creator: Could not find a country border file (bordr1.cty to bordr255.cty) in " + where +
                            "; MapDir names the map folder.\n");
        return false;
    // The same result also stands for a box outside the world's limits and for a section that the
    // writer refused.
    case MapMaker::kNoTerrain:
        ReportNonfatalError("Scenario Creator: Could not find topographic data file topo.dat in " + where + ".\n");
        return false;
    default:
        ReportNonfatalError("Scenario Creator: Unknown error generating NEW map.\n");
        return false;
    }
    if (!WriteFileReplacing(plat::ToNativePath(scratch), section.Data())) {
        ReportNonfatalError("Scenario Creator: Could not make temporary file.\n");
        return false;
    }
    // The section goes through the file and is read back from there; the same path becomes the new
    // session's file path.
    if (!LoadCreatedScenario(scratch, c.weather, duration, date, mapFolder)) {
        ReportNonfatalError("Scenario creator: scenario creation failed loading data.");
        return false;
    }
    // Needs the new session's map in place, so it follows a successful load; without an interface
    // it does nothing and the scenario still counts as created.
    OpenCreatedScenarioMap();
    return true;
}
