#pragma once
// Whether an event queue is being emptied wholesale on this thread (a new game, the world closing):
// events deleted then must not reach back into the queue or the units.
bool EventQueueClearing();
