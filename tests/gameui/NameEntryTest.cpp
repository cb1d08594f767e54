// The one-line entry dialogs: what opens for the selection, what the typed text renames, and that a
// target gone (or no longer the player's) when the dialog is confirmed is left alone.
#include <gtest/gtest.h>

#include "Arena/Entities/Group.h"
#include "Game2UIWorld.h"
#include "MISSION/MissionBuild.h"
#include "Map/Threat_Poly.h"
#include "common/DialogSpec.h"
#include "gameui/DialogWindow.h"
#include "gameui/Game2UIAccess.h"
#include "gameui/NameEntry.h"
#include "gameui/SideSelection.h"
#include "scenario/ThreatManager.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "navigation/PathPoint.h"
#include "support/SideTestData.h"

namespace {

using NameEntryTest = g2ui::Game2UIWorld;

// Stands in for the player typing and pressing Ok, and expects a dialog with exactly one text
// field. A failed ASSERT leaves only this helper, not the calling test, so later checks still run.
void Type(const std::string& text)
{
    ASSERT_NE(OpenDialog(), nullptr);
    ASSERT_EQ(OpenDialog()->strings.size(), 1u);
    OpenDialog()->strings[0].text = text;
    ASSERT_TRUE(ConfirmOpenDialog());
}

// Entry 1 is the rename entry, and the selection decides what it renames. The group's side is
// checked again on confirming, since it can change while the dialog is open.
TEST_F(NameEntryTest, RenameGroupOnlyForThePlayersGroups)
{
    AddGroup(20).name = "Carrier Group";
    AddUnit('S', 10);
    SetSelectedUnitId(10);  // a ship, not a group: nothing opens
    EXPECT_FALSE(OpenNameOrNumberDialog(nullptr, 1));
    EXPECT_EQ(OpenDialog(), nullptr);

    SetSelectedUnitId(20);
    ASSERT_TRUE(OpenNameOrNumberDialog(nullptr, 1));
    EXPECT_EQ(OpenDialog()->title, "Rename Group");
    EXPECT_EQ(OpenDialog()->layout, kNameEntryDialogLayout);
    EXPECT_TRUE(OpenDialog()->modal);
    EXPECT_EQ(OpenDialog()->strings[0].text, "Carrier Group");
    Type("Task Force 7");
    EXPECT_EQ(FindUnit(20)->name, "Task Force 7");

    // Handed to another side while the dialog was open: the name stays.
    ASSERT_TRUE(OpenNameOrNumberDialog(nullptr, 1));
    FindUnit(20)->sideId = 2;
    Type("Captured");
    EXPECT_EQ(FindUnit(20)->name, "Task Force 7");
}

TEST_F(NameEntryTest, RenameThreatZoneKeepsTheTrailingBlank)
{
    ThreatManager* manager = GetThreatManager(0);
    ASSERT_NE(manager, nullptr);
    PathPoint* outline = sidetest::Chain({sidetest::Deg(0, 0), sidetest::Deg(1, 0), sidetest::Deg(1, 1)});
    const std::uint16_t zone = manager->AddThreatPoly(outline, 0x10);
    // The outline remains the test's to free, and the zone is found and renamed after the outline
    // is gone.
    PathPoint::DeletePath(outline);
    ASSERT_NE(zone, 0);
    // No unit is selected, so the rename entry turns to the selected threat zone.
    SetSelectedUnitId(0);
    SetSelectedThreatZoneId(zone);
    ASSERT_TRUE(OpenNameOrNumberDialog(nullptr, 1));
    EXPECT_EQ(OpenDialog()->title, "Rename Threat Poly");
    Type("North");
    EXPECT_EQ(manager->Zones().Find(zone)->Name(), "North ");
    // A full-length name leaves room for its blank.
    EXPECT_EQ(ThreatZoneNameFromTyped(std::string(32, 'Z')), std::string(30, 'Z') + " ");
    SetSelectedThreatZoneId(0);
    EXPECT_FALSE(OpenNameOrNumberDialog(nullptr, 1));
}

// A contact's new name is marked for the recording and the updates; a client's rename goes to no one
// (no message carries it), so it is its own and unmarked.
TEST_F(NameEntryTest, RenameContactIsMarkedInTheGameAndLocalOnAClient)
{
    Unit& red = AddUnit('S', 20, 2, 7);
    auto made = std::make_unique<Contact>(red, 1);
    // The contact gets the same id as its unit, so selecting 20 below finds it as the player's
    // contact.
    made->SetId(20);
    // The raw pointer is taken before ownership moves to the network; the object stays where it
    // is, so the pointer remains good for the checks.
    Contact* contact = made.get();
    FindNetwork(5)->AddContact(std::move(made));
    constexpr MemberChangeTracker::TrackSet kMarks = 1;
    contact->BindTracker(kMarks);
    struct Row {
        missions::Build build;
        const char* name;
        bool marked;
    } rows[] = {{missions::Build::Game, "Bandit", true}, {missions::Build::Client, "Raider", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        missions::SetBuild(row.build);
        // Clears the mark left by the row before, or the client row would still see the game row's
        // change.
        contact->Tracker().Clear(kMarks);
        SetSelectedUnitId(20);
        ASSERT_TRUE(OpenNameOrNumberDialog(nullptr, 1));
        EXPECT_EQ(OpenDialog()->title, "Rename Contact");
        Type(row.name);
        EXPECT_EQ(contact->name.Get(), row.name);
        EXPECT_EQ(contact->Tracker().IsChanged(kMarks), row.marked);
    }
    // The build setting is shared by the whole program, so it is put back for the tests that
    // follow.
    missions::SetBuild(missions::Build::Game);
    SetSelectedUnitId(0);
}

TEST_F(NameEntryTest, CountsGoToTheAskerUnlessItIsGone)
{
    int got = -1;
    // The 4 is the count first shown. The callback stores the number and, through the comma,
    // returns true; the typed "12" reaches it as the integer 12.
    ASSERT_TRUE(OpenCountDialog(6, 4, [&](int n) { return got = n, true; }));
    EXPECT_EQ(OpenDialog()->title, "Number of Weapons");
    EXPECT_EQ(OpenDialog()->strings[0].text, "4");
    Type("12");
    EXPECT_EQ(got, 12);
    EXPECT_FALSE(OpenCountDialog(1, 4, nullptr));
    EXPECT_FALSE(OpenNameOrNumberDialog(nullptr, 9));
}

TEST_F(NameEntryTest, TheClientsNewSessionEntryTakes131CharactersAndEndsEitherWay)
{
    // This entry does not exist until SetNewSessionEntry supplies its callbacks, so the check must
    // come first.
    EXPECT_FALSE(OpenNameOrNumberDialog(nullptr, 101)) << "the game has no such entry";
    std::vector<std::string> typed;
    int closed = 0;
    // The first callback receives the text on confirming; the second runs however the dialog ends.
    // One confirm and one cancel therefore give one text but two closings.
    SetNewSessionEntry({[&](const std::string& t) { typed.push_back(t); }, [&] { ++closed; }});
    ASSERT_TRUE(OpenNameOrNumberDialog(nullptr, 101));
    ASSERT_NE(OpenDialog(), nullptr);
    EXPECT_EQ(OpenDialog()->title, "Enter Name for New Session");
    EXPECT_EQ(OpenDialog()->owner, nullptr);
    // The size of 132 counts the closing zero, which leaves 131 characters to type.
    EXPECT_EQ(OpenDialog()->strings[0].size, 132u);
    EXPECT_EQ(OpenDialog()->strings[0].text, "");
    Type("Alpha");
    EXPECT_EQ(typed, std::vector<std::string>{"Alpha"});
    EXPECT_EQ(closed, 1);
    ASSERT_TRUE(OpenNameOrNumberDialog(nullptr, 101));
    ASSERT_TRUE(CancelOpenDialog());
    EXPECT_EQ(typed.size(), 1u);
    EXPECT_EQ(closed, 2);
    // The callbacks refer to this test's local variables, so they are removed before those go out
    // of scope.
    SetNewSessionEntry({});
}

}  // namespace
