#pragma once
// Which program runs the mission engine, set once by each program's start-up selection: the game and
// the server run every side's missions; a client only mirrors them (its server runs the pass, the
// battery checks and the mission windows' edits, and creates the missions).
#include <cstdint>

namespace missions {
enum class Build : std::uint8_t { Game, Server, Client };
void SetBuild(Build b);
Build GetBuild();
/// False in the client: the side pass, battery checks and mission creation are the server's.
inline bool RunsMissions() { return GetBuild() != Build::Client; }
}  // namespace missions
