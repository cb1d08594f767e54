#include "gameui/GameErrors.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>

#include "common/DiagnosticHandlers.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/MessageWindow.h"
#include "gameui/SoundManager.h"
#include "gameui/StaffWindow.h"
#include "uikit/GlobalUILock.h"
#include "uikit/ScreenRefresh.h"
#include "uikit/UIEvent.h"
#include "uikit/UIWindowManager.h"
#include "zephlib/Logger.h"

namespace {
constexpr std::uint32_t kInterfaceSound = 0x7000B;
constexpr std::uint16_t kMenuBarId = 1;

std::string& LogName()
{
    static std::string name;
    return name;
}
GameMessageListener& Listener()
{
    static GameMessageListener listener;
    return listener;
}
std::function<void(int)>& FatalExit()
{
    static std::function<void(int)> exitHook;
    return exitHook;
}
std::string& HelpTopic()
{
    static std::string topic;
    return topic;
}
std::atomic<bool> g_autoRun{false};
std::atomic<bool> g_interfaceThreadSet{false};
std::thread::id g_interfaceThread;
std::mutex g_handOverMutex;
std::string g_handedOver;
std::atomic<bool> g_handOverPending{false};

void LogStatement(const std::string& head, const std::string& report)
{
    if (!LogName().empty()) *Logger::GetInstance(LogName()) << head << "\n" << report << "\n";
}

[[noreturn]] void Exit(int code)
{
    if (FatalExit()) FatalExit()(code);
    std::exit(code);
}

// The staff window, the interface sound and the log line of a report (the caller holds the lock).
void ShowReport(const std::string& report)
{
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (!windows) return;
    windows->AddWindow(new Staff_Window(report, 0, nullptr));
    PlaySoundResource(kInterfaceSound);
    PostToMessageWindow(report.c_str(), windows);
}

void MakeFrontStaffWindowCurrent(UI_WINDOW_MANAGER* windows)
{
    if (UIW_WINDOW* staff = FindWindowById(windows, Staff_Window::kId)) {
        UI_EVENT current(UIEventCode::BecomeCurrent);
        staff->HandleEvent(current);
    }
}
}  // namespace

void SetFatalExitHook(std::function<void(int)> hook) { FatalExit() = std::move(hook); }
void SetFatalErrorAutoRun(bool autoRun) { g_autoRun = autoRun; }

void SetInterfaceThread()
{
    g_interfaceThread = std::this_thread::get_id();
    g_interfaceThreadSet = true;
}

void SetDebugLogName(const std::string& name)
{
    ThreadSafe guard(GlobalUILock());
    LogName() = name;
}

const std::string& DebugLogName()
{
    return LogName();
}

bool NonfatalError(UI_WINDOW_MANAGER* windows, const std::string& text)
{
    const std::string report = "\n**** Error ****\n" + text + "\n";
    LogStatement("A Nonfatal Error ocurred:", report);
    // Automatic runs and early starts are read from stderr.
    std::cerr << text << std::endl;
    if (!windows) return true;
    {
        ThreadSafe guard(GlobalUILock());
        ShowReport(report);
    }
    MakeFrontStaffWindowCurrent(windows);
    return true;
}

void ReportNonfatalError(const std::string& text)
{
    ThreadSafe guard(GlobalUILock());
    NonfatalError(InterfaceWindowManager(), text);
    if (Listener()) Listener()(text);
    MarkScreenDirty();
    RefreshScreen();
}

namespace {
/// Off the interface thread, with windows, a fatal report is the interface thread's to show.
bool HandsOver(const UI_WINDOW_MANAGER* windows)
{
    return windows && !g_autoRun && g_interfaceThreadSet && std::this_thread::get_id() != g_interfaceThread;
}
}  // namespace

void FatalError(const std::string& text, UI_WINDOW_MANAGER* windows)
{
    const std::string report = "\n**** Fatal Error ****\n" + text + "\nSimulation halted.  Please quit Orvanel3 now.\n";
    LogStatement("Fatal Error.  Unable to continue.", report);
    if (g_autoRun) {
        // Nobody watches an automatic run: no window, the report on stderr for the run's log.
        std::cerr << report << std::flush;
        Exit(100);
    }
    if (HandsOver(windows)) {
        // Windows belong to the interface thread: its pump shows the report and ends the program.
        {
            std::lock_guard<std::mutex> lock(g_handOverMutex);
            if (g_handedOver.empty()) g_handedOver = text;
        }
        g_handOverPending = true;
        // This thread stops here for good: an interface lock it holds through an outer guard would keep
        // the interface thread from showing the report.
        GlobalUILock().LeaveAll();
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }
    if (windows) {
        {
            ThreadSafe guard(GlobalUILock());
            ShowReport(report);
        }
        MakeFrontStaffWindowCurrent(windows);
        MarkScreenDirty();
        RefreshScreen();
        // Nothing else runs: the player reads the report and ends the program.
        for (;;) {
            bool taken = false;
            if (ProcessNextUIEvent(&taken)) break;
            if (taken) {
                RefreshScreen();
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                RefreshScreen();
            }
        }
    } else {
        // Before the windows exist the message box says only what went wrong and that the program ends
        // (the whole report is in the debug log).
        std::cerr << text << "\nOrvanel will now exit.\n" << std::flush;
    }
    Exit(100);
}

void RaiseFatalError(const std::string& text)
{
    // A report handed to the interface thread goes without this thread taking the interface lock: it
    // would hold it for ever, and the interface thread needs it to show the report.
    if (HandsOver(InterfaceWindowManager())) FatalError(text, InterfaceWindowManager());
    GlobalUILock().Enter();  // never left: the process ends here
    FatalError(text, InterfaceWindowManager());
}

void TakeHandedOverFatalError()
{
    if (!g_handOverPending) return;
    std::string text;
    {
        std::lock_guard<std::mutex> lock(g_handOverMutex);
        text = g_handedOver;
    }
    RaiseFatalError(text);
}

void InstallGameErrorHandlers()
{
    SetErrorHandler(ReportNonfatalError);
    SetFatalErrorHandler(RaiseFatalError);
}

void PostGameMessage(const std::string& text)
{
    ThreadSafe guard(GlobalUILock());
    PostToMessageWindow(text);
    if (Listener()) Listener()(text);
    MarkScreenDirty();
    RefreshScreen();
}

void SetGameMessageListener(GameMessageListener listener)
{
    ThreadSafe guard(GlobalUILock());
    Listener() = std::move(listener);
}

bool FindWindowById(UI_WINDOW_MANAGER* windows, UIW_WINDOW** window, std::uint16_t id)
{
    if (!windows || !window) return false;
    UIW_WINDOW* last = nullptr;
    for (UI_WINDOW_OBJECT* o = windows->First(); o; o = UIW_WINDOW::Next(o)) {
        if (o->numberId != id) continue;
        auto* w = static_cast<UIW_WINDOW*>(o);
        if (!*window) {
            *window = w;
            return true;
        }
        if (*window == w) return true;
        last = w;
    }
    *window = last;
    return last != nullptr;
}

UIW_WINDOW* FindWindowById(UI_WINDOW_MANAGER* windows, std::uint16_t id)
{
    UIW_WINDOW* w = nullptr;
    return FindWindowById(windows, &w, id) ? w : nullptr;
}

int RouteKeyToMenuBar(UI_EVENT& event)
{
    constexpr int kOrdinary = 10, kMoveFocus = 1010;
    if (!(event.key.shiftState & (0x4 | 0x8))) return kOrdinary;
    switch (event.rawCode & 0xFFFF) {
    case 0x48E0: case 0x4BE0: case 0x4DE0: case 0x50E0: case 0x0F09: case 0x0F00: case 0x1C0D:
        return kMoveFocus;
    default: break;
    }
    ThreadSafe guard(GlobalUILock());
    UIW_WINDOW* bar = FindWindowById(InterfaceWindowManager(), kMenuBarId);
    return bar ? bar->HandleEvent(event) : kOrdinary;
}

const char* SetHelpTopic(const char* topic)
{
    if (!topic) return nullptr;
    HelpTopic().assign(topic, ::strnlen(topic, 80));
    return HelpTopic().c_str();
}

const char* CurrentHelpTopic() { return HelpTopic().c_str(); }
