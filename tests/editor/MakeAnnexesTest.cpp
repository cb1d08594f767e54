/*
 * Drives the annex export from the OK of its selection dialog to the bytes on disk. Export builds
 * a dialog spec with marked ids and calls MakeAnnexes, which closes the selection over the records
 * it refers to and writes .DAT files and index lists; IdsOfFile and ReadWhole read them back. The
 * MakeAnnexesExport fixture holds the state these steps share, the annex folder setting, the id
 * sets and the message listener, and puts it back afterwards. Two plain tests at the end check the
 * folder choice and the merging of id sets on their own.
 */
#include "editor/database/MakeAnnexes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Arena/ProgramSettings.h"
#include "annex/AnnexSettings.h"
#include "editor/EditorFixture.h"
#include "editor/WorkingFolder.h"
#include "common/DialogSpec.h"
#include "common/GameErrors.h"

namespace {

using namespace editortest;
using Ids = std::vector<std::uint16_t>;

// A file that cannot be opened gives an empty string, not a failure; that still differs from an
// empty index list, which is one zero byte. Binary mode keeps the CR LF endings as written.
std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The ids of an exported .DAT file, read with the records' own reader after the database header.
template <class T>
Ids IdsOfFile(const std::string& path)
{
    const std::string bytes = ReadWhole(path);
    ByteReader r(bytes);
    std::string error;
    ReadAnnexHeaders(r, error);
    EXPECT_TRUE(error.empty()) << path << ": " << error;
    // A 16-bit record count follows the headers. The loop stops as soon as the reader fails, so a
    // short file adds no half-read id.
    const std::uint16_t count = r.u16();
    Ids ids;
    for (std::uint16_t i = 0; i < count && r.ok(); ++i) {
        T rec;
        rec.Read(r, AnnexFormat{});
        if (r.ok()) ids.push_back(rec.id);
    }
    // Left() == 0 catches bytes after the last record, which a wrong count or record type would
    // leave over.
    EXPECT_TRUE(r.ok() && r.Left() == 0) << path;
    return ids;
}

// The OK of "Select Annex Entries" with these ships, subs, planes, facilities and installations marked.
void Export(Ids ships, Ids subs = {}, Ids planes = {}, Ids facilities = {}, Ids installations = {})
{
    auto spec = NewDialogSpec(0, nullptr);
    // The position in spec->lists tells the kind, so this order is part of the call.
    for (const Ids& ids : {ships, subs, planes, facilities, installations}) {
        DialogList list;
        for (std::uint16_t id : ids) {
            dialog_list_member m;
            m.id = id;
            m.state = 1;
            list.push_back(m);
        }
        // A member left unmarked joins nothing.
        dialog_list_member unmarked;
        unmarked.id = 999;
        list.push_back(unmarked);
        spec->lists.push_back(std::move(list));
    }
    MakeAnnexes(*spec);
}

class MakeAnnexesExport : public EmptyDatabase {
protected:
    void SetUp() override
    {
        EmptyDatabase::SetUp();
        ASSERT_TRUE(out.Entered());
        // No .DAT file in the database folder: the export reads the lists in memory.
        annexBefore = AnnexDir();
        SetAnnexDir(out.Dir() + "NOANNEX/");
        ExportIdSets().Clear();
        SetGameMessageListener([this](const std::string& t) { messages.push_back(t); });
    }
    void TearDown() override
    {
        // The listener captures this fixture; left in place, a later message would write into a
        // destroyed vector.
        SetGameMessageListener(nullptr);
        SetAnnexDir(annexBefore);
        ExportIdSets().Clear();
        EmptyDatabase::TearDown();
    }
    std::string Dat(const char* name) const { return out.ExportDir() + name; }
    std::string Index(const char* name) const { return ReadWhole(out.File(name)); }

    ExportWorkingFolder out{"make-annexes"};
    std::string annexBefore;
    std::vector<std::string> messages;
};

TEST_F(MakeAnnexesExport, OneShipExportsItsWholeChainAndNoOtherShip)
{
    // Ship 1: sensor 20, mount 2 (record 3 -> weapon 4, whose "Weapon" warhead 5 carries weapon 6 with a
    // "Sensor" warhead 7 for sensor 8 and comm 9, fuel 10, propulsion 11, sensor 12 of its own), magazine
    // 13 (record 15 -> weapon 16), comm 21, air facility 30, fuel 31, propulsion 32. Ship 40 uses
    // nothing of it and stays out.
    AddShip(1, {{20, 0xFF}}, {{2, 0x0F}}, {21}, {13});
    AnnexShip& ship = *ShipAnnex->Find(1);
    ship.airFacilities = {30};
    ship.fuelStorage = {31};
    ship.propulsion = {32};
    ship.textIndex = 77;
    ship.pictureIndex = 5;
    AddShip(40, {{41, 0xFF}});
    AddMount(2, {3});
    AddMount(13, {15}, {}, true);
    AddWeaponRec(3, 4);
    AddWeaponRec(15, 16);
    AddWeapon(4, {5});
    AddWeapon(16);
    // The third number is read by kind: with kind 2 it is the id of the carried weapon, 6, and
    // with kind 1, as in warhead 7, the id of a sensor, 8.
    AddWarhead(5, 2, 6);
    AnnexWeapon& carried = AddWeapon(6, {7});
    carried.comms = {9};
    carried.fuelStorage = {10};
    carried.propulsion = {11};
    carried.sensors = {{12, 0}};
    AddWarhead(7, 1, 8);
    // Sensor 41 has a record as well, so its absence from sensor.dat comes from the selection and
    // not from a missing record.
    for (std::uint16_t id : {8, 12, 20, 41}) AddSensor(id);
    for (std::uint16_t id : {9, 21}) AddComm(id);
    for (std::uint16_t id : {10, 31}) {
        auto f = std::make_unique<AnnexFuelStorage>();
        f->id = id;
        FuelAnnex->Insert(std::move(f));
    }
    for (std::uint16_t id : {11, 32}) {
        auto p = std::make_unique<AnnexPropulsion>();
        p->id = id;
        PropulsionAnnex->Insert(std::move(p));
    }
    auto air = std::make_unique<AnnexAirFacility>();
    air->id = 30;
    AirFacilityAnnex->Insert(std::move(air));
    // An edit made after the last save (there is none here) goes out as it stands.
    WeaponAnnex->Find(4)->textIndex = 314;

    Export({1});
    EXPECT_EQ(IdsOfFile<AnnexShip>(Dat("ship.dat")), Ids{1});
    EXPECT_EQ(IdsOfFile<AnnexMount>(Dat("mount.dat")), Ids{2});
    EXPECT_EQ(IdsOfFile<AnnexMount>(Dat("magazine.dat")), Ids{13});
    EXPECT_EQ(IdsOfFile<WeaponRec>(Dat("weaprec.dat")), (Ids{3, 15}));
    // 4 comes from record 3 and 16 from the magazine's record 15; 6 is reached only through
    // warhead 5, so the closure has to go on from weapons it has just added.
    EXPECT_EQ(IdsOfFile<AnnexWeapon>(Dat("weapon.dat")), (Ids{4, 6, 16}));
    EXPECT_EQ(IdsOfFile<AnnexWarhead>(Dat("warhead.dat")), (Ids{5, 7}));
    EXPECT_EQ(IdsOfFile<AnnexSensor>(Dat("sensor.dat")), (Ids{8, 12, 20}));
    EXPECT_EQ(IdsOfFile<AnnexComm>(Dat("comm.dat")), (Ids{9, 21}));
    EXPECT_EQ(IdsOfFile<AnnexFuelStorage>(Dat("fuel.dat")), (Ids{10, 31}));
    EXPECT_EQ(IdsOfFile<AnnexPropulsion>(Dat("propuls.dat")), (Ids{11, 32}));
    EXPECT_EQ(IdsOfFile<AnnexAirFacility>(Dat("airfacil.dat")), Ids{30});
    for (const char* empty : {"facility.dat", "installa.dat", "loadout.dat", "plane.dat", "sub.dat"})
        EXPECT_EQ(IdsOfFile<AnnexFacility>(Dat(empty)), Ids{}) << empty;
    // Every file's header carries its mark, 9, at byte 8.
    for (const char* file : {"airfacil.dat", "comm.dat", "facility.dat", "fuel.dat", "installa.dat", "loadout.dat", "mount.dat", "magazine.dat",
                             "plane.dat", "propuls.dat", "sensor.dat", "ship.dat", "sub.dat", "weapon.dat", "weaprec.dat", "warhead.dat"}) {
        const std::string bytes = ReadWhole(Dat(file));
        EXPECT_TRUE(bytes.size() > 8 && bytes[8] == 9) << file;
    }
    // An index list holds one number per CR LF line and ends in a single zero byte. Ship 40's text
    // index is absent because ship 40 is not exported.
    EXPECT_EQ(Index("shiptext.id"), std::string("77\r\n") + '\0');
    EXPECT_EQ(Index("shippic.id"), std::string("5\r\n") + '\0');
    // Weapons 6 and 16 both have text index 0 and give one line; the edited 314 of weapon 4
    // follows it in ascending order.
    EXPECT_EQ(Index("weaptext.id"), std::string("0\r\n314\r\n") + '\0');
    EXPECT_EQ(Index("plantext.id"), std::string(1, '\0'));
    // The loaded database is untouched.
    EXPECT_EQ(ShipAnnex->Count(), 2u);
    EXPECT_TRUE(messages.empty()) << messages.front();

    // The same marks again write the same bytes.
    const std::string ships = ReadWhole(Dat("ship.dat")), weapons = ReadWhole(Dat("weapon.dat"));
    // The id sets still hold the closure of the first run here, so equal bytes also show that it
    // does not pile up.
    Export({1});
    EXPECT_EQ(ReadWhole(Dat("ship.dat")), ships);
    EXPECT_EQ(ReadWhole(Dat("weapon.dat")), weapons);
}

TEST_F(MakeAnnexesExport, IndexListsHoldEachNumberOnceAndKindsStayInTheirOwnFiles)
{
    // Ships 1 and 2 share text index 7; mount 5 and magazine 5 share their id; only the mount is used.
    AddShip(1, {}, {{5, 0xFF}});
    AddShip(2);
    ShipAnnex->Find(1)->textIndex = 7;
    ShipAnnex->Find(2)->textIndex = 7;
    ShipAnnex->Find(2)->pictureIndex = 3;
    AddMount(5);
    AddMount(5, {}, {}, true);
    MountAnnex->Find(5)->textIndex = 12;
    Export({1, 2});
    EXPECT_EQ(Index("shiptext.id"), std::string("7\r\n") + '\0');
    // Ship 1 keeps picture index 0, which is a number like any other and gets its line before the
    // 3 of ship 2.
    EXPECT_EQ(Index("shippic.id"), std::string("0\r\n3\r\n") + '\0');
    EXPECT_EQ(Index("mouttext.id"), std::string("12\r\n") + '\0');
    EXPECT_EQ(IdsOfFile<AnnexMount>(Dat("mount.dat")), Ids{5});
    // Magazine 5 exists, but ship 1 names 5 as a mount, and the id sets are kept per kind.
    EXPECT_EQ(IdsOfFile<AnnexMount>(Dat("magazine.dat")), Ids{});
}

TEST_F(MakeAnnexesExport, InstallationsBringTheirFacilitiesIntoTheSelection)
{
    AddFacility(4);
    AddFacility(6);
    auto inst = std::make_unique<AnnexInstallation>();
    inst->id = 1;
    inst->facilities = {FacilityPlacement{4, 0, 0}};
    InstallationAnnex->Insert(std::move(inst));
    Export({}, {}, {}, {}, {1});
    EXPECT_EQ(IdsOfFile<AnnexInstallation>(Dat("installa.dat")), Ids{1});
    EXPECT_EQ(IdsOfFile<AnnexFacility>(Dat("facility.dat")), Ids{4});
    // The next window marks what the selection holds, the facility the closure added included.
    EXPECT_TRUE(ExportIdSets().Set(AnnexKind::Facility).Contains(4));
    EXPECT_FALSE(ExportIdSets().Set(AnnexKind::Facility).Contains(6));
}

TEST_F(MakeAnnexesExport, ClosedIdsWithoutARecordAreReportedOnceAndGiveNoIndex)
{
    // Ship 1 names mount 9, which the database lacks; ship 3 is marked but gone.
    AddShip(1, {}, {{9, 0xFF}});
    ShipAnnex->Find(1)->textIndex = 2;
    Export({1, 3});
    EXPECT_EQ(messages, (std::vector<std::string>{"Ship Not Found in Annex!", "Mount Not Found in Annex!"}));
    EXPECT_EQ(Index("shiptext.id"), std::string("2\r\n") + '\0');
    EXPECT_EQ(Index("mouttext.id"), std::string(1, '\0'));
    // The count in the file covers written records only: with 3 counted too, the reader would run
    // out of bytes and IdsOfFile would fail.
    EXPECT_EQ(IdsOfFile<AnnexShip>(Dat("ship.dat")), Ids{1});
}

TEST_F(MakeAnnexesExport, NothingMarkedWritesEmptyFilesAndEmptiesTheSelection)
{
    AddShip(1);
    // Ship 1 is already selected from before, so the zero counts below show that the marks replace
    // the selection instead of adding to it.
    ExportIdSets().Set(AnnexKind::Ship).Insert(std::make_unique<IDRec>(1));
    Export({});
    for (int i = 0; i < AnnexIdSets::kCount; ++i) EXPECT_EQ(ExportIdSets().Set(i).Count(), 0u) << i;
    for (const ExportFile& f : kExportFiles) EXPECT_EQ(IdsOfFile<AnnexShip>(Dat(f.name)), Ids{}) << f.name;
    for (const char* name : kResourceIndexFileNames) EXPECT_EQ(Index(name), std::string(1, '\0')) << name;
}

TEST_F(MakeAnnexesExport, AnExportFolderThatCannotBeMadeIsReportedOnceAndTheIndexListsStillWritten)
{
    AddShip(1);
    // The temporary stream closes at the end of the statement, so a plain file holds the folder's
    // name before the export tries to make it. The index lists go to the working folder itself and
    // are not affected.
    std::ofstream(out.Dir() + "EXPORT") << "a file where the folder should be";
    Export({1});
    EXPECT_EQ(messages, std::vector<std::string>{"Unable to create the export folder " + out.ExportDir()});
    EXPECT_EQ(Index("shiptext.id"), std::string("0\r\n") + '\0');
}

TEST(ExportFolder, IsTheIniFolderElseTempInTheProgramFolder)
{
    // There is no fixture to restore these globals, so the checks are EXPECTs: a failing one still
    // reaches the restoring lines at the end.
    const std::string exportBefore = Game().exportDir, programBefore = Program().programFolder;
    Program().programFolder = "/opt/orvanel/";
    Game().exportDir = "";
    EXPECT_EQ(ExportFolder(), "/opt/orvanel/TEMP/");
    Game().exportDir = "/srv/export";
    EXPECT_EQ(ExportFolder(), "/srv/export/");
    Game().exportDir = exportBefore;
    Program().programFolder = programBefore;
}

TEST(MergeIdSet, AddsOnlyWhatTheTargetLacksInAscendingOrder)
{
    IDRecList target, source;
    for (std::uint16_t id : {2, 5}) target.Insert(std::make_unique<IDRec>(id));
    // 2 is in both lists and must stay single; 9, 2, 4 go in unsorted. The second merge finds
    // nothing new, so 2, 4, 5, 9 is the result of one merge or of two.
    for (std::uint16_t id : {9, 2, 4}) source.Insert(std::make_unique<IDRec>(id));
    MergeIdSet(target, source);
    MergeIdSet(target, source);
    Ids ids;
    for (IDRec* e = target.First(); e; e = IDRecList::Next(e)) ids.push_back(e->GetId());
    EXPECT_EQ(ids, (Ids{2, 4, 5, 9}));
}

}  // namespace
