#pragma once
// Widgets on a window on the memory display; callbacks record their codes; the kit clock can be driven
// by the test or follow the script.
#include <vector>

#include "KitFixture.h"
#include "uikit/KitClock.h"

class WidgetTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        calls.clear();
        SetKitClock([this] { return KitNow{2000, 1, 1, clock_h100}; });
    }
    void TearDown() override
    {
        SetKitClock({});
        KitTest::TearDown();
    }
    /// A window in pixels holding objects, shown on the screen.
    UIW_WINDOW* Show(std::initializer_list<UI_WINDOW_OBJECT*> objects, int width = 400, int height = 300)
    {
        auto* w = new ProbeWindow(20, 20, width, height);
        for (UI_WINDOW_OBJECT* o : objects) w->AddObject(o);
        manager->AddWindow(w);
        return w;
    }
    /// The kit clock follows the scripted input's milliseconds.
    void FollowScript()
    {
        SetKitClock([this] { return KitNow{2000, 1, 1, static_cast<std::int32_t>(input.Now() / 10)}; });
    }
    static UI_EVENT Press(int x, int y) { return MouseEvent(0x1100, x, y); }
    static UI_EVENT Drag(int x, int y) { return MouseEvent(0x0100, x, y); }
    static UI_EVENT Release(int x, int y) { return MouseEvent(0x1000, x, y); }
    static UI_EVENT Char(int c) { return KeyEvent(c, 0, c); }
    static int CenterX(const UI_WINDOW_OBJECT* o) { return (o->screenRegion.left + o->screenRegion.right) / 2; }
    static int CenterY(const UI_WINDOW_OBJECT* o) { return (o->screenRegion.top + o->screenRegion.bottom) / 2; }

    struct Call {
        UI_WINDOW_OBJECT* object;
        int code;
        std::int32_t at_h100;
    };
    static inline std::vector<Call> calls;
    static inline std::int32_t clock_h100 = 10000;
    static int Record(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
    {
        calls.push_back({object, code, ReadKitClock().hundredths});
        return code;
    }
    int CountCalls(int code) const
    {
        int n = 0;
        for (const Call& c : calls) n += c.code == code;
        return n;
    }
};
