// Folding a new report into a held contact, and the ageing step between reports.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/UnitContactFacts.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/TimeCompression.h"
#include "Math/Angle.h"
#include "Math/NavMath.h"
#include "Math/SegmentGeometry.h"
#include "scenario/SideManager.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"

namespace {
constexpr std::uint32_t kDecoyWeaponType = 2048;
constexpr std::int32_t kPerDegree = 245760;

bool IsDecoy(Unit* u) { return u && u->TypeLetter() == 'W' && ContactFacts().WeaponType(*u) == kDecoyWeaponType; }


// Boundary-walk intersection of two closed rings (last vertex repeats the first). Empty when the walk
// cannot be made or grows past its limit.
std::vector<LatLonPoint> Intersect(const Uncertain_Poly& p, const Uncertain_Poly& q)
{
    // The closing vertex is not counted, and the test for 0 keeps the unsigned subtraction from
    // wrapping.
    const std::size_t n = p.Count() > 0 ? p.Count() - 1u : 0, m = q.Count() > 0 ? q.Count() - 1u : 0;
    std::vector<LatLonPoint> out;
    if (n < 3 || m < 3) return out;
    // Rings of 3 and 4 vertices may produce up to 14 points; the largest limit is 2048.
    const std::size_t limit = 2 * std::min<std::size_t>(n + m, 1024);
    const Uncertain_Poly* polys[2] = {&p, &q};
    const std::size_t counts[2] = {n, m};
    std::vector<bool> inside[2];
    for (int k = 0; k < 2; ++k) {
        inside[k].resize(counts[k]);
        for (std::size_t i = 0; i < counts[k]; ++i)
            inside[k][i] = polys[1 - k]->Contains(polys[k]->GeoVertex(static_cast<std::uint16_t>(i)));
    }
    // The walk has to begin at a vertex that lies inside the other ring, looked for in p first and
    // then in q. If there is none the result is empty and MergeArea falls back to the report's
    // area.
    int cur = -1;
    std::size_t start = 0;
    for (int k = 0; k < 2 && cur < 0; ++k)
        for (std::size_t i = 0; i < counts[k]; ++i)
            if (inside[k][i]) {
                cur = k;
                start = i;
                break;
            }
    if (cur < 0) return out;

    auto push = [&](const LatLonPoint& v) {
        if (!out.empty() && out.back() == v) return;
        out.push_back(v);
        // Drop the vertex before the new one when it barely turns or turns back.
        while (out.size() >= 3) {
            const LatLonPoint& a = out[out.size() - 3];
            const LatLonPoint& b = out[out.size() - 2];
            const LatLonPoint& c = out.back();
            // The change of bearing at b, subtracted in 64 bits so that it cannot overflow. 0x6000
            // is a tenth of a degree in bearing units.
            const std::int32_t turn = NormalizeLongitude(std::int64_t{NavMath::BearingFromTo(b, c)} - NavMath::BearingFromTo(a, b));
            const bool shortEdge = NavMath::RangeFromTo(a, b) <= 4095;
            // Going from bearing 90 to 89 degrees gives -245760, so b is dropped. A turn between
            // the two limits drops b only when the edge leading to it is 4095 units or shorter.
            // The loop then tests the new last three points.
            if (turn < -0x6000 || (turn <= 0x5FFF && shortEdge)) out.erase(out.end() - 2);
            else break;
        }
    };

    const LatLonPoint first = polys[cur]->GeoVertex(static_cast<std::uint16_t>(start));
    std::size_t i = start;
    LatLonPoint from = first;
    push(first);
    std::size_t guard = 0;
    // Bounds the walk even if it never meets its first point again: 36 rounds for rings of 3 and 4
    // vertices.
    while (guard++ < 4 * (n + m) + 8) {
        const Uncertain_Poly& a = *polys[cur];
        const Uncertain_Poly& b = *polys[1 - cur];
        const std::size_t next = (i + 1) % counts[cur];
        const LatLonPoint to = a.GeoVertex(static_cast<std::uint16_t>(next));
        // Nearest crossing of from-to with the other ring.
        std::int64_t best = -1;
        LatLonPoint hit;
        std::size_t hitEdge = 0;
        for (std::size_t j = 0; j < counts[1 - cur]; ++j) {
            LatLonPoint x;
            // A crossing at the point just reached is skipped, otherwise the walk would switch
            // rings on the spot without advancing.
            if (!SegmentIntersection(from, to, b.GeoVertex(static_cast<std::uint16_t>(j)),
                                     b.GeoVertex(static_cast<std::uint16_t>(j + 1)), x) ||
                !x.IsValid() || x == from)
                continue;
            // The sum of the coordinate differences is enough to rank points on one segment, so no
            // range has to be computed.
            const std::int64_t d = std::llabs(std::int64_t{x.latitude} - from.latitude) +
                                   std::llabs(std::int64_t{x.longitude} - from.longitude);
            if (best < 0 || d < best) {
                best = d;
                hit = x;
                hitEdge = j;
            }
        }
        // At a crossing the walk changes to the other ring and goes on along the edge it hit,
        // whose end is vertex hitEdge + 1. A crossing exactly at the end of the edge is handled as
        // an ordinary vertex.
        if (best >= 0 && hit != to) {
            push(hit);
            cur = 1 - cur;
            i = hitEdge;
            from = hit;
        } else {
            if (to == first) break;
            push(to);
            i = next;
            from = to;
        }
        if (out.size() > limit) return {};
        if (out.size() > 2 && from == first) break;
    }
    // The returned ring is open: a closing point equal to the first is removed.
    if (!out.empty() && out.back() == first) out.pop_back();
    return out;
}
}  // namespace

// Folds r into this contact and may take its area, so r is not usable as a full report afterwards.
// The order matters: held times and flags are compared with those of the report before they are
// overwritten, which is why lastDetectionTime is raised only near the end.
void Contact::Merge(Contact& r)
{
    Unit* u = FindUnit(GetId());
    const bool decoy = IsDecoy(u);
    const bool decoyKnownHere = decoy && classId != 0;
    const bool decoyKnownThere = decoy && r.classId != 0;

    // Two different numbers for one contact cannot both stay. The held number wins and the
    // reporting unit's network is told to forget the other.
    if (r.trackNumber.Get() != 0 && r.trackNumber.Get() != trackNumber.Get()) {
        if (trackNumber.Get() == 0) {
            trackNumber = r.trackNumber;
        } else if (Unit* rep = FindUnit(r.reportingUnit)) {
            if (Network* net = FindNetwork(rep->networkId)) net->ForgetTrackNumber(r.trackNumber.Get());
        }
    }
    detectionStrength = r.detectionStrength.Get();
    // Once the class is known, reports no longer change the size.
    if (classId == 0) sizeClass = r.sizeClass.Get();
    detectionType = r.detectionType.Get();
    // A newer report replaces the category, and one of the same time or older adds its bits, so 1
    // and 2 give 3. For a decoy classified on either side the second case gives 0 instead.
    if (lastDetectionTime < r.lastDetectionTime) category = r.category.Get();
    else if (decoyKnownHere || decoyKnownThere) category = 0;
    else category = category | r.category;

    if (!(detectionFlags & kSideKnown) && (r.detectionFlags & kSideKnown)) {
        SetSideIdentified(r.side);
        changeFlags |= kSideDetermined;
        // The contact was marked hostile before its side was known, so the posture is set now, for
        // the side of each member unit found in the reporter's network.
        if (markedHostile) {
            if (Unit* rep = FindUnit(r.reportingUnit)) {
                if (Network* net = FindNetwork(rep->networkId); net && CurrentWorld()) {
                    for (IDRec* m = net->Members().First(); m; m = IDRecList::Next(m))
                        if (Unit* mu = FindUnit(m->GetId()))
                            CurrentWorld()->Sides().SetPosture(mu->sideId, side, SideManager::Posture::Hostile);
                }
            }
        }
    }
    // Class, name and value are taken together, and only while no class is held. The name is cut
    // to 32 characters.
    if (classId == 0 && r.classId != 0) {
        classId = r.classId.Get();
        changeFlags |= kClassDetermined;
        std::string n = r.name.Get();
        if (n.size() > 32) n.resize(32);
        name = n;
        unitValue = r.unitValue.Get();
    }
    if (r.detectionFlags & kSpeedKnown) {
        if (r.speed != speed) changeFlags |= kMovementChanged;
        speed = r.speed.Get();
        referenceSpeed = r.speed;
        // Movement ends the stopped state; a reported speed of 0 leaves it alone.
        if (r.speed != 0) damageFlags = damageFlags & ~0x10u;
    }
    if ((detectionFlags & kCourseKnown) && (r.detectionFlags & kCourseKnown)) {
        // Takes the shorter way round the circle: 359 and 1 differ by 358, which becomes 2 and
        // counts as a change.
        int diff = std::abs(static_cast<int>(course) - static_cast<int>(r.course)) % 360;
        if (diff > 180) diff = 360 - diff;
        if (diff >= 2) changeFlags |= kMovementChanged;
    }
    if (r.detectionFlags & kCourseKnown) {
        if (r.course != course && !(detectionFlags & kSpecialState)) changeFlags |= kMovementChanged;
        course = r.course.Get();
        referenceCourse = r.course;
    }
    // Type 4 reports carry their own reference values, with 0 meaning none; they override what was
    // just copied from speed and course.
    if (r.detectionType == 4) {
        if (r.referenceCourse != 0) referenceCourse = r.referenceCourse;
        if (r.referenceSpeed != 0) referenceSpeed = r.referenceSpeed;
    }
    // Bits of a newer report replace the held ones, those of the same time are added, and those of
    // an older one are ignored. historyBits and trackBits only accumulate.
    if (r.lastDetectionTime > lastDetectionTime) sensorBits = r.sensorBits.Get();
    else if (r.lastDetectionTime == lastDetectionTime) sensorBits = sensorBits | r.sensorBits;
    historyBits = historyBits | r.historyBits;
    trackBits |= r.trackBits;

    // An 'F' contact without an area keeps its location.
    if (area || typeLetter != 'F') {
        const std::uint32_t later = r.lastDetectionTime - lastDetectionTime;
        const bool fast = (r.category & 0x200C) != 0;
        // The report's position and area replace the held ones if it has no area, or if too much
        // time has passed for an intersection: over 30 seconds for categories in 0x200C, over 1200
        // for others.
        if (!r.area || (fast && later > 30) || later > 1200) {
            SetLocation(r.location);
            SetAltitude(r.altitude);
            // Must be read before TakeArea changes the pointer. The move leaves the report without
            // its area.
            const bool had = area != nullptr;
            if (had && !r.area) changeFlags |= kAreaRemoved;
            if (!had && r.area) changeFlags |= kAreaCreated;
            TakeArea(std::move(r.area));
        } else if (area) {
            // A fast contact may have left the held area since the last report, so the area grows
            // before it is intersected. If no area is held, a recent report that has one doesn't
            // disturb the held position.
            if (fast) {
                const Arena* world = CurrentWorld();
                const std::uint32_t unit = TimeCompression().executionUnit_s;
                (void)world;
                std::uint32_t kt = speed;
                if (speed == 0 && !(detectionFlags & kSpeedKnown)) kt = (r.category & 0x2008) ? 2500 : 1500;
                // The distance covered in one execution unit, with the division first: 10 seconds
                // at 1500 give 11 * 1500 = 16500 units.
                const std::int64_t widen = std::int64_t{unit} * 4096 / 3600 * kt;
                area->Grow(static_cast<std::int32_t>(std::min<std::int64_t>(widen, INT32_MAX)));
                MarkWord(24);
            }
            MergeArea(r);
        }
    }
    if (!area && typeLetter == 'F' && !(detectionFlags & kAltitudeKnown)) {
        detectionFlags.SetBits(kAltitudeKnown);
        if (u) SetAltitude(u->altitude);
    }
    // A decoy already classified here keeps its low nine bits and takes only the upper seven from
    // the report.
    if (decoyKnownHere) signatureFlags = static_cast<std::uint16_t>((signatureFlags & 0x1FF) | (r.signatureFlags & 0xFE00));
    else signatureFlags = r.signatureFlags.Get();
    // Entering or leaving the special state counts as a movement change; while both have it,
    // course and speed changes are suppressed. This must run before the flags are combined below.
    if ((r.detectionFlags & kSpecialState) != (detectionFlags & kSpecialState)) changeFlags |= kMovementChanged;
    else if (detectionFlags & kSpecialState) changeFlags &= static_cast<std::uint16_t>(~kMovementChanged);
    detectionFlags = detectionFlags | r.detectionFlags;
    // The combined flags may carry kHasArea from either side, so the flag is set again from the
    // pointer.
    if (area) detectionFlags.SetBits(kHasArea);
    else ClearFlags(kHasArea);

    // Newer emitter information starts the active list afresh, and the loop below refills it,
    // while emitters keeps what was seen before. Copying bit 0x80 matters for a classified decoy,
    // whose low bits were kept above.
    if ((r.detectionFlags & kEmitterInfo) && emitterTime < r.lastDetectionTime) {
        activeEmitters.RemoveAll();
        signatureFlags = static_cast<std::uint16_t>((signatureFlags & ~0x80) | (r.signatureFlags & 0x80));
        emitterTime = r.lastDetectionTime.Get();
    }
    for (IDRec* e = r.emitters.First(); e; e = IDRecList::Next(e)) {
        if (!HasId(emitters, e->GetId())) AddId(emitters, e->GetId());
        if (!HasId(activeEmitters, e->GetId())) AddId(activeEmitters, e->GetId());
        damageFlags = damageFlags & ~0x10u;
        changeFlags |= kStateChanged;
    }
    reportingUnit = r.reportingUnit.Get();
    for (const auto& [id, rep] : r.reporters) AddReporter(id, rep.time, rep.bits);
    // A graded report replaces held grades except 0x08, and an ungraded one replaces only 0x02.
    // Held 0x06 with report 0x01 gives 0x01, held 0x08 with 0x01 gives 0x09, and held 0x06 with 0
    // gives 0x04. For category 0x20 the report's flags are taken alone.
    if (r.detectionFlags & kDamageAssessed) {
        if (r.category == 0x20) damageFlags = 0;
        else if (r.damageFlags & 0x1D) damageFlags = damageFlags & 0x08u;
        else damageFlags = damageFlags & 0x1Du;
        damageFlags = damageFlags | r.damageFlags;
        changeFlags |= kStateChanged;
    }
    // The earlier expiry wins, and 0 counts as none: held 200 with a report of 150 becomes 150.
    if (r.expiryTime != 0 && !(expiryTime != 0 && expiryTime < r.expiryTime)) expiryTime = r.expiryTime;
    // Hostile marking changes only while the side is unknown; an unidentified decoy is marked in
    // any case.
    if (!(detectionFlags & kSideKnown)) markedHostile = decoy ? 1 : (markedHostile | r.markedHostile);
    missionTargeted = missionTargeted | r.missionTargeted;
    lastDetectionTime = std::max(lastDetectionTime.Get(), r.lastDetectionTime.Get());
    lastTrackTime = std::max(lastTrackTime.Get(), r.lastTrackTime.Get());
    CheckLocalised();
    peakValue = std::max(peakValue, r.peakValue);
    unitValue = std::max(unitValue.Get(), r.unitValue.Get());
    threatAir = std::max(threatAir.Get(), r.threatAir.Get());
    threatSurface = std::max(threatSurface.Get(), r.threatSurface.Get());
    threatSubsurface = std::max(threatSubsurface.Get(), r.threatSubsurface.Get());
    threatLand = std::max(threatLand.Get(), r.threatLand.Get());
    if (changeFlags & (kFiring | kMarkedHostile | kMovementChanged)) {
        damageFlags = damageFlags & ~0x10u;
        changeFlags |= kStateChanged;
    }
    if (detectionFlags & kDamageAssessed) {
        // Bit 0x10 survives only when no other bit of 0x1D is set, so 0x14 becomes 0x04.
        if ((damageFlags & 0x1D) != 0x10) damageFlags = damageFlags & ~0x10u;
        changeFlags |= kStateChanged;
    }
    // signatureFlags was taken from the report above, so the engaged bit has to be written into it
    // again.
    SetEngaged(engaged != 0);
}

// Narrows the held area to the part shared with the report's. The report keeps its own polygon
// here, because SetArea copies it.
void Contact::MergeArea(Contact& r)
{
    if (!area) return;
    // A report without an area is an exact position and removes the held area.
    if (!r.area) {
        area.reset();
        changeFlags |= kAreaRemoved;
        ClearFlags(kHasArea);
        SetLocation(r.location);
        MarkWord(24);
        return;
    }
    std::vector<LatLonPoint> cut = Intersect(*area, *r.area);
    bool taken = false;
    // The polygon takes its count as a 16-bit signed number, and fewer than three points enclose
    // nothing.
    if (cut.size() >= 3 && cut.size() < 0x7FFF) {
        auto poly = std::make_unique<Uncertain_Poly>(cut.data(), static_cast<std::int16_t>(cut.size()));
        Unit* u = FindUnit(GetId());
        // The intersection is accepted only if the unit's actual location lies inside it, or if
        // the unit no longer exists. Otherwise the held area is dropped in favour of the report's.
        if (!u || poly->Contains(u->location)) {
            TakeArea(std::move(poly));
            taken = true;
        }
    }
    if (!taken) {
        SetArea(r.area.get());
        CheckLocalised();
    }
    MarkWord(24);
}

// Combines the raw knowledge without touching the polygon. The smaller error wins: bearing errors
// of 5 and 3 leave 3. Something known stays known, the sector takes the longer length and the area
// the smaller radius.
void Contact::MergeSensorValues(const Contact& r)
{
    if (bearingKnown) {
        if (r.bearingKnown && r.bearingError < bearingError) bearingError = r.bearingError;
    } else if (r.bearingKnown) {
        bearingError = r.bearingError;
        bearingKnown = 1;
    }
    if (rangeKnown) {
        if (r.rangeKnown && r.rangeError < rangeError) rangeError = r.rangeError;
    } else if (r.rangeKnown) {
        rangeError = r.rangeError;
        rangeKnown = 1;
    }
    sectorLength = std::max(sectorLength, r.sectorLength);
    areaRadius = std::min(areaRadius, r.areaRadius);
}

// Puts the location at the area's reference point and flags a small area as localised. It does
// nothing without an area or a valid reference point.
void Contact::CheckLocalised()
{
    if (!area) return;
    const LatLonPoint ref = area->ReferencePoint();
    if (!ref.IsValid()) return;
    // Compared before the location is overwritten, so that a shift of more than 4096 units is
    // still noticed.
    if (NavMath::RangeFromTo(ref, location) > 4096) changeFlags |= kAreaCreated;
    SetLocation(ref);
    const Q7Rect& box = area->GeoBox();
    const std::int64_t dLat = std::llabs(std::int64_t{box.corner1.latitude} - box.corner2.latitude);
    const std::int64_t dLon = std::llabs(std::int64_t{box.corner1.longitude} - box.corner2.longitude);
    // Both sides of the bounding box must be below 4096 coordinate units. kLocalised is not
    // cleared here when the area is larger; Age does that for an untracked contact.
    if (dLat < 4096 && dLon < 4096) {
        detectionFlags.SetBits(kLocalised);
        changeFlags |= kLocalisedNow;
    }
}

// Moves the contact forward by step seconds. A tracked one without an area follows its unit or its
// last course, while one with an area or without a track grows less certain and is finally flagged
// as dropped.
void Contact::Age(std::uint32_t now, std::uint8_t step)
{
    const std::uint32_t window = std::uint32_t{step} + 15;
    // With a step of 5 the window is 20, so a track 19 seconds old still counts and one of 20 does
    // not.
    const bool tracked = now - lastTrackTime < window;
    if (tracked) {
        // A reporter aged out is a change of the record as one added is: else a client's copy (and a
        // recording's frames) keep it.
        if (std::erase_if(reporters, [&](const auto& e) { return now - e.second.time > window; }) != 0) MarkWord(36);
    } else if (((category & 0x200C) || now - lastTrackTime > 60) && !(damageFlags & 0x18) && !(category & 0x17E0)) {
        // A known speed (of 0 too) stays known: only course, localisation and the special state go.
        const std::uint16_t lose = kCourseKnown | kLocalised | kSpecialState;
        // Categories in 0x200C lose these as soon as the track lapses, others after more than 60
        // seconds. Contacts with damage bits 0x18 or a category in 0x17E0 keep them.
        ClearFlags(lose);
    }
    // Emitters not confirmed within the window stop being active, but remain in the emitters list.
    if (now - emitterTime > window) {
        activeEmitters.RemoveAll();
        signatureFlags = static_cast<std::uint16_t>(signatureFlags & ~0x180);
    }
    if (tracked && !area) {
        if (Unit* u = FindUnit(GetId())) {
            if ((detectionFlags & kSpeedKnown) && speed != u->speed) {
                // A new speed is a movement change only while the course is known as well.
                if (detectionFlags & kCourseKnown) changeFlags |= kMovementChanged;
                speed = u->speed.Get();
            }
            // The unit's course is in fine bearing units; the contact stores whole degrees.
            const std::uint16_t heading = static_cast<std::uint16_t>(u->course / kPerDegree);
            if ((detectionFlags & kCourseKnown) && heading != course) {
                changeFlags |= kMovementChanged;
                course = heading;
            }
            SetLocation(u->location);
        } else if (!(damageFlags & 0x18) && HasFlags(kSpeedKnown | kCourseKnown, true)) {
            // With the unit gone, the last speed and course carry the position on: 480 for 5
            // seconds gives 2730 units.
            const std::uint64_t d = std::uint64_t{speed} * step * 4096 / 3600;
            LatLonPoint to;
            NavMath::PointAtRangeBearing(static_cast<std::int32_t>(std::min<std::uint64_t>(d, INT32_MAX)), to, location,
                                         std::int32_t{course} * kPerDegree);
            SetLocation(to);
        }
        return;
    }
    // Categories in 0x7E0 neither time out nor grow an area.
    if (category & 0x7E0) return;
    // Bit 0x10 is ignored when choosing the timeout and the assumed speed. The rest must match
    // exactly, so a mixture such as 3 uses the defaults of 60 seconds and speed 0.
    const std::uint32_t kind = category & ~0x10u;
    std::uint32_t timeout = 60;
    switch (kind) {
    case 0: timeout = 300; break;
    case 1: timeout = 7200; break;
    case 2: timeout = 3600; break;
    case 4: timeout = 180; break;
    case 8: timeout = 120; break;
    case 0x800: timeout = 300; break;
    case 0x2000: timeout = 120; break;
    default: break;
    }
    // Added in 64 bits so that the sum cannot wrap. Category 1 last detected at 1000 is dropped
    // from 8201 on. This only sets the flag; the contact itself stays.
    if (std::uint64_t{lastDetectionTime} + timeout < now) {
        changeFlags |= kDropped;
        return;
    }
    std::uint32_t kt = speed;
    // Speeds are assumed only when none is known. A known speed of 0 stays 0, so a contact known
    // to be still does not grow.
    if (!(detectionFlags & kSpeedKnown) && speed == 0) {
        switch (kind) {
        case 1: kt = 40; break;
        case 2: kt = 35; break;
        case 4: kt = (signatureFlags & 0x6000) ? 150 : 1500; break;
        case 8: case 0x2000: kt = 2500; break;
        case 0x800: kt = 50; break;
        default: kt = 0; break;
        }
    }
    // Divides before multiplying by the step: 40 for 5 seconds gives 45 * 5 = 225 units.
    const std::int64_t growth = std::int64_t{kt} * 4096 / 3600 * step;
    if (growth == 0) return;
    if (area) {
        area->Grow(static_cast<std::int32_t>(std::min<std::int64_t>(growth, INT32_MAX)));
    } else {
        // An exact position that is no longer tracked becomes a circle around the last location.
        TakeArea(Uncertain_Poly::Circle(static_cast<std::int32_t>(std::min<std::int64_t>(growth, INT32_MAX)), location));
        changeFlags |= kAreaCreated;
    }
    CheckLocalised();
    // Growing alters the polygon in place, without passing through TakeArea, so the word has to be
    // marked here.
    MarkWord(24);
}
