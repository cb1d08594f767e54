/*
 * Builds a few weapons, weapon records and loadouts and one plane that carries some of them, then
 * runs the loadout check and compares its whole report in order. The findings come grouped by
 * loadout in id order, with duplicates and missing use ahead of the faults in the contents.
 */
#include "editor/SanityFixture.h"

namespace {

using namespace editortest;
using namespace sanitytest;

TEST_F(SanityChecks, Loadouts)
{
    // Altitude is held in tens of metres, so -5 is reported as -50m.
    Weapon(1, kMissile, "M1", "W1").maxLaunchAltitude_10m = -5;
    Weapon(2, kMissile, "", "Weapon 2");
    AddWeaponRec(10, 1);
    AddWeaponRec(11, 2);
    AddWeaponRec(12, 2);
    AddWeaponRec(13, 2);
    AddWeaponRec(14, 99);  // weapon not in the list: silent
    // Three equal loadouts make three pairs, 1-2, 1-3 and 2-3, each reported once under the lower
    // id.
    AddLoadout(1, {10});   // 1 to 3 equal in every compared field, names apart
    AddLoadout(2, {10});
    AddLoadout(3, {10});
    AddLoadout(4, {11});  // 4 and 5 differ in one weapon record id
    AddLoadout(5, {12});
    // Three records of one weapon give three equal lines, and the unknown 999 a fourth.
    AddLoadout(6, {11, 12, 13, 999});
    AddLoadout(7, {14});
    LoadoutAnnex->Find(7)->readyTime_min = 5;
    AddPlane(1, {}, {1, 2, 3, 200});  // 200 unresolved: the plane check's finding
    Expect(CheckLoadouts, kLoadoutCheckFile,
           {
               "warning: Loadout Loadout 1 1 is duplicated by Loadout 2 2",
               "warning: Loadout Loadout 1 1 is duplicated by Loadout 3 3",
               "ERROR: Loadout Loadout 1 contains weapon M1 W1 # 1 with a max launch altitude of -50m",
               "warning: Loadout Loadout 2 2 is duplicated by Loadout 3 3",
               "ERROR: Loadout Loadout 2 contains weapon M1 W1 # 1 with a max launch altitude of -50m",
               "ERROR: Loadout Loadout 3 contains weapon M1 W1 # 1 with a max launch altitude of -50m",
               "warning: Loadout Loadout 4 4 is not used on any platforms ",
               "warning: Loadout Loadout 5 5 is not used on any platforms ",
               "warning: Loadout Loadout 6 6 is not used on any platforms ",
               "ERROR: Loadout Loadout 6 has multiple weapon records for  Weapon 2",
               "ERROR: Loadout Loadout 6 has multiple weapon records for  Weapon 2",
               "ERROR: Loadout Loadout 6 has multiple weapon records for  Weapon 2",
               "ERROR: Loadout Loadout 6 has an invalid weapon record id# 999",
               "warning: Loadout Loadout 7 7 is not used on any platforms ",
           },
           14);
}

}  // namespace
