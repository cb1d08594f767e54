// The weapon check: level-cruise altitude, launch altitudes against the altitudes the weapon's own
// propulsion reaches (asked of a temporary unit built from the class), and weapons without propulsion.
#include <limits>

#include "Arena/Components/Weapon.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexTypes.h"
#include "editor/database/SanityChecks.h"

namespace {

// The weapon record holds its type as a plain number, so the enum values are converted once here
// for the comparisons below.
constexpr std::uint32_t kMissile = static_cast<std::uint32_t>(WeaponType::Missile);
constexpr std::uint32_t kTorpedo = static_cast<std::uint32_t>(WeaponType::Torpedo);
constexpr std::uint32_t kDecoy = static_cast<std::uint32_t>(WeaponType::Decoy);

}  // namespace

// A weapon with propulsion is tested against the altitudes that propulsion reaches; one without is
// tested by type. The two paths exclude each other through the return at the end of the first.
SanityCheckResult CheckWeapons()
{
    sanity::Report report;
    if (!WeaponAnnex) return report.Write(kWeaponCheckFile);

    WeaponAnnex->ForEach([&](const AnnexWeapon& w) {
        const std::string text = w.modelNumber + " " + w.name;
        const std::string head = "Error : Weapon " + text;
        if ((w.weaponFlags & kWeaponLevelCruise) && w.cruiseAltitude_10m == 0)
            report.Add(head + " has the Level Cruise Weapon Flag set but has no Cruise Altitude specified");

        if (!w.propulsion.empty()) {
            // The limits start at impossible extremes, so a value that GetPerformanceRange leaves
            // untouched shows that no usable cruise setting was found.
            double low = std::numeric_limits<double>::max();
            double high = std::numeric_limits<double>::lowest();
            {
                // The inner block destroys the temporary unit as soon as its range has been read.
                const Weapon unit(w.id, 0);
                unit.GetPerformanceRange(1, low, high);
            }
            if (low == std::numeric_limits<double>::max() || high == std::numeric_limits<double>::lowest())
                report.Add(head + " has a propulsion system without valid cruise settings!");
            // Launch altitudes are stored in tens of metres, hence the factor 10: a stored 3 means
            // 30 and is reported when the propulsion starts at 50. Missiles with a minimum below 0
            // are exempt.
            if (w.minLaunchAltitude_10m * 10 < low && !(w.weaponType == kMissile && w.minLaunchAltitude_10m < 0))
                report.Add(head + " has a min launch altitude lower than its propulsion system's min altitude");
            // Torpedoes with a maximum above 0 are exempt, so one stored as 30, or 300 metres,
            // passes even if its propulsion only works below the surface.
            if (w.maxLaunchAltitude_10m * 10 > high && !(w.weaponType == kTorpedo && w.maxLaunchAltitude_10m > 0))
                report.Add(head + " has a max launch altitude greater than its propulsion system's max altitude");
            return;
        }

        if (w.weaponType == kMissile || w.weaponType == kTorpedo) {
            report.Add(head + " has no propulsion system");
        } else if (w.weaponType == kDecoy) {
            // With all three ratings at 0 the decoy is taken to be one that needs propulsion. Any
            // nonzero rating makes it a countermeasure decoy, whose ratings must lie within 0 to
            // 100.
            if (w.surfaceHitNear_pct == 0 && w.airToAirNear == 0 && w.airToAirFar == 0)
                report.Add("Error : Distraction Decoy " + text + " has no propulsion system");
            const std::string decoy = "Error : Countermeasure Decoy " + text;
            if (w.surfaceHitNear_pct > 100)
                report.Add(decoy + " has an invalid Acoustic Rating (Surface Near Ph field) : " + std::to_string(w.surfaceHitNear_pct));
            if (w.airToAirNear < 0 || w.airToAirNear > 100)
                report.Add(decoy + " has an invalid EM Rating (ATA Near field) : " + std::to_string(w.airToAirNear));
            if (w.airToAirFar < 0 || w.airToAirFar > 100)
                report.Add(decoy + " has an invalid IR Rating (ATA Far field) : " + std::to_string(w.airToAirFar));
        }
    });
    return report.Write(kWeaponCheckFile);
}
