/*
 * Asks the current session first; the atomic flag counts only while no session exists.
 */
#include "common/VcrPlayback.h"

#include <atomic>

#include "Arena/CurrentSession.h"

namespace {
std::atomic<bool> g_vcrOut{false};
}

bool IsVcrPlayback()
{
    if (const Session* s = CurrentSession()) return s->replayPlayback != 0;
    return g_vcrOut.load();
}

void SetVcrOutFlag(bool on)
{
    g_vcrOut = on;
}
