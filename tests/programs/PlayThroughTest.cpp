// The game from its start screen, as a player meets it under a private Xvfb, in six legs (each a test of
// its own, run in order by CTest) in one folder the legs hand on:
// 1. "Scenario Selection" lists the sample battle set; "Sample" shows its description; Enter opens the
//    side choice offering Blue alone with its briefing; Difficulty, Hard, Ok; Ok: the map, status bar and
//    message log; Save As "play1" writes SCENARIO/play1.SAV on Hard.
// 2. The game on play1.SAV: each pull-down of the bar; Side Orders.
// 3. The game on play1.SAV: Space selects a unit the unit board names, REPORT reports it; Window >
//    Platform Display shows the carrier's sheet, Picture shows its class picture in the media viewer's own
//    window, and Esc on the display closes the viewer with it (the viewer and its widget are set up beside
//    the game as tools/play sets them); F3, two map clicks, F3, the status bar and board still in front of
//    the map; F12 starts the clock, keypad plus twice raises the compression shown; F12 shows "Game
//    Paused" with its picture, Resume.
// 4. The game on play1.SAV at the top compression: the sample ends, the outcome window, Continue, the
//    evaluation naming Blue; End Scenario brings back the start screen; Alt+X and Enter end the program
//    with 0, leaving its recording.
// 5. From the start screen: Resign; the report starts "Scenario Terminated Before Duration Expired.".
// 6. VCR Playback plays the fourth leg's recording; End Playback brings back the start screen; Load File
//    lists scenarios and saves, Esc returns.
// Writes screens/play-through/NN-<screen>.png; at each of them the game's label log (ORVANEL_LABEL_LOG)
// must name no label drawn cut by its box at 640 x 480.
#include "programs/PlayThrough.h"

#include <map>

#include "Arena/GameFile.h"
#include "Arena/Session.h"
#include "support/SampleFixture.h"
#include "support/UICallLog.h"

namespace {
using namespace playthrough;

/// The evaluation's `words` once the window it opens under (the outcome, with its `button`) has gone: read
/// while that window still stands over it, its lines would be the wrong ones to click.
ScreenDriver::Want EvaluationAlone(const std::string& words, const std::string& button)
{
    return [=](const std::string& t) { return t.find(words) != std::string::npos && t.find(button) == std::string::npos; };
}

// The start screen to the game on Hard, and the game saved as play1.
TEST_F(PlayThrough, TheStartScreenLeadsToTheGameOnHardAndItsSave)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    std::vector<TextLine> lines;
    const std::string start = driver->Text(driver->Whole(), ScreenDriver::Has("Sample Battles"), &lines);
    ASSERT_NE(start.find("Scenario Selection"), std::string::npos) << start << folder.Read("stderr.txt");
    EXPECT_NE(start.find("Sample Battles"), std::string::npos) << start;
    EXPECT_NE(start.find("Victory"), std::string::npos) << start;
    EXPECT_NE(start.find("The sample waters south of"), std::string::npos) << start;
    Shot("01-start-screen");
    OpenSample(true);
    ASSERT_FALSE(HasFatalFailure());

    // Save As "play1": SCENARIO/play1.SAV, a saved game on Hard.
    SaveAs("play1", "11-save-as");
    ASSERT_FALSE(HasFatalFailure());
    {
        const std::string bytes = folder.Read("SCENARIO/play1.SAV");
        ByteReader r(bytes);
        // Read as the editors read it: this process holds none of the game's database.
        EditorBuildScope editor;
        ScenarioHeader header;
        std::string error, notes;
        ASSERT_TRUE(header.Read(r, error, notes)) << error;
        EXPECT_TRUE(header.IsSavedGame());
        const std::uint16_t realism = r.u16();
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(realism & 0x100, 0x100) << "saved on Hard: real time enforced";
    }
}

// The saved game's bar: each pull-down, and the Side Orders it opens.
TEST_F(PlayThrough, TheSavedGameOpensEachPullDownAndItsSideOrders)
{
    OpenSave();
    ASSERT_FALSE(HasFatalFailure());
    // Each pull-down of the bar, shot (and its labels checked) while it is open; Esc closes it.
    const std::vector<std::pair<std::string, std::string>> pullDowns = {
        {"Game", "Save As"}, {"View", "Mouseover Display"}, {"Mission", "Create Mission"}, {"Window", "Status Bar"}};
    for (const auto& [title, item] : pullDowns) {
        std::vector<TextLine> barLines;
        driver->Text(driver->Bar(), ScreenDriver::Has(title), &barLines);
        const int x = ScreenDriver::Find(barLines, title).first;
        ASSERT_GE(x, 0) << title;
        const std::string menu = driver->OpenPullDown(x + 4, ScreenDriver::Has(item));
        EXPECT_NE(menu.find(item), std::string::npos) << title << ": " << menu;
        Shot("05-menu-" + title);
        driver->Keys({"Escape"});
        driver->Screen(ScreenDriver::Lacks(item), std::chrono::seconds(10));
    }

    // The Window menu's Side Orders: Blue's briefing in the orders window; Esc closes it.
    ASSERT_TRUE(driver->ChooseMenuItem("Window", "Side Orders"));
    const std::string orders = driver->Screen(ScreenDriver::Has("the task group through"));
    EXPECT_NE(orders.find("Orders"), std::string::npos) << orders;
    EXPECT_NE(orders.find("the task group through"), std::string::npos) << orders;
    Shot("05-orders");
    driver->Keys({"Escape"});
    driver->Screen(ScreenDriver::Lacks("the task group through"));
}

// The saved game: the unit board and report, the platform display and the viewer, a path, the clock.
TEST_F(PlayThrough, TheSavedGameShowsItsUnitsSheetsAndPathsAndRunsItsClock)
{
    OpenSave();
    ASSERT_FALSE(HasFatalFailure());
    // Space on the map selects the next Blue unit in view; the unit board names it, REPORT reports it.
    const std::vector<std::string> blueNames = {"Resolute", "Halyard", "Bowline", "Provider", "Marline", "Palisadoes Field", "Task Group Blue"};
    const auto namesOne = [&](const std::string& t) {
        for (const std::string& n : blueNames)
            if (t.find(n) != std::string::npos) return n;
        return std::string();
    };
    std::string board, named;
    for (int attempt = 0; attempt < 3 && named.empty(); ++attempt) {
        driver->Click(150, 35);
        driver->Keys({"space"});
        if (!driver->ChooseMenuItem("Window", "Unit Status")) continue;
        board = driver->Screen([&](const std::string& t) { return t.find("Name:") != std::string::npos && !namesOne(t).empty(); },
                               std::chrono::seconds(20));
        if (board.find("Name:") != std::string::npos) named = namesOne(board);
    }
    ASSERT_FALSE(named.empty()) << board;
    EXPECT_NE(board.find("Unit Status"), std::string::npos) << board;
    Shot("06-unit-board");
    // The board's REPORT button where its caption reads (the board rises on this short screen to show its rows).
    std::vector<TextLine> boardLines;
    driver->Text(driver->Whole(), ScreenDriver::Has("REPORT"), &boardLines, std::chrono::seconds(10));
    const auto [reportX, reportY] = ScreenDriver::Find(boardLines, "REPORT");
    ASSERT_GE(reportX, 0) << board;
    driver->Click(reportX + 8, reportY);
    const std::string report = driver->Screen(ScreenDriver::Has(named + " Status Report"));
    EXPECT_NE(report.find(named + " Status Report"), std::string::npos) << report;
    Shot("07-report");
    driver->Keys({"Escape"});
    driver->Screen(ScreenDriver::Lacks("Status Report"));

    // Window > Platform Display for the selected unit: its class's figures under "Data for ... platform"
    // (or the empty list's title for a group); Esc closes it.
    std::string display;
    for (int attempt = 0; attempt < 3 && display.empty(); ++attempt)
        if (driver->ChooseMenuItem("Window", "Platform Display"))
            display = driver->Screen(ScreenDriver::Has(" platform"), std::chrono::seconds(20));
    EXPECT_NE(display.find(" platform"), std::string::npos) << display;
    Shot("07b-platform-display");

    // The carrier's sheet (from Show All's list when another unit was selected); Picture starts the
    // viewer through the media widget and its window shows the carrier's class picture.
    const std::string carrierSheet = "Data for Albatross platform";
    for (int attempt = 0; attempt < 3 && display.find(carrierSheet) == std::string::npos; ++attempt) {
        std::vector<TextLine> displayLines;
        driver->Text(driver->Whole(), ScreenDriver::Has("Show All"), &displayLines, std::chrono::seconds(10));
        const auto [ax, ay] = ScreenDriver::Find(displayLines, "Show All", kHeight / 2);
        if (ax >= 0) driver->Click(ax + 8, ay);
        // The class's row in the list, left of the text view.
        std::vector<TextLine> listed;
        driver->Text(driver->Whole(), ScreenDriver::Has("Albatross"), &listed, std::chrono::seconds(10));
        for (const TextLine& l : listed)
            if (const auto at = l.text.find("Albatross"); at != std::string::npos && l.y > 50 && l.columns[at] < 240) {
                driver->Click(l.columns[at] + 12, l.y + 8);
                break;
            }
        display = driver->Screen(ScreenDriver::Has(carrierSheet), std::chrono::seconds(10));
    }
    ASSERT_NE(display.find(carrierSheet), std::string::npos) << display;
    const std::unique_ptr<PcxPicture> picture = DecodeHere(kCarrierPicture);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->status, PcxPicture::kDecoded);
    const std::string viewerTitle = "Orvanel Media Viewer - S " + std::to_string(kCarrierPicture & 0xFFFF);
    unsigned long viewer = 0;
    for (int attempt = 0; attempt < 3 && viewer == 0; ++attempt) {
        std::vector<TextLine> displayLines;
        driver->Text(driver->Whole(), ScreenDriver::Has("Picture"), &displayLines, std::chrono::seconds(10));
        const auto [px, py] = ScreenDriver::Find(displayLines, "Picture", kHeight / 2);
        if (px < 0) continue;
        driver->Click(px + 8, py);
        viewer = reader->FindWindow(viewerTitle, picture->width, picture->height, std::chrono::seconds(15));
    }
    ASSERT_NE(viewer, 0u) << "the viewer's window with the carrier's picture\n" << folder.Read("stderr.txt");
    const auto [matching, points] = MatchPicture(viewer, *picture, std::chrono::seconds(15));
    EXPECT_GE(matching * 10, points * 9) << "the class picture's pixels in the viewer";
    // The drawn class picture is a grey hull on one sea colour: its PNG is a few hundred bytes.
    EXPECT_TRUE(reader->SaveScreenshot(viewer, "play-through/07c-media-viewer"));

    driver->Keys({"Escape"});
    EXPECT_EQ(driver->Screen(ScreenDriver::Lacks(" platform")).find(" platform"), std::string::npos) << "Esc closes it";
    // The display's close asks the viewer to close: its window goes before the map is clicked again.
    bool viewerGone = false;
    for (int i = 0; i < 75 && !viewerGone; ++i) {
        viewerGone = reader->FindWindow(viewerTitle, picture->width, picture->height, std::chrono::milliseconds(200)) == 0;
        if (!viewerGone) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_TRUE(viewerGone) << "Esc on the display closes the viewer";

    // F3 lays a path for the unit with two map clicks (the map's title bar takes the keys without a
    // click on the sea, which would drop the selection); F3 again ends it.
    const int wx = kWidth / 2 + 40, wy = kHeight / 3 + 30;
    driver->Click(150, 35);
    driver->Keys({"F3"});
    driver->Click(wx - 50, wy - 20);
    driver->Click(wx, wy);
    driver->Keys({"F3"});
    // The status bar and board float in front of the map these clicks brought forward past the menu bar.
    const std::string floating = driver->Screen(
        [](const std::string& t) { return t.find("Compression:") != std::string::npos && t.find("Unit Status") != std::string::npos; },
        std::chrono::seconds(10));
    EXPECT_NE(floating.find("Compression:"), std::string::npos) << "the status bar over the map: " << floating;
    EXPECT_NE(floating.find("Unit Status"), std::string::npos) << "the status board over the map: " << floating;
    Shot("08-path");
    ASSERT_TRUE(game->Running()) << folder.Read("stderr.txt");


    // Hard enforces real time: F12 starts the clock at 15 seconds a second; keypad plus twice raises the
    // compression the status bar shows to a minute; F12 stops it and the pause window shows with its picture.
    driver->Click(150, 35);
    driver->Keys({"F12"});
    const auto shows = [](const char* pattern) { return [pattern](const std::string& t) { return std::regex_search(t, std::regex(pattern)); }; };
    const std::string running = driver->Screen(shows("Compression: ?15 Seconds"));
    EXPECT_TRUE(shows("Compression: ?15 Seconds")(running)) << running;
    driver->Click(150, 35);
    driver->Keys({"KP_Add", "KP_Add"});
    const std::string faster = driver->Screen(shows("Compression: ?1 Minutes"));
    EXPECT_TRUE(shows("Compression: ?1 Minutes")(faster)) << faster;
    Shot("09-compression");
    driver->Click(150, 35);
    driver->Keys({"F12"});
    std::vector<TextLine> pauseLines;
    const std::string paused = driver->Text(driver->Whole(), ScreenDriver::Has("Game Paused"), &pauseLines);
    ASSERT_NE(paused.find("Game Paused"), std::string::npos) << paused;
    // The picture under the title: its bars on their ground, where a plain window shows one colour.
    const auto [tx, ty] = ScreenDriver::Find(pauseLines, "Game Paused");
    EXPECT_GE(Colours(tx - 60, ty + 16, 160, 100), 2) << "the pause picture, not a plain window";
    Shot("10-paused");
    const auto [rx, ry] = ScreenDriver::Find(pauseLines, "Resume");
    ASSERT_GE(rx, 0) << paused;
    driver->Click(rx, ry);
    const std::string resumed = driver->Screen(ScreenDriver::Lacks("Game Paused"));
    EXPECT_EQ(resumed.find("Game Paused"), std::string::npos) << resumed;

}

// The saved game played to its end at the top compression; the program ends with 0.
TEST_F(PlayThrough, TheSavedGamePlaysToItsEndAndTheProgramEnds)
{
    const std::set<std::string> before = Recordings();
    OpenSave();
    ASSERT_FALSE(HasFatalFailure());
    driver->Click(150, 35);
    driver->Keys({"F12"});
    // Keypad plus to the top compression; the sample's end: the outcome window over the evaluation.
    driver->Click(150, 35);
    driver->Keys({"KP_Add", "KP_Add", "KP_Add", "KP_Add", "KP_Add", "KP_Add"});
    driver->Screen([](const std::string& t) { return std::regex_search(t, std::regex("Compression: ?30 Minutes")) || t.find("victory conditions") != std::string::npos; });
    // The outcome window, and a staff alert on the way, open in the middle of the screen: only that box
    // is read while the game plays, and twice a second, so the reads leave the game the processor.
    const ScreenDriver::Box middle{80, 120, 480, 240};
    std::vector<TextLine> outcomeLines;
    std::string outcome;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(6);
    while (std::chrono::steady_clock::now() < deadline && game->Running()) {
        outcome = driver->Text(middle, ScreenDriver::Has("Continue"), &outcomeLines, std::chrono::seconds(0));
        if (outcome.find("victory conditions") != std::string::npos) break;
        // A staff alert on the way stops the clock's compression until it is answered.
        const auto [ax, ay] = ScreenDriver::Find(outcomeLines, "Continue");
        if (ax >= 0) {
            driver->Click(ax, ay);
            driver->Click(150, 35);
            driver->Keys({"KP_Add", "KP_Add", "KP_Add", "KP_Add", "KP_Add", "KP_Add", "KP_Add"});
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(350));
        }
    }
    ASSERT_NE(outcome.find("victory conditions"), std::string::npos) << outcome << folder.Read("stderr.txt");
    Shot("12-outcome");
    const auto [ox, oy] = ScreenDriver::Find(outcomeLines, "Continue");
    driver->Click(ox, oy);
    std::vector<TextLine> endLines;
    const std::string evaluation = driver->Text(driver->Whole(), EvaluationAlone("End of Scenario Evaluation", "Continue"), &endLines);
    EXPECT_NE(evaluation.find("End of Scenario Evaluation"), std::string::npos) << evaluation;
    EXPECT_NE(evaluation.find("Blue"), std::string::npos) << evaluation;
    EXPECT_EQ(evaluation.find("Scenario Terminated Before Duration Expired."), std::string::npos) << "the sample ran its time";
    Shot("13-evaluation");
    EndScenarioAndExit(endLines, evaluation, "14-start-screen-again");
    ASSERT_FALSE(HasFatalFailure());
    // The run's recording, named for the last leg.
    const std::set<std::string> recordings = Recordings();
    std::vector<std::string> made;
    std::set_difference(recordings.begin(), recordings.end(), before.begin(), before.end(), std::back_inserter(made));
    ASSERT_EQ(made.size(), 1u) << "the run's recording";
    std::ofstream(folder.Dir() + kRecordingNote) << made.front();
}

// The sample from the start screen, resigned: the evaluation begins with the early end.
TEST_F(PlayThrough, ResignEndsTheSampleEarly)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    std::vector<TextLine> outcomeLines, endLines;
    driver->Screen(ScreenDriver::Has("Sample Battles"));
    OpenSample(false);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(driver->ChooseMenuItem("Game", "Resign"));
    // The confirmation (titled as the pull-down's item, which would pass a wait for the title alone).
    driver->Screen([](const std::string& t) { return t.find("Resign") != std::string::npos && t.find("Cancel") != std::string::npos; });
    driver->Keys({"Return"});
    const std::string resigned = driver->Text(driver->Whole(), ScreenDriver::Has("Continue"), &outcomeLines);
    ASSERT_NE(resigned.find("Continue"), std::string::npos) << resigned << folder.Read("stderr.txt");
    EXPECT_NE(resigned.find("victory conditions"), std::string::npos) << resigned;
    Shot("15-resign-outcome");
    const auto [cx2, cy2] = ScreenDriver::Find(outcomeLines, "Continue");
    driver->Click(cx2, cy2);
    const std::string early = driver->Text(driver->Whole(), EvaluationAlone("Scenario Terminated Before Duration Expired.", "Continue"), &endLines);
    EXPECT_NE(early.find("End of Scenario Evaluation"), std::string::npos) << early;
    EXPECT_NE(early.find("Blue"), std::string::npos) << early;
    // The report's first line.
    const auto [fx, fy] = ScreenDriver::Find(endLines, "Scenario Terminated Before Duration Expired.");
    ASSERT_GE(fx, 0) << early;
    const int titleY = ScreenDriver::Find(endLines, "End of Scenario Evaluation").second;
    for (const TextLine& l : endLines) {
        if (l.y + 8 < fy && l.y + 8 > titleY) {
            EXPECT_FALSE(std::regex_search(l.text, std::regex("[A-Za-z]{2,}"))) << "words above the report's first line: " << l.text;
        }
    }
    Shot("16-resign-evaluation");
    EndScenarioAndExit(endLines, early, "17-start-screen-again");
    ASSERT_FALSE(HasFatalFailure());

}

// The fourth leg's recording played back; the file requester lists scenarios and the saved game.
TEST_F(PlayThrough, TheRecordingPlaysBackAndLoadFileListsScenariosAndSaves)
{
    const std::string recording = folder.Read(kRecordingNote);
    ASSERT_FALSE(recording.empty()) << "no recording named in " << folder.Dir() << ": run the legs in order from the first";
    // The name without its first letter: the file-name field's caret has been read standing on it.
    const std::string listed = recording.substr(1);
    ASSERT_TRUE(std::filesystem::exists(folder.Dir() + "SCENARIO/play1.SAV")) << "no saved game: run the legs in order from the first";
    Start();
    ASSERT_FALSE(HasFatalFailure());
    std::vector<TextLine> lines;
    driver->Text(driver->Whole(), ScreenDriver::Has("VCR Playback"), &lines);
    const auto [vx, vy] = ScreenDriver::Find(lines, "VCR Playback");
    ASSERT_GE(vx, 0);
    std::vector<TextLine> vcrLines;
    std::string vcrFiles;
    // A click can be lost while the start screen is still busy: clicked again while no requester shows.
    const auto requesterShows = [&] {
        return vcrFiles.find("Select VCR File") != std::string::npos || vcrFiles.find(listed) != std::string::npos;
    };
    for (int attempt = 0; attempt < 3 && !requesterShows(); ++attempt) {
        driver->Click(vx + 8, vy);
        vcrFiles = driver->Text(driver->Whole(), ScreenDriver::Has(listed), &vcrLines, std::chrono::seconds(20));
    }
    EXPECT_NE(vcrFiles.find("Select VCR File for Playback"), std::string::npos) << vcrFiles;
    // The name without its first letter: the file-name field's caret has been read standing on it.
    const auto [fx1, fy1] = ScreenDriver::Find(vcrLines, listed);
    ASSERT_GE(fx1, 0) << vcrFiles;
    Shot("18-vcr-files");
    driver->DoubleClick(fx1 + 8, fy1);
    std::vector<TextLine> controlLines;
    const std::string controls = driver->Text(driver->Whole(), ScreenDriver::Has("End Playback"), &controlLines);
    ASSERT_NE(controls.find("Scenario Playback Controls"), std::string::npos) << controls << folder.Read("stderr.txt");
    const auto [plx, ply] = ScreenDriver::Find(controlLines, "Fast Forward");
    ASSERT_GE(plx, 0) << controls;
    driver->Click(plx + 8, ply);
    // Played forward the clock the status bar shows reaches the hours the first run ran.
    // An hour or more: a fast machine winds on to the recording's end between two reads.
    const std::regex pastTheFirstHour("Time: ?(0[1-9]|[1-9][0-9]):[0-9][0-9]");
    const std::string played = driver->Screen([&](const std::string& t) { return std::regex_search(t, pastTheFirstHour); },
                                              std::chrono::minutes(3));
    EXPECT_TRUE(std::regex_search(played, pastTheFirstHour)) << played;
    Shot("19-playback");
    driver->Text(driver->Whole(), ScreenDriver::Has("End Playback"), &controlLines);
    const auto [epx, epy] = ScreenDriver::Find(controlLines, "End Playback");
    ASSERT_GE(epx, 0);
    driver->Click(epx + 8, epy);
    const std::string ended = driver->Screen(ScreenDriver::Has("Scenario Selection"));
    EXPECT_NE(ended.find("Scenario Selection"), std::string::npos) << ended << folder.Read("stderr.txt");
    EXPECT_EQ(ended.find("End Playback"), std::string::npos) << ended;
    Shot("20-playback-ended");

    driver->Text(driver->Whole(), ScreenDriver::Has("Load File"), &lines);
    const auto [lx, ly] = ScreenDriver::Find(lines, "Load File");
    ASSERT_GE(lx, 0) << folder.Read("stderr.txt");
    driver->Click(lx + 8, ly);
    const std::string requester = driver->Screen(ScreenDriver::Has("Victory.SCN"));
    EXPECT_NE(requester.find("Sample.SCN"), std::string::npos) << requester;
    EXPECT_NE(requester.find("Victory.SCN"), std::string::npos) << requester;
    EXPECT_NE(requester.find("play1.SAV"), std::string::npos) << "LoadList lists both kinds: " << requester;
    EXPECT_NE(requester.find("Load Battleset"), std::string::npos) << requester;
    EXPECT_EQ(requester.find("Scenario Selection"), std::string::npos) << requester;
    Shot("21-load-file");
    driver->Keys({"Escape"});
    const std::string back = driver->Screen(ScreenDriver::Has("Scenario Selection"));
    EXPECT_NE(back.find("Scenario Selection"), std::string::npos) << back;
    EXPECT_EQ(back.find("Victory.SCN"), std::string::npos) << back;
    Shot("22-back-to-start");
    ASSERT_TRUE(game->Running());
}

// The skirmish started from the command line as `tools/play Skirmish.scn` starts it: the clock run up,
// Halyard's strike sinks Corvina, and the evaluation says Blue has met its conditions. In a folder of its
// own, made afresh and left behind only when it fails.
class SkirmishPlay : public PlayThrough {
protected:
    explicit SkirmishPlay(const char* own = "play-skirmish/") : ownFolder(own) {}
    /// The main map's open sea at points of this screen, away from every symbol, line and window: east of
    /// the Windward Passage's approaches (14N 66W, 12.5N 62.5W) and, just below the animation window where
    /// it opens, south of Cuba (a frame spilled there stays until the map is drawn again).
    static constexpr std::pair<int, int> kOpenSea[] = {{506, 272}, {579, 300}};
    static constexpr std::pair<int, int> kBelowTheAnimation = {76, 196};
    /// The sea's colour as the window shows the program's palette (six bits a channel, 63 as 255).
    static Rgb Sea()
    {
        ProgramPaletteTable table{};
        FillBuiltInPalette(table);
        const int slot = MapColorTable()[0].colorForeground;
        auto shown = [](int v) { return (v / 4) * 255 / 63; };
        return {shown(table[4 * slot]), shown(table[4 * slot + 1]), shown(table[4 * slot + 2])};
    }
    /// Whether the map shows its sea at (x, y) within a few seconds.
    bool ShowsSea(int x, int y, std::string& seenText)
    {
        Rgb seen{};
        const bool sea = reader->WaitForColour(window, x, y, Sea(), seen, std::chrono::seconds(5));
        seenText = std::to_string(seen.r) + "," + std::to_string(seen.g) + "," + std::to_string(seen.b);
        return sea;
    }
    void SetUp() override
    {
        folder.dir = std::filesystem::current_path().string() + "/" + ownFolder;
        std::error_code ec;
        std::filesystem::remove_all(folder.Dir(), ec);
        PlayThrough::SetUp();
    }
    void TearDown() override
    {
        const bool keep = HasFailure();
        PlayThrough::TearDown();
        std::error_code ec;
        if (!keep) std::filesystem::remove_all(folder.Dir(), ec);
    }
    const char* ownFolder;
};

TEST_F(SkirmishPlay, TheSkirmishIsWonOnceHalyardsStrikeSinksCorvina)
{
    std::string error;
    ASSERT_FALSE(sample::WriteSkirmishScenario(folder.Dir() + "SCENARIO/", sample::DefaultMapDataFolder(), error).empty()) << error;
    Start({"Skirmish.scn"});
    ASSERT_FALSE(HasFatalFailure());
    const std::string playing = driver->Screen(ScreenDriver::Has("Halyard"));
    ASSERT_NE(playing.find("Halyard"), std::string::npos) << playing << folder.Read("stderr.txt");
    ShowStatusBar();
    driver->Screen(ScreenDriver::Has("Compression:"));
    Shot("skirmish-01-start");
    std::string seen;
    for (const auto& [x, y] : kOpenSea) EXPECT_TRUE(ShowsSea(x, y, seen)) << "the opening map's sea at " << x << "," << y << ": " << seen;
    // F12 starts the clock, keypad plus raises it to the top compression: the strike's missiles fly,
    // Corvina sinks, and the outcome window comes once Blue's conditions have held for the announcement's wait.
    driver->Click(150, 35);
    driver->Keys({"F12", "KP_Add", "KP_Add", "KP_Add", "KP_Add", "KP_Add", "KP_Add", "KP_Add"});
    const std::string fast = driver->Screen([](const std::string& t) {
        return std::regex_search(t, std::regex("Compression: ?30 Minutes")) || t.find("victory conditions") != std::string::npos;
    });
    Shot("skirmish-02-running");
    std::vector<TextLine> outcomeLines;
    const std::string outcome = driver->Text(driver->Whole(), ScreenDriver::Has("victory conditions"), &outcomeLines, std::chrono::seconds(60));
    ASSERT_NE(outcome.find("victory conditions"), std::string::npos) << fast << "\n" << outcome << folder.Read("stderr.txt");
    // "Your side has achieved its victory conditions. Would you like to continue playing?" No: the end.
    Shot("skirmish-03-outcome");
    // Halyard's launches played their animation: the map keeps its own colours, and the frames stayed
    // inside their window.
    for (const auto& [x, y] : kOpenSea) EXPECT_TRUE(ShowsSea(x, y, seen)) << "the sea after the launches at " << x << "," << y << ": " << seen;
    EXPECT_TRUE(ShowsSea(kBelowTheAnimation.first, kBelowTheAnimation.second, seen)) << "below the animation window: " << seen;
    const auto [yx, yy] = ScreenDriver::Find(outcomeLines, "Yes");
    ASSERT_GE(yx, 0) << outcome;
    const auto [nx, ny] = FindLast(outcomeLines, "No", yy - 8);
    ASSERT_GT(nx, yx) << outcome;
    driver->Click(nx, ny);
    std::vector<TextLine> endLines;
    const std::string evaluation = driver->Text(driver->Whole(), EvaluationAlone("End of Scenario Evaluation", "Yes"), &endLines);
    EXPECT_NE(evaluation.find("has met its victory conditions"), std::string::npos) << evaluation;
    Shot("skirmish-04-evaluation");
}

// Halyard's missiles leave on screen: the skirmish saved by the test just before Halyard fires, the game
// started on the save as `tools/play` starts a game (animations on, the window kept after it played): the
// launch's burst plays in the animation window and its last frame stays; the unit board shows Halyard's
// mission, target, task and light. In a folder of its own, made afresh and left behind only when it fails.
class LaunchAnimationPlay : public SkirmishPlay {
protected:
    LaunchAnimationPlay() : SkirmishPlay("play-launch/") {}
    /// The game's after-action logs so far.
    std::string AfterActionLog() const
    {
        std::string all;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(folder.Dir() + "SCENARIO/AALogs", ec))
            all += e.path().filename().string() + ":\n" + ReadAll(e.path().string());
        return all;
    }
};

/// The last frame of an animation file the game plays (one plain copy of the picture a frame): its
/// colour indices, empty when the file is not of that form.
struct LastFrame {
    int width = 0, height = 0;
    std::string pixels;
    explicit LastFrame(const std::string& bytes)
    {
        ByteReader r(bytes);
        r.u32();
        if (r.u16() != 0xAF12) return;
        const int frames = r.u16(), w = r.u16(), h = r.u16();
        r.bytes(128 - 12);
        std::string last;
        for (int k = 0; k < frames && r.ok(); ++k) {
            r.u32();  // the frame's size: its chunks are read one by one
            r.u16();
            const int chunks = r.u16();
            r.bytes(8);
            for (int c = 0; c < chunks && r.ok(); ++c) {
                const std::uint32_t chunkSize = r.u32();
                const std::uint16_t type = r.u16();
                if (chunkSize < 6) return;
                const std::string_view data = r.bytes(chunkSize - 6);
                if (type == 16) last = data;  // the picture's plain copy
            }
        }
        if (!r.ok() || last.size() != static_cast<std::size_t>(w) * h) return;
        width = w, height = h, pixels = std::move(last);
    }
    /// The frame's colour index at (x, y).
    std::uint8_t Index(int x, int y) const { return static_cast<std::uint8_t>(pixels[static_cast<std::size_t>(y) * width + x]); }
};

TEST_F(LaunchAnimationPlay, HalyardsMissileLaunchPlaysTheBurstAndTheBoardShowsItsMission)
{
    // The save: the skirmish played here through its first tick, Halyard's attack ordered but not fired,
    // saved where the clock is next (a save in the middle of a tick goes on with its phases as it loads).
    const std::string scenarios = folder.Dir() + "SCENARIO/";
    std::string error;
    ASSERT_FALSE(sample::WriteSkirmishScenario(scenarios, sample::DefaultMapDataFolder(), error).empty()) << error;
    sample::InstallSampleDatabase();
    {
        UICallLog calls;
        ASSERT_TRUE(LoadScenarioFile(scenarios + "Skirmish.SCN")) << (errors.empty() ? "" : errors.back());
        Session* s = CurrentSession();
        s->arena->SetTimeCompression(15);
        std::uint32_t now_ms = 1000;
        for (int i = 0; i < 10000 && s->arena->GetPhase() != Arena::kClock; ++i) s->Cycle(now_ms += 250);
        ASSERT_EQ(s->arena->GetPhase(), Arena::kClock);
        for (const UICallRecord& r : calls.Calls()) ASSERT_NE(r.call, UICall::WeaponAnimation) << "nothing fired before the save";
        ASSERT_TRUE(SaveCurrentGame(scenarios + "Launch.scn"));
    }
    sample::RemoveSample();
    ASSERT_TRUE(std::filesystem::exists(scenarios + "Launch.SAV"));
    const LastFrame burst(folder.Read("ANIM/burst.flc"));
    ASSERT_GT(burst.width, 0) << "the burst's frames";
    // The picture stands inside the window, under its title bar, where the windows' redraws leave it.
    ASSERT_LE(burst.width, 164 - 2 - 1);
    ASSERT_LE(burst.height, 139 - 19);

    // The after-action log on, as in the sample's folder. The animation window kept after it played
    // ("AnimationPersist"), where by default the next redraw of the maps takes it away.
    std::filesystem::create_directories(folder.Dir() + "options");
    std::ofstream(folder.Dir() + "options/AALog.opt");
    std::ofstream(folder.Dir() + "orvanel3.ini", std::ios::app) << "AnimationPersist=ON\n";
    Start({"Launch.SAV"});
    ASSERT_FALSE(HasFatalFailure());
    const std::string loaded = driver->Screen(ScreenDriver::Has("Done Loading Scenario."));
    ASSERT_NE(loaded.find("Done Loading Scenario."), std::string::npos) << loaded << folder.Read("stderr.txt");

    // Halyard fires as soon as the loaded world ticks, which it does while the clock stands (no time
    // passes); the burst plays in the animation window, whose picture (two pixels in from its left edge,
    // under its title bar) ends on the burst's last frame. Nothing is sent before it is read: a key or a
    // click ends a playback early, and a click on the map brings the map in front of the window.
    const int left = 50 + 2, top = 50 + 19;
    const int cx = burst.width / 2, cy = burst.height * 6 / 10;
    int matching = 0, points = 0, colours = 0;
    Rgb corner{}, ring{}, centre{};
    const auto by = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const auto near = [](Rgb a, Rgb b) { return std::abs(a.r - b.r) <= 8 && std::abs(a.g - b.g) <= 8 && std::abs(a.b - b.b) <= 8; };
    const auto fire = [](Rgb c) { return c.r > c.b + 60 || (c.r >= 0xE0 && c.g >= 0xC0); };
    do {
        if (points != 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::map<std::uint8_t, std::vector<Rgb>> byIndex;
        std::set<int> seenColours;
        for (int y = 2; y < burst.height; y += 7)
            for (int x = 2; x < burst.width; x += 7) {
                Rgb seen{};
                reader->Pixel(window, left + x, top + y, seen);
                byIndex[burst.Index(x, y)].push_back(seen);
                seenColours.insert(seen.r << 16 | seen.g << 8 | seen.b);
            }
        matching = points = 0;
        for (const auto& [index, seen] : byIndex) {
            int best = 0;
            for (const Rgb& a : seen) best = std::max(best, static_cast<int>(std::count_if(seen.begin(), seen.end(), [&](const Rgb& b) { return near(a, b); })));
            matching += best;
            points += static_cast<int>(seen.size());
        }
        colours = static_cast<int>(seenColours.size());
        reader->Pixel(window, left + 2, top + 2, corner);
        reader->Pixel(window, left + cx, top + cy - 45, ring);
        reader->Pixel(window, left + cx, top + cy, centre);
    } while (!(matching * 10 >= points * 9 && colours >= 8 && fire(ring) && fire(centre) && corner.b > corner.r) &&
             std::chrono::steady_clock::now() < by && game->Running());
    Shot("launch-01-burst");
    EXPECT_GE(matching * 10, points * 9) << "points of one frame colour showing one colour: " << matching << " of " << points;
    EXPECT_GE(colours, 8) << "a picture, not a plain window";
    EXPECT_TRUE(fire(centre) && fire(ring)) << "the last frame's fireball: centre " << centre.r << "," << centre.g << "," << centre.b << ", 45 above "
                                            << ring.r << "," << ring.g << "," << ring.b << "\n"
                                            << AfterActionLog() << folder.Read("stderr.txt");
    EXPECT_GT(corner.b, corner.r) << "the sky in the frame's corner";
    EXPECT_NE(AfterActionLog().find("D002  Halyard firing"), std::string::npos) << AfterActionLog();

    // Halyard's board: its mission, the mission's target, the task and the daylight off Haiti (read while
    // the clock stands: once Corvina sinks Halyard goes to Blue's standing mission).
    std::string board;
    for (int attempt = 0; attempt < 3 && board.find("Mission: Corvina Strike") == std::string::npos; ++attempt) {
        driver->Click(150, 35);
        driver->Keys({"space"});
        if (!driver->ChooseMenuItem("Window", "Unit Status")) continue;
        board = driver->Screen(ScreenDriver::Has("Mission: Corvina Strike"), std::chrono::seconds(20));
    }
    EXPECT_NE(board.find("Name: Halyard"), std::string::npos) << board;
    EXPECT_NE(board.find("Mission: Corvina Strike"), std::string::npos) << board;
    EXPECT_TRUE(std::regex_search(board, std::regex("Target: [0-9A-Z]*- ?Corvina"))) << board;
    EXPECT_TRUE(std::regex_search(board, std::regex("Task: [A-Z][a-z]"))) << board;
    EXPECT_NE(board.find("Light: Daylight"), std::string::npos) << board;
    Shot("launch-02-board");
    // The animation window alone, as a PNG of its own.
    int width = 0, height = 0;
    std::vector<Rgb> pixels, shown;
    ASSERT_TRUE(reader->Capture(window, width, height, pixels));
    for (int y = 50; y < 50 + 139 && y < height; ++y)
        for (int x = 50; x < 50 + 164 && x < width; ++x) shown.push_back(pixels[static_cast<std::size_t>(y) * width + x]);
    EXPECT_TRUE(WritePng(ScreensFolder() + "/play-through/launch-03-animation-window.png", 164, 139, shown));
}

}  // namespace
