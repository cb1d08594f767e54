#include "Arena/CurrentSession.h"

#include <atomic>

namespace {
std::atomic<Session*> g_current{nullptr};
std::atomic<bool> g_threadSessions{false};
thread_local Session* t_session = nullptr;
}  // namespace

Session* CurrentSession()
{
    return g_threadSessions.load(std::memory_order_relaxed) ? t_session : g_current.load(std::memory_order_acquire);
}

void SetCurrentSession(Session* session)
{
    g_current.store(session, std::memory_order_release);
}

void UseThreadSessions(bool on)
{
    g_threadSessions.store(on);
}

void SetThreadSession(Session* session)
{
    t_session = session;
}

bool SessionIsLoaded()
{
    const Session* s = CurrentSession();
    return s && s->state == Session::kStateLoaded;
}

MemberChangeTracker::TrackSet SessionRecordMask()
{
    const Session* s = CurrentSession();
    return s ? s->recordChannelMask : 0;
}

ScenarioHeader& GetSessionScenarioHeader()
{
    Session* s = CurrentSession();
    return s ? s->header : DefaultScenarioHeader();
}
