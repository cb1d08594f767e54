// The client's order windows on the memory display: closing the orders-at-waypoint window sends the
// unit's given orders, then the edited path, to the session, and the client's world keeps the unit as it
// was until the server's update; so do the renames of a group and of a reference point.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Arena/CurrentSession.h"
#include "Event/TimeControlEvents.h"
#include "MISSION/MissionBuild.h"
#include "MISSION/OperationsManager.h"
#include "MPLR/MessageQueue.h"
#include "MPLR/Messages.h"
#include "MPLR/Renames.h"
#include "common/DialogSpec.h"
#include "gameui/DialogWindow.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/NameEntry.h"
#include "gameui/SideSelection.h"
#include "navigation/PathOrders.h"
#include "gameui/WaypointEditWindow.h"
#include "navigation/PathPoint.h"
#include "scenario/ReferencePoint.h"
#include "scenario/Side.h"
#include "support/MpFakeNetwork.h"
#include "tests/gameui/Game2UIWorld.h"
#include "uikit/GraphicsLibrary.h"
#include "uikit/InputSource.h"
#include "uikit/UIString.h"
#include "uikit/UIWindowManager.h"

namespace {

class ClientOrderWindows : public g2ui::Game2UIWorld {
protected:
    void SetUp() override
    {
        Game2UIWorld::SetUp();
        ASSERT_TRUE(CreateDisplayAndDevices(library, input, InterfaceSettings{}).displayReady);
        CurrentSession()->name = "Alpha";  // the session the client joined
        MessageQueue::Settings s;
        s.ownName = "Bob";
        s.host = "127.0.0.1";
        s.port = "1";
        s.network = &net;
        queue = std::make_unique<MessageQueue>(s);
        missions::SetBuild(missions::Build::Client);
        AddUnit('S', 50);
        SetSelectedUnitId(50);
        auto* first = new PathPoint;
        first->location = LatLonPoint{0, 1000};
        auto* second = new PathPoint;
        second->location = LatLonPoint{0, 2000};
        PathPoint::AppendChain(second, first);
        SetEditedPath(first, second);
        net.TakeSent();
    }
    void TearDown() override
    {
        DestroyInterface();
        DeleteEditedPath();
        missions::SetBuild(missions::Build::Game);
        queue.reset();
        Game2UIWorld::TearDown();
    }
    MemoryGraphics library;
    ScriptedInputSource input;
    mptest::FakeNetwork net;
    std::unique_ptr<MessageQueue> queue;
};

}  // namespace

TEST_F(ClientOrderWindows, ClosingSendsTheGivenOrdersThenThePathAndChangesNothingHere)
{
    const std::uint16_t missionBefore = World().Sides().Find(1)->operations.MissionOf(50);
    Waypoint_Edit_Window* w = OpenWaypointEditWindow();
    ASSERT_NE(w, nullptr);
    UI_EVENT esc(UIEventCode::Keyboard, 283);
    esc.key = {0, 27};
    w->HandleEvent(esc);
    bool taken = true;
    for (int i = 0; i < 200 && taken; ++i) ProcessNextUIEvent(&taken);
    ASSERT_EQ(ActiveWaypointEditWindow(), nullptr);

    std::vector<std::uint32_t> types;
    std::vector<std::string> bodies;
    for (const mptest::Sent& s : net.TakeSent()) {
        EXPECT_EQ(s.destination, "Alpha");
        types.push_back(s.type);
        bodies.push_back(s.body);
    }
    ASSERT_EQ(types, (std::vector<std::uint32_t>{14, 8}));
    EXPECT_EQ(bodies[0], std::string("\x32\x00", 2));  // unit 50
    ASSERT_GE(bodies[1].size(), 4u);
    EXPECT_EQ(bodies[1].substr(0, 2), std::string("\x32\x00", 2));
    EXPECT_EQ(bodies[1][2] | bodies[1][3] << 8, static_cast<int>(bodies[1].size()) - 4) << "the path block";
    // The server sets both: the client's unit has no path and stays in its mission.
    EXPECT_EQ(FindUnit(50)->path.Count(), 0u);
    EXPECT_EQ(World().Sides().Find(1)->operations.MissionOf(50), missionBefore);
    ASSERT_NE(EditedPathHead(), nullptr);  // the edited chain stays the map's
}

TEST_F(ClientOrderWindows, RenamesOfAGroupAndAPointGoToTheSessionAndChangeNothingHere)
{
    AddGroup(20).name = "Carrier Group";
    // As the server's update makes it: a client's own Add only asks the server.
    auto made = std::make_unique<ReferencePoint>(1);
    made->SetName("Pedro Bank");
    ReferencePoint* point = World().Sides().Find(1)->referencePoints.Insert(std::move(made));
    struct Row {
        int entry;
        std::uint16_t unit, point;
        RenameKind kind;
        std::uint16_t id;
    } rows[] = {{1, 20, 0, RenameKind::Group, 20}, {2, 0, point->GetId(), RenameKind::ReferencePoint, point->GetId()}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.entry);
        SetSelectedUnitId(row.unit);
        SetSelectedRefPointId(row.point);
        ASSERT_TRUE(OpenNameOrNumberDialog(nullptr, row.entry));
        auto* dialog = dynamic_cast<Dialog_Window*>(InterfaceWindowManager()->Front());
        ASSERT_NE(dialog, nullptr);
        for (const auto& c : dialog->Controls())
            if (c.tag == kTagString) static_cast<UIW_STRING*>(c.object)->SetText(32, "Task Force 7");
        ASSERT_TRUE(ConfirmOpenDialog());
        const auto sent = net.TakeSent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].type, 68u);
        EXPECT_EQ(sent[0].destination, "Alpha");
        MsgUnitOrder order(68);
        ByteReader r(sent[0].body);
        order.Read(r);
        ASSERT_TRUE(r.ok()) << r.Error();
        EXPECT_EQ(r.Left(), 0u);
        EXPECT_EQ(order.numbers, (std::vector<std::int64_t>{static_cast<std::int64_t>(row.kind), 1, row.id}));
        EXPECT_EQ(order.blocks, std::vector<std::string>{"Task Force 7"});
    }
    // The names stay as they were until the server's update brings the new ones.
    EXPECT_EQ(FindUnit(20)->name, "Carrier Group");
    EXPECT_EQ(point->Name(), "Pedro Bank");
    SetSelectedRefPointId(0);
}
