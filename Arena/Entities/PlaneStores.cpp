// Plane: what its stores serve, the ordnance check, and dropping stores.
#include <algorithm>

#include "Arena/Entities/Plane.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Components/Weapon.h"
#include "Event/DropSonoBuoyEvent.h"
#include "MISSION/LandAircraftEvent.h"
#include "MISSION/OperationsManager.h"
#include "sensors/Network.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexPlane.h"
#include "annex/AnnexWeapon.h"
#include "gameui/Game2UI.h"

namespace {

constexpr std::uint32_t kLoadOverride = 0x400000;  // weapon flag: aircraft load override
constexpr std::uint32_t kAirGun = 0x100000, kSurfaceGun = 0x200000;

bool AirCapable(const AnnexWeapon& w)
{
    // Passes a weapon that can engage 0x200C targets, or one with target bit 0x10 and a nonzero
    // air-to-air value at either range.
    return w.CanTarget(0x200C) || ((w.legalTargets & 0x10) && (w.airToAirNear != 0 || w.airToAirFar != 0));
}

}  // namespace

std::uint8_t Plane::GetStoresFill()
{
    // Only the loadout mount is measured, and the result is a percentage of its capacity: 3 loaded
    // of 8 gives 37.
    Mount* m = LoadoutMount();
    if (!m) return 0;
    auto* stores = &m->weapons;
    std::uint32_t total = 0, loaded = 0;
    bool ferry = false;
    for (const Mount::WeaponEntry& s : *stores) {
        const AnnexWeapon* w = FindAnnexWeapon(s.weaponId);
        if (!w) continue;
        const bool override = (w->weaponFlags & kLoadOverride) != 0;
        bool counts;
        // For types 1 and 8 the override flag reverses the rule: an air-capable weapon counts only
        // with the flag, others only without it. The remaining types, apart from 256, count unless
        // flagged.
        if (w->weaponType == 1 || w->weaponType == 8) counts = AirCapable(*w) == override;
        else if (w->weaponType == 256) counts = false;
        else counts = !override;
        if (!counts) continue;
        // The mere presence of such an entry makes the load count as full, even when its own count
        // is zero.
        if (w->weaponType == 1024) ferry = true;
        total += s.maxCount;
        loaded += s.count;
    }
    if (total == 0) return 0;
    if (loaded >= total || ferry) return 100;
    return static_cast<std::uint8_t>(loaded * 100 / total);
}

namespace {

bool CarriesSonobuoys(Plane& p)
{
    // Searches every mount, not only the loadout mount, and ignores entries already used up.
    for (Mount* m = p.mounts.First(); m; m = IDListOf<Mount>::Next(m))
        for (const Mount::WeaponEntry& s : m->weapons)
                if (const AnnexWeapon* w = FindAnnexWeapon(s.weaponId); w && w->weaponType == 256 && s.count > 0)
                    return true;
    return false;
}

}  // namespace

void Plane::SetAttackRole(std::uint32_t role)
{
    // Replaces the roles and the done mark but keeps a pending check request; the caller's own
    // request bit is masked off, so a check cannot be started from here.
    ordnanceClasses = (ordnanceClasses & kCheckRequested) | (role & ~kCheckRequested);
}

std::uint32_t Plane::GetSubmarineSearchMeans(std::uint32_t targetClass) const
{
    if (targetClass != 2 && targetClass != 18) return Unit::GetSubmarineSearchMeans(targetClass);
    std::uint32_t means = 0;
    // Entries with nothing left are passed over, so the buoy bit disappears with the last buoy.
    for (const Mount* m = mounts.First(); m; m = IDListOf<Mount>::Next(m))
        for (const Mount::WeaponEntry& e : m->weapons)
            if (const AnnexWeapon* w = e.count ? FindAnnexWeapon(e.weaponId) : nullptr;
                w && w->weaponType == static_cast<std::uint32_t>(WeaponType::Sonobuoy))
                means |= 0x2;
    // An aircraft's own sonar is a dipping one.
    for (const Sensor* s = sensors.First(); s; s = IDListOfFileMgr<Sensor>::Next(s))
        if (s->IsSonar()) means |= 0x4;
    return means;
}

std::uint16_t Plane::CountWeapons(std::uint32_t targetType) const
{
    const bool gunOnly = (planeFlags & kGunOnly) != 0;
    std::uint32_t n = 0;
    for (const Mount* m = mounts.First(); m; m = IDListOf<Mount>::Next(m)) {
        for (const Mount::WeaponEntry& s : m->weapons) {
            const AnnexWeapon* w = FindAnnexWeapon(s.weaponId);
            if (!w || !w->CanTarget(targetType)) continue;
            // A type 8 weapon needs the matching gun flag as well as the target bit. The flag is
            // waived for a gun-only aircraft and when the full air mask 0x200C is asked for.
            if (w->weaponType == 8 && targetType != 0x200C && !gunOnly) {
                const bool air = (targetType & 0x200C) != 0;
                if (!(w->weaponFlags & (air ? kAirGun : kSurfaceGun))) continue;
            }
            n += s.count;
        }
    }
    // Held at 65535 so that a large sum does not wrap to a small count.
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(n, 0xFFFF));
}

void Plane::ClassifyOrdnance()
{
    const std::uint32_t a = CountWeapons(0x3E0), b = CountWeapons(0x11), c = CountWeapons(0x2), d = CountWeapons(0x200C);
    std::uint32_t cls;
    // Air and submarine roles need a strict lead; ties fall through to the later branches. With
    // land 2, surface 2, submarine 0 and air 2 no comparison holds, and the role is land. All
    // zeros give no role.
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
    // Only marks the work; CheckOrdnance does it later. Clearing the done mark lets an aircraft
    // that was already sent home be examined again.
    ordnanceClasses = (ordnanceClasses & ~kCheckDone) | kCheckRequested;
}

void Plane::ProcessPendingAttacks(std::vector<PendingAttack::AttackRec>& records)
{
    Unit::ProcessPendingAttacks(records);
    RequestOrdnanceCheck();
}

void Plane::CheckOrdnance()
{
    if (!(ordnanceClasses & kCheckRequested)) return;
    // The request is consumed before any early return, so one request leads to one examination.
    ordnanceClasses = ordnanceClasses & ~kCheckRequested;
    if (ordnanceClasses & kCheckDone) return;
    // The low six bits are the roles. If none is set they are rebuilt from all entries, including
    // empty ones, which still show the class they serve.
    const bool recount = (ordnanceClasses & 0x3F) == 0;
    const bool gunOnly = (planeFlags & kGunOnly) != 0;
    // Starts with all six classes exhausted; each entry that still holds something strikes out the
    // classes it serves.
    std::uint32_t exhausted = 0x3F, seen = 0;
    std::uint32_t airCapacity = 0, airLoaded = 0;
    std::uint32_t lowRange = 0xFFFFFFFF, highRange = 0, highLoaded = 0;
    for (Mount* m = mounts.First(); m; m = IDListOf<Mount>::Next(m)) {
        for (const Mount::WeaponEntry& s : m->weapons) {
            const AnnexWeapon* w = FindAnnexWeapon(s.weaponId);
            if (!w || (s.count == 0 && !recount)) continue;
            const std::uint32_t targets = w->weaponType == 2048 ? 0x10 : w->legalTargets;
            std::uint32_t marks = 0;
            const std::uint32_t kind = w->weaponType;
            if (kind == 1 && (targets & 0x200C)) {
                marks |= kClassAir;
                if (targets & 0x2008) marks |= kClassMissile;
                // Helicopters stay out of these totals and so are not subject to the low-stock
                // rule below.
                if (!IsHelicopter()) {
                    airCapacity += s.maxCount;
                    airLoaded += s.count;
                    lowRange = std::min(lowRange, w->maxLaunchRange_dnm);
                    highRange = std::max(highRange, w->maxLaunchRange_dnm);
                    if (s.count > 0) highLoaded = std::max(highLoaded, w->maxLaunchRange_dnm);
                }
            }
            // These kinds take their classes straight from the target bits; bit 0x10 counts only
            // where the matching hit value is nonzero.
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
            if (s.count > 0) exhausted &= ~marks;
        }
    }
    // The rebuilt roles must be in place before the tests below, which compare them with what is
    // exhausted.
    if (recount) ordnanceClasses = seen;
    if ((ordnanceClasses & kClassAir) && !IsHelicopter() && airCapacity > 0) {
        // Air stores count as exhausted before the last one is gone: with a capacity of 6 the
        // limit is 6 / 4 = 1, so one remaining weapon already sends the aircraft home.
        if (airLoaded <= airCapacity / 4 || (highLoaded < highRange && highLoaded <= lowRange)) exhausted |= kClassAir;
    }
    // A sonobuoy role decides alone: it lasts while the aircraft can still hear.
    if (ordnanceClasses & kClassSonobuoy) exhausted = CanStillHunt() ? 0 : kClassSonobuoy;
    // One exhausted role is enough to go on, even if stores for another role remain.
    if (!(exhausted & ordnanceClasses)) return;
    // The message is shown only for an aircraft registered in the world under its own id.
    if (GetId() != 0 && FindUnit(GetId()) == this)
        ShowStaffAlert(std::string(dataBlockLabel) + " " + name + " is out of ordnance and returning to base", networkId,
                       sideId, 80, 32, 'P');
    auto* land = new LandAircraftEvent;
    land->SetUnitId(GetId());
    land->SetHost(homeBaseId);
    ScheduleEvent(land);
    // Wipes the roles along with the request. Further calls do nothing until RequestOrdnanceCheck
    // clears the done mark, and the next examination then rebuilds the roles.
    ordnanceClasses = kCheckDone;
}

bool Plane::CanStillHunt()
{
    // A sensor of type 4 or 5 settles the question at once, whatever buoys are left.
    for (Sensor* s = sensors.First(); s; s = IDListOf<Sensor>::Next(s))
        if (s->GetSensorType() == 4 || s->GetSensorType() == 5) return true;
    // Buoys on board count only if a drop is already scheduled or the aircraft is listed in an
    // operation; otherwise the search goes on to buoys already dropped.
    if (CarriesSonobuoys(*this)) {
        if (FindDropSonobuoy(*this, 0, nullptr, nullptr, nullptr) != 0) return true;
        if (OperationsManager* ops = OperationsOfUnit(GetId()); ops && ops->FindUnitRec(GetId())) return true;
    }
    // Buoys already down and reporting to this aircraft over its network.
    Network* net = networkId ? FindNetwork(networkId) : nullptr;
    for (IDRec* m = net ? net->Members().First() : nullptr; m; m = IDRecList::Next(m)) {
        Unit* u = FindUnit(m->GetId());
        // The letter is tested before the cast because only units of class 'W' are Weapon objects.
        if (u && u->TypeLetter() == 'W' && u->networkLinkUnitId == GetId() &&
            static_cast<Weapon*>(u)->weaponType == weapon::kSonobuoy)
            return true;
    }
    return false;
}

void Plane::AbortMission()
{
    // Schedules the same landing as CheckOrdnance but looks at no stores and leaves the roles as
    // they are.
    auto* land = new LandAircraftEvent;
    land->SetUnitId(GetId());
    land->SetHost(homeBaseId);
    ScheduleEvent(land);
    ShowUnitMessage("Unit " + std::to_string(GetId()) + " - " + name + " aborting mission and returning to base", sideId,
                    networkId, 32);
}

std::uint16_t Plane::JettisonStore(std::uint16_t weaponId, std::uint16_t count, std::string& text)
{
    Mount* m = LoadoutMount();
    if (!m) return 0;
    auto* stores = &m->weapons;
    // Only the first entry with this id is used; a second entry of the same weapon is not drawn
    // on, even if the first holds too few.
    auto it = std::find_if(stores->begin(), stores->end(), [weaponId](const Mount::WeaponEntry& s) { return s.weaponId == weaponId; });
    if (it == stores->end()) return 0;
    // Limits the request to what is there, so the subtraction cannot wrap. The return value is the
    // number really dropped.
    const std::uint16_t n = std::min(count, it->count);
    if (n == 0) return 0;
    // An emptied entry stays in the list with count 0, so its maxCount still enters the fill
    // percentage.
    it->count = static_cast<std::uint16_t>(it->count - n);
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
        // The pod's own sensors go with it: those built from its records.
        for (const AnnexArcEntry& e : w->sensors) {
            // The allowance restarts for every sensor record: two pods with two records each can
            // take four sensors. Those already in state 7 are passed over, so a repeated drop
            // reaches the next one.
            std::uint16_t left = n;
            for (Sensor* s = sensors.First(); s && left; s = IDListOf<Sensor>::Next(s))
                if (s->annexId == e.id && s->GetSensorType() < 6 && s->state != 7) {
                    s->SetState(7);
                    --left;
                }
        }
        break;
    case 8192:
        // Clears the drogue flag, then falls through because this store can also have tanks to
        // remove.
        planeFlags = planeFlags & ~kCentrelineDrogue;
        [[fallthrough]];
    case 512:
    case 1024: {
        std::uint64_t lost = 0;
        for (std::uint16_t fid : w->fuelStorage) {
            // Built only to compare kind and capacity; it is not added to the aircraft.
            const FuelStorage model(fid);
            std::uint16_t left = n;
            // Tanks come last in the list: drop the last matching ones first.
            for (FuelStorage* s = fuelStorages.Last(); s && left;) {
                // The neighbour is fetched first, because `s` may be deleted before the loop moves
                // on.
                FuelStorage* before = s->Prev();
                if (s->fuelKind == model.fuelKind && s->capacity == model.capacity) {
                    const std::uint32_t held = s->amount;
                    fuelStorages.Remove(s);
                    delete s;
                    // The tank is out of the list before its fuel is offered to the rest, so the
                    // fuel cannot return to it. If 1000 was held and 300 finds room, 700 is
                    // reported lost; the clamp keeps that between 0 and the amount held.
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
    // Dropping stores may have used up a role, so an examination is requested here as well as on
    // the unknown-weapon path.
    RequestOrdnanceCheck();
    return n;
}

void Plane::JettisonAllStores()
{
    Mount* m = LoadoutMount();
    if (!m) return;
    auto* stores = &m->weapons;
    std::string text = "Unit " + std::to_string(GetId()) + " - " + name + " jettisoning all load items\n";
    bool dropped = false;
    // Walks a copy because JettisonStore lowers the counts in the live list.
    const std::vector<Mount::WeaponEntry> copy = *stores;
    for (const Mount::WeaponEntry& s : copy) {
        const AnnexWeapon* w = FindAnnexWeapon(s.weaponId);
        // Type 256 stores, the sonobuoys, stay on board.
        if (!w || s.count == 0 || w->weaponType == 256) continue;
        text += " ";
        dropped |= JettisonStore(s.weaponId, s.count, text) > 0;
    }
    if (dropped) ShowStaffAlert(text, networkId, sideId, 80, 32, 'P');
}

void Plane::JettisonExcessStores()
{
    // Dropping stores is worthwhile only where the record's unloaded air-to-air figure is better
    // than the loaded one.
    if (!planeRecord || planeRecord->loadedAirToAir_10ths >= planeRecord->unloadedAirToAir_10ths) return;
    Mount* m = LoadoutMount();
    if (!m || m->weapons.empty()) return;
    auto* stores = &m->weapons;
    std::int64_t total = 0, loaded = 0;
    for (const Mount::WeaponEntry& s : *stores) {
        const AnnexWeapon* w = FindAnnexWeapon(s.weaponId);
        // One entry of this type stops the whole routine before anything is dropped, even if it is
        // empty.
        if (w && w->weaponType == 1024) return;
        total += s.maxCount;
        loaded += s.count;
    }
    // The limit matches the 34 percent test in GetSpecialCategory, but every known or unknown
    // entry counts here. With 8 loaded of 10 the limit is 10 * 34 / 100 = 3, so 5 have to go.
    std::int64_t excess = loaded - total * 34 / 100;
    if (excess <= 0) return;
    std::string text = "Unit " + std::to_string(GetId()) + " - " + name + " jettisoning load items exceeding light load limit\n";
    bool dropped = false;
    // Each pass gives up a further group of stores and runs only while there is still an excess.
    for (int pass = 0; pass < 5 && excess > 0; ++pass) {
        // Copied anew for each pass so that the counts reflect what earlier passes dropped.
        const std::vector<Mount::WeaponEntry> copy = *stores;
        for (const Mount::WeaponEntry& s : copy) {
            if (excess <= 0) break;
            const AnnexWeapon* w = FindAnnexWeapon(s.weaponId);
            if (!w || s.count == 0) continue;
            const std::uint32_t k = w->weaponType;
            const bool override = (w->weaponFlags & kLoadOverride) != 0;
            bool pick = false;
            std::int64_t n = std::min<std::int64_t>(s.count, excess);
            switch (pass) {
            case 0: pick = k != 1 && k != 8 && k != 16 && k != 128 && k != 256 && k != 512 && !override; break;
            case 1: pick = ((k == 1 || k == 8) && AirCapable(*w) == override) || (k == 16 && !override); break;
            case 2:
                pick = k == 512 && !override;
                // Type 512 stores go in even numbers first: an excess of 3 drops 2 here, and the
                // next pass takes the remaining one.
                if (n % 2) --n;
                break;
            case 3: pick = k == 512 && !override; break;
            case 4: pick = k == 128 && !override; break;
            }
            if (!pick || n <= 0) continue;
            text += " ";
            const std::uint16_t d = JettisonStore(s.weaponId, static_cast<std::uint16_t>(n), text);
            // Subtracts what was really dropped, which can be less than was asked for.
            excess -= d;
            dropped |= d > 0;
        }
    }
    if (dropped) ShowStaffAlert(text, networkId, sideId, 80, 32, 'P');
}

std::uint32_t Plane::GetSizeClass() const
{
    // The lowest flag wins if several are set: 0x3000000 gives 2, not 4.
    if (planeFlags & 0x1000000) return 2;
    if (planeFlags & 0x2000000) return 4;
    if (planeFlags & 0x4000000) return 8;
    if (planeFlags & 0x8000000) return 16;
    return 0;
}

std::uint32_t Plane::GetFuelStateValue()
{
    const double factor = GetPowerFactor();
    // Avoids dividing by zero. Otherwise the result is the margin as a percentage of the power
    // factor: margin 3 and factor 2 give 150.
    if (factor == 0) return 0;
    return static_cast<std::uint32_t>(ReturnMargin() * 100.0 / factor);
}

std::uint8_t Plane::GetSpecialCategory()
{
    if (!planeRecord) return 10;
    // Exactly 34 percent still counts as a light load; the loaded figure applies from 35 upward.
    return GetStoresFill() > 34 ? planeRecord->loadedAirToAir_10ths : planeRecord->unloadedAirToAir_10ths;
}
