#pragma once
// The program-wide current session (null before the first and between scenarios). The server hosts one
// game per session thread: its finder names the calling thread's own game, so shared code sees that.
#include "Arena/ScenarioHeader.h"
#include "Arena/Session.h"

Session* CurrentSession();
void SetCurrentSession(Session* session);
/// Server: the current session is what `finder` answers for the calling thread (null on threads without
/// a game); a null finder brings back the program-wide session. Set once at start-up.
using SessionFinder = Session* (*)();
void FindSessionsBy(SessionFinder finder);

/// A null session counts as not loaded, not replaying, mask 0.
bool SessionIsLoaded();
MemberChangeTracker::TrackSet SessionRecordMask();
/// The current session's header, or the program-wide default header when there is no session.
ScenarioHeader& GetSessionScenarioHeader();
