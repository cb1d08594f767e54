// The missions bridge: every call on the player's side, the no-side texts, the standing missions kept,
// reference points in zones, and the side window's 18-byte record. Also the side view refresh and the
// selection clearing that side changes use.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/GameSettings.h"
#include "MISSION/OperationsManager.h"
#include "gameui/Game2UIAccess.h"
#include "gameui/Game2UIRecorder.h"
#include "gameui/SideSelection.h"
#include "gameui/UI2SIDE.h"
#include "gameui/InterfaceSection.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "navigation/PathPoint.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "tests/gameui/Game2UIWorld.h"

namespace {

using g2ui::Game2UIWorld;

// The tests drive the bridge functions against side 1 of a small world, then look at that side's
// own operations object through Ops(), so both the answer and the effect of a call are checked.
// What the player would see is caught in two ways: game messages gather in messages, while window,
// sound and refresh calls reach a listener that a test sets and later removes. ListOf turns unit
// ids into a dialog list and Ids turns a list back into ids. Selections and options are shared
// state, so several tests set them back.
class UI2SIDETest : public Game2UIWorld {
protected:
    OperationsManager& Ops(std::uint16_t side = 1) { return FindSide(side)->operations; }
    static std::vector<std::uint32_t> Ids(const DialogList& list)
    {
        std::vector<std::uint32_t> ids;
        for (const auto& m : list) ids.push_back(m.id);
        return ids;
    }
    static DialogList ListOf(std::initializer_list<std::uint16_t> ids)
    {
        DialogList list;
        // Only the id is filled in, so the assignment calls have to find their units by id and not
        // by the entry's text.
        for (const std::uint16_t id : ids) list.push_back(dialog_list_member{"", 0, id, {}, {}, {}});
        return list;
    }
};

TEST_F(UI2SIDETest, WithoutASideEveryEditReportsItsOwnTextAndAnswersNothing)
{
    // The cast gives the null a type, so the call takes it as a Side pointer.
    World().Sides().SetCurrentSide(static_cast<Side*>(nullptr));
    ASSERT_EQ(World().Sides().GetCurrentSide(), nullptr);
    const DialogList none;
    struct Case {
        const char* text;
        std::function<void()> call;
    };
    // Both creation calls report the same text, so the last two rows differ only in their call.
    // The lambdas marked [&] borrow the empty list none, which must outlive the table.
    const Case cases[] = {
        {"UI2SIDE::GetMissionList: no current side!", [] { EXPECT_EQ(UI2SIDE::GetMissionList(), nullptr); }},
        {"UI2SIDE::SetAssigned: no current side!", [&] { UI2SIDE::SetAssigned(3, none); }},
        {"UI2SIDE::GetAssigned: no current side!", [] { EXPECT_FALSE(UI2SIDE::GetAssigned(1)); }},
        {"UI2SIDE::SetUnAssigned: no current side!", [&] { UI2SIDE::SetUnAssigned(3, none); }},
        {"UI2SIDE::GetUnAssigned: no current side!", [] { EXPECT_FALSE(UI2SIDE::GetUnAssigned(1)); }},
        {"UI2SIDE::GetMissionText: no current side!", [] { EXPECT_FALSE(UI2SIDE::GetMissionText(1)); }},
        {"UI2SIDE::DeleteMission: no current side!", [] { UI2SIDE::DeleteMission(3, 1); }},
        {"UI2SIDE::StopEditingMissions: no current side!", [] { UI2SIDE::StopEditingMissions(true); }},
        {"UI2SIDE::MissionNewName: no current side!", [] { UI2SIDE::MissionNewName("x", 1); }},
        {"UI2SIDE::GetMissionSettings: no current side!", [] { EXPECT_EQ(UI2SIDE::GetMissionSettings(1), nullptr); }},
        {"UI2SIDE::CREATENEWMISSION: no current side!",
         [] { EXPECT_EQ(UI2SIDE::CreateNewMission(9, "S", 9, 0, {20}, nullptr), 0); }},
        {"UI2SIDE::CREATENEWMISSION: no current side!",
         [] { EXPECT_EQ(UI2SIDE::CreateNewZonedMission(0, "P", 1, {1, 2}, nullptr), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Emptied for each row, so the comparison proves that this call reported once and that
        // nothing is left from the row before.
        messages.clear();
        c.call();
        EXPECT_EQ(messages, std::vector<std::string>{c.text});
    }
    // The calls that report nothing.
    messages.clear();
    // Without a side the plotted option reads as true, whereas with a side it starts as false in
    // the reference point test.
    EXPECT_TRUE(GetPlottedMissionOption());
    EXPECT_FALSE(GetMissionNameForUnit(1));
    EXPECT_FALSE(GetMissionAircraftList(1));
    // The choice of mission 3 is not kept: the selected mission still reads 0 afterwards.
    SetSelectedAircraftMission(3);
    AssignAircraftToSelectedMission({});
    EXPECT_EQ(SelectedAircraftMission(), 0);
    SetPlottedMissionOption(true);
    ApplyReferencePointsToMission(3);
    DeleteReferencePoint(1);
    EXPECT_TRUE(messages.empty());
}

TEST_F(UI2SIDETest, MissionsAreCreatedListedRenamedAndDeletedButTheStandingOnesStay)
{
    AddUnit('S', 10);
    AddUnit('S', 11);
    Ops().AssignUnitToMission(10, 1);
    Ops().AssignUnitToMission(11, 1);
    // The standing missions hold ids 1 and 2, so the first new one gets 3. The code 11 passed here
    // is stored as mission kind 6.
    const std::uint16_t strike = UI2SIDE::CreateNewMission(1, "Strike one", 11, 0, {40}, nullptr);  // ships may join a ship strike
    // Code 2 is stored as kind 3. Point 4 is given twice but counts once, which the list text
    // "Patrol 4 5" shows below.
    const std::uint16_t patrol = UI2SIDE::CreateNewZonedMission(1, "Patrol", 2, {4, 5, 4}, nullptr);
    EXPECT_EQ(strike, 3);
    EXPECT_EQ(patrol, 4);
    EXPECT_EQ(Ops().GetMissionKind(strike), 6);
    EXPECT_EQ(Ops().GetMissionKind(patrol), 3);
    // Codes of the other creation call, and a strike without targets, make nothing.
    EXPECT_EQ(UI2SIDE::CreateNewMission(1, "x", 2, 0, {40}, nullptr), 0);
    // The code is fine but the target list is empty: the answer is 0 without a "cannot be created"
    // message, which is why the count below is two and not three.
    EXPECT_EQ(UI2SIDE::CreateNewMission(1, "x", 10, 0, {}, nullptr), 0);
    EXPECT_EQ(UI2SIDE::CreateNewZonedMission(1, "x", 9, {1}, nullptr), 0);
    // The two bad codes are reported with their texts.
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(), [](const std::string& m) { return m.find("cannot be created") != std::string::npos; }), 2);
    messages.clear();

    // Editing is on once the list has been asked for, and StopEditingMissions has to be called to
    // end it.
    auto list = UI2SIDE::GetMissionList();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->lists.size(), 1u);
    EXPECT_EQ(Ids(list->lists[0]), (std::vector<std::uint32_t>{2, 3, 4}));  // not NoMission
    EXPECT_EQ(list->lists[0][1].text, "Strike one");
    EXPECT_EQ(list->lists[0][2].text, "Patrol 4 5");  // a zoned mission names its kind and points
    EXPECT_TRUE(Ops().EditingMissions());
    UI2SIDE::StopEditingMissions(true);
    EXPECT_FALSE(Ops().EditingMissions());

    UI2SIDE::MissionNewName("Renamed", strike);
    // The argument is a mission id here, and the answer is that mission's name.
    EXPECT_EQ(GetMissionNameForUnit(strike), "Renamed");
    EXPECT_EQ(UI2SIDE::GetMissionText(strike), "Renamed");
    EXPECT_FALSE(UI2SIDE::GetMissionText(77));

    UI2SIDE::SetAssigned(strike, ListOf({10, 11, 99}));  // 99 does not exist
    EXPECT_EQ(Ids(*UI2SIDE::GetAssigned(strike)), (std::vector<std::uint32_t>{10, 11}));
    // The list is the whole membership, not an addition: 10 is left out and falls back to mission
    // 1, while 11 stays in the strike.
    UI2SIDE::SetAssigned(strike, ListOf({11}));
    EXPECT_EQ(Ops().MissionOf(10), 1);
    UI2SIDE::SetUnAssigned(strike, ListOf({11}));
    EXPECT_EQ(Ops().MissionOf(11), 1);
    // With both units back in mission 1, both are offered as unassigned for the strike.
    EXPECT_EQ(Ids(*UI2SIDE::GetUnAssigned(strike)), (std::vector<std::uint32_t>{10, 11}));
    // Mission 0 and the unknown 77 give no list at all, which is different from a list without
    // units.
    EXPECT_FALSE(UI2SIDE::GetAssigned(0));
    EXPECT_FALSE(UI2SIDE::GetAssigned(77));

    // Gives the patrol a member, so that deleting it has a unit to send back.
    UI2SIDE::SetAssigned(patrol, ListOf({10}));
    // The standing missions refuse deletion without an answer, so the checks below ask whether
    // they still exist.
    for (const std::uint16_t id : {1, 2}) UI2SIDE::DeleteMission(id, 1);
    EXPECT_TRUE(Ops().HasMission(1));
    EXPECT_TRUE(Ops().HasMission(2));
    UI2SIDE::DeleteMission(patrol, 1);
    EXPECT_FALSE(Ops().HasMission(patrol));
    EXPECT_EQ(Ops().MissionOf(10), 1);  // its unit went back to NoMission
    // Only the units back in NoMission speak: each says it waits for orders.
    for (const std::string& m : messages) EXPECT_NE(m.find("awaiting orders"), std::string::npos) << m;
}

TEST_F(UI2SIDETest, WeaponsFreeSetsEveryMissionAndTellsThePlayerByTheMask)
{
    const std::uint16_t strike = UI2SIDE::CreateNewMission(1, "S", 11, 0, {9}, nullptr);
    // The options are switched off first; otherwise the checks after the order could hold without
    // it.
    Ops().SetMissionOption(strike, false);
    SetPlottedMissionOption(false);
    // Only the 0x20 bit brings up the staff window. The message and the sound come with either
    // mask.
    for (const std::uint32_t mask : {0x20u, 0x10u}) {
        SCOPED_TRACE(mask);
        Game().executiveOfficerBoxAppears = mask;
        std::vector<UICallRecord> calls;
        // The listener writes into calls, a local of this pass, so it must be removed before the
        // pass ends.
        SetUICallListener([&](const UICallRecord& r) { calls.push_back(r); });
        messages.clear();
        OrderSideWeaponsFree();
        SetUICallListener(nullptr);
        EXPECT_TRUE(Ops().MissionOption(1));
        EXPECT_TRUE(Ops().MissionOption(2));
        EXPECT_TRUE(Ops().MissionOption(strike));
        EXPECT_EQ(messages, std::vector<std::string>{"ALERT:  weapons free, repeat, weapons free."});
        int windows = 0, sounds = 0;
        for (const UICallRecord& r : calls) {
            // Each comparison adds 0 or 1. The text is part of the condition, so a staff window
            // with other words is not counted.
            windows += r.call == UICall::StaffWindow && r.text == kWeaponsFreeAlert;
            sounds += r.call == UICall::Sound && r.value == 0x7000B;
        }
        EXPECT_EQ(windows, mask == 0x20u ? 1 : 0);
        EXPECT_EQ(sounds, 1);
        // Back to off, so that the second mask has to turn the plotted option on again.
        SetPlottedMissionOption(false);
    }
    // The mask belongs to the game's settings and would stay at 0x10 after the loop.
    Game().executiveOfficerBoxAppears = 0xFFFF;
}

TEST_F(UI2SIDETest, PlottedOptionAndReferencePointsOfAZone)
{
    EXPECT_FALSE(GetPlottedMissionOption());
    SetPlottedMissionOption(true);
    EXPECT_TRUE(GetPlottedMissionOption());
    // The plotted option shows up as the option of mission 1.
    EXPECT_TRUE(Ops().MissionOption(1));

    const std::uint16_t patrol = UI2SIDE::CreateNewZonedMission(1, "Box", 1, {1, 4}, nullptr);
    const std::uint16_t strike = UI2SIDE::CreateNewMission(1, "S", 11, 0, {9}, nullptr);
    std::vector<std::string> staff;
    SetUICallListener([&](const UICallRecord& r) {
        if (r.call == UICall::MessageLine || r.call == UICall::AfterActionLog) staff.push_back(r.text);
    });
    SetObjectSelection({});
    // With nothing selected the zone stays as it is and only a report is made. As the first call
    // under the listener, it supplies staff.front() below.
    ApplyReferencePointsToMission(patrol);
    // Joined with the zone {1, 4} this gives {1, 2, 3, 4}: point 1 counts once, and the result is
    // sorted whatever the selection order.
    SetObjectSelection({2, 1, 3});
    ApplyReferencePointsToMission(patrol);
    EXPECT_EQ(*Ops().MissionZone(patrol), (std::vector<std::uint16_t>{1, 2, 3, 4}));
    ApplyReferencePointsToMission(strike);  // not a zoned mission: ignored
    EXPECT_FALSE(Ops().MissionZone(strike));
    SetObjectSelection({1, 3});
    RemoveReferencePointsFromMission(patrol);
    EXPECT_EQ(*Ops().MissionZone(patrol), (std::vector<std::uint16_t>{2, 4}));
    SetUICallListener(nullptr);
    SetObjectSelection({});
    ASSERT_FALSE(staff.empty());
    EXPECT_NE(staff.front().find("Box no Reference Points selected to Add"), std::string::npos);

    Side& side = *FindSide(1);
    ReferencePoint* free = side.AddReferencePoint(LatLonPoint{0, 0});
    ReferencePoint* held = side.AddReferencePoint(LatLonPoint{1, 1});
    held->locked = 1;
    // The ids are copied before the deletions, because free must not be read once its point is
    // gone.
    const std::uint16_t freeId = free->GetId(), heldId = held->GetId();
    DeleteReferencePoint(freeId);
    // The locked flag set above makes this call leave the point in place.
    DeleteReferencePoint(heldId);
    DeleteReferencePoint(0);
    EXPECT_EQ(side.referencePoints.Find(freeId), nullptr);
    EXPECT_NE(side.referencePoints.Find(heldId), nullptr);
}

TEST_F(UI2SIDETest, SideWindowRecordIsAlwaysEighteenBytes)
{
    struct Case {
        SideWindowPlacement placement;
        SideWindowPlacement written;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, {120, 360, 400, 120}},  // unset: made for the 640 x 480 screen first
        {{5, -6, 300, 90}, {5, -6, 300, 90}},
    };
    for (const Case& c : cases) {
        // A copy is needed because the writer takes the placement by reference and fills in the
        // made one when all four values are 0.
        SideWindowPlacement p = c.placement;
        ByteWriter w;
        WriteSideWindowRecord(w, p, 640, 480);
        // A leading word of 2 bytes and four 32-bit values of 4 bytes each make 18.
        ASSERT_EQ(w.Data().size(), 18u);
        EXPECT_EQ(p, c.written);
        ByteReader r(w.Data());
        // The leading word has to be taken off first, since ReadSideWindowRecord starts at the
        // four values behind it.
        EXPECT_EQ(r.u16(), 24);
        SideWindowPlacement back{};
        ASSERT_TRUE(ReadSideWindowRecord(r, back));
        EXPECT_EQ(back, c.written);
    }
    // A short record leaves the placement alone.
    const std::string shortBytes(15, '\1');
    // 15 bytes are one less than the 16 that four 32-bit values need, so the read fails on the
    // last value and must not have stored the earlier ones.
    ByteReader r(shortBytes);
    SideWindowPlacement kept{1, 2, 3, 4};
    EXPECT_FALSE(ReadSideWindowRecord(r, kept));
    EXPECT_EQ(kept, (SideWindowPlacement{1, 2, 3, 4}));

    // The interface section of a file written before any side window opened carries the made
    // placement, not four zeros: 18 00, then 120, 360, 400 and 120 on a 640 x 480 screen, then the end.
    ByteWriter section;
    ASSERT_TRUE(SaveInterfaceSection(section, InterfaceLayout{}, WindowScale::ForScreen(640, 480)));
    const std::string& bytes = section.Data();
    // Ends the test on a short section; the unsigned subtraction below would otherwise wrap round
    // to a huge offset.
    ASSERT_GE(bytes.size(), 18u + 16u);
    // Another 16 bytes follow the record, so it begins 34 bytes before the end. The view points
    // into section's own buffer, which must stay alive and unchanged while tail reads.
    ByteReader tail(std::string_view(bytes).substr(bytes.size() - 16 - 18));
    EXPECT_EQ(tail.u16(), 24);
    for (std::int32_t v : {120, 360, 400, 120}) EXPECT_EQ(tail.i32(), v);

}

TEST_F(UI2SIDETest, SideViewRefreshAndSelectionClearing)
{
    // The last two numbers are the side and the network id: 10 and 11 belong to side 1, and 12 to
    // side 2 with network id 7.
    AddUnit('S', 10, 1, 5);
    AddUnit('S', 11, 1, 6);
    AddUnit('S', 12, 2, 7);
    std::vector<std::uint32_t> refreshes;
    SetUICallListener([&](const UICallRecord& r) {
        if (r.call == UICall::Refresh) refreshes.push_back(r.value);
    });
    RefreshPlayerSideView();
    SetUICallListener(nullptr);
    // One refresh for the whole side, carrying the side's number, although two units belong to it.
    EXPECT_EQ(refreshes, std::vector<std::uint32_t>{1});
    EXPECT_EQ(FindUnit(12)->networkId, 7);  // other sides are left alone

    // Without a map window the reference point selection stays.
    SetObjectSelection({3});
    SetSelectedRefPointId(3);
    ClearMapSelection();
    EXPECT_EQ(ObjectSelection().size(), 1u);
    EXPECT_EQ(SelectedRefPointId(), 3);
    // The clearing call left the selection in place, so the test empties it by hand for the tests
    // that follow.
    SetObjectSelection({});
    SetSelectedRefPointId(0);

    auto* a = new PathPoint();
    // One point serves as both head and current, so the clearing has to cope with two pointers to
    // the same object.
    SetEditedPath(a, a);
    SetEditedThreatPoints(new PathPoint());
    SetEditedThreatPolyId(4);
    // A single call has to reset the path as well as the threat points and the threat polygon id.
    ClearPathEditSelection();
    EXPECT_EQ(EditedPathHead(), nullptr);
    EXPECT_EQ(EditedPathCurrent(), nullptr);
    EXPECT_EQ(EditedThreatPoints(), nullptr);
    EXPECT_EQ(EditedThreatPolyId(), 0);
}

}  // namespace
