// The equipment-carrying entry windows (ship, submarine, aircraft, facility) over the fixture
// database on the memory display: what they show, what a commit stores, the arcs of sensors and
// mounts, the stored bits no row names, and the "Detailed" requests to a stand-in signature editor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Arena/Entities/SignatureExtension.h"
#include "Arena/GameMain.h"
#include "Arena/GameSettings.h"
#include "Arena/ProgramSettings.h"
#include "annex/AnnexFacility.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexPlane.h"
#include "annex/AnnexShip.h"
#include "annex/AnnexSub.h"
#include "annex/AnnexTypes.h"
#include "annex/AnnexWarhead.h"
#include "annex/AnnexWeapon.h"
#include "common/ByteWriter.h"
#include "common/ClassManager.h"
#include "editor/EntryWindowFixture.h"
#include "editor/SignatureEditorStandIn.h"
#include "editor/database/EditorTools.h"
#include "editor/database/EquipmentWindows.h"
#include "editor/database/RecordEntries.h"
#include "platform/Com.h"
#include "platform/ComRegistry.h"
#include "uikit/UIDataField.h"

namespace {
namespace id = annexdata::id;
using Strings = std::vector<std::string>;

// Test base for the equipment windows. Its helpers find rows by caption or value and categories by
// button text, so a test does not depend on where an entry stands in its list.
class EquipmentWindows : public EntryWindows {
protected:
    // The base sets up first, then the annexes are filled, so the records are in place before a
    // test body opens a window.
    void SetUp() override
    {
        EntryWindows::SetUp();
        annexdata::FillFixtureAnnexes();
    }
    // Puts a window made by one of the Edit functions on the display and hands it back. A null is
    // recorded as a failure yet still returned, so check the result before using it.
    template <class W>
    W* Shown(W* w)
    {
        EXPECT_NE(w, nullptr);
        if (w) InterfaceWindowManager()->AddWindow(w);
        return w;
    }
    // Clicks one of the window's closing buttons and pumps so that the click takes effect. Despite
    // the name it also serves for Cancel and Next. Treat the window pointer as dead afterwards;
    // the tests open or look up a window again.
    void Commit(DBEntryWindow* w, int button = DBEntryWindow::kOk)
    {
        Click(w->Button(button));
        Pump();
    }
    // Matches the whole caption and gives the first hit. A miss records a failure and returns
    // null, which Tick checks for.
    static EntryButton* Row(UIW_VT_LIST* list, const std::string& text)
    {
        for (EntryButton* b : Entries(list))
            if (text == b->GetText()) return b;
        ADD_FAILURE() << "no row " << text;
        return nullptr;
    }
    // Looks a row up by its value, which for annex entries is the record id. If an id is listed
    // twice, the first row is returned.
    static EntryButton* RowOf(UIW_VT_LIST* list, std::uint32_t value)
    {
        for (EntryButton* b : Entries(list))
            if (b->Value() == value) return b;
        ADD_FAILURE() << "no row with " << value;
        return nullptr;
    }
    /// Ticks or unticks a row of a check list as the kit would before the user function.
    static void Tick(DBEntryWindow* w, EntryButton* b, bool on)
    {
        // A fatal assertion leaves just this helper, not the calling test, which runs on with the
        // failure recorded.
        ASSERT_NE(b, nullptr);
        if (on)
            b->statusFlags |= WOS_SELECTED;
        else
            b->statusFlags &= ~WOS_SELECTED;
        // The flag has to change before this call, because the window's function reads the new
        // state of the row from it.
        w->Act(b, 1002);
    }
    // Rebuilds the arc mask from the ticked boxes. Each row's value is a bit, such as 0x10 for
    // Port Bow, so no ticks give 0.
    static std::uint8_t ShownArcs(UIW_VT_LIST* arcs)
    {
        std::uint8_t mask = 0;
        for (EntryButton* b : Entries(arcs))
            if (b->statusFlags & WOS_SELECTED) mask |= static_cast<std::uint8_t>(b->Value());
        return mask;
    }
    // The template Shown above hides the base function of the same name, so the call has to name
    // the base class.
    static std::string Text(UI_WINDOW_OBJECT* field) { return EntryWindows::Shown(field); }
    // Turns a button caption into an index into the layout's categories. The & of the shortcut is
    // part of the caption and must be given, as in "Mo&unt". A miss returns 0, which is also a
    // real index, so read the recorded failure before any later one.
    static std::size_t CategoryOf(const DBEntryWindow* w, const char* button)
    {
        const auto& c = w->Layout().categories;
        for (std::size_t k = 0; k < c.size(); ++k)
            if (std::string(c[k].button) == button) return k;
        ADD_FAILURE() << "no category " << button;
        return 0;
    }
    // The list of entries the record holds in this category. A double click (1012) on one of its
    // rows removes that entry.
    static UIW_VT_LIST* CurrentOf(const DBEntryWindow* w, std::size_t category)
    {
        return w->List(w->Layout().categories[category].currentItem);
    }
    // The list of annex entries to choose from. A double click (1012) on one of its rows adds it
    // to the current list.
    static UIW_VT_LIST* AnnexOf(const DBEntryWindow* w, std::size_t category)
    {
        return w->List(w->Layout().categories[category].annexItem);
    }
    // The layout has a single arc list, shared by the categories, so what its boxes mean depends
    // on the row selected at the time.
    static UIW_VT_LIST* ArcsOf(const DBEntryWindow* w) { return w->List(w->Layout().arcItem); }
};

// Serialises a record so that two states can be compared whole, without naming fields. It sees
// just what the record's Write puts out.
template <class R>
std::string Bytes(const R& record)
{
    ByteWriter w;
    record.Write(w);
    return w.Data();
}

template <class T>
T& AddRecord(AnnexList<T>* list, std::uint16_t recId)
{
    auto made = std::make_unique<T>();
    // The id is set before the insert, because the list is searched by id straight afterwards.
    made->id = recId;
    list->Insert(std::move(made));
    // The move left the local pointer empty, so the reference has to come from the list, which now
    // owns the record.
    return *list->Find(recId);
}

// Tests the full round trip: the record is loaded into fields and rows, and Ok writes them back
// with nothing edited. Equal bytes mean that neither direction changed anything Write puts out.
TEST_F(EquipmentWindows, ShipShowsTheRecordAndAnUntouchedCommitKeepsIt)
{
    const std::string before = Bytes(*ShipAnnex->Find(id::kCarrier));
    DBShipWindow* w = Shown(EditShipEntry(id::kCarrier));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Text(w->Field(1)), "CVN");
    EXPECT_EQ(Text(w->Field(47)), "Albatross");
    EXPECT_EQ(Text(w->Field(37)), "100000");
    EXPECT_EQ(Text(w->Field(44)), "5000");
    EXPECT_EQ(Entries(w->List(39)).size(), 42u);
    EXPECT_EQ(Entries(w->List(40)).size(), 3u);
    EXPECT_EQ(Entries(ArcsOf(w)).size(), 8u);
    EXPECT_EQ(w->ShownCategory(), CategoryOf(w, "Mo&unt"));
    EXPECT_EQ(Entries(CurrentOf(w, CategoryOf(w, "&Fuel"))).size(), 2u);  // a repeated id stays twice
    Commit(w);
    EXPECT_EQ(Bytes(*ShipAnnex->Find(id::kCarrier)), before);
}

TEST_F(EquipmentWindows, ShipStoresWhatTheFieldsAndListsSay)
{
    // Emptied before the window opens, so that the window meets a record without magazines.
    ShipAnnex->Find(id::kCarrier)->magazines.clear();
    DBShipWindow* w = Shown(EditShipEntry(id::kCarrier));
    ASSERT_NE(w, nullptr);
    // A kind the record has none of opens empty ("NONE" comes only with the last one removed).
    EXPECT_TRUE(Texts(CurrentOf(w, CategoryOf(w, "Ma&gazine"))).empty());
    // A 32-bit member: 100000 neither wraps nor is refused.
    Type(w->Field(44), "100000");
    EXPECT_EQ(Text(w->Field(44)), "100000");
    Type(w->Field(41), "10");  // refused: sea states go to 9
    Type(w->Field(1), "CVNXYZ");
    // "Heavy" general armour; a capital heading of the first flag word sets no bit.
    Click(Row(w->List(2), "Heavy"));
    Tick(w, Row(w->List(39), "REFUEL ASTERN"), true);
    Tick(w, Row(w->List(39), "Nuclear Shock Resistant"), true);
    // The last mount removed shows "NONE" and stores none.
    const std::size_t mounts = CategoryOf(w, "Mo&unt");
    w->Act(Entries(CurrentOf(w, mounts))[0], 1012);
    EXPECT_EQ(Texts(CurrentOf(w, mounts)), Strings{"NONE"});
    // One annex entry double-clicked twice gives two entries.
    const std::size_t comms = CategoryOf(w, "Co&mm");
    // The window opens on its mounts, so the category is switched before comms entries are added.
    w->Act(w->CategoryButton(comms), 1002);
    EntryButton* radio = RowOf(AnnexOf(w, comms), id::kRadio);
    w->Act(radio, 1012);
    w->Act(radio, 1012);
    Commit(w);

    const AnnexShip* s = ShipAnnex->Find(id::kCarrier);
    EXPECT_EQ(s->cargoCapacity, 100000u);
    // The refused 10 left the field at its former value, 0.
    EXPECT_EQ(s->maxSeaState, 0u);
    // Six characters were typed and the code holds four, so CVNXYZ is cut to CVNX.
    EXPECT_EQ(TypeCodeText(s->typeCode), "CVNX");
    // Armour is stored as a grade number: Heavy is 3 here, and the facility test has None as 0 and
    // Special as 4.
    EXPECT_EQ(s->generalArmor, 3u);
    EXPECT_EQ(s->engineeringArmor, 3u);
    EXPECT_EQ(s->shipFlags, 0x40000000u);
    EXPECT_EQ(s->shipFlags2, 0x2u);
    EXPECT_TRUE(s->mounts.empty());
    // The record already had one radio, and the two double clicks add one each: 1 + 2 = 3.
    EXPECT_EQ(std::count(s->comms.begin(), s->comms.end(), id::kRadio), 3);

    // Reopened, cargo shows what was stored.
    w = Shown(EditShipEntry(id::kCarrier));
    EXPECT_EQ(Text(w->Field(44)), "100000");
    Commit(w, DBEntryWindow::kCancel);
}

TEST_F(EquipmentWindows, ANewShipIsRemovedByCancelAndAGoneReferenceDropsAtCommit)
{
    const std::size_t ships = ShipAnnex->Count();
    // Id 0 asks for a new record. It joins the annex as soon as the window opens, which is why
    // Cancel has to take it out again.
    DBShipWindow* w = Shown(EditShipEntry(0));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(ShipAnnex->Count(), ships + 1);
    Commit(w, DBEntryWindow::kCancel);
    EXPECT_EQ(ShipAnnex->Count(), ships);

    // No comms entry has id 999. The record now holds three ids, the window lists the two it can
    // resolve, and Ok writes those two back.
    ShipAnnex->Find(id::kCarrier)->comms.push_back(999);
    w = Shown(EditShipEntry(id::kCarrier));
    const std::size_t comms = CategoryOf(w, "Co&mm");
    EXPECT_EQ(Entries(CurrentOf(w, comms)).size(), 2u);
    Commit(w);
    EXPECT_EQ(ShipAnnex->Find(id::kCarrier)->comms.size(), 2u);
}

/// One equipment window for the arc table.
struct ArcCase {
    const char* name;
    // A function rather than a window, because each case opens its window twice.
    std::function<DBEntryWindow*()> open;
    std::uint16_t sensor;  ///< a current sensor whose arcs hold Port Bow (16) and more
    // Looks the record up afresh at each call, so it can be used after a commit. The lambdas
    // return std::cref because a plain return would deduce a copy, and the reference handed on
    // would refer to a destroyed list.
    std::function<const AnnexArcList&()> stored;
};

// Runs the same two passes over five windows. The first changes an arc of a selected sensor and
// stores it; the second removes the selected sensor and checks that a later arc click has no
// target left.
TEST_F(EquipmentWindows, ArcsFollowTheClickedSensorOverEveryWindow)
{
    const ArcCase cases[] = {
        {"ship", [] { return EditShipEntry(id::kDestroyer); }, id::kHullSonar, [] { return std::cref(ShipAnnex->Find(id::kDestroyer)->sensors); }},
        {"sub", [] { return EditSubEntry(id::kDieselSub); }, id::kHullSonar, [] { return std::cref(SubAnnex->Find(id::kDieselSub)->sensors); }},
        {"plane", [] { return EditPlaneEntry(id::kFighter); }, id::kFighterRadar,
         [] { return std::cref(PlaneAnnex->Find(id::kFighter)->sensors); }},
        {"facility", [] { return EditFacilityEntry(id::kAirfield); }, id::kAirSearchRadar,
         [] { return std::cref(FacilityAnnex->Find(id::kAirfield)->sensors); }},
        {"weapon", [] { return EditWeaponEntry(id::kSam); }, id::kMissileSeeker, [] { return std::cref(WeaponAnnex->Find(id::kSam)->sensors); }},
    };
    auto arcsOf = [](const AnnexArcList& list, std::uint16_t sensor) -> std::uint32_t {
        for (const AnnexArcEntry& e : list)
            if (e.id == sensor) return e.arcs;
        // Stands for "sensor not in the list". It lies above the eight arc bits, so it cannot be
        // mistaken for a mask.
        return 0xDEAD;
    };
    for (const ArcCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint32_t old = arcsOf(c.stored(), c.sensor);
        // Port Bow must be set at the start, or unticking it would prove nothing. A missing sensor
        // stops here too, as 0xDEAD has bit 0x10 clear.
        ASSERT_TRUE(old & 0x10);
        DBEntryWindow* w = Shown(c.open());
        ASSERT_NE(w, nullptr);
        const std::size_t sensors = CategoryOf(w, "&Sensor");
        w->Act(w->CategoryButton(sensors), 1002);
        EntryButton* sensor = RowOf(CurrentOf(w, sensors), c.sensor);
        // This click makes the row the target of the arc boxes, which then show its mask. The
        // sensor category has to be on show first.
        w->Act(sensor, 1002);
        EXPECT_EQ(ShownArcs(ArcsOf(w)), old);
        Tick(w, Row(ArcsOf(w), "Port Bow"), false);
        // The change lands in the row at once and is checked in the record after Ok. A mask of
        // 0x31, say, would become 0x21.
        EXPECT_EQ(sensor->arcs, old & ~0x10u);
        // A category change unticks every box.
        w->Act(w->CategoryButton(CategoryOf(w, "Co&mm")), 1002);
        EXPECT_EQ(ShownArcs(ArcsOf(w)), 0);
        w->Act(w->CategoryButton(sensors), 1002);
        Commit(w);
        // The boxes cleared by the category change must not count as edits: one bit is gone and
        // the others are stored as they were.
        EXPECT_EQ(arcsOf(c.stored(), c.sensor), old & ~0x10u);

        // Removing the arc target clears it: a later arc click stores nothing anywhere.
        w = Shown(c.open());
        w->Act(w->CategoryButton(sensors), 1002);
        std::vector<EntryButton*> before = Entries(CurrentOf(w, sensors));
        sensor = RowOf(CurrentOf(w, sensors), c.sensor);
        w->Act(sensor, 1002);
        // The second code removes the row that the first one had just selected. From here on the
        // checks go by the sensor's id and not by this pointer.
        w->Act(sensor, 1012);
        EXPECT_EQ(w->SelectedEntry(), nullptr);
        Tick(w, Row(ArcsOf(w), "Port Bow"), true);
        // The & binds tighter than the &&, so this reads as: the row has Port Bow set and belongs
        // to the removed sensor.
        for (EntryButton* e : Entries(CurrentOf(w, sensors))) EXPECT_FALSE(e->arcs & 0x10 && e->Value() == c.sensor) << e->GetText();
        Commit(w);
        EXPECT_EQ(arcsOf(c.stored(), c.sensor), 0xDEADu);
    }
}

TEST_F(EquipmentWindows, SubAndPlaneKeepTypeCodesToFourCharactersAndUnnamedFlagBits)
{
    // Sets a bit that no row of the flag list names, to see whether storing the ticks also keeps
    // what the window cannot show.
    SubAnnex->Find(id::kDieselSub)->subFlags |= 0x100;
    DBSubWindow* sub = Shown(EditSubEntry(id::kDieselSub));
    ASSERT_NE(sub, nullptr);
    Type(sub->Field(0), "SSKXY");
    EXPECT_EQ(Text(sub->Field(0)).size(), 4u);
    Type(sub->Field(31), "2500000");  // a 32-bit member like the ship's
    Tick(sub, Row(sub->List(35), "Snorkel"), false);
    Commit(sub);
    const AnnexSub* s = SubAnnex->Find(id::kDieselSub);
    EXPECT_EQ(TypeCodeText(s->typeCode), "SSKX");
    EXPECT_EQ(s->displacement_t, 2500000u);
    EXPECT_EQ(s->subFlags, 0x1u | 0x100u);

    AnnexPlane* p = PlaneAnnex->Find(id::kFighter);
    p->planeFlags |= 0x800000 | 0x40000000 | 0x80000000;
    // Each loadout entry pairs an id with a range, so adding and removing must move the two
    // together.
    p->loadouts = {{id::kAirToAir, 250}, {id::kStrike, 300}};
    DBPlaneWindow* w = Shown(EditPlaneEntry(id::kFighter));
    ASSERT_NE(w, nullptr);
    Type(w->Field(0), "F16CJ");
    Tick(w, Row(w->List(28), "AERIAL REFUEL"), true);  // a heading changes nothing
    Tick(w, Row(w->List(28), "Probe Refuelling"), false);
    const std::size_t loadouts = CategoryOf(w, "&Loadout");
    w->Act(w->CategoryButton(loadouts), 1002);
    w->Act(RowOf(CurrentOf(w, loadouts), id::kAirToAir), 1012);
    w->Act(RowOf(AnnexOf(w, loadouts), id::kAsw), 1012);
    Commit(w);
    // Looked up again, so that the checks do not lean on a pointer from before the commit.
    p = PlaneAnnex->Find(id::kFighter);
    EXPECT_EQ(TypeCodeText(p->typeCode), "F16C");
    // The last three bits are those added before the window opened. They come through the commit
    // beside the bits that the rows account for.
    EXPECT_EQ(p->planeFlags, 0x100000u | 0x2000000u | 0x400000u | 0x800000u | 0x40000000u | 0x80000000u);
    ASSERT_EQ(p->loadouts.size(), 2u);
    EXPECT_EQ(p->loadouts[0], (LoadoutRange{id::kStrike, 300}));
    // Air-to-air was removed and ASW added, so {air-to-air 250, strike 300} becomes {strike 300,
    // ASW 0}: a kept entry holds its range and a new one starts at 0.
    EXPECT_EQ(p->loadouts[1], (LoadoutRange{id::kAsw, 0}));
}

TEST_F(EquipmentWindows, FacilityKeepsItsFlagWordAndShowsTheSensorPairFirst)
{
    FacilityAnnex->Find(id::kBunker)->facilityFlags = 0x5;
    DBFacilityWindow* w = Shown(EditFacilityEntry(id::kBunker));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ShownCategory(), CategoryOf(w, "&Sensor"));
    EXPECT_EQ(Text(w->Field(25)), "Command bunker");
    Click(Row(w->List(0), "None"));
    Click(Row(w->List(1), "Special"));
    Type(w->Field(27), "12");
    Commit(w);
    const AnnexFacility* f = FacilityAnnex->Find(id::kBunker);
    // The flag word was set to 0x5 before opening and must come back unchanged although other
    // fields were stored.
    EXPECT_EQ(f->facilityFlags, 0x5u);
    EXPECT_EQ(f->sensorArmor, 0u);
    EXPECT_EQ(f->generalArmor, 4u);
    EXPECT_EQ(f->mastHeight_10m, 12u);
}

TEST_F(EquipmentWindows, OpenedFromTheSelectListAndOneWindowPerType)
{
    for (int code : {kEditShip, kEditSub, kEditPlane, kEditFacility, kEditWeapon}) {
        SCOPED_TRACE(code);
        UIW_WINDOW* w = OpenEntryWindow(code, 1);
        ASSERT_NE(w, nullptr);
        InterfaceWindowManager()->AddWindow(w);
        EXPECT_EQ(OpenEntryWindowOf(code), w);
        // The cast relies on these five codes opening windows derived from DBEntryWindow, whose
        // buttons Commit needs.
        Commit(static_cast<DBEntryWindow*>(w), DBEntryWindow::kCancel);
        // Once closed, the window must no longer be found under its code.
        EXPECT_EQ(OpenEntryWindowOf(code), nullptr);
    }
}

TEST_F(EquipmentWindows, NextOpensTheNeighbourAfterTheCommit)
{
    DBSubWindow* w = Shown(EditSubEntry(id::kDieselSub));
    // NextId gives 0 when there is no neighbour to go to.
    EXPECT_EQ(w->NextId(), 0);  // one submarine only
    AddRecord(SubAnnex, 2).name = "Zander";
    Commit(w, DBEntryWindow::kCancel);
    // Opened anew after the second submarine was added, so that the window is built with a
    // neighbour present.
    w = Shown(EditSubEntry(id::kDieselSub));
    ASSERT_EQ(w->NextId(), 2);
    Type(w->Field(36), "Renamed");
    Commit(w, DBEntryWindow::kNext);
    EXPECT_EQ(SubAnnex->Find(id::kDieselSub)->name, "Renamed");
    // Next has replaced the window, so the new one is fetched from the display; its spec carries
    // the id of the record it edits.
    auto* next = Open<DBSubWindow>();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->Spec().data, 2u);
    Commit(next, DBEntryWindow::kCancel);
}

TEST_F(EquipmentWindows, WeaponTargetsRangesAndTheSecondWeapon)
{
    AnnexWeapon* sam = WeaponAnnex->Find(id::kSam);
    sam->linkedWeapon = 77;  // no such weapon
    sam->weaponFlags |= 0x3F000000;  // bits 24-29 have no rows
    DBWeapWindow* w = Shown(EditWeaponEntry(id::kSam));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ShownCategory(), CategoryOf(w, "P&ayload"));
    Tick(w, Row(w->List(0), "Aircraft"), false);
    Tick(w, Row(w->List(0), "Missile"), false);
    Tick(w, Row(w->List(0), "AAM"), true);
    // 40000 is above 32767, so a signed 16-bit step between field and record would spoil it.
    Type(w->Field(27), "40000");
    EXPECT_EQ(Text(w->Field(27)), "40000");
    Type(w->Field(31), "300");  // refused: an 8-bit member
    EXPECT_EQ(Text(w->Field(31)), "0");
    Type(w->Field(40), "1000000");  // 32 bits
    Commit(w);
    sam = WeaponAnnex->Find(id::kSam);
    // AAM is bit 13, 8192, and is the one target left after Aircraft and Missile were unticked.
    EXPECT_EQ(sam->legalTargets, 8192u);
    EXPECT_EQ(sam->length_dm, 40000u);
    EXPECT_EQ(sam->terminalTrajectory, 0u);
    EXPECT_EQ(sam->maxLaunchRange_dnm, 1000000u);
    // Unlike the comms entry that is dropped when its id is unknown, a second weapon that cannot
    // be found keeps its number.
    EXPECT_EQ(sam->linkedWeapon, 77u);
    EXPECT_EQ(sam->weaponFlags & 0x3F000000u, 0x3F000000u);

    w = Shown(EditWeaponEntry(id::kSam));
    EXPECT_TRUE(Row(w->List(0), "AAM")->statusFlags & WOS_SELECTED);
    // Just 8192 was stored, yet both rows come up ticked: the two captions stand for the same bit.
    EXPECT_TRUE(Row(w->List(0), "Air-to-Air Missile")->statusFlags & WOS_SELECTED);
    Commit(w, DBEntryWindow::kCancel);
}

// The two class bits are derived from the warheads when the window commits. HE alone gives the
// conventional bit, so in the third case the special bit has to come from the cluster warhead.
TEST_F(EquipmentWindows, WeaponClassBitsFollowThePayloadAfterTheCommit)
{
    struct Case {
        std::vector<std::uint16_t> payload;
        std::uint32_t bits;
    };
    const Case cases[] = {
        {{id::kHeWarhead}, kWeaponClassConventional},
        {{id::kNuclearWarhead}, kWeaponClassSpecial},
        {{id::kClusterWarhead, id::kHeWarhead}, kWeaponClassConventional | kWeaponClassSpecial},
        {{id::kShellWarhead}, 0},  // a gun-class kind sets nothing
        {{}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload.size());
        AnnexWeapon* sam = WeaponAnnex->Find(id::kSam);
        sam->warheads.clear();
        // Both class bits start set, so the cases that expect 0 prove they are cleared and not
        // merely left unset. Bit 0x1 is unrelated and must survive.
        sam->weaponFlags = kWeaponClassConventional | kWeaponClassSpecial | 0x1;
        DBWeapWindow* w = Shown(EditWeaponEntry(id::kSam));
        const std::size_t payload = CategoryOf(w, "P&ayload");
        // Payload is the category this window opens on, so no switch is needed before adding.
        for (std::uint16_t h : c.payload) w->Act(RowOf(AnnexOf(w, payload), h), 1012);
        Commit(w);
        sam = WeaponAnnex->Find(id::kSam);
        AnnexIdList stored = sam->warheads, wanted(c.payload.begin(), c.payload.end());
        std::sort(stored.begin(), stored.end());
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(stored, wanted);  // new entries follow in the list's text order
        EXPECT_EQ(sam->weaponFlags, 0x1u | c.bits);
    }
}

// Gathers an object and everything beneath it, parents before children. Objects that are not
// windows count as leaves. The root goes in first, so the result is never empty and can be used as
// a modulus.
void Collect(UI_WINDOW_OBJECT* root, std::vector<UI_WINDOW_OBJECT*>& out)
{
    out.push_back(root);
    if (auto* w = dynamic_cast<UIW_WINDOW*>(root))
        for (UI_WINDOW_OBJECT* o = w->First(); o; o = UIW_WINDOW::Next(o)) Collect(o, out);
}

// Drives each window with random typing, clicks and double clicks. Whatever happens, the windows
// must close in the end and one window may store its record at most once.
TEST_F(EquipmentWindows, RandomRunsOverTheFiveWindowsEndClosedWithOneStoreBackAtMost)
{
    // Static, because the table below keeps a pointer into its characters.
    static const std::string nines(80, '9');
    const char* const texts[] = {"", "-1", "65535.5", "4294967296", "abc", "12", "1e308", nines.c_str(), "-40000", "300"};
    // A fixed seed gives the same sequence in each run of the program, so a failure can be
    // repeated.
    std::uint32_t seed = 6969;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short cycles, so eight are dropped before
        // the remainder is taken. n must not be 0.
        return (seed >> 8) % n;
    };
    using Hook = DBEntryWindow* (*)(std::uint16_t);
    // Each lambda names its return type because conversion to Hook needs an exact match, while the
    // Edit functions return their own window types.
    const Hook hooks[] = {
        [](std::uint16_t i) -> DBEntryWindow* { return EditShipEntry(i); },
        [](std::uint16_t i) -> DBEntryWindow* { return EditSubEntry(i); },
        [](std::uint16_t i) -> DBEntryWindow* { return EditPlaneEntry(i); },
        [](std::uint16_t i) -> DBEntryWindow* { return EditFacilityEntry(i); },
        [](std::uint16_t i) -> DBEntryWindow* { return EditWeaponEntry(i); },
    };
    for (int run = 0; run < 40; ++run) {
        int stored = 0;
        // Of the 40 runs each window gets eight, two of them with id 0 for a new record, since 5
        // and 4 share no factor.
        DBEntryWindow* w = hooks[run % 5](static_cast<std::uint16_t>(run % 4 == 0 ? 0 : 1));
        ASSERT_NE(w, nullptr) << run;
        auto& spec = const_cast<DialogSpec&>(w->Spec());
        // Wraps the store-back in a counter. The capture copies the old function before the
        // assignment replaces it, so the record is still stored. The counter is held by reference,
        // so the window must be closed before this run ends.
        spec.ok = [&stored, inner = spec.ok](DialogSpec& s) {
            ++stored;
            inner(s);
        };
        InterfaceWindowManager()->AddWindow(w);
        // Stops when the window is closed or Next has put another in its place; w must not be
        // touched after that.
        for (int step = 0; step < 60 && Open<DBEntryWindow>() == w; ++step) {
            std::vector<UI_WINDOW_OBJECT*> objects;
            // Collected anew at each step, because a click may add or remove rows and leave old
            // pointers dangling.
            Collect(w, objects);
            UI_WINDOW_OBJECT* o = objects[next(static_cast<std::uint32_t>(objects.size()))];
            if (auto* field = dynamic_cast<UIW_STRING*>(o)) {
                Type(field, texts[next(10)]);
            } else if (auto* b = dynamic_cast<UIW_BUTTON*>(o)) {
                if (next(3) == 0)
                    w->Act(b, 1012);
                else
                    Click(b);
            }
            // Pumping after about one step in four lets further input reach a window whose events
            // are still waiting.
            if (next(4) == 0) Pump();
        }
        Pump();
        // Next may have left a neighbour open, so what is still there is cancelled, up to four
        // times.
        for (int k = 0; k < 4; ++k)
            if (auto* e = Open<DBEntryWindow>()) {
                Click(e->Button(DBEntryWindow::kCancel));
                Pump();
            }
        EXPECT_EQ(Open<DBEntryWindow>(), nullptr) << run;
        EXPECT_LE(stored, 1) << run;
    }
}

// Adds what the Detailed buttons need: a private folder for messages between windows, the
// extension flag and the title under which the editor is looked up.
class EquipmentSignatures : public EquipmentWindows {
protected:
    void SetUp() override
    {
        EquipmentWindows::SetUp();
        // A writable array, because mkdtemp replaces the six X characters in place with a unique
        // ending.
        char pattern[] = "/tmp/equipment-signature-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_root = pattern;
        plat::SetOutsideWindowFolder(m_root + "/windows");
        ResetProgramSettings();
        ResetGameSettings();
        Program().signatureExtensionLoaded = true;
        Game().signatureEditorTitle = "Signature Editor";
    }
    void TearDown() override
    {
        // The request server goes first, while its message folder still exists; the base is torn
        // down last.
        DetailedSignature_RequestServer::Destroy();
        plat::SetOutsideWindowFolder("");
        ResetProgramSettings();
        ResetGameSettings();
        std::filesystem::remove_all(m_root);
        EquipmentWindows::TearDown();
    }
    // Reads four bytes, lowest first, so 01 00 00 00 gives 1. The caller must make sure they
    // exist. The top byte is cast before its shift, since as an int a value of 128 or more would
    // run into the sign bit.
    static std::uint32_t U32At(const std::vector<std::uint8_t>& b, std::size_t at)
    {
        return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
    }
    std::string m_root;
};

TEST_F(EquipmentSignatures, DetailedOnTheShipsRadarRowSendsKindOneWithModelAndName)
{
    SignatureEditorStandIn editor("Signature Editor");
    ASSERT_TRUE(editor.Published());
    DBShipWindow* w = Shown(EditShipEntry(id::kDestroyer));
    ASSERT_EQ(w->DetailedButtons().size(), 5u);
    Type(w->Field(47), "Kite");  // the field as it stands, not the record
    DetailedSignatureButton* radar = w->DetailedButton(1);
    ASSERT_NE(radar, nullptr);
    EXPECT_NEAR(radar->relativeRegion.top, w->Field(21)->relativeRegion.top, 8);  // the radar row
    UI_EVENT event(UIEventCode::Select);
    // Calls the button's own handler directly, without going through a click on the display.
    DetailedSignatureButton::Handler(radar, event, 1002);
    std::vector<plat::OutsideMessage> got = editor.Got(2);
    ASSERT_EQ(got.size(), 2u);
    const std::vector<std::uint8_t>& r = got[0].data;
    // The request is 256 bytes of text followed by three 4-byte numbers: letter, record id and
    // kind. 256 + 12 = 268.
    ASSERT_EQ(r.size(), 268u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data())), "Flight II - Kite");
    EXPECT_EQ(U32At(r, 256), static_cast<std::uint32_t>('S'));
    EXPECT_EQ(U32At(r, 260), id::kDestroyer);
    EXPECT_EQ(U32At(r, 264), 1u);

    // &Next leaves the editor's window; &Ok closes it.
    AddRecord(ShipAnnex, 3).name = "Zephyr";
    Commit(w, DBEntryWindow::kCancel);
    got = editor.Got(3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2].message, plat::kCloseMessage);
    w = Shown(EditShipEntry(id::kDestroyer));
    ASSERT_NE(w->NextId(), 0);
    Commit(w, DBEntryWindow::kNext);
    auto* next = Open<DBShipWindow>();
    ASSERT_NE(next, nullptr);
    // Still three messages: moving on with Next sent no close.
    EXPECT_EQ(editor.Got().size(), 3u);
    Commit(next, DBEntryWindow::kOk);
    got = editor.Got(4);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[3].message, plat::kCloseMessage);
}

TEST_F(EquipmentSignatures, TheFacilityAsksByNameAloneAndEveryWindowHasItsRows)
{
    SignatureEditorStandIn editor("Signature Editor");
    DBFacilityWindow* f = Shown(EditFacilityEntry(id::kAirfield));
    EXPECT_EQ(f->DetailedButtons().size(), 3u);
    // A facility is labelled by its name alone, while the plane and weapon labels below put a
    // model and a dash before it.
    EXPECT_EQ(f->SignatureRequestOf(3).label, "Airfield");
    EXPECT_EQ(f->SignatureRequestOf(3).letter, 'F');
    EXPECT_FALSE(f->RaisesSignatureEditor());
    Commit(f, DBEntryWindow::kCancel);
    DBPlaneWindow* p = Shown(EditPlaneEntry(id::kFighter));
    EXPECT_EQ(p->DetailedButtons().size(), 3u);
    EXPECT_EQ(p->SignatureRequestOf(2).label, "FA-2 - Falcon");
    Commit(p, DBEntryWindow::kCancel);
    DBWeapWindow* wp = Shown(EditWeaponEntry(id::kSsm));
    EXPECT_EQ(wp->DetailedButtons().size(), 5u);
    EXPECT_EQ(wp->SignatureRequestOf(1).label, "AS-9 - anti-ship missile");
    EXPECT_EQ(wp->SignatureRequestOf(1).letter, 'W');
    Commit(wp, DBEntryWindow::kCancel);
    DBSubWindow* s = Shown(EditSubEntry(id::kDieselSub));
    EXPECT_EQ(s->DetailedButtons().size(), 5u);
    // Submarines use U, as S is the letter of ships.
    EXPECT_EQ(s->SignatureRequestOf(4).letter, 'U');
    Commit(s, DBEntryWindow::kCancel);

    // Cleared before the window opens, which is then built without any Detailed buttons.
    Program().signatureExtensionLoaded = false;
    DBShipWindow* w = Shown(EditShipEntry(id::kDestroyer));
    EXPECT_TRUE(w->DetailedButtons().empty());
    Commit(w, DBEntryWindow::kCancel);
}

// The extension as start-up loads it: the test plug-in registered in a registry of the test's own.
TEST_F(EquipmentSignatures, TheRegisteredPluginLoadsTheExtensionAndItsButtonsAskTheEditor)
{
    // Points the registry variable at the test's own file for as long as the object lives. The
    // destructor puts the old state back even when an assertion leaves the test early.
    struct Registry {
        std::optional<std::string> before;
        explicit Registry(const std::string& file)
        {
            // Copied into a string, because the storage getenv returns may change with the setenv
            // that follows.
            if (const char* b = std::getenv("ORVANEL_COM_REGISTRY")) before = b;
            ::setenv("ORVANEL_COM_REGISTRY", file.c_str(), 1);
            ClassManager::Shutdown();
        }
        ~Registry()
        {
            // Shut down while the test's registry is still in force, before the variable is
            // restored.
            ClassManager::Shutdown();
            if (before)
                ::setenv("ORVANEL_COM_REGISTRY", before->c_str(), 1);
            else
                ::unsetenv("ORVANEL_COM_REGISTRY");
        }
    } registry(m_root + "/com-registry");
    ASSERT_EQ(plat::CoInitializeEx(nullptr, plat::COINIT_APARTMENTTHREADED), plat::S_OK);
    Program().programFolder = std::filesystem::current_path().string() + "/";
    SignatureEditorStandIn editor("Signature Editor");

    LoadApplicationExtensions();
    // SetUp had turned the flag on; loading with nothing registered has to turn it off.
    EXPECT_FALSE(Program().signatureExtensionLoaded);
    DBShipWindow* w = Shown(EditShipEntry(id::kDestroyer));
    EXPECT_TRUE(w->DetailedButtons().empty());
    Commit(w, DBEntryWindow::kCancel);

    ASSERT_EQ(plat::ComRegistry::Register(CLSID_SignatureExtension, ORVANEL_SIGNATURE_PLUGIN), plat::S_OK);
    // Shut down between registering and loading, so that the second load starts afresh and finds
    // the new entry.
    ClassManager::Shutdown();
    LoadApplicationExtensions();
    EXPECT_TRUE(Program().signatureExtensionLoaded);
    w = Shown(EditShipEntry(id::kDestroyer));
    ASSERT_EQ(w->DetailedButtons().size(), 5u);
    UI_EVENT event(UIEventCode::Select);
    DetailedSignatureButton::Handler(w->DetailedButton(3), event, 1002);
    const std::vector<plat::OutsideMessage> got = editor.Got(1);
    ASSERT_GE(got.size(), 1u);
    ASSERT_EQ(got[0].data.size(), 268u);
    EXPECT_EQ(U32At(got[0].data, 260), id::kDestroyer);
    EXPECT_EQ(U32At(got[0].data, 264), 3u);
    Commit(w, DBEntryWindow::kCancel);
    // The class manager goes before COM is uninitialised. The Registry destructor shuts it down
    // once more, so a second call has to be harmless.
    ClassManager::Shutdown();
    plat::CoUninitialize();
}

}  // namespace
