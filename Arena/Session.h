#pragma once
// One game: the scenario or saved game being played, or a replay being watched. It owns the scenario
// header, the map, the path planner, the world and the weather, names the session's output files, and
// runs one step of the game per main-loop pass (Cycle).
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Arena/ScenarioHeader.h"
#include "Map/Map.h"
#include "common/ClockStamp.h"
#include "common/Datatype.h"
#include "common/FormatVersion.h"
#include "common/MemberChangeTracker.h"
#include "common/NameString.h"
#include "common/Weather.h"
#include "zephlib/MPCriticalSection.h"

class Arena;
class GISManager;
class IPublisher;
struct MapWindowRecord;
class FormWindowState;
class Navigator;
class ReplayFrameSource;

class Session {
public:
    static constexpr std::uint32_t kStateConstructed = 1;
    static constexpr std::uint32_t kStateLoaded = 4;  // a scenario or saved game is completely loaded

    enum class IoMode : std::uint32_t { Idle = 0, ReadingScenario = 1, ReadingOrSaving = 2, WritingChanges = 3 };
    enum class PlaybackMode : std::uint32_t { Paused = 0, Play = 2, Fast = 3, Seek = 4 };

    /// Builds the whole session from the program's settings: names its output files, creates the
    /// header, navigator, world and an empty weather holder.
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    /// One main-loop step: the world's tick (or a replay frame; the tick gives the navigator its
    /// slice), the weather; closes the world once the closing flag is set. `now_ms` is the program's millisecond clock.
    void Cycle(std::uint32_t now_ms);
    void Cycle();
    /// Tears the world down (raising SessionCloseCount); the session itself goes on the next pass.
    void CloseWorld();

    // Replays.
    /// Starts watching the recording at `path` (the session must be fresh): its recording path becomes
    /// <path up to the last '.'>NNN.VCR, the base file is loaded and played up to the recording's start,
    /// and the session is loaded and paused at the first frame. False with the reason in `error` for a
    /// refused or damaged recording, a missing base file, or recordings nested too deep or in a cycle.
    bool OpenReplay(const std::string& path, std::string& error);
    /// Plays frames until the game time reaches `time` (forwards or backwards), then pauses.
    void SeekTo(std::uint32_t time);
    /// One frame at once in the direction asked ("Forward Step" / "Back Step"); false at either end.
    bool StepReplay(bool forward);
    /// The playback controls' commands.
    enum class PlaybackCommand { BackStep, Reverse, Rewind, ForwardStep, Play, FastForward, Pause, End };
    /// Back/forward step read one frame at once; reverse, rewind, play and fast forward set the
    /// direction and the mode; pause stops; end ends the replay (the session closes at the next cycle).
    void RunPlaybackCommand(PlaybackCommand command);
    /// Why playback last paused on a damaged frame; empty otherwise.
    const std::string& PlaybackError() const { return m_playbackError; }

    /// Held while a replay frame or a saved game is written and while a list records a removal.
    MPCriticalSection& WorldLock() { return m_worldLock; }
    /// Shapefile overlays of the hidden overlay mode: a new manager for this session's scenario file and
    /// map, loaded at once (replacing any earlier one).
    void CreateGISManager();
    /// The overlays over the world rectangle of the map window being drawn; nothing without a manager.
    void DrawGIS(const XYRect& area);

    /// Difficulty window's confirmed option (change-tracked).
    void SetDifficultyFlag(std::uint8_t flag) { difficultyFlag = flag; }

    /// Set by whoever ends the game; the next Cycle tears the world down.
    std::uint8_t closing = 0;
    std::uint32_t state = kStateConstructed;
    std::uint8_t replayRecording = 0;
    std::uint8_t replayPlayback = 0;
    /// Set while the file a recording starts from is read: no difficulty is in force in a playback, and
    /// the file's own (a scenario has none) would misreport the recorded game's.
    bool readingReplayBase = false;
    /// Channels of the full write in progress: 1 while a replay frame is written, else 0.
    MemberChangeTracker::TrackSet recordChannelMask = 0;
    IoMode ioMode = IoMode::Idle;
    /// Version of the scenario or saved-game file being read.
    FormatVersion fileVersion;
    /// Header of the running game: as read from its file; the saver clears its scenario flag.
    ScenarioHeader header;
    Datatype<std::uint8_t> difficultyFlag;
    /// The scenario map (boundary and projection); null until a map section is read.
    std::unique_ptr<Map> map;
    /// The scenario's weather grid, its "present" byte and the update-due flag the alarm sets.
    WeatherHolder weather;
    std::unique_ptr<Navigator> navigator;
    /// The world; null once closed.
    std::unique_ptr<Arena> arena;
    /// Overlays of the hidden overlay mode; null outside it.
    std::unique_ptr<GISManager> gis;

    /// The scenario, saved game or replay this session was started from; also the last file saved.
    std::string filePath;
    Datatype<std::uint16_t> realismLevel;
    Datatype<std::uint8_t> aircraftLogistics;
    NameString name;
    /// Order of Battle notes of a saved game (at most 8096 bytes).
    std::string orderOfBattleNotes;
    /// The side window's placement values from the interface section, written back as read.
    std::array<std::int32_t, 4> sideWindowPlacement{};
    /// A hosted game's map window records as its file holds them: the server shows no maps, so its start
    /// data and saves carry these for the players' screens. Empty for every other load.
    std::vector<MapWindowRecord> hostedMapWindows;
    /// Its formation window records alike (the program's own list is the screen's, one for the whole
    /// server and never filled there); written in place of that list once `hosted`.
    std::vector<FormWindowState> hostedFormationWindows;
    /// Loaded as a hosted game (LoadHostedGame): its window records are its own.
    bool hosted = false;
    /// Output files: replay recording, after-action log (empty when none is open), autosave, sonar log.
    std::string replayPath;
    std::string afterActionLogPath;
    /// The latest game second an after-action entry was stamped with: events run ahead of the clock within
    /// a tick, so an entry written later in the same tick never goes back before them. Not saved.
    std::uint32_t afterActionLogTime = 0;
    std::string autosavePath;
    std::string sonarLogPath;

    // The tick's working values.
    std::uint16_t autosaveCounter = 0;
    std::uint32_t lastPacing_ms = 0;
    std::uint8_t fifteenSecondFlag = 1;
    /// Seconds of the current step not yet simulated; -1 = sub-stepping not started.
    std::int32_t remainingStep_s = -1;
    /// Units in fast update (1-second sub-steps while non-zero).
    std::uint32_t fastUpdateCount = 0;
    /// Ticks run.
    std::uint32_t cycle = 0;

    // Replay playback.
    std::unique_ptr<ReplayFrameSource> playback;
    std::uint8_t playbackDirection = 1;  ///< 1 forward, other backward
    PlaybackMode playbackMode = PlaybackMode::Paused;
    std::uint32_t lastFrame_ms = 0;
    /// Frames applied since the replay opened, either way (a watcher of the world sees it change).
    std::uint32_t replayFramesPlayed = 0;
    FormatVersion replayFileVersion;
    Datatype<std::uint32_t> seekTarget;
    /// Recording: offset of the last frame (0 = none since the last header) and of the file's end.
    std::uint32_t replayBackLink = 0;
    std::uint32_t replayOffset = 0;
    /// 1 while a replay frame is being written.
    std::uint32_t frameRecord = 0;

private:
    void NameOutputFiles();
    void PlayReplay(std::uint32_t now_ms);
    bool ReadReplayFrame(bool forward);
    bool LoadReplay(const std::string& path, int depth, std::vector<std::string>& open, std::string& error);
    bool LoadReplayBase(const std::string& replayPath, const std::string& stored, std::string& error);

    std::string m_playbackError;

    MPCriticalSection m_worldLock;
    IPublisher* m_publisher = nullptr;  // held: publishers live until the library shuts them down
};

/// Non-zero once the current session's world was torn down and the session must go (the main loop
/// then deletes it); the Session destructor sets it back to 0.
std::atomic<std::uint32_t>& SessionCloseCount();

/// Closes the current session (if any), creates a new one, makes it current and starts its victory
/// timer. Returns 0.
int NewSession();
/// Resets the game screens, deletes the current session; CurrentSession() is null afterwards.
void CloseCurrentSession();
/// A session exists and its map has latitude/longitude bounds.
bool IsMapLoaded();
/// A name reduced to what a file name may hold (letters, digits, ' ', '_', '-', '.', '(' and ')').
std::string FileNameSafe(const std::string& text);
