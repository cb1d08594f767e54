#pragma once
// The screen form's X display going away while the program runs (its server ended, the connection
// broke). Xlib would end the process with exit() from whichever thread met the broken connection:
// the exit handlers and static destructors then free what the main thread is still drawing with. The
// process cannot go on either (the library's threads wait on the dead connection for ever), so it ends
// at once, after the program has said why, without running what would free its objects under it.

/// Watches the display the screen form opened (the library calls it once started).
void WatchTheDisplay();
/// What the program does once its display is lost, on the thread that met the loss, before the process
/// ends (say why, write its logs out); it must not take the screen or wait for the main thread.
void SetLostDisplayWords(void (*words)());
/// The code the process ends with then.
constexpr int kLostDisplayExit = 6;
