#pragma once
// The program-wide current session (null before the first and between scenarios). The server keeps one
// session per serving thread: once it turns thread sessions on, each thread sees its own.
#include "Arena/ScenarioHeader.h"
#include "Arena/Session.h"

Session* CurrentSession();
void SetCurrentSession(Session* session);
/// Server: current session = the calling thread's (null on threads that set none).
void UseThreadSessions(bool on);
void SetThreadSession(Session* session);

/// A null session counts as not loaded, not replaying, mask 0.
bool SessionIsLoaded();
MemberChangeTracker::TrackSet SessionRecordMask();
/// The current session's header, or the program-wide default header when there is no session.
ScenarioHeader& GetSessionScenarioHeader();
