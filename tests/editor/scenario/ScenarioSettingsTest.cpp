/*
 * Drives the editor's scenario settings and checks what they leave in the current session. Most
 * tests open a dialog, overwrite its numbers, checks or strings, confirm it, and then read the
 * event queue, the calendar or the collected game messages; the sonar and text export tests call
 * their functions directly. The open dialog, the current session, the edited path, the message
 * listener and the game settings are global, so the fixtures put them back after each test. A
 * confirmation acts on the session loaded at that moment, so loading comes first and anything held
 * from an earlier session is fetched again after a load.
 */
#include "editor/scenario/ScenarioSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Arena/EditorBuild.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/GameFile.h"
#include "Arena/GameSettings.h"
#include "Arena/SaveGame.h"
#include "Event/EventTypes.h"
#include "Event/MessageEvents.h"
#include "editor/scenario/ScenarioCreator.h"
#include "common/DialogSpec.h"
#include "common/GameErrors.h"
#include "gameui/DialogWindow.h"
#include "gameui/SideSelection.h"
#include "navigation/PathPoint.h"
#include "sensors/SonarData.h"
#include "support/AnnexTestData.h"
#include "support/MapTestData.h"
#include "support/SampleFixture.h"
#include "support/SampleWorld.h"
#include "support/ScenarioFixtureTest.h"

namespace {

// Binary mode keeps line ends and null bytes as they are on disk, which the exact comparison of
// the text export depends on. A file that can't be opened reads as an empty string.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Loads the fixture's scenario before each test and gathers posted messages, so a test can change
// the world through a dialog and look at both.
class Settings : public ScenarioFileTest {
protected:
    void SetUp() override
    {
        ScenarioFileTest::SetUp();
        SetGameMessageListener([this](const std::string& t) { messages.push_back(t); });
        ASSERT_TRUE(LoadScenarioFile(scenario));
    }
    void TearDown() override
    {
        // Cancels until no dialog is left, because a test may end with one still open, and some
        // open a second before the first is closed.
        while (CancelOpenDialog()) {}
        // The staff note test installs an edited path; it must not be there when the next test
        // makes a note, or that note would hang on a waypoint instead of being queued.
        DeleteEditedPath();
        // The listener captures this fixture, so it has to go before the fixture does.
        SetGameMessageListener(nullptr);
        ResetGameSettings();
        ScenarioFileTest::TearDown();
    }
    Arena& World() { return *CurrentSession()->arena; }
    // Collects every queued end in queue order, passing each found event back to FindNext to
    // continue behind it. Comparing the whole list also proves that there is just one end.
    std::vector<std::uint32_t> EndTimes()
    {
        std::vector<std::uint32_t> t;
        for (GameEvent* e = World().Events().FindNext(nullptr, Code(EventType::TimesUp)); e;
             e = World().Events().FindNext(e, Code(EventType::TimesUp)))
            t.push_back(e->GetTime());
        return t;
    }
    // Without an open dialog this gives an empty list, so a comparison fails cleanly instead of
    // reading through null.
    std::vector<std::int16_t> Numbers() { return OpenDialog() ? OpenDialog()->numbers : std::vector<std::int16_t>{}; }
    // Matches a fragment, so the tests need not repeat whole messages.
    bool Posted(const std::string& text) const
    {
        for (const std::string& m : messages)
            if (m.find(text) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> messages;
};

TEST_F(Settings, DurationReplacesTheEndAndOpensWithTheQueuedOne)
{
    // The loaded scenario may bring its own end, which would fill the dialog; without one it opens
    // with zeros.
    World().Events().RemoveUnitEvents(0, Code(EventType::TimesUp));
    MakeDurationDialog();
    ASSERT_NE(OpenDialog(), nullptr);
    EXPECT_EQ(Numbers(), (std::vector<std::int16_t>{0, 0, 0}));  // none queued
    // Days, hours and minutes: 1, 2, 3 is 86400 + 7200 + 180 = 93780 seconds.
    OpenDialog()->numbers = {1, 2, 3};
    ASSERT_TRUE(ConfirmOpenDialog());
    EXPECT_EQ(EndTimes(), std::vector<std::uint32_t>{86400 + 2 * 3600 + 3 * 60});
    MakeDurationDialog();
    EXPECT_EQ(Numbers(), (std::vector<std::int16_t>{1, 2, 3}));
    OpenDialog()->numbers = {0, 0, 0};
    ASSERT_TRUE(ConfirmOpenDialog());
    EXPECT_EQ(EndTimes(), std::vector<std::uint32_t>{60});  // confirmed twice: one end, at least a minute on
}

TEST_F(Settings, TheCheckedRestartShiftsEventsAndResetsTheCalendar)
{
    Arena& w = World();
    StartDate d = w.GetStartDate();
    w.SetGameTime(500);
    // The world's tick restarts the clock in its pacing phase: run it up to there first.
    std::uint32_t now_ms = 0;
    for (int i = 0; i < 50 && w.GetPhase() != Arena::kPacing; ++i) w.Tick(now_ms += 1000);
    ASSERT_EQ(w.GetPhase(), Arena::kPacing);
    ASSERT_EQ(w.GameTime(), 500u);
    // With 500 seconds elapsed, the restart moves 700 to 200, while 100 would become -400 and is
    // therefore left alone. Both pointers are kept to read the times after the tick.
    auto* later = new StaffNoteEvent(0, 700);
    auto* earlier = new StaffNoteEvent(0, 100);
    w.Events().Schedule(later, true);
    w.Events().Schedule(earlier, true);
    MakeDurationDialog();
    OpenDialog()->checks = {true};
    OpenDialog()->numbers = {0, 1, 0};
    ASSERT_TRUE(ConfirmOpenDialog());
    // The clock is checked only after this tick, since the confirmed restart is carried out by the
    // world's pacing phase and not by the dialog.
    w.Tick(now_ms += 1000);
    EXPECT_EQ(w.GameTime(), 0u);
    EXPECT_EQ(later->GetTime(), 200u);
    EXPECT_EQ(earlier->GetTime(), 100u);  // earlier than the elapsed time: kept, reported
    EXPECT_NE(std::find(errors.begin(), errors.end(), "GameEvent::ResetTime: time is < 0"), errors.end());
    // The hour entered counts from the old start, so the end is queued at 3600 and then shifted
    // with the other events to 3100.
    EXPECT_EQ(EndTimes(), std::vector<std::uint32_t>{3600 - 500});
    EXPECT_EQ(w.CurrentDate().Hour(), d.hour);
    EXPECT_EQ(w.CurrentDate().Minute(), d.minute);
}

TEST_F(Settings, ResetStartDateRefusesImpossibleDatesAndMovesTheCalendar)
{
    Arena& w = World();
    w.SetGameTime(3600);
    ShowResetStartDateDialog();
    ASSERT_NE(OpenDialog(), nullptr);
    const StartDate before = w.GetStartDate();
    // The fields run month, hour, day, minute, year, second. The stored year counts from 1900, so
    // the dialog shows it with 1900 added.
    EXPECT_EQ(Numbers(), (std::vector<std::int16_t>{before.month, before.hour, before.day, before.minute,
                                                    static_cast<std::int16_t>(before.year + 1900), before.second}));
    struct Case { std::vector<std::int16_t> numbers; const char* message; };
    const Case bad[] = {
        {{2, 10, 30, 0, 1996, 0}, "a day its month does not have"},
        {{1, 10, 1, 0, 2155, 0}, "between 1900 and 2154"},
        {{13, 10, 1, 0, 1996, 0}, "month"},
        {{1, 10, 1, 60, 1996, 0}, "23:59:59"},
    };
    for (const Case& c : bad) {
        ShowResetStartDateDialog();
        OpenDialog()->numbers = c.numbers;
        messages.clear();
        // Confirming succeeds even for a refused date; the refusal shows only in the message and
        // the unchanged start date.
        ASSERT_TRUE(ConfirmOpenDialog());
        EXPECT_TRUE(Posted(c.message)) << c.message;
        EXPECT_EQ(w.GetStartDate().year, before.year);
    }
    ShowResetStartDateDialog();
    // 29 February 23:30 plus the 3600 seconds played gives 1 March 00:30. The start date counts
    // months from 1 but the calendar from 0, so March reads as 2 below.
    OpenDialog()->numbers = {2, 23, 29, 30, 1996, 0};  // a leap day
    ASSERT_TRUE(ConfirmOpenDialog());
    EXPECT_EQ(w.GetStartDate().year, 96);
    EXPECT_EQ(w.GetStartDate().day, 29);
    // The calendar is the new start plus the hour already played.
    EXPECT_EQ(w.CurrentDate().Month(), 2);  // 1 March
    EXPECT_EQ(w.CurrentDate().Day(), 1);
    EXPECT_EQ(w.CurrentDate().Hour(), 0);
    EXPECT_EQ(w.CurrentDate().Minute(), 30);
}

TEST_F(Settings, AStaffNoteIsQueuedOrHangsOnTheSelectedWaypoint)
{
    World().Sides().AddSide(3, "Blue");
    World().Sides().SetCurrentSide(World().Sides().Find(3));
    MakeNewStaffNote();
    ASSERT_NE(OpenDialog(), nullptr);
    OpenDialog()->strings.front().text = "Convoy sails";
    OpenDialog()->numbers = {0, 1, 30};
    ASSERT_TRUE(ConfirmOpenDialog());
    // Lists the notes in the world's queue only; notes attached to a waypoint don't appear here.
    const auto notes = [&] {
        std::vector<StaffNoteEvent*> found;
        for (GameEvent* e = World().Events().FindNext(nullptr, Code(EventType::StaffNote)); e;
             e = World().Events().FindNext(e, Code(EventType::StaffNote)))
            found.push_back(static_cast<StaffNoteEvent*>(e));
        return found;
    };
    // Taken after the first note is queued. The scenario may hold notes of its own, so the later
    // check compares counts and the new note is found by its text.
    const std::size_t queued = notes().size();
    StaffNoteEvent* note = nullptr;
    for (StaffNoteEvent* e : notes())
        if (e->Text() == "Convoy sails") note = e;
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->GetTime(), 5400u);
    EXPECT_EQ(note->Text(), "Convoy sails");

    // One point serves as both arguments, which is enough for the dialog to find a selected
    // waypoint.
    auto* point = new PathPoint();
    SetEditedPath(point, point);
    MakeNewStaffNote();
    OpenDialog()->strings.front().text = "At the waypoint";
    ASSERT_TRUE(ConfirmOpenDialog());
    ASSERT_EQ(point->events.Count(), 1u);
    EXPECT_EQ(static_cast<StaffNoteEvent*>(point->events.First())->Text(), "At the waypoint");
    EXPECT_EQ(notes().size(), queued);  // not queued
}

TEST_F(Settings, SonarConditionsWriteTheTablesAndSurviveASave)
{
    SonarData& data = *World().Sonar();
    RandomGen& random = World().Random();
    ASSERT_TRUE(ApplySonarConditions(data, random, 5, 2, 0));  // Arctic, winter, polar latitudes
    const float arctic[5] = {0.0025F, 0.0952F, 0.2352F, 0.7154F, 2.5853F};
    for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(data.Absorption(i), arctic[i]);
    EXPECT_EQ(data.zoneBandFlag, 0);
    EXPECT_DOUBLE_EQ(data.BottomDepth(), -2135.0);
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(ApplySonarConditions(data, random, 5, 2, 0));  // a fresh draw at every OK
        EXPECT_GE(data.ZoneSpacing(), 47);
        EXPECT_LE(data.ZoneSpacing(), 57);
    }
    // The last round leaves ocean 5, season 1 and band 3 in the data; the refusal check and the
    // reload below rely on those values.
    for (int ocean = 0; ocean < 6; ++ocean) {
        ASSERT_TRUE(ApplySonarConditions(data, random, ocean, 1, 3));
        EXPECT_EQ(data.zoneBandFlag, 1) << ocean;  // the Mediterranean band, whatever the ocean
    }
    // Each entry has one value just outside its range: oceans run 0 to 5, seasons 0 to 2, bands 0
    // to 3.
    struct Bad { int o, s, b; };
    for (const Bad& b : {Bad{6, 0, 0}, Bad{0, 3, 0}, Bad{0, 0, 4}, Bad{-1, 0, 0}})
        EXPECT_FALSE(ApplySonarConditions(data, random, b.o, b.s, b.b));
    EXPECT_EQ(data.Ocean(), 5u);  // a refused choice writes nothing

    SelectGameFileVariant(EditorGameFiles());
    ASSERT_TRUE(SaveGame(dir.Dir() + "Sonar.scn"));
    ASSERT_TRUE(LoadScenarioFile(dir.Dir() + "Sonar.scn"));
    // Fetched from the newly loaded session, since the earlier reference belongs to the one that
    // was replaced.
    const SonarData& back = *CurrentSession()->arena->Sonar();
    EXPECT_EQ(back.Ocean(), 5u);
    EXPECT_EQ(back.Season(), 1u);
    EXPECT_EQ(back.ZoneBand(), 3u);
    EXPECT_EQ(back.zoneBandFlag, 1);  // follows the band after a load
}

TEST_F(Settings, TextExportWritesTitleDescriptionAndSides)
{
    Session& s = *CurrentSession();
    s.header.SetDescription("Two fleets meet.");
    const std::string path = dir.Dir() + "Text.sct";
    World().Sides().Sides().RemoveAll();
    ASSERT_TRUE(ExportScenarioText(path));
    // The file ends in one null byte. It is appended as a counted string because a null inside a
    // literal would end the text there.
    EXPECT_EQ(ReadAll(path), s.header.Name() + "\nTwo fleets meet.\n\n" + std::string(1, '\0'));
    World().Sides().AddSide(1, "Blue")->SetBriefing("Hold the strait.");
    World().Sides().AddSide(2, "Red")->SetBriefing("");
    ASSERT_TRUE(ExportScenarioText(path));
    // Each side adds an empty line, its name, its briefing and another empty line. Red's empty
    // briefing still takes up its line, hence the three line ends after the name.
    EXPECT_EQ(ReadAll(path), s.header.Name() + "\nTwo fleets meet.\n\n\nBlue\nHold the strait.\n\n\nRed\n\n\n" +
                                 std::string(1, '\0'));
    // A folder in the way: the message names the path.
    std::filesystem::create_directory(dir.Dir() + "Folder.sct");
    EXPECT_FALSE(ExportScenarioTextReporting(dir.Dir() + "Folder.sct"));
    EXPECT_TRUE(Posted(dir.Dir() + "Folder.sct"));
}

TEST_F(Settings, TheCreatorDialogAsksFirstThenMakesTheScenario)
{
    ASSERT_TRUE(worldfiles::WriteWorldFiles(dir.Dir(), {{1, 80}}));
    Game().mapDir = dir.Dir();
    Game().scratchFile = dir.Dir() + "temp.map";
    OpenScenarioCreator();
    ASSERT_NE(OpenDialog(), nullptr);
    EXPECT_EQ(OpenDialog()->layout, 28u);  // the question first
    ASSERT_TRUE(ConfirmOpenDialog());
    // Confirming the question opens the creator's own dialog, so the pointer is taken only now.
    DialogSpec* spec = OpenDialog();
    ASSERT_NE(spec, nullptr);
    ASSERT_EQ(spec->layout, 2u);
    EXPECT_EQ(spec->radios, (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(spec->checks, std::vector<bool>{true});
    EXPECT_EQ(spec->numbers, (std::vector<std::int16_t>{1, 12, 0, 0, 0, 0, 0, 1, 0, 0, 1994, 0, 0}));
    // Day 3, 06h, 2 days; N 1, S 0, E 1, W 0; month 5, 15 min, 4 h, 1995, 30 s, 10 min.
    spec->numbers = {3, 6, 2, 1, 0, 1, 0, 5, 15, 4, 1995, 30, 10};
    spec->checks = {false};
    ASSERT_TRUE(ConfirmOpenDialog());
    Session* made = CurrentSession();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->filePath, dir.Dir() + "temp.map");  // the new session (it may reuse the old one's address)
    EXPECT_EQ(made->arena->GetStartDate().month, 5);
    EXPECT_EQ(made->arena->GetStartDate().year, 95);
    GameEvent* end = made->arena->Events().FindNext(nullptr, Code(EventType::TimesUp));
    ASSERT_NE(end, nullptr);
    // 2 days, 4 hours and 10 minutes are 3130 minutes, or 187800 seconds.
    EXPECT_EQ(end->GetTime(), ((2u * 24 + 4) * 60 + 10) * 60);
    EXPECT_EQ(made->weather.weather, nullptr);  // not chosen
}

// The sample as the editors open it: the world stands still until its clock is started. The game's first
// tick runs the step the file holds (15 s) before the stopped clock takes over, so the sample's staff
// report, due 3 s in, arrives in it; in an editor that tick used up the events it reached, which a save
// then lost, and posted the report as if a game were on.
class OpenedSample : public SampleFixture {
protected:
    void SetUp() override
    {
        SampleFixture::SetUp();
        SetGameMessageListener([this](const std::string& t) { messages.push_back(t); });
    }
    void TearDown() override
    {
        SetGameMessageListener(nullptr);
        CloseCurrentSession();
        // The build choice outlives a session, so it returns to the game's for later tests.
        SelectEditorBuild(false);
        ResetGameSettings();
        SampleFixture::TearDown();
    }
    /// Three whole ticks of the loaded world, as the main loop runs them.
    static void RunTicks()
    {
        Arena& w = *CurrentWorld();
        std::uint32_t now_ms = 0;
        for (int tick = 0; tick < 3; ++tick) {
            std::uint8_t phase;
            int calls = 0;
            // One whole tick takes many Tick calls. It ends when a call that began in the clock
            // phase leaves the world in the movement phase; the cap stops a world that never gets
            // there from hanging the test.
            do {
                phase = w.GetPhase();
                w.Tick(now_ms += 1000);
            } while (++calls < 10000 && (phase != Arena::kClock || w.GetPhase() != Arena::kMovement));
        }
    }
    bool Posted(const std::string& text) const
    {
        for (const std::string& m : messages)
            if (m.find(text) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> messages;
};

TEST_F(OpenedSample, StandsStillInTheEditorsAndKeepsItsEventsWhereTheGamesFirstTickRunsOneStep)
{
    struct Case {
        bool editor;
        bool stillQueued;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.editor ? "editor" : "game");
        messages.clear();
        // Chosen before loading, so that the scenario is opened under the build being tested.
        SelectEditorBuild(c.editor);
        ASSERT_TRUE(LoadScenarioFile(path));
        ASSERT_NE(CurrentWorld()->Events().FindNext(nullptr, Code(EventType::StaffMessage)), nullptr);
        RunTicks();
        // The time is zero in both builds, so only the queue and the posted report tell them
        // apart.
        EXPECT_EQ(CurrentWorld()->GameTime(), 0u);
        EXPECT_EQ(CurrentWorld()->Events().FindNext(nullptr, Code(EventType::StaffMessage)) != nullptr, c.stillQueued);
        EXPECT_EQ(Posted("Red submarine reported"), !c.stillQueued);
        if (c.editor) {
            // Saved and opened again, it still holds the report.
            const std::string kept = dir.Dir() + "Kept.SCN";
            ASSERT_TRUE(SaveGameFile(kept));
            // Closed first, so that what is found next can only come from the saved file.
            CloseCurrentSession();
            ASSERT_TRUE(LoadScenarioFile(kept));
            EXPECT_NE(CurrentWorld()->Events().FindNext(nullptr, Code(EventType::StaffMessage)), nullptr);
        }
        CloseCurrentSession();
    }
}

}  // namespace
