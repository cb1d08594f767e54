// Window schemes (.SCH files): records of a window id, a minimized byte and two sets of four edges as
// fractions of the screen, applied to the windows on a 640 x 480 memory display (the message log, a
// fixed-size window, a resizable one, two zoom maps and two formation windows). Whatever the bytes,
// every window ends on the screen, fixed-size windows keep their size, and no window is opened or lost.
#include <memory>
#include <vector>

#include "FuzzTarget.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/MessageWindow.h"
#include "gameui/WindowScheme.h"
#include "uikit/GraphicsLibrary.h"
#include "uikit/InputSource.h"
#include "uikit/UIWindowManager.h"

namespace {
struct Placed {
    std::uint16_t id;
    UI_REGION region;
    bool fixedSize;
};
const Placed kWindows[] = {{4, {400, 22, 639, 60}, true},    {26, {20, 80, 219, 229}, false},
                           {1002, {10, 100, 209, 249}, false}, {1005, {300, 100, 499, 249}, false},
                           {30001, {50, 260, 249, 379}, false}, {30004, {320, 260, 519, 379}, false}};

struct Screen {
    MemoryGraphics library;
    ScriptedInputSource input;
    std::vector<UIW_WINDOW*> windows;
    Screen()
    {
        InterfaceSettings settings;
        CreateDisplayAndDevices(library, input, settings);
        for (const Placed& p : kWindows) {
            auto* w = new UIW_WINDOW(p.region.left, p.region.top, p.region.right - p.region.left + 1, p.region.bottom - p.region.top + 1);
            w->numberId = p.id;
            w->statusFlags |= WOS_GRAPHICS;
            InterfaceWindowManager()->AddWindow(w);
            windows.push_back(w);
        }
    }
    /// Every window back where it started.
    void Reset()
    {
        for (std::size_t i = 0; i < windows.size(); ++i) {
            UIW_WINDOW* w = windows[i];
            if (w->IsMinimized()) {
                UI_EVENT restore(UIEventCode::Restore);
                restore.data = static_cast<UI_WINDOW_OBJECT*>(w);
                w->HandleEvent(restore);
            }
            w->relativeRegion = kWindows[i].region;
        }
    }
};

Screen& TheScreen()
{
    static Screen* screen = new Screen;  // lives as long as the process: the kit keeps its windows
    return *screen;
}

int Count()
{
    int n = 0;
    for (UI_WINDOW_OBJECT* o = InterfaceWindowManager()->First(); o; o = UIW_WINDOW::Next(o)) ++n;
    return n;
}

void CheckOnScreen()
{
    Screen& s = TheScreen();
    for (std::size_t i = 0; i < s.windows.size(); ++i) {
        UIW_WINDOW* w = s.windows[i];
        if (w->IsMinimized()) continue;
        const UI_REGION& r = w->relativeRegion;
        FuzzCheck(r.left >= 0 && r.top >= 0 && r.right <= 639 && r.bottom <= 479 && r.left <= r.right && r.top <= r.bottom,
                  "a scheme keeps every window on the screen");
        const UI_REGION& was = kWindows[i].region;
        if (kWindows[i].fixedSize)
            FuzzCheck(r.right - r.left == was.right - was.left && r.bottom - r.top == was.bottom - was.top,
                      "a fixed-size window keeps its size");
    }
    if (const Message_Window* log = FindMessageWindow(InterfaceWindowManager()); log && !log->IsMinimized()) {
        const UI_REGION& r = log->relativeRegion;
        FuzzCheck(r.left >= 0 && r.top >= 0 && r.right <= 639 && r.bottom <= 479, "the log stays on the screen");
    }
}
}  // namespace

ORVANEL_FUZZ_TARGET(data, size)
{
    Screen& s = TheScreen();
    s.Reset();
    const int before = Count();
    ByteReader r(FuzzBytes(data, size));
    WindowScheme::Apply(r);
    CheckOnScreen();
    FuzzCheck(Count() == before, "a scheme neither opens nor closes windows");
    // What the windows now hold writes as a scheme that applies as cleanly.
    ByteWriter w;
    WindowScheme::Write(w);
    ByteReader back(w.Data());
    WindowScheme::Apply(back);
    CheckOnScreen();
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    Screen& s = TheScreen();
    s.Reset();
    ByteWriter start;
    WindowScheme::Write(start);
    // The same windows rearranged, one minimized.
    s.windows[1]->relativeRegion = {100, 300, 399, 459};
    s.windows[2]->relativeRegion = {0, 22, 319, 239};
    UI_EVENT minimize(UIEventCode::Minimize);
    minimize.data = static_cast<UI_WINDOW_OBJECT*>(s.windows[4]);
    s.windows[4]->HandleEvent(minimize);
    ByteWriter moved;
    WindowScheme::Write(moved);
    s.Reset();
    return {
        {"start", start.Data()},
        {"moved", moved.Data()},
        {"cut", moved.Data().substr(0, moved.Data().size() / 2)},
    };
}
