#pragma once
// The queue of pending kit events and the devices that fill it. The main loop takes one event at a
// time; kit objects post their own (redisplay, no window left, a deferred pointer move).
#include "uikit/InputSource.h"
#include "uikit/UIDevice.h"
#include "uikit/UIEvent.h"
#include "uikit/UIList.h"

class UI_QUEUE_ELEMENT : public UI_ELEMENT {
public:
    UI_EVENT event;
};

/// 100 preallocated elements moving between the used list (this) and the free list; never grows.
class UI_QUEUE_BLOCK : public UI_LIST_BLOCK {
public:
    static constexpr int kElements = 100;
    UI_QUEUE_BLOCK();
    ~UI_QUEUE_BLOCK() override;

private:
    UI_QUEUE_ELEMENT* m_storage;
};

/// Get flags.
enum : int { kQueueNoWait = 0x1, kQueueNewest = 0x2, kQueuePeek = 0x4, kQueueNoPoll = 0x8 };
/// Put flag: append (anything else puts the event at the head).
constexpr int kQueueTail = 0x2;

class UI_EVENT_MANAGER : public UI_LIST {
public:
    /// Adopts the display the devices draw on and becomes the event manager devices post to.
    explicit UI_EVENT_MANAGER(UI_DISPLAY* display);
    ~UI_EVENT_MANAGER() override;

    void AddDevice(UI_DEVICE* device);
    virtual int SendToDevices(const UI_EVENT& event, int deviceType);
    /// 0 taken, -2 none (with kQueueNoWait).
    virtual int Get(UI_EVENT& event, int flags = 0);
    virtual void Put(const UI_EVENT& event, int flags = kQueueTail);

    int QueuedCount() { return queue.Count(); }
    /// Ordinary events lost to a full queue so far.
    long LostEvents() const { return m_lost; }
    /// A waiting Get lets about 1 ms pass between empty polls through this source (none: a real sleep).
    void SetIdleSource(InputSource* source) { m_idleSource = source; }
    /// Lets about ms pass as a waiting Get does between polls (nested loops that poll without waiting).
    void IdleWait(int ms);

    int level = 0;
    int outerFlags = 0;
    UI_DISPLAY* display;

private:
    void Leave();
    UI_QUEUE_BLOCK queue;
    long m_lost = 0;
    InputSource* m_idleSource = nullptr;
};

/// Gives {code} to the first device of that type; its answer, or code when there is none.
int SendDeviceEvent(int code, int deviceType);
/// {-100, column, line} to the text cursor; its answer, or -100 without one.
int SetCursorPosition(int column, int line);
