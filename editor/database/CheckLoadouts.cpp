// The loadout check: loadouts no plane lists, equal loadouts, and their weapon records.
#include <tuple>

#include "annex/AnnexLists.h"
#include "editor/database/SanityChecks.h"

SanityCheckResult CheckLoadouts()
{
    sanity::Report report;
    // With one of the four lists missing nothing can be resolved, so the report is written without
    // findings.
    if (!LoadoutAnnex || !PlaneAnnex || !WeaponRecAnnex || !WeaponAnnex) return report.Write(kLoadoutCheckFile);

    sanity::IdSet used;
    PlaneAnnex->ForEach([&](const AnnexPlane& plane) {
        // Ids that no loadout has are passed over here, so the set holds existing loadouts only.
        for (const auto& l : plane.loadouts)
            if (LoadoutAnnex->Find(l.id)) used.Add(l.id);
    });

    // The key leaves out id and name, so loadouts that differ only in these count as equal.
    const sanity::DuplicateGroups<AnnexLoadout> duplicates(*LoadoutAnnex, [](const AnnexLoadout& l) {
        return std::make_tuple(l.capacity, l.rateOfFire, l.loadoutFlags, l.weaponRecs, l.sensors, l.readyTime_min);
    });

    LoadoutAnnex->ForEach([&](const AnnexLoadout& l) {
        const std::string head = l.name + " " + std::to_string(l.id);
        if (!used.Has(l.id)) report.Add("warning: Loadout " + head + " is not used on any platforms ");
        duplicates.ForEachLater(l, [&](const AnnexLoadout& s) {
            report.Add("warning: Loadout " + head + " is duplicated by " + s.name + " " + std::to_string(s.id));
        });
        for (std::size_t i = 0; i < l.weaponRecs.size(); ++i) {
            const WeaponRec* rec = WeaponRecAnnex->Find(l.weaponRecs[i]);
            if (!rec) {
                report.Add("ERROR: Loadout " + l.name + " has an invalid weapon record id# " + std::to_string(l.weaponRecs[i]));
                continue;
            }
            const AnnexWeapon* weapon = WeaponAnnex->Find(rec->weaponId);
            // A record whose weapon does not resolve adds no line here and takes no part in the
            // search for repeats.
            if (!weapon) continue;
            const std::string weaponText = weapon->modelNumber + " " + weapon->name;
            // The altitude is in units of 10 m, and only values below zero are reported; zero
            // passes.
            if (weapon->maxLaunchAltitude_10m < 0)
                report.Add("ERROR: Loadout " + l.name + " contains weapon " + weaponText + " # " + std::to_string(weapon->id) +
                           " with a max launch altitude of " + sanity::LaunchAltitude(weapon->maxLaunchAltitude_10m));
            // Starting at i + 1 compares each pair once. Two records of one weapon give one line,
            // and three give three lines: first with second, first with third, second with third.
            for (std::size_t j = i + 1; j < l.weaponRecs.size(); ++j) {
                const WeaponRec* later = WeaponRecAnnex->Find(l.weaponRecs[j]);
                if (later && later->weaponId == rec->weaponId)
                    report.Add("ERROR: Loadout " + l.name + " has multiple weapon records for " + weaponText);
            }
        }
    });
    return report.Write(kLoadoutCheckFile);
}
