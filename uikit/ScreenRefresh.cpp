#include "uikit/ScreenRefresh.h"

#include <atomic>

namespace {
std::atomic<bool> g_dirty{false};
std::atomic<unsigned long> g_refreshes{0};
}  // namespace

void MarkScreenDirty()
{
    g_dirty = true;
}

void RefreshScreen()
{
    if (g_dirty.exchange(false)) ++g_refreshes;
}

unsigned long ScreenRefreshCount()
{
    return g_refreshes;
}
