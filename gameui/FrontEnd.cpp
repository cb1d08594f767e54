#include "gameui/FrontEnd.h"

#include <filesystem>
#include <iostream>

#include "Arena/AfterActionLog.h"
#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/GameFile.h"
#include "Arena/ProgramSettings.h"
#include "Arena/Session.h"
#include "Arena/TimeCompression.h"
#include "MISSION/MissionBuild.h"
#include "MPLR/GameEventSender.h"
#include "gameui/FrontEndWindow.h"
#include "gameui/Game2UISearches.h"
#include "common/GameErrors.h"
#include "gameui/GameWindows.h"
#include "gameui/SideSelection.h"
#include "gameui/SidesWindow.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/MenuBar.h"
#include "gameui/Screenshots.h"
#include "uikit/OrvanelDisplay.h"
#include "uikit/UIWindow.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIWindowManager.h"
#include "uikit/GlobalUILock.h"
#include "zephlib/Logger.h"

namespace {
bool g_frontEndOpen = false;
bool g_databaseLocked = true;  // locked until the database load says otherwise
ScenarioFileLoader g_loader;
void (*g_opener)() = nullptr;

void LogLine(const std::string& line)
{
    if (!DebugLogName().empty()) *Logger::GetInstance(DebugLogName()) << line << "\n";
}
}  // namespace

void OpenFrontEnd()
{
    if (g_opener != nullptr) {
        g_opener();
        return;
    }
    ThreadSafe guard(GlobalUILock());
    g_frontEndOpen = true;
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (windows && InterfaceDisplay()) {
        if (FrontEndWindow* open = CurrentFrontEnd()) windows->AddWindow(open);  // one start screen: to the front
        else windows->AddWindow(new FrontEndWindow);
    }
    LogLine("Start screen opened.");
}

bool FrontEndOpen() { return g_frontEndOpen; }

void SetFrontEndOpener(void (*open)()) { g_opener = open; }

void SetScenarioFileLoader(ScenarioFileLoader loader) { g_loader = std::move(loader); }

bool StartScenario(const std::string& path)
{
    if (path.empty()) return false;
    // A new picture: Show All ends, and the map draws nothing of the world until the load is done.
    SetShowAllView(false);
    SetScenarioLoading(true);
    ResetMapPointInfo();
    if (!g_loader) {
        SetScenarioLoading(false);
        LogLine("Unable to load scenario file " + path + ": scenario files cannot be read yet.");
        return false;
    }
    TheMovieMaker().reset();
    if (!g_loader(path)) {
        SetScenarioLoading(false);
        LogLine("Unable to load scenario file " + path);
        return false;
    }
    Session* session = CurrentSession();
    if (session && session->arena && Program().startCompression != 0) {
        // -C starts the clock at once: the dial shows the value and is no longer stopped.
        const auto compression = static_cast<std::uint16_t>(Program().startCompression);
        session->arena->SetTimeCompression(compression);
        TimeCompression().dialValue = compression;
        TimeCompression().stopped = 0;
    }
    std::string failure;
    if (!OpenAfterActionLog(&failure)) {
        LogLine(failure);
        if (Program().autoRunMode) {
            // The run's output is what an automatic run is for: without it the run failed.
            std::cerr << "Orvanel3: " << failure << std::endl;
            SetScenarioLoading(false);
            CloseCurrentSession();
            return false;
        }
    }
    // Where the log went: the auto-run folder, or AALogs beside the scenario in a game played by hand.
    LogLine("After-Action Log directory : " + AfterActionLogFolder());
    LogLine("Setting Up Movie Maker...");
    MovieMaker::Start(std::filesystem::path(path).stem().string());
    SetScenarioLoading(false);
    UpdateAllWindows(1);
    return true;
}

bool StartScenarioFile(const std::string& path) { return StartScenario(path); }

bool StartChosenScenario(const std::string& path)
{
    if (!StartScenario(path)) return false;
    Session* session = CurrentSession();
    if (Program().autoRunMode || !session || !session->arena) return true;
    // A scenario is played from the side the player picks; a saved game keeps its side when it has one.
    if (!session->header.IsSavedGame() || session->arena->Sides().GetCurrentSideId() == 0) OpenSideChoice();
    return true;
}

bool LoadScenarioFromRequester(const std::string& name)
{
    if (name.empty()) {
        OpenFrontEnd();
        return false;
    }
    return StartChosenScenario(name);
}

bool LoadReplayFromRequester(const std::string& name)
{
    if (name.empty()) {
        OpenFrontEnd();
        return false;
    }
    return LoadScenarioOrReplay(name);
}

void PostGameSavedMessage(const std::string& path)
{
    PostGameMessage("Game saved as " + std::filesystem::path(path).filename().string());
}

bool SaveGameFromRequester(const std::string& name)
{
    // A client's game is the server's to save; the typed name stays here.
    if (!name.empty() && missions::GetBuild() == missions::Build::Client) {
        SendSaveGame(name);
        return true;
    }
    if (!name.empty() && CurrentSession() && SaveCurrentGame(name)) {
        PostGameSavedMessage(name);
        return true;
    }
    ReportNonfatalError("Scenario Not Saved");
    return false;
}

void SetMenuBarDatabaseState(bool locked)
{
    g_databaseLocked = locked;
    if (Menu_Bar* bar = Menu_Bar::Current()) bar->ShowDatabaseState(locked);
}
bool MenuBarDatabaseLocked() { return g_databaseLocked; }
