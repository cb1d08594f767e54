// Unit's attack operations: choosing stores (sonobuoys), firing pending attacks, point defence, the
// engagement bookkeeping with the network and the altitude band a unit can attack in.
#include <climits>

#include "Arena/Entities/Unit.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexSensor.h"
#include "annex/AnnexTypes.h"
#include "annex/AnnexWeapon.h"

namespace {
/// A sonobuoy's sensor level: the last sensor the weapon lists decides.
int SonobuoyLevel(const AnnexWeapon& w, std::uint32_t mode)
{
    int level = 0;
    for (const AnnexArcEntry& e : w.sensors) {
        const AnnexSensor* s = FindAnnexSensor(e.id);
        const std::uint32_t kind = s ? s->sensorType : 0;
        if (kind == static_cast<std::uint32_t>(SensorType::ActivePassiveSonar)) level = 2;
        else if (kind == static_cast<std::uint32_t>(SensorType::ActiveOnlySonar)) level = (mode & 0x2) ? 2 : 15;
        else level = 0;
        if (s && (s->searchType & 0x20)) ++level;
    }
    return level;
}
}  // namespace

std::uint16_t Unit::FindSonobuoy(std::uint32_t mode, Unit** unit, Mount** mount, Mount::WeaponEntry** entry)
{
    const bool mostCapable = (mode & 0x20) != 0;
    const int least = static_cast<int>(mode & 0xF);
    int bestLevel = static_cast<int>(mode & 0xE) | 1;
    std::int64_t bestCount = mostCapable ? INT_MAX : INT_MIN;
    Mount* bestMount = nullptr;
    Mount::WeaponEntry* best = nullptr;
    for (Mount* m = mounts.First(); m; m = IDListOf<Mount>::Next(m)) {
        for (Mount::WeaponEntry& e : m->weapons) {
            if (e.count == 0) continue;
            const AnnexWeapon* w = FindAnnexWeapon(e.weaponId);
            if (!w || w->weaponType != static_cast<std::uint32_t>(WeaponType::Sonobuoy)) continue;
            const int level = SonobuoyLevel(*w, mode);
            if (level < least) continue;
            bool wins;
            if (mostCapable) {
                if ((static_cast<std::uint32_t>(level) ^ mode) & 0x2) continue;
                wins = level > bestLevel || (level == bestLevel && e.count < bestCount);
            } else {
                wins = level < bestLevel || (level == bestLevel && e.count > bestCount);
            }
            if (!wins) continue;
            bestLevel = level;
            bestCount = e.count;
            bestMount = m;
            best = &e;
        }
    }
    if (!best) return 0;
    if (unit) *unit = this;
    if (mount) *mount = bestMount;
    if (entry) *entry = best;
    return best->weaponId;
}
