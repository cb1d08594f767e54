#pragma once
// The after-action log: one numbered text file per started scenario, holding every game message and
// the detailed combat reports, each stamped with the game time. Only with the AALog user option on.
#include <sstream>
#include <string>

class Logger;

/// Names and opens the current session's log (AALogs beside the scenario, or the auto-run folder),
/// creating the folder when missing. False, with the reason in `failure` when given, when the log was
/// wanted (the AALog option is on) but cannot be written there.
bool OpenAfterActionLog(std::string* failure = nullptr);
/// The folder the current session's log went to (AALogs beside the scenario or the auto-run folder, with
/// its trailing separator); the auto-run folder when no log is open.
std::string AfterActionLogFolder();
/// The weapon status log ("WeaponStatus_<scenario>.NNN.txt" beside the after-action log): every side's
/// weapons and their fates. False, with the reason when given, when it cannot be written.
bool WriteWeaponStatusLog(std::string* failure = nullptr);
/// "\n" game seconds "\n" text, then line breaks until the entry ends with an empty line.
void WriteAfterActionLogEntry(const std::string& text);
/// The same with a stream's contents and no line breaks added after them.
void WriteAfterActionLogStream(const std::ostringstream& stream);
/// The two above, only when the AALog option is on (and the text not null / stream not empty).
void LogAfterAction(const char* text);
void LogAfterActionStream(const std::ostringstream& stream);
/// One statement on the logger, no line break added.
void LogText(Logger& logger, const std::string& text);
/// The entry as it goes to the file (tests).
std::string FormatAfterActionEntry(unsigned long gameTime_s, const std::string& text);
