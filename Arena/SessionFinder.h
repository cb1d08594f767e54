#pragma once
// How the server's shared game code finds its current session: the game of the session thread it runs
// on. With a finder set, CurrentSession() answers what the finder answers for the calling thread.
class Session;

using SessionFinder = Session* (*)();
/// A null finder brings back the program-wide session. Set once at start-up.
void FindSessionsBy(SessionFinder finder);
