// Recording a running world and watching it again: every frame played forwards or backwards gives the
// world the recorded state (its queued events in their order), over unit removals and insertions,
// jamming records rebuilt and dropped, events of one time handled and taken out, compression changes
// and a mid-run save; seeking; recordings that start from recordings; refused recordings.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Arena/GameFile.h"
#include "Arena/MainLoop.h"
#include "Arena/TimeCompression.h"
#include "Arena/RepeatableRun.h"
#include "Arena/ReplayRecorder.h"
#include "Arena/ScenarioHeader.h"
#include "Arena/Session.h"
#include "Arena/VcrFileSource.h"
#include "Event/MessageEvents.h"
#include "Event/UnitFateEvents.h"
#include "sensors/ECMRec.h"
#include "support/ScenarioFixtureTest.h"
#include "support/TempFolder.h"
#include "support/UICallLog.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace {
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/// A unit whose recorded members move every step, each in its own way.
class ChangingUnit : public testunit::TestUnit {
public:
    using TestUnit::TestUnit;
    void UpdateMovement(std::uint32_t seconds) override
    {
        fuelCommitted = fuelCommitted + seconds * GetId();
        speedPercent = static_cast<std::uint8_t>((speedPercent + 7) % 100);
        if (++m_steps % 3 == 0) flags2 = flags2 ^ 0x10u;
        navigationFlags = navigationFlags + 1;
        // A jammer's record rebuilt every step, as the sensing step rebuilds it, and gone every fourth:
        // the frame holds the old one removed and a new one of the same id.
        if (ECMRec* old = ecmList.Find(kJammer)) ecmList.Erase(old);
        if (m_steps % 4 != 0) {
            auto e = std::make_unique<ECMRec>(kJammer);
            e->SetLevel(0x1, static_cast<std::int16_t>(-100 - static_cast<int>(m_steps % 50)));
            ecmList.Insert(std::move(e));
        }
    }
    static constexpr std::uint16_t kJammer = 99;

private:
    std::uint32_t m_steps = 0;
};

/// The recorded state: clock, compression, every unit's full record, the queued events in queue order.
std::string Snapshot(Session& s)
{
    ByteWriter w;
    w.u32(s.arena->GameTime());
    w.u16(s.arena->GetTimeCompression());
    for (Unit* u = s.arena->Units().First(); u; u = IDListOf<Unit>::Next(u)) u->Write(w);
    EXPECT_TRUE(s.arena->Events().Save(w));
    return w.Data();
}

class ReplayTest : public ScenarioFileTest {
protected:
    void RegisterUnits() override
    {
        for (char c : {'S', 'U'}) RegisterUnitClass(c, [c] { return std::make_unique<ChangingUnit>(c); });
    }

    /// Plays the fixture for `until` game seconds with recording on: unit 1 destroyed at 30 (deleted a
    /// minute later), unit 7 added at 45, compression 15 then 5 from 75, a save at `saveAt` (0: none).
    /// Keeps the state after the load and after every frame, and every frame's bytes.
    void Record(std::uint32_t until, std::uint32_t saveAt = 0)
    {
        settings.autoRun = true;
        settings.autoRunOutputDir = dir.Dir();
        settings.replayRecording = true;
        SetSessionSettings(settings);
        ASSERT_TRUE(LoadScenarioFile(scenario)) << (errors.empty() ? "" : errors.back());
        Session* s = CurrentSession();
        vcrPath = s->replayPath;
        states = {Snapshot(*s)};
        frames.clear();
        frameTimes.clear();
        Arena& world = *s->arena;
        auto* destroyed = new UnitDestroyedEvent(1, 1);
        destroyed->SetTime(30);
        world.Events().Schedule(destroyed, true);
        // Events of one time: three handled in one frame, and the middle one of three later ones
        // taken out; stepped back, each returns to its place among its time.
        const auto note = [&](const char* text, std::uint32_t at) {
            auto* e = new NotificationMessageEvent(0, text, 0);
            e->SetTime(at);
            world.Events().Schedule(e, true);
            return e;
        };
        for (const char* text : {"first at 60", "second at 60", "third at 60"}) note(text, 60);
        note("first at 900", 900);
        GameEvent* cancelled = note("second at 900", 900);
        note("third at 900", 900);
        world.SetTimeCompression(15);
        bool added = false, saved = false;
        std::uint32_t now = 1000;
        for (int i = 0; i < 5000 && world.GameTime() < until; ++i, now += 1000) {
            const std::uint8_t phase = world.GetPhase();
            s->Cycle(now);
            if (phase == Arena::kReplayFrame && world.LastChangeFrame() != (frames.empty() ? "" : frames.back())) {
                frames.push_back(world.LastChangeFrame());
                frameTimes.push_back(world.GameTime());
                states.push_back(Snapshot(*s));
            }
            if (!added && world.GameTime() >= 45 && world.GetPhase() == Arena::kMovement) {
                auto unit = std::make_unique<ChangingUnit>('U', 7);
                unit->name = "Late";
                world.Units().Insert(std::move(unit));
                added = true;
            }
            if (world.GameTime() >= 75 && world.GetPhase() == Arena::kMovement) world.SetTimeCompression(5);
            if (cancelled && world.GameTime() >= 90 && world.GetPhase() == Arena::kMovement) {
                world.Events().Remove(cancelled, true);
                delete cancelled;
                cancelled = nullptr;
            }
            if (saveAt && !saved && world.GameTime() >= saveAt && world.GetPhase() == Arena::kMovement) {
                ASSERT_TRUE(SaveCurrentGame(dir.Dir() + "Middle.scn"));
                EXPECT_EQ(CurrentScenarioPath(), dir.Dir() + "Middle.SAV");
                saved = true;
            }
        }
        ASSERT_GE(frames.size(), 8u);
        ASSERT_EQ(world.Units().Find(1), nullptr);  // deleted during the run
        settings.replayRecording = false;
        SetSessionSettings(settings);
        CloseCurrentSession();
    }

    /// A new session watching `path`, or null with the reason in `error`.
    Session* Open(const std::string& path)
    {
        NewSession();
        error.clear();
        return CurrentSession()->OpenReplay(path, error) ? CurrentSession() : nullptr;
    }

    /// A recording header by hand: base name and start time.
    static std::string Header(const std::string& base, std::uint32_t start)
    {
        return VcrHeaderBytes("Session", base, true, start);
    }

    std::string vcrPath, error;
    std::vector<std::string> states;  // [0] after the load, [k] after frame k
    std::vector<std::string> frames;
    std::vector<std::uint32_t> frameTimes;
};

TEST_F(ReplayTest, EveryFramePlayedEitherWayRestoresTheRecordedState)
{
    Record(150);
    Session* s = Open(vcrPath);
    ASSERT_NE(s, nullptr) << error;
    EXPECT_EQ(s->state, Session::kStateLoaded);
    EXPECT_EQ(s->playbackMode, Session::PlaybackMode::Paused);
    EXPECT_EQ(Snapshot(*s), states[0]);
    EXPECT_FALSE(s->StepReplay(false));  // nothing before the first frame
    for (std::size_t k = 1; k < states.size(); ++k) {
        ASSERT_TRUE(s->StepReplay(true)) << s->PlaybackError();
        ASSERT_EQ(Snapshot(*s), states[k]) << "forward to frame " << k;
    }
    EXPECT_FALSE(s->StepReplay(true));
    EXPECT_TRUE(s->PlaybackError().empty());
    for (std::size_t k = states.size() - 1; k-- > 0;) {
        ASSERT_TRUE(s->StepReplay(false)) << s->PlaybackError();
        ASSERT_EQ(Snapshot(*s), states[k]) << "back to frame " << k;
    }
    EXPECT_FALSE(s->StepReplay(false));
    ASSERT_TRUE(s->StepReplay(true));
    EXPECT_EQ(Snapshot(*s), states[1]);
    EXPECT_EQ(s->cycle, 0u);  // a replay never ticks
}

TEST_F(ReplayTest, AMidRunSavePlaysBothWays)
{
    Record(150, 60);
    ASSERT_TRUE(std::filesystem::exists(dir.Dir() + "Middle.SAV"));
    // The appended header names the saved game, with its start time.
    const std::string vcr = ReadAll(vcrPath);
    EXPECT_NE(vcr.find("Middle.SAV"), std::string::npos);
    Session* s = Open(vcrPath);
    ASSERT_NE(s, nullptr) << error;
    for (std::size_t k = 1; k < states.size(); ++k) {
        ASSERT_TRUE(s->StepReplay(true)) << s->PlaybackError();
        ASSERT_EQ(Snapshot(*s), states[k]) << "forward to frame " << k;
    }
    for (std::size_t k = states.size() - 1; k-- > 0;) {
        ASSERT_TRUE(s->StepReplay(false)) << s->PlaybackError();
        ASSERT_EQ(Snapshot(*s), states[k]) << "back to frame " << k;
    }
    // The saved game itself loads and carries on from the save.
    ASSERT_TRUE(LoadScenarioFile(dir.Dir() + "Middle.SAV"));
    EXPECT_GE(CurrentSession()->arena->GameTime(), 60u);
}

TEST_F(ReplayTest, SeekLandsOnTheFrameOfTheTimeAskedForEitherWay)
{
    Record(120);
    Session* s = Open(vcrPath);
    ASSERT_NE(s, nullptr) << error;
    s->SeekTo(frameTimes[5]);
    EXPECT_EQ(Snapshot(*s), states[6]);
    EXPECT_EQ(s->playbackMode, Session::PlaybackMode::Paused);
    s->SeekTo(frameTimes[1] + 1);  // backwards: the last frame at or before the time
    EXPECT_EQ(Snapshot(*s), states[2]);
    s->SeekTo(100000);  // past the end: the last frame, paused
    EXPECT_EQ(Snapshot(*s), states.back());
    EXPECT_EQ(s->playbackMode, Session::PlaybackMode::Paused);
    s->SeekTo(0);
    EXPECT_EQ(Snapshot(*s), states[0]);
}

TEST_F(ReplayTest, ARecordingStartingFromARecordingPlaysFromItsStartTime)
{
    Record(120);
    // Frames 4.. again, as a recording whose base is the first one at the time of frame 3.
    const std::size_t from = 3;
    std::string nested = Header(std::filesystem::path(vcrPath).filename().string(), frameTimes[from - 1]);
    std::uint32_t previous = 0;
    for (std::size_t k = from; k < frames.size(); ++k) {
        std::string frame = frames[k];
        for (int b = 0; b < 4; ++b) frame[12 + b] = static_cast<char>(previous >> (8 * b));  // the back link
        previous = static_cast<std::uint32_t>(nested.size());
        nested += frame;
    }
    const std::string path = dir.Write("Nested.VCR", nested);
    Session* s = Open(path);
    ASSERT_NE(s, nullptr) << error;
    EXPECT_EQ(Snapshot(*s), states[from]);
    for (std::size_t k = from + 1; k < states.size(); ++k) {
        ASSERT_TRUE(s->StepReplay(true)) << s->PlaybackError();
        ASSERT_EQ(Snapshot(*s), states[k]);
    }
    for (std::size_t k = states.size() - 1; k-- > from;) {
        ASSERT_TRUE(s->StepReplay(false)) << s->PlaybackError();
        ASSERT_EQ(Snapshot(*s), states[k]);
    }
    EXPECT_FALSE(s->StepReplay(false));  // the outer recording's first frame
}

TEST_F(ReplayTest, CyclesDeepNestingAndBadFilesAreRefusedCleanly)
{
    Record(150);
    dir.Write("Self.VCR", Header("Self.VCR", 15));
    dir.Write("Ping.VCR", Header("Pong.vcr", 15));
    dir.Write("Pong.VCR", Header("PING.VCR", 15));
    std::string inner = std::filesystem::path(vcrPath).filename().string();
    for (int i = 0; i < 6; ++i) {
        const std::string name = "Chain" + std::to_string(i) + ".VCR";
        dir.Write(name, Header(inner, 15));
        inner = name;
    }
    std::string empty(8, '\0');
    std::string old = Header(scenario, 0);
    old[4] = 2;  // 1.0.2.0
    struct Case { const char* file; std::string bytes; const char* message; };
    const std::vector<Case> cases = {
        {"Self.VCR", "", "refers back to itself"},
        {"Ping.VCR", "", "refers back to itself"},
        {"Chain5.VCR", "", "nested too deep"},
        {"Zero.VCR", empty, "Probable Zero-Length VCR file!"},
        {"Old.VCR", old, "VCR Files v1.0.2 and older are broken and cannot be replayed"},
        {"Cut.VCR", ReadAll(vcrPath).substr(0, 20), "Damaged VCR file header"},
        {"Lost.VCR", Header("Gone.SCN", 0), "Cannot open the file the replay starts from"},
        {"Missing.VCR", "", "Cannot open replay file"},
    };
    // A game in play, its clock running, survives every refused recording as it was.
    ASSERT_TRUE(LoadScenarioFile(scenario));
    Session* inPlay = CurrentSession();
    inPlay->arena->SetTimeCompression(15);
    TimeCompression().stopped = 0;
    TimeCompression().dialValue = 15;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (!c.bytes.empty()) dir.Write(c.file, c.bytes);
        errors.clear();
        EXPECT_FALSE(LoadScenarioOrReplay(dir.Dir() + c.file));
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors.back().find(c.message), std::string::npos) << errors.back();
        ASSERT_EQ(CurrentSession(), inPlay);
        ASSERT_NE(inPlay->arena, nullptr);
        EXPECT_NE(inPlay->arena->Units().Find(1), nullptr);
        EXPECT_EQ(inPlay->replayPlayback, 0);
        EXPECT_EQ(CurrentScenarioPath(), scenario);
        EXPECT_EQ(TimeCompression().stopped, 0);
        EXPECT_EQ(TimeCompression().dialValue, 15);
    }
    const std::uint32_t before = inPlay->arena->GameTime();
    std::uint32_t now = 1000;
    for (int i = 0; i < 1000 && inPlay->arena->GameTime() < before + 30; ++i) inPlay->Cycle(now += 1000);
    EXPECT_GE(inPlay->arena->GameTime(), before + 30) << "the game in play runs on";
    // Four levels are fine: the recording replaces the game in play.
    EXPECT_TRUE(LoadScenarioOrReplay(dir.Dir() + "Chain2.VCR")) << (errors.empty() ? "" : errors.back());
    ASSERT_NE(CurrentSession(), nullptr);
    EXPECT_NE(CurrentSession(), inPlay);
    EXPECT_EQ(CurrentSession()->replayPlayback, 1);
    EXPECT_EQ(CurrentScenarioPath(), dir.Dir() + "Chain2.VCR");
}

TEST_F(ReplayTest, TheProgramsLoaderPlaysAnAutomaticRunThroughAndEnds)
{
    Record(150);
    // The recording and its base file (with its tile files) moved to another folder together.
    std::filesystem::create_directories(dir.Path() / "elsewhere");
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        if (entry.is_regular_file() && entry.path().extension() != ".VCR")
            std::filesystem::copy_file(entry.path(), dir.Path() / "elsewhere" / entry.path().filename());
    const std::string copy = dir.Write("elsewhere/Run.VCR", ReadAll(vcrPath));
    std::filesystem::remove(scenario);
    settings.autoRun = true;
    SetSessionSettings(settings);
    UICallLog calls;
    ASSERT_TRUE(LoadScenarioOrReplay(copy)) << (errors.empty() ? "" : errors.back());
    // The viewer chooses whose picture the maps show.
    EXPECT_EQ(calls.Count(UICall::SideWindowOpen), 1u);
    Session* s = CurrentSession();
    EXPECT_EQ(s->playbackMode, Session::PlaybackMode::Fast);
    for (int i = 0; i < 1000 && !s->closing; ++i) s->Cycle(1000 + i);
    EXPECT_TRUE(s->closing);
    EXPECT_EQ(SessionCloseCount().load(), 1u);
}

/// No file of this process grows past `bytes` while it lives: writes beyond fail as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    sighandler_t m_oldHandler;
};

TEST_F(ReplayTest, AFrameThatCannotBeWrittenEndsTheRecordingAtItsLastWholeFrame)
{
    settings.autoRun = true;
    settings.autoRunOutputDir = dir.Dir();
    settings.replayRecording = true;
    SetSessionSettings(settings);
    ASSERT_TRUE(LoadScenarioFile(scenario)) << (errors.empty() ? "" : errors.back());
    Session* s = CurrentSession();
    const std::string path = s->replayPath;
    Arena& world = *s->arena;
    world.SetTimeCompression(15);
    std::uint32_t now = 1000, lastFrameTime = 0;
    std::string lastFrame, lastState;
    const auto cycle = [&] {
        s->Cycle(now += 1000);
        if (s->arena && world.LastChangeFrame() != lastFrame) {
            lastFrame = world.LastChangeFrame();
            lastFrameTime = world.GameTime();
            lastState = Snapshot(*s);
        }
    };
    for (int i = 0; i < 5000 && world.GameTime() < 90; ++i) cycle();
    ASSERT_GT(lastFrameTime, 0u);
    const std::uintmax_t saved = std::filesystem::file_size(path);
    const std::uint32_t savedTime = lastFrameTime;
    const std::string savedState = lastState;
    ResetFailedRepetitions();
    errors.clear();
    {
        // The disk fills: the next frame gets a few bytes in.
        FileSizeLimit full(saved + 8);
        for (int i = 0; i < 5000 && !s->closing && world.GameTime() < 300; ++i) cycle();
    }
    EXPECT_TRUE(s->closing) << "an automatic run is run for its output: it ends";
    EXPECT_EQ(FailedRepetitions(), 1u) << "and fails";
    ResetFailedRepetitions();
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.back().find("Cannot write the recording " + path), std::string::npos) << errors.back();
    EXPECT_EQ(s->replayRecording, 0);
    EXPECT_EQ(std::filesystem::file_size(path), saved) << "the frame written in part is cut off";
    CloseCurrentSession();

    // What was saved plays to its last whole frame, and back.
    settings.replayRecording = false;
    SetSessionSettings(settings);
    Session* r = Open(path);
    ASSERT_NE(r, nullptr) << error;
    int frames = 0;
    while (r->StepReplay(true)) ++frames;
    EXPECT_GT(frames, 2);
    EXPECT_TRUE(r->PlaybackError().empty()) << r->PlaybackError();
    EXPECT_EQ(r->arena->GameTime(), savedTime);
    EXPECT_EQ(Snapshot(*r), savedState);
    while (r->StepReplay(false)) --frames;
    EXPECT_EQ(frames, 0);
    EXPECT_TRUE(r->PlaybackError().empty()) << r->PlaybackError();
}
}  // namespace
