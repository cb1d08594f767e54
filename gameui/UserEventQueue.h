#pragma once
// Deferred window commands: a window posts a copy of one while it handles input, the main loop runs
// and deletes every queued event at the start of its next pass, outside the window's own handling.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>

class UIW_WINDOW;

class UserEvent {
public:
    UserEvent() = default;
    UserEvent(const UserEvent&) = default;
    UserEvent& operator=(const UserEvent&) = delete;
    virtual ~UserEvent() = default;
    virtual void Execute() = 0;
    /// The kind it was created as (CreateUserEvent); -1 for events made otherwise.
    virtual int Kind() const { return -1; }
    /// A new copy for the queue.
    virtual std::unique_ptr<UserEvent> Clone() const = 0;
    virtual void SetPointerParam(std::int32_t key, void* pointer) { m_pointers[key] = pointer; }
    virtual void SetFlagParam(std::int32_t key, std::uint8_t flag) { m_flags[key] = flag; }
    virtual void SetStringParam(std::int32_t key, const std::string& text) { m_strings[key] = text; }
    /// Key 1, 2 and 3: empty, 0 or null when not set.
    std::string GetStringParam() const;
    std::uint8_t GetFlagParam() const;
    void* GetPointerParam() const;

protected:
    std::map<std::int32_t, std::string> m_strings;
    std::map<std::int32_t, std::uint8_t> m_flags;
    std::map<std::int32_t, void*> m_pointers;
};

/// Kinds of CreateUserEvent.
enum UserEventKind : int {
    kUserEventScenarioSelect = 0,
    kUserEventWindowScheme = 1,
    kUserEventWindowClose = 2,
    kUserEventStopPlayback = 3,
    kUserEventSidesWindowShutdown = 4,
    kUserEventUpdateNetworkDisplay = 5,
    kUserEventLink16DialogShutdown = 6,
    kUserEventSonarConditionsDialogShutdown = 7,
    kUserEventROEShutdown = 9,
    kUserEventWorkerThreadClose = 10,
    kUserEventApplicationCloseKind = 11,
};
/// A new event of that kind; null for kind 8 and unknown kinds.
std::unique_ptr<UserEvent> CreateUserEvent(int kind);

/// Closes a window that asked for it, once: the window is named by its address and the screen id it
/// had when the close was posted, which a later window at the same address never has.
class UserEventWindowClose : public UserEvent {
public:
    void Execute() override;
    std::unique_ptr<UserEvent> Clone() const override { return std::make_unique<UserEventWindowClose>(*this); }
    void SetPointerParam(std::int32_t key, void* pointer) override;

private:
    int m_screenId = 0;
};

class UserEventQueue {
public:
    static UserEventQueue& Instance();
    /// Queues a copy of the event; the caller keeps its own.
    void Post(const UserEvent& event);
    /// Queues the event itself (already a copy nobody else holds).
    void PostOwned(std::unique_ptr<UserEvent> event);
    /// Runs and deletes queued events front first until none is left, those posted meanwhile included.
    void RunAll();
    bool Empty() const;
    /// An event of that kind waits (the queue is left as it is).
    bool Holds(int kind) const;
    ~UserEventQueue();

private:
    std::deque<std::unique_ptr<UserEvent>> m_events;
};

/// Shorthands of the queue (any thread may post; the queue takes the global UI lock).
void QueueUserEvent(std::unique_ptr<UserEvent> event);
bool UserEventQueueEmpty();
void RunUserEvents();

/// The scheme-enabled flag UserEventWindowScheme sets (WindowScheme reads it).
bool WindowSchemeEnabled();
void SetWindowSchemeEnabled(bool enabled);
/// Hooks of the windows that come later (side choice, side window, rules of engagement): each kind's
/// action, or nothing while none is installed.
void SetUserEventAction(int kind, void (*action)());
