#pragma once
// Saving the running game to a file (scenario or saved game by the file's extension). The scenario-file
// code installs the writer; until then every save fails.
#include <functional>
#include <string>

using SaveGameWriter = std::function<bool(const std::string& path)>;
void SetSaveGameWriter(SaveGameWriter writer);
/// True when the game was written to `path`.
bool SaveGame(const std::string& path);
