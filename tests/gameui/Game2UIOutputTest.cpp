// What the simulation asks of the screens: animations (three a tick), refreshes, the results report of
// an automatic run, a side's order of battle.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/Entities/Ship.h"
#include "Arena/ProgramSettings.h"
#include "Arena/Session.h"
#include "MISSION/AirFacility.h"
#include "annex/AnnexLists.h"
#include "gameui/FrontEnd.h"
#include "gameui/Game2UI.h"
#include "gameui/Game2UIRecorder.h"
#include "gameui/OrderOfBattleWindow.h"
#include "gameui/ShowScenarioResults.h"
#include "gameui/UnitAnimations.h"
#include "scenario/SideManager.h"
#include "support/AnnexTestData.h"
#include "support/TempFolder.h"
#include "support/WorldFixture.h"
#include "Game2UIWorld.h"

namespace {

// Each test gets a world with a session and two sides, and reads what the simulation asked of the
// screens from the list its listener fills. No window has to be open for a request to be counted.
class Game2UIOutput : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        MakeSession();
        World().Sides().AddSide(1, "Blue");
        World().Sides().AddSide(2, "Red");
        // The listener goes in after the sides are made, so a request made by the set-up itself is
        // not counted. It keeps a pointer to this fixture and has to be taken out again in
        // TearDown.
        SetUICallListener([this](const UICallRecord& r) { calls.push_back(r); });
    }
    void TearDown() override
    {
        // Removed before the world is taken down: it writes into this fixture's list, which is
        // gone once the test object is destroyed.
        SetUICallListener(nullptr);
        // The switch is held outside the fixture and one test turns it off; left that way, later
        // tests would record no animation.
        AnimationsOn() = true;
        ResetAnimationRequests();
        WorldFixture::TearDown();
    }
    // Counts over the whole list since SetUp, so totals grow through a test: three requests, a
    // reset and one more give 4, not 1.
    int Count(UICall kind) const
    {
        int n = 0;
        for (const auto& c : calls) n += c.call == kind;
        return n;
    }
    // Kept in the order the requests were made; tests that read calls[0] and calls[1] rely on it.
    std::vector<UICallRecord> calls;
};

// Five requests give three records, because the fourth and fifth are dropped rather than held for
// the next tick. After the reset only 905 is added, which makes 4; had the two dropped ones been
// kept, the total would be higher.
TEST_F(Game2UIOutput, ThreeAnimationsATickAtMost)
{
    ResetAnimationRequests();
    // Five different numbers, 900 to 904, show that the limit counts requests and not repeats of
    // one animation.
    for (int i = 0; i < 5; ++i) PlayAnimation(static_cast<std::uint16_t>(900 + i));
    EXPECT_EQ(Count(UICall::Animation), 3);
    ResetAnimationRequests();  // the world's tick
    PlayAnimation(905);
    EXPECT_EQ(Count(UICall::Animation), 4);
    // Off: nothing at all, not even the fallback sound.
    ResetAnimationRequests();
    // The count has just been reset, so the limit cannot be what stops 906; only the switch can.
    AnimationsOn() = false;
    PlayAnimation(906);
    EXPECT_EQ(Count(UICall::Animation), 4);
}

// The same limit as above, but here the reset has to come from the tick pass itself. The first
// three requests use up the allowance, so the fourth is recorded only if RunTickPass cleared the
// count.
TEST_F(Game2UIOutput, TheWorldsClockResetsTheAnimationCount)
{
    // The count outlives a single test, so it is cleared first to be sure that all three requests
    // below go through.
    ResetAnimationRequests();
    for (int i = 0; i < 3; ++i) PlayAnimation(900);
    std::uint32_t now_ms = 0;
    RunTickPass(now_ms);
    PlayAnimation(900);
    EXPECT_EQ(Count(UICall::Animation), 4);
}

TEST_F(Game2UIOutput, RefreshIsRecordedWithItsFlag)
{
    RefreshView(1);
    RefreshView(0);
    // An assertion and not an expectation: with fewer than two records the reads of calls[0] and
    // calls[1] would run past the end of the list.
    ASSERT_EQ(Count(UICall::Refresh), 2);
    EXPECT_EQ(calls[0].value, 1u);
    EXPECT_EQ(calls[1].value, 0u);
}

// Writing three times under one name into one folder must give 001, 002 and 003, so no report
// replaces an earlier one.
TEST_F(Game2UIOutput, ResultsReportsAreNumberedAndHoldEverySide)
{
    TempFolder folder("results");
    // Dir() ends in a separator. The third call below cuts that last character off, and its
    // expected path is built by plain joining to the uncut text.
    const std::string dir = folder.Dir();
    const std::string first = WriteResultsReport(dir, "Sample");
    const std::string second = WriteResultsReport(dir, "Sample");
    EXPECT_EQ(std::filesystem::path(first).filename(), "Sample001-Results.TXT");
    EXPECT_EQ(std::filesystem::path(second).filename(), "Sample002-Results.TXT");
    // A folder given without its closing separator still holds the report.
    const std::string third = WriteResultsReport(dir.substr(0, dir.size() - 1), "Sample");
    // Compared as paths, element by element, so the way the separators are written does not decide
    // the result.
    EXPECT_EQ(std::filesystem::path(third), std::filesystem::path(dir + "Sample003-Results.TXT"));
    std::ifstream in(first);
    std::stringstream text;
    text << in.rdbuf();
    // Per side its victory report, then its loss report.
    const std::string t = text.str();
    // The colon marks the heading of a side's section. Both positions are asserted before they are
    // compared, since npos is the largest value and would make the order checks meaningless.
    const auto blue = t.find("Blue:"), red = t.find("Red:");
    ASSERT_NE(blue, std::string::npos) << t;
    ASSERT_NE(red, std::string::npos) << t;
    EXPECT_LT(blue, red);
    // The heading "Blue:" cannot match "Blue" followed by a line end, so this finds a second
    // mention of the name, inside the section. The next check places it before Red's heading, and
    // so in Blue's own part.
    EXPECT_NE(t.find("Blue\n", blue), std::string::npos) << t;
    EXPECT_LT(t.find("Blue\n", blue), red) << t;
    // A name that cannot fit in 255 characters is not written.
    EXPECT_EQ(WriteResultsReport(dir, std::string(300, 'x')), "");
}

TEST_F(Game2UIOutput, AutomaticRunWritesTheReportAndClosesTheSession)
{
    TempFolder folder("autorun");
    // These two settings belong to the whole program. They are put back right after the call, and
    // the expectation in between does not end the test when it fails, so the next test does not
    // inherit an automatic run.
    Program().autoRunMode = true;
    Program().autoRunFolder = folder.Dir();
    // In an automatic run the call hands back no window; its effects are the file, the recorded
    // request and the session's closing mark.
    EXPECT_EQ(ShowScenarioResults(0), nullptr);
    Program().autoRunMode = false;
    Program().autoRunFolder.clear();
    EXPECT_EQ(session->closing, 1);
    // Having exactly one record also guarantees that the search below finds it, so its result can
    // be dereferenced.
    ASSERT_EQ(Count(UICall::Results), 1);
    const auto results = std::find_if(calls.begin(), calls.end(), [](const UICallRecord& r) { return r.call == UICall::Results; });
    // The text of the record is the path of the report, which is how the test finds the file
    // without knowing its name.
    EXPECT_TRUE(std::filesystem::exists(results->text)) << results->text;
}

}  // namespace

namespace {

TEST_F(Game2UIOutput, FileRequesterAnswers)
{
    std::vector<std::string> loaded, messages;
    // The loader notes the path and then refuses, so no scenario is really loaded. The requester
    // therefore returns false both when cancelled and when given a name, and only the noted path
    // tells the two apart.
    SetScenarioFileLoader([&](const std::string& path) {
        loaded.push_back(path);
        return false;
    });
    SetGameMessageListener([&](const std::string& t) { messages.push_back(t); });
    // Cancelled: back to the start screen, nothing loaded.
    EXPECT_FALSE(LoadScenarioFromRequester(""));
    EXPECT_FALSE(LoadReplayFromRequester(""));
    EXPECT_TRUE(FrontEndOpen());
    EXPECT_TRUE(loaded.empty());
    EXPECT_FALSE(LoadScenarioFromRequester("Sample.SCN"));
    // Comparing the whole list shows that the name was passed on unchanged and only once, and that
    // the two cancelled requests added nothing.
    EXPECT_EQ(loaded, std::vector<std::string>{"Sample.SCN"});
    // A save that cannot be made is reported, not passed over.
    TempFolder folder("requester");
    EXPECT_FALSE(SaveGameFromRequester(""));
    // The folders "no" and "such" do not exist under the new temporary folder, so the file cannot
    // be created there.
    EXPECT_FALSE(SaveGameFromRequester((std::filesystem::path(folder.Dir()) / "no" / "such" / "Game.SAV").string()));
    // One message for the empty name and one for the missing folder. The extra parentheses keep
    // the macro from splitting its arguments at the comma inside the braces.
    EXPECT_EQ(messages, (std::vector<std::string>{"Scenario Not Saved", "Scenario Not Saved"}));
    // Both callbacks hold references to local variables of this test and must be gone before it
    // returns.
    SetGameMessageListener(nullptr);
    SetScenarioFileLoader({});
}

}  // namespace

namespace {

// Blue: a task group (a carrier with two aircraft entries, one being launched, and a destroyer) and a
// submarine on its own; Red: one destroyer.
class OrderOfBattleText : public g2ui::Game2UIWorld {
protected:
    void SetUp() override
    {
        // The annexes are filled before units are made, because the units below carry database ids
        // that are looked up there.
        annexdata::FillFixtureAnnexes();
        g2ui::Game2UIWorld::SetUp();
        using namespace annexdata;
        Group& group = AddGroup(20);
        group.name = "TF 1";
        // The carrier is a real Ship and not a TestUnit, since the test needs a ship's aircraft
        // list. AddUnit is bypassed, so side, network, name and network membership are set by hand
        // here.
        auto& carrier = *static_cast<Ship*>(World().Units().Insert(std::make_unique<Ship>(30, id::kCarrier)));
        carrier.sideId = 1;
        carrier.networkId = 5;
        carrier.name = "Albatross-1";
        FindNetwork(5)->AddMember(30);
        AddAircraft(carrier.aircraft, 30, id::kFighter, 4, 0, 0);
        // The launching mark on this entry is what puts "[Launching]" behind the helicopters in
        // the expected text.
        AddAircraft(carrier.aircraft, 30, id::kHelicopter, 2, 0, 0)->SetLaunching(true);
        AddUnit('S', 31).databaseId = id::kDestroyer;
        group.AddMember(30, nullptr);
        group.AddMember(31, nullptr);
        // The submarine joins no group, so it must be listed after the group, without indent.
        AddUnit('U', 32).databaseId = id::kDieselSub;
        AddUnit('S', 40, 2, 7).databaseId = id::kDestroyer;
    }
    void TearDown() override
    {
        // The reverse of SetUp: the world and its units go first, then the annex data their ids
        // point into.
        g2ui::Game2UIWorld::TearDown();
        annexdata::ResetAnnexes();
    }
    // Returned by reference, so a test can put text in beforehand and read the result from the
    // same place.
    std::string& Notes() { return session->orderOfBattleNotes; }
};

}  // namespace

TEST_F(OrderOfBattleText, GroupsWithTheirMembersAndAircraftThenLoneUnitsOfTheSideOrTheCurrentOne)
{
    using namespace annexdata;
    // The names are read from the annexes, so the expected text follows the test data and does not
    // repeat its spelling.
    const std::string ddg = FindAnnexShip(id::kDestroyer)->name, cv = FindAnnexShip(id::kCarrier)->name,
                      ssk = FindAnnexSub(id::kDieselSub)->name, fighter = FindAnnexPlane(id::kFighter)->name,
                      helo = FindAnnexPlane(id::kHelicopter)->name;
    // Two spaces set off a group's member and four an aircraft entry; an empty line closes the
    // group and each lone unit.
    const std::string blue = "TF 1\n"
                             "  Albatross-1  [" + cv + "]\n"
                             "    4 " + fighter + "\n"
                             "    2 " + helo + " [Launching]\n"
                             "  S31  [" + ddg + "]\n"
                             "\n"
                             "U32  [" + ssk + "]\n"
                             "\n";
    struct Case {
        const char* what;
        std::uint16_t side;
        std::string text;
    } cases[] = {
        {"Blue", 1, blue},
        {"Red", 2, "S40  [" + ddg + "]\n\n"},
        {"a side the world lacks: the player's", 9, blue},
        {"none: the player's", 0, blue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Text left here beforehand must vanish: the build replaces the notes and does not add to
        // them.
        Notes() = "the player's own notes";
        BuildOrderOfBattleText(c.side);
        EXPECT_EQ(Notes(), c.text);
    }
    // An entry whose aircraft have all gone up holds none and is not listed.
    PlaneRecList& entries = static_cast<Ship*>(FindUnit(30))->aircraft;
    // The helicopters are the second entry because SetUp added them after the fighters.
    PlaneRec* helos = PlaneRecList::Next(entries.First());
    const auto aloft = helos->count.Get();
    helos->count = 0;
    BuildOrderOfBattleText(1);
    EXPECT_EQ(Notes().find(helo), std::string::npos) << Notes();
    EXPECT_NE(Notes().find("    4 " + fighter + "\n"), std::string::npos) << Notes();
    // Put back so that the full text is there again for the length check at the end.
    helos->count = aloft;
    // Without a current side an unknown id writes nothing.
    World().Sides().SetCurrentSide(static_cast<std::uint16_t>(0));
    Notes() = "kept";
    BuildOrderOfBattleText(9);
    EXPECT_EQ(Notes(), "kept");
    // The notes hold 8096 bytes at most.
    FindUnit(32)->name = std::string(9000, 'n');
    // The side is named outright because the current side was set to 0 above. The name alone, at
    // 9000 characters, is over the limit, so the text must be cut.
    BuildOrderOfBattleText(1);
    EXPECT_EQ(Notes().size(), 8096u);
    // The cut falls at the end: all that stands before the submarine is unchanged.
    EXPECT_EQ(Notes().substr(0, blue.find("U32")), blue.substr(0, blue.find("U32")));
}
