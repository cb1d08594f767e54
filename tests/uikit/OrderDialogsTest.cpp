// The order dialogs on the memory display: the speed and altitude dialog's bands, typed values and the
// order given only on Ok, and the orders-at-waypoint window's discard and the path it gives.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Arena/Entities/UnitContactFacts.h"
#include "DisplayFixture.h"
#include "Event/EventTypes.h"
#include "gameui/DialogWindow.h"
#include "gameui/GameWindows.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/SensorDialog.h"
#include "gameui/NameEntry.h"
#include "gameui/GameWindows.h"
#include "Map/Map_Window.h"
#include "gameui/ReloadDialog.h"
#include "Arena/TimeCompression.h"
#include "gameui/SpeedAltDialog.h"
#include "gameui/StationAircraftSelection.h"
#include "gameui/Game2Nav.h"
#include "common/DialogSpec.h"
#include "sensors/CommStateEvent.h"
#include "sensors/Sensor.h"
#include "sensors/SensorStateEvent.h"
#include "gameui/WaypointEditWindow.h"
#include "Arena/XOAssistance.h"
#include "navigation/PathOrderEvents.h"
#include "navigation/PathPoint.h"
#include "tests/gameui/Game2UIWorld.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIVtList.h"
#include "uikit/UIWindowManager.h"

namespace {
using g2ui::TestUnit;

// Drives the dialogs without a real screen: Press and Type hand events straight to a control, and
// Pump then works through what that left in the queue. A check made right after Press sees the
// control's immediate effect; checks that a window is gone come after Pump. The fixtures for
// waypoints, sensors and reloading build on this one and add their own data.
class OrderDialogs : public g2ui::Game2UIWorld {
protected:
    void SetUp() override
    {
        Game2UIWorld::SetUp();
        ASSERT_TRUE(CreateDisplayAndDevices(library, input, InterfaceSettings{}).displayReady);
    }
    void TearDown() override
    {
        // The order matters: windows first, then the edited path they may be showing, then the
        // world with its units.
        DestroyInterface();
        DeleteEditedPath();
        Game2UIWorld::TearDown();
    }
    void Pump()
    {
        // Starts true to get into the loop and turns false once no event was taken. The limit of
        // 200 ends the loop even if events keep posting new ones.
        bool taken = true;
        for (int i = 0; i < 200 && taken; ++i) ProcessNextUIEvent(&taken);
    }
    static void Press(UI_WINDOW_OBJECT* o)
    {
        // Reaches the control without the mouse or the manager, so the control need not be visible
        // or in front.
        UI_EVENT select(UIEventCode::Select);
        o->HandleEvent(select);
    }
    static void Type(UIW_INTEGER* field, const char* text)
    {
        // Setting the text alone is not an entry: the Enter that follows makes the field check the
        // number and lets the radios follow it.
        field->SetText(8, text);
        UI_EVENT enter(UIEventCode::Keyboard, 0x1C0D);
        enter.key = {0, 13};
        field->HandleEvent(enter);
    }
    static std::vector<std::string> Labels(const std::vector<Quillo_Radio_Button*>& radios)
    {
        // The lists in the tests are written with '~', so they check the place of each hot letter
        // along with the label.
        std::vector<std::string> labels;
        // The kit keeps hot-key markers as '&'.
        for (auto* r : radios) {
            std::string text = r->GetText();
            for (char& c : text)
                if (c == '&') c = '~';
            labels.push_back(text);
        }
        return labels;
    }
    static int Selected(const std::vector<Quillo_Radio_Button*>& radios)
    {
        // Gives the radio's index, -1 for none and -2 for more than one. Comparing with an index
        // thus also proves that no other radio is selected.
        int found = -1;
        for (std::size_t i = 0; i < radios.size(); ++i)
            if (radios[i]->statusFlags & WOS_SELECTED) {
                if (found >= 0) return -2;  // two selected
                found = static_cast<int>(i);
            }
        return found;
    }
    /// A ship's record: bands {0, 5, 12, 25, none}, range 0..25; the apply callback is counted.
    std::unique_ptr<SpeedAltOrder> ShipOrder(std::uint16_t speed)
    {
        auto order = std::make_unique<SpeedAltOrder>();
        order->title = "Set Speed For Test";
        order->kind = 'S';
        // The first number is the current speed; the others are the upper limits of the bands, and
        // the closing 0 means there is no fifth band.
        order->speeds = {speed, 0, 5, 12, 25, 0};
        order->speedRange = "0..25";
        // A ship has no altitude controls. The 7 is there to show that the value comes back
        // untouched.
        order->altitudes[0] = 7;
        // The callback owns the order and frees it on return, so the numbers are copied out. It
        // writes into this fixture, which therefore has to outlive any open dialog.
        order->apply = [this](std::unique_ptr<SpeedAltOrder> r) {
            ++applied;
            appliedSpeed = r->speeds[0];
            appliedAltitude = r->altitudes[0];
        };
        return order;
    }
    SpeedAlt_Window* Open(std::unique_ptr<SpeedAltOrder> order)
    {
        // The EXPECT does not stop the caller, so tests check the returned window for null
        // themselves.
        EXPECT_TRUE(OpenSpeedAltDialog(std::move(order)));
        return OpenSpeedAltWindow();
    }
    static std::vector<int> QueuedOf(EventType type, std::uint16_t unitId)
    {
        std::vector<int> found;
        // Adds one entry for each matching event; just the number of entries has a meaning.
        for (GameEvent* e = FindNextEvent(nullptr, 255); e; e = FindNextEvent(e, 255))
            if (e->GetType() == Code(type) && e->GetUnitId() == unitId) found.push_back(1);
        return found;
    }

    MemoryGraphics library;
    ScriptedInputSource input;
    int applied = 0;
    // Starting values that no test expects back, so a callback that never ran cannot look like one
    // that did.
    int appliedSpeed = -1, appliedAltitude = 0;
};

TEST_F(OrderDialogs, ShipSpeedBandsStartAtTheCurrentSpeedAndFollowTypedValues)
{
    struct Start {
        std::uint16_t speed;
        int radio;
    };
    // A limit belongs to its own band: 12 selects radio 2 and 25 radio 3, while 4 lies above 0 and
    // within 5 and selects radio 1.
    for (Start s : {Start{0, 0}, Start{12, 2}, Start{4, 1}, Start{25, 3}}) {
        SCOPED_TRACE(s.speed);
        SpeedAlt_Window* w = Open(ShipOrder(s.speed));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(Labels(w->SpeedRadios()), (std::vector<std::string>{"~Stop", "~Creep", "C~ruise", "~Full"}));
        EXPECT_TRUE(w->AltitudeRadios().empty());
        EXPECT_EQ(w->AltitudeField(), nullptr);
        EXPECT_EQ(Selected(w->SpeedRadios()), s.radio);
        // Each dialog has to be gone before the next round, because a second one is refused while
        // the first is open.
        Press(w->CancelButton());
        Pump();
    }
    EXPECT_EQ(applied, 0);

    SpeedAlt_Window* w = Open(ShipOrder(0));
    struct Typed {
        const char* text;
        int radio;
    };
    // The order of the entries matters: "0" comes just before "30", so the refused 30 has to leave
    // radio 0 selected and the text at "0".
    for (Typed t : {Typed{"3", 1}, Typed{"20", 3}, Typed{"0", 0}, Typed{"30", 0}}) {
        SCOPED_TRACE(t.text);
        Type(w->SpeedField(), t.text);
        EXPECT_EQ(Selected(w->SpeedRadios()), t.radio);  // 30 is refused: the radios stay
    }
    EXPECT_STREQ(w->SpeedField()->Text(), "0");
    // A band pressed puts its limit into the field.
    Press(w->SpeedRadios()[2]);
    EXPECT_STREQ(w->SpeedField()->Text(), "12");
    EXPECT_EQ(Selected(w->SpeedRadios()), 2);
    Press(w->OkButton());
    Pump();
    EXPECT_EQ(OpenSpeedAltWindow(), nullptr);
    EXPECT_EQ(SpeedDialogOpen(), 0);
    // Exactly one call, although four dialogs were opened and cancelled before this one.
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(appliedSpeed, 12);
    EXPECT_EQ(appliedAltitude, 7);  // a ship's altitude comes back as it was
}

TEST_F(OrderDialogs, OnlyOkGivesTheOrder)
{
    struct Case {
        const char* what;
        // The ways to close are plain function pointers, so the lambdas capture nothing and get
        // the fixture and the window as arguments.
        void (*close)(OrderDialogs&, SpeedAlt_Window&);
        int applied;
    };
    const Case cases[] = {
        {"Ok", [](OrderDialogs&, SpeedAlt_Window& w) { Press(w.OkButton()); }, 1},
        {"Cancel", [](OrderDialogs&, SpeedAlt_Window& w) { Press(w.CancelButton()); }, 0},
        {"Esc", [](OrderDialogs&, SpeedAlt_Window& w) {
             UI_EVENT esc(UIEventCode::Keyboard, 283);
             esc.key = {0, 27};
             w.HandleEvent(esc);
         }, 0},
        {"the scenario's windows closing", [](OrderDialogs&, SpeedAlt_Window&) { CloseGameWindows(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter belongs to the fixture and is shared by the rounds, so each starts it again
        // at 0.
        applied = 0;
        SpeedAlt_Window* w = Open(ShipOrder(5));
        ASSERT_NE(w, nullptr);
        c.close(*this, *w);
        Pump();
        EXPECT_EQ(OpenSpeedAltWindow(), nullptr);
        EXPECT_EQ(applied, c.applied);
    }
}

TEST_F(OrderDialogs, OneSpeedDialogAtATime)
{
    ASSERT_NE(Open(ShipOrder(5)), nullptr);
    EXPECT_EQ(SpeedDialogOpen(), 1);
    EXPECT_FALSE(OpenSpeedAltDialog(ShipOrder(0)));
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "A Speed dialog is already on the screen.");
    // The first dialog still holds its own 5; the refused order with speed 0 has not replaced it.
    EXPECT_EQ(OpenSpeedAltWindow()->SpeedField()->GetValue(), 5);
}

TEST_F(OrderDialogs, PlaneWithoutHoverStartsAtLoiterAndTakesAltitudeBands)
{
    auto order = ShipOrder(300);
    order->kind = 'P';
    // The first limit is 0, and for this plane that band gets no radio. The indexes therefore
    // start at Loiter: 300 lies above 200 and within 400, which is Cruise, radio 1.
    order->speeds = {300, 0, 200, 400, 600, 900};
    order->speedRange = "0..900";
    // After the current 3000 come the lower limits of the bands, unlike the speeds, which are
    // upper limits. The marker at the end closes the list.
    order->altitudes = {3000, 30, 101, 2001, 7501, 20001, kNoAltitudeBand};
    order->altitudeRange = "30..20001";
    SpeedAlt_Window* w = Open(std::move(order));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Labels(w->SpeedRadios()), (std::vector<std::string>{"~Loiter", "~Cruise", "~Full", "~Re-Heat"}));
    EXPECT_EQ(Selected(w->SpeedRadios()), 1);
    EXPECT_EQ(Labels(w->AltitudeRadios()), (std::vector<std::string>{"V-Lo~w", "~Low", "~Med", "~High", "~V-High"}));
    EXPECT_EQ(Selected(w->AltitudeRadios()), 2);  // 3000 lies in 2001..7500
    struct Typed {
        const char* text;
        int radio;
    };
    // 100 is the last value below the limit of 101 and still belongs to radio 0. 25000 lies above
    // the range and yet selects the top band, where a ship's speed above its range leaves the
    // radios alone.
    for (Typed t : {Typed{"30", 0}, Typed{"100", 0}, Typed{"101", 1}, Typed{"15000", 3}, Typed{"20001", 4}, Typed{"25000", 4}}) {
        SCOPED_TRACE(t.text);
        Type(w->AltitudeField(), t.text);
        EXPECT_EQ(Selected(w->AltitudeRadios()), t.radio);
    }
    // A pressed altitude band fills in its lower limit, here 101.
    Press(w->AltitudeRadios()[1]);
    EXPECT_STREQ(w->AltitudeField()->Text(), "101");
    Press(w->OkButton());
    Pump();
    EXPECT_EQ(appliedAltitude, 101);
}

TEST_F(OrderDialogs, SubmarineDepthBandsCountDownward)
{
    auto order = ShipOrder(3);
    order->kind = 'U';
    // Depths are negative, and each limit is the deepest value of its band. After -20 comes -50,
    // so the third band holds -21 down to -50 and takes the current -30.
    order->altitudes = {-30, 0, -20, -50, -500, -1200, kNoDepthBand};
    order->altitudeRange = "-1200..0";
    SpeedAlt_Window* w = Open(std::move(order));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Labels(w->AltitudeRadios()), (std::vector<std::string>{"~Surf", "~Peri", "S~hal", "~Inter", "~Deep"}));
    EXPECT_EQ(Selected(w->AltitudeRadios()), 2);  // -30 lies in -50..-21
    Type(w->AltitudeField(), "0");
    EXPECT_EQ(Selected(w->AltitudeRadios()), 0);
    Type(w->AltitudeField(), "-1200");
    EXPECT_EQ(Selected(w->AltitudeRadios()), 4);
}

TEST_F(OrderDialogs, BuiltForTheSelectedUnitTheDialogQueuesTheSpeed)
{
    TestUnit& ship = AddUnit('S', 40);
    ship.maxSpeed = 40;  // 10, 20, 30 and 40 knots at the four throttle settings
    SetSelectedUnitId(40);
    // Null stands for no path point, so the accepted speed is queued as an order for the unit
    // itself.
    BuildSpeedAltOrder(nullptr);
    SpeedAlt_Window* w = OpenSpeedAltWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Order().title, "Set Speed For " + ContactFacts().ClassName(ship));
    EXPECT_EQ(w->Order().speedRange, "0..40");
    EXPECT_EQ(Labels(w->SpeedRadios()), (std::vector<std::string>{"~Stop", "~Creep", "C~ruise", "~Full", "Flan~k"}));
    Type(w->SpeedField(), "20");
    // With limits of 0, 10, 20, 30 and 40, the typed 20 is just the limit of the third band.
    EXPECT_EQ(Selected(w->SpeedRadios()), 2);
    Press(w->OkButton());
    Pump();
    EXPECT_EQ(QueuedOf(EventType::SetSpeed, 40).size(), 1u);
    EXPECT_EQ(QueuedOf(EventType::SetAlt, 40).size(), 0u);  // a ship takes no altitude order

    // At a path point the order goes with the point.
    auto* p = new PathPoint;
    p->location = LatLonPoint{1000, 1000};
    ship.path.Append(p);
    SetSelectedUnitId(40);
    BuildSpeedAltOrder(p);
    w = OpenSpeedAltWindow();
    ASSERT_NE(w, nullptr);
    // Ok is pressed without typing anything: the speed the dialog opened with is given as an order
    // too.
    Press(w->OkButton());
    Pump();
    ASSERT_NE(ship.path.First(), nullptr);
    EXPECT_EQ(ship.path.First()->events.Count(), 1u);
}

// --- orders at a waypoint ----------------------------------------------------------------------------

class WaypointOrders : public OrderDialogs {
protected:
    /// Unit 50 with a two-point path; the second point holds a speed order, an order with no text, then
    /// an altitude order. The edited copy's current point is that second point.
    void SetUp() override
    {
        OrderDialogs::SetUp();
        AddUnit('S', 50);
        SetSelectedUnitId(50);
        auto* first = new PathPoint;
        first->location = LatLonPoint{0, 1000};
        auto* second = new PathPoint;
        second->location = LatLonPoint{0, 2000};
        // `second` is hung behind `first`, which makes `first` the head of the chain handed over
        // below.
        PathPoint::AppendChain(second, first);
        second->AddEvent(new SetSpeedEvent(50, 12));
        // The order without text sits in the middle on purpose: from here on, an entry's place in
        // the list differs from its order's place in the point. The second entry is event 2.
        second->AddEvent(new OSMEvent(50, 0));
        second->AddEvent(new SetAltEvent(50, 100.0));
        SetEditedPath(first, second);
    }
    static std::vector<std::string> Entries(Waypoint_Edit_Window& w)
    {
        std::vector<std::string> texts;
        // Only buttons are order entries; the list's scroll bar is passed over so that its text is
        // not taken for one.
        for (UI_WINDOW_OBJECT* o = w.OrderList()->First(); o; o = UIW_WINDOW::Next(o))
            if (auto* b = dynamic_cast<UIW_BUTTON*>(o); b && !dynamic_cast<UIW_SCROLL_BAR*>(o)) texts.push_back(b->GetText());
        return texts;
    }
};

TEST_F(WaypointOrders, DiscardRemovesTheSelectedOrderByItsPlace)
{
    Waypoint_Edit_Window* w = OpenWaypointEditWindow();
    ASSERT_NE(w, nullptr);
    Pump();
    const std::vector<std::string> listed = Entries(*w);
    ASSERT_EQ(listed.size(), 2u);  // the order without text is not listed
    EXPECT_NE(w->OrderList()->verticalScrollBar, nullptr);
    // SelectedOrder gives the place in the point's events, not in the shown list. The two agree
    // for the first entry and part at the second.
    EXPECT_EQ(w->SelectedOrder(), 0);
    // The altitude order is the third of the point's list, the second entry.
    std::vector<UIW_BUTTON*> entries;
    for (UI_WINDOW_OBJECT* o = w->OrderList()->First(); o; o = UIW_WINDOW::Next(o))
        if (auto* b = dynamic_cast<UIW_BUTTON*>(o)) entries.push_back(b);
    Press(entries.back());
    EXPECT_EQ(w->SelectedOrder(), 2);
    // Going by the entry's place, 1, would remove the order without text. The checks below find
    // that one still last in the point and the altitude order gone.
    Press(w->DiscardButton());
    PathPoint* point = EditedPathCurrent();
    ASSERT_EQ(point->events.Count(), 2u);
    EXPECT_EQ(point->events.First()->GetType(), Code(EventType::SetSpeed));
    EXPECT_EQ(point->events.Last()->GetType(), OSMEvent().GetType());
    EXPECT_EQ(Entries(*w), std::vector<std::string>{listed[0]});
    EXPECT_EQ(w->SelectedOrder(), 0);

    Press(w->DiscardButton());
    EXPECT_TRUE(Entries(*w).empty());
    EXPECT_EQ(point->events.Count(), 1u);  // the one without text stays
    Press(w->DiscardButton());  // nothing selected: nothing goes
    EXPECT_EQ(point->events.Count(), 1u);
}

TEST_F(WaypointOrders, ClosedByThePlayerTheUnitTakesThePathAtScenarioEndNot)
{
    // The small world has no sea to check legs against: the path goes to the planner, which the
    // executive officer is allowed to use.
    SetXOAssistance(1);
    // Counts the queued path orders of unit 50. Nothing here takes them out, so the number adds up
    // over the whole test, and a later 1 means that no further order came.
    auto planned = [] {
        int n = 0;
        for (GameEvent* e = FindNextEvent(nullptr, 255); e; e = FindNextEvent(e, 255))
            n += e->GetType() == Code(EventType::ProcessUnitPath) && e->GetUnitId() == 50;
        return n;
    };
    Waypoint_Edit_Window* w = OpenWaypointEditWindow();
    ASSERT_NE(w, nullptr);
    // A change is made first, so that the closing below has something it could hand to the unit
    // and must not.
    Press(w->DiscardButton());  // the speed order goes
    CloseGameWindows();
    EXPECT_EQ(ActiveWaypointEditWindow(), nullptr);
    EXPECT_EQ(planned(), 0);

    w = OpenWaypointEditWindow();
    ASSERT_NE(w, nullptr);
    // Escape is the player's way of closing, the one case in this test that gives the path.
    UI_EVENT esc(UIEventCode::Keyboard, 283);
    esc.key = {0, 27};
    w->HandleEvent(esc);
    Pump();
    EXPECT_EQ(ActiveWaypointEditWindow(), nullptr);
    EXPECT_EQ(planned(), 1);
    ASSERT_NE(EditedPathHead(), nullptr);  // the edited chain stays the map's
    // Two of the three orders are left: the speed order discarded before the first closing is
    // still gone, since both windows worked on the same edited chain.
    EXPECT_EQ(EditedPathCurrent()->events.Count(), 2u);

    // Nor when the program ends with the window open.
    ASSERT_NE(OpenWaypointEditWindow(), nullptr);
    // TearDown calls this again, so a second call has to find nothing left to do.
    DestroyInterface();
    EXPECT_EQ(ActiveWaypointEditWindow(), nullptr);
    EXPECT_EQ(planned(), 1);
    // The setting is not part of the fixture, so it is put back for the tests that follow.
    SetXOAssistance(0);
}

TEST_F(WaypointOrders, AnEditedCopyMadeAgainLeavesTheWindowWithoutAPoint)
{
    Waypoint_Edit_Window* w = OpenWaypointEditWindow();
    ASSERT_NE(w, nullptr);
    auto* other = new PathPoint;
    other->location = LatLonPoint{5000, 5000};
    // Replaces the path while the window is open. The window was showing a point of the old copy,
    // so it has to let go of it and not take up the new one.
    SetEditedPath(other, other);
    EXPECT_EQ(w->Waypoint(), nullptr);
    Press(w->DiscardButton());  // nothing to discard, nothing touched
    // Filling the list without a point has to give an empty list.
    w->FillOrderList();
    EXPECT_TRUE(Entries(*w).empty());
    CloseWaypointEditWindow(false);
}


// --- the emission dialog -----------------------------------------------------------------------------


class SensorDialog : public OrderDialogs {
protected:
    void TearDown() override
    {
        // The hook set in a test refers to that test's local vector, and the pending orders live
        // outside the fixture. Neither may reach the next test.
        SetStationAircraftSelectionHook(nullptr);
        PendingStationOrders().clear();
        OrderDialogs::TearDown();
    }
    /// Each row's column (0 passive, 1 active, 2 intermittent), -1 when none or more than one is set.
    static std::vector<int> Rows(const DialogSpec& s)
    {
        std::vector<int> rows;
        // The radios are stored column by column with four rows each, so a row's radio is at c * 4
        // + r. Radar is row 0, and its active column 1 is index 4.
        for (int r = 0; r < 4; ++r) {
            int found = -1;
            for (int c = 0; c < 3; ++c)
                if (s.radios[static_cast<std::size_t>(c * 4 + r)]) found = found < 0 ? c : -1;
            rows.push_back(found);
        }
        return rows;
    }
    static void AddRadar(Unit& u)
    {
        auto radar = CreateSensor(1);
        radar->SetId(1);
        radar->state = Sensor::kActive;
        u.sensors.Insert(std::move(radar));
    }
    static int Queued(std::uint8_t type, std::uint16_t unitId)
    {
        int n = 0;
        // Takes the type as a plain byte, since the sensor and comms types are read from a default
        // event of their class.
        for (GameEvent* e = FindNextEvent(nullptr, 255); e; e = FindNextEvent(e, 255)) n += e->GetType() == type && e->GetUnitId() == unitId;
        return n;
    }
};

TEST_F(SensorDialog, OneUnitOpensOnItsOwnStatesAndPeriods)
{
    TestUnit& u = AddUnit('S', 60);
    AddRadar(u);
    u.ClearFlags(Unit::kFlagCommsOn);  // units start with comms on
    u.emissionSchedules[2].intermittent = 1;                 // jammers intermittent
    // The unit keeps its periods in seconds while the dialog shows minutes: 600 becomes 10, and
    // 1800 becomes 30.
    u.emissionSchedules[2].values[2] = 600;                  // active 10 minutes
    u.emissionSchedules[2].values[3] = 20;                   // 20 %
    u.emissionSchedules[2].values[0] = 1800;                 // passive 30 minutes
    SetSelectedUnitId(60);
    auto spec = BuildSensorDialogSpec(kSensorNow, 0, 0);
    ASSERT_NE(spec, nullptr);
    // Radar is active from its sensor's state, the jammers are intermittent from their schedule,
    // and the other two rows are passive.
    EXPECT_EQ(Rows(*spec), (std::vector<int>{1, 0, 2, 0}));
    ASSERT_EQ(spec->numbers.size(), 19u);
    // The numbers come in groups of four, one for each row. For row 2, the jammers, index 2 is the
    // active period, 6 the percentage and 10 the passive period; row 0 has its periods at 0 and 8.
    EXPECT_EQ(spec->numbers[2], 10);
    EXPECT_EQ(spec->numbers[6], 20);
    EXPECT_EQ(spec->numbers[10], 30);
    EXPECT_EQ(spec->numbers[0], 1);  // no period set: 1 and 5 minutes
    EXPECT_EQ(spec->numbers[8], 5);
    EXPECT_EQ(spec->numbers[16], kSensorNow);

    // Comms active by its mark.
    u.SetFlags(Unit::kFlagCommsOn);
    // The spec is a picture of the unit at the time it was built, so a new one is needed to see
    // the changed mark.
    EXPECT_EQ(Rows(*BuildSensorDialogSpec(kSensorNow, 0, 0))[3], 1);
}

TEST_F(SensorDialog, SeveralUnitsOpenOnTheHighestStateOfThoseControlled)
{
    TestUnit& a = AddUnit('S', 61);
    AddUnit('S', 62).ClearFlags(Unit::kFlagCommsOn);
    a.ClearFlags(Unit::kFlagCommsOn);
    TestUnit& red = AddUnit('S', 63, 2, 7);
    AddRadar(a);
    red.emissionSchedules[1].intermittent = 1;  // not the player's: does not count
    // With no single unit selected, the dialog goes by the list of selected units set next.
    SetSelectedUnitId(0);
    SetSelectedUnitIds({61, 62, 63});
    auto spec = BuildSensorDialogSpec(kSensorNow, 0, 0);
    ASSERT_NE(spec, nullptr);
    // One active radar among the player's two units is enough to show the row as active.
    EXPECT_EQ(Rows(*spec), (std::vector<int>{1, 0, 0, 0}));
    EXPECT_EQ(spec->numbers[0], 1);
    EXPECT_EQ(spec->numbers[8], 5);

    // Accepted: orders for the player's units only.
    spec->radios.assign(12, false);
    spec->radios[4] = true;  // radar active
    spec->radios[1] = spec->radios[2] = spec->radios[3] = true;
    // The accept function is called directly, so this part tests the orders without any window.
    spec->ok(*spec);
    FreeDialogSpec(std::move(spec));
    const std::uint8_t sensorType = SensorStateEvent().GetType();
    // One event for each of the three sensor rows; the fourth row, comms, has an event type of its
    // own and is counted separately.
    EXPECT_EQ(Queued(sensorType, 61), 3);
    EXPECT_EQ(Queued(sensorType, 62), 3);
    EXPECT_EQ(Queued(sensorType, 63), 0);
    EXPECT_EQ(Queued(CommStateEvent().GetType(), 61), 1);

    SetSelectedUnitIds({63});
    EXPECT_EQ(BuildSensorDialogSpec(kSensorNow, 0, 0), nullptr);  // none of them the player's
}

TEST_F(SensorDialog, StationModeOpensTheAircraftSelectionOnceAcceptedOrCancelled)
{
    AddUnit('P', 64);
    SetSelectedUnitId(64);
    std::vector<std::pair<int, int>> opened;
    SetStationAircraftSelectionHook([&](int window, int kind) { opened.emplace_back(window, kind); });
    // A leftover that the two halves of the test treat differently: cancelling leaves it in place,
    // accepting drops it.
    PendingStationOrders().push_back(std::make_unique<SensorStateEvent>());  // from an earlier station

    ASSERT_TRUE(OpenSensorDialog(kSensorForStation, 1234, 3));
    Pump();
    EXPECT_TRUE(CancelOpenDialog());
    // Cancelling still goes on to the aircraft selection, with the window and kind given at the
    // opening.
    EXPECT_EQ(opened, (std::vector<std::pair<int, int>>{{1234, 3}}));
    EXPECT_EQ(PendingStationOrders().size(), 1u);  // cancelled: nothing ordered

    ASSERT_TRUE(OpenSensorDialog(kSensorForStation, 1234, 5));
    Pump();
    EXPECT_TRUE(ConfirmOpenDialog());
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened.back(), (std::pair<int, int>{1234, 5}));
    EXPECT_EQ(PendingStationOrders().size(), 4u);  // the old ones dropped: three sensor rows and comms
}

TEST_F(SensorDialog, AtAPathPointTheOrdersAndTheHandSetMarkGoWithThePoint)
{
    TestUnit& u = AddUnit('S', 65);
    auto* p = new PathPoint;
    p->location = LatLonPoint{3000, 3000};
    u.path.Append(p);
    SetSelectedUnitId(65);
    // The map edits a copy. The current point is set on that copy next, while the orders are
    // looked for in the unit's own path.
    SetEditedPath(PathPoint::CopyPath(p), nullptr);
    SetEditedPathCurrent(EditedPathHead());
    ASSERT_TRUE(OpenSensorDialog(kSensorNow, 0, 0));
    Pump();
    EXPECT_TRUE(ConfirmOpenDialog());
    ASSERT_NE(u.path.First(), nullptr);
    EXPECT_EQ(u.path.First()->events.Count(), 5u);  // three sensor rows, comms and the mark
    // The mark has to come after the orders it belongs to.
    EXPECT_EQ(u.path.First()->events.Last()->GetType(), Code(EventType::UserSensorSet));
}



// --- the reload dialog -------------------------------------------------------------------------------

class Reload : public OrderDialogs {
protected:
    void TearDown() override
    {
        SetGameSettingsWord(0);
        OrderDialogs::TearDown();
        // Reset last: destroying the interface may close an open reload dialog, and closing one
        // changes the clock.
        ResetTimeCompression();
    }
    /// Mount "Launcher" with 4 slots, 3 used: 5 missiles at 2 a slot (max 8) and 0 torpedoes (max 2);
    /// a second, empty mount. Magazine: 6 missiles (max 10), 1 torpedo (max 4).
    std::unique_ptr<DialogSpec> Spec()
    {
        // The count is read from the spec passed in, which shows that the dialog's changes reach
        // the accept function.
        auto spec = NewDialogSpec(0, [this](DialogSpec& s) {
            ++accepts;
            missilesLoaded = ReloadWeaponOf(s.lists[0][0].sub[0])->count;
        });
        // Separate from accepting: this runs once for every dialog, whether it ends with Ok or
        // without.
        spec->close = [this](DialogSpec&) { ++closes; };
        DialogList mounts;
        mounts.push_back(ReloadMountMember("Launcher", {3, 4}));
        // The four numbers after the name are the weapon's own number, how many fit in a slot, the
        // count and the most allowed. The 7 and the 9 appear again in the magazine, which ties the
        // two entries of a weapon together.
        mounts[0].sub.push_back(ReloadWeaponMember("Missile", {7, 2, 5, 8}));
        mounts[0].sub.push_back(ReloadWeaponMember("Torpedo", {9, 1, 0, 2}));
        mounts.push_back(ReloadMountMember("Spare", {0, 2}));
        DialogList magazine;
        magazine.push_back(ReloadWeaponMember("Missile", {7, 2, 6, 10}));
        magazine.push_back(ReloadWeaponMember("Torpedo", {9, 1, 1, 4}));
        // The mounts have to be the first list and the magazine the second; the helpers below
        // reach them by these places.
        AddListItem(*spec, std::move(mounts));
        AddListItem(*spec, std::move(magazine));
        return spec;
    }
    ReloadDialog* Open()
    {
        EXPECT_TRUE(OpenReloadDialog(Spec()));
        Pump();
        return ActiveReloadDialog();
    }
    // The reference leads into the open dialog's own spec, so it shows the state after each press
    // and must not be kept past the closing.
    static ReloadWeapon& MountWeapon(ReloadDialog& d, int i) { return *ReloadWeaponOf(d.Spec().lists[0][0].sub[static_cast<std::size_t>(i)]); }
    static ReloadWeapon& Stored(ReloadDialog& d, int i) { return *ReloadWeaponOf(d.Spec().lists[1][static_cast<std::size_t>(i)]); }
    static ReloadMount& Mount(ReloadDialog& d) { return *ReloadMountOf(d.Spec().lists[0][0]); }
    int accepts = 0, closes = 0, missilesLoaded = -1;
};

TEST_F(Reload, EntriesShowTheirCountsAndSlots)
{
    ReloadDialog* d = Open();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->MountText(0), "Launcher x 3 / 4");
    // In brackets is how many share a slot; then come the 5 loaded and the 8 allowed. The mount's
    // own line counts slots in the same form: 3 of 4.
    EXPECT_EQ(d->MountWeaponText(0), "Missile (2) x 5 / 8");
    EXPECT_EQ(d->MagazineText(1), "Torpedo x 1 / 4");
    EXPECT_NE(d->MountList()->verticalScrollBar, nullptr);
}

TEST_F(Reload, AddingFollowsTheSlotRuleAndStopsAtAFullMount)
{
    ReloadDialog* d = Open();
    ASSERT_NE(d, nullptr);
    // The first magazine entry starts selected: pressing it again adds one missile. The sixth missile
    // shares the third slot; the seventh needs a fourth.
    d->PressMagazine(0);
    EXPECT_EQ(MountWeapon(*d, 0).count, 6);
    EXPECT_EQ(Stored(*d, 0).count, 5);
    EXPECT_EQ(Mount(*d).usedSlots, 3);
    // Used slots are the count divided by two, rounded up: 6 missiles need 3, while 7 and 8 need
    // 4.
    d->AddWeapon();
    EXPECT_EQ(MountWeapon(*d, 0).count, 7);
    EXPECT_EQ(Mount(*d).usedSlots, 4);
    d->AddWeapon();  // the eighth shares the fourth slot
    EXPECT_EQ(Mount(*d).usedSlots, 4);
    d->PressMagazine(1);  // torpedo selected
    d->AddWeapon();       // every slot used: nothing moves
    EXPECT_EQ(MountWeapon(*d, 1).count, 0);
    EXPECT_EQ(Stored(*d, 1).count, 1);
    EXPECT_EQ(Mount(*d).usedSlots, 4);

    // Removing gives a slot back when the count leaves it.
    d->PressMountWeapon(0);
    d->RemoveWeapon();
    EXPECT_EQ(MountWeapon(*d, 0).count, 7);
    EXPECT_EQ(Stored(*d, 0).count, 4);
    EXPECT_EQ(Mount(*d).usedSlots, 4);
    // From 7 to 6 missiles, the fourth slot is empty and becomes free again.
    d->RemoveWeapon();
    EXPECT_EQ(Mount(*d).usedSlots, 3);
}

TEST_F(Reload, ATypedCountOutsideTheLimitsChangesNothing)
{
    ReloadDialog* d = Open();
    ASSERT_NE(d, nullptr);
    d->PressMountWeapon(0);  // missiles: 5 loaded, 6 stored (room 4), one free slot
    // The magazine has room for 10 - 6 = 4 more, so at most 4 of the 5 loaded missiles can go
    // back.
    EXPECT_EQ(d->LowerLimit(), 1);
    // The 3 slots in use and the free one hold 4 * 2 = 8 missiles. That is also the weapon's own
    // limit, and the stock of 6 would cover it.
    EXPECT_EQ(d->UpperLimit(), 8);
    // Values just outside both limits, a negative one, and one too large for 16 bits, which must
    // not come through cut down to a smaller number.
    for (int bad : {0, 9, -3, 70000}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(d->SetMountWeaponCount(bad));
        EXPECT_EQ(MountWeapon(*d, 0).count, 5);
        EXPECT_EQ(Stored(*d, 0).count, 6);
        EXPECT_EQ(Mount(*d).usedSlots, 3);
    }
    EXPECT_TRUE(d->SetMountWeaponCount(8));
    EXPECT_EQ(Stored(*d, 0).count, 3);
    EXPECT_EQ(Mount(*d).usedSlots, 4);
    // Seven missiles go back, and 3 + 7 = 10 fills the magazine exactly. The one left needs a
    // single slot.
    EXPECT_TRUE(d->SetMountWeaponCount(1));
    EXPECT_EQ(Stored(*d, 0).count, 10);
    EXPECT_EQ(Mount(*d).usedSlots, 1);

    // The typed number comes through the number entry.
    d->EnterNumber();
    Pump();
    ASSERT_NE(OpenDialog(), nullptr);
    ASSERT_FALSE(OpenDialog()->strings.empty());
    EXPECT_EQ(OpenDialog()->strings[0].text, "1");
    Dialog_Window* entry = nullptr;
    // Searches the open windows for the entry dialog by its type, since the reload dialog is still
    // open as well.
    for (UI_WINDOW_OBJECT* o = InterfaceWindowManager()->First(); o && !entry; o = UIW_WINDOW::Next(o)) entry = dynamic_cast<Dialog_Window*>(o);
    ASSERT_NE(entry, nullptr);
    for (const auto& c : entry->Controls())
        if (c.tag == kTagString) static_cast<UIW_STRING*>(c.object)->SetText(4, "4");
    EXPECT_TRUE(ConfirmOpenDialog());
    // Four missiles at two a slot leave two slots in use.
    EXPECT_EQ(MountWeapon(*d, 0).count, 4);
    EXPECT_EQ(Mount(*d).usedSlots, 2);
}

TEST_F(Reload, OnlyOkReturnsTheCountsAndTheClockComesBack)
{
    struct Case {
        const char* what;
        bool realTime;
        int button;  // 0: Esc
        int accepts;
    };
    for (Case c : {Case{"Ok", false, ReloadDialog::kOk, 1}, Case{"Cancel", false, ReloadDialog::kCancel, 0},
                   Case{"Esc under real time", true, 0, 0}}) {
        SCOPED_TRACE(c.what);
        accepts = closes = 0;
        ResetTimeCompression();
        RequestTimeCompression(false);  // the clock runs at the dial's 15
        // With real time enforced the clock may not stop, so the dialog sets the dial to 1;
        // otherwise it stops the clock.
        SetGameSettingsWord(c.realTime ? kRealTimeEnforced : 0);
        ReloadDialog* d = Open();
        ASSERT_NE(d, nullptr);
        if (c.realTime) {
            EXPECT_EQ(TimeCompression().dialValue, 1);
            EXPECT_EQ(TimeCompression().stopped, 0);
        } else {
            EXPECT_EQ(TimeCompression().stopped, 1);
        }
        // The first magazine entry is selected from the start, so one press already moves a
        // missile. Cancel and Escape then have a change that they must not report.
        d->PressMagazine(0);  // one missile moved
        if (c.button == 0) {
            UI_EVENT esc(UIEventCode::Keyboard, 283);
            esc.key = {0, 27};
            d->HandleEvent(esc);
        } else {
            // The button is found by its value among the dialog's children.
            for (UI_WINDOW_OBJECT* o = d->First(); o; o = UIW_WINDOW::Next(o))
                if (auto* b = dynamic_cast<UIW_BUTTON*>(o); b && b->value == c.button) Press(b);
        }
        Pump();
        EXPECT_EQ(ActiveReloadDialog(), nullptr);
        EXPECT_EQ(accepts, c.accepts);
        EXPECT_EQ(closes, 1);
        if (c.accepts) {
            EXPECT_EQ(missilesLoaded, 6);
        }
        EXPECT_EQ(TimeCompression().stopped, 0);
        // The dial is back at 15 in each case, also where it had been set to 1.
        EXPECT_EQ(TimeCompression().dialValue, 15);
    }
}

TEST_F(Reload, AMountlessSpecShowsNoMountAndABadSpecOpensNothing)
{
    auto spec = NewDialogSpec(0, nullptr);
    // Both lists are present but empty: the dialog opens without a mount, and its actions find
    // nothing to move.
    AddListItem(*spec, DialogList{});
    AddListItem(*spec, DialogList{});
    ASSERT_TRUE(OpenReloadDialog(std::move(spec)));
    ReloadDialog* d = ActiveReloadDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->MountText(0), "NO MOUNT");
    d->AddWeapon();
    d->RemoveWeapon();
    EXPECT_FALSE(d->SetMountWeaponCount(1));
    Press(d->First());

    auto bad = NewDialogSpec(0, nullptr);
    int closed = 0;
    // The refused spec has been handed over already, so its close function still has to run once;
    // otherwise whoever waits for the end of the dialog would never hear of it.
    bad->close = [&closed](DialogSpec&) { ++closed; };
    AddListItem(*bad, DialogList{});
    EXPECT_FALSE(OpenReloadDialog(std::move(bad)));
    EXPECT_EQ(closed, 1);
}


// --- counts typed for their windows, and the owner's map redrawn ----------------------------------------

class CountWindow : public UIW_WINDOW, public CountEntryOwner {
public:
    CountWindow() : UIW_WINDOW(10, 10, 100, 60) {}
    // Gives each type a count of its own, 30 for type 3 and 70 for type 7, so a mixed-up type
    // shows in the entry's text.
    int CountForEntry(int type) const override { return 10 * type; }
    void CountEntered(int type, int count) override { entered.emplace_back(type, count); }
    std::vector<std::pair<int, int>> entered;
};

// Stands in for a real map window and counts the redraws asked of it instead of drawing.
class CountingMap : public Map_Window {
public:
    CountingMap() : Map_Window(10, 40, 200, 150, false, 7, 0, 0) {}
    // A forced redraw adds 1 and any other 100, so an expected 1 means exactly one redraw, and
    // that one forced.
    void MapUpdate_Window(const UI_REGION&, bool force) override { updates += force ? 1 : 100; }
    int updates = 0;
};

using CountEntries = OrderDialogs;

TEST_F(CountEntries, EachCountTypeStartsAtItsWindowsCountAndGoesBackToIt)
{
    auto* w = new CountWindow;
    InterfaceWindowManager()->AddWindow(w);
    for (int type : {3, 4, 6, 7}) {
        SCOPED_TRACE(type);
        ASSERT_TRUE(OpenNameOrNumberDialog(w, type));
        ASSERT_NE(OpenDialog(), nullptr);
        EXPECT_EQ(OpenDialog()->title, type <= 4 ? "How many?" : "Number of Weapons");
        Dialog_Window* entry = nullptr;
        for (UI_WINDOW_OBJECT* o = InterfaceWindowManager()->First(); o && !entry; o = UIW_WINDOW::Next(o)) entry = dynamic_cast<Dialog_Window*>(o);
        ASSERT_NE(entry, nullptr);
        for (const auto& c : entry->Controls())
            if (c.tag == kTagString) {
                EXPECT_EQ(std::string(static_cast<UIW_STRING*>(c.object)->Text()), std::to_string(10 * type));
                static_cast<UIW_STRING*>(c.object)->SetText(4, "3");
            }
        EXPECT_TRUE(ConfirmOpenDialog());
        // Lets the confirmed entry finish closing before the next type opens its own.
        Pump();
    }
    EXPECT_EQ(w->entered, (std::vector<std::pair<int, int>>{{3, 3}, {4, 3}, {6, 3}, {7, 3}}));

    // A window without counts opens nothing; one closed before the entry is confirmed gets nothing.
    auto* plain = new UIW_WINDOW(0, 0, 50, 50);
    InterfaceWindowManager()->AddWindow(plain);
    // A plain window is no CountEntryOwner, so there is nobody to ask for a starting count or to
    // give the result to.
    EXPECT_FALSE(OpenNameOrNumberDialog(plain, 6));
    EXPECT_FALSE(OpenNameOrNumberDialog(nullptr, 3));
    ASSERT_TRUE(OpenNameOrNumberDialog(w, 6));
    Pump();
    // The owner goes while its entry is still open. Confirming must notice this and not call into
    // the deleted window.
    InterfaceWindowManager()->RemoveWindow(w);
    delete w;
    EXPECT_TRUE(ConfirmOpenDialog());  // no crash, nothing to tell
}

TEST_F(CountEntries, OnlyMapWindowsOnTheScreenRedrawAndNotDuringAPick)
{
    struct Case {
        std::uint16_t id;
        bool minimized;
        int clickMode;
        int updates;
    };
    // 1000 and 9999 are tried as numbers that redraw, 10 and 10000 as ones that do not, with 30000
    // and 65000 redrawing again. 1500 lies between the first two, so what holds it back is the
    // minimized state or the click mode.
    for (Case c : {Case{1000, false, 0, 1}, Case{9999, false, 0, 1}, Case{30000, false, 0, 1}, Case{65000, false, 0, 1},
                   Case{10, false, 0, 0}, Case{10000, false, 0, 0}, Case{1500, true, 0, 0}, Case{1500, false, 7, 0}}) {
        SCOPED_TRACE(c.id);
        CountingMap map;
        map.numberId = c.id;
        if (c.minimized) map.statusFlags |= WOS_MINIMIZED;
        // The click mode is shared state reached by reference. It is set for each case and put
        // back to 0 after the loop.
        MapClickMode() = c.clickMode;
        RefreshOwnerMapWindow(&map);
        EXPECT_EQ(map.updates, c.updates);
    }
    MapClickMode() = 0;
    // Without an owner the call has to return quietly; getting past this line is the whole check.
    RefreshOwnerMapWindow(nullptr);
}

}  // namespace
