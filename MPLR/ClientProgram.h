#pragma once
// The client build of the program: its one start-up call sets every variation point (name, keys, no
// database at start-up, the lobby for the start screen, its own loop and shutdown, the sensing rules'
// build, the scenario signature rule, the window's close step).
#include <cstdint>
#include <string>

#include "Arena/GameMain.h"
#include "common/FormatVersion.h"

class MessageQueue;

/// What the client reads from its configuration.
struct ClientSettings {
    std::string serverIP;
    std::string serverPort;
    std::string playerName;
    /// Kept with the connection settings; the client does not act on it.
    std::uint32_t updateTimeout_ms = 30000;
    bool mpLogging = false;
    std::string mpLogDir;
};
ClientSettings& Client();

/// The version the client announces and compares the server's with.
FormatVersion ClientVersion();
/// "Client a.b.c", with " Build d" when the fourth part is not 0.
std::string ClientVersionText(const FormatVersion& version);

/// The time compression this player last asked the server for (its record's; 0 without a queue): the
/// status bar's requested row.
int ClientRequestedCompression();
/// All units lost and the player goes on: it gives up its side (it watches from now on) and its chat
/// goes to everyone.
void ContinueWithoutSide();

/// Sets the client's variation points and returns its identity for GameMain.
ProgramIdentity SelectClientBuild();
int ClientMain(int argc, const char* const* argv);

/// One pass of the client's main loop over `queue`; false when it ends. With a Session the network is
/// pumped twice, without one once; a closing Session loses its world on one pass and goes on the next.
bool ClientLoopPass(MessageQueue& queue);
