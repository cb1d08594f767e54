#pragma once
// The program-wide current session (null before the first and between scenarios). The server finds each
// serving thread's own game through a finder (Arena/SessionFinder.h).
#include "Arena/ScenarioHeader.h"
#include "Arena/Session.h"

Session* CurrentSession();
void SetCurrentSession(Session* session);

/// A null session counts as not loaded, not replaying, mask 0.
bool SessionIsLoaded();
MemberChangeTracker::TrackSet SessionRecordMask();
/// The current session's header, or the program-wide default header when there is no session.
ScenarioHeader& GetSessionScenarioHeader();
