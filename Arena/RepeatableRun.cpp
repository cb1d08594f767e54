/*
 * Holds one atomic flag; relaxed access keeps it race-free but orders no other memory.
 */
#include "Arena/RepeatableRun.h"

#include <atomic>

namespace {
std::atomic<bool> g_repeatableRun{false};
}  // namespace

bool RepeatableRun()
{
    return g_repeatableRun.load(std::memory_order_relaxed);
}

void SetRepeatableRun(bool on)
{
    g_repeatableRun.store(on, std::memory_order_relaxed);
}
