/*
 * Holds the atomic dirty flags and the registered copier; RefreshScreen lets the copier take the
 * flags.
 */
#include "uikit/ScreenRefresh.h"

#include <atomic>

namespace {
std::atomic<bool> g_dirty{false};
std::atomic<bool> g_maybeDirty{false};
std::atomic<unsigned long> g_refreshes{0};
std::atomic<ScreenCopier*> g_copier{nullptr};
}  // namespace

void MarkScreenDirty()
{
    g_dirty = true;
}

void MarkScreenMaybeDirty()
{
    g_maybeDirty = true;
}

bool TakeScreenMaybeDirty()
{
    return g_maybeDirty.exchange(false);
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
    else {
        // Without a copier the flags are dropped, so old marks cause no copy once a display opens;
        // a dirty one still counts as a refresh.
        TakeScreenDirty();
        TakeScreenMaybeDirty();
    }
}

unsigned long ScreenRefreshCount()
{
    return g_refreshes;
}

void SetScreenCopier(ScreenCopier* copier)
{
    g_copier = copier;
}
