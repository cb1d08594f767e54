/*
 * Answers how far a host can arm a class with a loadout, and which of the class's loadouts suits a
 * target mask best. Both public questions start from the class record and the session's logistics
 * switch. With the switch on, the host's weapon stores are collected and the loadout counts its
 * loads against them. The choice then ranks what is left by ScoreLoadout, which looks at no stores
 * itself.
 */
#include "MISSION/AircraftLoadouts.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "Arena/Components/WeaponStores.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Session.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexLoadout.h"
#include "annex/AnnexPlane.h"
#include "annex/AnnexWeapon.h"
#include "annex/WeaponRec.h"

namespace {
constexpr std::uint32_t kGun = 8;

bool LogisticsOn()
{
    const Session* s = CurrentSession();
    return s && s->aircraftLogistics;
}

bool ClassHasLoadout(const AnnexPlane& rec, std::uint16_t loadoutId)
{
    return std::any_of(rec.loadouts.begin(), rec.loadouts.end(), [&](const LoadoutRange& l) { return l.id == loadoutId; });
}

std::uint16_t LoadsFrom(const AnnexLoadout& lo, const WeaponStoreList& stores, std::uint16_t hostId)
{
    return lo.CountAvailableLoads([&](std::uint16_t weaponId) { return CountAllocatedWeapons(stores, hostId, weaponId); });
}
}  // namespace

std::int16_t CheckLoadoutAvailable(std::uint16_t loadoutId, std::uint16_t classId, Unit* host)
{
    const AnnexPlane* rec = FindAnnexPlane(classId);
    if (!rec || !ClassHasLoadout(*rec, loadoutId)) return 0;
    // Tested before the host, so a null host still gives -1 when logistics is off or no session
    // exists.
    if (!LogisticsOn()) return -1;
    const AnnexLoadout* lo = LoadoutAnnex ? LoadoutAnnex->Find(loadoutId) : nullptr;
    if (!host || !lo) return 0;
    const WeaponStoreList stores = CollectWeaponStores({host->GetId()});
    // Capped at 32767: a plain cast would make 40000 loads negative, and 65535 would read as -1,
    // unlimited.
    return static_cast<std::int16_t>(std::min<std::uint32_t>(LoadsFrom(*lo, stores, host->GetId()), std::numeric_limits<std::int16_t>::max()));
}

std::uint32_t ScoreLoadout(std::uint16_t loadoutId, std::uint32_t targetMask)
{
    const AnnexLoadout* lo = LoadoutAnnex ? LoadoutAnnex->Find(loadoutId) : nullptr;
    if (!lo) return 0;
    std::uint32_t score = 0;
    for (auto recId : lo->weaponRecs) {
        const WeaponRec* w = FindWeaponRec(recId);
        const AnnexWeapon* weapon = w ? FindAnnexWeapon(w->weaponId) : nullptr;
        if (!weapon || w->count == 0 || !weapon->CanTarget(targetMask)) continue;
        const std::uint32_t rating = weapon->GetTargetRating(targetMask);
        const std::uint32_t term = weapon->weaponType == kGun ? rating : rating * w->count;
        // A rating of 700 with a count of 100 gives 70000, which adds just 4464 after the cut.
        score += static_cast<std::uint16_t>(term);
    }
    return score;
}

std::uint16_t SelectBestLoadout(std::uint32_t targetMask, std::uint16_t classId, Unit* host)
{
    const AnnexPlane* rec = FindAnnexPlane(classId);
    if (!rec || !host || !LoadoutAnnex) return 0;
    const bool logistics = LogisticsOn();
    std::optional<WeaponStoreList> stores;
    // Collected once for the whole loop; the optional is read below under the same flag that fills
    // it.
    if (logistics) stores = CollectWeaponStores({host->GetId()});
    std::uint16_t best = 0;
    std::uint32_t bestScore = 0;
    for (const LoadoutRange& l : rec->loadouts) {
        const AnnexLoadout* lo = LoadoutAnnex->Find(l.id);
        if (!lo || static_cast<std::int32_t>(lo->targetTypes & targetMask) <= 0 || lo->weaponRecs.empty()) continue;
        if (logistics && LoadsFrom(*lo, *stores, host->GetId()) == 0) continue;
        const std::uint32_t score = ScoreLoadout(l.id, targetMask);
        // The strict comparison keeps the first of equals and stops a zero score from being
        // chosen.
        if (score > bestScore) {
            best = l.id;
            bestScore = score;
        }
    }
    return best;
}
