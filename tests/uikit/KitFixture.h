#pragma once
// The window kit on a memory display: an event manager driven by a scripted input source, and a window
// manager. Probes record the events the kit sends them.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "DisplayFixture.h"
#include "uikit/InputSource.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIWindowManager.h"

/// Records every event type it handles, then handles it as a plain object.
class ProbeObject : public UI_WINDOW_OBJECT {
public:
    ProbeObject(int left, int top, int width, int height, std::uint16_t flags = 0, std::uint16_t advanced = 0)
        : UI_WINDOW_OBJECT(left, top, width, height, flags, advanced)
    {
        statusFlags |= WOS_GRAPHICS;
    }
    int HandleEvent(UI_EVENT& event) override
    {
        seen.push_back(static_cast<int>(event.type));
        return UI_WINDOW_OBJECT::HandleEvent(event);
    }
    bool Saw(int type) const { return std::find(seen.begin(), seen.end(), type) != seen.end(); }
    std::vector<int> seen;
};

/// A window in pixels that records the events it handles and whether it was deleted.
class ProbeWindow : public UIW_WINDOW {
public:
    ProbeWindow(int left, int top, int width, int height, std::uint16_t flags = 0, std::uint16_t advanced = 0, bool* deleted = nullptr)
        : UIW_WINDOW(left, top, width, height, flags, advanced), m_deleted(deleted)
    {
        statusFlags |= WOS_GRAPHICS;
    }
    ~ProbeWindow() override
    {
        if (m_deleted) *m_deleted = true;
    }
    int HandleEvent(UI_EVENT& event) override
    {
        seen.push_back(static_cast<int>(event.type));
        return UIW_WINDOW::HandleEvent(event);
    }
    bool Saw(int type) const { return std::find(seen.begin(), seen.end(), type) != seen.end(); }
    std::vector<int> seen;

private:
    bool* m_deleted;
};

class KitTest : public MemoryDisplay {
protected:
    void SetUp() override
    {
        MemoryDisplay::SetUp();
        events = std::make_unique<UI_EVENT_MANAGER>(display.get());
        events->SetIdleSource(&input);
        manager = std::make_unique<UI_WINDOW_MANAGER>(display.get(), events.get());
    }
    void TearDown() override
    {
        manager.reset();
        events.reset();
        MemoryDisplay::TearDown();
    }

    static UI_EVENT KeyEvent(int raw, int shiftState = 0, int character = 0)
    {
        UI_EVENT e(UIEventCode::Keyboard, raw);
        e.key = {shiftState, character};
        return e;
    }
    static UI_EVENT MouseEvent(int raw, int x, int y)
    {
        UI_EVENT e(UIEventCode::Mouse, raw);
        e.position = {x, y};
        return e;
    }
    /// Every queued event type, oldest first, without polling.
    std::vector<int> Drain()
    {
        std::vector<int> types;
        UI_EVENT e;
        while (events->Get(e, kQueueNoWait | kQueueNoPoll) == 0) types.push_back(static_cast<int>(e.type));
        return types;
    }

    ScriptedInputSource input;
    std::unique_ptr<UI_EVENT_MANAGER> events;
    std::unique_ptr<UI_WINDOW_MANAGER> manager;
};
