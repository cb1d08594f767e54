#pragma once
// The running game's session: for now the fields the core library reads (state, replay flags, world
// lock, record-channel mask, input/output mode, file version, scenario header,
// difficulty option). The map, weather and
// world join when their subsystems exist.
#include <cstdint>
#include <memory>

#include "Arena/ScenarioHeader.h"
#include "Map/Map.h"
#include "common/ClockStamp.h"
#include "common/Datatype.h"
#include "common/FormatVersion.h"
#include "common/MemberChangeTracker.h"
#include "common/Weather.h"
#include "zephlib/MPCriticalSection.h"

class Session {
public:
    static constexpr std::uint32_t kStateConstructed = 1;
    static constexpr std::uint32_t kStateLoaded = 4;  // a scenario or saved game is completely loaded

    enum class IoMode : std::uint32_t { Idle = 0, ReadingScenario = 1, ReadingOrSaving = 2, WritingChanges = 3 };

    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    /// Held while a replay frame or a saved game is written and while a list records a removal.
    MPCriticalSection& WorldLock() { return m_worldLock; }
    /// Difficulty window's confirmed option (change-tracked).
    void SetDifficultyFlag(std::uint8_t flag) { difficultyFlag = flag; }

    std::uint32_t state = kStateConstructed;
    std::uint8_t replayRecording = 0;
    std::uint8_t replayPlayback = 0;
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
    /// The scenario's weather grid and its "present" byte.
    WeatherHolder weather;
    /// The world's calendar clock, advanced by the world tick.
    CalendarTime worldClock;

private:
    MPCriticalSection m_worldLock;
};
