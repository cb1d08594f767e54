#include "gameui/RefreshView.h"

#include <atomic>

#include "uikit/ScreenRefresh.h"

namespace {
std::atomic<unsigned long> g_count{0};
}

void RefreshView(int)
{
    ++g_count;
    MarkScreenDirty();
    RefreshScreen();
}

unsigned long RefreshViewCount() { return g_count.load(); }
