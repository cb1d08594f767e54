#pragma once
// Scenario (.SCN) and saved-game (.SAV) files, top level: header, (saved games) realism, XO assistance
// and symbol set, map, weather, world record, path-planner queue, (saved games) Order of Battle notes,
// interface section. Loading makes a new session; saving writes a temporary file beside the target and
// renames it over the target only once everything was written and flushed.
#include <cstdint>
#include <string>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"

class Arena;
class Session;
struct InterfaceLayout;

/// What the builds' saves differ in, chosen once at start-up: the game writes saved games under a
/// ".SAV" name; the editors write the file named, a scenario unless it ends in ".SAV", and drop the
/// world's empty data-link networks (other than the current one) before writing.
struct GameFileVariant {
    std::string (*targetName)(const std::string& path);
    bool (*isScenario)(const std::string& target);
    bool dropEmptyNetworks;
    /// Fills the world id sets just before the world record writes them (none: written as they are).
    void (*fillWorldIds)(Arena& world) = nullptr;
    /// Empties the world id sets once written, so they hold nothing until the next load or save.
    bool emptyWorldIdsAfterWrite = false;
    /// A saved game is written as the current side's: for the write that side alone is the player's
    /// (the editors choose sides without touching the player flags).
    bool currentSidePlaysSavedGames = false;
};
const GameFileVariant& GameGameFiles();
const GameFileVariant& EditorGameFiles();
void SelectGameFileVariant(const GameFileVariant& variant);
const GameFileVariant& GameFileVariantInUse();

/// Sections 1 to 8 of `session`; `scenario` picks the file kind (the game writes saved games only).
bool WriteGameFile(Session& session, ByteWriter& w, bool scenario);
/// Sections 1 to 8 into `session` (whose world must be fresh); tile files are looked up in `mapDir`.
/// False with the section's message in `error` on a refused or damaged file; the program-wide settings
/// the file carries are applied only when it is accepted.
/// `layout`, when given, gets the file's interface section once applied: its map window records wait
/// there for the caller's game windows (ApplyMapWindowRecords).
bool ReadGameFile(Session& session, ByteReader& r, const std::string& mapDir, std::string& error,
                  InterfaceLayout* layout = nullptr);
/// The game's settings after a load, one line each: the realism bits, aircraft logistics, the mission
/// and general options that are on. LogDifficultySettings posts them to the message log as one block.
std::string DifficultySettingsText(const Session& session);
void LogDifficultySettings(const Session& session);
/// A new session from the file, read whole beside the game in play, which is closed once the file was
/// accepted. A refused file is reported as a non-fatal error and leaves the game in play, its path and
/// the program-wide settings (XO assistance, symbol set, world id sets, dial) as they were.
bool LoadScenarioFile(const std::string& path);
/// The windows a load opens over the game it read: the main map, the file's map window records, its
/// formation windows, the player's window scheme, then the file's front window brought forward.
void OpenLoadedGameWindows(const InterfaceLayout& layout);
/// The server's load of a hosted game: the file read into `session`, a fresh session that the calling
/// thread already finds as its current one. No window opens and the screens' settings the file carries
/// are not applied (the server has no player screens), but its map window records stay with the
/// session for the players' screens; the recording, when on, gets its header naming the file. False with the reason in `error` for a file that cannot be opened or is refused.
bool LoadHostedGame(Session& session, const std::string& path, std::string& error);
/// A recording (".VCR", any case) is opened as a replay in a new session (paused at its first frame;
/// an automatic run plays it through and ends); any other file is loaded by LoadScenarioFile.
bool LoadScenarioOrReplay(const std::string& path);
/// The current game written by the variant in use: the game's saves go to `path` with its extension
/// replaced by ".SAV" (a name without '.' is used unchanged). The old file stays when anything fails.
bool SaveGameFile(const std::string& path);
/// The name the game's saves write for `path`.
std::string SavedGameName(const std::string& path);
/// A save asked for by the player: SaveGameFile, then the file becomes the current scenario and the
/// session's recording gets a header naming it (the recording goes on from there).
bool SaveCurrentGame(const std::string& path);
/// Bytes to `path` through a temporary file, fsync and rename; false leaves the old file.
bool WriteFileReplacing(const std::string& path, const std::string& bytes);
/// Makes SaveGame (and the world's pending and automatic saves) use SaveGameFile.
void InstallGameFileSaver();

/// -A: automatic save files.
void SetAutosaveEnabled(bool on);
bool AutosaveEnabled();
/// One paced second of play: every tenth writes the session's autosave file.
void CountAutosaveSecond(Session& session);

/// The path of the file the running game came from or was last saved to; empty when none.
const std::string& CurrentScenarioPath();
/// Map folder the loader looks for tile files in, ahead of every other rule (tests; empty: none).
void SetMapFolder(const std::string& folder);
/// The one rule for where map files are: the folder set above, else "MapDir" when the ini names one,
/// else the scenario's own folder. Every load and the scenario creator look there.
std::string MapFolderForFolder(const std::string& scenarioFolder);
/// The folder the tile files of the game file at `path` are looked up in (the rule above).
std::string MapFolderFor(const std::string& path);
