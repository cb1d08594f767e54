#include "gameui/UserEventQueue.h"

#include <deque>

#include "uikit/GlobalUILock.h"

namespace {
std::deque<std::unique_ptr<UserEvent>>& Queue()
{
    static std::deque<std::unique_ptr<UserEvent>> queue;
    return queue;
}

std::unique_ptr<UserEvent> TakeFront()
{
    ThreadSafe guard(GlobalUILock());
    if (Queue().empty()) return nullptr;
    std::unique_ptr<UserEvent> event = std::move(Queue().front());
    Queue().pop_front();
    return event;
}
}  // namespace

void QueueUserEvent(std::unique_ptr<UserEvent> event)
{
    if (!event) return;
    ThreadSafe guard(GlobalUILock());
    Queue().push_back(std::move(event));
}

bool UserEventQueueEmpty()
{
    ThreadSafe guard(GlobalUILock());
    return Queue().empty();
}

void RunUserEvents()
{
    // Executed without the lock: an event may open windows, which take the lock themselves.
    while (std::unique_ptr<UserEvent> event = TakeFront()) event->Execute();
}
