#include "MPLR/GameEventSenderLeast.h"

#include <mutex>

#include "Event/GameEvent.h"

namespace {
std::mutex& Lock()
{
    static std::mutex m;
    return m;
}
std::vector<std::unique_ptr<GameEvent>>& Sent()
{
    static std::vector<std::unique_ptr<GameEvent>> sent;
    return sent;
}
}  // namespace

void SendGameEvent(GameEvent* event)
{
    if (!event) return;
    std::lock_guard hold(Lock());
    Sent().emplace_back(event);
}

std::vector<std::unique_ptr<GameEvent>> TakeSentGameEvents()
{
    std::lock_guard hold(Lock());
    std::vector<std::unique_ptr<GameEvent>> out;
    out.swap(Sent());
    return out;
}
