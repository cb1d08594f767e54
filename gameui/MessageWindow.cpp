#include "gameui/MessageWindow.h"

#include <iostream>

#include "Arena/AfterActionLog.h"
#include "Arena/UserOptions.h"
#include "gameui/GameErrors.h"
#include "zephlib/Logger.h"

bool PostToMessageWindow(const std::string& text)
{
    if (UserOptionOn(UserOptionId::AALog)) WriteAfterActionLogEntry(text);
    return false;
}

void ShowErrorBox(const std::string& caption, const std::string& text)
{
    std::cerr << caption << ": " << text << std::endl;
    if (!DebugLogName().empty()) *Logger::GetInstance(DebugLogName()) << caption << ": " << text << "\n";
}
