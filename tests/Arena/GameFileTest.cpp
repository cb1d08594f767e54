/*
 * Takes game files through loading, saving, damage, autosave and replay recording on real files in
 * the test's folder. Most tests load the fixture scenario, which sets up the current session with
 * its arena, and then work on that session through CurrentSession. Settings have to be in place
 * before the load that is to use them. The replay tests record a run by calling Cycle and then
 * read the frames back over a fresh load of the base file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Arena/GameFile.h"
#include "Arena/RepeatableRun.h"
#include "Arena/ReplayRecorder.h"
#include "Arena/VcrFileSource.h"
#include "Arena/SaveGame.h"
#include "Arena/TimeCompression.h"
#include "Arena/Session.h"
#include "Event/TimeControlEvents.h"
#include "MISSION/MissionSettings.h"
#include "common/GameErrors.h"
#include "support/ScenarioFixtureTest.h"
#include "support/TempFolder.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace {
// Binary mode keeps the bytes exact. A file that can't be opened gives an empty string, so two
// missing files would compare equal; check that they exist where that matters.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class GameFileTest : public ScenarioFileTest {
protected:
    /// The fixture loaded in auto-run mode with recording on (output into the test's folder).
    Session* LoadRecording()
    {
        settings.autoRun = true;
        settings.autoRunOutputDir = dir.Dir();
        settings.replayRecording = true;
        // The settings must be handed over before the load, which sets up the recording and its
        // path. A failed load gives null, so callers test the result first.
        SetSessionSettings(settings);
        return LoadScenarioFile(scenario) ? CurrentSession() : nullptr;
    }
};

// Compares the first save with the second and not with the scenario, since a save marks its header
// as a saved game. Anything lost or changed in a load would show as a difference between A.SAV and
// B.SAV.
TEST_F(GameFileTest, LoadSaveLoadSaveGivesEqualBytes)
{
    ASSERT_TRUE(LoadScenarioFile(scenario)) << (errors.empty() ? "" : errors.back());
    Session* s = CurrentSession();
    EXPECT_EQ(s->state, Session::kStateLoaded);
    EXPECT_EQ(s->header.Name(), "Fixture");
    EXPECT_EQ(s->arena->Units().Count(), 1u);
    EXPECT_EQ(s->arena->GetTimeCompression(), 0);  // a loaded game starts stopped
    const std::string a = dir.Dir() + "A.scn";
    ASSERT_TRUE(SaveGame(a));
    ASSERT_TRUE(std::filesystem::exists(dir.Dir() + "A.SAV"));  // the extension becomes .SAV
    ASSERT_TRUE(LoadScenarioFile(dir.Dir() + "A.SAV"));
    EXPECT_TRUE(CurrentSession()->header.IsSavedGame());
    ASSERT_TRUE(SaveGame(dir.Dir() + "B.SAV"));
    EXPECT_EQ(ReadAll(dir.Dir() + "A.SAV"), ReadAll(dir.Dir() + "B.SAV"));
    EXPECT_FALSE(std::filesystem::exists(dir.Dir() + "B.SAV.tmp"));
}

// The clock is stopped in two places, the arena's compression and the shared dial state, and a
// load has to reset both. If the dial still counted as running, the next dial key would queue a
// compression event.
TEST_F(GameFileTest, ALoadLeavesTheClockStoppedForTheNextDialKey)
{
    for (const bool savedGame : {false, true}) {
        SCOPED_TRACE(savedGame ? "saved game" : "scenario");
        std::string path = scenario;
        if (savedGame) {
            ASSERT_TRUE(LoadScenarioFile(scenario));
            path = dir.Dir() + "Running.SAV";
            ASSERT_TRUE(SaveGame(path));
        }
        // The last game ran at 300.
        SelectDialValue(5);
        RequestTimeCompression(false);
        ASSERT_EQ(TimeCompression().stopped, 0);
        ASSERT_TRUE(LoadScenarioFile(path)) << (errors.empty() ? "" : errors.back());
        Arena& world = *CurrentSession()->arena;
        EXPECT_EQ(world.GetTimeCompression(), 0);
        EXPECT_EQ(TimeCompression().stopped, 1);
        // A dial key only chooses the value the clock starts with.
        SelectDialValue(3);
        EXPECT_EQ(world.Events().FindNext(nullptr, Code(EventType::SetTimeCompression)), nullptr);
        EXPECT_EQ(TimeCompression().dialValue, 30);
        ResetTimeCompression();
    }
}

// The editor variant uses the name as given, and the extension decides the kind: .sav gives a
// saved game, .scn or no extension a scenario. Network 6 is added without members to show that it
// is dropped, while network 2 stays.
TEST_F(GameFileTest, TheEditorsWriteTheKindTheNameSaysWithoutEmptyNetworks)
{
    ASSERT_TRUE(LoadScenarioFile(scenario));
    Arena& world = *CurrentSession()->arena;
    EXPECT_NE(world.Networks().Find(2), nullptr);
    EXPECT_EQ(world.Networks().Find(5), nullptr);  // the fixture's empty network was not stored
    world.Networks().Insert(std::make_unique<Network>(6));
    Session* game = CurrentSession();
    SelectGameFileVariant(EditorGameFiles());
    struct Case { const char* name; bool savedGame; };
    for (const Case& c : {Case{"E.sav", true}, Case{"E.scn", false}, Case{"Plain", false}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(SaveGame(dir.Dir() + c.name));  // the name as given
        ASSERT_TRUE(std::filesystem::exists(dir.Dir() + c.name));
        const std::string bytes = ReadAll(dir.Dir() + c.name);
        Session probe;
        ByteReader r(bytes);
        std::string error;
        SetCurrentSession(&probe);
        const bool read = ReadGameFile(probe, r, dir.Dir(), error);
        // The game is made current again before the result is tested, because a failing ASSERT
        // leaves the function and the local probe would be destroyed while still current.
        SetCurrentSession(game);
        ASSERT_TRUE(read) << error;
        EXPECT_EQ(probe.header.IsSavedGame(), c.savedGame);
        EXPECT_EQ(probe.arena->Networks().Find(6), nullptr);
        EXPECT_NE(probe.arena->Networks().Find(2), nullptr);  // a network with members stays
    }
    SelectGameFileVariant(GameGameFiles());
    EXPECT_FALSE(std::filesystem::exists(dir.Dir() + "E.SAV.tmp"));
}

TEST_F(GameFileTest, DifficultySettingsAreListedAfterALoad)
{
    std::vector<std::string> posted;
    SetGameMessageListener([&](const std::string& text) { posted.push_back(text); });
    ASSERT_TRUE(LoadScenarioFile(scenario));
    // The listener holds a reference to the local vector, so it is taken off before that goes out
    // of scope.
    SetGameMessageListener({});
    EXPECT_NE(std::find(posted.begin(), posted.end(),
                        "Difficulty Setting: Full Realism\nDifficulty Setting: Aircraft Logistics Unenforced\n"),
              posted.end());
    Session& s = *CurrentSession();
    struct Case { std::uint16_t realism; bool logistics; const char* text; };
    // The level is a set of bits, each with its own line: 0x10E has four of them set and gives
    // four lines before the logistics one. 0x10 has no line, yet it is not zero, so the full
    // realism line is left out as well.
    const Case cases[] = {
        {0x1, true, "Difficulty Setting: Automatic Datalinks\nDifficulty Setting: Aircraft Logistics Enforced\n"},
        {0x10E, false,
         "Difficulty Setting: Instant Side Identification\nDifficulty Setting: Instant Identification\n"
         "Difficulty Setting: Instant Detection\nDifficulty Setting: Real-Time Enforced\n"
         "Difficulty Setting: Aircraft Logistics Unenforced\n"},
        {0x10, false, "Difficulty Setting: Aircraft Logistics Unenforced\n"},  // no line of its own
    };
    for (const Case& c : cases) {
        s.realismLevel = c.realism;
        s.aircraftLogistics = c.logistics ? 1 : 0;
        EXPECT_EQ(DifficultySettingsText(s), c.text) << c.realism;
    }
    GetMissionRules().patrolRestricted = true;
    GetMissionRules().alternateBombRange = true;
    s.realismLevel = 0;
    EXPECT_EQ(DifficultySettingsText(s),
              "Difficulty Setting: Full Realism\nDifficulty Setting: Aircraft Logistics Unenforced\n"
              "Mission Setting: Restricted Patrols Enabled\nGeneral Setting: Alternate bomb range calculations enabled\n");
    // The mission rules are shared by the whole program, so the two switches must not stay on for
    // later tests.
    ResetMissionRules();
}

// A folder under the temporary name stops the save from creating its file there. The old content
// survives because the target is not touched before the temporary file is written.
TEST_F(GameFileTest, AFailingSaveKeepsTheOldFileAndAnswersFalse)
{
    ASSERT_TRUE(LoadScenarioFile(scenario));
    const std::string target = dir.Dir() + "Keep.SAV";
    std::ofstream(target) << "old";
    std::filesystem::create_directory(target + ".tmp");  // the temporary file cannot be made
    EXPECT_FALSE(SaveGame(target));
    EXPECT_EQ(ReadAll(target), "old");
    EXPECT_FALSE(SaveGame(dir.Dir() + "missing/X.SAV"));
}

TEST_F(GameFileTest, DamagedFilesFailWithTheirSectionsMessage)
{
    const std::string good = ReadAll(scenario);
    // Header: version 8, name 36, length 2, description, flag, signature byte, header byte, 30 reserved.
    struct Case { const char* what; std::string bytes; const char* message; };
    std::string later = good;
    // The version is four two-byte numbers, low byte first, so byte 6 holds the last of them.
    later[6] = 30;  // 3.10.0.30
    std::string longDescription = good;
    // Version and name take 8 and 36 bytes, which puts the length at offset 44. Two 0xFF bytes
    // make it 65535, far over 8096.
    longDescription[44] = static_cast<char>(0xFF);
    longDescription[45] = static_cast<char>(0xFF);
    std::string badEvent = good;
    const std::size_t notice = badEvent.find("Fixture notice");
    ASSERT_NE(notice, std::string::npos);
    badEvent[notice - 13] = 65;  // the notification's type byte becomes a code without a class
    std::vector<Case> cases = {
        {"later version", later, "Scenario Version later than Program Version, aborting load"},
        {"description over 8096", longDescription, "Failed to load Scenario Info!"},
        {"cut in the header", good.substr(0, 60), "Failed to load Scenario Info!"},
        {"cut in the arena", good.substr(0, good.size() - 60), "Failed to load Arena!"},
        {"unknown event code", badEvent, "Failed to load Arena!"},
    };
    // A good game is loaded first, so that each failed load can be shown to leave the same
    // session, arena and path in place.
    ASSERT_TRUE(LoadScenarioFile(scenario));
    Session* inPlay = CurrentSession();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        errors.clear();
        const std::string path = dir.Dir() + "Bad.SCN";
        std::ofstream(path, std::ios::binary) << c.bytes;
        EXPECT_FALSE(LoadScenarioFile(path));
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors.back().find(c.message), std::string::npos) << errors.back();
        EXPECT_EQ(CurrentScenarioPath(), scenario);  // the game in play stays
        ASSERT_EQ(CurrentSession(), inPlay);
        EXPECT_NE(CurrentSession()->arena, nullptr);
    }
    EXPECT_FALSE(LoadScenarioFile(dir.Dir() + "none.SCN"));
}

// With compression 1 the save must be missing up to game time 9 and present by 12. The limit of
// 2000 cycles ends the loops if the clock doesn't move.
TEST_F(GameFileTest, AutosaveEveryTenPacedSecondsAtCompressionOne)
{
    SetAutosaveEnabled(true);
    settings.autoRun = true;
    settings.autoRunOutputDir = dir.Dir();
    SetSessionSettings(settings);
    ASSERT_TRUE(LoadScenarioFile(scenario));
    Session* s = CurrentSession();
    ASSERT_FALSE(s->autosavePath.empty());
    s->arena->SetTimeCompression(1);
    std::uint32_t now = 1000;
    for (int i = 0; i < 2000 && s->arena->GameTime() < 9; ++i, now += 1000) s->Cycle(now);
    EXPECT_FALSE(std::filesystem::exists(s->autosavePath));
    for (int i = 0; i < 2000 && s->arena->GameTime() < 12; ++i, now += 1000) s->Cycle(now);
    EXPECT_TRUE(std::filesystem::exists(s->autosavePath));
}

TEST_F(GameFileTest, VersionGates)
{
    ASSERT_TRUE(LoadScenarioFile(scenario));
    Session& s = *CurrentSession();
    // The logistics byte is read from 2.1.9.0 on and applied only from saved games.
    ByteWriter w;
    s.ioMode = Session::IoMode::ReadingOrSaving;
    // The byte is written as 1 and the field then cleared, so that the 1 found after the read can
    // only come from the stored bytes.
    s.aircraftLogistics = 1;
    ASSERT_TRUE(s.arena->Write(w));
    s.aircraftLogistics = 0;
    s.arena->Units().RemoveAll();  // read back into an empty world: two units of one id are refused
    s.arena->Networks().RemoveAll();
    std::uint16_t stored = 0;
    ByteReader r(w.Data());
    ASSERT_TRUE(s.arena->Read(r, ScenarioHeader::GameFormatVersion(), stored));
    EXPECT_EQ(s.aircraftLogistics.Get(), 1);
    EXPECT_EQ(r.Left(), 0u);
    s.ioMode = Session::IoMode::Idle;
}
}  // namespace

namespace {
// The file size right after the load is taken as the header's length; it must not grow while the
// clock is stopped. The first frame then starts at that offset with its marker, the time 15, the
// previous time 0 and a zero for the missing earlier frame. The last frame ends with four 0xEE
// bytes.
TEST_F(GameFileTest, RecordingWritesAHeaderThenAFramePerTickInWhichTimeMoved)
{
    Session* s = LoadRecording();
    ASSERT_NE(s, nullptr);
    ASSERT_FALSE(s->replayPath.empty());
    const std::size_t header = ReadAll(s->replayPath).size();
    ASSERT_GT(header, 8u);
    std::uint32_t now = 1000;
    for (int i = 0; i < 200; ++i, now += 1000) s->Cycle(now);  // stopped: no frames
    EXPECT_EQ(ReadAll(s->replayPath).size(), header);
    s->arena->SetTimeCompression(15);
    for (int i = 0; i < 200 && s->arena->GameTime() < 45; ++i, now += 1000) s->Cycle(now);
    const std::string vcr = ReadAll(s->replayPath);
    ASSERT_GT(vcr.size(), header);
    ByteReader r(vcr);
    FormatVersion v;
    ASSERT_TRUE(v.Read(r));
    EXPECT_EQ(CheckReplayVersion(v), "");
    // The version just read took 8 bytes of the header; this skips the rest.
    r.bytes(header - 8);
    EXPECT_EQ(r.u32(), kFrameMarker);
    EXPECT_EQ(r.u32(), 15u);  // game time now, at the previous frame
    EXPECT_EQ(r.u32(), 0u);
    EXPECT_EQ(r.u32(), 0u);  // the first frame has no frame before it
    EXPECT_EQ(vcr.substr(vcr.size() - 4), std::string("\xEE\xEE\xEE\xEE", 4));
}

// Versions 1.0.21 to 1.0.23 are accepted and 1.0.24 is too new, so a new replay form needs this
// upper limit moved.
TEST_F(GameFileTest, ReplayVersionsRefusedWithTheirTexts)
{
    EXPECT_EQ(CheckReplayVersion(FormatVersion()), "Probable Zero-Length VCR file!");
    EXPECT_EQ(CheckReplayVersion(FormatVersion(1, 0, 2, 0)), "VCR Files v1.0.2 and older are broken and cannot be replayed");
    EXPECT_EQ(CheckReplayVersion(FormatVersion(1, 0, 24, 0)),
              "Selected VCR File has invalid version or later version than this executable supports");
    EXPECT_EQ(CheckReplayVersion(FormatVersion(1, 0, 23, 0)), "");
    EXPECT_EQ(CheckReplayVersion(FormatVersion(1, 0, 22, 0)), "") << "the form before the air stations' previous state";
    EXPECT_EQ(CheckReplayVersion(FormatVersion(1, 0, 21, 0)), "") << "the form before the tanks' previous state";
}
}  // namespace

namespace {
// The times of the recorded frames are noted while the game runs. Playback must show the same
// times going forward, and going back must pass through them in reverse down to 0.
TEST_F(GameFileTest, ARecordingPlaysForwardAndBackOverItsBaseFile)
{
    Session* s = LoadRecording();
    ASSERT_NE(s, nullptr);
    const std::string vcrPath = s->replayPath;
    s->arena->SetTimeCompression(15);
    std::uint32_t now = 1000;
    std::vector<std::uint32_t> times;
    for (int i = 0; i < 400 && s->arena->GameTime() < 60; ++i, now += 1000) {
        // The phase is read before Cycle, since it tells what the coming call will do.
        const std::uint8_t phase = s->arena->GetPhase();
        s->Cycle(now);
        if (phase == Arena::kReplayFrame && !s->arena->LastChangeFrame().empty()) times.push_back(s->arena->GameTime());
    }
    ASSERT_GE(times.size(), 3u);
    const std::string vcr = ReadAll(vcrPath);

    // Recording is turned off, or loading the base file for playback would start a recording of
    // its own.
    settings.replayRecording = false;
    SetSessionSettings(settings);
    VcrFileSource source;
    std::string error;
    ASSERT_TRUE(source.Open(vcr, error)) << error;
    EXPECT_EQ(source.BaseFile(), scenario);
    ASSERT_TRUE(LoadScenarioFile(source.BaseFile()));
    Arena& world = *CurrentSession()->arena;
    EXPECT_FALSE(source.ReadFrame(world, false));  // nothing before the first frame
    std::vector<std::uint32_t> seen;
    while (source.ReadFrame(world, true)) seen.push_back(world.GameTime());
    EXPECT_EQ(seen, times);
    // Reading backward undoes a frame and lands on the time of the one before it, so the newest
    // time is skipped. With frames at 15, 30 and 45 the steps give 30 and 15, and one more read
    // gives 0, the state before the first frame.
    for (auto it = seen.rbegin() + 1; it != seen.rend(); ++it) {
        ASSERT_TRUE(source.ReadFrame(world, false));
        EXPECT_EQ(world.GameTime(), *it);
    }
    ASSERT_TRUE(source.ReadFrame(world, false));
    EXPECT_EQ(world.GameTime(), 0u);
    EXPECT_FALSE(source.ReadFrame(world, false));
    ASSERT_TRUE(source.ReadFrame(world, true));  // and forward again
    EXPECT_EQ(world.GameTime(), seen.front());

    // A damaged marker pauses playback with a message.
    std::string bad = vcr;
    // The last byte belongs to the end marker of the last frame. Open still succeeds and the
    // earlier frames play, so exactly one frame fewer is shown.
    bad[bad.size() - 1] ^= 0x55;
    VcrFileSource damaged;
    ASSERT_TRUE(damaged.Open(bad, error));
    ASSERT_TRUE(LoadScenarioFile(damaged.BaseFile()));
    int frames = 0;
    while (damaged.ReadFrame(*CurrentSession()->arena, true)) ++frames;
    EXPECT_EQ(frames, static_cast<int>(seen.size()) - 1);
    EXPECT_FALSE(damaged.LastError().empty());
}
}  // namespace
