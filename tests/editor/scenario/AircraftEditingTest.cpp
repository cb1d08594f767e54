// Editing a unit's aircraft on the memory display: the launch window's editing form over a carrier,
// its Add chain (class, number), Delete and the confirmed list applied to the carrier.
#include "editor/scenario/AircraftEditing.h"

#include <gtest/gtest.h>

#include "Arena/Arena.h"
#include "Arena/Entities/AirGroup.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/Plane.h"
#include "Arena/Entities/Ship.h"
#include "editor/scenario/UnitMaintenance.h"
#include "gameui/SideSelection.h"
#include "gameui/Game2UI.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/GameSettings.h"
#include "Event/EventTypes.h"
#include "MISSION/AirFacility.h"
#include "MISSION/LaunchAircraftEvent.h"
#include "MISSION/PlaneRecRef.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexPlane.h"
#include "common/DialogSpec.h"
#include "Map/MapKeyCommand.h"
#include "Map/Map_Window.h"
#include "annex/AnnexDatabaseLoad.h"
#include "editor/scenario/ScenarioEditorProgram.h"
#include "gameui/MenuBar.h"
#include "Arena/EditorBuild.h"
#include "gameui/FileRequester.h"
#include "gameui/FrontEnd.h"
#include "gameui/DialogWindow.h"
#include "support/EditorRules.h"
#include "uikit/UIString.h"
#include "common/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/LaunchACWindow.h"
#include "gameui/NameEntry.h"
#include "gameui/UserEventQueue.h"
#include "support/AnnexTestData.h"
#include "support/ScenarioFixtureTest.h"
#include "uikit/GraphicsLibrary.h"
#include "uikit/InputSource.h"
#include "uikit/UIWindowManager.h"

namespace {
constexpr std::uint16_t kCarrierId = 71, kBoatId = 72;

// Fixture that drives the editing form by direct calls instead of clicks. A test opens a form,
// answers its dialogs through Type and ConfirmOpenDialog, and runs the queued user events when a
// window has to finish closing. Game messages are collected so that refusals can be checked by
// their text.
class AircraftEditing : public ScenarioFileTest {
protected:
    void SetUp() override
    {
        // The annexes must be filled before the scenario is loaded and the ships are made, because
        // both find their classes there by id.
        annexdata::FillFixtureAnnexes();
        annexdata::AddAirOperationsFixtureRecords();
        ScenarioFileTest::SetUp();
        ASSERT_TRUE(LoadScenarioFile(scenario));
        ASSERT_TRUE(CreateDisplayAndDevices(library, input, InterfaceSettings{}).displayReady);
        UseEditorAircraftEditing();
        // The listener holds a pointer to this fixture, so TearDown has to remove it before the
        // fixture goes away.
        SetGameMessageListener([this](const std::string& t) { messages.push_back(t); });
        auto deck = std::make_unique<Ship>(kCarrierId, annexdata::id::kDeckCarrier);
        deck->sideId = CurrentWorld()->Sides().GetCurrentSideId();
        deck->name = "Petrel";
        carrier = static_cast<Ship*>(CurrentWorld()->Units().Insert(std::move(deck)));
        // A deck of 20 medium and 10 small spaces (single size classes, as the editor counts them).
        for (auto [size, capacity] : {std::pair{2u, 60}, std::pair{16u, 20}}) {
            auto a = std::make_unique<AirFacility>(carrier->airFacilities.NextFreeId());
            a->sizeClass = size;
            for (auto& c : a->capacity) c.SetRaw(static_cast<std::uint8_t>(capacity));
            carrier->airFacilities.Insert(std::move(a));
        }
        // These pointers belong to the carrier's list and are good only while their entries stay
        // in it. A test that applies an edited list must take the ids beforehand.
        fighters = carrier->aircraft.AddAircraft(kCarrierId, annexdata::id::kFighter, 4, 0, 0);
        helos = carrier->aircraft.AddAircraft(kCarrierId, annexdata::id::kHelicopter, 2, 0, 0);
        ASSERT_NE(fighters, nullptr);
        ASSERT_NE(helos, nullptr);
        auto boat = std::make_unique<Ship>(kBoatId, annexdata::id::kDestroyer);
        CurrentWorld()->Units().Insert(std::move(boat));
    }
    // Closes dialogs and the launch window and runs their queued events while the hooks and the
    // display still exist. The hooks, the minutes entry and the message listener are global, so
    // leaving one set would carry it into the next test.
    void TearDown() override
    {
        while (CancelOpenDialog()) {}
        if (LaunchACWindow* w = FindLaunchWindow()) w->Cancel();
        RunUserEvents();
        SetEditAircraftHooks({});
        SetMinutesToReadyEntry(nullptr);
        SetGameMessageListener(nullptr);
        DestroyInterface();
        ResetGameSettings();
        ScenarioFileTest::TearDown();
        annexdata::ResetAnnexes();
    }
    /// Types into the open one-line dialog (its window's field, read back at OK, and the spec).
    static void Type(const std::string& text)
    {
        // Only the first dialog found gets the text, in its field as well as in its spec. With no
        // dialog open nothing happens, so a test should first check that one is there.
        for (UI_WINDOW_OBJECT* o = InterfaceWindowManager()->First(); o; o = UIW_WINDOW::Next(o))
            if (auto* d = dynamic_cast<Dialog_Window*>(o)) {
                for (const Dialog_Window::Control& c : d->Controls())
                    if (c.tag == kTagString) static_cast<UIW_STRING*>(c.object)->SetText(32, text.c_str());
                break;
            }
        if (DialogSpec* spec = OpenDialog(); spec && !spec->strings.empty()) spec->strings[0].text = text;
    }
    // Looks for a part of the text in every message collected since the list was last cleared.
    bool Posted(const std::string& text) const
    {
        for (const std::string& m : messages)
            if (m.find(text) != std::string::npos) return true;
        return false;
    }
    MemoryGraphics library;
    ScriptedInputSource input;
    Ship* carrier = nullptr;
    PlaneRec* fighters = nullptr;
    PlaneRec* helos = nullptr;
    std::vector<std::string> messages;
};

TEST_F(AircraftEditing, OnlyShipsBasesAndFacilitiesHaveAircraft)
{
    CurrentWorld()->Units().Insert(std::make_unique<testunit::TestUnit>('U', 80));
    EditUnitAircraft(80);
    EXPECT_TRUE(Posted("Only Ships, Bases, and Facilities may have aircraft!"));
    EXPECT_EQ(FindLaunchWindow(), nullptr);
    // No unit has the id 999; that case too must end without a window.
    EditUnitAircraft(999);
    EXPECT_EQ(FindLaunchWindow(), nullptr);
}

TEST_F(AircraftEditing, AddedSplitAndRemovedEntriesAreAppliedToTheCarrier)
{
    // The ids are copied now because both entries are gone from the carrier once the edited list
    // is applied, and the pointers with them.
    const std::uint16_t helosId = helos->GetId(), fightersId = fighters->GetId();
    // A launch of the helicopters, set 600 after the current game time so that it is still waiting
    // when their entry is deleted. The last loop of the test looks for it.
    auto* launch = new LaunchAircraftEvent(kCarrierId, helosId);
    launch->SetTime(CurrentWorld()->GameTime() + 600);
    CurrentWorld()->Events().Schedule(launch, false);

    EditUnitAircraft(kCarrierId);
    LaunchACWindow* w = FindLaunchWindow();
    ASSERT_NE(w, nullptr) << (messages.empty() ? "" : messages.back()) << carrier->airFacilities.Count();
    ASSERT_EQ(w->Mode(), LaunchACWindow::kEditUnit);
    EXPECT_EQ(w->List().Count(), 2u);
    EXPECT_EQ(w->Title().rfind("Edit Aircraft - Petrel : Free Cap = ", 0), 0u) << w->Title();

    // Add: the class list, then the number, typed above the maximum: cut to it.
    w->AddAircraft();
    DialogSpec* spec = OpenDialog();
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(spec->title, "Select Plane Type");
    ASSERT_FALSE(spec->lists[0].empty());
    EXPECT_TRUE(spec->lists[0].front().Selected());
    // Read while the list is open: confirming it replaces the dialog, so spec is fetched again for
    // the number.
    const std::uint32_t added_class = spec->lists[0].front().id;
    for (const dialog_list_member& m : spec->lists[0])  // ship aircraft only: the land fighter is left out
        EXPECT_NE(m.id, annexdata::id::kLandFighter);
    ASSERT_TRUE(ConfirmOpenDialog());
    spec = OpenDialog();
    ASSERT_NE(spec, nullptr);
    ASSERT_EQ(spec->strings.size(), 1u);
    // The number dialog opens with the largest count that fits. It is kept here to check that the
    // typed 9999 is cut down to it.
    const int max = std::stoi(spec->strings[0].text);
    EXPECT_GT(max, 0);
    EXPECT_LE(max, 255);
    Type("9999");
    ASSERT_TRUE(ConfirmOpenDialog());
    ASSERT_EQ(w->List().Count(), 3u);
    // An entry added in the form has no record on the carrier yet and carries entryId 0, while the
    // others carry the id of the record they came from.
    PlaneRecRef* added = nullptr;
    for (PlaneRecRef* r = w->List().First(); r; r = PlaneRecRefList::Next(r))
        if (r->entryId == 0) added = r;
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->count, max);
    EXPECT_EQ(added->classId, added_class);

    // Two of the four fighters split off; the helicopters removed.
    for (PlaneRecRef* r = w->List().First(); r; r = PlaneRecRefList::Next(r))
        if (r->entryId == fightersId) r->count = 2;
    // Select takes the reference's own id in the window's list, not the id of the carrier's entry,
    // so the reference has to be found by entryId first.
    for (PlaneRecRef* r = w->List().First(); r; r = PlaneRecRefList::Next(r))
        if (r->entryId == helosId) w->Select(r->GetId());
    w->DeleteSelected();
    // The form works on its own list; the carrier is looked at only after Continue and the queued
    // events have run.
    w->Continue();
    RunUserEvents();

    std::vector<std::pair<std::uint16_t, int>> held;
    for (PlaneRec* p = carrier->aircraft.First(); p; p = PlaneRecList::Next(p)) held.emplace_back(p->classId, p->count.Get());
    EXPECT_EQ(carrier->aircraft.Find(helosId), nullptr);
    int fighterCount = 0, addedCount = 0;
    // Sums by class, because the first class offered may be the fighter itself. If max were 16,
    // the fighters would then total 2 + 16 = 18; otherwise the two classes hold 2 and 16.
    for (auto [cls, n] : held) {
        if (cls == annexdata::id::kFighter) fighterCount += n;
        if (cls == added_class) addedCount += n;
    }
    // Two of the four fighters kept (split off, the rest removed with the entry left out), the new entry.
    EXPECT_EQ(held.size(), 2u);
    // The two remaining fighters are held under a new entry; the old id is no longer valid.
    EXPECT_EQ(carrier->aircraft.Find(fightersId), nullptr);
    if (added_class == annexdata::id::kFighter) {
        EXPECT_EQ(fighterCount, 2 + max);
    } else {
        EXPECT_EQ(fighterCount, 2);
        EXPECT_EQ(addedCount, max);
    }
    // Goes through the queued launches, starting from null for the first one. None may still name
    // the removed helicopters.
    for (GameEvent* e = FindNextEvent(nullptr, Code(EventType::LaunchAircraft)); e;
         e = FindNextEvent(e, Code(EventType::LaunchAircraft)))
        EXPECT_NE(static_cast<LaunchAircraftEvent*>(e)->entryId, helosId) << "a removed entry's launch stays queued";
}

TEST_F(AircraftEditing, MinutesToReadyTakeMinusOneAsTheDefaultAndRefuseTheRest)
{
    EditUnitAircraft(kCarrierId);
    LaunchACWindow* w = FindLaunchWindow();
    ASSERT_NE(w, nullptr);
    w->Select(w->List().First()->GetId());
    PlaneRecRef& ref = *w->Selected();
    struct Case {
        long typed;
        bool taken;
        std::uint32_t status;
        std::uint16_t minutes;
    };
    // The cases run in order on the same reference. A count of minutes gives status 32 and is
    // stored, while -1 and 0 both give status 271 with 0 minutes. 65535 is the most a 16-bit field
    // holds; 65536 and -2 are refused and must leave the 32 and 65535 set before them.
    for (const Case c : {Case{30, true, 32, 30}, Case{-1, true, 271, 0}, Case{0, true, 271, 0}, Case{65535, true, 32, 65535},
                         Case{65536, false, 32, 65535}, Case{-2, false, 32, 65535}}) {
        if (c.typed == 65536) SetAircraftReadyMinutes(65535, *w);
        EXPECT_EQ(SetAircraftReadyMinutes(c.typed, *w), c.taken) << c.typed;
        EXPECT_EQ(ref.status, c.status) << c.typed;
        EXPECT_EQ(ref.minutesToReady, c.minutes) << c.typed;
    }
    // With far more room than needed the count still stops at 255, the same upper limit the Add
    // dialog is held to.
    EXPECT_EQ(MaxAircraftThatFit(annexdata::id::kHelicopter, {1000, 1000, 1000, 1000}), 255);

    // A loadout change asks the minutes; the typed text reaches the reference only while its window is open.
    w->Select(ref.GetId());
    // The chain runs from the loadout chooser to the number of aircraft and then to the minutes.
    // Confirming one dialog opens the next, so OpenDialog is asked again after each step.
    w->OpenLoadoutChooser();
    ASSERT_TRUE(w->ChoosingLoadout());
    w->ChooseLoadout(w->LoadoutLines().size() - 1);  // "Minimal"
    w->Continue();
    ASSERT_NE(OpenDialog(), nullptr);  // how many take it
    ASSERT_TRUE(ConfirmOpenDialog());
    DialogSpec* spec = OpenDialog();
    ASSERT_NE(spec, nullptr);
    ASSERT_EQ(spec->strings.size(), 1u);
    EXPECT_EQ(spec->strings[0].text, "-1");
    EXPECT_EQ(spec->prompt, "Minutes to Ready (-1=Default)");
    Type("45");
    ASSERT_TRUE(ConfirmOpenDialog());
    ASSERT_NE(w->Selected(), nullptr);
    EXPECT_EQ(w->Selected()->minutesToReady, 45);
    EXPECT_EQ(w->Selected()->status, 32u);
    // Opens the minutes dialog again and closes the aircraft window beneath it before the answer
    // is confirmed. After RunUserEvents neither w nor ref may be used.
    OpenMinutesToReadyDialog(*w);
    Type("12");
    w->Cancel();
    RunUserEvents();
    EXPECT_TRUE(ConfirmOpenDialog());  // the window is gone: nothing changes, nothing breaks
}

TEST_F(AircraftEditing, MinutesToReadyIsTheEditorsEntryAndGoesOnlyToTheAircraftWindow)
{
    EditUnitAircraft(kCarrierId);
    LaunchACWindow* w = FindLaunchWindow();
    ASSERT_NE(w, nullptr);
    w->Select(w->List().First()->GetId());
    ASSERT_NE(w->Selected(), nullptr);
    ASSERT_EQ(w->Selected()->minutesToReady, 0);
    // The game has no such entry; the editors need the asking window.
    SetMinutesToReadyEntry(nullptr);
    // Entry 8 is the minutes to ready. Without an installed entry, or without an asking window,
    // the call must return false and leave no dialog open.
    EXPECT_FALSE(OpenNameOrNumberDialog(w, 8));
    EXPECT_EQ(OpenDialog(), nullptr);
    UseEditorAircraftEditing();
    EXPECT_FALSE(OpenNameOrNumberDialog(nullptr, 8));
    EXPECT_EQ(OpenDialog(), nullptr);

    ASSERT_TRUE(OpenNameOrNumberDialog(w, 8));
    DialogSpec* spec = OpenDialog();
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(spec->layout, 26u);
    EXPECT_TRUE(spec->modal);
    ASSERT_EQ(spec->strings.size(), 1u);
    EXPECT_EQ(spec->strings[0].size, kEditorEntryLength);
    EXPECT_EQ(spec->strings[0].text, "-1");
    Type("20");
    ASSERT_TRUE(ConfirmOpenDialog());
    EXPECT_EQ(w->Selected()->minutesToReady, 20);
    EXPECT_EQ(w->Selected()->status, 32u);
    // Asked by another window, the text goes nowhere.
    std::vector<std::string> got;
    // Replaces the editors' entry with one that only records, so that any call to it would show.
    // The asking window is a file requester, and got must stay empty.
    SetMinutesToReadyEntry([&](UIW_WINDOW&, const std::string& typed) { got.push_back(typed); });
    auto* other = new File_Requester(kRequestLoadGame, "*.SCN", dir.Dir(), [](const std::string&) {});
    InterfaceWindowManager()->AddWindow(other);
    ASSERT_TRUE(OpenNameOrNumberDialog(other, 8));
    ASSERT_TRUE(ConfirmOpenDialog());
    EXPECT_TRUE(got.empty());
    other->Cancel();
    RunUserEvents();
    // Puts the editors' own entry back; otherwise the word typed below would go to the recorder
    // and no message would come.
    UseEditorAircraftEditing();
    // Text that is no number is refused with a message.
    messages.clear();
    ASSERT_TRUE(OpenNameOrNumberDialog(w, 8));
    Type("soon");
    ASSERT_TRUE(ConfirmOpenDialog());
    // The 20 set earlier in this test must survive the refused text.
    EXPECT_EQ(w->Selected()->minutesToReady, 20);
    EXPECT_FALSE(messages.empty());
}

TEST_F(AircraftEditing, TheScenarioEditorsStartUpSendsPlaceUnitClicksToTheAddChain)
{
    // A failed ASSERT leaves the test at once, so the editor rules are reset in a destructor,
    // which runs on that way out too.
    struct Restore {
        ~Restore()
        {
            ResetEditorRules();
        }
    } restore;
    Map_Window::UsePlaceUnitClick(nullptr);  // as the game starts (an earlier editor start-up may have set it)
    Map_Window map(10, 10, 200, 200, false, 0, 0, 0);
    // The mode is set by hand so that the same click can be tried twice. Before the editor's
    // start-up it is refused and the mode stays; afterwards it is taken, the mode goes back to
    // none and the unit type list opens.
    SetMapCommandMode(mapmode::kPlaceUnit);
    EXPECT_FALSE(map.OnClickPlaceUnit(50, 50));  // the game: no place-unit clicks
    EXPECT_EQ(MapCommandMode(), mapmode::kPlaceUnit);
    SelectScenarioEditorBuild();
    ASSERT_TRUE(map.OnClickPlaceUnit(50, 50));
    EXPECT_EQ(MapCommandMode(), mapmode::kNone);
    ASSERT_NE(OpenDialog(), nullptr);
    EXPECT_EQ(OpenDialog()->title, "Select Unit Type");
}

TEST_F(AircraftEditing, TheEditorsRequestersNeverOpenTheStartScreen)
{
    CloseCurrentSession();  // nothing loaded: the game's Cancel goes back to the start screen
    // Puts the editor build in force for the rest of this test, for both ways of closing the
    // requester.
    EditorBuildScope editor;
    for (bool confirm : {false, true}) {
        auto* r = new File_Requester(kRequestLoadGame, "*.SCN", dir.Dir(), [](const std::string&) {});
        InterfaceWindowManager()->AddWindow(r);
        r->SetTypedName("x.scn");
        if (confirm) r->Confirm();
        else r->Cancel();
        // The start screen is looked for only after the queued events have run, since closing the
        // requester may take effect there.
        RunUserEvents();
        EXPECT_FALSE(FrontEndOpen()) << (confirm ? "confirmed" : "cancelled");
    }
}

TEST_F(AircraftEditing, RebasingChecksTheShipRuleTheRunwayAndTheRoom)
{
    // Inserts a plane of the current side and returns a pointer that the world's unit list owns.
    // The name is made from the id, so plane 90 appears in the messages as Plane90.
    auto addPlane = [](std::uint16_t id, std::uint16_t cls) {
        auto p = std::make_unique<Plane>(cls, id, 0);
        p->sideId = CurrentWorld()->Sides().GetCurrentSideId();
        p->name = "Plane" + std::to_string(id);
        return static_cast<Plane*>(CurrentWorld()->Units().Insert(std::move(p)));
    };
    Plane* land = addPlane(90, annexdata::id::kLandFighter);
    Plane* naval = addPlane(91, annexdata::id::kFighter);
    ASSERT_GT(carrier->GetAircraftCapacity(1, 0), 0);

    // The selected unit and the list of selected units are gathered together, giving 90 and 91 in
    // that order.
    SetSelectedUnitId(land->GetId());
    SetSelectedUnitIds({naval->GetId()});
    ASSERT_TRUE(GatherAircraftToRebase());
    EXPECT_EQ(AircraftToRebase(), (std::vector<std::uint16_t>{90, 91}));
    messages.clear();
    RebaseSelectedAircraft(999);
    EXPECT_TRUE(Posted("No unit selected or selected unit cannot operate aircraft\n"));

    messages.clear();
    RebaseSelectedAircraft(kCarrierId);
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find("Plane90 unable to rebase to Petrel : Not Ship Capable\n"), std::string::npos)
        << messages.back();
    const std::uint32_t flags = PlaneAnnex->Find(annexdata::id::kFighter)->planeFlags;
    // These two conditions leave lack of room as the reason plane 91 stays: the deck is long
    // enough for it, but there is no free space.
    ASSERT_LE(RunwayRequirement(flags), carrier->GetAircraftCapacity(1, 0));
    ASSERT_EQ(carrier->GetFreeAircraftSpace(flags), 0);
    EXPECT_EQ(messages.back().find("Plane91"), std::string::npos) << "no room: no line";
    EXPECT_NE(naval->GetHomeUnitId(), kCarrierId);

    // With a hangar of room the naval fighter moves; the land fighter still may not.
    auto hangar = std::make_unique<AirFacility>(carrier->airFacilities.NextFreeId());
    hangar->type = AirFacility::kHangar;
    hangar->sizeClass = 128;
    hangar->usableSizeClass.SetRaw(128);
    for (auto& c : hangar->capacity) c.SetRaw(200);
    carrier->airFacilities.Insert(std::move(hangar));
    // The free space is worked out from raw values, so it has to be recomputed after the hangar
    // and the space are changed; the check below would otherwise see the old figure.
    carrier->aircraftSpace.SetRaw(800);
    carrier->RecomputeFreeAircraftSpace();
    ASSERT_GT(carrier->GetFreeAircraftSpace(flags), 0);
    messages.clear();
    RebaseSelectedAircraft(kCarrierId);
    ASSERT_FALSE(messages.empty());
    // Both planes are reported in one message, a line for each, in the order they were gathered.
    EXPECT_EQ(messages.back(), "Plane90 unable to rebase to Petrel : Not Ship Capable\nPlane91 base changed to  Petrel\n");
    EXPECT_EQ(naval->GetHomeUnitId(), kCarrierId);
    EXPECT_NE(land->GetHomeUnitId(), kCarrierId);

    // An air group of 4 onto room for 3 leaves no line and stays where it was.
    for (std::uint32_t space = 0; space <= 800 && carrier->GetFreeAircraftSpace(flags) != 3; ++space) {
        // Tries raw space values from 0 upwards until exactly 3 aircraft fit, which spares the
        // test from assuming how raw space turns into free room. The assertion after the loop
        // catches the case where no value up to 800 gives 3.
        carrier->aircraftSpace.SetRaw(space);
        carrier->RecomputeFreeAircraftSpace();
    }
    const std::size_t room = carrier->GetFreeAircraftSpace(flags);
    ASSERT_EQ(room, 3u);
    auto air = std::make_unique<AirGroup>();
    air->SetId(120);
    air->name = "Strike";
    air->sideId = CurrentWorld()->Sides().GetCurrentSideId();
    auto& airGroup = static_cast<AirGroup&>(*CurrentWorld()->Units().Insert(std::move(air)));
    // The loop includes k equal to room, so with room for 3 it adds four planes, 200 to 203, one
    // more than fits. The group must be refused as a whole, and plane 200 stands for its members
    // below.
    for (std::size_t k = 0; k <= room; ++k) airGroup.AddMember(addPlane(static_cast<std::uint16_t>(200 + k), annexdata::id::kFighter)->GetId(), nullptr);
    ASSERT_EQ(airGroup.GroupMemberIds().size(), room + 1);
    SetSelectedUnitId(120);
    SetSelectedUnitIds({});
    ASSERT_TRUE(GatherAircraftToRebase());
    messages.clear();
    RebaseSelectedAircraft(kCarrierId);
    EXPECT_TRUE(messages.empty() || messages.back().find("Strike") == std::string::npos);
    EXPECT_NE(FindUnit(200)->GetHomeUnitId(), kCarrierId);

    // Onto a ship's group a land fighter is not ship capable either; a runway longer than the deck is too short.
    auto task = std::make_unique<Group>();
    task->SetId(121);
    task->name = "Task";
    task->sideId = CurrentWorld()->Sides().GetCurrentSideId();
    auto& taskGroup = static_cast<Group&>(*CurrentWorld()->Units().Insert(std::move(task)));
    // The group's only member is the carrier, so its answer for the land fighter has to come from
    // the carrier's rule, while the message names the group, Task.
    taskGroup.AddMember(kCarrierId, nullptr);
    SetSelectedUnitId(land->GetId());
    ASSERT_TRUE(GatherAircraftToRebase());
    messages.clear();
    RebaseSelectedAircraft(121);
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find("Plane90 unable to rebase to Task : Not Ship Capable\n"), std::string::npos) << messages.back();
    AnnexPlane* fighter = PlaneAnnex->Find(annexdata::id::kFighter);
    const std::uint32_t keep = fighter->planeFlags;
    const int deck = carrier->GetAircraftCapacity(1, 0);
    // Clears the nine bits 11 to 19 of the flags and writes a runway value made from the deck's
    // own capacity; with a capacity of 4 it would be 2 * 4 + 2 = 10. The field holds at most 511,
    // so a capacity above 254 would spill into the next bit.
    fighter->planeFlags = (keep & ~(0x1FFu << 11)) | (static_cast<std::uint32_t>(2 * deck + 2) << 11);
    SetSelectedUnitId(200);
    ASSERT_TRUE(GatherAircraftToRebase());
    messages.clear();
    RebaseSelectedAircraft(kCarrierId);
    // The class record is shared by every fighter, so the flags are put back before the
    // assertions, one of which could end the test early.
    fighter->planeFlags = keep;
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find("Plane200 unable to rebase to Petrel : Runway too short\n"), std::string::npos) << messages.back();
    // The selection is global and TearDown does not clear it, so the test does so itself.
    SetSelectedUnitId(0);
    SetSelectedUnitIds({});
}

}  // namespace
