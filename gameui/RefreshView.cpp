#include "gameui/RefreshView.h"

#include <atomic>

#include "Arena/Arena.h"
#include "Arena/Entities/WorldAccessors.h"
#include "gameui/Screenshots.h"
#include "uikit/ScreenRefresh.h"

namespace {
std::atomic<unsigned long> g_count{0};
}

void RefreshView(int)
{
    ++g_count;
    MarkScreenDirty();
    RefreshScreen();
    // Movie frames are taken from the finished redraw.
    if (TheMovieMaker())
        if (const Arena* world = CurrentWorld()) TheMovieMaker()->Refresh(world->GameTime());
}

unsigned long RefreshViewCount() { return g_count.load(); }
