#pragma once
// The server build of the program: its one start-up call sets every variation point (name, keys, no
// start screen, no animations, its own loop and shutdown, the sensing rules' build).
#include <cstdint>
#include <string>

#include "Arena/GameMain.h"

/// What the server reads from its configuration.
struct ServerSettings {
    std::string serverName;
    std::string port;
    /// Milliseconds a client may leave an update unacknowledged.
    std::uint32_t updateTimeout_ms = 30000;
    /// Most games hosted at once ("MaxSessions", 1 to 999).
    std::uint32_t maxSessions = 32;
    /// Most connections at once, players and strangers alike ("MaxConnections", 2 to 4096).
    std::uint32_t maxConnections = 64;
    /// Seconds a connection may stay without a player name before it is closed ("NameTimeout", 1 to 600).
    std::uint32_t nameTimeout_s = 10;
    bool mpLogging = false;
    std::string mpLogDir;
};
ServerSettings& Server();

/// Sets the server's variation points and returns its identity for GameMain.
ProgramIdentity SelectServerBuild();
int ServerMain(int argc, const char* const* argv);

/// One pass of the server's main loop; false when it ends.
bool ServerLoopPass();
