// The Attack Dialog and the ARM Target Selection on the memory display, opened by the player's attack
// order: the boxes it fills, weapons moved one at a time, by a typed number and all at once, Ok launching
// exactly what was allocated and Cancel nothing, the clock held while it is open and the map's pick
// state reset by the order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Arena/CurrentSession.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Session.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/TimeCompression.h"
#include "Event/AttackEvents.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexTypes.h"
#include "annex/AnnexWeapon.h"
#include "gameui/AttackDialog.h"
#include "common/DialogSpec.h"
#include "gameui/Game2UIOrders.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/ListWidgets.h"
#include "gameui/SideSelection.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "sensors/Sensor.h"
#include "support/AnnexTestData.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"
#include "uikit/GraphicsLibrary.h"
#include "uikit/InputSource.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIString.h"
#include "uikit/UIVtList.h"
#include "uikit/UIWindowManager.h"

namespace {
namespace id = annexdata::id;

// Plays an attack from order to launch through the real dialogs. Place sets up a shooter, a target
// and the contact between them; Order handles an attack event and returns the dialog it opened;
// Click works rows and buttons; Launched and LaunchEvents read the resulting events from the
// world's queue. Opening and closing a dialog is followed by Pump before the result is looked at,
// while clicks that only select or move weapons are checked at once. The ARM test builds its own
// world, since its shooter needs a side and its target needs active radars.
constexpr std::int32_t kNm = 4096;

class AttackDialogs : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        annexdata::FillFixtureAnnexes();
        annexdata::AddShipFixtureRecords();
        annexdata::AddAttackFixtureRecords();
        MakeSession().fileVersion = testunit::CurrentFileVersion();
        // Clears bits 0x2000 and 0x1 and keeps the others. The annex records themselves are
        // edited, so this has to come after they are filled in, and TearDown resets the annexes.
        for (std::uint16_t w : {id::kSsm, id::kGun}) FindAnnexWeapon(w)->weaponFlags &= ~0x2001u;
        // A fatal failure here makes the test framework skip the test body but still run TearDown.
        ASSERT_TRUE(CreateDisplayAndDevices(library, input, InterfaceSettings{}).displayReady);
    }
    void TearDown() override
    {
        // A failed ASSERT leaves a test early with its dialog still open, so whatever is open is
        // cancelled and pumped through before the interface is destroyed.
        while (CancelOpenDialog()) {
        }
        Pump();
        DestroyInterface();
        annexdata::ResetAnnexes();
        WorldFixture::TearDown();
    }
    void Pump()
    {
        // Starts true so that the first event is asked for; the loop ends at the first call that
        // takes nothing. The limit of 200 keeps events that go on posting others from hanging the
        // test.
        bool taken = true;
        for (int i = 0; i < 200 && taken; ++i) ProcessNextUIEvent(&taken);
    }
    /// The player's destroyer (1) and a hostile one `nm` miles north, seen in the player's network (3).
    Ship& Place(double nm)
    {
        auto& s = *static_cast<Ship*>(World().Units().Insert(std::make_unique<Ship>(1, id::kDestroyer)));
        s.SetLocation(LatLonPoint(0, 0));
        auto& t = *static_cast<Ship*>(World().Units().Insert(std::make_unique<Ship>(2, id::kDestroyer)));
        // 4096 units make a nautical mile, so 20 miles is 81920, a third of a degree of 245760
        // units.
        t.SetLocation(LatLonPoint(static_cast<std::int32_t>(nm * kNm), 0));
        Network* net = World().Networks().Insert(std::make_unique<Network>(3));
        s.JoinNetwork(net, 0);
        net->AddContact(std::make_unique<Contact>(t, 1));
        // The contact for unit 2 was put in network 3, so that is the network made current for the
        // player.
        World().SetCurrentNetworkId(3);
        return s;
    }
    AttackDialogWindow* Order()
    {
        // Needs Place first, since it names units 1 and 2. The event is handled directly instead
        // of being queued. The result is null when no dialog opened, so callers assert on it.
        AttackEvent order;
        order.attackers = {1};
        order.targets = {2};
        EXPECT_FALSE(order.HandleEvent());
        Pump();
        return ActiveAttackDialog();
    }
    static std::vector<DataButton*> Rows(UIW_VT_LIST* box)
    {
        // Keeps the box's order and passes over children that are not DataButtons. The pointers
        // belong to the box and are good only while their rows stay in it.
        std::vector<DataButton*> rows;
        for (UI_WINDOW_OBJECT* o = box->First(); o; o = UIW_WINDOW::Next(o))
            if (auto* b = dynamic_cast<DataButton*>(o)) rows.push_back(b);
        return rows;
    }
    static void Click(UI_WINDOW_OBJECT* o)
    {
        // This ASSERT returns from Click alone; the calling test carries on, with the failure
        // recorded.
        ASSERT_NE(o, nullptr);
        UI_EVENT select(UIEventCode::Select);
        // Calling the user function directly bypasses the event queue, so the effect can be
        // checked without Pump.
        o->CallUserFunction(select, 1002);
    }
    /// The available row of a weapon, or null.
    static DataButton* Available(AttackDialogWindow& d, std::uint16_t weapon)
    {
        for (DataButton* b : Rows(d.AvailableBox()))
            if (AttackDialogWindow::RecordOf(b)->weaponId == weapon) return b;
        return nullptr;
    }
    /// The text field of the front dialog window that is not the attack dialog.
    static UIW_STRING* EntryField()
    {
        // Windows other than dialogs are passed over too, and the first control tagged as a string
        // is taken; the tag is what justifies the static_cast.
        for (UI_WINDOW_OBJECT* o = InterfaceWindowManager()->First(); o; o = UIW_WINDOW::Next(o)) {
            auto* w = dynamic_cast<Dialog_Window*>(o);
            if (!w || w == ActiveAttackDialog()) continue;
            for (const Dialog_Window::Control& c : w->Controls())
                if (c.tag == kTagString) return static_cast<UIW_STRING*>(c.object);
        }
        return nullptr;
    }
    std::vector<AttackRec> Launched()
    {
        // Flattens the records of the queued launch events into one list. FindNext starts at the
        // front when given null and otherwise continues after the event passed. Nothing is
        // removed, so a second call finds the same records.
        std::vector<AttackRec> all;
        for (GameEvent* e = World().Events().FindNext(nullptr, Code(EventType::LaunchAttack)); e;
             e = World().Events().FindNext(e, Code(EventType::LaunchAttack)))
            for (const AttackRec& a : static_cast<LaunchAttackEvent*>(e)->records) all.push_back(a);
        return all;
    }
    int LaunchEvents()
    {
        // Counts events, not the records in them: one event holding three records counts as 1 here
        // and gives three entries in Launched.
        int n = 0;
        for (GameEvent* e = World().Events().FindNext(nullptr, Code(EventType::LaunchAttack)); e;
             e = World().Events().FindNext(e, Code(EventType::LaunchAttack)))
            ++n;
        return n;
    }

    // As members these outlive the display built on them, because TearDown destroys the interface
    // before the fixture goes away.
    MemoryGraphics library;
    ScriptedInputSource input;
};

TEST_F(AttackDialogs, TheOrderOpensItOnTheAllocationHoldingTheClockAndLeavesThePick)
{
    Place(20);  // the missiles reach, the gun does not
    // The argument says whether to stop, so false sets the clock running. Without that, finding it
    // stopped while the dialog is open would prove nothing.
    RequestTimeCompression(false);
    // Set to the attack pick beforehand, so that the 0 expected below shows a real reset.
    SetMapCommandMode(kAttackClickMode);
    AttackDialogWindow* d = Order();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(MapCommandMode(), 0) << "the map is back to plain selection";
    ASSERT_NE(OpenDialog(), nullptr);
    EXPECT_EQ(OpenDialog()->title, "Attack Dialog");
    EXPECT_NE(d->screenId, 0) << "on the screen";
    EXPECT_TRUE(TimeCompression().stopped) << "the running clock stops while the dialog is open";
    ASSERT_EQ(Rows(d->AttackersBox()).size(), 1u);
    EXPECT_STREQ(Rows(d->AttackersBox())[0]->GetText(), FindUnit(1)->GetName());
    ASSERT_EQ(Rows(d->TargetsBox()).size(), 1u);
    EXPECT_EQ(d->SelectedAttacker(), 1);
    EXPECT_EQ(d->SelectedTarget(), 2);
    EXPECT_TRUE(Rows(d->AllocatedBox()).empty()) << "the player's order allocates nothing by itself";
    // Live rows first; a weapon out of reach says why.
    const std::vector<DataButton*> rows = Rows(d->AvailableBox());
    ASSERT_GE(rows.size(), 2u);
    EXPECT_TRUE(AttackDialogWindow::RecordOf(rows.front())->Live());
    DataButton* gun = Available(*d, id::kGun);
    ASSERT_NE(gun, nullptr);
    // rfind limited to position 0 can match only at the start, which makes this a test for the
    // prefix.
    EXPECT_EQ(std::string(gun->GetText()).rfind("Out Of Range : ", 0), 0u) << gun->GetText();
    EXPECT_EQ(d->SelectedAvailable(), rows.front());
    EXPECT_EQ(d->AllocationNumber(), AttackDialogWindow::RecordOf(rows.front())->quantity);
    // Two clicks on the gun allocate nothing.
    Click(gun);
    // On a live weapon the second click would allocate one, as the two-click test shows.
    Click(gun);
    EXPECT_TRUE(Rows(d->AllocatedBox()).empty());
    ASSERT_TRUE(CancelOpenDialog());
    Pump();
    EXPECT_EQ(ActiveAttackDialog(), nullptr);
    EXPECT_FALSE(TimeCompression().stopped) << "the clock runs again";
}

TEST_F(AttackDialogs, TheClockIsHeldWhileOpenAndGivenBackAsItWas)
{
    Place(20);
    // running is the state before the order, and it must come back after Cancel. The two WhileOpen
    // fields are what the dialog imposes: normally a stopped clock with the dial left at 60, but
    // under enforced real time a clock that runs on with the dial at 1.
    struct Case {
        const char* what;
        std::uint16_t realism;
        bool running;
        bool stoppedWhileOpen;
        std::uint16_t dialWhileOpen;
    };
    for (const Case& c : {Case{"running", 0, true, true, 60}, Case{"real time enforced", 0x100, true, false, 1},
                          Case{"stopped", 0, false, true, 60}}) {
        SCOPED_TRACE(c.what);
        // The cases share one session, so the clock is reset before each and the realism level is
        // set anew.
        ResetTimeCompression();
        SelectDialValue(4);  // 60
        RequestTimeCompression(!c.running);
        CurrentSession()->realismLevel = c.realism;
        ASSERT_NE(Order(), nullptr);
        EXPECT_EQ(static_cast<bool>(TimeCompression().stopped), c.stoppedWhileOpen);
        EXPECT_EQ(TimeCompression().dialValue, c.dialWhileOpen);
        ASSERT_TRUE(CancelOpenDialog());
        Pump();
        EXPECT_EQ(static_cast<bool>(TimeCompression().stopped), !c.running);
        EXPECT_EQ(TimeCompression().dialValue, 60);
    }
}

TEST_F(AttackDialogs, TwoClicksAllocateOneAndOkLaunchesJustThat)
{
    Place(20);
    AttackDialogWindow* d = Order();
    ASSERT_NE(d, nullptr);
    DataButton* ssm = Available(*d, id::kSsm);
    ASSERT_NE(ssm, nullptr);
    // A copy, because allocating lowers the quantity in the record itself.
    const std::uint8_t free = AttackDialogWindow::RecordOf(ssm)->quantity;
    ASSERT_GE(free, 2);
    // A click on a row that is already selected allocates. If the missiles started out selected,
    // the first click on them would move one instead of selecting them.
    Click(Available(*d, id::kGun));  // the selection moves off the first row
    Click(ssm);  // selects
    EXPECT_EQ(d->SelectedAvailable(), ssm);
    EXPECT_TRUE(Rows(d->AllocatedBox()).empty());
    Click(ssm);  // allocates one
    EXPECT_EQ(AttackDialogWindow::RecordOf(ssm)->quantity, free - 1);
    EXPECT_EQ(d->AllocationNumber(), free - 1);
    ASSERT_EQ(Rows(d->AllocatedBox()).size(), 1u);
    EXPECT_EQ(std::string(Rows(d->AllocatedBox())[0]->GetText()).rfind("1 x ", 0), 0u) << Rows(d->AllocatedBox())[0]->GetText();
    EXPECT_EQ(LaunchEvents(), 0) << "nothing goes before Ok";
    Click(d->ActionButton(AttackDialogWindow::kOk));
    Pump();
    EXPECT_EQ(ActiveAttackDialog(), nullptr);
    ASSERT_EQ(LaunchEvents(), 1);
    // One event with one record shows that the weapons left in the available box were not launched
    // along with it.
    const std::vector<AttackRec> launched = Launched();
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].weaponId, id::kSsm);
    EXPECT_EQ(launched[0].quantity, 1);
    EXPECT_EQ(launched[0].targetId, 2);
}

TEST_F(AttackDialogs, CountsMoveByNumberAllAndBackAndCancelLaunchesNothing)
{
    Place(20);
    AttackDialogWindow* d = Order();
    ASSERT_NE(d, nullptr);
    DataButton* ssm = Available(*d, id::kSsm);
    ASSERT_NE(ssm, nullptr);
    ASSERT_EQ(d->SelectedAvailable(), ssm) << "the first row starts selected";
    // With 4 free, the counts below run: allocating 2 leaves 2; the rest at once makes 4 and 0;
    // one back makes 3 and 1; everything back empties the box and restores 4. At least 3 are
    // needed so that something remains after the first 2.
    const int free = d->AllocationNumber();
    ASSERT_GE(free, 3);
    // A number out of range is refused outright and not cut down to what is free.
    d->AllocateNumber(free + 1);  // more than there is: nothing
    d->AllocateNumber(0);
    d->AllocateNumber(-2);
    EXPECT_TRUE(Rows(d->AllocatedBox()).empty());
    d->AllocateNumber(2);
    ASSERT_EQ(Rows(d->AllocatedBox()).size(), 1u);
    DataButton* allocated = Rows(d->AllocatedBox())[0];
    EXPECT_EQ(AttackDialogWindow::RecordOf(allocated)->quantity, 2);
    EXPECT_EQ(d->AllocationNumber(), free - 2);
    // All the rest at once.
    Click(d->ActionButton(AttackDialogWindow::kAllocateAll));
    // The rest joins the row already allocated instead of adding a second one, so the pointer
    // taken earlier still serves. The available row can still be found, with a quantity of 0.
    EXPECT_EQ(AttackDialogWindow::RecordOf(allocated)->quantity, free);
    EXPECT_EQ(AttackDialogWindow::RecordOf(Available(*d, id::kSsm))->quantity, 0);
    // Back one by a click on the selected allocated row; the available row shows it again.
    ASSERT_EQ(d->SelectedAllocated(), allocated);
    Click(allocated);
    EXPECT_EQ(AttackDialogWindow::RecordOf(allocated)->quantity, free - 1);
    EXPECT_EQ(AttackDialogWindow::RecordOf(Available(*d, id::kSsm))->quantity, 1);
    // Everything back: the row leaves the box and the pool is whole.
    Click(d->ActionButton(AttackDialogWindow::kDeallocateAll));
    EXPECT_TRUE(Rows(d->AllocatedBox()).empty());
    EXPECT_EQ(AttackDialogWindow::RecordOf(Available(*d, id::kSsm))->quantity, free);
    // One more, then Cancel: nothing launches.
    ssm = Available(*d, id::kSsm);
    // The row must be selected again after the deallocation for the single click below to
    // allocate.
    ASSERT_EQ(d->SelectedAvailable(), ssm);
    Click(ssm);
    ASSERT_EQ(Rows(d->AllocatedBox()).size(), 1u);
    Click(d->ActionButton(AttackDialogWindow::kCancel));
    Pump();
    EXPECT_EQ(ActiveAttackDialog(), nullptr);
    EXPECT_EQ(LaunchEvents(), 0);
}

TEST_F(AttackDialogs, TheTypedNumberOfWeaponsAllocatesThatMany)
{
    Place(20);
    AttackDialogWindow* d = Order();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->SelectedAvailable(), Available(*d, id::kSsm));
    const int free = d->AllocationNumber();
    ASSERT_GE(free, 2);
    struct Case {
        const char* typed;
        int allocated;
    };
    // The order matters. 99 is refused and leaves the box empty, so the 2 that follows gives
    // exactly 2; the other way round, the 2 would still be allocated when 99 was checked.
    for (const Case& c : {Case{"99", 0}, Case{"2", 2}}) {
        SCOPED_TRACE(c.typed);
        Click(d->ActionButton(AttackDialogWindow::kEnterNumber));
        Pump();
        DialogSpec* entry = OpenDialog();
        ASSERT_NE(entry, nullptr);
        ASSERT_EQ(entry->title, "Number of Weapons");
        ASSERT_EQ(entry->strings.size(), 1u);
        // The prefill is compared with the number current in this round.
        EXPECT_EQ(entry->strings[0].text, std::to_string(d->AllocationNumber())) << "prefilled with the allocation number";
        // The field as typed, then Ok.
        UIW_STRING* field = EntryField();
        ASSERT_NE(field, nullptr);
        field->SetText(8, c.typed);
        ASSERT_TRUE(ConfirmOpenDialog());
        Pump();
        const std::vector<DataButton*> rows = Rows(d->AllocatedBox());
        // A refused number leaves no row to read, which counts as 0.
        EXPECT_EQ(rows.empty() ? 0 : AttackDialogWindow::RecordOf(rows[0])->quantity, c.allocated);
    }
    Click(d->ActionButton(AttackDialogWindow::kOk));
    Pump();
    const std::vector<AttackRec> launched = Launched();
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].quantity, 2);
}

TEST_F(AttackDialogs, ArmSelectionLaunchesAtThePickedRadarAndNoneDropsTheRecord)
{
    for (bool none : {false, true}) {
        SCOPED_TRACE(none ? "NONE" : "a radar");
        // Each round inserts units 1 and 2 and network 3 again, and the NONE round expects no
        // launch events at all, so nothing of the first round may remain.
        MakeSession().fileVersion = testunit::CurrentFileVersion();
        auto& f = *static_cast<Ship*>(World().Units().Insert(std::make_unique<Ship>(1, id::kArmFrigate)));
        f.SetLocation(LatLonPoint(0, 0));
        if (!FindSide(1)) World().Sides().AddSide(1);
        // Unlike the shooter in Place, this one belongs to a side: side 1 is marked as the
        // player's, and the frigate is listed in its operations without a mission.
        FindSide(1)->playerFlag = 1;
        FindSide(1)->operations.AssignUnit(1, OperationsManager::kNoMission);
        f.sideId = 1;
        auto& t = *static_cast<Ship*>(World().Units().Insert(std::make_unique<Ship>(2, id::kDestroyer)));
        t.SetLocation(LatLonPoint(20 * kNm, 0));
        Network* net = World().Networks().Insert(std::make_unique<Network>(3));
        f.JoinNetwork(net, 0);
        net->AddContact(std::make_unique<Contact>(t, 1));
        Contact& c = *net->FindContact(2);
        // The radar flag is added to whatever the category already holds. FindContact takes the id
        // of the unit seen, 2, not that of the network.
        c.category = c.category.Get() | kTargetRadar;
        std::vector<std::uint16_t> radars;
        for (Sensor* r = t.sensors.First(); r; r = IDListOf<Sensor>::Next(r)) {
            // Sensors of types 1 and 6 go active and type 7 is set to 0, but only type 1 ids are
            // collected. They keep the order of the unit's sensor list, which the final check
            // relies on to match the second row with radars[1].
            if (r->GetSensorType() == 1 || r->GetSensorType() == 6) r->state = sensor::kActive;
            if (r->GetSensorType() == 7) r->state = 0;
            if (r->GetSensorType() == 1) radars.push_back(r->GetId());
        }
        ASSERT_EQ(radars.size(), 2u);
        AttackEvent order;
        order.attackers = {1};
        order.targets = {2};
        order.HandleEvent();
        std::uint32_t now = World().GameTime();
        // Runs the queued events until ProcessNext returns true, and only then is the dialog
        // looked for. Launches made by Ok come after this loop, so they are still in the queue for
        // Launched to find.
        while (!World().Events().ProcessNext(now)) {
        }
        Pump();
        ARMAttackDialog* d = ActiveARMAttackDialog();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(OpenDialog()->title, "ARM Target Selection");
        const std::vector<DataButton*> arms = Rows(d->ArmBox());
        ASSERT_FALSE(arms.empty());
        for (DataButton* arm : arms) {
            // Selecting an ARM row settles what the sensor box shows, so the sensor rows are
            // fetched anew for each one.
            Click(arm);
            const std::vector<DataButton*> sensors = Rows(d->SensorBox());
            ASSERT_EQ(sensors.size(), 3u) << "both radars, never the passive receiver, then NONE";
            EXPECT_STREQ(sensors.back()->GetText(), "NONE");
            // The second radar is picked, not the first, so a dialog that ignored the click and
            // took the first would fail the check on targetSensorId.
            Click(none ? sensors.back() : sensors[1]);
        }
        Click(d->ActionButton(ARMAttackDialog::kOk));
        Pump();
        EXPECT_EQ(ActiveARMAttackDialog(), nullptr);
        const std::vector<AttackRec> launched = Launched();
        if (none) {
            EXPECT_TRUE(launched.empty());
            continue;
        }
        // Each ARM row was given a radar, so each must give one record; with NONE the records are
        // dropped, not launched without a target.
        ASSERT_EQ(launched.size(), arms.size());
        for (const AttackRec& a : launched) EXPECT_EQ(a.targetSensorId, radars[1]);
    }
}

}  // namespace
