#include "uikit/ScreenRefresh.h"

#include <atomic>

namespace {
std::atomic<bool> g_dirty{false};
std::atomic<unsigned long> g_refreshes{0};
std::atomic<ScreenCopier*> g_copier{nullptr};
}  // namespace

void MarkScreenDirty()
{
    g_dirty = true;
}

bool TakeScreenDirty()
{
    if (!g_dirty.exchange(false)) return false;
    ++g_refreshes;
    return true;
}

void RefreshScreen()
{
    if (ScreenCopier* copier = g_copier.load())
        copier->CopyToScreen();
    else
        TakeScreenDirty();
}

unsigned long ScreenRefreshCount()
{
    return g_refreshes;
}

void SetScreenCopier(ScreenCopier* copier)
{
    g_copier = copier;
}
