/*
 * Carries out weapon fire from a mount, and the point-defence fire of one entry against one
 * incoming unit. FireWeapons finds a director where one is needed and works out how many weapons
 * may go, then schedules either a GunFireEvent with a FireEvent or a NewUnitEvent for each weapon.
 * ResolvePointDefenceFire rolls its hits on the spot with PointDefenceHitChance, or weighs a decoy
 * against the best values so far. Both change the caller's WeaponRec directly and hand their
 * events to the current world's queue.
 */
#include "Arena/Components/FireWeapons.h"

#include <algorithm>
#include <sstream>

#include "Arena/AfterActionLog.h"
#include "Arena/Arena.h"
#include "Arena/Components/Attacks.h"
#include "Arena/Components/Mount.h"
#include "Arena/Components/Weapon.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/GameSettings.h"
#include "Arena/UserOptions.h"
#include "Event/NewUnitEvent.h"
#include "Event/WeaponFireEvents.h"
#include "Math/NavMath.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexWeapon.h"
#include "common/LightCondition.h"
#include "gameui/Game2UI.h"
#include "navigation/PathPoint.h"
#include "scenario/Side.h"
#include "scenario/VictoryHooks.h"
#include "sensors/Contact.h"

namespace {

constexpr double kMetresPerUnit = 0.452148;  // metres in 1/4096 nautical mile

std::uint32_t Now()
{
    const Arena* world = CurrentWorld();
    return world ? world->GameTime() : 0;
}

// Takes the event over from the caller: it goes to the world's queue, or is deleted when no world
// exists. Callers must fill it in before this call and not touch it afterwards.
void Schedule(GameEvent* e)
{
    if (Arena* world = CurrentWorld()) world->Events().Schedule(e, true);
    else delete e;
}

/// Types fired on request without ready rounds (the caller limits them to the entry's count).
bool FreeCount(std::uint32_t type)
{
    return type == WeaponKind::kBomb || type == WeaponKind::kRocket || type == WeaponKind::kDepthCharge ||
           type == WeaponKind::kSonobuoy || type == WeaponKind::kDecoy;
}

// Network id 0 never matches, so a unit without a network is not taken for the player's when the
// world's id is 0 as well.
bool InPlayerNetwork(const Unit& u)
{
    const Arena* world = CurrentWorld();
    return world && u.networkId != 0 && u.networkId == world->CurrentNetworkId();
}

const PathPoint* Nth(const PathPoint* first, int n)
{
    const PathPoint* p = first;
    for (int i = 0; p && i < n; ++i) p = p->Next();
    return p;
}

}  // namespace

// Settles the director and the number, launches by one of two routes, then logs and reports if
// anything was fired. Returns 0 with the entry untouched when the mount's owner is not a Unit, the
// weapon is unknown or no director is found.
std::uint8_t FireWeapons(Contact* target, Mount& mount, WeaponRec& entry, std::uint16_t designatedSensor, std::uint8_t requested,
                         std::uint8_t side, PathPoint* path)
{
    PathPoint* ownedPath = path;
    // Deletes the caller's path on every way out, early returns included. Whatever outlives this
    // call therefore needs its own copy, as the launch loop makes.
    struct PathGuard {
        PathPoint*& p;
        ~PathGuard() { PathPoint::DeletePath(p); }
    } guard{ownedPath};
    auto* shooter = dynamic_cast<Unit*>(mount.owner);
    if (!shooter) return 0;
    const AnnexWeapon* w = FindAnnexWeapon(entry.weaponId);
    if (!w) return 0;
    const std::string name = w->name.substr(0, 32);
    const std::uint16_t targetId = target ? target->GetId() : 0;
    std::uint16_t directorMount = 0, directorSensor = 0;
    // With allocate set the search also claims the director's time, so this is more than a query.
    // A weapon that needs no director gets true with both ids 0.
    const bool directed = mount.FindDirector(directorMount, directorSensor, entry.weaponId, *shooter, targetId, true, requested, false);
    const std::uint32_t type = w->weaponType;
    const bool free = FreeCount(type);
    // Bombs and the like would wrap their count when asked for more than they hold.
    std::int32_t n = free ? std::min<std::int32_t>(requested, entry.count)
                          : std::min<std::int32_t>({requested, entry.count, static_cast<std::int8_t>(entry.roundsReady)});
    // The ready count is kept unsigned but read as signed, so 255 means -1 and the minimum can
    // fall below zero; the floor stops that before n is cast to an unsigned count.
    n = std::max(n, 0);
    if (!directed) return 0;
    std::uint8_t fired = 0;
    const bool flies = w->intercept.valid || type == WeaponKind::kMissile || type == WeaponKind::kTorpedo;
    // Weapons that do not become units of their own are handled here, and one pair of events
    // stands for the whole salvo.
    if (!flies && type != WeaponKind::kSonobuoy && type != WeaponKind::kDecoy && type != WeaponKind::kMine) {
        auto* gun = new GunFireEvent(targetId, shooter, entry.weaponId, static_cast<std::uint16_t>(n));
        entry.roundsReady = static_cast<std::uint8_t>(static_cast<std::int8_t>(entry.roundsReady) - n);
        entry.count = static_cast<std::uint16_t>(entry.count - std::min<std::int32_t>(n, entry.count));
        // Each round or charge is a weapon of the side's tally: its hit or miss is counted as it lands.
        if (Side* own = FindSide(shooter->sideId))
            for (std::int32_t k = 0; k < n; ++k) own->CountWeaponResult(entry.weaponId, weapon::fate::kLaunched);
        auto* fire = new FireEvent;
        fire->firingUnitId = shooter->GetId();
        fire->targetUnitId = targetId;
        fire->weaponClassId = entry.weaponId;
        fire->weaponCount = static_cast<std::uint16_t>(n);
        fire->launchPosition.location = shooter->location;
        fire->launchPosition.altitude = shooter->altitude.Get();
        fire->SetTime(Now());
        RangeBearing rb;
        bool aimed = false;
        if (target) {
            NavMath::RangeAndBearing(target->location, shooter->location, rb);
            aimed = true;
        } else if (ownedPath) {
            // A shot along a path takes its bearing from the second point, where there is one, and
            // its range from the last. With three points the bearing is to point 2 and the range
            // to point 3; with one point both come from it.
            const PathPoint* towards = Nth(ownedPath, 1) ? Nth(ownedPath, 1) : ownedPath;
            const PathPoint* last = ownedPath;
            while (last->Next()) last = last->Next();
            RangeBearing b;
            NavMath::RangeAndBearing(towards->location, shooter->location, b);
            NavMath::RangeAndBearing(last->location, shooter->location, rb);
            rb.bearing = b.bearing;
            aimed = true;
        }
        if (aimed) {
            fire->fireBearing = static_cast<std::uint32_t>(rb.bearing);
            fire->fireRange = static_cast<std::uint32_t>(rb.range * kMetresPerUnit);
        }
        Schedule(fire);
        Schedule(gun);
        if (target) target->roundsFired += static_cast<std::uint32_t>(n);
        fired = static_cast<std::uint8_t>(n);
    } else {
        // These two ids travel with each launched weapon. They start as the director found above;
        // a torpedo carries the firing mount's id and the caller's sensor instead, while
        // sonobuoys, decoys and missiles whose legal targets are exactly 16 change only the
        // sensor.
        std::uint16_t aircraftEntry = directorMount, sensor = directorSensor;
        if (type == WeaponKind::kTorpedo) {
            aircraftEntry = mount.GetId();
            sensor = designatedSensor;
        } else if (type == WeaponKind::kSonobuoy || type == WeaponKind::kDecoy || (type == WeaponKind::kMissile && w->legalTargets == 16)) {
            sensor = designatedSensor;
        }
        if (entry.count == 0) return 0;
        std::uint32_t t = Now();
        while (n > 0 && !(!free && static_cast<std::int8_t>(entry.roundsReady) <= 0)) {
            --n;
            PathPoint* copy = ownedPath ? PathPoint::CopyPath(ownedPath) : nullptr;
            auto* e = new NewUnitEvent(name, 'W', side, entry.weaponId, 0, copy, shooter->GetId(), targetId, aircraftEntry, sensor);
            e->SetTime(t);
            Schedule(e);
            // A positive rate spaces the launches: with a rate of 10, three missiles appear at t,
            // t + 10 and t + 20. Otherwise the whole salvo gets the same time.
            if (entry.rateOfFire > 0) t += static_cast<std::uint32_t>(entry.rateOfFire);
            ++fired;
            --entry.count;
            if (!free) entry.roundsReady = static_cast<std::uint8_t>(entry.roundsReady - 1);
            if (entry.count == 0) break;
        }
    }
    if (fired > 0) {
        // StartReload looks for this weapon first when the mount is refilled.
        mount.currentWeapon = entry.weaponId;
        if (UserOptionOnForSide(UserOptionId::AALog, shooter->sideId)) {
            std::ostringstream log;
            log << shooter->GetDataBlockLabel() << " " << shooter->GetName() << " firing " << int{fired} << " x " << name << " at ";
            if (target) log << target->name.Get() << " " << target->contactNumber.Get() << ".";
            else log << "location.";
            log << "\n";
            LogAfterActionStream(log);
        }
        CheckVictoryConditions2(entry.weaponId, side, 'W', fired);
        if (InPlayerNetwork(*shooter) && Game().weaponLaunchAnimations)
            PlayLaunchAnimation(*w, shooter->TypeLetter(), static_cast<int>(GetLightConditionAtPosition(shooter->location)));
        if (target) {
            if (Unit* t = FindUnit(targetId)) Unit::ReportContact(*t, shooter->GetId());
        }
    }
    return fired;
}

// Builds the chance from the weapon's near air-to-air value plus 30 and takes off for fast, faint
// and low targets. An unknown weapon gives 0.
int PointDefenceHitChance(std::uint16_t defendingWeaponId, Unit& incoming)
{
    const AnnexWeapon* w = FindAnnexWeapon(defendingWeaponId);
    if (!w) return 0;
    int c = w->airToAirNear + 30;
    if (incoming.speed >= 1300) c -= 30;
    if (incoming.GetVisualSignature(0, 0) <= -100) c -= 10;
    const double agl = incoming.GetAltitudeAGL();
    if (agl <= (incoming.IsOverLand() ? 101.0 : 31.0) && !(w->weaponFlags & 0x4000)) c -= 15;
    // Halving comes after the deductions, so the order matters: a near value of 60 against a
    // target at speed 1300 gives 90, then 60, then 30, while halving first would give 15.
    if ((incoming.flags & 0x10000000u) && !(w->weaponFlags & 0x4)) c /= 2;
    if (c > 100) c = 95;
    if (c < 0) c = 5;
    return c;
}

// Checks arc and director, then shoots or weighs the decoy. The hits and decoy values are running
// figures of the caller: with a hit already counted before the call, no round is fired here.
std::uint8_t ResolvePointDefenceFire(std::uint8_t& hits, int& emDecoy, int& acousticDecoy, int& irDecoy, WeaponRec& entry, Mount& mount,
                                     std::uint16_t incomingId, bool arcOk, std::uint8_t shotLimit, std::string& logText)
{
    const bool logging = UserOptionOn(UserOptionId::AALog) && UserOptionOn(UserOptionId::ShowPointDefense);
    std::ostringstream log;
    Unit* incoming = FindUnit(incomingId);
    const AnnexWeapon* w = FindAnnexWeapon(entry.weaponId);
    auto* firer = dynamic_cast<Unit*>(mount.owner);
    if (logging) {
        if (UserOptionOn(UserOptionId::ExtraVerbosePointDefense)) {
            log << "++ Resolving Weapon Fire for Point Defense.\n++ Defending Weapon is " << (w ? w->name.substr(0, 32) : "<no weapon name>")
                << ".\n++ Incoming Weapon is " << (incoming ? std::string(incoming->GetName()).substr(0, 32) : "<no target unit name>")
                << ".\n++ Firing Unit is " << (firer ? std::string(firer->GetName()).substr(0, 32) : "<no firing unit name>") << ".\n";
        } else if (UserOptionOn(UserOptionId::ExtraShortPointDefense)) {
            log << "++ Point Defenses Firing\n";
        }
    }
    // Each return below goes through this, so the text gathered so far reaches the caller, and
    // only when both log options are on.
    auto finish = [&](std::uint8_t result) {
        if (logging) logText += log.str();
        return result;
    };
    if (!incoming || !w || !firer) return finish(0);
    if ((w->weaponFlags & 0x10) && !arcOk) {
        log << "++ Arc condition not met.\n";
        return finish(0);
    }
    std::uint16_t dm = 0, ds = 0;
    // skipIntercept is set, so a director is claimed for the fixed 15-second window and not for a
    // computed flight time.
    if (!mount.FindDirector(dm, ds, entry.weaponId, *firer, incomingId, true, 0, true)) {
        log << "++ Illumination condition not met.\n";
        return finish(0);
    }
    const bool decoy = w->weaponType == WeaponKind::kDecoy;
    const bool incomingIsWeapon = incoming->TypeLetter() == 'W';
    std::uint8_t rounds = 0;
    std::uint8_t result = 0;
    bool acted = false;
    if (!(incomingIsWeapon && decoy)) {
        RangeBearing rb;
        NavMath::RangeAndBearing(incoming->location, firer->location, rb);
        // Ranges are in 1/4096 mile, so 409 is about a tenth of a mile: a minimum of 5 rules out
        // targets nearer than 2045 units.
        if (rb.range < static_cast<std::int64_t>(w->minLaunchRange_dnm) * 409) {
            log << "++ Unable to fire:  incoming weapon is already within minimum range of this weapon.\n";
        } else {
            int n = std::min<int>({shotLimit, static_cast<std::int8_t>(entry.roundsReady), entry.count});
            const int chance = PointDefenceHitChance(entry.weaponId, *incoming);
            // One hit ends the shooting. With a limit of 4, 3 rounds ready and 10 held, at most
            // three rounds go, and fewer if an earlier one hits.
            while (n > 0 && hits < 1) {
                --n;
                ++rounds;
                log << ((w->weaponType & 8) ? "++ Shooting gun at target.\n" : "++ Shooting missile at target.\n");
                if (RandomRoll(100) < chance) {
                    ++hits;
                    log << "++ (Target Hit)\n";
                } else {
                    log << "++ (Target Missed)\n";
                }
            }
            log << "++ " << int{rounds} << " X " << w->name.substr(0, 32) << "\n";
            acted = rounds > 0;
            result = rounds;
        }
    } else {
        // A weapon is judged by what it is as a target (a torpedo is underwater).
        const auto* iw = dynamic_cast<const Weapon*>(incoming);
        if ((iw ? iw->targetCategory : incoming->GetCategory()) & 0x800) {
            const int v = w->surfaceHitNear_pct;
            // Counts only if it beats the best so far and lies under 100. With 20 on record a
            // decoy of 30 raises it and returns 1; a second one of 30 changes nothing and returns
            // 0.
            if (acousticDecoy < v && v < 100) {
                acousticDecoy = v;
                result = 1;
                log << "++ (Torpedo Decoy Effective at -" << v << "% ) : " << w->name << "\n";
            }
        } else {
            // Against other weapons the two air-to-air figures serve as the EM and IR strengths.
            // Both may improve in one call, and the result is still 1.
            const int em = w->airToAirNear;
            if (emDecoy < em && em < 100) {
                emDecoy = em;
                result = 1;
                log << "++ (Missile Decoy Effective in EM Mode at -" << em << "% ) : " << w->name << "\n";
            }
            const int ir = w->airToAirFar;
            if (irDecoy < ir && ir < 100) {
                irDecoy = ir;
                result = 1;
                log << "++ (Missile Decoy Effective in IR Mode at -" << ir << "% ) : " << w->name << "\n";
            }
        }
        acted = result != 0;
    }
    if (acted) {
        // The hits were rolled above, so a FireEvent alone records the shots; no GunFireEvent goes
        // with it as in FireWeapons.
        if (!decoy) {
            auto* fire = new FireEvent;
            fire->firingUnitId = firer->GetId();
            fire->targetUnitId = incomingId;
            fire->weaponClassId = entry.weaponId;
            fire->weaponCount = rounds;
            fire->launchPosition.location = firer->location;
            fire->launchPosition.altitude = firer->altitude.Get();
            RangeBearing rb;
            NavMath::RangeAndBearing(incoming->location, firer->location, rb);
            fire->fireBearing = static_cast<std::uint32_t>(rb.bearing);
            fire->fireRange = static_cast<std::uint32_t>(rb.range * kMetresPerUnit);
            fire->SetTime(Now());
            Schedule(fire);
        }
        entry.roundsReady = static_cast<std::uint8_t>(static_cast<std::int8_t>(entry.roundsReady) - rounds);
        entry.count = static_cast<std::uint16_t>(entry.count - std::min<std::uint32_t>(entry.count, rounds));
        CheckVictoryConditions2(entry.weaponId, firer->sideId, 'W', rounds);
        if (InPlayerNetwork(*firer)) {
            const bool animated = Game().pointDefenseAnimations;
            if (animated) PlayLaunchAnimation(*w, firer->TypeLetter(), static_cast<int>(GetLightConditionAtPosition(firer->location)));
            else PlaySoundResource((w->weaponType & WeaponKind::kGun) ? 0x70005u : 0x70004u);
            if (hits > 0) {
                if (animated) PlayWeaponAnimation(*w, incoming->TypeLetter());
                else PlaySoundResource(0x7000Cu);
            }
        }
    }
    log << "++ Mount " << mount.GetId() << " has fired " << int{rounds} << " round(s) and has " << entry.count << " " << w->name.substr(0, 32)
        << " round(s) remaining.\n";
    return finish(decoy ? result : rounds);
}
