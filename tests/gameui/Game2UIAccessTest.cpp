// The Game2UI frame: the player's view, the control checks with their refusals in order, and the
// contact commands. One small world: side 1 the player's (networks 5 and 6), side 2 the computer's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/MissionTestData.h"
#include "Arena/Arena.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/EventTypes.h"
#include "Event/GameEvent.h"
#include "MISSION/AIControl.h"
#include "MISSION/OperationsManager.h"
#include "gameui/Game2UIAccess.h"
#include "common/GameErrors.h"
#include "gameui/SideSelection.h"
#include "gameui/Game2UI.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"
#include "tests/gameui/Game2UIWorld.h"

namespace {

using testunit::TestUnit;

using g2ui::Game2UIWorld;
using Game2UIAccessTest = Game2UIWorld;

TEST_F(Game2UIAccessTest, PlayerUnitByHumanSideNetworkAndShowAll)
{
    AddUnit('S', 10, 1, 5);           // own side, current network
    AddUnit('S', 11, 1, 6);           // own side, other network
    AddUnit('S', 12, 2, 5);           // computer side, even in the current network
    AddUnit('S', 13, 1, 5).flags.SetBits(0x40);  // removed
    struct Case {
        std::uint16_t id;
        bool plain, showAll;
    };
    const Case cases[] = {{10, true, true}, {11, false, true}, {12, false, false}, {13, false, false}, {0, false, false}, {99, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        SetShowAllView(false);
        EXPECT_EQ(IsPlayerUnit(c.id), c.plain);
        SetShowAllView(true);
        EXPECT_EQ(IsPlayerUnit(c.id), c.showAll);
    }
    // Switching networks hands control over.
    SetShowAllView(false);
    World().SetCurrentNetworkId(6);
    EXPECT_FALSE(IsPlayerUnit(10));
    EXPECT_TRUE(IsPlayerUnit(11));
}

TEST_F(Game2UIAccessTest, AIControlByMissionAndSide)
{
    AddUnit('S', 10, 1, 5);
    AddUnit('S', 11, 1, 5);
    AddUnit('S', 12, 1, 5);
    AddUnit('S', 20, 2, 7);
    Side& blue = *FindSide(1);
    blue.operations.AssignUnit(10, OperationsManager::kNoMission);
    blue.operations.AssignUnit(11, OperationsManager::kPlotted);
    AddTestMission(blue.operations, 3);
    blue.operations.AssignUnit(12, 3);
    EXPECT_FALSE(IsAIControlled(std::uint16_t{10}));
    EXPECT_FALSE(IsAIControlled(std::uint16_t{11}));
    EXPECT_TRUE(IsAIControlled(std::uint16_t{12}));
    EXPECT_TRUE(IsAIControlled(std::uint16_t{20}));  // the computer's side
    EXPECT_FALSE(IsAIControlled(std::uint16_t{0}));
    EXPECT_FALSE(IsAIControlled(std::uint16_t{99}));
    EXPECT_EQ(GetUnitMissionId(12), 3);
    EXPECT_EQ(GetUnitMissionId(20), 0);
}

TEST_F(Game2UIAccessTest, RefusalsInCheckOrder)
{
    AddUnit('S', 10, 1, 5);                           // controlled ship
    AddUnit('S', 11, 1, 6);                           // ship of another network
    Group& group = AddGroup(20);                      // group
    AddUnit('A', 21, 1, 5).SetGroupType('A');         // air group (only its kind is read)
    AddUnit('P', 22, 1, 5).groupId = 21;              // aircraft in the air group
    AddUnit('S', 23, 1, 6).groupId = 20;              // member of the group, other network
    AddUnit('F', 24, 1, 5);                           // facility
    AddUnit('B', 25, 1, 5).SetGroupType('B');         // base
    AddUnit('S', 26, 1, 5);                           // controlled member
    group.AddMember(26, nullptr);
    AddUnit('S', 27, 1, 5).groupId = 77;              // its group is gone
    struct Case {
        const char* what;
        std::uint16_t selected;
        bool (*check)();
        const char* refusal;  // null: allowed
    };
    const Case cases[] = {
        {"formation, none", 0, CanEditFormation, "Can't edit formation for non-groups!"},
        {"formation, free ship", 10, CanEditFormation, "Can't edit formation for non-groups!"},
        {"formation, air group", 21, CanEditFormation, "Can't edit the formation for Aircraft Groups!"},
        {"formation, air group member", 22, CanEditFormation, "Can't edit the formation for Aircraft Groups!"},
        {"formation, other network", 23, CanEditFormation, "Can't edit a formation you don't control!"},
        {"formation, member", 26, CanEditFormation, nullptr},
        {"formation, group", 20, CanEditFormation, nullptr},
        {"speed, none", 0, CanSetSpeed, "Can't set speed for non-units!"},
        {"speed, air group member", 22, CanSetSpeed, "Can't set speed for individual aircraft in Aircraft Groups!"},
        {"speed, other network", 11, CanSetSpeed, "Can't set speed/alt for a unit you don't control!"},
        {"speed, ship", 10, CanSetSpeed, nullptr},
        {"navigate, none", 0, CanNavigate, "Can't navigate non-units!"},
        {"navigate, facility", 24, CanNavigate, "Can't navigate land units!"},
        {"navigate, base", 25, CanNavigate, "Can't navigate land units!"},
        {"navigate, air group member", 22, CanNavigate, "Can't navigate aircraft in air groups!"},
        {"navigate, other network", 11, CanNavigate, "Can't navigate units you do not control!"},
        {"navigate, ship", 10, CanNavigate, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        SetSelectedUnitId(c.selected);
        EXPECT_EQ(c.check(), c.refusal == nullptr);
        if (c.refusal) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0], c.refusal);
        } else {
            EXPECT_TRUE(messages.empty());
        }
    }

    struct Order {
        const char* what;
        std::uint16_t id;
        void (*order)(std::uint16_t);
        const char* refusal;
    };
    const Order orders[] = {
        {"detach, none", 99, OrderDetachUnit, "Can't detach a non-unit!"},
        {"detach, group", 20, OrderDetachUnit, "Can't detach a group from itself!"},
        {"detach, other network", 23, OrderDetachUnit, "Can't detach units you do not control!"},
        {"detach, free ship", 10, OrderDetachUnit, "Unit is not a member of a group!"},
        {"detach, lost group", 27, OrderDetachUnit, "Unit is not a member of a group!"},
        {"recharge, none", 99, [](std::uint16_t id) { SetSelectedUnitId(id); ToggleBatteryRecharge(); }, "Can't give orders to a non-unit!"},
        {"recharge, group", 20, [](std::uint16_t id) { SetSelectedUnitId(id); ToggleBatteryRecharge(); }, "Can't toggle recharge for a group!"},
        {"recharge, other network", 11, [](std::uint16_t id) { SetSelectedUnitId(id); ToggleBatteryRecharge(); },
         "Can't toggle recharge for units you do not control!"},
        {"recharge, ship", 10, [](std::uint16_t id) { SetSelectedUnitId(id); ToggleBatteryRecharge(); }, "Can only toggle recharge for a submarine!"},
        {"jettison excess, none", 0, [](std::uint16_t id) { SetSelectedUnitId(id); JettisonExcessLoad(); }, "No unit selected"},
        {"jettison all, none", 0, [](std::uint16_t id) { SetSelectedUnitId(id); JettisonAllLoad(); }, "No unit selected"},
    };
    const int queued = QueuedEvents();  // the group's own
    for (const Order& o : orders) {
        SCOPED_TRACE(o.what);
        messages.clear();
        o.order(o.id);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], o.refusal);
        EXPECT_EQ(QueuedEvents(), queued);
    }
    // The controlled member leaves its group.
    messages.clear();
    OrderDetachUnit(26);
    EXPECT_EQ(FindUnit(26)->groupId, 0);
}

TEST_F(Game2UIAccessTest, DeleteUnitOnlyForControlledUnits)
{
    AddUnit('S', 10, 1, 5);
    AddUnit('S', 11, 1, 6);
    AddUnit('S', 12, 2, 7);
    for (std::uint16_t id : {0, 11, 12, 99}) DeleteUnit(id);
    EXPECT_EQ(QueuedEvents(), 0);
    DeleteUnit(10);
    GameEvent* e = FindNextEvent(nullptr, Code(EventType::DeleteUnit));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetUnitId(), 10);
}

TEST_F(Game2UIAccessTest, NamesAndRelationsForThePlayer)
{
    AddUnit('S', 10, 1, 5);
    TestUnit& red = AddUnit('U', 20, 2, 7);
    char name[32];
    std::memset(name, 'x', sizeof name);
    EXPECT_TRUE(GetUnitNameForPlayer(10, name));
    EXPECT_STREQ(name, "S10");
    std::memset(name, 'x', sizeof name);
    EXPECT_FALSE(GetUnitNameForPlayer(20, name));  // no contact held
    EXPECT_TRUE(std::all_of(std::begin(name), std::end(name), [](char ch) { return ch == 0; }));
    EXPECT_FALSE(IsKnownToPlayer(20));
    auto contact = std::make_unique<Contact>(red, 1);
    contact->SetId(20);
    contact->classId = 0;
    FindNetwork(5)->AddContact(std::move(contact));
    EXPECT_TRUE(GetUnitNameForPlayer(20, name));
    EXPECT_FALSE(IsKnownToPlayer(20));
    FindNetwork(5)->FindContact(20)->classId = 7;
    EXPECT_TRUE(IsKnownToPlayer(20));
    EXPECT_EQ(GetPlayerSideId(), 1);
    EXPECT_EQ(GetThreatManager(0), &FindSide(1)->threats);
    EXPECT_EQ(GetThreatManager(9), nullptr);
}

TEST_F(Game2UIAccessTest, DeclareContactsHostileByIdentification)
{
    AddUnit('S', 10, 1, 5);
    AddUnit('S', 11, 3, 5);  // a green unit shares the network
    TestUnit& red = AddUnit('U', 20, 2, 7);
    TestUnit& other = AddUnit('U', 21, 2, 7);
    Network& net = *FindNetwork(5);
    for (Unit* u : {static_cast<Unit*>(&red), static_cast<Unit*>(&other)}) {
        auto c = std::make_unique<Contact>(*u, 1);
        c->SetId(u->GetId());
        net.AddContact(std::move(c));
    }
    FindSide(1)->SetPosture(2, 3);
    FindSide(3)->SetPosture(2, 2);  // green is friendly to red
    // Unidentified: designated hostile, no posture changes.
    net.FindContact(20)->detectionFlags = 0;
    SetSelectedUnitId(20);
    DeclareContactsHostile(5);
    EXPECT_EQ(net.FindContact(20)->markedHostile.Get(), 1);
    EXPECT_EQ(FindSide(1)->GetPosture(2), 3);
    EXPECT_EQ(SelectedUnitIds(), std::vector<std::uint16_t>{20});
    // Identified as red: Blue turns hostile to red, friendly Green does not.
    Contact& known = *net.FindContact(21);
    known.detectionFlags = Contact::kSideKnown;
    known.side = 2;
    SetSelectedUnitId(21);
    DeclareContactsHostile(5);
    EXPECT_EQ(known.markedHostile.Get(), 0);
    EXPECT_EQ(FindSide(1)->GetPosture(2), 1);
    EXPECT_EQ(FindSide(3)->GetPosture(2), 2);
}

// Dropping the selected contact's track posts one line naming it and its track and marks it dropped
// (the network's next pass deletes it); on a network that does not exist nothing is posted.
TEST_F(Game2UIAccessTest, DropContactTrackPostsTheDropLine)
{
    AddUnit('S', 10, 1, 5);
    TestUnit& red = AddUnit('U', 20, 2, 7);
    Network& net = *FindNetwork(5);
    auto c = std::make_unique<Contact>(red, 1);
    c->SetId(20);
    c->SetTrackNumber(0);
    net.AddContact(std::move(c));
    char label[16] = {};
    net.FindContact(20)->GetTrackLabel(label, sizeof label);
    const std::string name = net.FindContact(20)->Name();
    ASSERT_FALSE(std::string(label).empty());
    SetSelectedUnitId(20);
    messages.clear();
    DropContactTrack(99);
    EXPECT_TRUE(messages.empty());
    DropContactTrack(5);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Dropping track for " + name.substr(0, 32) + " - " + label);
    ASSERT_NE(net.FindContact(20), nullptr);
    EXPECT_TRUE(net.FindContact(20)->changeFlags & Contact::kDropped);
    SetSelectedUnitId(0);
}

}  // namespace
