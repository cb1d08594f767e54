/*
 * Drives a session through its Cycle calls with a hand-fed millisecond clock and checks what
 * happens to the world it owns. NewSession installs a program-wide current session that
 * CloseCurrentSession deletes, while MakeSession fills the fixture's own `session`. Closing takes
 * two steps: the `closing` flag goes up, then a cycle drops the arena, after which World() must
 * not be used. Other tests cover published events, output file names, weather steps, seeding, map
 * bounds and playback from a scripted frame source.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "support/UICallLog.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/RepeatableRun.h"
#include "Arena/ReplayFrameSource.h"
#include "Event/TimeControlEvents.h"
#include "gameui/ResetScenarioUI.h"
#include "navigation/Navigator.h"
#include "support/TempFolder.h"
#include "support/WorldFixture.h"
#include "zephlib/IPublisher.h"

namespace {
class SessionTest : public WorldFixture {
protected:
    void TearDown() override
    {
        // The fixture owns `session`, so only a different current session, one left behind by
        // NewSession, is closed here.
        if (CurrentSession() && CurrentSession() != session.get()) CloseCurrentSession();
        WorldFixture::TearDown();
    }
    /// Cycles the current session with a clock a second further each time, at most `limit` times or
    /// until `done` holds.
    template <class Done>
    bool CycleUntil(Done done, int limit = 100000)
    {
        // `done` is asked before each cycle, so a condition that already holds costs no cycle. The
        // clock moves before the call: the first cycle of a test sees 51000.
        for (int i = 0; i < limit && !done(); ++i) CurrentSession()->Cycle(m_now += 1000);
        return done();
    }
    // Milliseconds. It carries on from one CycleUntil or direct Cycle call to the next, so the
    // session does not see time run backwards.
    std::uint32_t m_now = 50000;
};

TEST_F(SessionTest, TimesUpClosesTheWorldAndTheMainLoopDeletesTheSession)
{
    ASSERT_EQ(NewSession(), 0);
    Session* s = CurrentSession();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->arena->Events().Count(), 1u);  // the victory timer
    s->arena->SetTimeCompression(15);
    ScheduleEvent(new TimesUpEvent(60));
    EXPECT_EQ(SessionCloseCount(), 0u);
    // Waits for the arena to go, not merely for the flag. `s` itself stays valid until
    // CloseCurrentSession deletes it.
    ASSERT_TRUE(CycleUntil([&] { return s->arena == nullptr; }));
    EXPECT_EQ(s->closing, 1);
    EXPECT_EQ(SessionCloseCount(), 1u);
    EXPECT_GT(s->cycle, 0u);
    s->Cycle(m_now);  // a closed session cycles harmlessly until it goes
    EXPECT_EQ(SessionCloseCount(), 1u);
    // Created only now, so it counts just the screen calls made by the close.
    UICallLog screens;
    CloseCurrentSession();
    EXPECT_EQ(CurrentSession(), nullptr);
    EXPECT_EQ(SessionCloseCount(), 0u);
    EXPECT_EQ(screens.Count(UICall::ResetScenario), 1u);
}

TEST_F(SessionTest, NewSessionReplacesTheCurrentOne)
{
    NewSession();
    Session* first = CurrentSession();
    // The name serves as a marker: the second session must show the default name again. Comparing
    // addresses would prove little, as a new object may reuse the old one's memory.
    first->name = "first";
    NewSession();
    EXPECT_NE(CurrentSession(), nullptr);
    EXPECT_EQ(CurrentSession()->name.Get(), "Session");
}

TEST_F(SessionTest, PublishedEventsAreHandledByTheTickAndDamagedOnesQueueNothing)
{
    std::mutex lock;
    std::vector<std::string> seen;
    // The handler can run on a thread other than the test's, hence the lock around `seen`.
    SetErrorHandler([&](const std::string& t) {
        std::lock_guard g(lock);
        seen.push_back(t);
    });
    MakeSession();
    World().SetTimeCompression(15);
    ByteWriter damaged;
    // Announces two events but holds one whole event and then a type byte of 65, which names none.
    // The good first event must be dropped along with the bad one.
    damaged.u16(2);
    TimesUpEvent(0).Write(damaged);
    damaged.u8(65);
    ByteWriter good;
    good.u16(1);
    TimesUpEvent(0).Write(good);
    std::thread publisher([&] {
        IPublisher* channel = IPublisher::Create("PublishOrvanelEvents");
        channel->Publish(0x1000002, damaged.Data().data(), static_cast<std::uint32_t>(damaged.Size()), kNotSequenced);
        channel->Publish(0x1000002, good.Data().data(), static_cast<std::uint32_t>(good.Size()), kNotSequenced);
    });
    publisher.join();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Delivery is asynchronous, so the test polls; the deadline turns a lost message into a
    // failure instead of a hang.
    while (World().Events().IntakeCount() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(World().Events().IntakeCount(), 1u);  // the damaged list came first and left nothing
    {
        std::lock_guard g(lock);
        EXPECT_NE(std::find(seen.begin(), seen.end(), "Attempted to create an event of unknown type: 65\n"), seen.end());
    }
    EXPECT_EQ(session->closing, 0);
    // Merged by the next event phase, handled by the event phase after at the latest.
    int eventPhases = 0;
    // The arena is tested before World() is called in the body, because a cycle may tear the world
    // down. The bound of three phases ends the loop if the event is never handled.
    while (session->arena && session->closing == 0 && eventPhases < 3) {
        if (World().GetPhase() == Arena::kEvents) ++eventPhases;
        session->Cycle(m_now += 1000);
    }
    EXPECT_EQ(session->closing, 1);
    EXPECT_LE(eventPhases, 2);
    // The handler refers to locals of this test, so it has to be removed before they go.
    SetErrorHandler({});
}

TEST_F(SessionTest, OutputFilesAreNumberedInTheScenarioFolder)
{
    TempFolder dir("session");
    dir.Write("Session.001.VCR", "x");
    dir.Write("session.002.vcr", "x");  // taken in any letter case
    settings.scenarioDir = dir.Path().string();
    settings.sonarLogMode = 2;
    MakeSession(true);
    // Each kind of file has its own numbering: recordings 001 and 002 exist, so the next is 003,
    // while the autosave and the sonar log start at 001.
    EXPECT_EQ(session->replayPath, dir.Dir() + "Session.003.VCR");
    EXPECT_EQ(session->autosavePath, dir.Dir() + "Session.001-AUTO.SAV");
    EXPECT_EQ(session->sonarLogPath, dir.Dir() + "Session.001-SonarLog.txt");
    EXPECT_EQ(session->replayRecording, 1);

    settings.autoRun = true;
    settings.autoRunOutputDir = dir.File("runs");
    settings.sonarLogMode = 0;
    MakeSession(false);
    EXPECT_EQ(session->autosavePath, dir.File("runs") + "/Session.001-AUTO.SAV");
    EXPECT_TRUE(session->replayPath.empty());
    EXPECT_TRUE(session->sonarLogPath.empty());
}

TEST_F(SessionTest, SessionNamesBecomeFileNamesAndLongPathsAreReportedNotCut)
{
    TempFolder dir("names");
    settings.scenarioDir = dir.Dir();
    settings.defaultSessionName = "../up/a:b*c";
    MakeSession(true);
    // The slashes, colon and asterisk turn into underscores, and dots within a longer name stay. A
    // name of just two dots would mean the parent folder, so there the dots are replaced too.
    EXPECT_EQ(session->replayPath, dir.Dir() + ".._up_a_b_c.001.VCR");
    EXPECT_EQ(FileNameSafe(".."), "__");
    EXPECT_EQ(FileNameSafe("Red Fleet (2)-b.x"), "Red Fleet (2)-b.x");

    settings.defaultSessionName = "Session";
    // 240 more letters make the paths too long. Both stay empty, with one error each, rather than
    // being shortened to some other file's name.
    settings.scenarioDir = dir.Dir() + std::string(240, 'd');
    errors.clear();
    MakeSession(true);
    EXPECT_TRUE(session->replayPath.empty());
    EXPECT_TRUE(session->autosavePath.empty());
    EXPECT_EQ(errors.size(), 2u);
}

TEST_F(SessionTest, TheWeatherStepsEveryCycleWithTheAlarmsFlag)
{
    // Records the flag passed to each update. It writes through a pointer to the test's vector
    // because the session takes ownership of the weather object.
    struct CountingWeather : Weather {
        std::vector<int>* updates;
        bool Read(ByteReader&) override { return true; }
        void Update(std::int32_t due) override { updates->push_back(due); }
        WeatherSample GetWeather(const LatLonPoint&) const override { return {}; }
        void DrawWindOverlay(const Q7Rect&) const override {}
        void DrawSecondOverlay(const Q7Rect&) const override {}
        void DrawThirdOverlay(const Q7Rect&) const override {}
    };
    MakeSession();
    std::vector<int> updates;
    auto w = std::make_unique<CountingWeather>();
    w->updates = &updates;
    session->weather.weather = std::move(w);
    World().SetTimeCompression(900);
    ScheduleAlarmEvent();
    // The planner is no longer stepped once a cycle: the tick opens with its slice, which with nothing
    // queued is one look.
    std::uint8_t previous = Arena::kClock;
    std::uint32_t ticks = 0;
    // Stops once the alarm has raised the flag twice. Ticks are counted on first seeing the
    // movement phase, so several cycles within one tick count once.
    ASSERT_TRUE(CycleUntil([&] {
        if (std::count(updates.begin(), updates.end(), 1) >= 2) return true;
        if (World().GetPhase() == Arena::kMovement && previous != Arena::kMovement) ++ticks;  // the next cycle opens a tick
        previous = World().GetPhase();
        return false;
    }));
    const std::size_t cycles = updates.size();
    EXPECT_GT(cycles, 2u);
    EXPECT_EQ(session->navigator->Steps(), ticks);
    EXPECT_LT(ticks, cycles);
    EXPECT_EQ(session->weather.updateDue, 0);
}

TEST_F(SessionTest, AGivenSeedSeedsTheWorldAndEndsTheRepeatableRun)
{
    SetRepeatableRun(true);
    settings.randomSeed = 1234;
    MakeSession();
    EXPECT_EQ(World().Seed(), 1234u);
    EXPECT_FALSE(RepeatableRun());
    RandomGen reference;
    reference.Seed(1234);
    const std::uint32_t first = reference.NextRaw();
    // Multiplying by 100 and keeping the top 32 bits maps a raw value to 0 to 99: 0x80000000 gives
    // 50. The match also needs nothing to have drawn a number since the world was seeded.
    EXPECT_EQ(RandomRoll(100), static_cast<std::uint16_t>((static_cast<std::uint64_t>(first) * 100) >> 32));
    EXPECT_EQ(RandomRoll(0), 0);
    for (int i = 0; i < 1000; ++i) EXPECT_LT(RandomRoll(100), 100);
}

TEST_F(SessionTest, IsMapLoadedNeedsASessionWithMapBounds)
{
    EXPECT_FALSE(IsMapLoaded());
    MakeSession();
    EXPECT_FALSE(IsMapLoaded());
    session->map = std::make_unique<Map>(Q7Rect(10, 0, 0, 10), 1, LatLonPoint(0, 0));
    EXPECT_TRUE(IsMapLoaded());
    // A map section that fails to load leaves the boundary all zero: not a loaded map.
    session->map = std::make_unique<Map>(Q7Rect(0, 0, 0, 0), 1, LatLonPoint(0, 0));
    EXPECT_FALSE(IsMapLoaded());
}

// A recording of `frames` frames, each 60 game seconds on; reading past the end fails.
class FakeReplay : public ReplayFrameSource {
public:
    explicit FakeReplay(int frames) : m_frames(frames) {}
    bool ReadFrame(Arena& world, bool forward) override
    {
        // A failed read at either end changes neither the position nor the game time.
        if (forward ? m_at >= m_frames : m_at <= 0) return false;
        m_at += forward ? 1 : -1;
        world.SetGameTime(static_cast<std::uint32_t>(m_at * 60));
        ++reads;
        return true;
    }
    int reads = 0;

private:
    int m_frames;
    int m_at = 0;
};

TEST_F(SessionTest, PlaybackReadsFramesByModeAndStopsAtTheEnd)
{
    MakeSession();
    auto replay = std::make_unique<FakeReplay>(5);
    // Taken before the move, so the read count stays visible once the session owns the source.
    FakeReplay& frames = *replay;
    session->playback = std::move(replay);
    session->replayPlayback = 1;
    World().SetTimeCompression(15);

    session->playbackMode = Session::PlaybackMode::Seek;
    session->seekTarget = 180;
    // One cycle reads as many frames as the seek needs: 60, 120, 180, then it pauses.
    session->Cycle(1000);
    EXPECT_EQ(World().GameTime(), 180u);
    EXPECT_EQ(session->playbackMode, Session::PlaybackMode::Paused);

    session->playbackMode = Session::PlaybackMode::Play;
    session->Cycle(1500);  // under a second since the seek
    EXPECT_EQ(frames.reads, 3);
    session->Cycle(2000);
    EXPECT_EQ(frames.reads, 4);

    session->playbackMode = Session::PlaybackMode::Fast;
    // Fast mode does not wait for a second to pass: the fifth frame, at 300, is read within two
    // milliseconds of the fourth.
    session->Cycle(2001);
    session->Cycle(2002);  // past the last frame
    EXPECT_EQ(World().GameTime(), 300u);
    EXPECT_EQ(session->playbackMode, Session::PlaybackMode::Paused);
    EXPECT_EQ(session->cycle, 0u);  // a replay never ticks

    // Zero means backwards: from 300 the seek goes through 240, 180 and 120 to 60.
    session->playbackDirection = 0;
    session->playbackMode = Session::PlaybackMode::Seek;
    session->seekTarget = 60;
    session->Cycle(3000);
    EXPECT_EQ(World().GameTime(), 60u);
}

TEST_F(SessionTest, ClosingDuringAReplayTearsTheWorldDownAtTheNextCycle)
{
    MakeSession();
    session->playback = std::make_unique<FakeReplay>(3);
    session->replayPlayback = 1;
    session->closing = 1;
    session->Cycle(1000);
    EXPECT_EQ(session->arena, nullptr);
}
}  // namespace
