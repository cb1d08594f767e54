/*
 * Drives the simulated world one short call at a time and moves it to and from game files and
 * replay frames. Tick runs a piece of the current phase and goes on to the next when that phase
 * reports itself finished; movement and events may alternate several times within one step before
 * the rest follow, and the clock phase closes the round. Cursors carry a half-done pass over units
 * or networks between calls, so a unit leaving the list must go through ForgetUnit while it is
 * still linked. Write and Read must agree field for field, as must WriteChangeFrame and
 * ReadChangeFrame.
 */
#include "Arena/Arena.h"
#include "Arena/ServerPacing.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "Arena/CurrentSession.h"
#include "Arena/GameFile.h"
#include "Arena/ReplayRecorder.h"
#include "Arena/RepeatableRun.h"
#include "Arena/SaveGame.h"
#include "Arena/SessionSettings.h"
#include "Arena/TimeCompression.h"
#include "Arena/Components/CloseToAttack.h"
#include "Arena/Entities/Group.h"
#include "Event/DeleteNetworkEvent.h"
#include "Event/TimeControlEvents.h"
#include "common/WorldIdSets.h"
#include "scenario/VictoryHooks.h"
#include "common/DiagnosticHandlers.h"
#include "gameui/RefreshView.h"
#include "gameui/UnitAnimations.h"
#include "gameui/MissionNameWords.h"
#include "navigation/Navigator.h"
#include "Arena/ProgramSettings.h"
#include "scenario/VictoryTimerEvent.h"

namespace {
constexpr std::uint32_t kSlots = 15;
// Network::Step is handed its seconds as one byte, so the elapsed time is capped first: 300 s goes
// in as 255, where a bare cast would wrap it to 44.
constexpr std::uint32_t kMaxNetworkStep_s = 255;
/// A stored game time past this leaves too little of the clock's range to play on (about 8.5 years).
constexpr std::uint32_t kLastLoadableGameTime = 0xF0000000u;

/// The first id two elements of the list share (the list keeps ids in order), -1 for none.
template <class T>
int DuplicateId(IDListOf<T>& list)
{
    for (T* e = list.First(); e; e = IDListOf<T>::Next(e))
        if (T* next = IDListOf<T>::Next(e); next && next->GetId() == e->GetId()) return e->GetId();
    return -1;
}

// Takes DuplicateId's answer: -1 lets the load go on, while an id fails the reader with a reason
// naming it, so that Read can return at once.
bool RefuseDuplicate(ByteReader& r, int id, const std::string& what)
{
    if (id < 0) return true;
    r.Fail("two " + what + " with id " + std::to_string(id));
    return false;
}
}  // namespace

// ForgetUnit has to come first: it reads the unit's neighbours in the list to find where the
// cursors go, and those links are gone once the unit is taken out.
void ArenaUnitList::Remove(Unit* e)
{
    if (e) m_world.ForgetUnit(*e);
    IDListOfFileMgr<Unit>::Remove(e);
}

void ArenaUnitList::RemoveAll()
{
    m_world.Jamming().Invalidate();
    IDListOfFileMgr<Unit>::RemoveAll();
}

namespace {
std::atomic<bool> g_editorWorlds{false};
}  // namespace

// Affects worlds constructed or read after the call; a world already there keeps its step. Only
// the first step is touched, since PhaseClock works out each later one from the compression.
void Arena::SetEditorRules(bool editor) { g_editorWorlds = editor; }

// The event manager keeps company with the clock through its address, so gameTime must stay
// declared ahead of m_events in the class.
Arena::Arena(Session& session)
    : m_session(session),
      m_step_s(g_editorWorlds ? std::uint16_t{0} : TimeCompression().executionUnit_s),
      m_recording(session.replayRecording),
      m_playback(session.replayPlayback),
      m_sonar(std::make_shared<SonarData>()),
      m_events(&session, &gameTime)
{
    // A setting of 0 means no seed was asked for, and the generator keeps the one it has. Either
    // way m_seed then notes the seed in use, which Write stores.
    const std::uint32_t seed = GetSessionSettings().randomSeed;
    if (seed != 0) {
        m_random.Seed(seed);
        SetRepeatableRun(false);  // a given seed wins over the scenario's stored one
    }
    m_seed = m_random.GetSeed();
    m_currentDate.Set(m_startDate);
    LoadMissionNameWords(Program().programFolder);
}

Arena::~Arena()
{
    // Set before anything is removed: ForgetUnit then returns at once instead of mending cursors
    // for each unit of a world that is going away.
    m_destroying = true;
    // An open close-to-attack offer names this world's units.
    ClearCloseToAttackOffers();
    m_events.Clear();
    for (Unit* u = m_units.First(); u; u = IDListOf<Unit>::Next(u)) u->networkId = 0;
    m_units.RemoveAll();
    m_networks.RemoveAll();
}

// The count is cut to 32 bits and so wraps about every 49.7 days. PhasePacing allows for this by
// treating a clock reading below the last one as a second gone by.
std::uint32_t Arena::MonotonicMs()
{
    using namespace std::chrono;
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool Arena::Tick() { return Tick(MonotonicMs()); }

// An unfinished phase keeps its number and is entered again by the next call. PhaseEvents may also
// set the phase back to movement itself and return false, so the phase is stepped here only on
// true.
bool Arena::Tick(std::uint32_t now_ms)
{
    if (m_phase > kClock) return false;
    bool pacedSecond = false;
    if (RunPhase(now_ms, pacedSecond)) m_phase = m_phase == kClock ? std::uint8_t{kMovement} : static_cast<std::uint8_t>(m_phase + 1);
    return pacedSecond;
}

// True when the phase finished.
bool Arena::RunPhase(std::uint32_t now_ms, bool& pacedSecond)
{
    switch (m_phase) {
    case kMovement: return PhaseMovement();
    case kEvents: return PhaseEvents();
    case kEngagement: return PhaseEngagement();
    case kPairs: return PhasePairs();
    case kContactSweep:
        // The animation budget joins with the interface.
        if (m_session.fifteenSecondFlag) SweepContacts();
        return true;
    case kNetworkStart:
        m_networkCursor = m_networks.First();
        m_networkStarted = true;
        return true;
    case kNetworks: return PhaseNetworks();
    case kSides: return m_sides.Step(m_step_s);
    case kContactChanges:
        for (Network* n = m_networks.First(); n; n = IDListOf<Network>::Next(n)) n->ProcessContactChanges();
        return true;
    case kReplayFrame:
        // A tick in which time stood still writes no frame.
        if (m_recording && gameTime.Get() != gameTime.Previous()) {
            ByteWriter frame;
            WriteChangeFrame(frame);
            m_lastFrame = frame.Data();
            // A failed write ends the recording (the recorder reports it): no frame follows a gap, and
            // changes are no longer gathered for frames that will not be written.
            if (!AppendReplayFrame(m_session, m_lastFrame) && !m_session.replayRecording) {
                m_recording = 0;
                BindChangeTracking(0);
            }
        }
        return true;
    case kPacing: return PhasePacing(now_ms, pacedSecond);
    case kClock: return PhaseClock();
    default: return false;
    }
}

bool Arena::PhaseClock()
{
    ResetAnimationRequests();
    // The dial can ask for more than one step may cover, so a tick advances by at most one
    // execution unit. A compression of 0 gives step 0, which is how a stopped world keeps ticking
    // with its time standing still.
    m_step_s = std::min(timeCompression.Get(), TimeCompression().executionUnit_s);
    gameTime = gameTime + m_step_s;
    m_currentDate.AddSeconds(m_step_s);
    // Game seconds gather here over several ticks until PhasePacing finds a real second's worth.
    m_pacing_s = static_cast<std::uint16_t>(m_pacing_s + m_step_s);
    m_planned = false;
    m_plannerLeft = 0;

    m_previousSlot = m_currentSlot;
    m_currentSlot = static_cast<int>(gameTime % kSlots);
    // A nonzero end means the window runs upwards without a wrap. 0 stands for a window that
    // passed slot 14, or whose two ends are the same slot; InSlotWindow then tests the two sides
    // apart.
    m_windowEnd = m_currentSlot > m_previousSlot ? m_currentSlot : 0;
    // Works across the unsigned wrap as well: a world loaded at 5 s gets the mark 5 - 15 =
    // 4294967286. At 6 s the difference is 16, the flag is raised, and the mark plus 15 wraps to
    // 5.
    if (gameTime - fifteenSecondMark >= kSlots || fifteenSecondMark > gameTime) {
        m_session.fifteenSecondFlag = 1;
        fifteenSecondMark = fifteenSecondMark + kSlots;  // one boundary per tick, so a long step catches up
    } else {
        m_session.fifteenSecondFlag = 0;
    }
    return true;
}

bool Arena::InSlotWindow(std::uint16_t unitId) const
{
    const int slot = static_cast<int>(unitId % kSlots);
    // The window leaves out the previous slot and takes in the current one. From 3 to 8 it holds
    // slots 4 to 8; from 13 to 2 it holds 14, 0, 1 and 2. Consecutive steps therefore do not serve
    // the boundary slot twice.
    if (m_windowEnd != 0) return m_previousSlot < slot && slot <= m_currentSlot;
    return slot > m_previousSlot || slot <= m_currentSlot;
}

std::int32_t Arena::GetSubStep() const
{
    return m_session.fastUpdateCount != 0 ? 1 : m_session.remainingStep_s;
}

std::uint32_t Arena::PlannerSlice() const
{
    // The minimum rules up to 64 units. With 100 units the slice is 400 states, which PlanRoutes
    // spreads over 13 calls of at most 32, unless the planner runs out of work sooner.
    return std::max(kPlannerMinimumStates, kPlannerStatesPerUnit * static_cast<std::uint32_t>(m_units.Count()));
}

// The tick's planner slice, a few states a call. The routes it finishes come back as due events, which
// the events phase of this tick hands to their units: they take effect at the next movement phase.
bool Arena::PlanRoutes()
{
    Navigator* planner = m_session.navigator.get();
    // Zero left while m_planned is still false means the slice has not begun. PhaseClock puts both
    // back for the next tick, so later sub-steps of the same tick do not plan again.
    if (m_plannerLeft == 0) m_plannerLeft = PlannerSlice();
    for (std::uint32_t n = 0; n < kPlannerStatesPerCall && m_plannerLeft != 0; ++n) {
        --m_plannerLeft;
        if (!planner || planner->Step()) m_plannerLeft = 0;  // nothing queued
    }
    m_planned = m_plannerLeft == 0;
    return m_planned;
}

bool Arena::PhaseMovement()
{
    // The planner opens the tick (also while time stands still, so routes asked for meanwhile come).
    if (!m_planned && !PlanRoutes()) return false;
    if (m_step_s == 0) return true;
    // A negative remainder marks a step not yet begun. The sub-step length is chosen here once and
    // holds for the whole step, even if the fast-update count changes on the way.
    if (m_session.remainingStep_s < 0) {
        m_session.remainingStep_s = m_step_s;
        m_subStep_s = GetSubStep();
    }
    // A null cursor alone could mean either a pass not begun or one at its end; the flag tells
    // them apart when a call resumes.
    if (!m_moveStarted) {
        m_moveCursor = m_units.First();
        m_moveStarted = true;
    }
    for (std::uint32_t n = 0, most = PiecesPerCall(kUnitsPerCall); n < most && m_moveCursor; ++n) {
        Unit* u = m_moveCursor;
        // The cursor moves on before the unit is updated, so the unit may leave the world during
        // its own update. If the next unit leaves instead, ForgetUnit moves the cursor past it.
        m_moveCursor = IDListOf<Unit>::Next(u);
        u->UpdateMovement(static_cast<std::uint32_t>(m_subStep_s));
    }
    if (m_moveCursor) return false;
    m_moveStarted = false;
    return true;
}

bool Arena::PhaseEvents()
{
    // With step 0 only what is due now: the sub-step bookkeeping of a stopped world would reach ahead.
    const std::uint32_t now = m_step_s == 0
        ? gameTime.Get()
        : gameTime.Get() + m_step_s - static_cast<std::uint32_t>(m_session.remainingStep_s) + static_cast<std::uint32_t>(m_subStep_s);
    const std::uint32_t saved = gameTime;
    bool nothingDue = false;
    for (std::uint32_t n = 0, most = PiecesPerCall(kEventsPerCall); n < most && !nothingDue; ++n) {
        // While an event is handled the clock reads the end of the sub-step, and it is put back
        // after each one. The real advance belongs to PhaseClock, and a call that stops at its
        // batch limit must not leave the clock ahead.
        gameTime.SetRaw(now);
        nothingDue = m_events.ProcessNext(now);
        gameTime.SetRaw(saved);
    }
    if (!nothingDue) return false;
    // With 5 s left and a sub-step of 1, the remainder becomes 4 and the units move again before
    // further events. A sub-step as long as the remainder ends the step at once.
    if (m_step_s != 0 && m_session.remainingStep_s - m_subStep_s > 0) {
        m_session.remainingStep_s -= m_subStep_s;
        m_phase = kMovement;  // the next sub-step; not "finished", so Tick leaves the phase here
        return false;
    }
    // Tells the next movement phase to begin a fresh step.
    m_session.remainingStep_s = -1;
    return true;
}

bool Arena::PhaseEngagement()
{
    if (m_step_s == 0) {
        m_partnerCursor = nullptr;
        return true;
    }
    if (!m_engageStarted) {
        m_engageCursor = m_units.First();
        m_engageStarted = true;
    }
    for (std::uint32_t n = 0, most = PiecesPerCall(kUnitsPerCall); n < most && m_engageCursor; ++n) {
        Unit* u = m_engageCursor;
        m_engageCursor = IDListOf<Unit>::Next(u);
        // A unit is served in the tick whose step carries the clock over its slot, which spreads
        // the engagements over fifteen game seconds instead of doing them all in one tick.
        if (InSlotWindow(u->GetId()) && u->targetId != 0) {
            if (Unit* target = m_units.Find(u->targetId)) u->Engage(*target);
            else u->targetId = 0;
        }
    }
    if (m_engageCursor) return false;
    m_engageStarted = false;
    return true;
}

bool Arena::PhaseNetworks()
{
    if (!m_networkStarted) m_networkCursor = m_networks.First();
    if (Network* n = m_networkCursor) {
        m_networkCursor = IDListOf<Network>::Next(n);
        // An empty network is not erased in the middle of the walk but by a queued event. The
        // current network is kept even when empty.
        if (n->MemberCount() == 0 && n->GetId() != currentNetworkId) {
            m_events.Schedule(new DeleteNetworkEvent(n->GetId()), true);
        } else {
            // lastNetworkPass moves only when the whole pass is done, so each network of a pass is
            // given the same elapsed time although they are stepped in separate calls.
            const std::uint32_t since = gameTime - lastNetworkPass;
            n->Step(static_cast<std::uint8_t>(std::min(since, kMaxNetworkStep_s)));
        }
    }
    if (m_networkCursor) return false;
    m_networkStarted = false;
    lastNetworkPass = gameTime;
    return true;
}

bool Arena::PhasePacing(std::uint32_t now_ms, bool& pacedSecond)
{
    if (!m_pendingSavePath.empty()) {
        // Reported once and dropped: retrying every tick would repeat the failure silently.
        if (!SaveGame(m_pendingSavePath)) ReportError("Save attempt failed, HD full or Session name invalid as file name");
        m_pendingSavePath.clear();
    }
    bool finished = true;
    // With compression 10 and steps of 4 the account reads 4, 8, 12. At 12 a second is due, and
    // taking off 10 carries 2 over. A stopped world has compression 0, so it meets this test each
    // tick and still waits out the real second.
    if (m_pacing_s >= timeCompression) {
        const ServerPacing& server = GetServerPacing();
        const std::uint32_t last = m_session.lastPacing_ms;
        if (server.mayPace != nullptr && !server.mayPace(m_session)) {
            // A client still lacks the last update: no new one before it has it.
            std::this_thread::yield();
            // Less than a real second has passed: the thread yields and the phase stays
            // unfinished, so the game does not run ahead of the dial.
            finished = false;
        } else if (now_ms >= last && now_ms - last < 1000) {
            std::this_thread::yield();
            finished = false;
        } else {
            m_session.lastPacing_ms = now_ms;
            m_pacing_s = static_cast<std::uint16_t>(m_pacing_s - timeCompression);
            if (m_step_s != 0) {
                RefreshView(1);
                CountAutosaveSecond(m_session);
            }
            pacedSecond = true;
            if (server.paced != nullptr) server.paced(m_session);
        }
    }
    // Done even when the pacing is still waiting, so a reset does not hang on the real-time
    // second.
    if (m_clockResetRequest) ApplyClockReset();
    return finished;
}

void Arena::ApplyClockReset()
{
    const std::uint32_t shift = gameTime;
    gameTime = 0;
    // All event times are shifted before the index is rebuilt, so that the index matches the new
    // times.
    for (GameEvent* e = m_events.First(); e; e = e->Next()) e->ResetTime(shift);
    m_events.RebuildIndex();
    m_currentDate.Set(m_startDate);
    // A mark left at, say, 1000 would stay above the restarted clock, and PhaseClock would raise
    // the fifteen-second flag tick after tick.
    fifteenSecondMark = 0;
    RefreshView(1);
    m_clockResetRequest = 0;
}

void Arena::SetGameTime(std::uint32_t t)
{
    gameTime = t;
    // Rebuilt from the start date rather than moved by a difference, so jumping backwards, as a
    // replay does, works the same way.
    m_currentDate.Set(m_startDate);
    m_currentDate.AddSeconds(t);
}

void Arena::SetStartDate(const StartDate& d)
{
    m_startDate = d;
    // Setting the time to its own value recomputes the calendar from the new start date.
    SetGameTime(gameTime);
    RefreshView(1);
}

void Arena::StartVictoryTimer()
{
    m_sonar = std::make_shared<SonarData>();
    // Any earlier victory timer goes first, so calling this again does not leave two in the queue.
    m_events.RemoveUnitEvents(0, Code(EventType::VictoryTimer));
    if (!GetSessionSettings().autoRun) m_events.Schedule(new VictoryTimerEvent(gameTime + 1), true);
}

void Arena::BindChangeTracking(MemberChangeTracker::TrackSet mask)
{
    // What the world holds at a restart is in the recording already (its base file): bound as a loaded
    // session, every unit would be new to the recording and its next frame would add the world again.
    struct NotLoadedWhileBinding {
        // The state is changed for as long as the guard lives, which is to the end of the
        // function, and so covers each binding below; without a current session it does nothing.
        Session* s = CurrentSession();
        std::uint32_t state = s ? s->state : 0;
        NotLoadedWhileBinding() { if (s) s->state = Session::kStateConstructed; }
        ~NotLoadedWhileBinding() { if (s) s->state = state; }
    } guard;
    m_tracker.Reset(8);
    gameTime.Bind(&m_tracker, mask, kWordGameTime);
    timeCompression.Bind(&m_tracker, mask, kWordCompression);
    m_units.Tracker().SetParent(&m_tracker, mask, kWordUnits);
    m_units.ResetTracking(mask);
    m_networks.Tracker().SetParent(&m_tracker, mask, kWordNetworks);
    m_networks.ResetTracking(mask);
    m_sides.SetChangeTracking(mask);
    // What the load scheduled is the base file's: its playback loads it again, so frames start here.
    m_events.RestartRecords();
    m_startFlag = 1;
}

void Arena::ForgetUnit(const Unit& unit)
{
    if (m_destroying) return;
    m_cull.Invalidate();
    m_jamming.Invalidate();
    Unit* next = IDListOf<Unit>::Next(&unit);
    if (m_moveCursor == &unit) m_moveCursor = next;
    if (m_engageCursor == &unit) m_engageCursor = next;
    if (m_partnerCursor == &unit) m_partnerCursor = next;
    if (m_outerCursor == &unit) {
        // The pass goes on with the unit after it: the next call moves A on from its predecessor.
        Unit* prev = static_cast<Unit*>(unit.Prev());
        m_outerCursor = prev;
        m_partnerCursor = nullptr;
        if (!prev) m_outerCursor = nullptr;
    }
}

bool Arena::Write(ByteWriter& w)
{
    // Only a saved game carries the two extra clock marks after the time; Read tests the same
    // mode, so both sides must run in matching modes.
    const bool saved = m_session.ioMode == Session::IoMode::ReadingOrSaving;
    m_startDate.Write(w);
    w.u32(m_seed);
    m_random.Write(w, saved);
    w.u32(gameTime);
    if (saved) {
        w.u32(fifteenSecondMark);
        w.u32(lastNetworkPass);
    }
    m_sides.Write(w);
    w.u16(timeCompression != 0 ? timeCompression.Get() : TimeCompression().dialValue);
    const GameFileVariant& files = GameFileVariantInUse();
    if (files.fillWorldIds) files.fillWorldIds(*this);
    const bool idSetsWritten = TheWorldIdSets().Write(w);
    // Cleared before the result is looked at, so the sets are emptied after a failed write too.
    if (files.emptyWorldIdsAfterWrite) TheWorldIdSets().Clear();
    if (!idSetsWritten) return false;
    if (!m_units.Write(w)) return false;
    if (files.dropEmptyNetworks) {
        // The editors store no empty networks (the current one stays: the player's view shows it).
        for (Network* n = m_networks.First(); n;) {
            // Taken before the erase, since n may be gone afterwards.
            Network* next = IDListOf<Network>::Next(n);
            if (n->MemberCount() == 0 && n->GetId() != currentNetworkId) m_networks.Erase(n);
            n = next;
        }
    }
    if (!m_networks.Write(w)) return false;
    w.u16(currentNetworkId);
    if (!m_events.Save(w)) return false;
    // Cursors are stored as ids, with 0 for none, and Read looks them up again once the lists are
    // loaded.
    w.u16(m_moveCursor ? m_moveCursor->GetId() : 0);
    w.u16(m_engageCursor ? m_engageCursor->GetId() : 0);
    w.u16(m_partnerCursor ? m_partnerCursor->GetId() : 0);
    w.u16(m_phase);
    w.u16(m_step_s);
    w.u16(m_pacing_s);
    w.u16(m_networkCursor ? m_networkCursor->GetId() : 0);
    (m_sonar ? *m_sonar : *CreateSonarData()).Write(w);
    w.u8(m_session.aircraftLogistics);
    return w.ok();
}

bool Arena::Read(ByteReader& r, const FormatVersion& fileVersion, std::uint16_t& storedCompression)
{
    const bool saved = m_session.ioMode == Session::IoMode::ReadingOrSaving;
    if (!m_sonar) m_sonar = CreateSonarData();
    RemoveAlarmEvents();
    StartDate start;
    start.Read(r);
    const std::uint32_t seed = r.u32();
    if (!m_random.Read(r, saved, fileVersion, RepeatableRun())) return false;
    const std::uint32_t time = r.u32();
    if (r.ok() && time > kLastLoadableGameTime) {
        r.Fail("game time " + std::to_string(time) + " s too close to the end of the clock's range");
        return false;
    }
    // The fallback lies one whole interval back, so a file without stored marks has a boundary due
    // at its next clock phase.
    std::uint32_t mark = time - 15;
    std::uint32_t networkPass = time;
    if (saved && fileVersion >= FormatVersion(3, 7, 0, 0)) {
        mark = r.u32();
        networkPass = r.u32();
    }
    if (!r.ok() || !m_sides.Read(r)) return false;
    const std::uint16_t compression = r.u16();
    if (!r.ok() || !TheWorldIdSets().Read(r)) return false;
    m_startDate = start;
    m_seed = seed;
    // A scenario, unlike a saved game, starts the generator afresh from its stored seed, so a
    // repeatable run draws the same numbers each time.
    if (!saved && RepeatableRun()) m_random.Seed(seed);
    SetGameTime(time);
    fifteenSecondMark = mark;
    lastNetworkPass = networkPass;
    storedCompression = compression;
    TimeCompression().dialValue = compression;
    m_previousSlot = static_cast<int>((time - compression) % 15);
    m_currentSlot = static_cast<int>(time % 15);
    timeCompression = 0;  // a loaded world waits until the player starts the clock
    TimeCompression().stopped = 1;
    m_jamming.Invalidate();  // the lists read may hold records of units the file does not
    if (!m_units.Read(r) || !RefuseDuplicate(r, DuplicateId(m_units), "units")) return false;
    if (const std::uint16_t group = FindMembershipCycle(m_units.First())) {
        r.Fail("group " + std::to_string(group) + " holds itself through its members");
        return false;
    }
    if (!m_networks.Read(r) || !RefuseDuplicate(r, DuplicateId(m_networks), "networks")) return false;
    for (Network* n = m_networks.First(); n; n = IDListOf<Network>::Next(n))
        if (!RefuseDuplicate(r, DuplicateId(n->Contacts()), "contacts in network " + std::to_string(n->GetId())))
            return false;
    currentNetworkId = r.u16();
    // The file's queue is the game's: the new session's victory timer gives way to a stored one.
    m_events.RemoveUnitEvents(0, Code(EventType::VictoryTimer));
    if (!r.ok() || !m_events.Load(r, fileVersion, !saved)) return false;
    // A file without a stored timer gets a fresh one, except in auto-run mode.
    if (!m_events.FindNext(nullptr, Code(EventType::VictoryTimer)) && !GetSessionSettings().autoRun)
        m_events.Schedule(new VictoryTimerEvent(gameTime + 1), true);
    // The queue may hold alarms of its own; the loader schedules the one alarm afterwards.
    RemoveAlarmEvents();
    const std::uint16_t move = r.u16();
    const std::uint16_t engage = r.u16();
    const std::uint16_t partner = r.u16();
    std::uint16_t phase = r.u16();
    const std::uint16_t step = r.u16();
    const std::uint16_t pacing = r.u16();
    const std::uint16_t networkCursor = r.u16();
    if (!r.ok()) return false;
    if (fileVersion < FormatVersion(2, 1, 5, 0) && phase > 1) ++phase;
    if (phase > kClock) {
        r.Fail("tick phase " + std::to_string(phase) + " out of range");
        return false;
    }
    m_moveCursor = move ? m_units.Find(move) : nullptr;
    m_engageCursor = engage ? m_units.Find(engage) : nullptr;
    m_partnerCursor = partner ? m_units.Find(partner) : nullptr;
    m_phase = static_cast<std::uint8_t>(phase);
    m_step_s = g_editorWorlds ? std::uint16_t{0} : step;
    m_pacing_s = pacing;
    m_networkCursor = networkCursor ? m_networks.Find(networkCursor) : nullptr;
    if (!m_sonar->Read(r, fileVersion)) return false;
    // The byte is read for scenarios too, though only a saved game's value is applied.
    if (fileVersion >= FormatVersion(2, 1, 9, 0)) {
        const std::uint8_t logistics = r.u8();
        if (!r.ok()) return false;
        if (saved) m_session.aircraftLogistics = logistics != 0 ? 1 : 0;
    }
    if (!saved && fileVersion < FormatVersion(3, 9, 0, 0))
        for (Unit* u = m_units.First(); u; u = IDListOf<Unit>::Next(u)) RegisterUnitForVictory(*u);
    return true;
}

void Arena::WriteChangeFrame(ByteWriter& w)
{
    ThreadSafe guard(m_session.WorldLock());
    m_session.ioMode = Session::IoMode::WritingChanges;
    m_session.frameRecord = 1;
    w.u32(kFrameMarker);
    gameTime.WriteChange(w);
    w.u32(m_session.replayBackLink);
    m_events.WriteRecords(w);
    w.u32(kFrameMarker);
    m_sides.RecordChanges(w);
    w.u32(kFrameMarker);
    timeCompression.WriteChange(w);
    // Mounts and attacks hold plain numbers set by the firing and reload code: marked here, once a frame.
    for (Unit* u = m_units.First(); u; u = IDListOf<Unit>::Next(u)) {
        // These marks must be set before m_units.Record, which would otherwise miss the changes.
        u->NoteMountChanges();
        for (PendingAttack* p = u->pendingAttacks.First(); p; p = IDListOf<PendingAttack>::Next(p)) p->NoteChanges();
        for (ActualAttack* a = u->actualAttacks.First(); a; a = IDListOf<ActualAttack>::Next(a)) a->NoteChanges();
    }
    m_units.Record(w);
    w.u32(kFrameMarker);
    m_networks.Record(w);
    w.u32(kFrameEndMarker);
    // Cleared only once all parts are recorded, so the next frame starts from here. Only the
    // replay channel is cleared; the clients' marks are kept on a channel of their own.
    m_tracker.Clear(MemberChangeTracker::kReplayChannel);
    m_session.frameRecord = 0;
    m_session.ioMode = Session::IoMode::Idle;
}

namespace {
// A read that ran short keeps the reader's own failure; a wrong value gets a reason naming the
// place where the frame lost step.
bool Marker(ByteReader& r, std::uint32_t expected, const char* where)
{
    const std::uint32_t value = r.u32();
    if (!r.ok()) return false;
    if (value != expected) {
        r.Fail(std::string("replay frame: bad marker ") + where);
        return false;
    }
    return true;
}
}  // namespace

bool Arena::ReadChangeFrame(ByteReader& r, bool forward, const FormatVersion& fileVersion, std::uint32_t& backLink)
{
    if (m_phase != 0) return false;
    ThreadSafe guard(m_session.WorldLock());
    // Puts the mode back to idle on whichever return is taken, including those for damaged frames.
    struct Mode {
        Session& s;
        explicit Mode(Session& session) : s(session) { s.ioMode = Session::IoMode::WritingChanges; }
        ~Mode() { s.ioMode = Session::IoMode::Idle; }
    } mode(m_session);
    if (!Marker(r, kFrameMarker, "at the frame start")) return false;
    const std::uint32_t newTime = r.u32();
    const std::uint32_t oldTime = r.u32();
    backLink = r.u32();
    if (!r.ok()) return false;
    // The frame holds the time pair as new, then old; going backwards takes the old one, and the
    // calendar follows.
    SetGameTime(forward ? newTime : oldTime);
    if (!m_events.ReadFrameRecords(r, forward, fileVersion)) return false;
    if (!Marker(r, kFrameMarker, "before the side changes")) return false;
    if (m_sides.PlaybackChanges(r, forward) < 0 || !r.ok()) return false;
    if (!Marker(r, kFrameMarker, "before the unit changes")) return false;
    timeCompression.ReadChange(r, forward);
    // A frame played either way may give jamming lists records of units no longer (or not yet) there.
    m_jamming.Invalidate();
    if (!r.ok() || !m_units.Playback(r, forward)) return false;
    if (!Marker(r, kFrameMarker, "before the network changes")) return false;
    if (!m_networks.Playback(r, forward)) return false;
    if (!Marker(r, kFrameEndMarker, "at the frame end")) return false;
    RefreshView(1);
    return true;
}

void Arena::PrepareForPlayback()
{
    // ReadChangeFrame refuses to work in any other phase.
    m_phase = kMovement;
    m_playback = 1;
    m_recording = 0;
    m_jamming.Invalidate();
    BindChangeTracking(0);
}

namespace {
ServerPacing g_serverPacing;
}

// Keeps its own copy of the hooks for the whole program; PhasePacing calls only those that are not
// null.
void SetServerPacing(const ServerPacing& pacing) { g_serverPacing = pacing; }
const ServerPacing& GetServerPacing() { return g_serverPacing; }
