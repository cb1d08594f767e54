#pragma once
// The scenario editor's scenario-wide settings: the start date, the duration (with the restart of the
// game clock), staff notes, the sonar conditions and the export of the scenario's texts. The dialogs
// are dialog-builder dialogs; their OK callbacks are the functions below.
#include <cstdint>
#include <string>

class File_Requester;
class RandomGen;
class SonarData;
struct DialogSpec;

/// Command 1054: month, hour, day, minute, year, second of the start date (only with a map).
void ShowResetStartDateDialog();
/// Refuses an impossible date or time with a message; otherwise the world's start date.
void OnResetStartDateOK(DialogSpec& spec);

/// Command 1029: the restart check box and the days, hours and minutes of the queued end (0, 0, 0
/// without one).
void MakeDurationDialog();
/// Replaces every queued TimesUpEvent by one at the time given (at least a minute); the check box
/// asks the world to restart its clock at the start date.
void OnDurationOK(DialogSpec& spec);

/// Ctrl+F10: a note's text and its delay in days, hours and minutes.
void MakeNewStaffNote();
/// A StaffNoteEvent for the current side: hung on the edited path's current waypoint when there is
/// one, otherwise queued.
void OnNewStaffNoteOK(DialogSpec& spec);

/// Command 2: the scenario creator's dialog (layout 2); with a scenario open it asks first.
void OpenScenarioCreator();
/// The creator dialog's OK: the items into a choice, then CreateScenario.
void CreateScenarioFromSelection(DialogSpec& spec);

/// The sonar conditions' texts.
extern const char* const kSonarOceans[6];
extern const char* const kSonarSeasons[3];
extern const char* const kSonarZoneBands[4];
/// Writes ocean, season and band with their absorption, zone flag, depth and a zone range drawn from
/// `random`, then rebuilds the loss tables. False, nothing written, for an index out of range.
bool ApplySonarConditions(SonarData& data, RandomGen& random, int ocean, int season, int band);

/// The scenario's title and description, then every side's name and briefing, ending with one NUL.
/// False when the file cannot be written; the caller reports it.
bool ExportScenarioText(const std::string& path);
/// The export with the message naming the path on failure.
bool ExportScenarioTextReporting(const std::string& path);
/// The requester's answer: exports to a non-empty path.
void ExportTextDataCallback(const std::string& path);
/// Command 1047 (only with a map): the "Save Scenario Information" requester over the scenario folder,
/// listing "*.SCT"; its answer goes to ExportTextDataCallback. Null when nothing was opened.
File_Requester* OpenExportTextDataRequester();
