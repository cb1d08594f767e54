/*
 * Keeps one process-wide listener behind a mutex and hands it each recorded call on the caller's
 * thread.
 */
#include "gameui/Game2UIRecorder.h"

#include <mutex>

namespace {
std::mutex g_lock;
UICallListener g_listener;
}  // namespace

void SetUICallListener(UICallListener listener)
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_listener = std::move(listener);
}

void RecordUICall(UICall call, std::uint32_t value, const std::string& text)
{
    UICallListener listener;
    {
        // Copied out so the listener runs unlocked and may itself record or replace the listener.
        std::lock_guard<std::mutex> hold(g_lock);
        listener = g_listener;
    }
    if (listener) listener(UICallRecord{call, value, text});
}
