#pragma once
// The program window's close button. The graphics library calls the callback on its own thread, so it
// only raises a flag; the event manager turns a pending close into the event {1000, 11234} at the tail
// of the kit's queue.
constexpr int kApplicationCloseRawCode = 11234;

/// Close-button callback: sets the pending-close flag.
void UserEventApplicationClose();
/// Takes the flag: true once per close request.
bool TakePendingApplicationClose();
bool ApplicationClosePending();
/// What a program does first when its window is closed (the client leaves its session); runs on the
/// calling thread. Null: nothing.
void SetApplicationCloseStep(void (*step)());
