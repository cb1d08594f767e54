// Unit: one sensing step of a unit against another (jamming records, data links, detection, the
// realism options of the player's side), identified and reported contacts, TADIL J track numbers and
// the range beyond which a unit does not try to detect another.
#include <algorithm>
#include <atomic>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/UnitSensingRules.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Session.h"
#include "Arena/CurrentSession.h"
#include "MPLR/GameEventSender.h"
#include "common/GameErrors.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "sensors/Contact.h"
#include "sensors/DetectionAttempt.h"
#include "sensors/ECMRec.h"
#include "sensors/Network.h"
#include "sensors/NewContactEvent.h"
#include "sensors/SensorServices.h"

namespace sensing {

namespace {
std::atomic<Build> g_build{Build::Game};
}  // namespace

void SetBuild(Build build) { g_build = build; }
Build GetBuild() { return g_build; }

void RaiseEvent(GameEvent* event)
{
    if (GetBuild() == Build::Client) SendGameEvent(event);
    else ScheduleEvent(event);
}

std::uint16_t RealismOptions(const Unit& u)
{
    const Session* session = CurrentSession();
    const Side* side = FindSide(u.sideId);
    if (!session || !side || side->playerFlag == 0) return 0;
    return session->realismLevel;
}

bool AreFriendly(std::uint16_t a, std::uint16_t b)
{
    Arena* world = CurrentWorld();
    if (!world) RaiseFatalError("gam2side::AreFriendly: SideMan is NULL");
    return world->Sides().AreFriendly(a, b);
}

std::uint32_t TargetMask(Unit& target)
{
    const auto type = static_cast<std::uint32_t>(target.GetTargetType());
    std::uint32_t mask = 0;
    if (type & 0x1) mask |= sensor::kSurfaceSearch;
    if (type & 0x2) mask |= sensor::kSubSearch;
    if (type & 0x4) mask |= sensor::kAirSearch | sensor::kAirIntercept;
    if (type & 0x2008) mask |= sensor::kSurfaceSearch;  // land targets are found by surface search
    // A unit that names no target kind is offered to every sensor.
    return mask != 0 ? mask : (sensor::kSurfaceSearch | sensor::kAirSearch | sensor::kAirIntercept | sensor::kSubSearch);
}

}  // namespace sensing

namespace {
using sensing::AreFriendly;
using sensing::RealismOptions;

constexpr std::uint32_t kFlagRadarOn = 0x20000;
constexpr std::uint32_t kFireFlags = 0x20000020;
constexpr std::uint16_t kDisplayJammed = 0x40;
constexpr std::uint32_t kEmitterBands = 0xFFF;
constexpr std::uint32_t kKnownRefresh_s = 14;
constexpr std::uint32_t kReportAge_s = 30;

std::uint32_t Now()
{
    const Arena* world = CurrentWorld();
    return world ? world->GameTime() : 0;
}

bool HasComms(Unit& u) { return u.comms.First() != nullptr; }
bool Linked(const Unit& a, const Unit& b) { return a.networkId != 0 && a.networkId == b.networkId; }

/// What A's network already knows of B before the step.
struct PreCheck {
    bool friendly = false;  ///< B's contact names B's side as A's or a friend of it
    bool known = false;     ///< a usable facility: identified, never detected
};

PreCheck CheckKnown(Unit& a, Unit& b)
{
    PreCheck p;
    if (Linked(a, b)) return p;
    Network* n = a.networkId != 0 ? FindNetwork(a.networkId) : nullptr;
    if (!n) return p;
    const Contact* c = n->FindContact(b.GetId());
    if (c && c->HasFlags(Contact::kSideKnown, true))
        p.friendly = c->side == static_cast<std::uint8_t>(a.sideId) || AreFriendly(a.sideId, c->side);
    if ((b.Flags() & Unit::kFlagDetectable) && b.IsFacilityUsable()) {
        p.known = true;
        if (!sensing::KnownStillFresh(c, Now())) Unit::IdentifyContact(a, b);
    }
    return p;
}

}  // namespace

void sensing::RefreshKnown(Unit& a, Unit& b) { CheckKnown(a, b); }
bool sensing::KnownStillFresh(const Contact* c, std::uint32_t now) { return c && now - c->lastDetectionTime <= kKnownRefresh_s; }

namespace {
/// B's emitters seen on the contact, with the emitter category bit.
void AddEmitters(Contact& c, Unit& b)
{
    if (b.GetMaxEmissionLevel(kEmitterBands) == 0) return;
    std::vector<std::uint16_t> ids;
    b.CollectActiveEmitters(ids, kEmitterBands, -32768);
    for (std::uint16_t id : ids)
        if (!c.activeEmitters.Find(id)) c.activeEmitters.Insert(std::make_unique<IDRec>(id));
    c.SetCategory(c.category | 0x10);
}

/// Perfect knowledge: B as it is, without a detection attempt.
std::unique_ptr<Contact> PerfectContact(Unit& b)
{
    auto c = NewReport(b, 2);
    FillMotion(*c, b);
    c->SetFlags(0x113);
    c->SetDamageObserved((b.Flags() & kFireFlags) != 0);
    c->SetBDA(b.GetDamageLevel());
    AddEmitters(*c, b);
    return c;
}

}  // namespace

std::unique_ptr<Contact> sensing::PerfectReport(Unit& b) { return PerfectContact(b); }

namespace {
/// Step 8: the realism options, the detecting unit, the area around it, and the report on its way.
void Complete(Unit& a, Unit& b, std::unique_ptr<Contact> c, std::uint16_t options)
{
    if (options & 0x2) c->SetSideIdentified(static_cast<std::uint8_t>(b.sideId));
    if (options & 0x4) {
        c->name = b.name.substr(0, 32);
        c->classId = b.databaseId.Get();
        c->sizeClass = b.GetSizeClass();
    }
    c->reportingUnit = a.GetId();
    c->UpdateUncertainArea(a.location);
    auto* event = new NewContactEvent(a.networkId, std::move(c));
    event->SetReporterId(a.GetId());
    sensing::RaiseEvent(event);
}

/// What of B's jamming Unit::BuildEcmRecord would put in a record (its first active jammer's reach, the
/// bands its active jammers leave set in turn), without building it: reach -1 when it would make none.
struct EcmFigures {
    std::int64_t reach = -1;
    std::uint32_t bands = 0;
};

EcmFigures EcmOf(const Unit& b)
{
    EcmFigures f;
    if (b.jammerOn == 0) return f;
    for (const Sensor* s = b.sensors.First(); s; s = IDListOf<Sensor>::Next(s)) {
        if (s->typeCode != 7 || s->state != sensor::kActive) continue;
        if (f.reach < 0) f.reach = s->GetCapabilityValue(2047, 1);
        const std::uint32_t mask = s->illuminateFrequency & 0xE0FFFFFFu;
        f.bands = static_cast<std::int16_t>(s->illuminateSignal) < -32766 ? f.bands & ~mask : f.bands | mask;
    }
    return f;
}

std::uint32_t SearchBands(const Unit& a)
{
    std::uint32_t bands = 0;
    for (const Sensor* s = a.sensors.First(); s; s = IDListOf<Sensor>::Next(s)) bands |= s->searchFrequency;
    return bands;
}

/// Records in A's list of units no longer in the world go; true when one went.
bool DropStaleJamming(Unit& a)
{
    bool dropped = false;
    for (ECMRec* e = a.ecmList.First(); e;) {
        ECMRec* next = IDListOf<ECMRec>::Next(e);
        if (!FindUnit(e->GetId())) {
            a.ecmList.Erase(e);
            dropped = true;
        }
        e = next;
    }
    return dropped;
}

/// Step 5: B's jamming in A's list, stale records out, the jammed mark. The record is built only once
/// it is known to reach A's radar; A's list is looked through for records of units gone only when a
/// unit has left the world (or lists were read) since A's last look.
void UpdateJamming(Unit& a, Unit& b, DetectionAttempt& at, bool linked)
{
    bool changed = false;
    if (ECMRec* old = a.ecmList.Find(b.GetId())) {
        a.ecmList.Erase(old);
        changed = true;
    }
    bool added = false;
    if ((a.Flags() & kFlagRadarOn) && !linked) {
        const EcmFigures jam = EcmOf(b);
        if (at.RangeNm() <= jam.reach && (jam.bands & SearchBands(a)) != 0) {
            a.ecmList.Insert(Unit::BuildEcmRecord(b));
            changed = added = true;
        }
    }
    if (!a.ecmList.First()) {
        if (changed) a.SetDisplayFlags(kDisplayJammed, a.IsJammed());
        return;
    }
    Arena* world = CurrentWorld();
    // The epoch speaks for the world's own unit only, and for a list whose records are of its units.
    const bool tracked = world && world->Units().Find(a.GetId()) == &a && (!added || FindUnit(b.GetId()));
    if (!tracked || world->Jamming().MayHoldStale(a.GetId())) {
        if (DropStaleJamming(a)) changed = true;
        if (tracked) world->Jamming().Swept(a.GetId());
    }
    if (changed) a.SetDisplayFlags(kDisplayJammed, a.IsJammed());
}

/// What the realism options leave of one direction of a step.
enum class Direction { Normal, Done, Perfect };

Direction RealismStep(Unit& a, Unit& b, std::uint16_t options, bool& attempted)
{
    const bool same = sensing::SameSide(a, b);
    const bool bothComms = HasComms(a) && HasComms(b);
    if (options & 0x8) return (same && bothComms) ? Direction::Done : Direction::Perfect;
    if ((options & 0x1) && same && bothComms) {
        if (!Linked(a, b) && b.TypeLetter() != 'W') {
            DetectionAttempt at(a, b, false);
            a.LinkWithUnit(at, options);
            attempted = true;
        }
        return Direction::Done;
    }
    return Direction::Normal;
}
}  // namespace

bool sensing::SameSide(const Unit& a, const Unit& b) { return a.sideId == b.sideId; }

bool sensing::JammingReaches(const ECMRec& rec, Unit& a, DetectionAttempt& at)
{
    if (at.RangeNm() > static_cast<std::int32_t>(rec.reach)) return false;
    std::uint32_t bands = 0;
    for (const Sensor* s = a.sensors.First(); s; s = IDListOf<Sensor>::Next(s)) bands |= s->searchFrequency;
    return (rec.bandMask & bands) != 0;
}

bool Unit::SenseUnit(Unit& b)
{
    Unit& a = *this;
    const PreCheck pre = CheckKnown(a, b);
    const std::uint16_t options = RealismOptions(a);
    bool attempted = false;
    const Direction d = RealismStep(a, b, options, attempted);
    if (d == Direction::Done) return false;
    std::unique_ptr<Contact> contact;
    if (d == Direction::Perfect) {
        contact = PerfectContact(b);
    } else {
        DetectionAttempt at(a, b, false);
        const bool linked = Linked(a, b);
        UpdateJamming(a, b, at, linked);
        bool known = pre.known;
        if (pre.friendly || ((a.Flags() & kFlagCommsOn) && AreFriendly(a.sideId, b.sideId))) {
            const std::int32_t range = at.RangeNm();
            if (b.GetId() == a.networkLinkUnitId ||
                (a.maxCommRange >= range && b.maxCommRange >= range && a.networkId != b.networkId &&
                 (a.Flags() & kFlagMutual) && (b.Flags() & kFlagMutual)))
                a.LinkWithUnit(at, options);
            if (Linked(a, b)) known = true;
        }
        if (!linked && !known && MaxDetectionRange(b, a) >= at.RangeNm()) contact = a.AttemptDetection(at);
    }
    if (!contact) return false;
    Complete(a, b, std::move(contact), options);
    return true;
}

bool Unit::SenseMutually(Unit& b)
{
    Unit& a = *this;
    const PreCheck preA = CheckKnown(a, b), preB = CheckKnown(b, a);
    const std::uint16_t optA = RealismOptions(a), optB = RealismOptions(b);
    bool attempted = false;
    const Direction dA = RealismStep(a, b, optA, attempted);
    const Direction dB = RealismStep(b, a, optB, attempted);
    std::unique_ptr<Contact> byA = dA == Direction::Perfect ? PerfectContact(b) : nullptr;
    std::unique_ptr<Contact> byB = dB == Direction::Perfect ? PerfectContact(a) : nullptr;
    if (dA == Direction::Normal || dB == Direction::Normal) {
        DetectionAttempt at(a, b, false);
        const bool linked = Linked(a, b);
        if (dA == Direction::Normal) UpdateJamming(a, b, at, linked);
        if (dB == Direction::Normal && !linked) UpdateJamming(b, a, at, linked);
        bool knownB = preA.known, knownA = preB.known;
        if (linked) {
            if (a.networkLinkUnitId == b.GetId()) {
                a.LinkWithUnit(at, optA);
            } else if (b.networkLinkUnitId == a.GetId()) {
                at.Reverse();
                b.LinkWithUnit(at, optB);
                at.Reverse();
            }
        } else if ((a.Flags() & kFlagMutual) && (b.Flags() & kFlagMutual) &&
                   (((a.Flags() & kFlagCommsOn) && AreFriendly(a.sideId, b.sideId)) || preA.friendly || preB.friendly)) {
            a.LinkWithUnit(at, optA);
        }
        if (Linked(a, b)) knownA = knownB = true;
        const std::int32_t range = at.RangeNm();
        if (dA == Direction::Normal && !linked && !knownB && MaxDetectionRange(b, a) >= range) byA = a.AttemptDetection(at);
        if (dB == Direction::Normal && !linked && !knownA && MaxDetectionRange(a, b) >= range) {
            at.Reverse();
            byB = b.AttemptDetection(at);
        }
    }
    const bool made = byA || byB;
    if (byA) Complete(a, b, std::move(byA), optA);
    if (byB) Complete(b, a, std::move(byB), optB);
    return made;
}

std::unique_ptr<Contact> Unit::AttemptDetection(DetectionAttempt& at)
{
    std::unique_ptr<Contact> result;
    auto take = [&result](std::unique_ptr<Contact> report) {
        if (!report) return;
        if (!result) {
            result = std::move(report);
            return;
        }
        result->Merge(*report);
        result->MergeSensorValues(*report);
    };
    const std::uint32_t mask = sensing::TargetMask(at.Target());
    for (Sensor* s = sensors.First(); s; s = IDListOf<Sensor>::Next(s))
        if (s->capabilities & mask) take(s->AttemptDetection(at));
    if (Q7Position::GetAltitudeBand() > 3) take(LookWithEye(at));  // the air crew's own eyes
    if (!result) return nullptr;

    TADIL_J::TADILJTrackID19 first, last;
    tadilInfo.GetReportingTrackIDBlock(first, last);
    Network* n = networkId != 0 ? FindNetwork(networkId) : nullptr;
    if (n && tadilInfo.GetOwnTrackID().Get() != 0 && first.Get() != 0) {
        const Contact* held = n->FindContact(at.Target().GetId());
        if (held && held->TrackNumber() != 0) result->SetTrackNumber(held->TrackNumber());
        else result->SetTrackNumber(n->TakeReportingTrackNumber(*this));  // 0: the block is used up
    }
    return result;
}

void Unit::IdentifyContact(Unit& a, Unit& b)
{
    Network* n = a.networkId != 0 ? FindNetwork(a.networkId) : nullptr;
    if (!n) return;
    auto c = NewReport(b, 2);
    c->SetSideIdentified(static_cast<std::uint8_t>(b.sideId));
    c->classId = b.databaseId.Get();
    c->sizeClass = b.GetSizeClass();
    c->name = b.name.substr(0, 32);
    c->SetFlags(0x153);
    c->lastDetectionTime = Now();
    c->SetBDA(b.GetDamageLevel());
    c->SetDamageObserved((b.Flags() & kFireFlags) != 0);
    AddEmitters(*c, b);
    n->AddContact(std::move(c));
}

void Unit::ReportContact(Unit& unit, std::uint16_t contactId)
{
    Network* n = unit.networkId != 0 ? FindNetwork(unit.networkId) : nullptr;
    Contact* c = n ? n->FindContact(contactId) : nullptr;
    if (!c || Now() - c->lastDetectionTime > kReportAge_s) return;
    // Refreshed, not marked stopped: a stopped contact counts as a probable kill and is never fired
    // back at.
    c->lastDetectionTime = Now();
    c->changeFlags |= Contact::kStateChanged | Contact::kFiring;
    if (c->HasFlags(Contact::kSideKnown, true) && !AreFriendly(unit.sideId, c->side))
        if (Side* side = FindSide(unit.sideId)) side->SetPosture(c->side, 1);
}

std::uint32_t Unit::FirstFreeCraftTrackNumber()
{
    Network* n = networkId != 0 ? FindNetwork(networkId) : nullptr;
    return n ? tadilInfo.FirstFreeCraftTrackID(n->TrackNumbers()) : 0;
}

std::uint32_t Unit::FirstFreeReportingTrackNumber()
{
    Network* n = networkId != 0 ? FindNetwork(networkId) : nullptr;
    return n ? tadilInfo.FirstFreeReportingTrackID(n->TrackNumbers()) : 0;
}

std::uint32_t Unit::AllocateCraftTrackNumber()
{
    const std::uint32_t number = FirstFreeCraftTrackNumber();
    if (number != 0) FindNetwork(networkId)->UseTrackNumber(number);
    return number;
}

std::uint16_t Unit::MaxDetectionRange(Unit& target, Unit& observer)
{
    const std::uint32_t type = static_cast<std::uint32_t>(target.GetTargetType());
    std::uint32_t base = 0;
    if (type & 0x4) base = 30;
    else if (type & 0x2008) base = 10;
    else if (type & 0x1) base = std::uint32_t{target.horizonRange} + observer.horizonRange;
    // The observer's sensor ranges: air above the low bands, sub-surface for a submerged party,
    // surface otherwise; the alternate figures for a target marked 0x100.
    const std::uint16_t tb = target.Q7Position::GetAltitudeBand();
    const std::uint16_t ob = observer.Q7Position::GetAltitudeBand();
    const bool alt = (target.displayFlags & 0x100) != 0;
    std::uint32_t value = 0;
    if (tb > 8) {
        value = alt ? observer.airRangeAlt : observer.airRange;
    } else if (tb < 5 || ob < 5) {
        value = alt ? observer.subsurfaceRangeAlt : observer.subsurfaceRange;
        if (target.GetSensorHeight() > 0.0)
            value = std::max<std::uint32_t>(value, alt ? observer.surfaceRangeAlt : observer.surfaceRange);
    } else {
        value = alt ? observer.surfaceRangeAlt : observer.surfaceRange;
    }
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(std::max(base, value), 0xFFFF));
}
