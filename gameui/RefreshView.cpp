#include "gameui/RefreshView.h"

#include <atomic>

#include "Arena/Arena.h"
#include "Arena/Entities/WorldAccessors.h"
#include "gameui/Screenshots.h"
#include "Map/Map_Window.h"
#include "uikit/GlobalUILock.h"
#include "uikit/ScreenRefresh.h"
#include "uikit/UIWindowManager.h"

namespace {
std::atomic<unsigned long> g_count{0};
std::atomic<unsigned long> g_statusCount{0};
}

void RefreshView(int)
{
    ++g_count;
    if (UI_WINDOW_MANAGER* wm = Kit().windowManager) {
        ThreadSafe guard(GlobalUILock());
        for (UI_WINDOW_OBJECT* o = wm->First(); o; o = UIW_WINDOW::Next(o))
            if (auto* map = dynamic_cast<Map_Window*>(o)) map->Redraw();
    }
    MarkScreenDirty();
    RefreshScreen();
    // Movie frames are taken from the finished redraw.
    if (TheMovieMaker())
        if (const Arena* world = CurrentWorld()) TheMovieMaker()->Refresh(world->GameTime());
}

unsigned long RefreshViewCount() { return g_count.load(); }

void RefreshUnitStatusWindow() { ++g_statusCount; }
unsigned long UnitStatusRefreshCount() { return g_statusCount.load(); }
