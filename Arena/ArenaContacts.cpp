// The fifteen-second contact sweep: detection histories age, speed is inferred, unidentified contacts
// are classified by chance, contacts tracked over several sweeps get a firmer position, and contacts
// that stopped are noticed.
#include <algorithm>
#include <bit>
#include <cstdlib>

#include "Arena/Arena.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/UnitContactFacts.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/TimeCompression.h"
#include "Math/NavMath.h"
#include "gameui/SideSelection.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "sensors/SensorServices.h"

namespace {
// Fixed-point angle units in one degree: 180 degrees is 44,236,800, which still fits in 32 bits.
constexpr std::int32_t kPerDegree = 245760;

// Reads h as ten groups of three minutes, newest lowest, and rolls for identification once the
// oldest counted group is filled to its top bit. With h = 0x24 two groups count and bit 5 is set,
// so a roll is allowed; h = 0x3 has to wait.
void Classify(Contact& c, Unit& u, bool newMinute, std::uint32_t h)
{
    int windows = 0, highest = -1;
    for (int g = 0; g < 10 && windows < 6; ++g) {
        if ((h >> (3 * g)) & 7) {
            ++windows;
            highest = g;
        }
    }
    if (!newMinute || highest < 0 || !((h >> (3 * highest)) & 4)) return;
    UnitContactFacts& facts = ContactFacts();
    const std::uint16_t s = facts.PassiveSonarSignature(u, 180 * kPerDegree, 0);
    const bool sonar = (c.detectionFlags & Contact::kSonar) != 0;
    int base = -1;
    if (s <= 89) base = sonar ? 1 : -1;
    else if (s <= 99) base = sonar ? 2 : -1;
    else if (s <= 109) base = sonar ? 3 : 1;
    else base = sonar ? 4 : 2;
    // Too quiet without sonar: only category 0x800 may still go on, from a base of zero.
    if (base < 0) {
        if (c.category != 0x800) return;
        base = 0;
    }
    // Signature 95 on sonar gives base 2; three groups make 4, emitters 8, and speed 20 adds 19 /
    // 6 = 3, so the roll must not exceed 55.
    int score = base + windows - 1;
    if (c.emitters.Count() != 0) score += 4;
    if (c.category == 0x800) {
        score += 4;
        if (c.activeEmitters.Count() != 0) score = 20;
    } else if (u.speed > 6) {
        score += std::min((u.speed - 1) / 6, 4);
    }
    const int roll = RandomRoll(100);
    if (5 * score - roll < 0) return;
    const char letter = u.TypeLetter();
    if (letter == 'S' || letter == 'U' || letter == 'W') c.name = ClassNameOr(u, c.name.Get());
    c.classId = u.databaseId.Get();
    if (u.GetDamagePercent() == 100) c.SetBDA(100);
    c.changeFlags |= Contact::kClassDetermined;
    c.unitValue = facts.UnitValue(u);
    c.sizeClass = facts.SizeClass(u);
    c.changeFlags |= Contact::kSizeDetermined;
    // When a player's unit reports, the class is set but the side stays undetermined.
    if (!IsPlayerUnit(c.reportingUnit)) {
        c.SetSideIdentified(static_cast<std::uint8_t>(u.sideId));
        c.changeFlags |= Contact::kSideDetermined;
    }
}

// Works from the true unit behind the contact. The stop check comes first because it needs the
// speed left by earlier sweeps, before this one overwrites it.
void SweepOne(Arena& world, Contact& c, bool newMinute)
{
    if (!(c.category & 0x7E0) && !(c.detectionFlags & Contact::kDamageAssessed) && !(c.damageFlags & 0x8) &&
        (c.detectionFlags & Contact::kSpeedKnown) && c.speed == 0 && c.emitters.Count() != 0 && c.activeEmitters.Count() == 0)
        c.MarkStopped();
    if (c.sweepCount != 0) {
        c.sweepCountLast = c.sweepGate != 0 ? c.sweepCount : 0;
        c.sweepCount = 0;
    }
    // The shift frees bit 0 for the new minute, so bit 1 is the last completed one; without a
    // detection there, the sweep ends early.
    if (newMinute) c.historyBits = c.historyBits << 1;
    c.trackBits <<= 1;
    if (!(c.historyBits & 0x2)) {
        if ((c.trackBits & 0x3FF) == 0) c.ClearFlags(Contact::kLocalised);
        return;
    }
    Unit* u = world.Units().Find(c.GetId());
    if (!u) return;
    bool active = false;
    if (c.sensorBits & 0x220) {
        active = true;
        if (!(c.detectionFlags & Contact::kLocalised)) {
            c.changeFlags |= Contact::kLocalisedNow;
            c.SetFlags(Contact::kLocalised);
        }
    }
    // Drops the unfinished minute and keeps thirty completed ones. Speed becomes known when both
    // the newest three minutes and the three before them hold a detection: 0x9 qualifies, 0x7 does
    // not.
    const std::uint32_t h = (c.historyBits >> 1) & 0x3FFFFFFF;
    if ((h & 0x7) && (h & 0x38)) {
        c.SetFlags(Contact::kSpeedKnown);
        if (c.speed != u->speed) {
            if (c.detectionFlags & Contact::kCourseKnown) c.changeFlags |= Contact::kMovementChanged;
            c.speed = u->speed.Get();
        }
    }
    if (c.classId == 0 && h != 0) Classify(c, *u, newMinute, h);
    if (c.Area()) {
        // The limit is 15 degrees (15 * 245760 = 3686400). Passing it, or a speed change of 5 or
        // more, leaves a single track bit, so the count must build up again before the position
        // firms.
        const std::int64_t turn = std::llabs(std::int64_t{u->course} - std::int64_t{c.referenceCourse} * kPerDegree);
        const int speedChange = std::abs(static_cast<int>(u->speed) - static_cast<int>(c.referenceSpeed));
        if (turn > 3686400 || speedChange > 4) c.trackBits = 2;
    }
    const int n = std::popcount(c.trackBits & 0xFFFFF);
    if (n < 4) {
        if (!active) c.ClearFlags(Contact::kLocalised);
        return;
    }
    Unit* r = world.Units().Find(c.reportingUnit);
    if (!r) return;
    RangeBearing rb;
    NavMath::RangeAndBearing(r->location, u->location, rb);
    const std::int64_t p = rb.range;
    // Taken before the merge, so the notice further down reflects the state the contact had on
    // entry.
    const bool localised = (c.detectionFlags & Contact::kLocalised) != 0;
    std::int64_t q = 0;
    // Four or five tracks only refine a contact already localised; from six on, tracks alone
    // suffice, and the error shrinks from a fifth of the range to a twentieth at nine.
    switch (n) {
    case 4: if (!localised) return; q = p / 10; break;
    case 5: if (!localised) return; q = p / 20; break;
    case 6: q = p / 5; break;
    case 7: q = 3 * p / 20; break;
    case 8: q = p / 10; break;
    case 9: q = p / 20; break;
    default: q = p; break;  // ten tracks or more: the whole range
    }
    // Also catches a zero range, which would otherwise be a divisor below.
    if (q == 0) return;
    // A temporary report built from the real unit carries the error q into the contact through
    // Merge, then is released.
    auto report = std::make_unique<Contact>(*u, 4);
    report->SetSensorValues(0, 1, static_cast<std::uint32_t>(q), 30);
    report->SetSensorFlags(1, static_cast<std::uint16_t>((q * 573 / p) / 24576));
    LatLonPoint anchor;
    NavMath::PointAtRangeBearing(static_cast<std::int32_t>(q), anchor, u->location, rb.bearing);
    report->UpdateUncertainArea(anchor);
    c.Merge(*report);
    report.reset();
    if (!localised) c.changeFlags |= Contact::kLocalisedNow;
    c.SetFlags(Contact::kSpeedKnown | Contact::kCourseKnown | Contact::kLocalised);
    c.speed = u->speed.Get();
    c.course = static_cast<std::uint16_t>(u->course / kPerDegree);
    c.lastTrackTime = world.GameTime();
}
}  // namespace

void Arena::SweepContacts()
{
    // Decided once, so all contacts in a sweep shift their minute history together.
    const bool newMinute = GameTime() % 60 <= TimeCompression().executionUnit_s;
    for (Network* n = m_networks.First(); n; n = IDListOf<Network>::Next(n))
        for (Contact* c = n->Contacts().First(); c; c = IDListOf<Contact>::Next(c)) SweepOne(*this, *c, newMinute);
}
