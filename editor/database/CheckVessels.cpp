// The ship and submarine checks: one walk over either list, told apart by a table of differences.
// Unresolved weapon records and weapons inside mounts and magazines are left to the mount and
// magazine checks.
#include <set>

#include "annex/AnnexLists.h"
#include "annex/AnnexTypes.h"
#include "editor/database/SanityChecks.h"

namespace {

// Holds what differs between the two vessel checks, so CheckVessel can serve both. The heads end
// in a space or "# " because the title or id is appended directly to them.
struct VesselRules {
    const char* file;
    const char* classNumberHead;
    const char* classHead;
    bool submarine;  ///< launch-altitude warnings at or above 0, every magazine, the magazine-less mount rule
};

constexpr VesselRules kShipRules{kShipCheckFile, "ERROR: Ship Class # ", "ERROR: Ship Class ", false};
constexpr VesselRules kSubRules{kSubmarineCheckFile, "ERROR: Submarine Class # ", "ERROR: Submarine Class ", true};

constexpr const char* kMinText = " which has a minimum launch altitude of ";
constexpr const char* kMaxText = " which has a maximum launch altitude of ";

std::string Title(const AnnexWeapon& w) { return w.modelNumber + " " + w.name; }

// Calls f(weapon) for each entry of the list whose record and weapon resolve.
template <class F>
void ForEachWeapon(const AnnexMount& m, F&& f)
{
    // An id that does not resolve is skipped without a message, and a weapon named by two records
    // is passed to f twice.
    for (std::uint16_t recId : m.weaponRecs) {
        const WeaponRec* rec = WeaponRecAnnex->Find(recId);
        if (!rec) continue;
        if (const AnnexWeapon* w = WeaponAnnex->Find(rec->weaponId)) f(*w);
    }
}

// Checks one vessel's names, then its mounts, then its magazines. The order matters: the magazine
// loop asks which weapons the mounts can fire, so `mounted` must be complete by then. All four
// annex lists must exist, which CheckVessels ensures.
template <class V>
void CheckVessel(const V& v, const std::vector<std::uint16_t>& mounts, const VesselRules& rules, sanity::Report& report)
{
    const std::string title = v.modelNumber + " " + v.name;
    if (v.modelNumber.empty() && v.name.empty())
        report.Add(rules.classNumberHead + std::to_string(v.id) + " missing model number and name");
    if (v.typeCode[0] == '\0') report.Add(rules.classHead + title + " # " + std::to_string(v.id) + " missing subtype code");

    // The launch-altitude rules; `what` is " has mounts for weapon " or " has magazines for weapon ".
    auto altitudes = [&](const AnnexWeapon& w, const char* what) {
        const std::string line = title + what + Title(w);
        if (rules.submarine) {
            // A submarine weapon is expected to launch from below 0, so a minimum of 0 already
            // gives a warning while -1 does not. The maximum is not looked at.
            if (w.minLaunchAltitude_10m >= 0)
                report.Add("warning: " + line + kMinText + sanity::LaunchAltitude(w.minLaunchAltitude_10m));
            return;
        }
        // A ship weapon's launch range has to include 0. A range of 2 to 50 fails this test, -10
        // to -1 fails the next one, and -3 to 5 passes both.
        if (w.minLaunchAltitude_10m > 0)
            report.Add("ERROR: " + line + kMinText + sanity::LaunchAltitude(w.minLaunchAltitude_10m));
        if (w.maxLaunchAltitude_10m < 0)
            report.Add("ERROR: " + line + kMaxText + sanity::LaunchAltitude(w.maxLaunchAltitude_10m));
    };

    // Weapon ids, not record ids, are collected, so a mount and a magazine match even when they
    // reach the weapon through different records.
    std::set<std::uint16_t> mounted;
    for (std::uint16_t id : mounts) {
        const AnnexMount* m = MountAnnex->Find(id);
        if (!m) {
            report.Add(rules.classHead + title + " missing annex entry for mount # " + std::to_string(id));
            // A missing mount adds nothing to `mounted`, so a magazine weapon that only this mount
            // could fire is also reported as having no mount.
            continue;
        }
        ForEachWeapon(*m, [&](const AnnexWeapon& w) {
            mounted.insert(w.id);
            altitudes(w, " has mounts for weapon ");
        });
    }

    std::set<std::uint16_t> inMagazines;
    for (std::uint16_t id : v.magazines) {
        const AnnexMount* m = MagazineAnnex->Find(id);
        if (!m) {
            report.Add(rules.classHead + title + " Missing annex entry for magazine # " + std::to_string(id));
            continue;
        }
        // Aviation magazines on ships are left out, so the weapons stored there need no mount and
        // get no altitude check.
        if (!rules.submarine && (m->mountFlags & kMountAviation)) continue;
        ForEachWeapon(*m, [&](const AnnexWeapon& w) {
            const std::string noMount = title + " has magazines for weapon " + Title(w) + " but has no mounts which can fire it";
            const bool isMounted = mounted.count(w.id) != 0;
            // On a submarine a weapon without a mount is an error and its altitudes are still
            // checked. On a ship it is a warning and the altitude check is skipped.
            if (rules.submarine) {
                inMagazines.insert(w.id);
                if (!isMounted) report.Add("ERROR: " + noMount);
                altitudes(w, " has magazines for weapon ");
            } else if (!isMounted) {
                report.Add("warning: " + noMount);
            } else {
                altitudes(w, " has magazines for weapon ");
            }
        });
    }

    if (!rules.submarine) return;
    // The reverse test, for submarines only: a weapon that can be fired but is in no magazine. The
    // set yields each weapon once, however many mounts carry it.
    for (std::uint16_t id : mounted) {
        if (inMagazines.count(id)) continue;
        if (const AnnexWeapon* w = WeaponAnnex->Find(id))
            report.Add("warning: " + title + " has mounts for weapon " + Title(*w) + " but has no magazines that carry it");
    }
}

// Reduces the arcs to plain mount ids so CheckVessel does not depend on the arc type. Order and
// repeated ids are kept.
std::vector<std::uint16_t> MountIds(const AnnexArcList& arcs)
{
    std::vector<std::uint16_t> ids;
    ids.reserve(arcs.size());
    for (const auto& a : arcs) ids.push_back(a.id);
    return ids;
}

// Needs the vessel list and all four lists that CheckVessel looks things up in. If one is missing
// no vessel is checked, but the report is still written.
template <class V>
SanityCheckResult CheckVessels(const AnnexList<V>* list, const VesselRules& rules)
{
    sanity::Report report;
    if (list && MountAnnex && MagazineAnnex && WeaponRecAnnex && WeaponAnnex)
        list->ForEach([&](const V& v) { CheckVessel(v, MountIds(v.mounts), rules, report); });
    return report.Write(rules.file);
}

}  // namespace

SanityCheckResult CheckShips() { return CheckVessels(ShipAnnex, kShipRules); }
SanityCheckResult CheckSubmarines() { return CheckVessels(SubAnnex, kSubRules); }
