/*
 * Brings the interface up to date after the world has changed, in a fixed order: date, windows,
 * screen, then movie frame. The stored status date is shared, so it is read and written under the
 * global UI lock. The unit status board can also be refreshed alone, without the rest of that
 * sequence.
 */
#include "gameui/RefreshView.h"

#include "Arena/Arena.h"
#include "Arena/Entities/WorldAccessors.h"
#include "gameui/Game2UIRecorder.h"
#include "gameui/GameWindows.h"
#include "gameui/Screenshots.h"
#include "gameui/StatusWindow.h"
#include "gameui/UnitStatusWindow.h"
#include "gameui/InterfaceSetup.h"
#include "uikit/UIWindowManager.h"
#include "uikit/GlobalUILock.h"
#include "uikit/ScreenRefresh.h"

namespace {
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
    RecordUICall(UICall::Refresh, static_cast<std::uint32_t>(flag));
    UpdateStatusBarDate();
    UpdateAllWindows(flag);
    // Whatever the windows drew is seen by its write; an update that drew nothing copies nothing.
    MarkScreenMaybeDirty();
    RefreshScreen();
    // Movie frames are taken from the finished redraw.
    if (TheMovieMaker())
        if (const Arena* world = CurrentWorld()) TheMovieMaker()->Refresh(world->GameTime());
}

void RefreshUnitStatusWindow()
{
    RecordUICall(UICall::UnitStatus);
    ThreadSafe guard(GlobalUILock());
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (!windows) return;
    for (UI_WINDOW_OBJECT* o = windows->First(); o; o = UIW_WINDOW::Next(o)) {
        // The id is compared first, so the cast is tried only on windows with the board's number.
        // A minimised board is passed over and the search goes on to the next window.
        auto* board = o->numberId == Unit_Status_Window::kId ? dynamic_cast<Unit_Status_Window*>(o) : nullptr;
        if (board && !board->IsMinimized()) {
            board->Update();
            return;
        }
    }
}
