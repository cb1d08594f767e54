/*
 * Builds a contact from one detection of a unit, keeps linked values in step as setters change
 * them, and turns the result into names, labels, aim points and areas of uncertainty. Sensor code
 * first stores range and bearing knowledge, then UpdateUncertainArea shapes it into a polygon that
 * goes through TakeArea, where pointer and kHasArea flag are changed together. Times come from the
 * current world, or are 0 without one. Changes to the area and the reporters are marked by word
 * number on the contact's tracker. The last two functions choose the format versions used for
 * reading streams.
 */
#include "sensors/Contact.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/UnitContactFacts.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/ReplayRecorder.h"
#include "Arena/ScenarioHeader.h"
#include "Math/NavMath.h"
#include "sensors/NetContactInfo.h"

namespace {
constexpr std::uint32_t kDecoyWeaponType = 2048;
// Bearings are held in 1/245760 degree, so an error of 2 degrees becomes 491520.
constexpr std::int32_t kBearingUnitsPerDegree = 245760;

std::uint32_t GameTimeNow()
{
    const Arena* world = CurrentWorld();
    return world ? world->GameTime() : 0;
}

// The 'W' text depends on the category being exactly 2048; with further bits set it falls back to
// the general 'W' text. Letters not listed share the default.
std::uint32_t NameTextFor(std::uint8_t letter, std::uint32_t category)
{
    switch (letter) {
    case 'P': return 8061098;
    case 'S': return 8061099;
    case 'W': return category == 2048 ? 8061345 : 8061100;
    case 'U': return 8061101;
    case 'F': return 8061103;
    default: return 8061102;
    }
}
}  // namespace

Contact::Contact() : TreeList<Contact>(0) {}

// Fills a report from the unit's present state. Both times start at the current game time, and the
// name is chosen only after a decoy has been given its assumed letter and category.
Contact::Contact(Unit& u, std::uint32_t type) : TreeList<Contact>(u.GetId())
{
    UnitContactFacts& facts = ContactFacts();
    detectionType = type;
    typeLetter = static_cast<std::uint8_t>(u.TypeLetter());
    category = facts.Category(u);
    lastDetectionTime = GameTimeNow();
    lastTrackTime = lastDetectionTime.Get();

    bool decoy = false;
    std::uint16_t kindBits = 0;
    if (u.TypeLetter() == 'W' && facts.WeaponType(u) == kDecoyWeaponType) {
        decoy = true;
        // A decoy takes on one kind, and the order of the tests decides which. Category 3 has bits
        // 2 and 1 set, so it becomes category 2, letter 'U', bits 0x3000. With none of the three
        // bits its own letter and category stay and only the kind bits change.
        if (category & 2) {
            category = 2;
            typeLetter = 'U';
            kindBits = 0x3000;
        } else if (category & 1) {
            category = 1;
            typeLetter = 'S';
            kindBits = 0x1000;
        } else if (category & 4) {
            category = 4;
            typeLetter = 'P';
            kindBits = 0x5000;
        } else {
            kindBits = 0x7000;
        }
    }
    name = ContactText(NameTextFor(typeLetter, category));
    // Tests the assumed letter, not the unit's own, so a decoy posing as 'S' gets the flag too.
    if (typeLetter == 'S') detectionFlags.SetBits(kAltitudeKnown);
    contactNumber = 0;

    SetLocation(u.location);
    SetAltitude(u.altitude);
    if (type == 0 && (u.TypeLetter() == 'F' || u.TypeLetter() == 'B')) detectionFlags.SetBits(kAltitudeKnown);

    // Detection type 6 keeps the whole signature word, type 1 loses bit 0x100, and the other types
    // lose both 0x100 and 0x80.
    const std::uint16_t mask = type == 1 ? 0xFEFF : type == 6 ? 0xFFFF : 0xFE7F;
    std::uint16_t sig = static_cast<std::uint16_t>(facts.SignatureWord(u) & mask);
    // The low nine bits stay the decoy's own and the upper seven are replaced: 0x1234 with kind
    // bits 0x3000 gives 0x3034.
    if (decoy) sig = static_cast<std::uint16_t>((sig & 0x1FF) | kindBits);
    signatureFlags = sig;
    // Makes the same call as ClearFlags(kHasArea), because a fresh report has no area yet.
    detectionFlags.ClearBits(static_cast<std::uint16_t>(~kHasArea));
}

Contact::Contact(const Contact* other) : TreeList<Contact>(other ? other->GetId() : 0)
{
    // A null source leaves a default contact with id 0.
    if (other) CopyFrom(*other);
}

Contact::~Contact()
{
    // The members are destroyed after this body has run, so both lists are torn down with no
    // parent tracker set.
    emitters.Tracker().SetParent(nullptr, 0, 0);
    activeEmitters.Tracker().SetParent(nullptr, 0, 0);
}

// Copies into a freshly constructed contact; the id has already been set by the constructor.
// recordedArea, previousReporters and m_bindMask are not taken over, so the copy starts with its
// own change-tracking state.
void Contact::CopyFrom(const Contact& o)
{
    SetLocation(o.location);
    SetAltitude(o.altitude);
    detectionType = o.detectionType.Get();
    category = o.category.Get();
    rangeKnown = o.rangeKnown;
    bearingKnown = o.bearingKnown;
    sectorLength = o.sectorLength;
    areaRadius = o.areaRadius;
    rangeError = o.rangeError;
    bearingError = o.bearingError;
    damageFlags = o.damageFlags.Get();
    markedHostile = o.markedHostile.Get();
    detectionFlags = o.detectionFlags.Get();
    side = o.side.Get();
    threatAir = o.threatAir.Get();
    threatSurface = o.threatSurface.Get();
    threatSubsurface = o.threatSubsurface.Get();
    threatLand = o.threatLand.Get();
    trackNumber = o.trackNumber;
    reporters = o.reporters;
    typeLetter = o.typeLetter.Get();
    lastDetectionTime = o.lastDetectionTime.Get();
    lastTrackTime = o.lastTrackTime.Get();
    emitterTime = o.emitterTime.Get();
    historyBits = o.historyBits.Get();
    name = o.name.Get();
    contactNumber = o.contactNumber.Get();
    detectionStrength = o.detectionStrength.Get();
    peakValue = o.peakValue;
    unitValue = o.unitValue.Get();
    engaged = o.engaged.Get();
    missionTargeted = o.missionTargeted.Get();
    expiryTime = o.expiryTime;
    holdDelay = o.holdDelay;
    engagementTallyA = o.engagementTallyA.Get();
    engagementTallyB = o.engagementTallyB.Get();
    engagementTallyC = o.engagementTallyC.Get();
    roundsFired = o.roundsFired;
    signatureFlags = o.signatureFlags.Get();
    speed = o.speed.Get();
    course = o.course.Get();
    // Deep-copies the polygon, so the two contacts don't share one. It has to follow the copy of
    // detectionFlags, since TakeArea sets or clears kHasArea there to match the pointer.
    SetArea(o.area.get());
    hasArea = o.hasArea.Get();
    changeFlags = o.changeFlags;
    sizeClass = o.sizeClass.Get();
    // Ids are added without a duplicate check, which relies on this contact's lists being empty at
    // this point.
    for (IDRec* r = o.emitters.First(); r; r = IDRecList::Next(r)) AddId(emitters, r->GetId());
    for (IDRec* r = o.activeEmitters.First(); r; r = IDRecList::Next(r)) AddId(activeEmitters, r->GetId());
    classId = o.classId.Get();
    reportingUnit = o.reportingUnit.Get();
    sweepGate = o.sweepGate;
    sweepCountLast = o.sweepCountLast;
    sweepCount = o.sweepCount;
    referenceSpeed = o.referenceSpeed;
    referenceCourse = o.referenceCourse;
    sensorBits = o.sensorBits.Get();
    trackBits = o.trackBits;
}

bool Contact::HasId(const IDRecList& list, std::uint16_t id)
{
    for (IDRec* r = list.First(); r; r = IDRecList::Next(r))
        if (r->GetId() == id) return true;
    return false;
}

// Does not look for an existing entry; Merge calls HasId first to keep ids unique.
void Contact::AddId(IDRecList& list, std::uint16_t id) { list.Insert(std::make_unique<IDRec>(id)); }

// Does nothing when the tracker has too few words for that number. The area (24) and the reporters
// (36) are plain library objects that cannot mark themselves, so code that alters them calls this.
void Contact::MarkWord(std::uint32_t word)
{
    if (m_tracker.WordCount() > word) m_tracker.MarkChanged(m_bindMask, word);
}

// The flag matters as much as the value: Merge looks at kSideKnown, not at the side number, to
// decide whether a report brings a new side.
void Contact::SetSideIdentified(std::uint8_t sideId)
{
    detectionFlags.SetBits(kSideKnown);
    side = sideId;
}

// Bit 0x10 lives in damageFlags and is separate from kAltitudeKnown, which has the same value in
// detectionFlags. While it is set, Age does not move the contact along its course; Merge clears it
// again on signs of activity.
void Contact::MarkStopped()
{
    damageFlags.SetBits(0x10);
    changeFlags |= kStateChanged;
}

// Only stores the values; the polygon changes when UpdateUncertainArea runs. The radius is in
// steps of 4096 range units, while the range error is already in range units.
void Contact::SetSensorValues(std::uint32_t length, std::uint8_t rangeIsKnown, std::uint32_t error, std::uint16_t radius)
{
    sectorLength = length;
    rangeKnown = rangeIsKnown;
    rangeError = error;
    areaRadius = radius;
}

// The bearing error is in whole degrees and is scaled when the sector is built.
void Contact::SetSensorFlags(std::uint8_t bearingIsKnown, std::uint16_t error)
{
    bearingKnown = bearingIsKnown;
    bearingError = error;
}

// Replaces the graded bits 0x1D and keeps 0x02, which belongs to SetDamageObserved. Flags 0x12
// with 60 percent become 0x06. 100 gives 0x08, 51 to 99 give 0x04, 1 to 50 give 0x01, and 0 leaves
// no grade but still counts as assessed.
void Contact::SetBDA(std::uint32_t percent)
{
    std::uint32_t d = damageFlags & ~0x1Du;
    if (percent == 100) d |= 0x08;
    else if (percent > 50) d |= 0x04;
    else if (percent >= 1) d |= 0x01;
    damageFlags = d;
    detectionFlags.SetBits(kDamageAssessed);
}

void Contact::SetDamageObserved(bool flag)
{
    detectionFlags.SetBits(kDamageAssessed);
    damageFlags = flag ? (damageFlags | 0x02u) : (damageFlags & ~0x02u);
}

// The state is mirrored in bit 0x10 of signatureFlags. Code that overwrites signatureFlags must
// call this again, as Merge does at its end.
void Contact::SetEngaged(bool flag)
{
    engaged = flag ? 1 : 0;
    signatureFlags = static_cast<std::uint16_t>(flag ? (signatureFlags | 0x10) : (signatureFlags & ~0x10));
}

// The shortest pending delay wins: with 30 pending, 60 is ignored and 10 replaces it. A request of
// 0 cancels what is pending, as 0 means no request.
void Contact::RequestHold(std::uint32_t seconds)
{
    if (holdDelay != 0 && holdDelay <= seconds) return;
    holdDelay = seconds;
}

// Turns a pending delay into an absolute time. At time 100 a delay of 30 sets expiry 130, and a
// call at 131 or later with nothing new pending resets it to 0.
void Contact::UpdateHold()
{
    const std::uint32_t now = GameTimeNow();
    if (holdDelay != 0) {
        expiryTime = now + holdDelay;
        holdDelay = 0;
    } else if (expiryTime != 0 && expiryTime < now) {
        expiryTime = 0;
    }
}

void Contact::SetArea(const Uncertain_Poly* poly)
{
    TakeArea(poly ? std::make_unique<Uncertain_Poly>(*poly) : nullptr);
}

// The one place here that replaces the pointer, so the flag and word 24 follow it. Null removes
// the area.
void Contact::TakeArea(std::unique_ptr<Uncertain_Poly> poly)
{
    area = std::move(poly);
    MarkWord(24);
    if (area) detectionFlags.SetBits(kHasArea);
    else ClearFlags(kHasArea);
}

// With a known class the values are counted from the unit's weapons; otherwise they are estimates
// by category and, for category 1, by size.
void Contact::SetThreatValues()
{
    if (classId != 0) {
        if (Unit* u = FindUnit(GetId())) {
            UnitContactFacts& facts = ContactFacts();
            threatAir = facts.CountWeapons(*u, 0x200C);
            threatSurface = facts.CountWeapons(*u, 0x0001);
            threatSubsurface = facts.CountWeapons(*u, 0x0002);
            threatLand = facts.CountWeapons(*u, 0x07E0);
        }
        // Returns even if the unit is gone, so the last counted values stay instead of being
        // replaced by estimates.
        return;
    }
    auto set = [this](std::uint16_t air, std::uint16_t surface, std::uint16_t sub, std::uint16_t land) {
        threatAir = air;
        threatSurface = surface;
        threatSubsurface = sub;
        threatLand = land;
    };
    // Compares the whole category, not single bits. Category 1 with size 4 gives 800 four times,
    // while a mixture such as 3 matches no case and leaves the values as they were.
    switch (category.Get()) {
    case 1: {
        std::uint16_t v = 100;
        switch (sizeClass.Get()) {
        case 1: v = 500; break;
        case 2: v = 700; break;
        case 4: v = 800; break;
        case 8: v = 900; break;
        case 16: v = 1000; break;
        default: break;
        }
        set(v, v, v, v);
        return;
    }
    case 2: set(0, 550, 550, 0); return;
    case 4: set(1000, 1000, 1000, 1000); return;
    case 8: set(0, 100, 0, 100); return;
    case 0x40: case 0x80: case 0x100: case 0x200: set(0, 0, 0, 0); return;
    case 0x800: set(0, 100, 100, 0); return;
    case 0x2000: set(100, 0, 0, 0); return;
    default:
        if (category & 0x20) set(1500, 0, 0, 0);
        return;
    }
}

// Keeps one entry per unit. If (100, 0x1) is held, (100, 0x2) makes it (100, 0x3), (101, 0x4)
// replaces it and (99, 0x8) is ignored. Id 0 is refused because NextReporter uses it for start and
// end.
void Contact::AddReporter(std::uint16_t unitId, std::uint32_t time, std::uint32_t bits)
{
    if (unitId == 0) return;
    auto [it, inserted] = reporters.try_emplace(unitId, Reporter{time, bits});
    if (!inserted) {
        if (it->second.time == time) it->second.bits |= bits;
        else if (it->second.time < time) it->second = Reporter{time, bits};
    }
    MarkWord(36);
}

// Walks the map in id order with the caller's unitId as the cursor: pass 0 to start and the last
// id to go on. Searching for the next higher id means the walk survives removal of the entry just
// returned.
bool Contact::NextReporter(std::uint16_t& unitId, std::uint32_t& time, std::uint32_t& bits) const
{
    auto it = unitId == 0 ? reporters.begin() : reporters.upper_bound(unitId);
    if (it == reporters.end()) {
        unitId = 0;
        return false;
    }
    unitId = it->first;
    time = it->second.time;
    bits = it->second.bits;
    return true;
}

// Hands the caller a newly allocated object, which is empty if no reporter qualifies.
void Contact::GetNetContactInfo(INetContactInfo** out) const
{
    if (!out) return;
    auto* info = new NetContactInfo();
    const Arena* world = CurrentWorld();
    const std::uint32_t t = world ? world->GameTime() : 0;
    const std::uint32_t s = world ? world->Step() : 0;
    // The test avoids unsigned wrap early in the game. At time 1000 with step 5 the threshold is
    // 980, so a report from 980 is left out and one from 981 is listed.
    const std::uint32_t threshold = s + 15 < t ? t - s - 15 : 0;
    for (const auto& [id, rep] : reporters) {
        if (rep.time <= threshold) continue;
        if (Unit* u = FindUnit(id)) info->Add(id, static_cast<std::uint32_t>(u->GetUnitType()), ContactFacts().ClassValue(*u));
    }
    *out = info;
}

// Until the class is known the contact number is appended, as in "name-12". Longer text is cut to
// fit and the result is terminated.
void Contact::GetName(char* buffer, std::size_t length) const
{
    if (!buffer || length == 0) return;
    std::string text = name.Get();
    if (classId == 0) text += "-" + std::to_string(contactNumber.Get());
    const std::size_t n = std::min(text.size(), length - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

std::string Contact::Name() const
{
    char buffer[64];
    GetName(buffer, sizeof buffer);
    return buffer;
}

// Prefers the track number, then the unit's designation letter with its id, then the first letter
// of the name with the contact number. Numbers are cut to three digits, so 1042 shows as 042.
void Contact::GetTrackLabel(char* buffer, std::size_t length) const
{
    if (!buffer || length == 0) return;
    std::string text;
    if (trackNumber.Get() != 0) {
        text = trackNumber.Text();
    } else {
        // A known class whose unit no longer exists also ends up with the name form.
        Unit* u = classId != 0 ? FindUnit(GetId()) : nullptr;
        char digits[8];
        if (u) {
            std::snprintf(digits, sizeof digits, "%03u", static_cast<unsigned>(GetId() % 1000));
            text = std::string(1, ContactFacts().DesignationLetter(*u)) + digits;
        } else {
            std::snprintf(digits, sizeof digits, "%03u", static_cast<unsigned>(contactNumber % 1000));
            text = (name.Get().empty() ? std::string() : std::string(1, name.Get()[0])) + digits;
        }
    }
    const std::size_t n = std::min(text.size(), length - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// Reduces unset or unlisted values to 1, so callers see one of five sizes.
std::uint8_t Contact::GetSizeClass() const
{
    const std::uint8_t s = sizeClass;
    return (s == 2 || s == 4 || s == 8 || s == 16) ? s : 1;
}

// Without an area the result is the stored location. Otherwise a random vertex pulls the point off
// it, so repeated calls can differ.
void Contact::GetAimPoint(LatLonPoint& out) const
{
    out = location;
    if (!area || area->Count() == 0) return;
    const std::uint16_t index = RandomRoll(area->Count());
    LatLonPoint vertex;
    if (!Poly::GetVertex(vertex, index, *area)) return;
    RangeBearing rb;
    NavMath::RangeAndBearing(location, vertex, rb);
    // Moves a tenth of the way to the vertex, at most 4096 units: a range of 20480 gives 2048, and
    // 81920 is capped at 4096.
    NavMath::FlatPointAtRangeBearing(std::min<std::int32_t>(rb.range / 10, 4096), out, location, rb.bearing);
}

// Builds a sector when the bearing is known and a circle around the reference otherwise.
void Contact::UpdateUncertainArea(const LatLonPoint& reference)
{
    std::unique_ptr<Uncertain_Poly> built;
    if (bearingKnown) {
        // A known bearing or range with zero error leaves the old area, location and track time
        // untouched.
        if (bearingError == 0) return;
        std::int32_t band = -1;
        if (rangeKnown) {
            if (rangeError == 0) return;
            band = static_cast<std::int32_t>(rangeError);
        }
        built = Uncertain_Poly::Sector(static_cast<std::int32_t>(bearingError) * kBearingUnitsPerDegree, band,
                                       static_cast<std::int32_t>(sectorLength), std::int32_t{areaRadius} * 4096, reference,
                                       location);
    } else {
        // Summed in 64 bits and capped before narrowing. A known range adds its error to the
        // distance from location to reference; otherwise a radius of 10 gives 40960. A result of 0
        // builds nothing, which clears the area below.
        std::int64_t radius = 0;
        if (rangeKnown) {
            RangeBearing rb;
            NavMath::RangeAndBearing(location, reference, rb);
            radius = std::int64_t{rangeError} + rb.range;
        } else {
            radius = std::int64_t{areaRadius} * 4096;
        }
        if (radius > 0) built = Uncertain_Poly::Circle(static_cast<std::int32_t>(std::min<std::int64_t>(radius, INT32_MAX)), reference);
    }
    // Both the result and its centre are read before the move, which leaves built null.
    const bool made = built != nullptr;
    LatLonPoint centre;
    if (made) centre = built->ReferencePoint();
    TakeArea(std::move(built));
    if (made) {
        if (centre.IsValid()) SetLocation(centre);
        // With track time 0, Age treats the contact as untracked once the game time reaches its
        // window, so the area can grow.
        lastTrackTime = 0;
    }
}

ContactStreamContext ContactStreamContext::Current()
{
    ContactStreamContext c;
    c.file = ScenarioHeader::GameFormatVersion();
    c.replay = false;
    c.replayVersion = ReplayFormatVersion();
    return c;
}

// The replay form applies to both playback and recording, but the replay file's own version is
// used only in playback; a recording is in the current one.
ContactStreamContext ContactStreamContext::FromSession()
{
    const Session* s = CurrentSession();
    if (!s) return Current();
    ContactStreamContext c;
    c.file = s->fileVersion;
    c.replay = s->replayPlayback != 0 || s->replayRecording != 0;
    c.replayVersion = s->replayPlayback ? s->replayFileVersion : Current().replayVersion;
    return c;
}
