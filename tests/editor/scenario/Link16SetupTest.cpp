// The Link 16 setup dialog over the fixture scenario on the memory display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/GameFile.h"
#include "editor/scenario/Link16Setup.h"
#include "editor/scenario/ScenarioMenu.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/UserEventQueue.h"
#include "scenario/SideManager.h"
#include "sensors/Network.h"
#include "support/ScenarioFixtureTest.h"
#include "support/TestUnit.h"
#include "uikit/GraphicsLibrary.h"
#include "uikit/InputSource.h"
#include "uikit/UIWindowManager.h"

namespace {

// Runs the dialog without a real screen: a memory display, scripted input and the loaded fixture
// scenario. `library` and `input` are members so that they outlive the interface, which TearDown
// destroys before they go.
class Link16Setup : public ScenarioFileTest {
protected:
    void SetUp() override
    {
        ScenarioFileTest::SetUp();
        ASSERT_TRUE(CreateDisplayAndDevices(library, input, InterfaceSettings{}).displayReady);
        ASSERT_TRUE(LoadScenarioFile(scenario));
        world = CurrentWorld();
        ASSERT_NE(world, nullptr);
    }
    void TearDown() override
    {
        // A test may leave the dialog open or have closed it already; deleting a null pointer does
        // nothing, so both cases work. This comes before DestroyInterface so that the dialog goes
        // while the interface still exists.
        delete ActiveLink16SettingsDlg();
        RunUserEvents();
        DestroyInterface();
        ScenarioFileTest::TearDown();
    }
    // Builds the list expected of the dialog: units of the side itself and of sides friendly to
    // it, in the world's own order. The order matters, because the test compares labels index by
    // index.
    std::vector<Unit*> Eligible(std::uint16_t side)
    {
        std::vector<Unit*> units;
        for (Unit* u = world->Units().First(); u; u = IDListOfFileMgr<Unit>::Next(u))
            if (u->sideId.Get() == side || world->Sides().AreFriendly(side, u->sideId.Get())) units.push_back(u);
        return units;
    }
    // Setting the text is only half of an entry. The NotCurrent event tells the control that the
    // author has left the field, and after it a refused text has been replaced by the last
    // accepted one.
    static void Type(Link16TrackIDControl* f, const char* text)
    {
        f->SetText(-1, text);
        UI_EVENT leave(UIEventCode::NotCurrent);
        f->HandleEvent(leave);
    }
    MemoryGraphics library;
    ScriptedInputSource input;
    Arena* world = nullptr;
};

TEST_F(Link16Setup, WithoutACurrentSideTheListIsEmptyAndSetUnitDoesNothing)
{
    // The cast gives the null the type of a side pointer, which leaves the world without a current
    // side.
    world->Sides().SetCurrentSide(static_cast<Side*>(nullptr));
    RunScenarioEditorCommand(kCommandLink16Setup);
    Link16SettingsDlg* dialog = ActiveLink16SettingsDlg();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->Labels().empty());
    EXPECT_EQ(dialog->ShownUnit(), nullptr);
    // With no unit shown there is nothing to store, and the press must leave the dialog standing.
    // The next line then asks for a second dialog and gets the same one back.
    dialog->Press(Link16SettingsDlg::kSetUnit);
    EXPECT_EQ(OpenLink16SettingsDlg(), dialog) << "one dialog at a time";
}

TEST_F(Link16Setup, FriendlyUnitsAreListedAndEditsAreStoredThroughTheTrackNumberChecks)
{
    ASSERT_NE(world->Sides().GetCurrentSideId(), 0);
    const std::uint16_t side = world->Sides().GetCurrentSideId();
    ASSERT_FALSE(Eligible(side).empty());
    // A second member of the first unit's network, holding the number the first one will give up.
    Unit* first = Eligible(side)[0];
    // The checks further down read the network's set of track numbers, so the first unit is given
    // a network if the fixture left it without one.
    if (!FindNetwork(first->networkId.Get())) {
        Network* net = world->Networks().Insert(std::make_unique<Network>(777));
        first->networkId = net->GetId();
    }
    auto second = std::make_unique<testunit::TestUnit>('S', 900);
    second->sideId = side;
    second->name = "Second";
    second->networkId = first->networkId.Get();
    // Track numbers are octal: 017 is 15 in decimal and reads "00017" in the dialog's fields.
    second->tadilInfo.SetOwnTrackID(TADIL_J::TADILJTrackID15(017u));
    world->Units().Insert(std::move(second));
    // Collected again because the list taken earlier does not hold the unit just inserted.
    const std::vector<Unit*> eligible = Eligible(side);
    ASSERT_GT(eligible.size(), 1u);
    Link16SettingsDlg* dialog = OpenLink16SettingsDlg();
    ASSERT_EQ(dialog->Labels().size(), eligible.size());
    for (std::size_t i = 0; i < eligible.size(); ++i) EXPECT_EQ(dialog->Labels()[i], Link16SettingsDlg::FormatUnitLabel(*eligible[i]));
    Unit* a = eligible[0];
    ASSERT_EQ(dialog->ShownUnit(), a);
    // A text the kind refuses returns to the last accepted one; 19-bit numbers only in the reporting fields.
    Type(dialog->FieldAt(Link16SettingsDlg::kOwn), "00017");
    // 8 and 9 are not octal digits, so the field falls back to "00017".
    Type(dialog->FieldAt(Link16SettingsDlg::kOwn), "00089");
    EXPECT_STREQ(dialog->FieldAt(Link16SettingsDlg::kOwn)->Text(), "00017");
    Type(dialog->FieldAt(Link16SettingsDlg::kCraftFirst), "00100");
    Type(dialog->FieldAt(Link16SettingsDlg::kCraftLast), "00177");
    Type(dialog->FieldAt(Link16SettingsDlg::kReportingFirst), "00200");
    Type(dialog->FieldAt(Link16SettingsDlg::kReportingLast), "00277");
    dialog->Press(Link16SettingsDlg::kSetUnit);
    EXPECT_EQ(a->tadilInfo.OwnTrackIDText(), "00017");
    EXPECT_EQ(a->tadilInfo.ReportingBlockLastText(), "00277");
    // The label is rebuilt when the unit is stored. It begins with the unit's own number, five
    // digits and a space, hence the six characters compared on the next line.
    EXPECT_EQ(dialog->Labels()[0], Link16SettingsDlg::FormatUnitLabel(*a));
    EXPECT_EQ(dialog->Labels()[0].substr(0, 6), "00017 ");
    ASSERT_NE(FindNetwork(a->networkId.Get()), nullptr);
    // Storing also enters the number in the network's set, so the set has to be checked besides
    // the unit.
    EXPECT_EQ(FindNetwork(a->networkId.Get())->TrackNumbers().count(017u), 1u);
    // Revert shows what was stored; an unstored edit is dropped.
    Type(dialog->FieldAt(Link16SettingsDlg::kOwn), "00033");
    dialog->Press(Link16SettingsDlg::kRevert);
    EXPECT_STREQ(dialog->FieldAt(Link16SettingsDlg::kOwn)->Text(), "00017");
    // Switching units stores the shown one's edits first.
    {
        // No Set Unit press follows this edit; choosing another unit must store it by itself. 021
        // octal is 17 in decimal.
        Type(dialog->FieldAt(Link16SettingsDlg::kOwn), "00021");
        dialog->ChooseUnit(eligible[1]->GetId());
        EXPECT_EQ(a->tadilInfo.OwnTrackIDText(), "00021");
        EXPECT_EQ(dialog->ShownUnit(), eligible[1]);
        // The old number stays in the network's set: the second unit still holds it.
        Network* network = FindNetwork(a->networkId.Get());
        ASSERT_NE(network, nullptr);
        {
            EXPECT_EQ(network->TrackNumbers().count(017u), 1u);
            EXPECT_EQ(network->TrackNumbers().count(021u), 1u);
        }
    }
    // Close: later presses are ignored, the main loop's user events delete it.
    dialog->Press(Link16SettingsDlg::kClose);
    // The dialog still exists here, only marked as closing, so it can take the press and answer
    // Closing. After RunUserEvents the pointer is dangling, which is why the last check asks
    // ActiveLink16SettingsDlg instead.
    dialog->Press(Link16SettingsDlg::kSetUnit);
    EXPECT_TRUE(dialog->Closing());
    RunUserEvents();
    EXPECT_EQ(ActiveLink16SettingsDlg(), nullptr);
}

}  // namespace
