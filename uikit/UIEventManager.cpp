/*
 * Devices and kit code post events into a fixed pool of queue elements, and the main loop takes
 * them out one at a time. Get polls the devices, which can post through the static
 * UI_DEVICE::eventManager, and then looks at the queue. Put moves an element from the free list to
 * the used list and Get moves it back, so nothing is allocated per event. The manager is itself
 * the list of devices; the queue is a separate member. The functions at the end find the current
 * manager through the same static pointer.
 */
#include "uikit/UIEventManager.h"

#include <chrono>
#include <thread>

#include "gameui/ApplicationClose.h"
#include "zephlib/Logger.h"

namespace {
int CompareDevices(UI_ELEMENT* a, UI_ELEMENT* b)
{
    return static_cast<UI_DEVICE*>(a)->type - static_cast<UI_DEVICE*>(b)->type;
}

/// Exit, close and "no window left" must reach the main loop even through a full queue.
bool NeverLost(UIEventCode type)
{
    return type == UIEventCode::Exit || type == UIEventCode::CloseFront || type == UIEventCode::NoWindows;
}
}  // namespace

UI_QUEUE_BLOCK::UI_QUEUE_BLOCK() : UI_LIST_BLOCK(kElements), m_storage(new UI_QUEUE_ELEMENT[kElements])
{
    for (int i = 0; i < kElements; ++i) FreeList().Add(&m_storage[i]);
}

UI_QUEUE_BLOCK::~UI_QUEUE_BLOCK()
{
    // The elements are one array: unlink them all before it goes.
    while (First()) Remove(First());
    while (FreeList().First()) FreeList().Remove(FreeList().First());
    delete[] m_storage;
}

UI_EVENT_MANAGER::UI_EVENT_MANAGER(UI_DISPLAY* display) : UI_LIST(CompareDevices), display(display)
{
    UI_DEVICE::display = display;
    UI_DEVICE::eventManager = this;
}

UI_EVENT_MANAGER::~UI_EVENT_MANAGER()
{
    DeleteAll();
    // Another manager may have taken over the static pointers since; they are cleared only while
    // they still name this one.
    if (UI_DEVICE::eventManager == this) {
        UI_DEVICE::eventManager = nullptr;
        UI_DEVICE::display = nullptr;
    }
}

void UI_EVENT_MANAGER::AddDevice(UI_DEVICE* device)
{
    // Null and already listed devices are ignored, so a repeated call does not send Initialize
    // again.
    if (!device || IndexOf(device) >= 0) return;
    Add(device);
    device->HandleEvent(UI_EVENT(UIEventCode::Initialize));
}

int UI_EVENT_MANAGER::SendToDevices(const UI_EVENT& event, int deviceType)
{
    if (event.type == UIEventCode::DisplayChanged) {
        if (event.data) {
            display = static_cast<UI_DISPLAY*>(event.data);
            UI_DEVICE::display = display;
            // The devices are moved aside in order first, because AddDevice skips a device that is
            // still listed and would not send it Initialize for the new display.
            UI_LIST former;
            while (UI_ELEMENT* d = First()) {
                Remove(d);
                former.InsertBefore(d, nullptr);
            }
            while (UI_ELEMENT* d = former.First()) {
                former.Remove(d);
                AddDevice(static_cast<UI_DEVICE*>(d));
            }
            return static_cast<int>(UIEventCode::DisplayChanged);
        }
        // Without a new display the devices get Close, whatever deviceType says. The last answer
        // counts; an empty list gives -2.
        int answer = -2;
        for (UI_ELEMENT* e = First(); e; e = e->Next()) answer = static_cast<UI_DEVICE*>(e)->HandleEvent(UI_EVENT(UIEventCode::Close));
        return answer;
    }
    int answer = -2;
    for (UI_ELEMENT* e = First(); e; e = e->Next()) {
        UI_DEVICE* d = static_cast<UI_DEVICE*>(e);
        if (deviceType == kAllDevices || d->type == deviceType) answer = d->HandleEvent(event);
    }
    return answer;
}

void UI_EVENT_MANAGER::Leave()
{
    if (--level == 0) outerFlags = 0;
}

int UI_EVENT_MANAGER::Get(UI_EVENT& event, int flags)
{
    // Calls can nest: only the outermost one records its flags, and Leave clears them when level
    // is back to 0. Each return path therefore has to call Leave.
    if (++level == 1) outerFlags = flags;
    for (;;) {
        // The close button only raised a flag on the library's thread.
        if (TakePendingApplicationClose()) {
            UI_EVENT close(UIEventCode::Exit, kApplicationCloseRawCode);
            Put(close, kQueueTail);
        }
        if (!(flags & kQueueNoPoll))
            for (UI_ELEMENT* e = First(); e;) {
                // Read before Poll, so that the walk does not depend on the device's link
                // afterwards.
                UI_ELEMENT* next = e->Next();
                static_cast<UI_DEVICE*>(e)->Poll();
                e = next;
            }
        UI_ELEMENT* taken = (flags & kQueueNewest) ? queue.Last() : queue.First();
        if (taken) {
            event = static_cast<UI_QUEUE_ELEMENT*>(taken)->event;
            // A peek copies the event but leaves its element queued, so the next Get finds it
            // again.
            if (!(flags & kQueuePeek)) {
                queue.Remove(taken);
                queue.FreeList().Add(taken);
            }
            Leave();
            return 0;
        }
        if (flags & kQueueNoWait) {
            Leave();
            return -2;
        }
        IdleWait(1);
    }
}

void UI_EVENT_MANAGER::IdleWait(int ms)
{
    if (m_idleSource)
        m_idleSource->Idle(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void UI_EVENT_MANAGER::Put(const UI_EVENT& event, int flags)
{
    UI_ELEMENT* element = queue.FreeList().First();
    // If 100 events wait and the last two are a Redisplay and an Exit, the walk from the tail
    // passes over the Exit and reuses the element of the Redisplay.
    if (!element && NeverLost(event.type)) {
        // Make room by giving up the newest ordinary event.
        for (UI_ELEMENT* e = queue.Last(); e; e = e->Previous())
            if (!NeverLost(static_cast<UI_QUEUE_ELEMENT*>(e)->event.type)) {
                queue.Remove(e);
                queue.FreeList().Add(e);
                element = e;
                break;
            }
    }
    // Reached by an ordinary event on a full queue, or when all waiting events are of the kind
    // that is never lost. Only the first loss is logged.
    if (!element) {
        if (m_lost++ == 0) *Logger::GetInstance("") << "UI_EVENT_MANAGER::Put: the event queue is full; events are being lost" << "\n";
        return;
    }
    queue.FreeList().Remove(element);
    // The whole value is compared, so kQueueTail combined with another bit puts the event at the
    // head.
    if (flags == kQueueTail)
        queue.InsertBefore(element, nullptr);
    else
        queue.InsertBefore(element, queue.First());
    static_cast<UI_QUEUE_ELEMENT*>(element)->event = event;
}

int SendDeviceEvent(int code, int deviceType)
{
    UI_EVENT_MANAGER* manager = UI_DEVICE::eventManager;
    if (manager)
        for (UI_ELEMENT* e = manager->First(); e; e = e->Next()) {
            UI_DEVICE* d = static_cast<UI_DEVICE*>(e);
            // Only the first match is asked, unlike SendToDevices, which goes on through all
            // matching devices.
            if (d->type == deviceType) return d->HandleEvent(UI_EVENT(static_cast<UIEventCode>(code)));
        }
    return code;
}

int SetCursorPosition(int column, int line)
{
    UI_EVENT_MANAGER* manager = UI_DEVICE::eventManager;
    if (manager)
        for (UI_ELEMENT* e = manager->First(); e; e = e->Next()) {
            UI_DEVICE* d = static_cast<UI_DEVICE*>(e);
            if (d->type != kCursorDevice) continue;
            UI_EVENT event(UIEventCode::Position);
            event.position = {column, line};
            return d->HandleEvent(event);
        }
    return static_cast<int>(UIEventCode::Position);
}
