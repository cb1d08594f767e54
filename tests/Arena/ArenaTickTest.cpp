/*
 * Drives World().Tick with a clock the tests hold and checks what its phases do to game time,
 * units, networks, events and saves. LoggingUnit and StepNetwork record what the tick calls on
 * them, and all units of a test share the fixture's log, which keeps the order between them.
 * RunPasses moves the clock on at every call so that pacing never holds, while StepsUntilWaiting
 * and UntilPaced leave the clock alone and show where pacing stops the world. Several tests run
 * one pass first, because a new world's first step is the execution unit.
 */
#include <gtest/gtest.h>

#include <map>

#include "support/UICallLog.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/SaveGame.h"
#include "Event/ProbeEvent.h"
#include "Event/TimeControlEvents.h"
#include "gameui/RefreshView.h"
#include "support/WorldFixture.h"

namespace {
using Log = std::vector<std::string>;

// A unit that logs what the tick asks of it.
class LoggingUnit : public Unit {
public:
    // The log is held by reference, so it must outlive the unit; id and text together tell the
    // units apart in it.
    LoggingUnit(std::uint16_t id, Log& log, char type = ' ') : Unit(id, type), m_log(log) {}
    void UpdateMovement(std::uint32_t s) override
    {
        moved_s.push_back(s);
        m_log.push_back("move " + std::to_string(GetId()));
    }
    void Engage(Unit& o) override { m_log.push_back(std::to_string(GetId()) + " engages " + std::to_string(o.GetId())); }
    void DetectTargets(Unit& o) override { m_log.push_back(std::to_string(GetId()) + " detects " + std::to_string(o.GetId())); }
    std::vector<std::uint32_t> moved_s;

private:
    Log& m_log;
};

// Keeps the seconds of each Step as int, so that a test can compare them with a plain vector of
// numbers. The argument is one byte wide, which is why a long gap has to arrive as 255.
class StepNetwork : public Network {
public:
    explicit StepNetwork(std::uint16_t id) : Network(id) {}
    void Step(std::uint8_t s) override { steps.push_back(s); }
    std::vector<int> steps;
};

class TickTest : public WorldFixture {
protected:
    Log log;
    std::uint32_t now_ms = 100000;

    void SetUp() override
    {
        WorldFixture::SetUp();
        MakeSession();
    }
    // The fields are set before Insert, so the world never holds a half-filled unit. The reference
    // returned is good only as long as the unit stays in the world. The defaults give a unit
    // without flags on network 0 and side 0, which moves but causes no pair calls.
    LoggingUnit& AddUnit(std::uint16_t id, std::uint32_t flags = 0, std::uint16_t net = 0, char type = ' ', std::uint16_t side = 0)
    {
        auto u = std::make_unique<LoggingUnit>(id, log, type);
        u->flags = flags;
        u->networkId = net;
        u->sideId = side;
        return *static_cast<LoggingUnit*>(World().Units().Insert(std::move(u)));
    }
    /// Runs whole passes (phase 0 to 11), the real clock a second further at every call so pacing
    /// never waits. Answers the calls made.
    int RunPasses(int passes)
    {
        int calls = 0;
        for (int p = 0; p < passes; ++p) calls += RunTickPass(now_ms);
        return calls;
    }
    /// Calls Tick with a fixed clock until the world waits in phase 10; answers the steps taken.
    int StepsUntilWaiting()
    {
        int steps = 0;
        // The bound turns a world that never waits into a test failure instead of an endless loop.
        for (int i = 0; i < 1000000; ++i) {
            const std::uint32_t before = World().GameTime();
            const std::uint8_t phase = World().GetPhase();
            World().Tick(now_ms);
            if (World().GameTime() != before) ++steps;
            // Pacing before and after the same tick means that the tick did not get past that
            // phase, so the world is waiting for the clock. A tick that only arrives in pacing
            // does not count.
            if (phase == Arena::kPacing && World().GetPhase() == Arena::kPacing) return steps;
        }
        ADD_FAILURE() << "never waited";
        return steps;
    }
    /// Ticks with a fixed clock until a paced second is reached.
    void UntilPaced()
    {
        for (int i = 0; i < 1000000; ++i)
            if (World().Tick(now_ms)) return;
        ADD_FAILURE() << "no paced second";
    }
};

TEST_F(TickTest, CompressionSixtyRunsFourStepsPerRealSecond)
{
    World().SetTimeCompression(60);
    UntilPaced();  // the first second is already over
    const std::uint32_t start = World().GameTime();
    // 60 game seconds in steps of 15 make 4 steps, after which pacing holds the world until the
    // next real second.
    EXPECT_EQ(StepsUntilWaiting(), 4);
    EXPECT_EQ(World().GameTime(), start + 60);
    // One millisecond short of a full second must release nothing; the single millisecond added
    // afterwards does.
    now_ms += 999;
    EXPECT_EQ(StepsUntilWaiting(), 0);
    now_ms += 1;
    UntilPaced();
    EXPECT_EQ(StepsUntilWaiting(), 4);
    EXPECT_EQ(World().GameTime(), start + 120);
}

TEST_F(TickTest, CompressionEighteenHundredTakesOneHundredTwentyStepsOfFifteen)
{
    World().SetTimeCompression(1800);
    UntilPaced();
    const std::uint32_t start = World().GameTime();
    // 1800 / 15 = 120: higher compression adds steps to the real second and leaves the step length
    // at 15.
    EXPECT_EQ(StepsUntilWaiting(), 120);
    EXPECT_EQ(World().GameTime(), start + 1800);
    EXPECT_EQ(World().Step(), 15);
}

TEST_F(TickTest, CompressionZeroMovesNothingAndPacesOncePerSecond)
{
    LoggingUnit& u = AddUnit(1, Unit::kFlagSenses);
    RunPasses(1);  // the new world's first step is the execution unit; afterwards the stop holds
    // The first pass still moved the unit, so its entries go before the stop is measured.
    u.moved_s.clear();
    const std::uint32_t time = World().GameTime();
    UICallLog screens;
    const auto autosaves = session->autosaveCounter;
    UntilPaced();
    for (int second = 0; second < 3; ++second) {
        EXPECT_EQ(StepsUntilWaiting(), 0);
        // UntilPaced reports a failure if no paced second comes, so each round also shows that
        // real seconds go on being paced while game time stands.
        now_ms += 1000;
        UntilPaced();
    }
    EXPECT_EQ(World().GameTime(), time);
    EXPECT_EQ(World().Step(), 0);
    EXPECT_TRUE(u.moved_s.empty());
    EXPECT_EQ(screens.Count(UICall::Refresh), 0u);
    EXPECT_EQ(session->autosaveCounter, autosaves);
}

TEST_F(TickTest, AWorldWithoutUnitsRunsOnePhasePerCall)
{
    World().SetTimeCompression(15);
    // One call per phase, but the side pass takes two without sides (start, then close).
    EXPECT_EQ(RunPasses(1), 13);
    // 3 x 13 = 39, so every later pass costs the same as the first.
    EXPECT_EQ(RunPasses(3), 39);
}

TEST_F(TickTest, SetTimeCompressionZeroGivesStepZeroAtTheNextTick)
{
    World().SetTimeCompression(60);
    RunPasses(2);
    EXPECT_EQ(World().Step(), 15);
    // This stop comes through the event queue and not by a direct call, so it needs a pass that
    // handles events before Step() shows 0.
    ScheduleEvent(new SetTimeCompressionEvent(0));
    RunPasses(1);
    EXPECT_EQ(World().Step(), 0);
    const std::uint32_t time = World().GameTime();
    RunPasses(3);
    EXPECT_EQ(World().GameTime(), time);
}

TEST_F(TickTest, AStoppedWorldHandlesOnlyWhatIsDueNow)
{
    World().SetTimeCompression(15);
    RunPasses(2);
    World().SetTimeCompression(0);
    RunPasses(1);
    const std::uint32_t t = World().GameTime();
    Log handled;
    // The stop freezes game time at t, so an event 10 seconds ahead never falls due, however many
    // passes run. It is queued first to show that it does not hold up the one behind it.
    ScheduleEvent(new ProbeEvent("soon", t + 10, 0, 67, &handled));
    ScheduleEvent(new ProbeEvent("now", t, 0, 67, &handled));
    RunPasses(3);
    EXPECT_EQ(handled, Log{"now"});
}

TEST_F(TickTest, FastUpdateAlternatesMovementAndEventsSecondBySecond)
{
    World().SetTimeCompression(15);
    LoggingUnit& u = AddUnit(1);
    u.BeginFastUpdate();
    std::map<std::string, std::size_t> movesWhenHandled;
    for (std::uint32_t t : {2u, 7u}) {
        auto* p = new ProbeEvent("at" + std::to_string(t), t);
        // The handler takes its own copy of the name but refers to the unit and the map, which
        // both live until the passes are over. It has to be in place before the event is
        // scheduled.
        p->handle = [&, name = p->Name()](ProbeEvent&) {
            movesWhenHandled[name] = u.moved_s.size();
            return false;
        };
        ScheduleEvent(p);
    }
    RunPasses(1);
    // Round brackets make fifteen entries of 1 here; the braces further down make a single entry
    // of 15. The event at second 2 therefore sees two moves and the one at second 7 sees seven,
    // although all of it happens in one pass.
    EXPECT_EQ(u.moved_s, std::vector<std::uint32_t>(15, 1));
    EXPECT_EQ(movesWhenHandled["at2"], 2u);
    EXPECT_EQ(movesWhenHandled["at7"], 7u);
    u.EndFastUpdate();
    u.moved_s.clear();
    RunPasses(1);
    EXPECT_EQ(u.moved_s, std::vector<std::uint32_t>{15});
}

TEST_F(TickTest, EngagementClearsAStaleTargetAndEngagesALiveOne)
{
    World().SetTimeCompression(15);
    // No unit 99 exists, so the tick sets this target back to 0. Unit 2 has a living target and
    // engages it once in each of the two passes.
    AddUnit(1).targetId = 99;
    AddUnit(2).targetId = 1;
    RunPasses(2);
    EXPECT_EQ(World().Units().Find(1)->targetId, 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "2 engages 1"), 2);
}

TEST_F(TickTest, PairsByFlagsNetworksWeaponsAndFriendliness)
{
    constexpr std::uint32_t S = Unit::kFlagSenses, D = Unit::kFlagDetectable, M = Unit::kFlagMutual;
    struct Side {
        std::uint32_t flags;
        std::uint16_t net;
        char type;
        std::uint16_t side;
    };
    struct Case {
        const char* what;
        Side a, b;
        bool friends;
        Log calls;
    };
    // Each row lists the calls expected from one pass. Two units that both sense and are
    // detectable give one detect call, while a senser and a mere target give an engage call from
    // the senser, whichever comes first. Type 'W' on one of them turns the detect call of the
    // first row into engage calls both ways. The mutual flag needs the same side or a friendly
    // posture.
    const Case cases[] = {
        {"both sense and are seen", {S | D, 1, ' ', 1}, {S | D, 2, ' ', 2}, false, {"1 detects 2"}},
        {"same network", {S | D, 1, ' ', 1}, {S | D, 1, ' ', 2}, false, {}},
        {"senser and target", {S, 1, ' ', 1}, {D, 2, ' ', 2}, false, {"1 engages 2"}},
        {"target first", {D, 1, ' ', 1}, {S, 2, ' ', 2}, false, {"2 engages 1"}},
        {"two seen units", {D, 1, ' ', 1}, {D, 2, ' ', 2}, false, {}},
        {"mutual, same side", {M, 1, ' ', 1}, {M, 2, ' ', 1}, false, {"1 engages 2"}},
        {"mutual, hostile", {M, 1, ' ', 1}, {M, 2, ' ', 2}, false, {}},
        {"mutual, friendly", {M, 1, ' ', 1}, {M, 2, ' ', 2}, true, {"1 engages 2"}},
        {"no flags", {0, 1, ' ', 1}, {S | D, 2, ' ', 2}, false, {}},
        {"weapon seeks", {S, 1, 'W', 1}, {D, 2, ' ', 2}, false, {"1 engages 2"}},
        {"weapons both ways", {S | D, 1, 'W', 1}, {S | D, 2, ' ', 2}, false, {"1 engages 2", "2 engages 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh session per row frees ids 1 and 2 and drops the sides and posture of the row
        // before.
        MakeSession();
        World().SetTimeCompression(15);
        World().Sides().AddSide(1);
        World().Sides().AddSide(2);
        if (c.friends) World().Sides().SetPosture(1, 2, SideManager::Posture::Friendly);
        log.clear();
        AddUnit(1, c.a.flags, c.a.net, c.a.type, c.a.side);
        AddUnit(2, c.b.flags, c.b.net, c.b.type, c.b.side);
        RunPasses(2);  // the first pass runs at the new world's step
        // Movement is logged in every pass and is not under test here; rfind with position 0 asks
        // whether the text starts with "move".
        log.erase(std::remove_if(log.begin(), log.end(), [](const std::string& s) { return s.rfind("move", 0) == 0; }), log.end());
        // Two passes ran, so the first half of the log is one pass. For "weapons both ways" that
        // is 2 of 4 entries. The size check below catches a second pass that made more or fewer
        // calls.
        Log once(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(log.size() / 2));
        EXPECT_EQ(once, c.calls);
        EXPECT_EQ(log.size(), 2 * c.calls.size());
    }
}

TEST_F(TickTest, EachUnitFallsInOneSlotWindowPerFifteenSeconds)
{
    for (std::uint16_t step : {1, 3, 5, 15}) {
        SCOPED_TRACE(step);
        ResetTimeCompression();
        // Set before MakeSession, because a new world takes its first step from the execution
        // unit.
        TimeCompression().executionUnit_s = step;
        MakeSession();
        World().SetTimeCompression(step);
        std::map<int, int> inWindow;
        std::uint32_t seen = World().GameTime();
        while (World().GameTime() < 30) {
            World().Tick(now_ms += 1000);
            // Sampled only when game time changes; most ticks just move to another phase, and
            // counting those would count the same window again.
            if (World().GameTime() != seen) {
                seen = World().GameTime();
                for (int id = 0; id < 45; ++id) inWindow[id] += World().InSlotWindow(static_cast<std::uint16_t>(id));
            }
        }
        // 30 game seconds hold two periods of 15, hence 2. With a step of 15 both windows must
        // hold every id, while with a step of 1 an id belongs to one window in fifteen.
        for (int id = 0; id < 45; ++id) EXPECT_EQ(inWindow[id], 2) << "unit " << id;
    }
}

TEST_F(TickTest, ShortStepsSpreadEngagementOverFifteenSeconds)
{
    TimeCompression().executionUnit_s = 3;
    MakeSession();
    World().SetTimeCompression(3);
    // Unit 1 aims at unit 2, which joins in the next round of the loop. No tick runs in between,
    // so the target is not cleared as stale.
    for (std::uint16_t id = 1; id <= 30; ++id) AddUnit(id).targetId = id == 1 ? 2 : 1;
    RunPasses(1);
    log.clear();
    // Five steps of 3 seconds make one full period, in which each unit must get its turn exactly
    // once. The units have no flags, so the engage calls come from their targets and not from
    // pairs.
    RunPasses(5);  // 15 game seconds
    for (std::uint16_t id = 1; id <= 30; ++id) {
        const std::string engage = std::to_string(id) + " engages " + (id == 1 ? "2" : "1");
        EXPECT_EQ(std::count(log.begin(), log.end(), engage), 1) << engage;
    }
}

TEST_F(TickTest, FifteenSecondMarkCatchesUpOneBoundaryPerTick)
{
    World().SetTimeCompression(15);
    RunPasses(1);
    // Puts the clock far ahead of the mark, which then has to catch up by 15 in each pass instead
    // of jumping.
    World().SetGameTime(100);
    std::vector<std::uint32_t> marks;
    std::vector<int> flags;
    for (int i = 0; i < 8; ++i) {
        RunPasses(1);
        marks.push_back(World().FifteenSecondMark());
        flags.push_back(session->fifteenSecondFlag);
    }
    EXPECT_EQ(marks, (std::vector<std::uint32_t>{30, 45, 60, 75, 90, 105, 120, 135}));
    EXPECT_EQ(flags, (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1}));
    // One-second steps: the mark still moves 15 per tick, so it catches up and then keeps the beat.
    World().SetTimeCompression(1);
    flags.clear();
    for (int i = 0; i < 20; ++i) {
        RunPasses(1);
        flags.push_back(session->fifteenSecondFlag);
    }
    // Seven of the twenty passes raise the flag, so the mark goes from 135 to 135 + 7 x 15 = 240.
    // Six of them catch up, and thirteen quiet passes follow before the next boundary.
    EXPECT_EQ(flags, (std::vector<int>{1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(World().FifteenSecondMark(), 240u);
}

TEST_F(TickTest, NetworksStepWithSecondsHeldAt255AndEmptyOnesGo)
{
    World().SetTimeCompression(15);
    auto* kept = static_cast<StepNetwork*>(World().Networks().Insert(std::make_unique<StepNetwork>(3)));
    kept->AddMember(1);
    World().Networks().Insert(std::make_unique<StepNetwork>(4));                                   // empty
    auto* current = static_cast<StepNetwork*>(World().Networks().Insert(std::make_unique<StepNetwork>(5)));  // empty, shown
    // Being the current network is what keeps number 5 in the world although it has no members,
    // unlike number 4.
    World().SetCurrentNetworkId(5);
    World().SetGameTime(300);
    RunPasses(1);
    EXPECT_EQ(kept->steps, std::vector<int>{255});  // 300 s since the last pass, not 300 mod 256
    EXPECT_EQ(current->steps, std::vector<int>{255});
    RunPasses(1);
    EXPECT_EQ(World().Networks().Find(4), nullptr);  // its DeleteNetworkEvent ran in the next phase 1
    // The 45 seconds cut off by the limit of 255 are not made up: this pass gives 15, not 60.
    EXPECT_EQ(kept->steps.back(), 15);
    EXPECT_NE(World().Networks().Find(5), nullptr);
}

TEST_F(TickTest, AFailingPendingSaveIsReportedOnceAndDropped)
{
    std::vector<std::string> paths;
    bool succeed = false;
    // The writer refers to local variables, so it is taken out again at the end of the test,
    // before they are gone.
    SetSaveGameWriter([&](const std::string& p) {
        paths.push_back(p);
        return succeed;
    });
    World().RequestSave("/nowhere/x.SAV");
    // Three passes but a single path: the request is dropped at the first failure and not tried
    // again.
    RunPasses(3);
    EXPECT_EQ(paths, std::vector<std::string>{"/nowhere/x.SAV"});
    EXPECT_EQ(std::count(errors.begin(), errors.end(), "Save attempt failed, HD full or Session name invalid as file name"), 1);
    EXPECT_TRUE(World().PendingSavePath().empty());
    succeed = true;
    errors.clear();
    World().RequestSave("ok.SAV");
    RunPasses(1);
    EXPECT_TRUE(errors.empty());
    SetSaveGameWriter({});
}

TEST_F(TickTest, ClockResetShiftsTheQueueBack)
{
    World().SetTimeCompression(15);
    RunPasses(6);  // game time 75 (the first pass adds the initial step too)
    const std::uint32_t t = World().GameTime();
    // The reset takes t off the clock and off the waiting events alike, so this one is still 500
    // seconds away afterwards.
    ScheduleEvent(new ProbeEvent("later", t + 500));
    ScheduleEvent(new ProbeEvent("now", 0));
    World().RequestClockReset();
    while (World().GetPhase() != Arena::kClock) World().Tick(now_ms += 1000);
    // The loop above ends on reaching the clock phase, so the reset is seen before another step is
    // added.
    EXPECT_EQ(World().GameTime(), 0u);
    EXPECT_EQ(World().FifteenSecondMark(), 0u);
    EXPECT_EQ(World().CurrentDate().Value(), GameDateTime().Set(World().GetStartDate()));
    ASSERT_EQ(World().Events().Count(), 1u);  // the time-0 probe ran in phase 1
    EXPECT_EQ(World().Events().First()->GetTime(), 500u);
}

TEST_F(TickTest, DeletingAUnitUnderTheCursorsKeepsThePassGoing)
{
    World().SetTimeCompression(15);
    // Each unit gets its own id as network, since units of one network would form no calls.
    for (std::uint16_t id = 1; id <= 4; ++id) AddUnit(id, Unit::kFlagSenses | Unit::kFlagDetectable, id);
    World().SetPiecesPerCall(1);  // a unit (a pair) a call: the cursors stop between units
    RunPasses(1);
    log.clear();
    World().Tick(now_ms += 1000);  // phase 0 moved unit 1; the cursor is on unit 2
    World().Units().Erase(World().Units().Find(2));
    // Continues the pass that was cut off in phase 0, so units 1, 3 and 4 must each show one move
    // in total, none skipped and none repeated.
    RunPasses(1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "move 2"), 0);
    for (const char* moved : {"move 1", "move 3", "move 4"}) EXPECT_EQ(std::count(log.begin(), log.end(), moved), 1) << moved;
    // Pairs continue after deleting the outer unit in the middle of phase 3.
    while (World().GetPhase() != Arena::kPairs) World().Tick(now_ms += 1000);
    // One pair per call, so the pair loop stands in the middle of unit 1's partners when that unit
    // is erased.
    World().Tick(now_ms += 1000);
    World().Units().Erase(World().Units().Find(1));
    // Nothing is compared after this; the check is that both passes still come to an end.
    RunPasses(2);
}
}  // namespace
