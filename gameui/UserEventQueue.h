#pragma once
// Deferred window commands: a window queues one while it handles input, the main loop runs them at
// the start of its next pass, outside the window's own handling.
#include <memory>

class UserEvent {
public:
    virtual ~UserEvent() = default;
    virtual void Execute() = 0;
};

/// Queued events in order (under the global UI lock; any thread may queue).
void QueueUserEvent(std::unique_ptr<UserEvent> event);
bool UserEventQueueEmpty();
/// Runs queued events front first until none is left, including those queued meanwhile.
void RunUserEvents();
