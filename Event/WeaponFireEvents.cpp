/*
 * Runs the events that follow a shot. A gun burst is one event: its constructor fixes range,
 * firing position and arrival time, and HandleEvent then gets one hit chance from HitChance, rolls
 * each shot against it, schedules a detonation event per shot and enters the results in the firing
 * side's tally. A fire event reports the firer to the target, and a drop event cuts a weapon loose
 * from its target. Units are held as ids and looked up again on handling, since they can be gone
 * by then. Each Read takes the fields in its Write's order, without the leading type byte.
 */
#include "Event/WeaponFireEvents.h"

#include <cstdio>
#include <sstream>

#include "Arena/AfterActionLog.h"
#include "Arena/Arena.h"
#include "Arena/Components/Weapon.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Plane.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Session.h"
#include "Arena/UserOptions.h"
#include "Math/NavMath.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexWeapon.h"
#include "Arena/GameSettings.h"
#include "gameui/Game2UI.h"
#include "scenario/SideManager.h"
#include "scenario/Side.h"
#include "scenario/VictoryHooks.h"

namespace {

// One degree in angle units is 245760, which is 60 * 4096: a degree of arc is 60 nautical miles of
// 4096 units each. The 64-bit type leaves room for the sums and differences of bearings below.
constexpr std::int64_t kDegree = 0x3C000;
constexpr std::int64_t kCircle = 360 * kDegree;

/// Files are judged by their own version; a recording being played by the recording's.
bool StreamAtLeast(const FormatVersion& v, const FormatVersion& file, const FormatVersion& recording)
{
    // During playback the version passed in is ignored and only the recording's counts, so each
    // format change needs two thresholds, one per numbering.
    const Session* s = CurrentSession();
    if (s && s->replayPlayback) return s->replayFileVersion >= recording;
    return v >= file;
}

/// Great-circle range and bearing, the plane formula under one degree.
RangeBearing RangeBearingBetween(const LatLonPoint& from, const LatLonPoint& to)
{
    RangeBearing rb;
    NavMath::RangeAndBearing(from, to, rb);
    return rb;
}

std::string Fixed3(double v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%.3f", v);
    return b;
}

}  // namespace

// --- FireEvent --------------------------------------------------------------------------------------

bool FireEvent::HandleEvent()
{
    // ReportContact gets the firer's id, not a pointer, so this handler does not check that the
    // firer still exists.
    if (Unit* target = FindUnit(targetUnitId)) Unit::ReportContact(*target, firingUnitId);
    return false;
}

void FireEvent::Read(ByteReader& r, const FormatVersion&)
{
    time = r.u32();
    firingUnitId = r.u16();
    targetUnitId = r.u16();
    weaponUnitId = r.u16();
    weaponClassId = r.u16();
    weaponCount = r.u16();
    // When the position cannot be read the rest is skipped, and bearing, range and speed keep the
    // values they had.
    if (!launchPosition.Read(r)) return;
    fireBearing = r.u32();
    fireRange = r.u32();
    weaponSpeed = r.u16();
}

void FireEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u32(time);
    w.u16(firingUnitId);
    w.u16(targetUnitId);
    w.u16(weaponUnitId);
    w.u16(weaponClassId);
    w.u16(weaponCount);
    launchPosition.Write(w);
    w.u32(fireBearing);
    w.u32(fireRange);
    w.u16(weaponSpeed);
}

// --- GunFireEvent -----------------------------------------------------------------------------------

GunFireEvent::GunFireEvent(std::uint16_t target, Unit* firer, std::uint16_t weapon, std::uint16_t shots)
{
    targetUnitId = target;
    weaponClassId = weapon;
    shotCount = shots;
    // This marker position stays when the target or the firer cannot be found; the range, side and
    // firer ids are then not filled in either.
    firePosition.location = LatLonPoint(0x7FFFFFFF, 0x7FFFFFFF);
    Unit* t = FindUnit(target);
    std::uint32_t now = 0;
    if (Arena* world = CurrentWorld()) now = world->GameTime();
    if (t && firer) {
        fireRange = static_cast<std::uint32_t>(RangeBearingBetween(t->location, firer->location).range);
        firerNetworkId = firer->networkId;
        firerSideId = firer->sideId;
        firePosition.location = firer->location;
        firePosition.altitude = firer->altitude.Get();
        firingUnitId = firer->GetId();
    }
    // Ranges are in 1/4096 nm, so 10 nm is 40960 and 40960 / 2048 makes the burst due 20 seconds
    // from now.
    time = now + fireRange / 2048;
}

// Starts from a percentage of the weapon record chosen by target category and range, then applies
// the modifiers in order, adding a log line for each. The result is not clamped, so it can fall
// below 0 or rise above 100. A weapon class missing from the annex gives 0.
std::int16_t GunFireEvent::HitChance(Unit& target, std::string* log) const
{
    const AnnexWeapon* w = FindAnnexWeapon(weaponClassId);
    if (!w) return 0;
    std::ostringstream out;
    const RangeBearing rb = RangeBearingBetween(firePosition.location, target.location);
    // Bit 0x10 is masked out, so categories 0x2000 and 0x2010 take the same branch.
    const std::uint32_t kind = target.GetCategory() & ~0x10u;
    const std::uint32_t maxRange = w->maxLaunchRange_dnm;
    // Compares against half the maximum range. The maximum is in tenths of a mile and 409 is about
    // 4096 / 10, so 100 (10 nm) gives 100 * 409 / 2 = 20450, close to 5 nm. The range used is the
    // one at firing, whereas rb is measured to where the target is now.
    const bool far = fireRange > (maxRange * 409u) / 2;
    const double rangeNm = rb.range / 4096.0;
    const double maxNm = maxRange / 10.0;
    std::int16_t ph = 0;
    const std::uint32_t speed = target.speed;
    if (kind == 0x800) {
        ph = w->surfaceHitNear_pct;
        out << "Torpedo targe type. Use surface near pH " << ph << "\n";
        const auto* tw = dynamic_cast<Weapon*>(&target);
        const AnnexWeapon* twr = tw ? tw->ClassRecord() : nullptr;
        if (twr && (twr->weaponFlags & 0xC0000)) {
            // Doubles the chance but adds at least 10: a base of 5 becomes 15, a base of 30
            // becomes 60.
            const std::int16_t add = std::max<std::int16_t>(ph, 10);
            ph = static_cast<std::int16_t>(ph + add);
            out << "Torpedo is wake following or straight running ,  pH + " << add << " = pH " << ph << "\n";
        }
    } else if (kind == 4 || kind == 8 || kind == 0x2000) {
        const std::int16_t ata = far ? w->airToAirFar : w->airToAirNear;
        ph = static_cast<std::int16_t>(ata + 30);
        out << "Range: " << Fixed3(rangeNm) << (far ? " > Launch Range Max/2 " : " <= Launch Range Max ") << Fixed3(maxNm)
            << (far ? " NM. Using ATAFar: " : " NM. Using ATANear: ") << int{ata} << " + 30 = pH " << ph << "\n";
        const auto* plane = dynamic_cast<Plane*>(&target);
        // Only one speed modifier applies, and the order decides which: a helicopter with speed 0
        // gets the 35 of a stationary target, not the 15 for helicopters.
        if (speed > 1300) {
            ph = static_cast<std::int16_t>(ph - 35);
            out << "Target speed: " << speed << " knots. > 1300. pH - 35 = pH " << ph << "\n";
        } else if (speed == 0) {
            ph = static_cast<std::int16_t>(ph + 35);
            out << "Target speed: " << speed << " knots. == 0. pH + 35 = pH " << ph << "\n";
        } else if (kind == 4 && plane && plane->IsHelicopter()) {
            ph = static_cast<std::int16_t>(ph + 15);
            out << "Target speed: " << speed << " knots. Helo modifier. pH + 15 = pH " << ph << "\n";
        }
        const std::uint16_t band = target.GetAltitudeBand();
        Unit* firer = FindUnit(firingUnitId);
        // The low band costs nothing when the weapon has flag 0x4000. Bands 10 to 12 cost nothing
        // when the firer is a plane; a firer that can no longer be found counts as not being one,
        // so the penalty applies.
        if (band == 6 && !(w->weaponFlags & 0x4000)) {
            ph = static_cast<std::int16_t>(ph - 15);
            out << "Target altitude band very low.  pH - 15 = pH " << ph << "\n";
        } else if (band >= 10 && band <= 12 && !(firer && dynamic_cast<Plane*>(firer))) {
            ph = static_cast<std::int16_t>(ph - 10);
            out << "Target altitude band high or above.  pH - 10 = pH " << ph << "\n";
        }
        // Turns the gun's bearing round to the direction from target to gun, then takes off the
        // target's course. With the target at bearing 90 and heading 270, the reverse bearing is
        // 270 and the aspect is 0: the gun is dead ahead.
        std::int64_t aspect = ((rb.bearing - kCircle / 2) % kCircle + kCircle) % kCircle - target.GetCourse();
        // Folds the aspect into -180 up to but not including 180 degrees. The extra kCircle is
        // needed because % keeps the sign of a negative operand.
        aspect = ((aspect + kCircle / 2) % kCircle + kCircle) % kCircle - kCircle / 2;
        if (target.GetVisualSignature(static_cast<std::int32_t>(aspect), 0) < -50) {
            ph = static_cast<std::int16_t>(ph - 20);
            out << "Target is very small.  pH - 20 = pH " << ph << "\n";
        }
        // Crossing: where the target is a second from now, seen from the gun. Bearings are folded into
        // +-180 degrees before they are compared, so a target crossing north is not taken for a fast one.
        LatLonPoint ahead;
        // Knots times 4096 / 3600 is the distance covered in one second: 600 knots gives 682
        // units.
        NavMath::PointAtRangeBearing(static_cast<std::int32_t>(speed * 4096 / 3600), ahead, target.location,
                                     static_cast<std::int32_t>(target.GetCourse()));
        const RangeBearing next = RangeBearingBetween(firePosition.location, ahead);
        std::int64_t diff = (static_cast<std::int64_t>(next.bearing) - rb.bearing) % kCircle;
        // A step from 359 to 1 degree gives -358, which becomes +2 here.
        if (diff > kCircle / 2) diff -= kCircle;
        if (diff < -kCircle / 2) diff += kCircle;
        if (diff >= kDegree || diff <= -kDegree) {
            // Comes after the other modifiers so that it quarters their sum, dropping the
            // fraction: 30 becomes 7. A 600-knot target flying square across the line of fire
            // moves a degree a second at roughly 9.5 nm, so closer ones are caught here.
            ph = static_cast<std::int16_t>(ph / 4);
            out << "Target is crossing at a degree a second or more,  pH / 4 = pH " << ph << "\n";
        }
    } else {
        ph = far ? w->surfaceHitFar_pct : w->surfaceHitNear_pct;
        out << "Range: " << Fixed3(rangeNm) << (far ? " >  Launch Range Max/2 " : " <=  Launch Range Max ") << Fixed3(maxNm)
            << (far ? " NM.  Use surface far pH: " : " NM.  Use surface near pH: ") << ph << "\n";
        // Speeds of 11 to 35 knots leave the chance as it is.
        if (speed > 35) {
            ph = static_cast<std::int16_t>(ph - 10);
            out << "Target Speed: " << speed << " knots > 35.  pH - 10  = pH " << ph << "\n";
        } else if (speed <= 10) {
            ph = static_cast<std::int16_t>(ph + 10);
            out << "Target Speed: " << speed << " knots <= 10.  pH + 10  = pH " << ph << "\n";
        }
    }
    if (log) *log += out.str();
    return ph;
}

bool GunFireEvent::HandleEvent()
{
    Arena* world = CurrentWorld();
    if (!world) return false;
    Unit* target = FindUnit(targetUnitId);
    // A target also counts as gone while its destruction is still queued, so a burst arriving
    // before that event is handled does not score on it.
    bool gone = !target || target->IsRemoved();
    for (GameEvent* e = world->Events().FindNext(nullptr, Code(EventType::UnitDestroyed)); e && !gone;
         e = world->Events().FindNext(e, Code(EventType::UnitDestroyed)))
        if (e->GetUnitId() == targetUnitId) gone = true;
    if (gone) {
        // Rounds with nothing left to hit close their place in the tally too.
        if (Side* own = FindSide(firerSideId); own && FindAnnexWeapon(weaponClassId))
            for (std::uint16_t k = 0; k < shotCount; ++k) own->CountWeaponResult(weaponClassId, weapon::fate::kNoTarget);
        return false;
    }
    const bool aaLog = UserOptionOnForSide(UserOptionId::AALog, firerSideId);
    // The detailed log needs both the side's option and the game setting, while the database error
    // below needs only the option.
    const bool logging = aaLog && Game().gunAttackResolutionOutput;
    const AnnexWeapon* w = FindAnnexWeapon(weaponClassId);
    if (!w) {
        if (aaLog) {
            std::ostringstream e;
            e << "**************************\n***** Database Error *****\n\n"
              << "GunFireEvent::HandleEvent tried to fire a Weapon with no matching Weapon in the Annex.\n"
              << "WeaponAnnexID = " << weaponClassId << "\n";
            if (Side* s = FindSide(firerSideId)) e << "Firing Side was " << s->name;
            else e << "Firing Side was unknown...possible error.  Side ID Number was " << firerSideId;
            e << "\n\n*** End Database Error ***\n\n**************************\n\n";
            LogAfterActionStream(e);
        }
        return false;
    }
    std::string log;
    Unit* firer = FindUnit(firingUnitId);
    if (logging) {
        log = "***************************\n***Gun Attack Resolution***\n";
        if (firer)
            log += std::string("Unit ") + firer->GetDataBlockLabel() + " " + firer->GetName() + " attacking " + target->GetDataBlockLabel() + " " +
                   target->GetName() + " with " + w->name + "\n";
    }
    // Worked out once for the burst: all shots share this chance, and the modifier lines are
    // logged once.
    const std::int16_t ph = HitChance(*target, logging ? &log : nullptr);
    if (logging && shotCount > 0) log += std::to_string(shotCount) + " shot(s) at " + std::to_string(ph) + "% chance to hit.\n";
    const RangeBearing rb = RangeBearingBetween(firePosition.location, target->location);
    // Same test as in HitChance; the two must change together, or the hit flag below would no
    // longer match the range band used for the chance.
    const bool far = fireRange > (std::uint32_t{w->maxLaunchRange_dnm} * 409u) / 2;
    unsigned hits = 0;
    for (std::uint16_t i = 0; i < shotCount; ++i) {
        auto* d = new WeaponDetonationEvent;
        d->shooterId = firingUnitId;
        d->targetId = targetUnitId;
        d->weaponDatabaseId = weaponClassId;
        d->position.location = target->location;
        d->position.altitude = target->altitude.Get();
        d->heading = static_cast<std::uint32_t>(rb.bearing);
        d->speed = 1000;
        d->effectiveness = 100;
        // Starts as a miss and is changed only by a successful roll, so misses are scheduled as
        // detonation events too. No weapon unit id is set, as gun shots have no unit of their own
        // here.
        d->mode = WeaponDetonationEvent::kNoEffect;
        d->SetTime(world->GameTime());
        if (RandomRoll(100) < ph) {
            d->mode = WeaponDetonationEvent::kHit;
            ++hits;
            if (far) d->flags = d->flags | WeaponDetonationEvent::kFlagNoDirectHit;
            // Only the machine whose network id fired marks the target and plays the effect; id 0
            // matches none.
            if (firerNetworkId != 0 && firerNetworkId == world->CurrentNetworkId()) {
                MarkUnitOnMaps(targetUnitId);
                if (Game().weaponHitAnimations) PlayWeaponAnimation(*w, target->TypeLetter());
                else PlaySoundResource(0x7000Cu);
            }
        }
        world->Events().Schedule(d, true);
    }
    // The rounds of the burst end as hits or misses in the firing side's tally.
    if (Side* own = FindSide(firerSideId)) {
        // Enters one result per shot: 10 shots with 3 hits give 3 hits and 7 misses.
        for (unsigned k = 0; k < hits; ++k) own->CountWeaponResult(weaponClassId, weapon::fate::kHit);
        for (unsigned k = hits; k < shotCount; ++k) own->CountWeaponResult(weaponClassId, weapon::fate::kMissed);
    }
    if (logging) {
        log += "Hits: " + std::to_string(hits) + "\n*End Gun Attack Resolution*\n***************************\n\n";
        LogAfterAction(log.c_str());
    }
    return false;
}

void GunFireEvent::Read(ByteReader& r, const FormatVersion& v)
{
    firerNetworkId = r.u16();
    targetUnitId = r.u16();
    weaponClassId = r.u16();
    std::uint32_t range = r.u32();
    // Older data holds whole nautical miles, so 5 becomes 20480 units.
    if (!StreamAtLeast(v, FormatVersion(3, 8, 1, 2), FormatVersion(1, 0, 19, 0))) range *= 4096;
    fireRange = range;
    const std::int32_t lat = r.i32();
    const std::int32_t lon = r.i32();
    firePosition.location = LatLonPoint(lat, lon);
    shotCount = r.u16();
    firerSideId = r.u16();
    // Older data has no firer here. Reading one anyway would take two bytes of the time that
    // follows and shift everything after it.
    if (StreamAtLeast(v, FormatVersion(3, 7, 0, 0), FormatVersion(1, 0, 6, 0))) firingUnitId = r.u16();
    time = r.u32();
}

void GunFireEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u16(firerNetworkId);
    w.u16(targetUnitId);
    w.u16(weaponClassId);
    w.u32(fireRange);
    w.i32(firePosition.location.latitude);
    w.i32(firePosition.location.longitude);
    w.u16(shotCount);
    w.u16(firerSideId);
    w.u16(firingUnitId);
    w.u32(time);
}

// --- DropTargetEvent --------------------------------------------------------------------------------

bool DropTargetEvent::HandleEvent()
{
    // The cast gives null both for an unknown id and for a unit that is not a weapon, so one test
    // covers both.
    auto* w = dynamic_cast<Weapon*>(FindUnit(unitId));
    if (!w) return false;
    // The launcher's engagement of the target ends; the weapons in flight grow the director release.
    if (Unit* shooter = FindUnit(w->shooterId)) shooter->RemoveActualAttack(*w);
    w->targetId = 0;
    w->acquired = 0;
    w->ClearPath();
    w->candidateTargetId = 0;
    w->candidateSize = 0;
    return false;
}

void DropTargetEvent::Read(ByteReader& r, const FormatVersion&)
{
    unitId = r.u16();
    time = r.u32();
}

void DropTargetEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u16(unitId);
    w.u32(time);
}

// --- WeaponDetonationEvent --------------------------------------------------------------------------

void WeaponDetonationEvent::Read(ByteReader& r, const FormatVersion& v)
{
    time = r.u32();
    shooterId = r.u16();
    targetId = r.u16();
    weaponUnitId = r.u16();
    weaponDatabaseId = r.u16();
    if (!position.Read(r)) return;
    heading = r.u32();
    speed = r.u16();
    mode = r.u8();
    // Fields absent from older files are set to 0 without consuming any bytes, which keeps the
    // reader in step with the data that follows.
    flags = v >= FormatVersion(3, 8, 1, 3) ? r.u32() : 0u;
    effectiveness = v >= FormatVersion(3, 10, 0, 9) ? r.u8() : std::uint8_t{0};
}

void WeaponDetonationEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u32(time);
    w.u16(shooterId);
    w.u16(targetId);
    w.u16(weaponUnitId);
    w.u16(weaponDatabaseId);
    position.Write(w);
    w.u32(heading);
    w.u16(speed);
    w.u8(mode);
    w.u32(flags);
    w.u8(effectiveness);
}
