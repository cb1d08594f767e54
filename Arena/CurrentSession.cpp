/*
 * Answers which session the caller works on: an installed finder decides alone, even when it
 * returns null, otherwise the pointer last given to SetCurrentSession is used, and the helpers
 * look it up anew on each call.
 */
#include "Arena/CurrentSession.h"

#include "Arena/SessionFinder.h"

#include <atomic>

namespace {
std::atomic<Session*> g_current{nullptr};
std::atomic<SessionFinder> g_finder{nullptr};
}  // namespace

Session* CurrentSession()
{
    if (const SessionFinder finder = g_finder.load(std::memory_order_relaxed)) return finder();
    // Pairs with the release store in SetCurrentSession, so a thread that sees the pointer also
    // sees what was written to the session before it was set.
    return g_current.load(std::memory_order_acquire);
}

void SetCurrentSession(Session* session)
{
    g_current.store(session, std::memory_order_release);
}

void FindSessionsBy(SessionFinder finder)
{
    g_finder.store(finder);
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
