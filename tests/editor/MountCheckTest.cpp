/*
 * Runs the magazine and mount checks over planted records and compares their report lines with the
 * expected ones. PlantMountRecords adds the weapons and weapon records both tests refer to, each
 * test builds its own containers and platforms on them, and Expect gets the lines and their
 * number. The lines come in the order of the container ids.
 */
#include "editor/SanityFixture.h"

namespace {

using namespace editortest;
using namespace sanitytest;

void PlantMountRecords()
{
    Weapon(1, kMissile, "M1", "W1");
    Weapon(2, kMissile, "", "Weapon 2");
    // AddWeaponRec takes id, weapon, count and maximum. These are two records of 6 units for one
    // weapon: each fits a capacity of 10, both together, 12, do not.
    AddWeaponRec(20, 1, 6, 6);
    AddWeaponRec(21, 1, 6, 6);
    AddWeaponRec(22, 99, 1, 20);  // unknown weapon, over capacity
    AddWeaponRec(23, 2);
    SetRec(23, 5, 5, 0);  // Multiple 0 counts as 1: 5 units
    AddWeaponRec(24, 2);
    // 5 at multiple 4 is 1.25, taken as 2 units, so records 23 and 24 fill 5 + 2 = 7.
    SetRec(24, 5, 5, 4);  // 2 units
}

TEST_F(SanityChecks, Magazines)
{
    PlantMountRecords();
    AddMagazine(1, {20, 21});  // 12 units in 10
    AddMagazine(2, {20, 21});  // equal to 1
    // Only the maximum of 20 exceeds the capacity of 10; the one weapon present fits, so there is
    // no line about weapons present.
    AddMagazine(3, {22});
    AddMagazine(4, {23, 24}, 7);  // exactly full
    AddMagazine(5, {23, 24}, 6);  // one over
    AddMagazine(6, {998});        // used by nobody
    // 6 is left out, which makes it unused. 77 has no record, and this check says nothing about
    // it.
    AddShip(1, {}, {}, {}, {1, 2, 3, 4, 5, 77});
    Expect(CheckMagazines, kMagazineCheckFile,
           {
               "warning: Magazine ID: 1, Magazine 1 c10 is duplicated by Magazine ID:2, Magazine 2 c10",
               "ERROR: Magazine ID: 1, Magazine 1 c10 has multiple weapon records for M1 W1",
               "ERROR: Magazine ID: 1, Magazine 1 c10 has more weapons present that its capacity allows!",
               "ERROR: Magazine ID: 2, Magazine 2 c10 has multiple weapon records for M1 W1",
               "ERROR: Magazine ID: 2, Magazine 2 c10 has more weapons present that its capacity allows!",
               "WARNING: Magazine ID: 3, Magazine 3 c10, weapon record 1 / 20 x Unknown weapon: ID 99 has a max "
               "capacity grater than the containing magazine",
               "ERROR: Magazine ID: 4, Magazine 4 c7 has multiple weapon records for  Weapon 2",
               "ERROR: Magazine ID: 5, Magazine 5 c6 has multiple weapon records for  Weapon 2",
               "ERROR: Magazine ID: 5, Magazine 5 c6 has more weapons present that its capacity allows!",
               "warning: Magazine ID: 6, Magazine 6 c10 is not used on any platforms ",
               "ERROR: Magazine ID: 6, Magazine 6 c10 has an invalid weapon record id# 998",
           },
           11);
}

TEST_F(SanityChecks, Mounts)
{
    PlantMountRecords();
    AddMount(1, {20}, {}, false, 8);
    AddMount(2, {20}, {5}, false, 8);  // another sensor: not a duplicate of 1
    AddMount(3, {20}, {}, false, 8);   // equal to 1
    AddMount(4, {20}, {}, false, 8);
    MountAnnex->Find(4)->armor = 2;  // another armour
    AddMount(5, {22, 22}, {}, false, 8);  // unknown weapon: no multiple-record lines
    // Three records of one weapon give three lines, one for each pair, where two records give one.
    // The 18 units fit in 30.
    AddMount(6, {20, 20, 20}, {}, false, 30);
    // A plane, a ship or a sub is enough to count a mount as used; only 6 is on none.
    AddPlane(1, {{1, 0}, {2, 0}});
    AddShip(1, {}, {{3, 0}});
    AddSub(1, {}, {{4, 0}, {5, 0}});
    Expect(CheckMounts, kMountCheckFile,
           {
               "warning: Mount ID: 1, Mount 1 c8 is duplicated by Mount ID: 3, Mount 3 c8",
               "WARNING: Mount ID: 5, Mount 5 c8, weapon record 1 / 20 x Unknown weapon: ID 99 has a max capacity grater "
               "than the containing mount",
               "WARNING: Mount ID: 5, Mount 5 c8, weapon record 1 / 20 x Unknown weapon: ID 99 has a max capacity grater "
               "than the containing mount",
               "warning: Mount ID: 6, Mount 6 c30 is not used on any platforms ",
               "ERROR: Mount ID: 6, Mount 6 c30 has multiple weapon records for M1 W1",
               "ERROR: Mount ID: 6, Mount 6 c30 has multiple weapon records for M1 W1",
               "ERROR: Mount ID: 6, Mount 6 c30 has multiple weapon records for M1 W1",
           },
           7);
}

}  // namespace
