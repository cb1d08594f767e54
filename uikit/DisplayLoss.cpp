// Apart from the rest of the library's code: the library's X header brings Xlib's macros (None, Bool,
// Status) with it.
#include "uikit/DisplayLoss.h"

#include <unistd.h>

#include <allegro.h>
#include <xalleg.h>

#include <atomic>

namespace {
std::atomic<void (*)()> g_words{nullptr};
std::atomic<bool> g_ending{false};
XIOErrorHandler g_before = nullptr;  // for a display of someone else's in the process (a test's)

/// Xlib's word on a broken connection, on the thread that met it.
int OnBrokenConnection(Display* display)
{
    if (display != _xwin.display) return g_before ? g_before(display) : 0;
    // A second thread meeting it meanwhile waits for the first one's end.
    if (g_ending.exchange(true)) {
        for (;;) pause();
    }
    if (void (*words)() = g_words.load()) words();
    _exit(kLostDisplayExit);
}
}  // namespace

void WatchTheDisplay()
{
    // Once a process: the handler asks which display it is when called (the library may start again).
    static const bool watching = [] {
        g_before = XSetIOErrorHandler(OnBrokenConnection);
        return true;
    }();
    (void)watching;
}

void SetLostDisplayWords(void (*words)())
{
    g_words = words;
}
