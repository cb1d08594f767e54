// The start screen and the file requester on the memory display over a scenario folder written here:
// the battle sets and their scenarios, the three start events in order, the refused battle set, the
// requester's paths per mode, its patterns, folders and cancel, and the working directory left alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Arena/GameSettings.h"
#include "Arena/ScenarioHeader.h"
#include "MPLR/Catalogue.h"
#include "common/ByteWriter.h"
#include "gameui/FileRequester.h"
#include "gameui/FrontEnd.h"
#include "gameui/FrontEndWindow.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/UserEventQueue.h"
#include "support/TempFolder.h"
#include "uikit/GraphicsLibrary.h"
#include "uikit/InputSource.h"
#include "uikit/UIVtList.h"
#include "uikit/UIWindowManager.h"

namespace {

std::vector<FileButton*> Entries(UIW_VT_LIST* list)
{
    std::vector<FileButton*> out;
    for (UI_WINDOW_OBJECT* o = list->First(); o; o = UIW_WINDOW::Next(o))
        if (auto* b = dynamic_cast<FileButton*>(o)) out.push_back(b);
    return out;
}

class StartScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetGameSettings();
        scenarios = folder.Dir() + "SCENARIO/";
        std::filesystem::create_directories(scenarios + "Older");
        Game().scenarioDir = scenarios;
        BattlesetFile set;
        set.name = "Sample Battles";
        set.description = "Battles of the sample waters.";
        set.entries = {{"Sample", "Sample.scn"}, {"Missing", "None.scn"}, {"", ""}};
        folder.Write("SCENARIO/Sample.dsd", set.Write());
        // A description of 8096 bytes or more refuses the whole set.
        BattlesetFile bad;
        bad.name = "Zulu Set";
        bad.entries = {{"Sample", "Sample.scn"}};
        ByteWriter w;
        w.bytes(std::string("Zulu Set") + std::string(17, '\0'));
        w.u16(9000);
        w.bytes(std::string(9000, 'd'));
        w.u16(1);
        w.bytes(std::string(291, '\0'));
        folder.Write("SCENARIO/zulu.DSD", w.Data());
        ScenarioHeader header;
        header.SetName("Sample");
        header.SetDescription("Blue against Red off the islands.");
        header.SetScenarioFlag(1);
        ByteWriter h;
        ASSERT_TRUE(header.Write(h));
        folder.Write("SCENARIO/Sample.scn", h.Data());
        folder.Write("SCENARIO/game1.SAV", h.Data());
        folder.Write("SCENARIO/notes.txt", "x");
        ASSERT_TRUE(CreateDisplayAndDevices(library, input, InterfaceSettings{}).displayReady);
        startDir = std::filesystem::current_path();
    }
    void TearDown() override
    {
        RunUserEvents();
        SetScenarioFileLoader({});
        DestroyInterface();
        ResetGameSettings();
        EXPECT_EQ(std::filesystem::current_path(), startDir);
    }

    TempFolder folder{"startscreen"};
    std::string scenarios;
    MemoryGraphics library;
    ScriptedInputSource input;
    std::filesystem::path startDir;
};

TEST_F(StartScreenTest, ListsBattleSetsShowsTheFirstAndStartsWithThreeEventsInOrder)
{
    OpenFrontEnd();
    FrontEndWindow* screen = CurrentFrontEnd();
    ASSERT_NE(screen, nullptr);
    const std::vector<FileButton*> sets = Entries(screen->BattleSets());
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0]->GetText(true), "Sample Battles");
    EXPECT_EQ(screen->Description(), "Battles of the sample waters.");
    // Every entry is listed, the one with an empty title too.
    const std::vector<FileButton*> entries = Entries(screen->Scenarios());
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0]->GetPath(), scenarios + "Sample.scn");
    // The shown set is not read again; opening the start screen twice gives one window.
    screen->ChooseBattleSet(sets[0]);
    EXPECT_EQ(screen->BattleSetReads(), 1);
    OpenFrontEnd();
    EXPECT_EQ(CurrentFrontEnd(), screen);

    // Nothing chosen: Ok does nothing.
    EXPECT_FALSE(screen->Start());
    screen->ChooseScenario(entries[1], false);
    EXPECT_EQ(screen->Description(), "This scenario could not be found.");
    EXPECT_FALSE(screen->Start());
    screen->Scenarios()->AddObject(entries[0]);
    screen->ChooseScenario(entries[0], false);
    EXPECT_EQ(screen->Description(), "Blue against Red off the islands.");

    // Order: the scheme flag (0 without a "WindowScheme" file), then the scenario while the start
    // screen is still there, then its close.
    SetWindowSchemeEnabled(true);
    std::vector<std::string> seen;
    SetScenarioFileLoader([&seen](const std::string& path) {
        seen.push_back(path + (WindowSchemeEnabled() ? " scheme" : " no-scheme") + (CurrentFrontEnd() ? " open" : " closed"));
        return false;
    });
    ASSERT_TRUE(screen->Start());
    RunUserEvents();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], scenarios + "Sample.scn no-scheme open");
    // A scenario that does not load leaves the player on a start screen again.
    EXPECT_NE(CurrentFrontEnd(), nullptr);
}

TEST_F(StartScreenTest, ARefusedBattleSetListsNothingAndAReplacedSetBlocksTheStart)
{
    OpenFrontEnd();
    FrontEndWindow* screen = CurrentFrontEnd();
    ASSERT_NE(screen, nullptr);
    const std::vector<FileButton*> sets = Entries(screen->BattleSets());
    ASSERT_EQ(sets.size(), 2u);
    FileButton* sample = Entries(screen->Scenarios())[0];
    screen->Scenarios()->AddObject(sample);
    screen->ChooseScenario(sample, false);
    // The long description refuses the Zulu set: no scenarios, and Ok no longer starts the sample.
    screen->BattleSets()->AddObject(sets[1]);
    screen->ChooseBattleSet(sets[1]);
    EXPECT_TRUE(Entries(screen->Scenarios()).empty());
    EXPECT_EQ(screen->Description(), "");
    EXPECT_TRUE(screen->ScenarioPath().empty());
    EXPECT_FALSE(screen->Start());
    EXPECT_TRUE(UserEventQueueEmpty());
}

TEST(RequesterPaths, ModesGiveTheirExtensionsAndATypedOneIsKept)
{
    struct Case {
        const char* folder;
        const char* typed;
        int mode;
        const char* expected;
    };
    const Case cases[] = {
        {"C:\\Games", "game", kRequestSaveAs, "C:\\Games\\game.SAV"},
        {"C:\\", "game", kRequestSaveAs, "C:\\game.SAV"},
        {"C:\\Games", "game.XYZ", kRequestSaveAs, "C:\\Games\\game.XYZ"},
        {"C:\\Games", "colours", kRequestSavePalette, "C:\\Games\\colours.PAL"},
        {"C:\\Games", "info", kRequestSaveInfo, "C:\\Games\\info.SCT"},
        {"C:\\Games", "look", kRequestSaveScheme, "C:\\Games\\look.SCH"},
        {"C:\\Games", "look", kRequestLoadScheme, "C:\\Games\\look.SCH"},
        {"C:\\Games", "run", kRequestReplay, "C:\\Games\\run.SAV"},
        // A bare final '.' names the file without it.
        {"C:\\Games", "Sample", kRequestLoadGame, "C:\\Games\\Sample"},
        {"C:\\Games", "Sample.", kRequestLoadGame, "C:\\Games\\Sample"},
        {"/data/SCENARIO", "game", kRequestSave, "/data/SCENARIO\\game.SAV"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildRequesterPath(c.folder, c.typed, c.mode, ".SAV,.VCR"), c.expected) << c.typed << " mode " << c.mode;
    EXPECT_EQ(RequesterDefaultExtension(kRequestSaveAs, "*.sav"), "sav");
    EXPECT_EQ(RequesterDefaultExtension(kRequestSaveAs, ""), "");
}

// The editors' Save As over the scenario list asks for a scenario, not a game.
TEST(RequesterTitles, ASaveOverTheScenarioListIsTitledForAScenario)
{
    EXPECT_EQ(RequesterTitle(kRequestSaveAs, "*" + Game().saveScenarioList), "Save Scenario As");
    EXPECT_EQ(RequesterTitle(kRequestSave, "*.scn"), "Save Scenario");
    EXPECT_EQ(RequesterTitle(kRequestSaveAs, "*" + Game().saveGameList), "Save Game As");
    EXPECT_EQ(RequesterTitle(kRequestLoadGame, "*.SCN"), "Load Scenario or Saved Game");
}

TEST_F(StartScreenTest, RequesterListsBothPatternsAnyCaseAndAnswersWithoutMovingTheProcess)
{
    EXPECT_EQ(MatchingFiles(scenarios, "*.SCN,*.sav"), (std::vector<std::string>{"Sample.scn", "game1.SAV"}));
    EXPECT_EQ(MatchingFiles(scenarios, ",,*.txt,"), (std::vector<std::string>{"notes.txt"}));
    std::vector<std::string> answers;
    File_Requester* r = OpenFileRequester(kRequestSaveAs, "*.SAV", scenarios, [&](const std::string& p) { answers.push_back(p); });
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->ListedFiles(), std::vector<std::string>{"game1.SAV"});
    EXPECT_EQ(r->ListedFolders(), (std::vector<std::string>{"..", "Older"}));
    // Wild cards are never an answer.
    r->SetTypedName("*.SAV");
    r->Confirm();
    r->NameEntered();
    r->SetTypedName("play one");
    r->NameEntered();
    EXPECT_TRUE(answers.empty());
    r->EnterFolder("Older");
    EXPECT_EQ(r->Folder(), scenarios + "Older");
    EXPECT_TRUE(r->ListedFiles().empty());
    r->EnterFolder("..");
    r->EnterFolder("no such folder");
    EXPECT_EQ(r->Folder(), scenarios.substr(0, scenarios.size() - 1));
    EXPECT_EQ(std::filesystem::current_path(), startDir);
    // Enter in the name answers as Ok does, once: a later Ok answers nothing more.
    r->SetTypedName("game");
    r->NameEntered();
    r->Confirm();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], scenarios.substr(0, scenarios.size() - 1) + "\\game.SAV");
    RunUserEvents();
    EXPECT_EQ(dynamic_cast<File_Requester*>(InterfaceWindowManager()->First()), nullptr) << "the requester closed itself";
}

TEST_F(StartScreenTest, CancelFromTheStartScreensLoadReturnsToIt)
{
    OpenFrontEnd();
    ASSERT_NE(CurrentFrontEnd(), nullptr);
    CurrentFrontEnd()->Press(FrontEndWindow::kLoadFile);
    RunUserEvents();
    EXPECT_EQ(CurrentFrontEnd(), nullptr);
    auto* r = dynamic_cast<File_Requester*>(InterfaceWindowManager()->First());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Mode(), kRequestLoadGame);
    EXPECT_EQ(r->ListedFiles(), (std::vector<std::string>{"Sample.dsd", "Sample.scn", "game1.SAV", "notes.txt", "zulu.DSD"}));
    r->Cancel();
    RunUserEvents();
    EXPECT_NE(CurrentFrontEnd(), nullptr);
    EXPECT_EQ(dynamic_cast<File_Requester*>(InterfaceWindowManager()->First()), nullptr);
}

}  // namespace
