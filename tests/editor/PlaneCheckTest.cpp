/*
 * Checks the plane report on two points: whether a plane's comms suit the weapons on its mounts
 * and loadouts, and whether its flags hold one runway length and one plane size. Each test plants
 * comms, weapons, records and planes, then compares the lines of CheckPlanes in order. Missing
 * comm, mount and loadout records give lines of their own.
 */
#include "editor/SanityFixture.h"

namespace {

using namespace editortest;
using namespace sanitytest;

TEST_F(SanityChecks, Planes)
{
    AddComm(1, 7);
    AddComm(2, 9);
    AddComm(3, 50);  // above 40: never a match
    Weapon(10, kMissile, "M10", "Msl").comms = {2};
    Weapon(11, kSensorPod, "M11", "Pod").comms = {2};
    Weapon(12, kSonobuoy, "M12", "Buoy");
    Weapon(13, kMissile, "M13", "Plain");
    Weapon(14, kMissile, "M14", "Lnk").comms = {77, 1};
    Weapon(15, kMissile, "M15", "Far").comms = {3};
    for (std::uint16_t w = 10; w <= 15; ++w) AddWeaponRec(static_cast<std::uint16_t>(w + 20), w);
    AddWeaponRec(40, 99);
    // Record 40 names a missing weapon and 41 has no record; neither gives a line here.
    AddMount(1, {30, 32, 33, 34, 35, 40, 41});
    // Record 31 is the pod with comm 2, so weapon 10, a mismatch on mount 1, has no line for this
    // loadout.
    AddLoadout(1, {31, 30, 34, 35});
    AddPlane(1, {{1, 0}, {99, 0}}, {1, 98}, "P1", "F");
    PlaneAnnex->Find(1)->comms = {1, 88};
    PlaneAnnex->Find(1)->planeFlags = 0x10000 | 0x1000000;
    AddPlane(2, {}, {}, "P2", "F");
    AddPlane(3, {}, {}, "P3", "F");
    // Two bits from each group, where plane 1 has one of each; the 0x1 adds no line.
    PlaneAnnex->Find(3)->planeFlags = 0x10000 | 0x40000 | 0x2000000 | 0x4000000 | 0x1;
    AddPlane(4, {}, {}, "P4", "F");
    PlaneAnnex->Find(4)->planeFlags = 0x800 | 0x8000000;
    Expect(CheckPlanes, kPlaneCheckFile,
           {
               "ERROR: Plane 1 - F P1 has an invalid comm record id# 88",
               "Warning: Plane 1 - F P1 has a Comm mismatch with weapon 10 - M10 Msl",
               "Warning: Plane 1 - F P1 has a Comm mismatch with weapon 12 - M12 Buoy",
               "ERROR: Weapon 14 - M14 Lnk has an invalid Comm record id# 77",
               "Warning: Plane 1 - F P1 has a Comm mismatch with weapon 15 - M15 Far",
               "ERROR: Plane 1 - F P1 has an invalid Mount record id# 99",
               "ERROR: Weapon 14 - M14 Lnk has an invalid Comm record id# 77",
               "Plane 1 - F P1 has a Comm mismatch with weapon 15 - M15 Far",
               "ERROR: Plane 1 - F P1 has an invalid Loadout record id# 98",
               "ERROR: Plane 2 - F P2 has no runway length set in Plane Flags ",
               "ERROR: Plane 2 - F P2 has no plane size set in Plane Flags ",
               "ERROR: Plane 3 - F P3 has multiple runway lengths set in Plane Flags ",
               "ERROR: Plane 3 - F P3 has multiple plane sizes set in Plane Flags ",
           },
           13);
}

TEST_F(SanityChecks, PlaneSensorPodCommsAreReportedInTheFirstPass)
{
    AddComm(1, 7);
    Weapon(1, kSensorPod, "P", "Pod").comms = {66};
    AddWeaponRec(1, 1);
    // The same pod twice gives its line twice, once per record, and no mismatch line.
    AddLoadout(1, {1, 1});
    AddPlane(1, {}, {1}, "X", "F");
    PlaneAnnex->Find(1)->planeFlags = 0x10000 | 0x1000000;
    Expect(CheckPlanes, kPlaneCheckFile,
           {"ERROR: Weapon 1 - P Pod has an invalid Comm record id# 66",
            "ERROR: Weapon 1 - P Pod has an invalid Comm record id# 66"},
           2);
}

}  // namespace
