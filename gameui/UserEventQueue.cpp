/*
 * Turns requests from windows into event objects that wait in one first-in, first-out queue until
 * RunAll executes them. CreateUserEvent picks the class for a kind, the caller then sets the
 * parameters, and posting hands over either a clone or the object itself. The global UI lock
 * guards the deque, but an event executes with the lock released, so it can post further events.
 * Kinds served by HookedEvent get their behaviour from g_actions, which SetUserEventAction fills.
 */
#include "gameui/UserEventQueue.h"

#include <array>

#include "Arena/Session.h"
#include "gameui/ApplicationClose.h"
#include "gameui/FrontEnd.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/PlaybackControls.h"
#include "gameui/ResetScenarioUI.h"
#include "uikit/GlobalUILock.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIWindowManager.h"

namespace {
bool g_schemeEnabled = false;
// Indexed directly by event kind, so the 12 slots cover kinds 0 to 11; a new kind above that needs
// a larger array.
std::array<void (*)(), 12> g_actions{};

void RunAction(int kind)
{
    if (g_actions[static_cast<std::size_t>(kind)]) g_actions[static_cast<std::size_t>(kind)]();
}

// A follow-up event queued on failure goes behind those already waiting, yet still runs in the
// same RunAll call. If a map is loaded despite the failure, nothing is queued.
class ScenarioSelect : public UserEvent {
public:
    void Execute() override
    {
        // A battle that does not load leaves the player on the start screen, not before an empty one.
        if (!StartChosenScenario(GetStringParam()) && !IsMapLoaded()) QueueUserEvent(CreateUserEvent(kUserEventStopPlayback));
    }
    std::unique_ptr<UserEvent> Clone() const override { return std::make_unique<ScenarioSelect>(*this); }
};

class WindowScheme : public UserEvent {
public:
    void Execute() override { g_schemeEnabled = GetFlagParam() != 0; }
    std::unique_ptr<UserEvent> Clone() const override { return std::make_unique<WindowScheme>(*this); }
};

class StopPlayback : public UserEvent {
public:
    void Execute() override
    {
        // A replay's end: its windows go before the start screen comes back.
        if (UIVCRControl::Current()) ResetScenarioUI();
        OpenFrontEnd();
    }
    std::unique_ptr<UserEvent> Clone() const override { return std::make_unique<StopPlayback>(*this); }
};

// Kinds without parameters whose action a later window installs; a copy is a fresh instance.
class HookedEvent : public UserEvent {
public:
    explicit HookedEvent(int kind) : m_kind(kind) {}
    // The action is looked up when the event runs, not when it is posted, so one installed in
    // between is still used.
    void Execute() override { RunAction(m_kind); }
    std::unique_ptr<UserEvent> Clone() const override { return std::make_unique<HookedEvent>(m_kind); }

private:
    int m_kind;
};

// Executing it only takes it off the queue. It overrides Kind so that Holds can find it while it
// waits.
class WorkerThreadClose : public UserEvent {
public:
    void Execute() override {}
    int Kind() const override { return kUserEventWorkerThreadClose; }
    std::unique_ptr<UserEvent> Clone() const override { return std::make_unique<WorkerThreadClose>(*this); }
};

class ApplicationClose : public UserEvent {
public:
    // Exit goes to the tail, behind input events already waiting there; without an event manager
    // nothing happens.
    void Execute() override
    {
        if (UI_EVENT_MANAGER* events = InterfaceEventManager())
            events->Put(UI_EVENT(UIEventCode::Exit, kApplicationCloseRawCode), kQueueTail);
    }
    std::unique_ptr<UserEvent> Clone() const override { return std::make_unique<ApplicationClose>(); }
};
}  // namespace

std::string UserEvent::GetStringParam() const
{
    const auto it = m_strings.find(1);
    return it == m_strings.end() ? std::string() : it->second;
}

std::uint8_t UserEvent::GetFlagParam() const
{
    const auto it = m_flags.find(2);
    return it == m_flags.end() ? 0 : it->second;
}

void* UserEvent::GetPointerParam() const
{
    const auto it = m_pointers.find(3);
    return it == m_pointers.end() ? nullptr : it->second;
}

// The screen id is read here, while the window still exists, because by Execute the pointer may
// dangle. Execute looks up key 3, so the pointer must be set under that key.
void UserEventWindowClose::SetPointerParam(std::int32_t key, void* pointer)
{
    UserEvent::SetPointerParam(key, pointer);
    m_screenId = pointer ? static_cast<UIW_WINDOW*>(pointer)->screenId : 0;
}

void UserEventWindowClose::Execute()
{
    auto* target = static_cast<UIW_WINDOW*>(GetPointerParam());
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (!target || !windows) return;
    ThreadSafe guard(GlobalUILock());
    // The target is only compared by address until a listed window matches, so a window already
    // deleted is never dereferenced. The loop must end after the delete, since Next would read
    // freed memory.
    for (UI_WINDOW_OBJECT* o = windows->First(); o; o = UIW_WINDOW::Next(o)) {
        // The address alone could be a newer window's: the screen id tells them apart.
        if (o != target || o->screenId != m_screenId) continue;
        windows->RemoveWindow(target);
        delete target;
        return;
    }
}

std::unique_ptr<UserEvent> CreateUserEvent(int kind)
{
    switch (kind) {
    case kUserEventScenarioSelect: return std::make_unique<ScenarioSelect>();
    case kUserEventWindowScheme: return std::make_unique<WindowScheme>();
    case kUserEventWindowClose: return std::make_unique<UserEventWindowClose>();
    case kUserEventStopPlayback: return std::make_unique<StopPlayback>();
    case kUserEventSidesWindowShutdown:
    case kUserEventUpdateNetworkDisplay:
    case kUserEventLink16DialogShutdown:
    case kUserEventSonarConditionsDialogShutdown:
    case kUserEventROEShutdown: return std::make_unique<HookedEvent>(kind);
    case kUserEventWorkerThreadClose: return std::make_unique<WorkerThreadClose>();
    case kUserEventApplicationCloseKind: return std::make_unique<ApplicationClose>();
    // Kind 8 lands here too. PostOwned ignores null, so queuing the result unchecked does nothing.
    default: return nullptr;
    }
}

UserEventQueue& UserEventQueue::Instance()
{
    static UserEventQueue queue;
    return queue;
}

UserEventQueue::~UserEventQueue() = default;

void UserEventQueue::Post(const UserEvent& event) { PostOwned(event.Clone()); }

void UserEventQueue::PostOwned(std::unique_ptr<UserEvent> event)
{
    if (!event) return;
    ThreadSafe guard(GlobalUILock());
    m_events.push_back(std::move(event));
}

// Compares Kind(), so an event that keeps the base's -1 matches no enum value. As with Empty, the
// answer may be outdated once the lock is released.
bool UserEventQueue::Holds(int kind) const
{
    ThreadSafe guard(GlobalUILock());
    for (const auto& e : m_events)
        if (e->Kind() == kind) return true;
    return false;
}

bool UserEventQueue::Empty() const
{
    ThreadSafe guard(GlobalUILock());
    return m_events.empty();
}

void UserEventQueue::RunAll()
{
    // Executed without the lock: an event may open windows, which take the lock themselves.
    for (;;) {
        std::unique_ptr<UserEvent> event;
        {
            ThreadSafe guard(GlobalUILock());
            if (m_events.empty()) return;
            // Taken out before it runs, so posts made by Execute cannot disturb it. With A and B
            // queued and A posting C, the order is A, B, C; an event that always posts another
            // keeps this loop from returning.
            event = std::move(m_events.front());
            m_events.pop_front();
        }
        event->Execute();
    }
}

void QueueUserEvent(std::unique_ptr<UserEvent> event) { UserEventQueue::Instance().PostOwned(std::move(event)); }
bool UserEventQueueEmpty() { return UserEventQueue::Instance().Empty(); }
void RunUserEvents() { UserEventQueue::Instance().RunAll(); }

bool WindowSchemeEnabled() { return g_schemeEnabled; }
void SetWindowSchemeEnabled(bool enabled) { g_schemeEnabled = enabled; }

void SetUserEventAction(int kind, void (*action)())
{
    // Kinds outside 0 to 11 are ignored; a null action empties the slot.
    if (kind >= 0 && kind < static_cast<int>(g_actions.size())) g_actions[static_cast<std::size_t>(kind)] = action;
}
