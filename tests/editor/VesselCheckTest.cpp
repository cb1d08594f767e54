/*
 * Plants a small set of weapons, mounts and magazines with known faults, then runs the ship check
 * and the submarine check over them and lists the report lines expected from each. Both tests
 * share the same records, so a weapon that is reported differently for the two vessel kinds shows
 * a difference in their rules. Changing one planted record can therefore alter both lists.
 */
#include "editor/SanityFixture.h"

#include "annex/AnnexTypes.h"

namespace {

using namespace editortest;
using namespace sanitytest;

void PlantVesselRecords()
{
    AnnexWeapon& torpedo = Weapon(1, kTorpedo, "Mk", "T");
    // Altitudes are stored in units of 10 m, and the expected lines show the stored number with a
    // 0 after it: -10 reads -100m, 1 reads 10m and 0 reads 00m.
    torpedo.minLaunchAltitude_10m = 0;
    torpedo.maxLaunchAltitude_10m = -10;
    AnnexWeapon& sam = Weapon(2, kMissile, "S1", "SAM");
    sam.minLaunchAltitude_10m = 1;
    sam.maxLaunchAltitude_10m = 100;
    Weapon(3, kMissile, "X3", "W3").maxLaunchAltitude_10m = 5;
    Weapon(4, kMissile, "X4", "W4").minLaunchAltitude_10m = -1;
    AddWeaponRec(40, 1);
    AddWeaponRec(41, 2);
    AddWeaponRec(42, 3);
    AddWeaponRec(43, 4);
    // Weapon 99 is not planted, nor are records 997 and 999 named below. Neither expected list has
    // a line for these gaps.
    AddWeaponRec(44, 99);
    AddMount(1, {40, 44, 997});
    AddMount(2, {41});
    AddMagazine(1, {40, 42, 999});
    AddMagazine(2, {43});
    // X4 W4 lies only in this aviation magazine and no mount carries it. The ship test expects no
    // line about that, the submarine test an error.
    MagazineAnnex->Find(2)->mountFlags = kMountAviation;
}

TEST_F(SanityChecks, Ships)
{
    PlantVesselRecords();
    AddShip(1, {}, {{1, 0}, {2, 0}, {77, 0}}, {}, {1, 2, 78}, "One", "DD");
    ShipAnnex->Find(1)->typeCode = MakeTypeCode("DD");
    AddShip(2, {}, {}, {}, {}, "", "");
    ShipAnnex->Find(2)->name.clear();
    Expect(CheckShips, kShipCheckFile,
           {
               "ERROR: DD One has mounts for weapon Mk T which has a maximum launch altitude of -100m",
               "ERROR: DD One has mounts for weapon S1 SAM which has a minimum launch altitude of 10m",
               "ERROR: Ship Class DD One missing annex entry for mount # 77",
               "ERROR: DD One has magazines for weapon Mk T which has a maximum launch altitude of -100m",
               "warning: DD One has magazines for weapon X3 W3 but has no mounts which can fire it",
               "ERROR: Ship Class DD One Missing annex entry for magazine # 78",
               "ERROR: Ship Class # 2 missing model number and name",
               "ERROR: Ship Class   # 2 missing subtype code",
           },
           8);
}

TEST_F(SanityChecks, Submarines)
{
    PlantVesselRecords();
    AddSub(1, {}, {{1, 0}, {2, 0}, {77, 0}});
    AnnexSub& sub = *SubAnnex->Find(1);
    sub.name = "Boat";
    sub.modelNumber = "SS";
    sub.typeCode = MakeTypeCode("SS");
    sub.magazines = {1, 2, 78};
    // The last argument equals the number of lines listed, so the two must be changed together.
    Expect(CheckSubmarines, kSubmarineCheckFile,
           {
               "warning: SS Boat has mounts for weapon Mk T which has a minimum launch altitude of 00m",
               "warning: SS Boat has mounts for weapon S1 SAM which has a minimum launch altitude of 10m",
               "ERROR: Submarine Class SS Boat missing annex entry for mount # 77",
               "warning: SS Boat has magazines for weapon Mk T which has a minimum launch altitude of 00m",
               "ERROR: SS Boat has magazines for weapon X3 W3 but has no mounts which can fire it",
               "warning: SS Boat has magazines for weapon X3 W3 which has a minimum launch altitude of 00m",
               "ERROR: SS Boat has magazines for weapon X4 W4 but has no mounts which can fire it",
               "ERROR: Submarine Class SS Boat Missing annex entry for magazine # 78",
               "warning: SS Boat has mounts for weapon S1 SAM but has no magazines that carry it",
           },
           9);
}

}  // namespace
