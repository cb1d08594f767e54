/*
 * Builds the cross references over small annexes made by each test and checks them in three forms:
 * the sets in memory, the text files and the dialogs that show them. A test adds its entries first
 * and then rebuilds, since the sets are a snapshot and do not follow later changes. The forms
 * differ on purpose in what they count and how they cut names, so one use can appear in a set or
 * dialog and still be left out of a file's count.
 */
#include "editor/database/EditorCrossReferences.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "editor/EditorFixture.h"
#include "common/DialogSpec.h"
#include "common/GameErrors.h"
#include "gameui/DialogWindow.h"
#include "support/AnnexGenerator.h"
#include "support/TempFolder.h"

namespace {

using namespace editortest;
using Ids = std::vector<std::uint16_t>;
using Texts_ = std::vector<std::string>;

// An entry nobody uses and an entry missing from the set both give an empty list. A test that has
// to tell them apart calls FindCrossReference itself.
Ids Referrers(const CrossReferenceList& list, std::uint16_t id)
{
    const CrossReference* x = FindCrossReference(id, list);
    return x ? Ids(x->classIds.begin(), x->classIds.end()) : Ids{};
}

// The name is padded to 31 characters but not cut, so the caller has to shorten a longer one
// before passing it.
std::string NumLine(int id, const std::string& name, int count)
{
    char line[128];
    std::snprintf(line, sizeof line, "%-6d : %-31s    %6d\n", id, name.c_str(), count);
    return line;
}

// Builds in a temporary current folder, where sensor.num, weapon.num and weapxref.txt land.
class CrossReferences : public EmptyDatabase {
protected:
    void SetUp() override
    {
        EmptyDatabase::SetUp();
        previous = std::filesystem::current_path();
        // The builders write to the current folder, so the switch has to happen before a test
        // makes its first build.
        std::filesystem::current_path(folder.Path());
        SetGameMessageListener([this](const std::string& t) { messages.push_back(t); });
        CancelOpenDialog();
    }
    void TearDown() override
    {
        CancelOpenDialog();
        // The annexes are emptied first, so that the rebuild after it yields empty sets. Both
        // steps come before the return to the old folder, because the rebuild writes files too.
        EmptyDatabase::TearDown();
        RebuildCrossReferences();  // leave the sets empty for the next test (files stay in the folder)
        // The listener holds this fixture, so it has to be gone before the fixture is destroyed.
        SetGameMessageListener(nullptr);
        std::filesystem::current_path(previous);
    }
    std::string File(const char* name) { return annexdata::ReadBytes(folder.File(name)); }

    TempFolder folder{"xref"};
    std::filesystem::path previous;
    std::vector<std::string> messages;
};

TEST_F(CrossReferences, CommAndSensorUsers)
{
    AddComm(5);
    AddSensor(1);
    AddSensor(2);
    AddMount(3, {}, {1});   // carries sensor 1
    AddMount(4, {}, {2});   // carried by nobody, carries sensor 2
    AddShip(1, {}, {{3, 0xFF}}, {5, 5});   // sensor 1 only through its mount; comm 5 twice
    AddShip(2, {{1, 0}}, {{3, 0xFF}});     // sensor 1 on itself and on its mount
    AddSub(1, {}, {{3, 0xFF}});
    AddPlane(1, {{3, 0xFF}});
    RebuildCrossReferences();
    // The ship names comm 5 twice but is listed once.
    EXPECT_EQ(Referrers(CommCrossReferences().ship, 5), Ids{1});
    const SensorCrossReferenceSet& s = SensorCrossReferences();
    // Ship 1 has the sensor only through mount 3, and ship 2 has it both directly and through that
    // mount; each is listed once.
    EXPECT_EQ(Referrers(s.ship, 1), (Ids{1, 2}));
    // Mounts are followed for ships alone: the sub and the plane carry the same mount 3, yet
    // neither counts as a user of sensor 1.
    EXPECT_TRUE(Referrers(s.sub, 1).empty());
    EXPECT_TRUE(Referrers(s.plane, 1).empty());
    EXPECT_EQ(Referrers(s.mount, 1), Ids{3});
    EXPECT_EQ(Referrers(s.mount, 2), Ids{4});
    // sensor.num counts ships, subs, aircraft, weapons and facilities, not mounts.
    EXPECT_EQ(File("sensor.num"), NumLine(1, "Sensor 1", 2) + NumLine(2, "Sensor 2", 0));
}

TEST_F(CrossReferences, WeaponUsersThroughMountsLoadoutsAndPayloads)
{
    AddWeapon(10, {20, 21});
    AddWeapon(11);
    AddWeapon(12);
    AddWeapon(13);
    AddWarhead(20, 2, 11);  // weapon 10 carries weapon 11
    AddWarhead(21, 16, 12); // a torpedo warhead carries nothing
    AddWeaponRec(1, 12);
    AddWeaponRec(2, 13);
    AddMount(3, {1, 99});   // record 99 is missing
    // The last argument makes entry 4 a magazine, so its record is looked up in the magazine set
    // below and not in the mount set.
    AddMount(4, {2}, {}, true);
    AddLoadout(5, {1});
    AddShip(1, {}, {{3, 0}}, {}, {4});   // weapon 13 only in its magazine
    AddPlane(2, {}, {5});                // weapon 12 only through its loadout
    RebuildCrossReferences();
    const WeaponCrossReferenceSet& w = WeaponCrossReferences();
    EXPECT_EQ(Referrers(w.payloadCarrier, 11), Ids{10});
    EXPECT_TRUE(Referrers(w.payloadCarrier, 12).empty());
    // The way there has three steps: ship 1 carries mount 3, the mount holds record 1, and the
    // record names weapon 12. Plane 2 reaches the same record through loadout 5.
    EXPECT_EQ(Referrers(w.ship, 12), Ids{1});
    EXPECT_TRUE(Referrers(w.ship, 13).empty());
    EXPECT_EQ(Referrers(w.plane, 12), Ids{2});
    EXPECT_EQ(Referrers(w.mount, 12), Ids{3});
    const WeaponRecCrossReferenceSet& r = WeaponRecCrossReferences();
    EXPECT_EQ(Referrers(r.magazine, 2), Ids{4});
    EXPECT_EQ(Referrers(r.mount, 1), Ids{3});
    EXPECT_EQ(Referrers(r.loadout, 1), Ids{5});
    // Mount 3 names record 99, but the sets have entries only for records that exist, so a
    // dangling id is skipped without creating one.
    EXPECT_EQ(FindCrossReference(99, r.mount), nullptr);
    // Weapon 12 counts 2, for the ship and the plane, and its mount adds nothing. Weapon 11 counts
    // 1 because weapon 10 carries it.
    EXPECT_EQ(File("weapon.num"), NumLine(10, "Weapon 10", 0) + NumLine(11, "Weapon 11", 1) +
                                      NumLine(12, "Weapon 12", 2) + NumLine(13, "Weapon 13", 0));
    // Carriers are ships, subs and aircraft only.
    EXPECT_EQ(File("weapxref.txt"), "");
    // The rebuild leaves this file alone; it takes a call of its own. Weapon 11 reads NONE here
    // although weapon.num counts 1 for it, since its only carrier is a weapon.
    WriteWeaponCrossReferenceFile();
    EXPECT_EQ(File("weapxref.txt"), "Weapon 10\n\tNONE\n\nWeapon 11\n\tNONE\n\nWeapon 12\n\tShip 1\n\tPlane 2\n\n"
                                    "Weapon 13\n\tNONE\n\n");
}

TEST_F(CrossReferences, SensorViewTextsAndDirectors)
{
    const std::string longName(40, 'L');
    AddSensor(12, "Radar6");
    AddSensor(13, longName);
    AddShip(1, {{12, 0}}, {}, {}, {}, "Kestrel");
    AddShip(2, {{13, 0}}, {}, {}, {}, longName);
    AnnexWeapon& w = AddWeapon(7, {}, "Sparrow", "AIM-7");
    w.sensors = {{12, 0}};
    w.directors = {12, 13};
    RebuildCrossReferences();
    ShowSensorCrossReference(12);
    DialogSpec* open = OpenDialog();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->layout, 12u);
    EXPECT_EQ(open->title, "Sensor XReference");
    ASSERT_EQ(open->lists.size(), 1u);
    // The ship has no designation, so the joining space stays at the front of its line. Weapon 7
    // appears twice, once for carrying the sensor and once for using it as a director.
    EXPECT_EQ(Texts(open->lists[0]), (Texts_{" Kestrel\n", "AIM-7 Sparrow\n", "AIM-7 Sparrow (Director)\n"}));
    EXPECT_EQ(Values(open->lists[0]), (std::vector<std::uint32_t>{1, 7, 7}));
    // A 40-character name: whole in the sensor view, cut in sensor.num.
    ShowSensorCrossReference(13);
    ASSERT_NE(OpenDialog(), nullptr);
    EXPECT_EQ(Texts(OpenDialog()->lists[0]), (Texts_{" " + longName + "\n", "AIM-7 Sparrow (Director)\n"}));
    // The count is 1 for ship 2 alone: use as a director appears in the view but is not counted in
    // the file.
    EXPECT_NE(File("sensor.num").find(NumLine(13, longName.substr(0, 31), 1)), std::string::npos);
    EXPECT_NE(File("sensor.num").find(NumLine(12, "Radar6", 2)), std::string::npos);
}

TEST_F(CrossReferences, ViewsShowTheLastBuildAndOpenNothingForUnusedEntries)
{
    AddComm(1);
    AddComm(2);
    AddFacility(4, std::string(40, 'F'));
    FacilityAnnex->Find(4)->comms = {1};
    AddShip(1, {}, {}, {1}, {}, "Alpha", "X1");
    ShowCommCrossReference(1);  // builds the set on first use
    ASSERT_NE(OpenDialog(), nullptr);
    EXPECT_EQ(OpenDialog()->title, "Comm XReference");
    // Unlike the sensor view, this one cuts a name to 31 characters and ends its lines without a
    // line break.
    EXPECT_EQ(Texts(OpenDialog()->lists[0]), (Texts_{"X1 Alpha", std::string(31, 'F')}));
    CancelOpenDialog();
    ShipAnnex->Find(1)->comms = {2};  // not seen until rebuilt
    ShowCommCrossReference(2);
    EXPECT_EQ(OpenDialog(), nullptr);
    RebuildCrossReferences();
    ShowCommCrossReference(2);
    EXPECT_NE(OpenDialog(), nullptr);
    CancelOpenDialog();
    ShowWeaponRecCrossReference(0);
    ShowWeaponCrossReference(65535);
    EXPECT_EQ(OpenDialog(), nullptr);
    EXPECT_TRUE(messages.empty());
}

TEST_F(CrossReferences, RebuildsWriteIdenticalFiles)
{
    annexdata::FillGeneratedAnnexes(200);
    RebuildCrossReferences();
    const std::string sensors = File("sensor.num"), weapons = File("weapon.num");
    EXPECT_EQ(std::count(sensors.begin(), sensors.end(), '\n'), 200);
    RebuildCrossReferences();
    EXPECT_EQ(File("sensor.num"), sensors);
    EXPECT_EQ(File("weapon.num"), weapons);
    // The generated ships list their comm twice; each counts once.
    EXPECT_EQ(Referrers(CommCrossReferences().ship, 7), Ids{7});
}

TEST_F(CrossReferences, UnwritableFilesAreReportedAndTheSetsStillBuilt)
{
    // A folder under the file's name makes opening it for writing fail.
    std::filesystem::create_directory(folder.File("sensor.num"));
    std::filesystem::create_directory(folder.File("weapxref.txt"));
    AddSensor(1);
    AddShip(1, {{1, 0}});
    BuildSensorCrossReference();
    // The set has to be complete even though its file could not be written, so a failed write must
    // not end the build early.
    EXPECT_EQ(Referrers(SensorCrossReferences().ship, 1), Ids{1});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Cannot write " + folder.File("sensor.num"));
    WriteWeaponCrossReferenceFile();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], "Cannot write " + folder.File("weapxref.txt"));
}

TEST_F(CrossReferences, ReferenceCountDoesNotWrapAt16Bits)
{
    AddWeapon(1);
    AddWeaponRec(1, 1);
    AddMount(1, {1});
    // The counter is wider than the id on purpose: a 16-bit one would wrap from 65535 to 0 and the
    // loop would never end.
    for (std::uint32_t i = 1; i <= 65535; ++i) AddShip(static_cast<std::uint16_t>(i), {}, {{1, 0}});
    AddPlane(1, {{1, 0}});
    BuildWeaponCrossReference();
    // 65535 ships and one plane make 65536, which a 16-bit count would show as 0.
    EXPECT_EQ(File("weapon.num"), NumLine(1, "Weapon 1", 65536));
}

}  // namespace
