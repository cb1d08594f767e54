// The magazine and mount checks: one walk over either list, told apart by a table of differences.
#include <tuple>

#include "annex/AnnexLists.h"
#include "editor/database/SanityChecks.h"

namespace {

// Chooses the list, the texts, the report file, the users and the compared fields in
// CheckMountList.
enum class Which { Magazines, Mounts };

// Message pieces that differ between the two checks. Prefixes come before the Tag text and end in
// a space; upperWarning is for the capacity warning, warning for unused and duplicate entries.
struct Texts {
    const char* warning;
    const char* duplicate;
    const char* upperWarning;
    const char* overCapacity;
    const char* error;
};

constexpr Texts kMagazineTexts{"warning: Magazine ID: ", " is duplicated by Magazine ID:", "WARNING: Magazine ID: ",
                               " has a max capacity grater than the containing magazine", "ERROR: Magazine ID: "};
constexpr Texts kMountTexts{"warning: Mount ID: ", " is duplicated by Mount ID: ", "WARNING: Mount ID: ",
                            " has a max capacity grater than the containing mount", "ERROR: Mount ID: "};

// Load units of `count` weapons at `multiple` per unit (0 counts as 1), a remainder as one more unit.
std::uint32_t Units(std::uint32_t count, std::uint8_t multiple)
{
    const std::uint32_t m = multiple == 0 ? 1 : multiple;
    // Dividing first and adding the remainder's unit cannot wrap, as adding m - 1 to a large count
    // could. Ten weapons at 4 per unit give 2 + 1 = 3 units, and eight give 2.
    return count / m + (count % m ? 1 : 0);
}

// Id 12 named "Rail" with capacity 40 reads "12, Rail c40".
std::string Tag(const AnnexMount& r)
{
    return std::to_string(r.id) + ", " + r.name + " c" + std::to_string(r.capacity);
}

template <class T, class Ids>
void AddUsers(const AnnexList<T>* users, const AnnexList<AnnexMount>& list, sanity::IdSet& used, Ids ids)
{
    // A user list that is not loaded simply contributes no users, which is why CheckMountList does
    // not ask for these lists.
    if (!users) return;
    users->ForEach([&](const T& user) {
        for (std::uint16_t id : ids(user))
            if (list.Find(id)) used.Add(id);
    });
}

// Reduces mounts with their arcs to bare ids, so that AddUsers can treat them like magazine ids.
std::vector<std::uint16_t> MountIds(const AnnexArcList& arcs)
{
    std::vector<std::uint16_t> ids;
    ids.reserve(arcs.size());
    for (const auto& a : arcs) ids.push_back(a.id);
    return ids;
}

SanityCheckResult CheckMountList(Which which)
{
    const bool magazines = which == Which::Magazines;
    const Texts& t = magazines ? kMagazineTexts : kMountTexts;
    const char* file = magazines ? kMagazineCheckFile : kMountCheckFile;
    const AnnexList<AnnexMount>* list = magazines ? MagazineAnnex : MountAnnex;
    sanity::Report report;
    // Only the list itself and the two weapon lists are required; without them the report is
    // written with no findings.
    if (!list || !WeaponRecAnnex || !WeaponAnnex) return report.Write(file);

    sanity::IdSet used;
    // Planes are consulted for mounts only, so a magazine counts as used through facilities, ships
    // and submarines.
    if (magazines) {
        AnnexList<AnnexMount>& l = *MagazineAnnex;
        AddUsers(FacilityAnnex, l, used, [](const AnnexFacility& r) { return r.magazines; });
        AddUsers(ShipAnnex, l, used, [](const AnnexShip& r) { return r.magazines; });
        AddUsers(SubAnnex, l, used, [](const AnnexSub& r) { return r.magazines; });
    } else {
        AnnexList<AnnexMount>& l = *MountAnnex;
        AddUsers(FacilityAnnex, l, used, [](const AnnexFacility& r) { return MountIds(r.mounts); });
        AddUsers(ShipAnnex, l, used, [](const AnnexShip& r) { return MountIds(r.mounts); });
        AddUsers(SubAnnex, l, used, [](const AnnexSub& r) { return MountIds(r.mounts); });
        AddUsers(PlaneAnnex, l, used, [](const AnnexPlane& r) { return MountIds(r.mounts); });
    }

    // Magazines compare no armour and no sensors.
    const sanity::DuplicateGroups<AnnexMount> duplicates(*list, [magazines](const AnnexMount& m) {
        // For magazines both fields are replaced by constants, which makes them equal in every key
        // without needing a second key type.
        return std::make_tuple(m.capacity, m.rateOfFire, magazines ? 0u : m.armor, m.mountFlags, m.weaponRecs,
                               magazines ? AnnexIdList{} : m.sensors);
    });

    list->ForEach([&](const AnnexMount& r) {
        const std::string tag = Tag(r);
        if (!used.Has(r.id)) report.Add(t.warning + tag + " is not used on any platforms ");
        duplicates.ForEachLater(r, [&](const AnnexMount& s) { report.Add(t.warning + tag + t.duplicate + Tag(s)); });
        // 64 bits wide, so that adding up many 32-bit unit counts cannot wrap and slip under the
        // capacity.
        std::uint64_t total = 0;
        for (std::size_t i = 0; i < r.weaponRecs.size(); ++i) {
            const WeaponRec* rec = WeaponRecAnnex->Find(r.weaponRecs[i]);
            if (!rec) {
                report.Add(t.error + tag + " has an invalid weapon record id# " + std::to_string(r.weaponRecs[i]));
                continue;
            }
            // Added before the weapon is looked up, so a record with an unknown weapon still takes
            // up space. A record with an invalid id adds nothing.
            total += Units(rec->count, rec->loadSize);
            const AnnexWeapon* weapon = WeaponAnnex->Find(rec->weaponId);
            const std::string weaponText =
                weapon ? weapon->modelNumber + " " + weapon->name : "Unknown weapon: ID " + std::to_string(rec->weaponId);
            // Each record's maximum is tested alone against the whole capacity: at most 10 weapons
            // at 2 per unit need 5 units, which is too many for a capacity of 4.
            if (Units(rec->maxCount, rec->loadSize) > r.capacity)
                report.Add(t.upperWarning + tag + ", weapon record " + std::to_string(rec->count) + " / " +
                           std::to_string(rec->maxCount) + " x " + weaponText + t.overCapacity);
            // The capacity warning above can name an unknown weapon by its id, but the search for
            // repeats needs a resolved one.
            if (!weapon) continue;
            for (std::size_t j = i + 1; j < r.weaponRecs.size(); ++j) {
                const WeaponRec* later = WeaponRecAnnex->Find(r.weaponRecs[j]);
                if (later && later->weaponId == rec->weaponId)
                    report.Add(t.error + tag + " has multiple weapon records for " + weaponText);
            }
        }
        // The sum covers present counts, not maximums, and a full container passes. With capacity
        // 10, records needing 3 and 8 units make 11 and are reported.
        if (total > r.capacity) report.Add(t.error + tag + " has more weapons present that its capacity allows!");
    });
    return report.Write(file);
}

}  // namespace

SanityCheckResult CheckMagazines() { return CheckMountList(Which::Magazines); }
SanityCheckResult CheckMounts() { return CheckMountList(Which::Mounts); }
