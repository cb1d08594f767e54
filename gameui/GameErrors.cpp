#include "gameui/GameErrors.h"

#include <cstdlib>
#include <iostream>

#include "common/DiagnosticHandlers.h"
#include "gameui/MessageWindow.h"
#include "uikit/GlobalUILock.h"
#include "uikit/ScreenRefresh.h"
#include "zephlib/Logger.h"

namespace {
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
}  // namespace

void SetFatalExitHook(std::function<void(int)> hook) { FatalExit() = std::move(hook); }

void SetDebugLogName(const std::string& name)
{
    ThreadSafe guard(GlobalUILock());
    LogName() = name;
}

const std::string& DebugLogName()
{
    return LogName();
}

void ReportNonfatalError(const std::string& text)
{
    ThreadSafe guard(GlobalUILock());
    if (!LogName().empty()) *Logger::GetInstance(LogName()) << "Non-fatal error: " << text << "\n";
    std::cerr << text << std::endl;
    if (Listener()) Listener()(text);
    MarkScreenDirty();
    RefreshScreen();
}

void RaiseFatalError(const std::string& text)
{
    GlobalUILock().Enter();  // never left: the process ends here
    if (!LogName().empty()) *Logger::GetInstance(LogName()) << "**** Fatal Error ****\n" << text << "\n";
    std::cerr << "**** Fatal Error ****" << std::endl << text << std::endl;
    if (FatalExit()) FatalExit()(100);
    std::exit(100);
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
