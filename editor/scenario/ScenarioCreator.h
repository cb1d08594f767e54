#pragma once
// The scenario creator: a new, empty scenario cut out of the world map data for a chosen box, start
// date, duration and projection, optionally with generated weather. The map section is written to the
// scratch file and read back whole before the scenario in the editor is closed: a failure keeps it.
#include <cstdint>
#include <string>

#include "Arena/GameDateTime.h"
#include "editor/scenario/MapMaker.h"

struct WeatherHolder;

/// What the creator's dialog gives: date and time, duration, box, projection and the weather choice.
struct ScenarioCreatorChoice {
    int day = 1, month = 1, year = 1994;
    int hour = 12, minute = 0, second = 0;
    int durationDays = 0, durationHours = 0, durationMinutes = 0;
    ScenarioSelection selection;
    bool weather = true;
};

/// The message for an impossible date or time (a year outside 1900..2154, a day the month does not
/// have, an hour over 23, a minute or second over 59), empty for a good one.
std::string StartDateProblem(int day, int month, int year, int hour, int minute, int second);
/// The start date record of a good date (the year less 1900, the extra word 0).
StartDate MakeStartDate(int day, int month, int year, int hour, int minute, int second);
/// Seconds of the duration, at least 60.
std::uint32_t ScenarioDurationSeconds(int days, int hours, int minutes);

/// A grid over the current session's map (10 degrees wider on every side) seeded from "atmbase.dat"
/// of `mapFolder` for the month, stored in `holder`. False, with no grid left, when the map gives no
/// grid or the seeding fails.
bool GenerateScenarioWeather(WeatherHolder& holder, const std::string& mapFolder, int month);

/// Reads the map section of the scratch file; only when it loads is the current session replaced by a
/// new one with that map, the start date, a TimesUpEvent at `duration_s`, the alarm, the weather (a
/// failed seeding is reported and leaves none) and, in GIS overlay mode, its overlays.
bool LoadCreatedScenario(const std::string& scratchFile, bool weather, std::uint32_t duration_s, const StartDate& date,
                         const std::string& mapFolder);
/// The main map window (id 10) over the new map, below the menu bar; nothing headless or without a box.
void OpenCreatedScenarioMap();

/// The whole creation after the dialog's OK: checks, the map extract into the scratch file, the load
/// and the map window; every failure is reported. True when the new scenario was loaded.
bool CreateScenario(const ScenarioCreatorChoice& choice);
