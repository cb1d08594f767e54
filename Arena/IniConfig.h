#pragma once
// The configuration step of start-up: finds Orvanel3.ini (creating it from RESOURCE/default.ini when it
// is missing), starts the game library and the user options, and reads every key in a fixed order into
// the program's settings. Values are cut to their fields and bad numbers read as 0: nothing here fails
// on what the file holds.
#include <cstdint>
#include <functional>
#include <string>

#include "Arena/CommandLine.h"

class IniFile;

struct IniResult {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t runInWindow = 0;
    std::uint8_t animations = 0;
    std::uint8_t animationsPersist = 0;
    /// Why the start ends here (a non-zero result), in one line for the terminal; the log has the detail.
    std::string stopReason;
};

/// What the configuration step starts on the way (the program's display layer and resource loader
/// fill these; tests leave them empty).
struct IniServices {
    /// Step 9: the game library, keyboard and mouse.
    std::function<void()> startGameLibrary;
    /// The resource loader from the same reader and sections; its status (0 usable).
    std::function<int(IniFile& ini, const std::string& sections)> createResourceLoader;
    /// The program never animates: "Animations" is not read (the server).
    bool animationsAlwaysOff = false;
    /// The program's own keys, read after "SonarLogOut" (the server's). A non-zero result ends start-up
    /// with that exit code; the reader has reported why.
    std::function<int(IniFile& ini, const std::string& sections)> readProgramKeys;
};

/// Reads or creates the configuration file. 0 when start-up goes on; otherwise the exit code (1) after
/// the failure or the creation was logged. May replace options.scenario (key "Scenario").
int ReadIniFile(CommandLineOptions& options, IniResult& result, const IniServices& services, const std::string& logName);

/// The keys of an open file in reading order (steps 11-12), logging to logName. 0, or 1 when the
/// resource loader is not usable.
int ReadIniKeys(IniFile& ini, const std::string& sections, IniResult& result, CommandLineOptions& options,
                const IniServices& services, const std::string& logName);

/// Copies the template into a new configuration file: everything before the first "##" is dropped,
/// every '@' after it becomes workingDir. Logs as it goes; always ends the program: returns 1, with
/// what happened in `reason` (for the terminal).
int CreateIniFromTemplate(const std::string& templatePath, const std::string& iniPath, const std::string& workingDir,
                          const std::string& logName, std::string& reason);
inline int CreateIniFromTemplate(const std::string& templatePath, const std::string& iniPath,
                                 const std::string& workingDir, const std::string& logName)
{
    std::string reason;
    return CreateIniFromTemplate(templatePath, iniPath, workingDir, logName, reason);
}
/// The template transformation alone.
std::string ExpandIniTemplate(const std::string& templateText, const std::string& workingDir);

/// "System Time Zone : UTC-5, EST" from localtime_r.
std::string TimeZoneLine();
