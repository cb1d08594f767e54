#pragma once
// The root of the simulated world: calendar, game clock, time compression, event queue, units, data-link
// networks, random generator, sides and sonar conditions. Tick runs the twelve-phase machine one small
// piece per call (a bounded batch of units, events or pairs), so one main-loop pass stays short however
// large the world is.
#include <cstdint>
#include <string>

#include "Arena/ArenaSensing.h"
#include "Arena/Entities/Unit.h"
#include "Arena/GameDateTime.h"
#include "Event/GameEventManager.h"
#include "common/Datatype.h"
#include "common/IDListOfFileMgr.h"
#include "common/MemberChangeTracker.h"
#include "common/RandomGen.h"
#include "scenario/SideManager.h"
#include "sensors/Network.h"
#include "sensors/SonarData.h"

class Arena;
class Session;

/// The world's unit list: a unit taken out moves the tick's cursors off it first.
class ArenaUnitList : public IDListOfFileMgr<Unit> {
public:
    explicit ArenaUnitList(Arena& world) : m_world(world) {}
    void Remove(Unit* e) override;
    void RemoveAll() override;

private:
    Arena& m_world;
};

class Arena {
public:
    /// Phases of the tick, in the order they run (11 advances the clock, then 0 starts the step).
    enum Phase : std::uint8_t {
        kMovement = 0, kEvents = 1, kEngagement = 2, kPairs = 3, kContactSweep = 4, kNetworkStart = 5,
        kNetworks = 6, kSides = 7, kContactChanges = 8, kReplayFrame = 9, kPacing = 10, kClock = 11,
    };
    /// Tracker words of the change-tracked members.
    static constexpr std::uint32_t kWordUnits = 2, kWordNetworks = 3, kWordGameTime = 4, kWordCompression = 6;

    /// Built for `session`, which owns it and whose tick values (remaining step, fast-update count,
    /// pacing clock, fifteen-second flag, autosave counter) the tick uses.
    explicit Arena(Session& session);
    ~Arena();
    /// The editors' worlds, new or read, start standing still: their next tick steps 0 seconds, where the
    /// game's runs the step the file holds (a new world's: one execution unit) before the stopped clock
    /// takes over. An editor shows and saves a scenario as it was read (chosen at start-up).
    static void SetEditorRules(bool editor);
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    /// Runs (part of) the current phase; true when the pacing reached a real-time second. `now_ms` is
    /// a millisecond clock (the program passes the monotonic one).
    bool Tick(std::uint32_t now_ms);
    bool Tick();
    static std::uint32_t MonotonicMs();

    /// Renews the sonar conditions and queues a fresh VictoryTimerEvent (none in auto-run mode).
    void StartVictoryTimer();
    /// Binds game time, compression and the two lists to the world's tracker under `mask`.
    void BindChangeTracking(MemberChangeTracker::TrackSet mask);
    /// One sweep over every contact of every network (tick phase 4, every fifteen seconds).
    void SweepContacts();
    /// Takes a unit about to leave the list out of the tick's cursors.
    void ForgetUnit(const Unit& unit);

    /// The world's own pieces of the game file: start date, game time, compression (a stopped world
    /// stores the dial value), the event queue. Read leaves the world stopped and answers the stored
    /// compression in `storedCompression`.
    bool Write(ByteWriter& w);
    bool Read(ByteReader& r, const FormatVersion& fileVersion, std::uint16_t& storedCompression);
    /// One replay frame: marker, game time pair, back link (the session's: offset of the previous
    /// frame, 0 for none), event records, marker, side changes, marker, compression pair, unit changes,
    /// marker, network changes, end marker. Every change pair is (now, at the previous frame).
    void WriteChangeFrame(ByteWriter& w);
    /// One update body for the session's clients (receiver bit 2): u32 game time, the changed sides,
    /// u16 time compression, the unit list (split form), the network list (code-byte form). Afterwards
    /// nothing it reached holds a mark of bit 2. False, with the reason in the writer, when a count does
    /// not fit its 16 bits.
    bool WriteCycleUpdate(ByteWriter& w);
    static constexpr MemberChangeTracker::TrackSet kClientChannel = 2;
    /// The client's read of one update body: clock and calendar, sides, compression (0 stops the game
    /// clock), units, networks, under the world lock and with new records read as from a saved game.
    /// False, with the reason and the id in the reader, on damaged input or a synchronisation loss;
    /// nothing after the failing entry is read.
    bool ReadCycleUpdate(ByteReader& r);
    /// Applies one frame forwards (new values) or undoes it backwards (old values); `backLink` gets the
    /// frame's back link. Refused (false, nothing changed) unless the phase byte is 0; a damaged frame
    /// fails the reader with the reason (what was applied before the damage stays).
    bool ReadChangeFrame(ByteReader& r, bool forward, const FormatVersion& fileVersion, std::uint32_t& backLink);
    /// A replay's world: phase 0, change tracking bound with mask 0, playback on.
    void PrepareForPlayback();

    /// Route-planning states one tick gives the session's planner, at the start of its movement phase:
    /// a few per unit (routes are asked for by units) and never fewer than a small world needs to have
    /// its routes promptly. Counted in the world's own work, not in calls, so how the tick cuts its
    /// phases into calls never moves the moment a route is ready.
    static constexpr std::uint32_t kPlannerStatesPerUnit = 4, kPlannerMinimumStates = 256;
    std::uint32_t PlannerSlice() const;
    /// States the planner runs in one call of the tick (the slice spreads over several calls).
    static constexpr std::uint32_t kPlannerStatesPerCall = 32;
    /// Units moved (or engaging) and due events handled in one call: a call stays short, and how
    /// many a call takes changes nothing in the world.
    static constexpr std::uint32_t kUnitsPerCall = 32, kEventsPerCall = 64;

    /// 1 while any unit is in fast update, else the remaining seconds of the current step.
    std::int32_t GetSubStep() const;
    /// The unit's 15-second slot (id mod 15) lies in the current window.
    bool InSlotWindow(std::uint16_t unitId) const;

    std::uint32_t GameTime() const { return gameTime; }
    void SetGameTime(std::uint32_t t);
    std::uint16_t GetTimeCompression() const { return timeCompression; }
    void SetTimeCompression(std::uint16_t c) { timeCompression = c; }
    std::uint8_t GetPhase() const { return m_phase; }
    std::uint16_t Step() const { return m_step_s; }
    std::uint16_t PacingAccount() const { return m_pacing_s; }
    /// 1 once change tracking was restarted or a hosted game began (a fresh world: 0).
    std::uint8_t StartFlag() const { return m_startFlag; }
    void SetStartFlag() { m_startFlag = 1; }
    std::uint32_t FifteenSecondMark() const { return fifteenSecondMark; }
    const StartDate& GetStartDate() const { return m_startDate; }
    void SetStartDate(const StartDate& d);
    GameDateTime& CurrentDate() { return m_currentDate; }
    const GameDateTime& CurrentDate() const { return m_currentDate; }
    std::uint16_t CurrentNetworkId() const { return currentNetworkId; }
    void SetCurrentNetworkId(std::uint16_t id) { currentNetworkId = id; }
    /// Saved at the next phase 10; a failing save is reported once and dropped.
    void RequestSave(const std::string& path) { m_pendingSavePath = path; }
    const std::string& PendingSavePath() const { return m_pendingSavePath; }
    /// Editors: game time back to 0 at the end of the next phase-10 call, every queued event shifted.
    void RequestClockReset() { m_clockResetRequest = 1; }
    /// The last frame WriteChangeFrame produced (the replay writer takes it from here).
    const std::string& LastChangeFrame() const { return m_lastFrame; }

    GameEventManager& Events() { return m_events; }
    IDListOfFileMgr<Unit>& Units() { return m_units; }
    IDListOfFileMgr<Network>& Networks() { return m_networks; }
    RandomGen& Random() { return m_random; }
    std::uint32_t Seed() const { return m_seed; }
    SideManager& Sides() { return m_sides; }
    /// Numbers new groups; it travels in every group record.
    std::uint8_t groupCounter = 0;
    /// While not 0, units entering the world leave the redraw to whoever holds the display (a batch
    /// brings many units in at once and redraws once). Not stored.
    std::uint16_t displayHold = 0;
    const SonarDataRef& Sonar() const { return m_sonar; }
    Session& GetSession() { return m_session; }
    const Session& GetSession() const { return m_session; }

    /// Passing over, in the pairwise pass, pairs too far apart for any of their sensing work (on by
    /// default; the world evolves the same either way).
    void SetSpatialCulling(bool on);
    bool SpatialCulling() const;
    /// Tests only: makes the culling too eager by this many nautical miles (0 in play).
    void SetCullingEagerness(double nm);
    /// Tests only: the pass's index forgets every `n`th partner within reach (0 in play).
    void SetCullingIndexDropping(std::uint32_t n);
    /// Which units' jamming lists hold records of units in the world only (the sensing step's look).
    JammingSweeps& Jamming() { return m_jamming; }
    /// Runs the pairwise pass from its start to its end in one call (benchmarks and tests).
    void RunPairwisePass();
    /// Tests only: at most this many units moved or engaging, events handled or pairs a call (0: the
    /// phases' own batches); the world evolves the same either way.
    void SetPiecesPerCall(std::uint32_t most) { m_piecesPerCall = most; }
    /// Tests only: the unit the pairwise pass has reached (null between passes).
    const Unit* PairsOuterUnit() const { return m_outerCursor; }
    struct PairCounts {
        std::uint64_t pairs = 0, culled = 0;
        std::uint64_t fresh = 0;  ///< facility pairs beyond every gate: the identification's freshness only
        std::uint64_t visited = 0;  ///< pairs judged (the others were never looked at)
        std::uint64_t worked = 0;   ///< pairs given the whole sensing step
    };
    /// Pairs of matching units on different networks the passes held, and passed over, since the
    /// counts were last cleared.
    PairCounts PassPairCounts() const;
    void ClearPassPairCounts();

private:
    bool RunPhase(std::uint32_t now_ms, bool& pacedSecond);
    bool PhaseClock();
    bool PhaseMovement();
    bool PlanRoutes();
    /// Pieces (units, events, pairs) a call of a phase may take: `batch`, or the tests' limit.
    std::uint32_t PiecesPerCall(std::uint32_t batch) const { return m_piecesPerCall != 0 ? m_piecesPerCall : batch; }
    bool PhaseEvents();
    bool PhaseEngagement();
    bool PhasePairs();
    bool PhaseNetworks();
    bool PhasePacing(std::uint32_t now_ms, bool& pacedSecond);
    void ApplyClockReset();
    void Pair(Unit& a, Unit& b);
    void PairFreshness(Unit& a, Unit& b);

    Session& m_session;
    StartDate m_startDate;
    GameDateTime m_currentDate;           // always start date + game time
    Unit* m_moveCursor = nullptr;         // borrowed: next unit to move; ForgetUnit keeps these valid
    Unit* m_engageCursor = nullptr;
    Unit* m_outerCursor = nullptr;        // pairwise pass: A
    Unit* m_partnerCursor = nullptr;      // pairwise pass: B
    bool m_moveStarted = false;
    bool m_planned = false;               // the tick's planner slice is spent (cleared by the clock phase)
    std::uint32_t m_plannerLeft = 0;      // states left of the slice; 0 with m_planned false: not begun
    bool m_engageStarted = false;
    std::uint8_t m_phase = kMovement;
    Datatype<std::uint32_t> fifteenSecondMark;
    Datatype<std::uint32_t> lastNetworkPass;
    std::uint16_t m_step_s;
    std::uint16_t m_pacing_s = 0;         // game seconds since the last pacing point
    std::int32_t m_subStep_s = 0;
    std::uint8_t m_recording;
    std::uint8_t m_playback;
    int m_previousSlot = 0, m_windowEnd = 0, m_currentSlot = 0;
    MemberChangeTracker m_tracker;
    std::string m_pendingSavePath;
    std::uint8_t m_clockResetRequest = 0;
    std::uint8_t m_startFlag = 0;
    std::string m_lastFrame;
    SonarDataRef m_sonar;
    Datatype<std::uint32_t> gameTime;     // game seconds since the start date
    GameEventManager m_events;
    ArenaUnitList m_units{*this};
    IDListOfFileMgr<Network> m_networks;
    Datatype<std::uint16_t> currentNetworkId;
    Network* m_networkCursor = nullptr;   // set in phase 5, walked in phase 6
    bool m_networkStarted = false;
    RandomGen m_random;
    std::uint32_t m_seed = 0;
    SideManager m_sides;
    SensingCull m_cull;
    std::uint32_t m_piecesPerCall = 0;
    JammingSweeps m_jamming;
    Datatype<std::uint16_t> timeCompression;  // game seconds per real second; 0 = stopped
    bool m_destroying = false;
};
