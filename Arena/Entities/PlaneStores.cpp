// Plane: what its stores serve, the ordnance check, and dropping stores.
#include <algorithm>

#include "Arena/Components/MountLeast.h"
#include "Arena/Entities/Plane.h"
#include "Arena/Entities/WorldAccessors.h"
#include "MISSION/LandAircraftEvent.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexSensor.h"
#include "annex/AnnexWeapon.h"
#include "gameui/PlayerMessages.h"

namespace {

constexpr std::uint32_t kLoadOverride = 0x400000;  // weapon flag: aircraft load override
constexpr std::uint32_t kAirGun = 0x100000, kSurfaceGun = 0x200000;

bool AirCapable(const AnnexWeapon& w)
{
    return w.CanTarget(0x200C) || ((w.legalTargets & 0x10) && (w.airToAirNear != 0 || w.airToAirFar != 0));
}

}  // namespace

std::uint8_t Plane::GetStoresFill()
{
    Mount* m = FindLoadoutMount(*this);
    auto* stores = m ? MountStores(*m) : nullptr;
    if (!stores) return 0;
    std::uint32_t total = 0, loaded = 0;
    bool ferry = false;
    for (const MountLeast::Store& s : *stores) {
        const AnnexWeapon* w = FindAnnexWeapon(s.weaponId);
        if (!w) continue;
        const bool override = (w->weaponFlags & kLoadOverride) != 0;
        bool counts;
        if (w->weaponType == 1 || w->weaponType == 8) counts = AirCapable(*w) == override;
        else if (w->weaponType == 256) counts = false;
        else counts = !override;
        if (!counts) continue;
        if (w->weaponType == 1024) ferry = true;
        total += s.capacity;
        loaded += s.load;
    }
    if (total == 0) return 0;
    if (loaded >= total || ferry) return 100;
    return static_cast<std::uint8_t>(loaded * 100 / total);
}

namespace {

/// Loaded weapons of the aircraft's stores that can attack the target type.
std::uint32_t CountStores(Plane& p, std::uint32_t targetType)
{
    const bool gunOnly = (p.planeFlags & Plane::kGunOnly) != 0;
    std::uint32_t n = 0;
    for (Mount* m = p.mounts.First(); m; m = IDListOf<Mount>::Next(m)) {
        auto* stores = MountStores(*m);
        if (!stores) continue;
        for (const MountLeast::Store& s : *stores) {
            const AnnexWeapon* w = FindAnnexWeapon(s.weaponId);
            if (!w || !w->CanTarget(targetType)) continue;
            if (w->weaponType == 8 && targetType != 0x200C && !gunOnly) {
                const bool air = (targetType & 0x200C) != 0;
                if (!(w->weaponFlags & (air ? kAirGun : kSurfaceGun))) continue;
            }
            n += s.load;
        }
    }
    return n;
}

bool CarriesSonobuoys(Plane& p)
{
    for (Mount* m = p.mounts.First(); m; m = IDListOf<Mount>::Next(m))
        if (auto* stores = MountStores(*m))
            for (const MountLeast::Store& s : *stores)
                if (const AnnexWeapon* w = FindAnnexWeapon(s.weaponId); w && w->weaponType == 256 && s.load > 0)
                    return true;
    return false;
}

}  // namespace

void Plane::ClassifyOrdnance()
{
    const std::uint32_t a = CountStores(*this, 0x3E0), b = CountStores(*this, 0x11), c = CountStores(*this, 0x2),
                        d = CountStores(*this, 0x200C);
    std::uint32_t cls;
    if (std::max({a, b, c}) < d) cls = kClassAir;
    else if (std::max(a, b) < c) cls = kClassSub;
    else if (a < b) cls = kClassSurface;
    else cls = a > 0 ? kClassLand : 0;
    if (CarriesSonobuoys(*this)) cls |= kClassSonobuoy;
    ordnanceClasses = cls;
}

void Plane::RequestOrdnanceCheck()
{
    if (ordnanceClasses == 0) ClassifyOrdnance();
    ordnanceClasses = (ordnanceClasses & ~kCheckDone) | kCheckRequested;
}

void Plane::CheckOrdnance()
{
    if (!(ordnanceClasses & kCheckRequested)) return;
    ordnanceClasses = ordnanceClasses & ~kCheckRequested;
    if (ordnanceClasses & kCheckDone) return;
    const bool recount = (ordnanceClasses & 0x3F) == 0;
    const bool gunOnly = (planeFlags & kGunOnly) != 0;
    std::uint32_t exhausted = 0x3F, seen = 0;
    std::uint32_t airCapacity = 0, airLoaded = 0;
    std::uint32_t lowRange = 0xFFFFFFFF, highRange = 0, highLoaded = 0;
    for (Mount* m = mounts.First(); m; m = IDListOf<Mount>::Next(m)) {
        auto* stores = MountStores(*m);
        if (!stores) continue;
        for (const MountLeast::Store& s : *stores) {
            const AnnexWeapon* w = FindAnnexWeapon(s.weaponId);
            if (!w || (s.load == 0 && !recount)) continue;
            const std::uint32_t targets = w->weaponType == 2048 ? 0x10 : w->legalTargets;
            std::uint32_t marks = 0;
            const std::uint32_t kind = w->weaponType;
            if (kind == 1 && (targets & 0x200C)) {
                marks |= kClassAir;
                if (targets & 0x2008) marks |= kClassMissile;
                if (!IsHelicopter()) {
                    airCapacity += s.capacity;
                    airLoaded += s.load;
                    lowRange = std::min(lowRange, w->maxLaunchRange_dnm);
                    highRange = std::max(highRange, w->maxLaunchRange_dnm);
                    if (s.load > 0) highLoaded = std::max(highLoaded, w->maxLaunchRange_dnm);
                }
            }
            if (kind == 1 || kind == 2 || kind == 4 || kind == 16 || kind == 32) {
                if (targets & 0x1) marks |= kClassSurface;
                if (targets & 0x2) marks |= kClassSub;
                if (targets & 0x3E0) marks |= kClassLand;
                if (targets & 0x10) {
                    if (w->surfaceHitNear_pct) marks |= kClassSurface | kClassLand;
                    if (w->airToAirNear) marks |= kClassAir;
                }
            } else if (kind == 8) {
                if ((targets & 0x200C) && ((w->weaponFlags & kAirGun) || gunOnly)) marks |= kClassAir;
                if ((targets & (0x1 | 0x3E0)) && ((w->weaponFlags & kSurfaceGun) || gunOnly))
                    marks |= kClassSurface | kClassLand;
            } else if (kind == 256) {
                marks |= kClassSonobuoy;
            }
            seen |= marks;
            if (s.load > 0) exhausted &= ~marks;
        }
    }
    if (recount) ordnanceClasses = seen;
    if ((ordnanceClasses & kClassAir) && !IsHelicopter() && airCapacity > 0) {
        if (airLoaded <= airCapacity / 4 || (highLoaded < highRange && highLoaded <= lowRange)) exhausted |= kClassAir;
    }
    if (ordnanceClasses & kClassSonobuoy) {
        bool sonar = false;
        for (Sensor* s = sensors.First(); s; s = IDListOf<Sensor>::Next(s))
            if (s->GetSensorType() == 4 || s->GetSensorType() == 5) sonar = true;
        exhausted = sonar ? 0 : (exhausted & kClassSonobuoy);
    }
    if (!(exhausted & ordnanceClasses)) return;
    if (GetId() != 0 && FindUnit(GetId()) == this)
        ShowStaffAlert(std::string(dataBlockLabel) + " " + name + " is out of ordnance and returning to base", networkId,
                       sideId, 80, 32, 'P');
    auto* land = new LandAircraftEvent;
    land->SetUnitId(GetId());
    land->SetHost(homeBaseId);
    ScheduleEvent(land);
    ordnanceClasses = kCheckDone;
}

void Plane::AbortMission()
{
    auto* land = new LandAircraftEvent;
    land->SetUnitId(GetId());
    land->SetHost(homeBaseId);
    ScheduleEvent(land);
    ShowUnitMessage("Unit " + std::to_string(GetId()) + " - " + name + " aborting mission and returning to base", sideId,
                    networkId, 32);
}

std::uint16_t Plane::JettisonStore(std::uint16_t weaponId, std::uint16_t count, std::string& text)
{
    Mount* m = FindLoadoutMount(*this);
    auto* stores = m ? MountStores(*m) : nullptr;
    if (!stores) return 0;
    auto it = std::find_if(stores->begin(), stores->end(), [weaponId](const MountLeast::Store& s) { return s.weaponId == weaponId; });
    if (it == stores->end()) return 0;
    const std::uint16_t n = std::min(count, it->load);
    if (n == 0) return 0;
    it->load = static_cast<std::uint16_t>(it->load - n);
    const AnnexWeapon* w = FindAnnexWeapon(weaponId);
    if (!w) {
        text += std::to_string(n) + " unknown weapons jettisoned\n";
        RequestOrdnanceCheck();
        return n;
    }
    text += std::to_string(n);
    if (!w->modelNumber.empty()) text += " " + w->modelNumber;
    if (!w->name.empty()) text += " " + w->name;
    switch (w->weaponType) {
    case 128:
        for (const AnnexArcEntry& e : w->sensors) {
            std::uint16_t left = n;
            const AnnexSensor* rec = FindAnnexSensor(e.id);
            for (Sensor* s = sensors.First(); s && left; s = IDListOf<Sensor>::Next(s))
                if (rec && s->GetSensorType() == rec->sensorType && s->state != 7) {
                    s->SetState(7);
                    --left;
                }
        }
        break;
    case 8192:
        planeFlags = planeFlags & ~kCentrelineDrogue;
        [[fallthrough]];
    case 512:
    case 1024: {
        std::uint64_t lost = 0;
        for (std::uint16_t fid : w->fuelStorage) {
            const FuelStorage model(fid);
            std::uint16_t left = n;
            // Tanks come last in the list: drop the last matching ones first.
            for (FuelStorage* s = fuelStorages.Last(); s && left;) {
                FuelStorage* before = s->Prev();
                if (s->fuelKind == model.fuelKind && s->capacity == model.capacity) {
                    const std::uint32_t held = s->amount;
                    fuelStorages.Remove(s);
                    delete s;
                    const std::int32_t taken = held ? AddFuel(static_cast<std::int32_t>(held), model.fuelKind) : 0;
                    lost += held - static_cast<std::uint32_t>(std::max(0, std::min<std::int32_t>(taken, static_cast<std::int32_t>(held))));
                    --left;
                }
                s = before;
            }
        }
        text += ", w/" + std::to_string(lost) + "kg fuel";
        fuelFiguresStale = true;
        break;
    }
    default: break;
    }
    text += "\n";
    RequestOrdnanceCheck();
    return n;
}

void Plane::JettisonAllStores()
{
    Mount* m = FindLoadoutMount(*this);
    auto* stores = m ? MountStores(*m) : nullptr;
    if (!stores) return;
    std::string text = "Unit " + std::to_string(GetId()) + " - " + name + " jettisoning all load items\n";
    bool dropped = false;
    const std::vector<MountLeast::Store> copy = *stores;
    for (const MountLeast::Store& s : copy) {
        const AnnexWeapon* w = FindAnnexWeapon(s.weaponId);
        if (!w || s.load == 0 || w->weaponType == 256) continue;
        text += " ";
        dropped |= JettisonStore(s.weaponId, s.load, text) > 0;
    }
    if (dropped) ShowStaffAlert(text, networkId, sideId, 80, 32, 'P');
}

void Plane::JettisonExcessStores()
{
    if (!planeRecord || planeRecord->loadedAirToAir_10ths >= planeRecord->unloadedAirToAir_10ths) return;
    Mount* m = FindLoadoutMount(*this);
    auto* stores = m ? MountStores(*m) : nullptr;
    if (!stores || stores->empty()) return;
    std::int64_t total = 0, loaded = 0;
    for (const MountLeast::Store& s : *stores) {
        const AnnexWeapon* w = FindAnnexWeapon(s.weaponId);
        if (w && w->weaponType == 1024) return;
        total += s.capacity;
        loaded += s.load;
    }
    std::int64_t excess = loaded - total * 34 / 100;
    if (excess <= 0) return;
    std::string text = "Unit " + std::to_string(GetId()) + " - " + name + " jettisoning load items exceeding light load limit\n";
    bool dropped = false;
    for (int pass = 0; pass < 5 && excess > 0; ++pass) {
        const std::vector<MountLeast::Store> copy = *stores;
        for (const MountLeast::Store& s : copy) {
            if (excess <= 0) break;
            const AnnexWeapon* w = FindAnnexWeapon(s.weaponId);
            if (!w || s.load == 0) continue;
            const std::uint32_t k = w->weaponType;
            const bool override = (w->weaponFlags & kLoadOverride) != 0;
            bool pick = false;
            std::int64_t n = std::min<std::int64_t>(s.load, excess);
            switch (pass) {
            case 0: pick = k != 1 && k != 8 && k != 16 && k != 128 && k != 256 && k != 512 && !override; break;
            case 1: pick = ((k == 1 || k == 8) && AirCapable(*w) == override) || (k == 16 && !override); break;
            case 2:
                pick = k == 512 && !override;
                if (n % 2) --n;
                break;
            case 3: pick = k == 512 && !override; break;
            case 4: pick = k == 128 && !override; break;
            }
            if (!pick || n <= 0) continue;
            text += " ";
            const std::uint16_t d = JettisonStore(s.weaponId, static_cast<std::uint16_t>(n), text);
            excess -= d;
            dropped |= d > 0;
        }
    }
    if (dropped) ShowStaffAlert(text, networkId, sideId, 80, 32, 'P');
}
