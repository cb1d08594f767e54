// The tick's pairwise pass (phase 3): one unit pair per call, each unordered pair of matching units on
// different data-link networks once per pass, and the spatial culling that passes over pairs too far
// apart for any of their sensing work.
#include "Arena/ArenaSensing.h"

#include <algorithm>
#include <cmath>

#include "Arena/Arena.h"
#include "Arena/Entities/UnitSensingRules.h"
#include "Arena/Session.h"
#include "scenario/Side.h"
#include "sensors/Comm.h"
#include "sensors/ECMRec.h"

namespace {
constexpr std::uint32_t kSlots = 15;
constexpr std::uint32_t kS = Unit::kFlagSenses, kD = Unit::kFlagDetectable, kM = Unit::kFlagMutual;
constexpr std::uint16_t kRealismLinkOnly = 0x1, kRealismPerfectKnowledge = 0x8;

bool Matches(std::uint32_t a, std::uint32_t b)
{
    if (a & (kS | kM)) return ((a & kS) && (b & kD)) || ((a & kD) && (b & kS)) || ((a & kM) && (b & kM));
    return (b & kS) != 0;  // A has only 0x2000
}

// Weapons and sonobuoy lines do their own work against a partner, not the range-gated sensing step.
bool OwnPartnerWork(const Unit& u) { return u.TypeLetter() == 'W' || u.TypeLetter() == 'L'; }

// Facilities and bases are identified at any range and link over land lines of their own.
bool IsFacilityLike(const Unit& u)
{
    return u.TypeLetter() == 'F' || u.TypeLetter() == 'B' || u.GroupType() == 'B' || u.IsFacilityUsable();
}

// How far the unit's comms reach: its summaries and each comm's own range.
std::int32_t CommReach(const Unit& u)
{
    std::int32_t reach = std::max<std::int32_t>(u.maxCommRange, u.maxCommRangeFree);
    for (const Comm* c = u.comms.First(); c; c = IDListOf<Comm>::Next(c)) reach = std::max<std::int32_t>(reach, c->range);
    return reach;
}

// A link attempt refreshes the link-transmitting mark at any range: a stale mark is range-free work.
bool TransmittingMarkStale(const Unit& u, bool broadcast = true)
{
    if (!broadcast) return (u.Flags() & Unit::kFlagLinkTransmitting) != 0;
    bool transmitting = false;
    for (const Comm* c = u.comms.First(); c && !transmitting; c = IDListOf<Comm>::Next(c))
        transmitting = (c->flags & Comm::kBroadcast) && c->linkedUnits.Count() != 0;
    return transmitting != ((u.Flags() & Unit::kFlagLinkTransmitting) != 0);
}
}  // namespace

bool Arena::PhasePairs()
{
    if (m_step_s == 0) return true;
    Unit*& a = m_outerCursor;
    Unit*& b = m_partnerCursor;
    if (!a) {
        a = m_units.First();
        m_cull.StartPass(*this);
    } else if (!b) {
        a = IDListOf<Unit>::Next(a);
    }
    const bool allInWindow = m_step_s >= kSlots;
    while (a && !((a->Flags() & (kS | kD | kM)) && (allInWindow || InSlotWindow(a->GetId())))) {
        a = IDListOf<Unit>::Next(a);
        b = nullptr;
    }
    if (!a) {
        b = nullptr;
        return true;
    }
    if (!b) b = IDListOf<Unit>::Next(a);
    const std::uint32_t af = a->Flags();
    while (b && (b->networkId == a->networkId || !Matches(af, b->Flags()))) b = IDListOf<Unit>::Next(b);
    if (!b) return false;
    Unit* partner = b;
    b = IDListOf<Unit>::Next(b);
    switch (m_cull.Judge(*this, *a, *partner)) {
    case SensingCull::Verdict::Work: Pair(*a, *partner); break;
    case SensingCull::Verdict::Freshness: PairFreshness(*a, *partner); break;
    case SensingCull::Verdict::Idle: break;
    }
    return false;
}

void Arena::Pair(Unit& a, Unit& b)
{
    const std::uint32_t af = a.Flags(), bf = b.Flags();
    if (a.GetUnitType() != 'W' && b.GetUnitType() != 'W') {
        if (((af & kS) && (bf & kD)) || ((af & kM) && (bf & kM) && m_sides.AreFriendly(a.sideId, b.sideId))) {
            if ((af & kS) && (bf & kS)) a.DetectTargets(b);
            else a.Engage(b);
        } else if ((af & kD) && (bf & kS)) {
            b.Engage(a);
        }
        return;
    }
    if ((af & kS) && (bf & kD)) a.Engage(b);
    if ((af & kD) && (bf & kS)) b.Engage(a);
}

// What Pair does to a facility pair beyond every range gate with no range-free work: each one-way step
// Pair would take reduces to its check of what the network knows (a usable facility identified again
// once its contact has aged). The judge keeps mutual steps and weapons on the whole path.
void Arena::PairFreshness(Unit& a, Unit& b)
{
    const std::uint32_t af = a.Flags(), bf = b.Flags();
    if (a.GetUnitType() == 'W' || b.GetUnitType() == 'W' || ((af & kS) && (bf & kS))) return Pair(a, b);
    if (((af & kS) && (bf & kD)) || ((af & kM) && (bf & kM) && m_sides.AreFriendly(a.sideId, b.sideId)))
        sensing::RefreshKnown(a, b);
    else if ((af & kD) && (bf & kS))
        sensing::RefreshKnown(b, a);
}

void Unit::Engage(Unit& other) { SenseUnit(other); }
void Unit::DetectTargets(Unit& other) { SenseMutually(other); }

void Arena::RunPairwisePass()
{
    m_outerCursor = m_partnerCursor = nullptr;
    while (!PhasePairs()) {
    }
}

void Arena::SetSpatialCulling(bool on) { m_cull.enabled = on; }
bool Arena::SpatialCulling() const { return m_cull.enabled; }
void Arena::SetCullingEagerness(double nm) { m_cull.SetEagerness(nm); }
Arena::PairCounts Arena::PassPairCounts() const { return {m_cull.pairs, m_cull.culled, m_cull.fresh}; }
void Arena::ClearPassPairCounts() { m_cull.pairs = m_cull.culled = m_cull.fresh = 0; }

// ---- Culling ----

SensingCull::Point SensingCull::PointOf(const Unit& u)
{
    const std::size_t id = u.GetId();
    if (id >= m_points.size()) m_points.resize(std::max<std::size_t>(id + 1, 2 * m_points.size()));
    Point& p = m_points[id];
    const std::int32_t lat = u.location.latitude, lon = u.location.longitude;
    if (!p.set || p.lat != lat || p.lon != lon) {
        constexpr double kRadiansPerUnit = M_PI / (180.0 * 245760.0);
        const double phi = lat * kRadiansPerUnit, lambda = lon * kRadiansPerUnit;
        p = {lat, lon, std::cos(phi) * std::cos(lambda), std::cos(phi) * std::sin(lambda), std::sin(phi), true};
    }
    return p;
}

double SensingCull::RangeFloorNm(const Unit& a, const Unit& b)
{
    const Point p = PointOf(a);
    const Point q = PointOf(b);
    const double dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
    const double chord = std::sqrt(dx * dx + dy * dy + dz * dz);
    const double nm = 2.0 * std::asin(std::min(1.0, chord / 2.0)) * (180.0 * 60.0 / M_PI);
    // The attempt measures in fixed point, and below 60 nm on the flat: a few percent and a mile spare.
    return nm * 0.97 - 1.0;
}

namespace {
// How far the unit's jammers reach (counted only while it jams).
std::int32_t JammerReach(const Unit& u)
{
    std::int32_t reach = 0;
    for (const Sensor* s = u.sensors.First(); s; s = IDListOf<Sensor>::Next(s))
        if (s->typeCode == 7) reach = std::max<std::int32_t>(reach, s->maxRange);
    return reach;
}

bool BothReport(const Unit& a, const Unit& b)
{
    return (a.Flags() & Unit::kFlagMutual) && (b.Flags() & Unit::kFlagMutual);
}

// The range gates of `sensing`'s step against `target`: detection only within the range the target
// may be detected at (a sensor's own range opens no gate), a link within both units' comm reach, the
// target's jamming while it jams. `comm` is the pair's link reach (0 when they cannot link).
std::int32_t GatedReach(Unit& sensing, Unit& target, std::int32_t comm, std::int32_t targetJammer)
{
    std::int32_t reach = std::max<std::int32_t>(Unit::MaxDetectionRange(target, sensing), comm);
    if (target.jammerOn != 0) reach = std::max(reach, targetJammer);
    return reach;
}
std::int32_t GatedReach(Unit& sensing, Unit& target, std::int32_t comm) { return GatedReach(sensing, target, comm, JammerReach(target)); }

bool RealismAnyRange(Arena& world, const Unit& sensing)
{
    if (!(world.GetSession().realismLevel & (kRealismLinkOnly | kRealismPerfectKnowledge))) return false;
    const Side* side = world.Sides().Find(sensing.sideId);
    return side && side->playerFlag;
}

// Realism options that link or reveal at any range, a link anchor, a held jamming record to take out, a
// link-transmitting mark to refresh (records of units gone are the cull's own check).
bool RangeFreeWork(Arena& world, Unit& sensing, Unit& target, bool holdsTargetsJamming, bool broadcast)
{
    if (RealismAnyRange(world, sensing)) return true;
    if (sensing.networkLinkUnitId == target.GetId()) return true;
    if (holdsTargetsJamming) return true;
    return BothReport(sensing, target) && TransmittingMarkStale(sensing, broadcast);
}
}  // namespace

std::int32_t SensingCull::Reach(Arena& world, Unit& sensing, Unit& target)
{
    if (RangeFreeWork(world, sensing, target, sensing.ecmList.Find(target.GetId()) != nullptr, true) || HoldsStaleJamming(world, sensing))
        return -1;
    return GatedReach(sensing, target, BothReport(sensing, target) ? std::min(CommReach(sensing), CommReach(target)) : 0);
}

bool SensingCull::HoldsStaleJamming(Arena& world, Unit& u)
{
    const std::size_t id = u.GetId();
    if (id >= m_checked.size()) m_checked.resize(std::max<std::size_t>(id + 1, 2 * m_checked.size()));
    Checked& c = m_checked[id];
    if (!u.ecmList.First()) return false;
    if (c.epoch != m_epoch) {
        c = {m_epoch, false};
        // A list the sensing step found clean since the last unit left is clean still.
        if (!world.Jamming().MayHoldStale(u.GetId()) && world.Units().Find(u.GetId()) == &u) return false;
        for (ECMRec* e = u.ecmList.First(); e && !c.stale; e = IDListOf<ECMRec>::Next(e))
            c.stale = world.Units().Find(e->GetId()) == nullptr;
    }
    return c.stale;
}

void SensingCull::StartPass(Arena& world)
{
    ++m_epoch;
    m_held.clear();
    for (const Unit* u = world.Units().First(); u; u = IDListOf<Unit>::Next(u))
        for (const ECMRec* e = u->ecmList.First(); e; e = IDListOf<ECMRec>::Next(e))
            m_held.push_back(std::uint32_t{u->GetId()} << 16 | e->GetId());
    std::sort(m_held.begin(), m_held.end());
}

bool SensingCull::Holds(const Static& holder, const Unit& jammer) const
{
    if (holder.heldBegin == holder.heldEnd) return false;
    const std::uint32_t key = (m_held[holder.heldBegin] & 0xFFFF0000u) | jammer.GetId();
    return std::binary_search(m_held.begin() + holder.heldBegin, m_held.begin() + holder.heldEnd, key);
}

// The pass-constant parts (realism, held records) come from the unit's record; the rest is read live.
bool SensingCull::RangeFreeAt(const Static& s, Unit& sensing, Unit& target) const
{
    if (s.realismAnyRange) return true;
    if (sensing.networkLinkUnitId == target.GetId()) return true;
    if (s.heldBegin != s.heldEnd && Holds(s, target)) return true;
    return BothReport(sensing, target) && TransmittingMarkStale(sensing, s.broadcast);
}

const SensingCull::Static& SensingCull::StaticOf(Arena& world, Unit& u)
{
    Static& s = m_static[u.GetId()];
    if (s.epoch == m_epoch) return s;
    const Point p = PointOf(u);
    s.epoch = m_epoch;
    s.x = p.x;
    s.y = p.y;
    s.z = p.z;
    s.figures = std::max({u.airRange.Get(), u.airRangeAlt.Get(), u.surfaceRange.Get(), u.surfaceRangeAlt.Get(),
                          u.subsurfaceRange.Get(), u.subsurfaceRangeAlt.Get()});
    s.comm = CommReach(u);
    s.jammer = JammerReach(u);
    s.horizon = u.horizonRange.Get();
    s.partnerWork = OwnPartnerWork(u);
    s.facility = IsFacilityLike(u);
    s.broadcast = false;
    for (const Comm* c = u.comms.First(); c && !s.broadcast; c = IDListOf<Comm>::Next(c)) s.broadcast = (c->flags & Comm::kBroadcast) != 0;
    s.realismAnyRange = RealismAnyRange(world, u);
    const std::uint32_t key = std::uint32_t{u.GetId()} << 16;
    s.heldBegin = static_cast<std::uint32_t>(std::lower_bound(m_held.begin(), m_held.end(), key) - m_held.begin());
    s.heldEnd = static_cast<std::uint32_t>(std::lower_bound(m_held.begin() + s.heldBegin, m_held.end(), key + 0x10000) - m_held.begin());
    // The floor (RangeFloorNm plus the eagerness) exceeds `reach` beyond the chord of (reach + 1 -
    // eagerness) / 0.97 nm; a hair wider, so rounding never lets the short cut decide a pair the
    // exact floor would not.
    const std::int32_t reach = std::max({std::int32_t{30}, 2 * s.horizon, s.figures, s.comm, s.jammer});
    constexpr double kRadiansPerNm = M_PI / (180.0 * 60.0);
    const double half = std::max(0.0, (reach + 1.0 - eagerness_nm) / 0.97) * kRadiansPerNm / 2.0;
    s.gateChord = half >= M_PI / 2.0 ? 4.0 : 2.0 * std::sin(half) * (1.0 + 1e-9) + 1e-12;
    return s;
}

SensingCull::Verdict SensingCull::Judge(Arena& world, Unit& a, Unit& b)
{
    ++pairs;
    if (!enabled) return Verdict::Work;
    const std::size_t top = std::max(a.GetId(), b.GetId());
    if (top >= m_static.size()) m_static.resize(std::max<std::size_t>(top + 1, 2 * m_static.size()));
    if (top >= m_checked.size()) m_checked.resize(m_static.size());
    const Static& sa = m_static[a.GetId()].epoch == m_epoch ? m_static[a.GetId()] : StaticOf(world, a);
    const Static& sb = m_static[b.GetId()].epoch == m_epoch ? m_static[b.GetId()] : StaticOf(world, b);
    if (sa.partnerWork || sb.partnerWork) return Verdict::Work;
    const bool facility = sa.facility || sb.facility;
    // Installations of a side link in a mutual step at any range.
    if (facility && (a.Flags() & kS) && (b.Flags() & kS)) return Verdict::Work;
    if (a.targetId == b.GetId() || b.targetId == a.GetId()) return Verdict::Work;
    const double dx = sa.x - sb.x, dy = sa.y - sb.y, dz = sa.z - sb.z;
    const double chord2 = dx * dx + dy * dy + dz * dz;
    // Most pairs lie beyond both units' reaches: no gate can open, and the floor need not be measured.
    const double gateChord = std::max(sa.gateChord, sb.gateChord);
    if (chord2 <= gateChord * gateChord) {
        const double chord = std::sqrt(chord2);
        const double floor = 2.0 * std::asin(std::min(1.0, chord / 2.0)) * (180.0 * 60.0 / M_PI) * 0.97 - 1.0 + eagerness_nm;  // RangeFloorNm
        if (floor <= 0) return Verdict::Work;
        // No gate reaches beyond the larger of the two horizons together, 30 nm, and the units'
        // platform ranges, comm and jammer reaches: the exact gates are measured only inside that bound.
        const std::int32_t comm = BothReport(a, b) ? std::min(sa.comm, sb.comm) : 0;
        const std::int32_t bound = std::max({std::int32_t{30}, sa.horizon + sb.horizon, sa.figures, sb.figures, comm,
                                             a.jammerOn != 0 ? sa.jammer : 0, b.jammerOn != 0 ? sb.jammer : 0});
        if (floor <= bound && (floor <= GatedReach(a, b, comm, sb.jammer) || floor <= GatedReach(b, a, comm, sa.jammer)))
            return Verdict::Work;
    }
    // A jamming list found clean this epoch stays clean: the unit itself need not be read again.
    const auto stale = [&](Unit& u) {
        if (!u.ecmList.First()) return false;
        const Checked& c = m_checked[u.GetId()];
        return (c.epoch != m_epoch || c.stale) && HoldsStaleJamming(world, u);
    };
    if (RangeFreeAt(sa, a, b) || RangeFreeAt(sb, b, a) || stale(a) || stale(b)) return Verdict::Work;
    if (facility) {
        ++fresh;
        return Verdict::Freshness;
    }
    ++culled;
    return Verdict::Idle;
}
