#pragma once
// The game interface's start-up services in their first form: the start screen (empty for now), the
// scenario start (fails until scenario files load) and the menu bar's database state; the intro and the
// sound manager come with it.
#include <cstdint>
#include <functional>
#include <string>

#include "gameui/Intro.h"
#include "gameui/SoundManager.h"

/// Opens the start screen: an empty window over the whole screen, so the loop runs until it is closed.
void OpenFrontEnd();
bool FrontEndOpen();
/// Where a build opens something else in the start screen's place (the client: its lobby); one
/// start-up call, null for the start screen.
void SetFrontEndOpener(void (*open)());

/// Loads and starts a scenario or saved game through the loader: Show All off, the map's loading mark
/// on while it loads, the -C compression, the after-action log, then the windows refreshed. False for
/// an empty name, when loading failed, or while no loader is installed.
bool StartScenario(const std::string& path);
/// A scenario the player picked on the start screen or in the requester: started as StartScenario does,
/// then, for a scenario (not a saved game with a side) outside an automatic run, the side choice opens.
bool StartChosenScenario(const std::string& path);
/// The menu bar's name of StartScenario.
bool StartScenarioFile(const std::string& path);
/// The file requester's answers. Loading: an empty name (the player cancelled) goes back to the start
/// screen; otherwise the scenario or saved game starts as StartScenario does. Replay: the recording
/// opens in a new session. Saving: the game is saved under the name, which becomes the current file;
/// a failed save is reported ("Scenario Not Saved"), a made one told in the message log. True when
/// the file was loaded or saved.
bool LoadScenarioFromRequester(const std::string& name);
bool LoadReplayFromRequester(const std::string& name);
bool SaveGameFromRequester(const std::string& name);
/// Tells the player a save was made: "Game saved as " and the file's name.
void PostGameSavedMessage(const std::string& path);
/// Reads a scenario or saved game into a new current session; the scenario files install it.
using ScenarioFileLoader = std::function<bool(const std::string& path)>;
void SetScenarioFileLoader(ScenarioFileLoader loader);


/// The menu bar's record of the database's lock state (installed as the database loader's hook).
void SetMenuBarDatabaseState(bool locked);
bool MenuBarDatabaseLocked();
