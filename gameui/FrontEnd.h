#pragma once
// The game interface's start-up services in their first form: the start screen (empty for now), the
// scenario start (fails until scenario files load), the intro (nothing to show yet), the sound
// manager (nothing at Sound=0) and the menu bar's database state.
#include <cstdint>
#include <functional>
#include <string>

/// Opens the start screen: an empty window over the whole screen, so the loop runs until it is closed.
void OpenFrontEnd();
bool FrontEndOpen();

/// Loads and starts a scenario or saved game through the loader, applies the -C compression and opens
/// the after-action log. False when loading failed, or while no loader is installed.
bool StartScenarioFile(const std::string& path);
/// Reads a scenario or saved game into a new current session; the scenario files install it.
using ScenarioFileLoader = std::function<bool(const std::string& path)>;
void SetScenarioFileLoader(ScenarioFileLoader loader);

/// Starts the sound manager for the "Sound" bits (0: none). True when one runs.
bool build_sound_manager(std::uint8_t soundBits);
bool SoundManagerRunning();

class Intro {
public:
    static Intro& Instance();
    /// The intro sequence; skip leaves out its animated part. Runs so far: the number of calls.
    void Run(bool skip, int displayFlags);
    int Runs() const { return m_runs; }
    bool LastSkipped() const { return m_lastSkipped; }

private:
    int m_runs = 0;
    bool m_lastSkipped = false;
};

/// The menu bar's record of the database's lock state (installed as the database loader's hook).
void SetMenuBarDatabaseState(bool locked);
bool MenuBarDatabaseLocked();
