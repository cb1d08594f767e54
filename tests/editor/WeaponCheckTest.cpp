/*
 * Builds twelve weapons around four propulsion records and gives the report lines the weapon check
 * should write for them. Most weapons differ from a neighbour in one value, so that a limit is
 * tried on both sides. Weapons 1, 3 and 5 are expected to pass without a line. The propulsion
 * records go in before the weapons that name them by id.
 */
#include "editor/SanityFixture.h"

#include "annex/AnnexTypes.h"

namespace {

using namespace editortest;
using namespace sanitytest;

void Propulsion(std::uint16_t id, double min_10m, double max_10m, std::uint16_t speed)
{
    auto p = std::make_unique<AnnexPropulsion>();
    p->id = id;
    p->primaryKind = 0x8;
    // The braces take the maximum before the minimum, the reverse of this function's parameters.
    p->performance[4] = {max_10m, min_10m, speed};  // setting 1, first band
    PropulsionAnnex->Insert(std::move(p));
}

AnnexWeapon& Propelled(std::uint16_t id, std::uint32_t type, std::uint16_t propulsion, double min_10m, double max_10m)
{
    AnnexWeapon& w = Weapon(id, type, "X", "W" + std::to_string(id));
    w.propulsion = {propulsion};
    w.minLaunchAltitude_10m = min_10m;
    w.maxLaunchAltitude_10m = max_10m;
    return w;
}

TEST_F(SanityChecks, Weapons)
{
    Propulsion(1, 0, 100, 300);
    Propulsion(2, 0, 100, 0);  // no speed anywhere: no usable setting
    Propulsion(3, 5, 100, 300);
    Propulsion(4, -50, -1, 30);
    // The counterpart of weapon 2: both have the level cruise flag, but this one has a cruise
    // altitude, and 0.5 (5 m) is enough.
    AnnexWeapon& cruise = Propelled(1, kMissile, 1, 0, 100);
    cruise.weaponFlags = kWeaponLevelCruise;
    cruise.cruiseAltitude_10m = 0.5;
    Weapon(2, kBomb, "X", "W2").weaponFlags = kWeaponLevelCruise;
    Propelled(3, kMissile, 3, -1, 100);   // exempt below 0
    Propelled(4, kMissile, 3, 0, 100);    // not exempt at 0
    Propelled(5, kTorpedo, 4, -50, 5);    // exempt above 0
    Propelled(6, kTorpedo, 4, -50, 0);    // not exempt at 0
    // Its range of 0 to 0 would fit the 0 to 100 of propulsion 2, yet both altitude errors are
    // expected, because a setting without speed gives no range to compare with.
    Propelled(7, kBomb, 2, 0, 0);
    Weapon(8, kMissile, "X", "W8");
    Weapon(9, kTorpedo, "X", "W9");
    Weapon(10, kDecoy, "X", "W10");
    AnnexWeapon& decoy = Weapon(11, kDecoy, "X", "W11");
    decoy.surfaceHitNear_pct = 150;
    // 200 does not fit a signed byte and becomes 200 - 256 = -56, the number in the expected line.
    // The 101 below is just over the limit of 100.
    decoy.airToAirNear = static_cast<std::int8_t>(200);
    decoy.airToAirFar = 101;
    // Gives the same three errors as weapon 7, whose propulsion exists but has no usable setting.
    Propelled(12, kBomb, 99, 0, 0);  // propulsion not in the list
    Expect(CheckWeapons, kWeaponCheckFile,
           {
               "Error : Weapon X W2 has the Level Cruise Weapon Flag set but has no Cruise Altitude specified",
               "Error : Weapon X W4 has a min launch altitude lower than its propulsion system's min altitude",
               "Error : Weapon X W6 has a max launch altitude greater than its propulsion system's max altitude",
               "Error : Weapon X W7 has a propulsion system without valid cruise settings!",
               "Error : Weapon X W7 has a min launch altitude lower than its propulsion system's min altitude",
               "Error : Weapon X W7 has a max launch altitude greater than its propulsion system's max altitude",
               "Error : Weapon X W8 has no propulsion system",
               "Error : Weapon X W9 has no propulsion system",
               "Error : Distraction Decoy X W10 has no propulsion system",
               "Error : Countermeasure Decoy X W11 has an invalid Acoustic Rating (Surface Near Ph field) : 150",
               "Error : Countermeasure Decoy X W11 has an invalid EM Rating (ATA Near field) : -56",
               "Error : Countermeasure Decoy X W11 has an invalid IR Rating (ATA Far field) : 101",
               "Error : Weapon X W12 has a propulsion system without valid cruise settings!",
               "Error : Weapon X W12 has a min launch altitude lower than its propulsion system's min altitude",
               "Error : Weapon X W12 has a max launch altitude greater than its propulsion system's max altitude",
           },
           15);
}

}  // namespace
