// The flat record windows (comm, sensor, weapon record) over the database lists on the memory
// display: what a new or stored record shows, what an untouched or edited commit stores, and the
// stored bits and values the tables do not name kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "annex/AnnexAirFacility.h"
#include "annex/AnnexComm.h"
#include "annex/AnnexFacility.h"
#include "annex/AnnexInstallation.h"
#include "annex/AnnexPropulsion.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexLoadout.h"
#include "annex/AnnexTypes.h"
#include "annex/AnnexWarhead.h"
#include "annex/AnnexMount.h"
#include "annex/AnnexSensor.h"
#include "annex/AnnexWeapon.h"
#include "annex/WeaponRec.h"
#include "editor/EntryWindowFixture.h"
#include "editor/database/EditorTools.h"
#include "editor/database/EditorWindows.h"
#include "editor/database/RecordEntries.h"
#include "editor/database/RecordWindows.h"
#include "uikit/UIDataField.h"

namespace {

// Each test runs the same cycle: an Edit...Entry call makes a window, Shown puts it on the
// display, clicks and typing change it, and Commit presses a button and lets it take effect. Only
// after Commit does the test read the stored record from its annex list, and it opens a new window
// for the next round rather than use the old pointer.
class RecordWindows : public EntryWindows {
protected:
    template <class W>
    W* Shown(W* w)
    {
        EXPECT_NE(w, nullptr);
        if (w) InterfaceWindowManager()->AddWindow(w);
        return w;
    }
    void Commit(DBEntryWindow* w, int button = DBEntryWindow::kOk)
    {
        Click(w->Button(button));
        // Pumping handles what the click has queued, so the store-back and the closing are done
        // when Commit returns and the record can be read.
        Pump();
    }
    static std::vector<std::string> SelectedTexts(UIW_VT_LIST* list)
    {
        std::vector<std::string> out;
        for (EntryButton* b : Entries(list))
            if (b->statusFlags & WOS_SELECTED) out.push_back(b->GetText());
        return out;
    }
    static EntryButton* Row(UIW_VT_LIST* list, const std::string& text)
    {
        for (EntryButton* b : Entries(list))
            if (text == b->GetText()) return b;
        ADD_FAILURE() << "no row " << text;
        return nullptr;
    }
    // The Shown template above hides the base class's Shown for fields, so that one is called by
    // its qualified name here.
    static std::string Text(UI_WINDOW_OBJECT* field) { return EntryWindows::Shown(field); }
};

using Strings = std::vector<std::string>;

TEST_F(RecordWindows, CommNewRecordOpensBlankAndCommitsWhatTheListsShow)
{
    DBCommWindow* w = Shown(EditCommEntry(0));
    ASSERT_NE(w, nullptr);
    // Entry 0 asks for a new record. It is in CommAnnex, with its id in Spec().data, as soon as
    // the window opens and before any commit, which is why Cancel has to take it out again.
    const std::uint16_t id = static_cast<std::uint16_t>(w->Spec().data);
    ASSERT_NE(CommAnnex->Find(id), nullptr);
    EXPECT_EQ(SelectedTexts(w->List(0)), Strings{"ELF link"});
    EXPECT_TRUE(SelectedTexts(w->List(1)).empty());
    EXPECT_EQ(Entries(w->List(0)).size(), 39u);
    EXPECT_EQ(Entries(w->List(1)).size(), 17u);
    EXPECT_EQ(Text(w->Field(4)), "NO DATALINK");
    for (std::size_t item : {2u, 3u, 5u, 6u}) EXPECT_EQ(Text(w->Field(item)), "0") << item;

    // Rows of this list add up: the stored word is 65536 + 2 + 1 = 65539, the bits of the three
    // rows together.
    Click(Row(w->List(1), "Broadcast"));
    Click(Row(w->List(1), "Secure"));
    Click(Row(w->List(1), "HF Radio"));
    Type(w->Field(2), "65535");
    Type(w->Field(5), "256");  // refused: channels are 8-bit
    Type(w->Field(5), "255");
    Row(w->List(0), "ELF link")->statusFlags &= ~WOS_SELECTED;  // the only type cleared
    Commit(w);
    const AnnexComm* c = CommAnnex->Find(id);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->commFlags, 65539u);
    EXPECT_EQ(c->commType, 0u);
    EXPECT_EQ(c->range, 65535u);
    EXPECT_EQ(c->channels, 255u);
    EXPECT_EQ(c->name, "NO DATALINK");

    // &Cancel on a new record removes it again.
    w = Shown(EditCommEntry(0));
    const std::uint16_t fresh = static_cast<std::uint16_t>(w->Spec().data);
    Commit(w, DBEntryWindow::kCancel);
    EXPECT_EQ(CommAnnex->Find(fresh), nullptr);
    EXPECT_EQ(CommAnnex->Count(), 1u);
}

TEST_F(RecordWindows, CommKeepsFlagBitsNoRowNamesAndTheSharedChannelBitGoesWithBothRows)
{
    auto comm = std::make_unique<AnnexComm>();
    comm->id = 4;
    comm->commType = 7;  // no row names it
    comm->commFlags = 32 | 256 | 2048 | 2;
    comm->range = 40000;
    // The name field takes 31 characters, so even an untouched commit cuts this name of 40 to 31.
    comm->name = std::string(40, 'C');
    CommAnnex->Insert(std::move(comm));
    DBCommWindow* w = Shown(EditCommEntry(4));
    // The single bit 256 lights both channel rows; 32 and 2048 light none and have to come through
    // both commits.
    EXPECT_EQ(SelectedTexts(w->List(1)), (Strings{"Secure", "4-Channel (Barra 4 Beam)", "8-Channel (Barra 12 Beam)"}));
    EXPECT_TRUE(SelectedTexts(w->List(0)).empty());
    EXPECT_EQ(Text(w->Field(2)), "40000");
    EXPECT_EQ(Text(w->Field(4)), std::string(31, 'C'));
    Commit(w);
    const AnnexComm* c = CommAnnex->Find(4);
    EXPECT_EQ(c->commFlags, 32u | 256u | 2048u | 2u);
    EXPECT_EQ(c->commType, 7u);
    EXPECT_EQ(c->range, 40000u);
    EXPECT_EQ(c->name, std::string(31, 'C'));

    w = Shown(EditCommEntry(4));
    // Both rows stand for bit 256, so both are clicked off. With Secure's 2 gone as well, only 32
    // and 2048, which no row can clear, remain.
    Click(Row(w->List(1), "4-Channel (Barra 4 Beam)"));
    Click(Row(w->List(1), "8-Channel (Barra 12 Beam)"));
    Click(Row(w->List(1), "Secure"));
    Click(Row(w->List(0), "Link 16"));
    Commit(w);
    EXPECT_EQ(CommAnnex->Find(4)->commFlags, 32u | 2048u);
    EXPECT_EQ(CommAnnex->Find(4)->commType, 25u);
}

TEST_F(RecordWindows, SensorBandsTypesAndNarrowMembers)
{
    auto sensor = std::make_unique<AnnexSensor>();
    sensor->id = 3;
    sensor->name = "Ranger";
    // These two bits light four rows, as the rows of this list overlap in the same word.
    sensor->searchFrequencies = 0x18;
    sensor->illuminationFrequencies = 0x1;  // no band shows it
    sensor->sensorType = 12;
    sensor->searchType = 0x1000 | 0x2;  // 0x1000: outside the table
    sensor->ecmType = 0x100 | 0x4;
    sensor->maxTracks = 200;
    // Compared exactly below: an untouched field must give back the stored double and not a
    // rounded text of it.
    sensor->maxAltitude = 1234567.891;
    SensorAnnex->Insert(std::move(sensor));

    DBSensorWindow* w = Shown(EditSensorEntry(3));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(SelectedTexts(w->List(0)), (Strings{"C Band", "D Band", "E Band", "UHF Radio"}));
    EXPECT_TRUE(SelectedTexts(w->List(1)).empty());
    EXPECT_EQ(SelectedTexts(w->List(2)), (Strings{"Ranging Sonar", "Ranging Array Sonar"}));
    EXPECT_EQ(SelectedTexts(w->List(12)), Strings{"Air Search"});
    EXPECT_EQ(SelectedTexts(w->List(17)), Strings{"Continuous Wave"});
    EXPECT_EQ(Text(w->Field(8)), "200");
    Commit(w);
    const AnnexSensor* s = SensorAnnex->Find(3);
    EXPECT_EQ(s->searchFrequencies, 0x18u);
    EXPECT_EQ(s->illuminationFrequencies, 0x1u);
    EXPECT_EQ(s->sensorType, 12u);
    // The commit joins the bits of the selected rows with the stored bits that no row names: 0x2 +
    // 0x1000 = 0x1002 here, and 0x4 + 0x100 = 0x104 for the next word.
    EXPECT_EQ(s->searchType, 0x1002u);
    EXPECT_EQ(s->ecmType, 0x104u);
    EXPECT_EQ(s->maxTracks, 200u);
    EXPECT_EQ(s->maxAltitude, 1234567.891);

    w = Shown(EditSensorEntry(3));
    for (EntryButton* b : Entries(w->List(2))) b->statusFlags &= ~WOS_SELECTED;
    for (const char* band : {"C Band", "D Band", "E Band", "UHF Radio"}) Click(Row(w->List(0), band));
    Click(Row(w->List(0), "None"));
    Click(Row(w->List(0), "HF Sonar"));
    // A refused text leaves the field as it was, so 200 is still there at the commit; the 256
    // below is refused in the same way and leaves 0.
    Type(w->Field(8), "300");  // refused: an 8-bit member
    Type(w->Field(16), "256");
    Type(w->Field(10), "12.5");
    Type(w->Field(9), "65535");
    Commit(w);
    s = SensorAnnex->Find(3);
    EXPECT_EQ(s->searchFrequencies, 0x4000000u);
    EXPECT_EQ(s->sensorType, 0u);
    EXPECT_EQ(s->maxTracks, 200u);
    EXPECT_EQ(s->bearingAccuracy_10thDeg, 0u);
    EXPECT_EQ(s->maxAltitude, 12.5);
    EXPECT_EQ(s->textIndex, 65535u);
}

TEST_F(RecordWindows, SensorWordZeroShowsOnlyNone)
{
    DBSensorWindow* w = Shown(EditSensorEntry(0));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(SelectedTexts(w->List(0)), Strings{"None"});
    EXPECT_EQ(SelectedTexts(w->List(1)), Strings{"None"});
    EXPECT_EQ(SelectedTexts(w->List(2)), Strings{"None"});
    EXPECT_EQ(Entries(w->List(0)).size(), 30u);
    EXPECT_EQ(Entries(w->List(12)).size(), 12u);
    EXPECT_EQ(Entries(w->List(17)).size(), 8u);
    const std::uint16_t id = static_cast<std::uint16_t>(w->Spec().data);
    Click(Row(w->List(1), "A Band"));
    Commit(w);
    // A Band stands for two bits, 0x3; the stored 0x1 of the test above, one of them, showed no
    // band. List 0 has its own word, which stays 0.
    EXPECT_EQ(SensorAnnex->Find(id)->illuminationFrequencies, 0x3u);
    EXPECT_EQ(SensorAnnex->Find(id)->searchFrequencies, 0u);
}

TEST_F(RecordWindows, WeaponRecordNewMissingAndEditedWeapon)
{
    for (auto [id, name] : {std::pair{5, "Sea Dart"}, std::pair{6, "Harpoon"}}) {
        auto weapon = std::make_unique<AnnexWeapon>();
        weapon->id = static_cast<std::uint16_t>(id);
        weapon->name = name;
        WeaponAnnex->Insert(std::move(weapon));
    }
    DBWeaponRecWindow* w = Shown(EditWeaponRecEntry(0));
    ASSERT_NE(w, nullptr);
    const std::uint16_t fresh = static_cast<std::uint16_t>(w->Spec().data);
    EXPECT_TRUE(SelectedTexts(w->List(0)).empty());
    EXPECT_EQ(Text(w->Field(4)), "1");
    Commit(w);
    EXPECT_EQ(WeaponRecAnnex->Find(fresh)->weaponId, 0u);
    EXPECT_EQ(WeaponRecAnnex->Find(fresh)->loadSize, 1u);

    auto rec = std::make_unique<WeaponRec>();
    rec->id = 9;
    // The window lists the missing weapon as a row NONE77, sorted in by its text. That selected
    // row carries the id through an untouched commit.
    rec->weaponId = 77;  // no such weapon
    rec->maxCount = 40000;
    rec->rateOfFire = -20;
    WeaponRecAnnex->Insert(std::move(rec));
    w = Shown(EditWeaponRecEntry(9));
    EXPECT_EQ(Texts(w->List(0)), (Strings{"Harpoon", "NONE77", "Sea Dart"}));
    EXPECT_EQ(SelectedTexts(w->List(0)), Strings{"NONE77"});
    EXPECT_EQ(Text(w->Field(1)), "40000");
    EXPECT_EQ(Text(w->Field(3)), "-20");
    Commit(w);
    EXPECT_EQ(WeaponRecAnnex->Find(9)->weaponId, 77u);
    EXPECT_EQ(WeaponRecAnnex->Find(9)->maxCount, 40000u);
    EXPECT_EQ(WeaponRecAnnex->Find(9)->rateOfFire, -20);

    w = Shown(EditWeaponRecEntry(9));
    Click(Row(w->List(0), "Sea Dart"));
    // 128 is over the rate's signed 8-bit range and leaves -20 in place, while -127 is taken.
    Type(w->Field(3), "128");  // refused
    Type(w->Field(3), "-127");
    // The load size has a minimum of 1, which is also the value of a new record, so 0 is refused.
    Type(w->Field(4), "0");  // refused
    Type(w->Field(4), "12");
    Commit(w);
    EXPECT_EQ(WeaponRecAnnex->Find(9)->weaponId, 5u);
    EXPECT_EQ(WeaponRecAnnex->Find(9)->rateOfFire, -127);
    EXPECT_EQ(WeaponRecAnnex->Find(9)->loadSize, 12u);
}

TEST_F(RecordWindows, PropulsionKindsAreOneCodeAndTheGridFollowsItsRule)
{
    auto engine = std::make_unique<AnnexPropulsion>();
    engine->id = 2;
    engine->name = "Diesels";
    engine->primaryKind = 0x4;
    engine->secondaryKind = 0x8000;  // no row names it
    engine->performance[10] = {123.25, -4.5, 31};
    engine->reheatFigures[3] = 2.75;
    PropulsionAnnex->Insert(std::move(engine));
    DBPropulsionWindow* w = Shown(EditPropulsionEntry(2));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(SelectedTexts(w->List(0)), Strings{"Diesel"});
    EXPECT_TRUE(SelectedTexts(w->List(1)).empty());
    // "Full", band 3: column 55, rows 22-24, performance entry 10.
    for (int v = 0; v < 3; ++v) {
        // Performance fields start at item 14, three to an entry, so entry 10 has items 44, 45 and
        // 46.
        const EntryFieldSpec& f = DBPropulsionWindow::Table().items[14 + 10 * 3 + static_cast<std::size_t>(v)];
        EXPECT_EQ(f.column, 55);
        EXPECT_EQ(f.row, 22 + v);
    }
    EXPECT_EQ(Text(w->Field(14 + 30)), "123.25");
    EXPECT_EQ(Text(w->Field(14 + 31)), "-4.5");
    EXPECT_EQ(Text(w->Field(14 + 32)), "31");
    EXPECT_EQ(Text(w->Field(2 + 2 * 4 + 3)), "2.75");
    Commit(w);
    const AnnexPropulsion* p = PropulsionAnnex->Find(2);
    EXPECT_EQ(p->primaryKind, 4u);
    EXPECT_EQ(p->secondaryKind, 0x8000u);
    EXPECT_EQ(p->performance[10].maxAltitude_10m, 123.25);
    EXPECT_EQ(p->performance[10].speed_kt, 31u);
    EXPECT_EQ(p->reheatFigures[3], 2.75);

    w = Shown(EditPropulsionEntry(2));
    // A kind is one code, not a set of bits: Nuclear replaces Diesel's 4 with 32, where a flag
    // list would give 36. None replaces the unnamed 0x8000 with 0.
    Click(Row(w->List(0), "Nuclear"));
    Click(Row(w->List(1), "None"));
    Type(w->Field(14 + 32), "12.9");
    Type(w->Field(14 + 2), "65536");  // refused
    Commit(w);
    p = PropulsionAnnex->Find(2);
    EXPECT_EQ(p->primaryKind, 32u);
    EXPECT_EQ(p->secondaryKind, 0u);
    EXPECT_EQ(p->performance[10].speed_kt, 12u);
    EXPECT_EQ(p->performance[0].speed_kt, 0u);
}

TEST_F(RecordWindows, AirFacilityStoresTypeSizeAndCapacityInTheirBytes)
{
    auto pad = std::make_unique<AnnexAirFacility>();
    pad->id = 3;
    pad->type = 3;
    // The size is in the low byte and the capacity in the high one: 0x30 + 7 * 256 = 0x730. An
    // untouched commit has to write the size back although no row shows it.
    pad->sizeAndCapacity = 0x30 | 7 << 8;  // two sizes: no single row names them
    AirFacilityAnnex->Insert(std::move(pad));
    DBAirFacilityWindow* w = Shown(EditAirFacilityEntry(3));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(SelectedTexts(w->List(0)), Strings{"Pad"});
    EXPECT_TRUE(SelectedTexts(w->List(1)).empty());
    EXPECT_EQ(Text(w->Field(2)), "7");
    Commit(w);
    EXPECT_EQ(AirFacilityAnnex->Find(3)->sizeAndCapacity, 0x30 | 7 << 8);

    w = Shown(EditAirFacilityEntry(3));
    // With no type selected the commit stores 0. None clears the size byte, and the refused 256
    // leaves 7 until 255 replaces it, so the word ends as 255 * 256 = 65280.
    Row(w->List(0), "Pad")->statusFlags &= ~WOS_SELECTED;
    Click(Row(w->List(1), "None"));
    Type(w->Field(2), "256");  // refused: one byte
    Type(w->Field(2), "255");
    Commit(w);
    EXPECT_EQ(AirFacilityAnnex->Find(3)->type, 0u);
    EXPECT_EQ(AirFacilityAnnex->Find(3)->sizeAndCapacity, 255 << 8);
}

TEST_F(RecordWindows, MountPairsTakeSingleClicksAndStoredBitsOutsideTheFlagRowSurvive)
{
    for (auto [sid, name] : {std::pair{1, "Fire control radar"}, std::pair{2, "Director"}}) {
        auto sensor = std::make_unique<AnnexSensor>();
        sensor->id = static_cast<std::uint16_t>(sid);
        sensor->name = name;
        SensorAnnex->Insert(std::move(sensor));
    }
    auto mount = std::make_unique<AnnexMount>();
    mount->id = 3;
    mount->name = "Gun mount";
    mount->sensors = {1};
    mount->mountFlags = 0x4 | 0x1;  // 0x1: no row names it
    mount->capacity = 40000;
    mount->armor = 2;
    MountAnnex->Insert(std::move(mount));
    DBMountWindow* w = Shown(EditMountEntry(3));
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->Magazine());
    // List 1 holds the mount's own sensors, where a click removes; list 2 shows the whole annex by
    // name, where a click adds.
    EXPECT_EQ(Texts(w->List(1)), Strings{"Fire control radar"});
    EXPECT_EQ(Texts(w->List(2)), (Strings{"Director", "Fire control radar"}));
    EXPECT_TRUE(Texts(w->List(3)).empty());  // no weapon records: empty, not "NONE"
    EXPECT_EQ(SelectedTexts(w->List(8)), Strings{"Autonomous"});
    EXPECT_EQ(SelectedTexts(w->List(0)), Strings{"Medium"});
    EXPECT_EQ(Text(w->Field(6)), "40000");

    // Cancel on a stored record only closes the window; the record stays, unlike a new one, and
    // can be changed here before it is opened again.
    Commit(w, DBEntryWindow::kCancel);
    // Weapon records as the mount holds them: twice the same, one that is gone.
    MountAnnex->Find(3)->weaponRecs = {99, 1, 1};
    auto rec = std::make_unique<WeaponRec>();
    rec->id = 1;
    WeaponRecAnnex->Insert(std::move(rec));
    w = Shown(EditMountEntry(3));
    ASSERT_EQ(Texts(w->List(3)).size(), 3u);
    EXPECT_EQ(Texts(w->List(3))[0], "NONE99");
    Commit(w);
    // The commit writes the ids in ascending order, keeps both entries of 1, and keeps 99 though
    // it has no record.
    EXPECT_EQ(MountAnnex->Find(3)->weaponRecs, (AnnexIdList{1, 1, 99}));
    MountAnnex->Find(3)->weaponRecs.clear();
    WeaponRecAnnex->Remove(1);

    w = Shown(EditMountEntry(3));
    Click(Entries(w->List(1))[0]);  // removed
    EXPECT_EQ(Texts(w->List(1)), Strings{DBEntryWindow::kPlaceholder});
    Click(Row(w->List(2), "Director"));  // added, the placeholder gone
    Click(Row(w->List(2), "Director"));  // and again
    EXPECT_EQ(Texts(w->List(1)), (Strings{"Director", "Director"}));
    Click(Row(w->List(8), "Autonomous"));
    Commit(w);
    const AnnexMount* m = MountAnnex->Find(3);
    EXPECT_EQ(m->sensors, (AnnexIdList{2, 2}));
    // 0x4 is the Autonomous row and goes with it; 0x1 is left from 0x5.
    EXPECT_EQ(m->mountFlags, 0x1u);
    EXPECT_EQ(m->capacity, 40000u);
    EXPECT_EQ(m->armor, 2u);
}

TEST_F(RecordWindows, MagazineKeepsItsOldFlagAndItsNeighboursOpenAsMagazines)
{
    for (auto [mid, name] : {std::pair{1, "Aft magazine"}, std::pair{2, "Bow magazine"}}) {
        auto magazine = std::make_unique<AnnexMount>();
        magazine->id = static_cast<std::uint16_t>(mid);
        magazine->name = name;
        magazine->mountFlags = 0x1;  // stored by older databases; no row names it
        MagazineAnnex->Insert(std::move(magazine));
    }
    // Mounts and magazines share a window class and a record type; Magazine() tells which of the
    // two a window edits, and the flag rows it offers differ with it.
    DBMountWindow* w = Shown(EditMagazineEntry(1));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->Magazine());
    EXPECT_EQ(Texts(w->List(8)), Strings{"Aviation/UNREP Magazine"});
    EXPECT_TRUE(SelectedTexts(w->List(8)).empty());
    // Next stores this record and opens the one after it. The new window has to stay on
    // MagazineAnnex: a switch to mounts would find no record 2, as MountAnnex is empty.
    Commit(w, DBEntryWindow::kNext);
    EXPECT_EQ(MagazineAnnex->Find(1)->mountFlags, 0x1u);
    auto* next = Open<DBMountWindow>();
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->Magazine());
    EXPECT_EQ(next->Spec().data, 2u);
    Click(Row(next->List(8), "Aviation/UNREP Magazine"));
    Commit(next);
    EXPECT_EQ(MagazineAnnex->Find(2)->mountFlags, 0x9u);
    EXPECT_EQ(MountAnnex->Count(), 0u);
}

TEST_F(RecordWindows, LoadoutTargetsFollowItsWeaponsAndHiddenValuesStay)
{
    struct W { std::uint16_t id; WeaponType type; std::uint32_t targets; const char* name; };
    for (const W& w : {W{1, WeaponType::Gun, 0x1 | 0x4, "Cannon"}, W{2, WeaponType::Decoy, 0x8, "Chaff"},
                       W{3, WeaponType::Missile, 0x4 | 0x8, "Dart"}}) {
        auto weapon = std::make_unique<AnnexWeapon>();
        weapon->id = w.id;
        weapon->weaponType = static_cast<std::uint32_t>(w.type);
        weapon->legalTargets = w.targets;
        weapon->name = w.name;
        WeaponAnnex->Insert(std::move(weapon));
        auto rec = std::make_unique<WeaponRec>();
        rec->id = w.id;
        rec->weaponId = w.id;
        rec->count = 2;
        WeaponRecAnnex->Insert(std::move(rec));
    }
    auto loadout = std::make_unique<AnnexLoadout>();
    loadout->id = 4;
    loadout->name = "Guns";
    loadout->armor = 7;  // hidden, outside 1..4
    loadout->weaponRecs = {1};
    // Stored target types are shown as they are on opening but worked out again from the weapons
    // at the commit, so Land Structure is shown and 0 is stored.
    loadout->targetTypes = 0x40;
    loadout->loadoutFlags = 0x3;  // the flag table has no rows
    LoadoutAnnex->Insert(std::move(loadout));
    // Target types come from the weapons behind the record ids. A gun adds nothing despite its 0x1
    // | 0x4, a decoy adds radar instead of its own 0x8, a missile adds its legal targets, 0x4 +
    // 0x8 = 0xC, and the missing record 99 is skipped.
    EXPECT_EQ(LoadoutTargetTypes({1}), 0u);
    EXPECT_EQ(LoadoutTargetTypes({2}), static_cast<std::uint32_t>(kTargetRadar));
    EXPECT_EQ(LoadoutTargetTypes({3, 99}), 0xCu);

    DBLoadoutWindow* w = Shown(EditLoadoutEntry(4));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Field(0), nullptr);
    EXPECT_EQ(SelectedTexts(w->List(10)), Strings{"Land Structure"});
    Click(Row(w->List(10), "Aircraft"));  // view only
    EXPECT_EQ(SelectedTexts(w->List(10)), Strings{"Land Structure"});
    EXPECT_TRUE(Entries(w->List(8)).empty());
    Commit(w);
    const AnnexLoadout* l = LoadoutAnnex->Find(4);
    EXPECT_EQ(l->targetTypes, 0u);  // only guns
    EXPECT_EQ(l->armor, 7u);
    EXPECT_EQ(l->loadoutFlags, 0x3u);

    w = Shown(EditLoadoutEntry(4));
    ASSERT_EQ(Entries(w->List(3)).size(), 1u);
    Click(Entries(w->List(3))[0]);  // a single click removes
    EXPECT_EQ(Texts(w->List(3)), Strings{DBEntryWindow::kPlaceholder});
    const std::vector<EntryButton*> annex = Entries(w->List(4));
    ASSERT_EQ(annex.size(), 3u);
    for (EntryButton* b : annex)
        if (b->Value() == 2) Click(b);  // a single click adds
    Commit(w);
    l = LoadoutAnnex->Find(4);
    EXPECT_EQ(l->weaponRecs, AnnexIdList{2});
    EXPECT_EQ(l->targetTypes, static_cast<std::uint32_t>(kTargetRadar));
}

TEST_F(RecordWindows, WarheadKindsChooseThePayloadListAndCapacityFollowsIt)
{
    auto weapon = std::make_unique<AnnexWeapon>();
    weapon->id = 6;
    weapon->name = "Bomblet";
    WeaponAnnex->Insert(std::move(weapon));
    auto sensor = std::make_unique<AnnexSensor>();
    sensor->id = 9;
    sensor->name = "Seeker";
    SensorAnnex->Insert(std::move(sensor));
    auto carrier = std::make_unique<AnnexWarhead>();
    carrier->id = 4;
    carrier->name = "Dispenser";
    // With this kind the capacity of 6 is the id of a weapon and not an amount, so the payload
    // list shows Bomblet.
    carrier->kind = 0x2 | 0x1000000;  // a bit beyond the kinds
    carrier->capacity = 6;
    carrier->killRadius_nm = 0.125;
    WarheadAnnex->Insert(std::move(carrier));

    DBWarheadWindow* w = Shown(EditWarheadEntry(4));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ShownPayload(), DBWarheadWindow::Payload::Weapon);
    EXPECT_EQ(Texts(w->PayloadList()), Strings{"Bomblet"});
    EXPECT_EQ(Text(w->Field(3)), "6");
    EXPECT_EQ(Entries(w->KindList(0)).size(), 13u);
    EXPECT_EQ(Texts(w->KindList(1)), (Strings{"None", "Cluster"}));
    EXPECT_EQ(Entries(w->KindList(2)).size(), 8u);
    Click(Row(w->KindList(0), "Weapon"));  // the same payload: the reference stays
    EXPECT_EQ(Text(w->Field(3)), "6");
    Commit(w);
    EXPECT_EQ(WarheadAnnex->Find(4)->kind, 0x2u | 0x1000000u);
    EXPECT_EQ(WarheadAnnex->Find(4)->capacity, 6u);
    EXPECT_EQ(WarheadAnnex->Find(4)->killRadius_nm, 0.125);

    w = Shown(EditWarheadEntry(4));
    Click(Row(w->KindList(0), "Sensor"));
    EXPECT_EQ(w->ShownPayload(), DBWarheadWindow::Payload::Sensor);
    // Weapon id 6 means nothing among sensors, so a change of payload resets the number to 0. It
    // cannot be selected for typing while a list supplies it.
    EXPECT_EQ(Text(w->Field(3)), "0");
    EXPECT_FALSE(w->Field(3)->IsSelectable());
    Click(Entries(w->PayloadList())[0]);
    EXPECT_EQ(Text(w->Field(3)), "9");
    // Cluster has no records to choose from: the reference to sensor 9 is dropped to 0 and the
    // number becomes an amount to type in.
    Click(Row(w->KindList(1), "Cluster"));
    EXPECT_EQ(w->ShownPayload(), DBWarheadWindow::Payload::Other);
    EXPECT_EQ(Texts(w->PayloadList()), Strings{DBEntryWindow::kPlaceholder});
    EXPECT_TRUE(w->Field(3)->IsSelectable());
    Type(w->Field(3), "65536");  // refused
    EXPECT_EQ(Text(w->Field(3)), "0");
    Type(w->Field(3), "300");
    Click(Row(w->KindList(2), "Gun up to 24mm"));
    Click(Row(w->KindList(2), "Gun up to 80mm"));
    Commit(w);
    const AnnexWarhead* h = WarheadAnnex->Find(4);
    // The kinds of the three lists are added: Sensor's 0x1 in place of Weapon's 0x2, then the
    // Cluster row and the two gun rows, and the bit no row names.
    EXPECT_EQ(h->kind, 0x1u | 2048u | 131072u | 524288u | 0x1000000u);
    EXPECT_EQ(h->capacity, 300u);

    // No kind: no payload list.
    w = Shown(EditWarheadEntry(0));
    EXPECT_EQ(w->ShownPayload(), DBWarheadWindow::Payload::None);
    EXPECT_EQ(w->PayloadList(), nullptr);
    Commit(w, DBEntryWindow::kCancel);
}

TEST(InstallationPositions, DegreesMinutesSecondsRoundTripBothSigns)
{
    struct Case { Dms dms; std::int32_t value; };
    // A degree is 245760 units and a minute 4096, sixty to one. Seconds are held in 64ths of a
    // minute, 64 units each, and rounded: 30 is 32 of them, 59 is 62.9 and so 63. For 10, 30, 30
    // that makes 2457600 + 122880 + 2048 = 2582528. The sign is on each part, or 0, -1, 0 would
    // lose it with its zero degrees.
    for (const Case& c : {Case{{10, 30, 30}, 10 * 245760 + 30 * 4096 + 32 * 64}, Case{{-10, -30, -30}, -(10 * 245760 + 30 * 4096 + 32 * 64)},
                          Case{{0, 0, 59}, 63 * 64}, Case{{0, -1, 0}, -4096}, Case{{180, 0, 0}, 180 * 245760}}) {
        EXPECT_EQ(PositionOf(c.dms), c.value);
        EXPECT_EQ(DmsOf(c.value), c.dms);
    }
}

TEST_F(RecordWindows, InstallationPositionsFacilitiesAndOffsets)
{
    for (auto [fid, name] : {std::pair{1, "Runway"}, std::pair{2, "Tower"}}) {
        auto facility = std::make_unique<AnnexFacility>();
        facility->id = static_cast<std::uint16_t>(fid);
        facility->name = name;
        FacilityAnnex->Insert(std::move(facility));
    }
    auto base = std::make_unique<AnnexInstallation>();
    base->id = 5;
    base->name = "Base";
    base->latitude = 10 * 245760 + 30 * 4096 + 17;  // below a 64th of a minute
    // 350 degrees is shown as -10 but is stored again as 350 until the field is typed into, just
    // as the 17 units above, which no field can show, are kept.
    base->longitude = 350 * 245760;
    base->facilities = {{2, 4096, -4096}, {9, 0, 0}};  // 9: no such facility
    InstallationAnnex->Insert(std::move(base));

    DBInstallationWindow* w = Shown(EditInstallationEntry(5));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Texts(w->Facilities()), (Strings{"Tower", "NONE9"}));
    EXPECT_EQ(Text(w->Field(2)), "10");
    EXPECT_EQ(Text(w->Field(3)), "30");
    EXPECT_EQ(Text(w->Field(5)), "-10");
    // No facility chosen: the offset fields move nothing.
    Type(w->OffsetField(0), "5");
    Click(Entries(w->Facilities())[0]);
    EXPECT_EQ(w->Selected()->Value(), 2u);
    // The six offset fields are degrees, minutes and seconds of latitude, then of longitude: 4096
    // units are 1 minute in field 1, and -4096 is -1 in field 4.
    EXPECT_EQ(Text(w->OffsetField(1)), "1");
    EXPECT_EQ(Text(w->OffsetField(4)), "-1");
    Commit(w);
    const AnnexInstallation* i = InstallationAnnex->Find(5);
    EXPECT_EQ(i->latitude, 10 * 245760 + 30 * 4096 + 17);
    EXPECT_EQ(i->longitude, 350 * 245760);
    ASSERT_EQ(i->facilities.size(), 2u);
    EXPECT_EQ(i->facilities[0].id, 2u);
    EXPECT_EQ(i->facilities[0].latitude, 4096);
    EXPECT_EQ(i->facilities[0].longitude, -4096);
    EXPECT_EQ(i->facilities[1].id, 9u);

    w = Shown(EditInstallationEntry(5));
    Click(Row(w->Annex(), "Runway"));  // added at offset 0
    EXPECT_EQ(Texts(w->Facilities()), (Strings{"Tower", "NONE9", "Runway"}));
    Click(Entries(w->Facilities())[0]);
    Type(w->OffsetField(2), "30");
    // 30 seconds are 32 * 64 = 2048 units on top of the minute already there, 6144 in all. The row
    // changes with the typing, before the commit.
    EXPECT_EQ(w->Selected()->latitude, 4096 + 32 * 64);
    Type(w->Field(5), "-20");
    Commit(w);
    i = InstallationAnnex->Find(5);
    ASSERT_EQ(i->facilities.size(), 3u);
    EXPECT_EQ(i->facilities[0].latitude, 4096 + 32 * 64);
    // A facility is added at the end and that order is stored, so unlike the mount's ids these are
    // not sorted: 2, 9, 1.
    EXPECT_EQ(i->facilities[2].id, 1u);
    EXPECT_EQ(i->facilities[2].latitude, 0);
    EXPECT_EQ(i->facilities[2].longitude, 0);
    EXPECT_EQ(i->longitude, -(20 * 245760));

    // Every facility removed: "NONE", an empty list stored.
    w = Shown(EditInstallationEntry(5));
    // A click here selects instead of removing, so the rows are taken out through Act; index 0
    // three times works because the rest move up.
    for (int k = 0; k < 3; ++k) w->Act(Entries(w->Facilities())[0], 1012);
    EXPECT_EQ(Texts(w->Facilities()), Strings{DBEntryWindow::kPlaceholder});
    Commit(w);
    EXPECT_TRUE(InstallationAnnex->Find(5)->facilities.empty());
}

TEST_F(RecordWindows, NewInstallationShowsNoPositionAndKeepsItUnlessTyped)
{
    DBInstallationWindow* w = Shown(EditInstallationEntry(0));
    ASSERT_NE(w, nullptr);
    const std::uint16_t id = static_cast<std::uint16_t>(w->Spec().data);
    // Only the two degree fields, items 2 and 5, are blank, which tells no position from a
    // position of 0.
    for (std::size_t item = 2; item < 8; ++item) EXPECT_EQ(Text(w->Field(item)), item == 2 || item == 5 ? "" : "0") << item;
    Commit(w);
    EXPECT_EQ(InstallationAnnex->Find(id)->latitude, kNoPosition);
    EXPECT_EQ(InstallationAnnex->Find(id)->longitude, kNoPosition);
    w = Shown(EditInstallationEntry(id));
    // Typing 0 makes a real latitude of 0, while the untouched longitude stays kNoPosition: each
    // half is decided by itself.
    Type(w->Field(2), "0");
    Commit(w);
    EXPECT_EQ(InstallationAnnex->Find(id)->latitude, 0);
    EXPECT_EQ(InstallationAnnex->Find(id)->longitude, kNoPosition);
}

// Gathers the object itself and, for windows, their children to any depth, parents first. The list
// has at least the root, so a random pick from it does not divide by 0.
void Collect(UI_WINDOW_OBJECT* root, std::vector<UI_WINDOW_OBJECT*>& out)
{
    out.push_back(root);
    if (auto* w = dynamic_cast<UIW_WINDOW*>(root))
        for (UI_WINDOW_OBJECT* o = w->First(); o; o = UIW_WINDOW::Next(o)) Collect(o, out);
}

TEST_F(RecordWindows, RandomRunsOverTheNineWindowsEndClosedWithOneStoreBackAtMost)
{
    annexdata::FillFixtureAnnexes();
    // texts keeps a pointer into this string, so it has to outlive the loop. 80 digits overflow
    // the integer types but still fit a double.
    static const std::string nines(80, '9');
    const char* const texts[] = {"", "-1", "65535.5", "4294967296", "abc", "12", "1e308", nines.c_str(), "-181", "300"};
    // A fixed seed repeats the same steps each time, so a failure can be found again by its run
    // number.
    std::uint32_t seed = 4242;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        // The lowest bits of such a generator repeat after short cycles, so they are dropped
        // before the remainder is taken.
        return (seed >> 8) % n;
    };
    using Hook = DBEntryWindow* (*)(std::uint16_t);
    // Ten hooks for nine window classes, as mounts and magazines share one. The lambdas turn each
    // window type into DBEntryWindow*; a pointer to a function with another return type would not
    // convert to Hook.
    const Hook hooks[] = {
        [](std::uint16_t i) -> DBEntryWindow* { return EditCommEntry(i); },
        [](std::uint16_t i) -> DBEntryWindow* { return EditSensorEntry(i); },
        [](std::uint16_t i) -> DBEntryWindow* { return EditPropulsionEntry(i); },
        [](std::uint16_t i) -> DBEntryWindow* { return EditWeaponRecEntry(i); },
        [](std::uint16_t i) -> DBEntryWindow* { return EditWarheadEntry(i); },
        [](std::uint16_t i) -> DBEntryWindow* { return EditMountEntry(i); },
        [](std::uint16_t i) -> DBEntryWindow* { return EditMagazineEntry(i); },
        [](std::uint16_t i) -> DBEntryWindow* { return EditAirFacilityEntry(i); },
        [](std::uint16_t i) -> DBEntryWindow* { return EditInstallationEntry(i); },
        [](std::uint16_t i) -> DBEntryWindow* { return EditLoadoutEntry(i); },
    };
    for (int run = 0; run < 60; ++run) {
        int stored = 0;
        // Six runs go to each hook: two with a new record and four with record 1.
        DBEntryWindow* w = hooks[run % 10](static_cast<std::uint16_t>(run % 3 == 0 ? 0 : 1));
        ASSERT_NE(w, nullptr) << run;
        auto& spec = const_cast<DialogSpec&>(w->Spec());
        // inner takes the old callback before the assignment replaces it, so the count wraps the
        // real store-back. Only this window is counted, not one that its Next button opens.
        spec.ok = [&stored, inner = spec.ok](DialogSpec& s) {
            ++stored;
            inner(s);
        };
        InterfaceWindowManager()->AddWindow(w);
        for (int step = 0; step < 40 && Open<DBEntryWindow>() == w; ++step) {
            // Gathered afresh at each step, because the last click may have added or removed rows.
            std::vector<UI_WINDOW_OBJECT*> objects;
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
            // Pumping on about one step in four lets events pile up, so that a second OK can
            // arrive before the first has closed the window; the count below must still be 1 at
            // most.
            if (next(4) == 0) Pump();
        }
        Pump();
        // A run may end with this window open or with a neighbour in its place, so Cancel is
        // pressed until none is left, four times at most.
        for (int k = 0; k < 4; ++k)
            if (auto* e = Open<DBEntryWindow>()) {
                Click(e->Button(DBEntryWindow::kCancel));
                Pump();
            }
        EXPECT_EQ(Open<DBEntryWindow>(), nullptr) << run;
        EXPECT_LE(stored, 1) << run;
    }
}

TEST_F(RecordWindows, SelectListsOpenTheNewWindowsOnePerType)
{
    auto comm = std::make_unique<AnnexComm>();
    comm->id = 2;
    comm->name = "Link";
    CommAnnex->Insert(std::move(comm));
    for (int code : {kEditComm, kEditSensor, kEditWeaponRec, kEditPropulsion, kEditAirFacility, kEditMount, kEditMagazine, kEditLoadout, kEditWarhead, kEditInstallation}) {
        DBAnnexElementSelectWindow* select = OpenAnnexSelectWindow(code);
        ASSERT_NE(select, nullptr);
        Click(select->OkButton());
        Pump();
        ASSERT_NE(OpenEntryWindowOf(code), nullptr) << code;
    }
    DBCommWindow* comms = Open<DBCommWindow>();
    // A second Edit Entry of the type brings the open window forward instead of another.
    DBAnnexElementSelectWindow* select = OpenAnnexSelectWindow(kEditComm);
    Click(Entries(select->List())[1]);
    Click(select->OkButton());
    Pump();
    EXPECT_EQ(Open<DBCommWindow>(), comms);
    std::size_t commWindows = 0;
    for (UI_WINDOW_OBJECT* o = InterfaceWindowManager()->First(); o; o = UIW_WINDOW::Next(o))
        commWindows += dynamic_cast<DBCommWindow*>(o) != nullptr;
    EXPECT_EQ(commWindows, 1u);
    // A store-back given another window's items leaves the record alone.
    auto other = NewDialogSpec(0, nullptr, 0, nullptr, nullptr);
    // The spec names record 2 but has a single number item, not the layout of a comm window.
    // StoreCommEntry has to notice that before it writes.
    other->data = 2;
    AddNumberItem(*other, 5);
    StoreCommEntry(*other);
    EXPECT_EQ(CommAnnex->Find(2)->name, "Link");
    FreeDialogSpec(std::move(other));
}

}  // namespace
