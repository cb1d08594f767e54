#include "MISSION/AircraftLoadouts.h"

#include <algorithm>

#include "Arena/Components/WeaponStores.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Session.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexLoadout.h"
#include "annex/AnnexPlane.h"
#include "annex/WeaponRec.h"

namespace {
bool ClassHasLoadout(const AnnexPlane& rec, std::uint16_t loadoutId)
{
    return std::any_of(rec.loadouts.begin(), rec.loadouts.end(), [&](const LoadoutRange& l) { return l.id == loadoutId; });
}

bool HostCanArm(const AnnexLoadout& lo, Unit* host)
{
    const Session* s = CurrentSession();
    if (!s || !s->aircraftLogistics || !host) return true;
    const WeaponStoreList stores = CollectWeaponStores({host->GetId()});
    const std::uint16_t hostId = host->GetId();
    return lo.CountAvailableLoads([&](std::uint16_t weaponId) { return CountAllocatedWeapons(stores, hostId, weaponId); }) >= 1;
}

std::uint32_t Worth(const AnnexLoadout& lo, std::uint32_t mask)
{
    std::uint32_t sum = 0;
    for (auto recId : lo.weaponRecs)
        if (const WeaponRec* w = FindWeaponRec(recId)) sum += w->GetLiveEffectiveCount(mask, true);
    return sum;
}
}  // namespace

bool CheckLoadoutAvailable(std::uint16_t loadoutId, std::uint16_t classId, Unit* host)
{
    const AnnexPlane* rec = FindAnnexPlane(classId);
    const AnnexLoadout* lo = LoadoutAnnex ? LoadoutAnnex->Find(loadoutId) : nullptr;
    return rec && lo && ClassHasLoadout(*rec, loadoutId) && HostCanArm(*lo, host);
}

std::uint16_t SelectBestLoadout(std::uint32_t targetMask, std::uint16_t classId, Unit* host)
{
    const AnnexPlane* rec = FindAnnexPlane(classId);
    if (!rec || !LoadoutAnnex) return 0;
    std::uint16_t best = 0;
    std::uint32_t bestWorth = 0;
    for (const LoadoutRange& l : rec->loadouts) {
        const AnnexLoadout* lo = LoadoutAnnex->Find(l.id);
        if (!lo) continue;
        // The mask 0 (an AEW station) asks for a loadout whatever it carries.
        const std::uint32_t worth = targetMask == 0 ? 1 : Worth(*lo, targetMask);
        if (worth > bestWorth && HostCanArm(*lo, host)) {
            best = l.id;
            bestWorth = worth;
        }
    }
    return best;
}
