#pragma once
// The game program's main function: the fixed start-up sequence, the command-line scenario or the
// start screen, the main loop and the shutdown, each failure with its own exit code.
#include <cstdint>
#include <functional>
#include <string>

#include "annex/SecureAnnexLoad.h"

/// Exit codes of the program.
enum ProgramExit : int {
    kExitNormal = 0, kExitConfiguration = 1, kExitUsage = 2, kExitNoMemory = 3, kExitVersion = 4, kExitNoMouse = 5,
    kExitNoDisplay = 6, kExitAutoRunFailed = 7, kExitFatal = 100, kExitUnhandled = -1,
};

class IniFile;
struct CommandLineOptions;

/// What differs between the programs that share this start-up. Each program fills it in one start-up
/// call; the game leaves the defaults.
struct ProgramIdentity {
    std::string shortName = "Q7";
    int buildNumber = 0;
    /// Which program's database load runs (the editor's takes the folder's edit lock).
    AnnexLoaderBuild annexLoader = AnnexLoaderBuild::Game;
    /// What opens when no command-line scenario started (the game: its start screen).
    std::function<void()> openStartScreen;
    /// The program never animates ("Animations" is not read).
    bool animationsAlwaysOff = false;
    /// The program's own configuration keys, read after "SonarLogOut"; non-zero ends start-up.
    std::function<int(IniFile& ini, const std::string& sections)> readProgramKeys;
    /// No platform database is loaded at start-up (the client receives it from its server).
    bool loadsNoDatabase = false;
    /// Command-line and configured scenarios are not started here (logged instead).
    bool startsNoScenario = false;
    /// Runs once the display and devices exist, before the main loop.
    std::function<void()> started;
    /// The program's own main loop (default: the game's).
    std::function<void(const CommandLineOptions& options)> mainLoop;
    /// First step of the shutdown (what the program built for itself goes first).
    std::function<void()> shutdown;
};

int GameMain(int argc, const char* const* argv, const ProgramIdentity& identity = {});
/// Releases everything in shutdown order; the palette file is not written after an allocation
/// failure. A second call does nothing.
void ShutdownProgram(bool fromOutOfMemory);
/// The guard around start-up and the loop: a standard exception or a thrown text is logged and shown,
/// the program shut down, and the exit code is -1.
int RunGuarded(const std::function<int()>& body);
/// The debug log the start-up writes to (GameMain sets it).
void SetProgramLogName(const std::string& name);
/// ShutdownProgram(false), then ends the process with status.
[[noreturn]] void ShutdownAndExit(int status);

/// Starts the named scenario: a path with a folder part ('/' or '\\' separators; absolute, or under the
/// program folder) first, else the file in the scenario folder. A name not found, or a file that does
/// not start, is reported on standard error and in the debug log.
bool StartCommandLineScenario(const std::string& name);
/// A recording's name (".VCR", any case): its playback needs no running clock.
bool IsRecordingName(const std::string& name);
/// How a found scenario file is started (default StartScenarioFile; tests use stand-ins).
void SetScenarioFileStarter(std::function<bool(const std::string& path)> starter);

struct ScreenSize {
    int width;
    int height;
    bool valid;  ///< false: the invalid-mode message, 640 x 480
};
/// The window size from the ini's width and height and the -v mode (0: none).
ScreenSize ComputeScreenSize(int iniWidth, int iniHeight, int videoMode, bool runInWindow);
/// The -L value when it divides 15, else 15.
std::uint16_t ComputeExecutionUnit(int requested);
/// Available physical memory plus free swap, in bytes, from /proc/meminfo.
std::uint64_t MeasureFreeMemory();
/// Start-up's extension step, run in the program folder: the signature extension counts as loaded when
/// its registered component answers (Program().signatureExtensionLoaded); in windowed play the media
/// widget is made and starts the viewer (MediaWidgetInUse).
void LoadApplicationExtensions(bool runInWindow = false);
