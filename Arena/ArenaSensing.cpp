// The tick's pairwise pass (phase 3): each unordered pair of matching units on different data-link
// networks once per pass, in list order, several pairs a call; the spatial culling that passes over
// pairs too far apart for any of their sensing work, and the pass's index that never looks at them.
#include "Arena/ArenaSensing.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "Arena/Arena.h"
#include "Arena/Entities/UnitSensingRules.h"
#include "Arena/Session.h"
#include "Arena/Components/Weapon.h"
#include "scenario/Side.h"
#include "sensors/Comm.h"
#include "sensors/ECMRec.h"
#include "sensors/Network.h"
#include "sensors/SonobuoyLine.h"

namespace {
constexpr std::uint32_t kSlots = 15;
constexpr std::uint32_t kS = Unit::kFlagSenses, kD = Unit::kFlagDetectable, kM = Unit::kFlagMutual;
constexpr std::uint16_t kRealismLinkOnly = 0x1, kRealismPerfectKnowledge = 0x8;

bool Matches(std::uint32_t a, std::uint32_t b)
{
    if (a & (kS | kM)) return ((a & kS) && (b & kD)) || ((a & kD) && (b & kS)) || ((a & kM) && (b & kM));
    return (b & kS) != 0;  // A has only 0x2000
}

// Weapons and sonobuoy lines do their own work against a partner, not the range-gated sensing step
// (their classes' own Engage); a unit of any other class lettered so senses as every unit does.
bool OwnPartnerWork(const Unit& u)
{
    return dynamic_cast<const Weapon*>(&u) != nullptr || dynamic_cast<const SonobuoyLine*>(&u) != nullptr;
}

/// What one call of the pass may do, in units of work: a partner looked at costs 1, a pair judged 4,
/// a pair worked 32 (a sensing step with its detection attempts): a call stays far below a millisecond.
constexpr std::uint32_t kPairCallBudget = 2048, kLookCost = 1, kJudgeCost = 4, kWorkCost = 32;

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
    Unit*& b = m_partnerCursor;  // the next unit to consider as A's partner
    const bool allInWindow = m_step_s >= kSlots;
    std::uint32_t pairs = 0;
    for (std::uint32_t spent = 0, most = PiecesPerCall(kPairCallBudget); spent < kPairCallBudget && pairs < most;) {
        bool gather = false;  // A's partners to be gathered (a pass resumed from a file starts mid-list)
        if (!a) {
            m_cull.StartPass(*this);
            a = m_units.First();
            gather = true;
        } else if (!b) {
            a = IDListOf<Unit>::Next(a);
        }
        while (a && !((a->Flags() & (kS | kD | kM)) && (allInWindow || InSlotWindow(a->GetId())))) {
            a = IDListOf<Unit>::Next(a);
            b = nullptr;
            spent += kLookCost;
        }
        if (!a) {
            b = nullptr;
            m_cull.EndPass();
            return true;
        }
        if (!b) {
            b = IDListOf<Unit>::Next(a);
            gather = true;
        }
        if (gather) m_cull.BeginOuter(*this, *a);
        const std::uint32_t af = a->Flags();
        b = m_cull.NextPartner(*this, b);
        while (b && (b->networkId == a->networkId || !Matches(af, b->Flags()))) {
            b = m_cull.NextPartner(*this, IDListOf<Unit>::Next(b));
            spent += kLookCost;
        }
        if (!b) continue;  // A's partners are done: A moves on
        Unit* partner = b;
        b = IDListOf<Unit>::Next(b);
        spent += kJudgeCost;
        ++pairs;
        const SensingCull::Verdict verdict = m_cull.Judge(*this, *a, *partner);
        switch (verdict) {
        case SensingCull::Verdict::Work:
            Pair(*a, *partner);
            spent += kWorkCost;
            break;
        case SensingCull::Verdict::Freshness: PairFreshness(*a, *partner); break;
        case SensingCull::Verdict::Idle: break;
        }
        m_cull.AfterPair(*this, *a, *partner, verdict);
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
void Arena::SetCullingIndexDropping(std::uint32_t n) { m_cull.dropNearEvery = n; }
Arena::PairCounts Arena::PassPairCounts() const { return {m_cull.pairs, m_cull.skipped, m_cull.fresh, m_cull.visited, m_cull.worked}; }
void Arena::ClearPassPairCounts() { m_cull.pairs = m_cull.skipped = m_cull.fresh = m_cull.visited = m_cull.worked = 0; }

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
    ++m_pass;
    m_indexed = false;
    m_held.clear();
    for (const Unit* u = world.Units().First(); u; u = IDListOf<Unit>::Next(u))
        for (const ECMRec* e = u->ecmList.First(); e; e = IDListOf<ECMRec>::Next(e))
            m_held.push_back(std::uint32_t{u->GetId()} << 16 | e->GetId());
    std::sort(m_held.begin(), m_held.end());
    m_passPairs = CountPairs(world);
    pairs += m_passPairs;
    m_passWorked = 0;
    m_passCulled = enabled;
    if (enabled) BuildIndex(world);
}

void SensingCull::EndPass()
{
    if (m_passCulled && m_passPairs > m_passWorked) skipped += m_passPairs - m_passWorked;
    m_passPairs = m_passWorked = 0;
    m_indexed = false;
}

std::uint64_t SensingCull::CountPairs(Arena& world)
{
    // Units after the one looked at, by flag kind (the three pairing flags) and by network and kind.
    std::array<std::uint64_t, 8> after{};
    std::vector<std::array<std::uint32_t, 8>> afterOnNetwork;
    const bool allInWindow = world.Step() >= kSlots;
    std::uint64_t n = 0;
    std::vector<const Unit*> units;
    for (const Unit* u = world.Units().First(); u; u = IDListOf<Unit>::Next(u)) units.push_back(u);
    for (auto it = units.rbegin(); it != units.rend(); ++it) {
        const Unit& u = **it;
        const std::uint32_t f = u.Flags() & (kS | kD | kM);
        const std::uint32_t kind = f >> 12;
        const std::uint16_t net = u.networkId;
        if (net >= afterOnNetwork.size()) afterOnNetwork.resize(net + 1u);
        if (f && (allInWindow || world.InSlotWindow(u.GetId())))
            for (std::uint32_t k = 1; k < 8; ++k)
                if (Matches(f, k << 12)) n += after[k] - afterOnNetwork[net][k];
        ++after[kind];
        ++afterOnNetwork[net][kind];
    }
    return n;
}

void SensingCull::BuildIndex(Arena& world)
{
    m_order.clear();
    std::size_t topId = 0;
    for (Unit* u = world.Units().First(); u; u = IDListOf<Unit>::Next(u)) {
        m_order.push_back(u);
        topId = std::max<std::size_t>(topId, u->GetId());
    }
    m_listCount = world.Units().Count();
    if (m_order.size() != m_listCount) return;
    const std::uint32_t count = static_cast<std::uint32_t>(m_order.size());
    if (topId >= m_static.size()) m_static.resize(topId + 1);
    if (topId >= m_checked.size()) m_checked.resize(topId + 1);
    m_rankOf.assign(topId + 1, kNoRank);
    m_place.resize(count);
    m_anchors.resize(count);
    m_facilityOf.assign(count, kNoRank);
    m_facilities.clear();
    m_related.clear();
    m_lateRelated.clear();
    const std::size_t words = (count + 63) / 64 + 1;
    m_wild.assign(words, 0);
    m_partners.assign(words, 0);
    m_now = world.GameTime();
    for (std::uint32_t r = 0; r < count; ++r) {
        Unit& u = *m_order[r];
        if (m_rankOf[u.GetId()] != kNoRank) return;  // two units with one id: no index
        m_rankOf[u.GetId()] = r;
    }
    // Sensing installations link in a mutual step at any range, but only with units of a friendly side
    // (a link to any other unit is one of comm range): the units of each side, and its installations.
    m_sideIds.clear();
    m_sideMembers.clear();
    m_sideInstallations.clear();
    m_sidesFollowed = true;
    for (std::uint32_t r = 0; r < count && m_sidesFollowed; ++r) {
        const Unit& u = *m_order[r];
        auto it = std::find(m_sideIds.begin(), m_sideIds.end(), u.sideId.Get());
        if (it == m_sideIds.end()) {
            if (m_sideIds.size() == kMaxSides) {
                m_sidesFollowed = false;
                break;
            }
            m_sideIds.push_back(u.sideId);
            m_sideMembers.emplace_back(words, 0);
            m_sideInstallations.emplace_back(words, 0);
            it = m_sideIds.end() - 1;
        }
        const std::size_t k = static_cast<std::size_t>(it - m_sideIds.begin());
        Set(m_sideMembers[k], r);
        if ((u.Flags() & kS) && StaticOf(world, *m_order[r]).facility) Set(m_sideInstallations[k], r);
    }
    if (!m_sidesFollowed) {
        m_sideIds.clear();
        m_sideMembers.clear();
        m_sideInstallations.clear();
    }

    double minGate = 0;
    for (std::uint32_t r = 0; r < count; ++r) {
        Unit& u = *m_order[r];
        if (!(u.Flags() & (kS | kD | kM))) {
            // In no pair (flags change only through events): its point alone, reaching nobody.
            const Point p = PointOf(u);
            m_place[r] = {p.x, p.y, p.z, 0};
            continue;
        }
        const Static& st = StaticOf(world, u);
        m_place[r] = {st.x, st.y, st.z, st.gateChord};
        if (st.gateChord > 0 && (minGate == 0 || st.gateChord < minGate)) minGate = st.gateChord;
        if ((u.Flags() & kD) && u.IsFacilityUsable()) {
            m_facilityOf[r] = static_cast<std::uint32_t>(m_facilities.size());
            m_facilities.push_back(r);
        }
    }
    m_facilityBits.assign(words, 0);
    for (const std::uint32_t f : m_facilities) Set(m_facilityBits, f);
    IndexNetworks(world);

    // Classes of gate chords, each class's longest at most 1.4 times its shortest: units of one class
    // search alike.
    constexpr int kClasses = 12;
    std::vector<std::uint32_t> byClass[kClasses];
    for (std::uint32_t r = 0; r < count; ++r) {
        const double gate = m_place[r].gate;
        const int k = minGate > 0 && gate > minGate ? static_cast<int>(2.0 * std::log2(gate / minGate)) : 0;
        byClass[std::clamp(k, 0, kClasses - 1)].push_back(r);
    }
    m_grids.clear();
    for (const auto& ranks : byClass) {
        if (ranks.empty()) continue;
        m_grids.emplace_back();
        BuildGrid(m_grids.back(), ranks);
    }
    m_indexed = true;
}

// What the index holds of the units' networks (and of what links the units and anchors them): their
// members, what each network knows freshly of the facilities, the pairs with range-free work of their
// own; and the units any of whose pairs may have work. Built with the index, and again whenever a unit
// changes network during the pass (links spread a network to every linked unit).
void SensingCull::IndexNetworks(Arena& world)
{
    const std::uint32_t count = static_cast<std::uint32_t>(m_order.size());
    m_related.clear();
    m_lateRelated.clear();
    m_senses.assign(m_wild.size(), 0);
    m_mutual.assign(m_wild.size(), 0);
    for (std::uint32_t r = 0; r < count; ++r) {
        Unit& u = *m_order[r];
        NoteFlags(r, u.Flags());
        m_anchors[r] = {u.targetId, u.networkLinkUnitId};
        Relate(u.GetId(), m_anchors[r].target, false);
        Relate(u.GetId(), m_anchors[r].link, false);
        SetWild(r, Wild(world, u));
    }
    for (const std::uint32_t held : m_held) Relate(static_cast<std::uint16_t>(held >> 16), static_cast<std::uint16_t>(held & 0xFFFF), false);
    std::sort(m_related.begin(), m_related.end());

    // The networks, their members and what each already knows freshly of the facilities.
    m_membership = Network::MembershipChanges();
    m_slotOf.resize(0x10000, kNoRank);
    for (const std::uint16_t id : m_slotIds) m_slotOf[id] = kNoRank;  // last pass's
    m_slotIds.clear();
    m_slotNetwork.clear();
    for (Network* n = world.Networks().First(); n && m_slotNetwork.size() <= kMaxSlots; n = IDListOf<Network>::Next(n)) {
        m_slotOf[n->GetId()] = static_cast<std::uint32_t>(m_slotNetwork.size());
        m_slotIds.push_back(n->GetId());
        m_slotNetwork.push_back(n);
    }
    const std::size_t slots = m_slotNetwork.size();
    const std::size_t words = m_wild.size();
    m_knowledge = slots <= kMaxSlots;
    if (!m_knowledge) {
        for (const std::uint16_t id : m_slotIds) m_slotOf[id] = kNoRank;
        m_slotIds.clear();
        m_slotNetwork.clear();
    }
    m_members.resize(m_knowledge ? slots : 0);
    m_fresh.resize(m_knowledge ? slots : 0);
    for (std::size_t k = 0; k < m_members.size(); ++k) {
        m_members[k].assign(words, 0);
        m_fresh[k].assign(words, 0);
    }
    if (m_knowledge) {
        for (std::uint32_t r = 0; r < count; ++r)
            if (const std::uint32_t k = SlotOf(m_order[r]->networkId); k != kNoRank) Set(m_members[k], r);
        for (std::uint32_t k = 0; k < slots; ++k)
            for (const std::uint32_t f : m_facilities) LookAtKnowledge(world, k, f);
    }
}

void SensingCull::BuildGrid(Grid& g, const std::vector<std::uint32_t>& ranks)
{
    double lo[3] = {2, 2, 2}, hi[3] = {-2, -2, -2};
    g.maxGate = 0;
    for (const std::uint32_t r : ranks) {
        const Place& p = m_place[r];
        const double c[3] = {p.x, p.y, p.z};
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], c[i]);
            hi[i] = std::max(hi[i], c[i]);
        }
        g.maxGate = std::max(g.maxGate, p.gate);
    }
    // Cells half as wide as the class's longest chord (a search looks at a few cells a side), and
    // never so many that the grid outgrows its units.
    double extent = 0;
    for (int i = 0; i < 3; ++i) extent = std::max(extent, hi[i] - lo[i]);
    g.cell = std::max({g.maxGate / 2, extent / 64.0, 1e-9});
    const auto cells = [&](int i) { return std::max(1, static_cast<int>((hi[i] - lo[i]) / g.cell) + 1); };
    g.nx = cells(0);
    g.ny = cells(1);
    g.nz = cells(2);
    g.x0 = lo[0];
    g.y0 = lo[1];
    g.z0 = lo[2];
    const std::size_t cellCount = static_cast<std::size_t>(g.nx) * g.ny * g.nz;
    g.start.assign(cellCount + 1, 0);
    std::vector<std::uint32_t> cellOf(ranks.size());
    const auto at = [&](double v, double o, int n) { return std::clamp(static_cast<int>((v - o) / g.cell), 0, n - 1); };
    for (std::size_t i = 0; i < ranks.size(); ++i) {
        const Place& p = m_place[ranks[i]];
        cellOf[i] = static_cast<std::uint32_t>((static_cast<std::size_t>(at(p.z, g.z0, g.nz)) * g.ny + at(p.y, g.y0, g.ny)) * g.nx + at(p.x, g.x0, g.nx));
        ++g.start[cellOf[i] + 1];
    }
    for (std::size_t c = 0; c < cellCount; ++c) g.start[c + 1] += g.start[c];
    g.ranks.resize(ranks.size());
    std::vector<std::uint32_t> fill(g.start.begin(), g.start.end() - 1);
    for (std::size_t i = 0; i < ranks.size(); ++i) g.ranks[fill[cellOf[i]]++] = ranks[i];  // ascending ranks per cell
}

void SensingCull::Relate(std::uint16_t a, std::uint16_t b, bool late)
{
    if (a == 0 || b == 0 || a == b || a >= m_rankOf.size() || b >= m_rankOf.size()) return;
    const std::uint32_t ra = m_rankOf[a], rb = m_rankOf[b];
    if (ra == kNoRank || rb == kNoRank) return;
    const std::pair<std::uint32_t, std::uint32_t> pair{std::min(ra, rb), std::max(ra, rb)};
    if (!late) {
        m_related.push_back(pair);
        return;
    }
    m_lateRelated.push_back(pair);
    if (pair.first == m_outer) Set(m_partners, pair.second);
}

bool SensingCull::Wild(Arena& world, Unit& u)
{
    if (!(u.Flags() & (kS | kD | kM))) return false;  // in no pair
    const Static& s = StaticOf(world, u);
    if (s.partnerWork || s.realismAnyRange) return true;
    const std::uint32_t f = u.Flags();
    if (!m_sidesFollowed && s.facility && (f & kS)) return true;  // an installation links at any range
    if ((f & kM) && TransmittingMarkStale(u, s.broadcast)) return true;
    if (!u.ecmList.First()) return false;
    // Records of units gone are taken out at any range: until the judge has looked (or while it found
    // some), every pair of the unit is offered.
    const Checked& c = m_checked[u.GetId()];
    if (c.epoch != m_epoch) return world.Jamming().MayHoldStale(u.GetId()) || world.Units().Find(u.GetId()) != &u;
    return c.stale;
}

void SensingCull::NoteFlags(std::uint32_t rank, std::uint32_t flags)
{
    const std::uint64_t bit = std::uint64_t{1} << (rank & 63);
    if (flags & kS) m_senses[rank >> 6] |= bit;
    else m_senses[rank >> 6] &= ~bit;
    if (flags & kM) m_mutual[rank >> 6] |= bit;
    else m_mutual[rank >> 6] &= ~bit;
}

void SensingCull::SetWild(std::uint32_t rank, bool wild)
{
    const std::uint64_t bit = std::uint64_t{1} << (rank & 63);
    if (wild) m_wild[rank >> 6] |= bit;
    else m_wild[rank >> 6] &= ~bit;
}

void SensingCull::LookAtKnowledge(Arena& world, std::uint32_t slot, std::uint32_t f)
{
    if (Bit(m_fresh[slot], f)) return;
    // A network never identifies its own member: their pairs are never offered, and a report of a
    // member is dropped by the network that takes it.
    const Unit& facility = *m_order[f];
    Network& n = *m_slotNetwork[slot];
    if (facility.networkId == n.GetId() || n.IsMember(facility.GetId()) || sensing::KnownStillFresh(n.FindContact(facility.GetId()), m_now))
        Set(m_fresh[slot], f);  // a fresh identification stays fresh for the pass
    (void)world;
}

void SensingCull::NearPartners(std::uint32_t rank)
{
    const Place p = m_place[rank];
    for (const Grid& g : m_grids) {
        // The judge measures a pair within the larger of the two chords: as far as A's own or the
        // class's longest (with a hair to spare), then each partner against the pair's own.
        const double reach = std::max(p.gate, g.maxGate) * (1.0 + 1e-9) + 1e-12;
        const auto span = [&](double v, double o, int n, int& from, int& to) {
            from = std::clamp(static_cast<int>(std::floor((v - reach - o) / g.cell)), 0, n - 1);
            to = std::clamp(static_cast<int>(std::floor((v + reach - o) / g.cell)), 0, n - 1);
        };
        int x0, x1, y0, y1, z0, z1;
        span(p.x, g.x0, g.nx, x0, x1);
        span(p.y, g.y0, g.ny, y0, y1);
        span(p.z, g.z0, g.nz, z0, z1);
        for (int z = z0; z <= z1; ++z)
            for (int y = y0; y <= y1; ++y) {
                const std::size_t row = (static_cast<std::size_t>(z) * g.ny + y) * g.nx;
                const std::uint32_t* first = g.ranks.data() + g.start[row + x0];
                const std::uint32_t* last = g.ranks.data() + g.start[row + x1 + 1];
                for (const std::uint32_t* q = first; q != last; ++q) {
                    if (*q <= rank) continue;
                    const Place& o = m_place[*q];
                    const double dx = p.x - o.x, dy = p.y - o.y, dz = p.z - o.z;
                    const double gate = std::max(p.gate, o.gate) * (1.0 + 1e-9) + 1e-12;
                    if (dx * dx + dy * dy + dz * dz <= gate * gate && !(dropNearEvery != 0 && ++m_dropCount % dropNearEvery == 0))
                        Set(m_partners, *q);
                }
            }
    }
}

void SensingCull::BeginOuter(Arena& world, Unit& a)
{
    if (!m_indexed) return;
    const std::uint32_t r = a.GetId() < m_rankOf.size() ? m_rankOf[a.GetId()] : kNoRank;
    if (world.Units().Count() != m_listCount || r == kNoRank || m_order[r] != &a) return DropIndex();
    if (Network::MembershipChanges() != m_membership) IndexNetworks(world);
    m_outer = r;
    m_outerWild = Wild(world, a);
    SetWild(r, m_outerWild);
    if (m_outerWild) return;
    const std::size_t first = r >> 6;
    for (std::size_t w = first; w < m_partners.size(); ++w) m_partners[w] = m_wild[w];
    NearPartners(r);
    for (auto it = std::lower_bound(m_related.begin(), m_related.end(), std::make_pair(r, std::uint32_t{0}));
         it != m_related.end() && it->first == r; ++it)
        Set(m_partners, it->second);
    for (const auto& late : m_lateRelated)
        if (late.first == r) Set(m_partners, late.second);
    // Installations that sense: with every unit of a friendly side (A one itself), or A's friendly
    // sides' installations.
    const bool installation = StaticOf(world, a).facility && (a.Flags() & kS);
    for (std::size_t k = 0; k < m_sideIds.size(); ++k) {
        if (!world.Sides().AreFriendly(a.sideId, m_sideIds[k])) continue;
        const std::vector<std::uint64_t>& those = installation ? m_sideMembers[k] : m_sideInstallations[k];
        for (std::size_t w = first; w < m_partners.size(); ++w) m_partners[w] |= those[w];
    }
    const std::uint32_t own = SlotOf(a.networkId);
    if (m_knowledge) {
        // A step identifies a facility when its unit senses it, or when both report and are friends.
        const bool senses = (a.Flags() & kS) != 0, mutual = (a.Flags() & kM) != 0;
        if (mutual) {
            m_friendly.assign(m_partners.size(), m_sidesFollowed ? 0 : ~std::uint64_t{0});
            for (std::size_t k = 0; k < m_sideIds.size(); ++k)
                if (world.Sides().AreFriendly(a.sideId, m_sideIds[k]))
                    for (std::size_t w = first; w < m_partners.size(); ++w) m_friendly[w] |= m_sideMembers[k][w];
        }
        const auto friendlyMutual = [&](std::size_t w) { return mutual ? m_mutual[w] & m_friendly[w] : 0; };
        // Facilities A's network is due to identify again (without a network A identifies nothing).
        if (own != kNoRank && (senses || mutual))
            for (std::size_t w = first; w < m_partners.size(); ++w)
                m_partners[w] |= m_facilityBits[w] & ~m_fresh[own][w] & (senses ? ~std::uint64_t{0} : friendlyMutual(w));
        // A itself a facility some network is due to identify: that network's members that would.
        if (m_facilityOf[r] != kNoRank)
            for (std::uint32_t k = 0; k < m_fresh.size(); ++k)
                if (k != own && !Bit(m_fresh[k], r))
                    for (std::size_t w = first; w < m_partners.size(); ++w) m_partners[w] |= m_members[k][w] & (m_senses[w] | friendlyMutual(w));
        // A's own network's members are never its partners.
        if (own != kNoRank)
            for (std::size_t w = first; w < m_partners.size(); ++w) m_partners[w] &= ~m_members[own][w];
    } else {
        for (std::size_t w = first; w < m_partners.size(); ++w) m_partners[w] |= m_facilityBits[w];
        if (m_facilityOf[r] != kNoRank) std::fill(m_partners.begin() + static_cast<std::ptrdiff_t>(first), m_partners.end(), ~std::uint64_t{0});
    }
    m_partners[first] &= ~((std::uint64_t{2} << (r & 63)) - 1);  // only units after A
}

Unit* SensingCull::NextPartner(Arena& world, Unit* from)
{
    if (!from || !m_indexed || m_outerWild) return from;
    if (world.Units().Count() != m_listCount) {
        DropIndex();
        return from;
    }
    const std::uint32_t r = from->GetId() < m_rankOf.size() ? m_rankOf[from->GetId()] : kNoRank;
    if (r == kNoRank || m_order[r] != from) {
        DropIndex();
        return from;
    }
    std::size_t w = r >> 6;
    std::uint64_t bits = m_partners[w] & ~((std::uint64_t{1} << (r & 63)) - 1);
    while (bits == 0) {
        if (++w >= m_partners.size()) return nullptr;
        bits = m_partners[w];
    }
    const std::size_t q = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
    return q < m_order.size() ? m_order[q] : nullptr;
}

void SensingCull::AfterPair(Arena& world, Unit& a, Unit& b, Verdict verdict)
{
    // A pair judged to have no work changed nothing.
    if (!m_indexed || verdict == Verdict::Idle) return;
    // A unit came or went: the index no longer holds the world, and the rest of the pass offers every
    // partner. A unit changed network: what the index holds of networks is gathered again, and the
    // rest of A's partners are all offered.
    if (world.Units().Count() != m_listCount) return DropIndex();
    if (Network::MembershipChanges() != m_membership) {
        IndexNetworks(world);
        m_outerWild = true;
    }
    // A facility identified by the other's network: that network knows it freshly now.
    if (m_knowledge)
        for (const auto& [u, o] : {std::pair<Unit*, Unit*>{&a, &b}, {&b, &a}}) {
            const std::uint32_t f = m_rankOf[u->GetId()], k = SlotOf(o->networkId);
            if (f != kNoRank && m_facilityOf[f] != kNoRank && k != kNoRank) LookAtKnowledge(world, k, f);
        }
    for (Unit* u : {&a, &b}) {
        const std::uint32_t r = u->GetId() < m_rankOf.size() ? m_rankOf[u->GetId()] : kNoRank;
        if (r == kNoRank || m_order[r] != u) return DropIndex();
        const bool wild = Wild(world, *u);
        SetWild(r, wild);
        NoteFlags(r, u->Flags());
        if (wild && u == &a) m_outerWild = true;
        Anchors& k = m_anchors[r];
        if (u->targetId != k.target) {
            k.target = u->targetId;
            Relate(u->GetId(), k.target, true);
        }
        if (u->networkLinkUnitId != k.link) {
            k.link = u->networkLinkUnitId;
            Relate(u->GetId(), k.link, true);
        }
    }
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
    const Verdict v = Weigh(world, a, b);
    ++visited;
    if (v == Verdict::Work) ++worked;
    if (v != Verdict::Idle) ++m_passWorked;
    return v;
}

SensingCull::Verdict SensingCull::Weigh(Arena& world, Unit& a, Unit& b)
{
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
    return Verdict::Idle;
}
