/*
 * Takes the program from its command line to its exit code: settings, extensions, sound,
 * databases, display, scenario, main loop, shutdown. GameMain sets up the log and the error hooks,
 * then runs Guarded inside RunGuarded, which turns a caught exception into an exit code. Guarded
 * fills Program() and Game() first, because nearly every later step reads them, so its steps
 * cannot be reordered freely. A start that cannot go on leaves through StopStart, which ends the
 * process. The different ways out meet in ShutdownProgram, where g_shutDown lets the release steps
 * run once per GameMain call.
 */
#include "Arena/GameMain.h"

#include "Arena/Entities/Ship.h"  // before the screen library's headers and their macros
#include "Arena/Entities/UnitSensingRules.h"

#include "gameui/SymbolSets.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>

#include "Arena/CommandLine.h"
#include "Arena/FailureHandlers.h"
#include "Arena/GameSettings.h"
#include "Arena/IniConfig.h"
#include "Arena/MainLoop.h"
#include "Arena/ProgramSettings.h"
#include "Arena/ProgramShellDisplay.h"
#include "Arena/RepeatableRun.h"
#include "Arena/SessionSettings.h"
#include "Arena/TimeCompression.h"
#include "Arena/UserOptions.h"
#include "MISSION/MissionSettings.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Entities/SignatureExtension.h"
#include "annex/AnnexDatabaseLoad.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexSettings.h"
#include "gameui/SymbolSets.h"
#include "annex/DatabaseSignature.h"
#include "common/ClassManager.h"
#include "gameui/PlatformDisplay.h"
#include "mediawidget/IMediaWidget.h"
#include "common/IPluginSetup.h"
#include "common/PropertySetManager.h"
#include "common/VcrPlayback.h"
#include "common/fixpath.h"
#include "gameui/FrontEnd.h"
#include "common/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/MessageWindow.h"
#include "gameui/PaletteFile.h"
#include "common/ResourceLoader.h"
#include "Arena/GameFile.h"
#include "gameui/ProgramPalettes.h"
#include "platform/Com.h"
#include "platform/Paths.h"
#include "uikit/DisplayLoss.h"
#include "uikit/GraphicsLibrary.h"
#include "uikit/UIDevice.h"
#include "uikit/UIEventManager.h"
#include "zephlib/Logger.h"

namespace {
const char* const kProductErrorCaption = "Orvanel 3 CA Version 3.10.1.0 Release Version Error";

// Empty means StartFound uses StartScenario; otherwise the starter set here takes its place for
// both the folder and the scenario-folder lookup.
std::function<bool(const std::string&)> g_starter;
// Set by the first ShutdownProgram and cleared by GameMain, so a fatal exit in the middle of a
// shutdown does not release things twice.
bool g_shutDown = false;
// An empty name switches logging off: Log, StopStart and the final Logger::Release test for it.
std::string g_logName;
// Holds the copy of identity.shutdown that GameMain makes; ShutdownProgram empties it before
// calling it.
std::function<void()> g_programShutdown;

// Adds no line end, so a step can log "Media widget..." first and have "loaded." follow on the
// same line through LogLine.
void Log(const std::string& text)
{
    if (!g_logName.empty()) *Logger::GetInstance(g_logName) << text;
}
void LogLine(const std::string& text) { Log(text + "\n"); }

/// Where the user looks when the program ends before (or without) its window: the terminal, besides
/// the debug log.
void Tell(const std::string& text)
{
    std::cerr << "Orvanel3: " << text << std::endl;
    LogLine(text);
}

/// Says why the start ends here, then ends it.
[[noreturn]] void StopStart(int code, const std::string& reason)
{
    // The hint at the log is added only when there is a log name. The text must be out before
    // ShutdownAndExit, since that call does not come back.
    Tell(reason + (g_logName.empty() ? std::string() : " (more in " + g_logName + ")"));
    ShutdownAndExit(code);
}

constexpr const char* kNoDisplayReason = "the display could not be opened (is DISPLAY set? without one: xvfb-run)";

// The two constants are declared in different places; if one is changed alone the build stops
// here, so a display lost later and a display missing at the start keep giving the same exit code.
static_assert(kLostDisplayExit == kExitNoDisplay, "a display lost is a display missing");

/// Without an X display nothing else the start misses (a mouse, a screen mode) is the reason.
void StopIfNoDisplay()
{
    // An unset and an empty DISPLAY count alike. Only the variable is looked at: with a value that
    // leads to no server this returns, and the caller goes on to report its own reason.
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) StopStart(kExitNoDisplay, kNoDisplayReason);
}

// True for regular files only: a folder, a missing path or one that cannot be examined gives
// false. The path may use either separator because it is made native first, and a symbolic link is
// judged by what it points to.
bool IsFile(const std::string& path)
{
    struct stat st{};
    return stat(plat::ToNativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool StartFound(const std::string& path)
{
    if (g_starter) return g_starter(path);
    return StartScenario(path);
}

// Passes the result straight through, so StartCommandLineScenario can report a failure and return
// it in one statement.
bool ReportStart(bool started, const std::string& path)
{
    if (!started) Tell("the scenario " + path + " did not start");
    return started;
}

constexpr const char* kStoppedAutoRun =
    "automatic run with the clock stopped: give -C with one of 1, 5, 15, 30, 60, 300, 900, 1800";

/// Fills the settings the rest of the program reads from the command line and the ini.
void HandOverSettings()
{
    // Needs both the command line and the ini read before it runs. The session receives copies of
    // the values as they stand now, so changing Game() or Program() afterwards does not alter the
    // session filled here.
    const GameSettings& game = Game();
    const ProgramSettings& program = Program();
    SessionSettings session;
    session.replayRecording = game.vcrOut;
    session.realismLevel = game.realismLevel;
    session.aircraftLogistics = game.aircraftLogistics;
    session.scenarioDir = game.scenarioDir;
    session.autoRun = program.autoRunMode;
    session.autoRunOutputDir = program.autoRunFolder;
    session.defaultSessionName = program.defaultSessionName;
    session.sonarLogMode = game.sonarLogMode;
    session.randomSeed = program.randomSeed;
    SetSessionSettings(session);
    SetVcrOutFlag(game.vcrOut);
    // Both conditions are needed: a stored random state in a game that is not an automatic run
    // does not make the run repeatable.
    SetRepeatableRun(program.autoRunMode && program.useStoredRandomState);
    SetAnnexDir(game.annexDir);
    ClassManager::SetDataFolder(game.annexDir);
    PropertySetManager::Instance().SetBaseDirectory(game.doctrineDir);
    SetScenarioFileLoader(LoadScenarioOrReplay);
    // The ini's icon style is the map symbol set a new game starts with and a saved game records.
    SelectSymbolSet(game.symbolSet);
}

}  // namespace

// Asks ClassManager for the class factory of each extension and lets the component itself decide
// the outcome. A failure here is logged and the start goes on. The program folder must be set
// before the call, and so must the annex folder, which the signature extension may be given.
void LoadApplicationExtensions(bool runInWindow)
{
    if (chdir(plat::ToNativePath(Program().programFolder).c_str()) != 0) LogLine("Working directory not available.");
    // Both extensions are optional: their absence is no error.
    Log("Signature extension...");
    // Stays false unless the factory is found, offers IPluginSetup and answers IsDataFolderSet; a
    // registered component that fails one of these steps counts as not loaded.
    bool loaded = false;
    plat::ComPtr<plat::IClassFactory> factory;
    if (ClassManager::GetClassFactory(CLSID_SignatureExtension, factory)) {
        IPluginSetup* setup = nullptr;
        if (plat::SUCCEEDED(factory->QueryInterface(IID_IPluginSetup, reinterpret_cast<void**>(&setup))) && setup) {
            std::int32_t isSet = 0;
            if (plat::SUCCEEDED(setup->IsDataFolderSet(&isSet))) {
                // A data folder the extension already has is left alone; the annex folder is given
                // only when it reports none.
                if (!isSet) setup->SetDataFolder(Game().annexDir.c_str());
                loaded = true;
            }
            // A successful QueryInterface hands over a reference through the raw pointer, and no
            // ComPtr holds it, so it has to be given back here.
            setup->Release();
        }
    }
    Program().signatureExtensionLoaded = loaded;
    LogLine(loaded ? "loaded." : "not loaded.");
    Log("Media widget...");
    bool inUse = false;
    try {
        plat::ComPtr<plat::IClassFactory> widgetFactory;
        IMediaWidget* widget = nullptr;
        if (ClassManager::GetClassFactory(CLSID_MediaWidget, widgetFactory) &&
            plat::SUCCEEDED(widgetFactory->CreateInstance(nullptr, IID_IMediaWidget, reinterpret_cast<void**>(&widget))) &&
            widget) {
            // Full-screen play shows pictures in the game's own window.
            if (runInWindow) {
                // The reference moves to TheMediaWidget(), and ShutdownProgram releases it.
                // Storing it before Start means that it is still found and released if Start
                // throws.
                TheMediaWidget() = widget;
                inUse = true;
                plat::WindowHandle started = 0;
                widget->Start(Program().programFolder + "Zelmar", &started);
            } else {
                // In full-screen play the widget is created and dropped again at once, so
                // MediaWidgetInUse() stays false and the log says "not loaded."
                widget->Release();
            }
        }
    } catch (const std::exception&) {
        LogLine("Error while initializing Media widget.");
    }
    MediaWidgetInUse() = inUse;
    LogLine(inUse ? "loaded." : "not loaded.");
}

namespace {

// Returns the exit code for the ends it handles itself, while StopStart ends the process from
// inside. An exception that is not caught here reaches RunGuarded, which shuts the program down.
int Guarded(int argc, const char* const* argv, const ProgramIdentity& identity)
{
    ProgramSettings& program = Program();
    // Taken before anything is loaded, as the starting point for startupMemoryUse further down.
    program.startFreeMemory = MeasureFreeMemory();
    // Both are reset before the switches are parsed, so a value from the command line stands. A
    // folder still empty afterwards is what makes ReadIniFile fall back to "ATOut" under the
    // program folder.
    program.autoRunFolder.clear();
    program.defaultSessionName = "Session";

    CommandLineOptions options;
    ParseCommandLine(options, argc, argv, g_logName);
    SetFatalErrorAutoRun(program.autoRunMode);
    program.programFolder = options.workingFolder;
    // Usage and version are answered before the ini is read, so they need neither a configuration
    // nor a display. With both flags set, usage wins.
    if (options.flags & CommandLineOptions::kUsage) {
        PrintCommandLineUsage(g_logName);
        std::cout << CommandLineUsage() << std::flush;
        return kExitUsage;
    }
    if (options.flags & CommandLineOptions::kVersion) {
        std::cout << "Orvanel 3 Version 3.10.1.0" << std::endl;
        return kExitVersion;
    }

    program.keyboardLog = (options.flags & CommandLineOptions::kKeyboardLog) != 0;
    IniResult ini;
    // These callbacks run inside ReadIniFile at points it chooses: the game library after the ini
    // has been opened, the resource loader in the middle of the keys, the program's own keys near
    // the end.
    IniServices services;
    services.startGameLibrary = [] {
        // A display lost later ends the process at once: the log says why first.
        SetLostDisplayWords([] {
            Tell("the display was lost (its X server ended or the connection to it broke)");
            Logger::WriteOutAll();
        });
        StartShellGameLibrary(g_logName);
    };
    services.animationsAlwaysOff = identity.animationsAlwaysOff;
    services.readProgramKeys = identity.readProgramKeys;
    services.createResourceLoader = [](IniFile& file, const std::string& sections) {
        const int status = ResourceLoader::Initialize(file, sections, Program().programFolder, g_logName);
        // The cache is offered for release only when the loader came up usable; ShutdownProgram
        // withdraws it again before the loader goes.
        if (status == ResourceLoader::kUsable) SetReleasableCache(&ResourceCache());
        return status;
    };
    // Any non-zero code ends the start. That includes an ini just created from its template, which
    // comes back as 1 with a reason asking the user to start again.
    if (const int code = ReadIniFile(options, ini, services, g_logName); code != 0)
        StopStart(code, ini.stopReason.empty() ? "the configuration could not be read" : ini.stopReason);
    HandOverSettings();
    if (program.autoRunMode && !program.autoRunFolder.empty()) {
        // A relative -O folder is not made while the switches are read: its output would be dropped.
        std::error_code ec;
        std::filesystem::create_directories(plat::ToNativePath(program.autoRunFolder), ec);
        // The error_code form does not throw, so a folder that cannot be made is reported and the
        // run goes on.
        if (ec) Tell("the output folder " + program.autoRunFolder + " cannot be made: " + ec.message());
    }

    Log("Loading default mission parameters...");
    InitMissionParameterDefaults();
    LogLine("complete.");
    LogLine("Loading application extensions...");
    // Has its own handler because the extensions are optional; without it an exception from one of
    // them would reach RunGuarded and end the program.
    try {
        LoadApplicationExtensions(ini.runInWindow != 0);
    } catch (const std::exception& e) {
        LogLine(e.what());
    }
    LogLine("Done loading application extensions.");

    TimeCompression().executionUnit_s = ComputeExecutionUnit(options.executionUnit);
    InstallOutOfMemoryHandler();
    // Passes true so that the shutdown after a failed allocation leaves out writing the palette
    // file.
    SetOutOfMemoryExit([] { ShutdownProgram(true); });

    LogLine("Initializing Sound Manager...");
    SoundOptions() = Game().soundBits;
    build_sound_manager();
    // The introduction takes the screen first: without an X display a start ends there, and says so.
    SetIntroExit([](int) {
        StopIfNoDisplay();
        StopStart(kExitConfiguration, "Orvanel3 requires at least 640x480 resolution to run: the screen could not be set to 640x480");
    });
    Intro::Instance().Run((options.flags & CommandLineOptions::kSkipIntro) != 0, ini.runInWindow != 0);

    InstallAircraftAndWeaponModels();
    SetMenuBarDatabaseStateHook = SetMenuBarDatabaseState;
    AnnexNonfatalErrorHook = ReportNonfatalError;
    if (!identity.loadsNoDatabase) {
        LogLine("Loading Annexes...");
        std::string error, mismatch;
        // A signature that does not match its files stays fatal; a folder without any signature holds no
        // database: the configuration's failure.
        AnnexFatalErrorHook = [&mismatch](const std::string& text) { mismatch = text; };
        const bool loaded = LoadAllAnnexesSecure(identity.annexLoader, &error);
        // The hook refers to the local variable mismatch, so it must be cleared before this block
        // ends; a later call would write to a string that no longer exists.
        AnnexFatalErrorHook = nullptr;
        // Three things together make the failure fatal: the load failed, a mismatch text was
        // caught, and the signature file is in the annex folder. Without that file the failure
        // falls to the StopStart below, with exit code 1.
        if (!loaded && !mismatch.empty() && IsFile(Game().annexDir + DatabaseSignature::kFileName)) RaiseFatalError(mismatch);
        if (!loaded) {
            LogLine("Orvanel could not load the database indicated by the configuration");
            LogLine(Game().annexDir);
            if (!error.empty()) LogLine(error);
            StopStart(kExitConfiguration, "no platform database could be loaded from " + Game().annexDir +
                                              (error.empty() ? std::string() : ": " + error));
        }
        LogLine("Annexes loaded successfully.");
    }
    Intro::Instance().RestorePalette();

    const ScreenSize size = ComputeScreenSize(ini.width, ini.height, options.videoMode, ini.runInWindow != 0);
    // An invalid size does not end the start, since ComputeScreenSize has already put 640 x 480 in
    // its result.
    if (!size.valid) {
        // No message window exists yet: the log keeps the line.
        PostGameMessage("Invalid video mode selection, defaulting to 640x480");
        LogLine("Invalid video mode selection, defaulting to 640x480");
    }
    // Set before the default palette is loaded, so that a palette applied during that load already
    // goes to the shell.
    SetPaletteApplyHook(ApplyShellPalette);
    LoadDefaultPalette();
    InterfaceSettings settings;
    settings.width = size.width;
    settings.height = size.height;
    settings.windowed = ini.runInWindow != 0;
    settings.keyboardLog = program.keyboardLog;
    settings.programFolder = program.programFolder;
    settings.mouseSpeed = Game().mouseSpeed;
    settings.animations = ini.animations != 0;
    InterfaceStart start;
    if (GraphicsLibrary* library = ShellLibrary()) start = CreateDisplayAndDevices(*library, ShellInput(), settings);
    // A missing display can show up here as a missing mouse. StopIfNoDisplay therefore goes first,
    // which gives exit code 6 instead of 5 when DISPLAY is not set.
    if (!start.mousePresent) {
        StopIfNoDisplay();
        LogLine("A mouse was not detected on this system.");
        LogLine("A mouse is required to play Orvanel3.");
        StopStart(kExitNoMouse, "no mouse was found; a mouse is required");
    }
    SendDeviceEvent(1298, kMouseDevice);  // busy pointer while the rest starts
    if (!start.displayReady) {
        LogLine("Display interface could not be created. Please check your");
        LogLine("video device driver, or video mode in the INI file.");
        StopStart(kExitNoDisplay, kNoDisplayReason);
    }
    const std::uint64_t now = MeasureFreeMemory();
    // Other processes may have freed memory since the first measurement, and the unsigned
    // difference would then wrap to a huge number, so 0 is stored. With 8 GiB free at first and 7
    // GiB now, the result is 1 GiB.
    program.startupMemoryUse = program.startFreeMemory > now ? program.startFreeMemory - now : 0;
    program.animationsPersist = ini.animationsPersist != 0;
    SendDeviceEvent(1296, kMouseDevice);
    // Gives three answers: 1000 when ProcessNextUIEvent returns true, 0 when it returns false but
    // took an event, and no value when nothing was taken.
    SetUIEventPump([]() -> std::optional<int> {
        bool taken = false;
        if (ProcessNextUIEvent(&taken)) return 1000;
        return taken ? std::optional<int>(0) : std::nullopt;
    });
    LogUserOptions();

    if (identity.started) identity.started();
    // Such a program does not try the scenario and opens no start screen; it goes straight to its
    // loop and returns 0 when the loop ends.
    if (identity.startsNoScenario) {
        if (!options.scenario.empty()) LogLine("Scenario " + options.scenario + " ignored: games are hosted through the lobby.");
        if (identity.mainLoop) identity.mainLoop(options);
        else MainLoop(options);
        ShutdownProgram(false);
        RemoveCrashHandler();
        return kExitNormal;
    }
    const bool started = StartCommandLineScenario(options.scenario);
    // Stops an automatic run whose scenario started with compression 0, with exit code 7. A
    // recording is let through, as its playback needs no running clock: "Sample.VCR" goes on where
    // "Sample.SCN" ends here.
    if (started && program.autoRunMode && program.startCompression == 0 && !IsRecordingName(CurrentScenarioPath())) {
        // Nothing starts a stopped clock in a run nobody watches: it would never end.
        Tell(kStoppedAutoRun);
        CountFailedRepetition();
        ShutdownProgram(false);
        RemoveCrashHandler();
        return kExitAutoRunFailed;
    }
    // In an automatic run neither screen is opened. The main loop is still entered, and the
    // failure counted here turns the final exit code into 7.
    if (!started) {
        if (program.autoRunMode && options.scenario.empty()) Tell("automatic run without a scenario to run");
        if (program.autoRunMode) {
            // Nobody watches an automatic run: a scenario that does not start is a failed repetition.
            CountFailedRepetition();
        } else if (identity.openStartScreen) {
            identity.openStartScreen();
        } else {
            OpenFrontEnd();
        }
    }
    if (identity.mainLoop) identity.mainLoop(options);
    else MainLoop(options);
    // The crash handler is removed last, so it still covers the shutdown.
    ShutdownProgram(false);
    RemoveCrashHandler();
    return FailedRepetitions() > 0 ? kExitAutoRunFailed : kExitNormal;
}
}  // namespace

// Adds two lines of the file, whose figures are in KiB. With MemAvailable at 8000000 and SwapFree
// at 2000000 the result is 10000000 * 1024 = 10240000000 bytes. If the file cannot be opened the
// loop does not run and the result is 0.
std::uint64_t MeasureFreeMemory()
{
    std::ifstream in("/proc/meminfo");
    std::string key;
    unsigned long long kib = 0, value = 0;
    std::string unit;
    while (in >> key >> value) {
        // Takes the rest of the line, unit included, so that the next read starts at a key even
        // where a line has no unit.
        std::getline(in, unit);
        if (key == "MemAvailable:" || key == "SwapFree:") kib += value;
    }
    // Machines have more than 4 GiB: the figure is not cut to 32 bits.
    return static_cast<std::uint64_t>(kib) * 1024;
}

// Reads the width in one of three ways: 4 to 99 as a scale, 640 and up as pixels, and four numbers
// from 101 to 107 as fixed modes. Anything else, such as 0 or 320, gives 640 x 480 marked invalid.
ScreenSize ComputeScreenSize(int iniWidth, int iniHeight, int videoMode, bool runInWindow)
{
    int w = iniWidth, h = iniHeight;
    // A mode from the command line replaces both ini values, and clearing the height keeps an ini
    // height from being combined with it.
    if (videoMode != 0) {
        w = videoMode;
        h = 0;
    }
    // The scale keeps a 4:3 shape: 4 gives 640 x 480 and 8 gives 1280 x 960.
    if (w >= 4 && w <= 99) return {160 * w, 120 * w, true};
    if (w >= 640) {
        // Rounds up to a multiple of 4, so 1366 becomes 1368. A height of 0 is derived from the
        // rounded width, here 1026. A given height is rounded only in a window, 766 to 768, and
        // used as it is in full screen.
        const int width = (w + 3) / 4 * 4;
        int height = h;
        if (height == 0)
            height = width * 3 / 4;
        else if (runInWindow)
            height = (height + 3) / 4 * 4;
        return {width, height, true};
    }
    switch (w) {
    // 101 is also what ReadIniKeys stores when the ini has no video key, so a missing setting
    // gives a valid 640 x 480 without the message.
    case 101: return {640, 480, true};
    case 103: return {800, 600, true};
    case 105: return {1024, 768, true};
    case 107: return {1280, 1024, true};
    default: return {640, 480, false};
    }
}

std::uint16_t ComputeExecutionUnit(int requested)
{
    // Accepts 1, 3, 5 and 15; a request of 4 gives 15. Testing for a positive value first keeps 0
    // from reaching the remainder, where it would divide by zero.
    return requested > 0 && 15 % requested == 0 ? static_cast<std::uint16_t>(requested) : 15;
}

void SetScenarioFileStarter(std::function<bool(const std::string&)> starter) { g_starter = std::move(starter); }

bool IsRecordingName(const std::string& name)
{
    // The length test keeps the pointer from starting before the text; a name that is just ".VCR"
    // still counts.
    return name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, ".VCR") == 0;
}

// Looks in up to two places and starts the first file found. If that file does not start, the
// second place is not tried. An empty name returns false without a message, since no scenario was
// asked for.
bool StartCommandLineScenario(const std::string& name)
{
    if (name.empty()) return false;
    // Either separator splits off the folder: "SCENARIO/Sample.SCN", "SCENARIO\\Sample.SCN", "/abs/S.SCN".
    const std::size_t cut = name.find_last_of("\\/");
    const std::string file = cut == std::string::npos ? name : name.substr(cut + 1);
    std::string tried;
    if (cut != std::string::npos) {
        std::string folder = name.substr(0, cut + 1);
        // Only looked in, never created: a name on the command line is input, not a folder to make.
        if (ExpandDotPath(folder, Program().programFolder)) {
            // A relative folder is put under the program folder, whatever the current directory
            // is: "SCENARIO/" becomes the program folder followed by "SCENARIO/".
            if (folder[0] != '/' && folder[0] != '\\' && !plat::HasDriveLetter(folder)) folder = Program().programFolder + folder;
            folder = plat::NormalizeSeparators(folder);
            // A folder and file name of 255 characters or more together are not tried; the search
            // goes on in the scenario folder.
            if (folder.size() + file.size() < 255 && IsFile(folder + file)) return ReportStart(StartFound(folder + file), folder + file);
            tried = folder + file + ", ";
        }
    }
    // Only the file part is kept, so "OLD/Sample.SCN" is also found as "Sample.SCN" in the
    // scenario folder. The strings are joined directly, so scenarioDir has to end in a separator.
    const std::string inScenarioFolder = Game().scenarioDir + file;
    if (!file.empty() && IsFile(inScenarioFolder)) return ReportStart(StartFound(inScenarioFolder), inScenarioFolder);
    Tell("scenario not found: " + name + " (looked for " + tried + inScenarioFolder + ")");
    return false;
}

void ShutdownProgram(bool fromOutOfMemory)
{
    if (g_shutDown) return;
    // Set before the first step, so a step that itself leads back here returns at once instead of
    // starting the sequence again.
    g_shutDown = true;
    if (g_programShutdown) {
        // Moved out and cleared before the call, so the program's own step cannot be entered a
        // second time through the global.
        auto first = std::move(g_programShutdown);
        g_programShutdown = nullptr;
        first();
    }
    // The widget came from a ClassManager factory, so it is released before
    // ClassManager::Shutdown. The global is cleared first, so that nothing called during Release
    // finds the old pointer.
    if (IMediaWidget* widget = TheMediaWidget()) {
        TheMediaWidget() = nullptr;
        MediaWidgetInUse() = false;
        widget->Release();
    }
    ClassManager::Shutdown();
    if (!fromOutOfMemory) SavePaletteFile();
    ShutdownSoundManager();
    DestroyShellDisplay();
    // Withdrawn before the loader shuts down, so that running out of memory later does not reach
    // for a cache that is gone.
    SetReleasableCache(nullptr);
    ResourceLoader::Shutdown();
    EmptyAllAnnexes();
    // Pairs with the CoInitializeEx call in ReadIniFile.
    plat::CoUninitialize();
    // The log goes last, so the steps above can still write to it.
    if (!g_logName.empty()) Logger::Release(g_logName);
}

void ShutdownAndExit(int status)
{
    ShutdownProgram(false);
    // std::exit does not unwind the stack: objects local to the callers are not destroyed, so
    // whatever must be released has to be released by ShutdownProgram.
    std::exit(status);
}

// Catches standard exceptions, C strings and std::string texts. Another thrown type passes through
// to the terminate handler that GameMain installs.
int RunGuarded(const std::function<int()>& body)
{
    std::string description;
    try {
        return body();
    } catch (const std::exception& e) {
        description = e.what();
    } catch (const char* text) {
        description = text ? text : "";
    } catch (const std::string& text) {
        description = text;
    }
    // The run did not end normally: whoever started it must see a failure.
    LogLine("Unhandled exception.  Exiting the program.");
    LogLine(description);
    ShowErrorBox(kProductErrorCaption, description);
    ShutdownProgram(false);
    RemoveCrashHandler();
    return kExitUnhandled;
}

void SetProgramLogName(const std::string& name) { g_logName = name; }

int GameMain(int argc, const char* const* argv, const ProgramIdentity& identity)
{
    g_programShutdown = identity.shutdown;
    g_logName = "debug_" + identity.shortName + "_b" + std::to_string(identity.buildNumber) + ".txt";
    // Cleared so that a second GameMain call in the same process gets a shutdown of its own.
    g_shutDown = false;
    Logger::InitializeTextLog(g_logName);
    SetDebugLogName(g_logName);
    InstallGameErrorHandlers();
    RegisterVesselClasses();
    InstallUnitSensingHooks();
    // Routes fatal errors through ShutdownAndExit, so they release the same things as a normal end
    // and keep their own exit code.
    SetFatalExitHook([](int code) { ShutdownAndExit(code); });
    for (int i = 0; i < argc; ++i) LogLine(argv[i] ? argv[i] : "");
    LogLine("");
    InstallCrashHandler(g_logName);
    InstallTerminateHandler();
    // A file past the size limit fails its write, which the writers report, instead of ending the game.
    std::signal(SIGXFSZ, SIG_IGN);
    return RunGuarded([argc, argv, &identity] { return Guarded(argc, argv, identity); });
}
