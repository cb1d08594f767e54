#pragma once
// A session finder for tests that stand in for the server: each thread names its own game, as the
// server's session threads do.
#include "Arena/Session.h"
#include "Arena/SessionFinder.h"

namespace testsupport {
inline Session*& ThreadGame()
{
    thread_local Session* game = nullptr;
    return game;
}
inline Session* FindThreadGame() { return ThreadGame(); }

/// Turns the finder on for its lifetime (off again, the program-wide session answers).
struct ThreadGames {
    ThreadGames() { FindSessionsBy(FindThreadGame); }
    ~ThreadGames() { FindSessionsBy(nullptr); }
    ThreadGames(const ThreadGames&) = delete;
    ThreadGames& operator=(const ThreadGames&) = delete;
};
}  // namespace testsupport
