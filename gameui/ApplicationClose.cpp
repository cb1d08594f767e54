/*
 * Carries a close request between threads in an atomic flag: the optional step runs first, then
 * the flag rises, and taking it clears it.
 */
#include "gameui/ApplicationClose.h"

#include <atomic>

namespace {
std::atomic<bool> g_closePending{false};
std::atomic<void (*)()> g_closeStep{nullptr};
}

void SetApplicationCloseStep(void (*step)()) { g_closeStep = step; }

void UserEventApplicationClose()
{
    if (void (*step)() = g_closeStep.load()) step();
    g_closePending = true;
}

bool TakePendingApplicationClose()
{
    return g_closePending.exchange(false);
}

bool ApplicationClosePending()
{
    return g_closePending;
}
