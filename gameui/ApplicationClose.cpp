#include "gameui/ApplicationClose.h"

#include <atomic>

namespace {
std::atomic<bool> g_closePending{false};
}

void UserEventApplicationClose()
{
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
