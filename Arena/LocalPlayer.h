#pragma once
// Who reads the clients' updates in this program: the client's start-up tells the world reader whether
// its player watches as a spectator and which side it plays.
#include <cstdint>

/// False for a spectator or no player, else true with the player's side.
using LocalPlayerSource = bool (*)(std::uint16_t& sideId);
/// Without a source (the server, the single-player game) an update leaves the current network alone.
void SetLocalPlayerSource(LocalPlayerSource source);
