#include "gameui/FrontEnd.h"

#include "gameui/GameErrors.h"
#include "uikit/GlobalUILock.h"
#include "zephlib/Logger.h"

namespace {
bool g_frontEndOpen = false;
std::function<void()> g_drawFrontEnd;
bool g_soundRunning = false;
bool g_databaseLocked = false;

void LogLine(const std::string& line)
{
    if (!DebugLogName().empty()) *Logger::GetInstance(DebugLogName()) << line << "\n";
}
}  // namespace

void OpenFrontEnd()
{
    ThreadSafe guard(GlobalUILock());
    g_frontEndOpen = true;
    LogLine("Start screen opened.");
    if (g_drawFrontEnd) g_drawFrontEnd();
}

bool FrontEndOpen() { return g_frontEndOpen; }
void SetFrontEndDrawHook(std::function<void()> hook) { g_drawFrontEnd = std::move(hook); }

bool StartScenarioFile(const std::string& path)
{
    LogLine("Unable to load scenario file " + path + ": scenario files cannot be read yet.");
    return false;
}

bool build_sound_manager(std::uint8_t soundBits)
{
    g_soundRunning = false;
    if (soundBits == 0) return false;
    LogLine("Sound output is not available; continuing without sound.");
    return false;
}

bool SoundManagerRunning() { return g_soundRunning; }

Intro& Intro::Instance()
{
    static Intro intro;
    return intro;
}

void Intro::Run(bool skip, int)
{
    ++m_runs;
    m_lastSkipped = skip;
}

void SetMenuBarDatabaseState(bool locked) { g_databaseLocked = locked; }
bool MenuBarDatabaseLocked() { return g_databaseLocked; }
