#include "gameui/FrontEnd.h"

#include <filesystem>

#include "Arena/AfterActionLog.h"
#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/ProgramSettings.h"
#include "gameui/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/Screenshots.h"
#include "uikit/OrvanelDisplay.h"
#include "uikit/UIWindow.h"
#include "uikit/UIWindowManager.h"
#include "uikit/GlobalUILock.h"
#include "zephlib/Logger.h"

namespace {
bool g_frontEndOpen = false;
bool g_databaseLocked = false;
ScenarioFileLoader g_loader;

void LogLine(const std::string& line)
{
    if (!DebugLogName().empty()) *Logger::GetInstance(DebugLogName()) << line << "\n";
}
}  // namespace

void OpenFrontEnd()
{
    ThreadSafe guard(GlobalUILock());
    g_frontEndOpen = true;
    // The start screen is one window over the whole screen; its choices come with the front end.
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    Orvanel_Display* display = InterfaceDisplay();
    if (windows && display)
        windows->AddWindow(new UIW_WINDOW(0, 0, display->columns, display->lines, 0, WOAF_NO_SIZE | WOAF_NO_MOVE));
    LogLine("Start screen opened.");
}

bool FrontEndOpen() { return g_frontEndOpen; }

void SetScenarioFileLoader(ScenarioFileLoader loader) { g_loader = std::move(loader); }

bool StartScenarioFile(const std::string& path)
{
    if (!g_loader) {
        LogLine("Unable to load scenario file " + path + ": scenario files cannot be read yet.");
        return false;
    }
    TheMovieMaker().reset();
    if (!g_loader(path)) {
        LogLine("Unable to load scenario file " + path);
        return false;
    }
    Session* session = CurrentSession();
    if (session && session->arena && Program().startCompression != 0)
        session->arena->SetTimeCompression(static_cast<std::uint16_t>(Program().startCompression));
    OpenAfterActionLog();
    LogLine("Setting Up Movie Maker...");
    MovieMaker::Start(std::filesystem::path(path).stem().string());
    return true;
}

void SetMenuBarDatabaseState(bool locked) { g_databaseLocked = locked; }
bool MenuBarDatabaseLocked() { return g_databaseLocked; }
