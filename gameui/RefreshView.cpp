#include "gameui/RefreshView.h"

#include <atomic>

#include "Arena/Arena.h"
#include "Arena/Entities/WorldAccessors.h"
#include "gameui/Game2UIRecorder.h"
#include "gameui/GameWindows.h"
#include "gameui/Screenshots.h"
#include "gameui/StatusWindow.h"
#include "uikit/GlobalUILock.h"
#include "uikit/ScreenRefresh.h"

namespace {
std::atomic<unsigned long> g_count{0};
std::atomic<unsigned long> g_statusCount{0};
StartDate g_statusDate;
}  // namespace

StartDate FillGameDateRecord()
{
    StartDate date;
    GetGameDateTime(date);
    return date;
}

void UpdateStatusBarDate()
{
    ThreadSafe guard(GlobalUILock());
    g_statusDate = FillGameDateRecord();
    if (Status_Window* bar = CurrentStatusWindow()) bar->ShowClock(ClockFromWorld());
}

StartDate StatusBarDate()
{
    ThreadSafe guard(GlobalUILock());
    return g_statusDate;
}

void RefreshView(int flag)
{
    ++g_count;
    RecordUICall(UICall::Refresh, static_cast<std::uint32_t>(flag));
    UpdateStatusBarDate();
    UpdateAllWindows(flag);
    MarkScreenDirty();
    RefreshScreen();
    // Movie frames are taken from the finished redraw.
    if (TheMovieMaker())
        if (const Arena* world = CurrentWorld()) TheMovieMaker()->Refresh(world->GameTime());
}

unsigned long RefreshViewCount() { return g_count.load(); }

void RefreshUnitStatusWindow() { ++g_statusCount; }
unsigned long UnitStatusRefreshCount() { return g_statusCount.load(); }
