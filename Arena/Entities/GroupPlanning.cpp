// The group's air and screen planning after its make-up changed: which aircraft classes cover the
// ASW, AEW and CAP stations around the group, and where its ships stand on the threat axes.
#include <algorithm>
#include <memory>

#include "Arena/Entities/Group.h"
#include "Arena/Entities/GroupServices.h"
#include "Arena/Entities/WorldAccessors.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexPlane.h"
#include "annex/AnnexSensor.h"
#include "scenario/SideManager.h"

namespace {
constexpr std::int32_t kDeg = kUnitsPerDegree;
constexpr std::uint32_t kMaskSurface = 1, kMaskSubsurface = 2, kMaskAir = 4;

// Brings a bearing into the range from 0 up to, but not including, kFullCircle. C++ gives a
// negative remainder for a negative value, so one full circle is added back: -15 degrees becomes
// 345 degrees, while a full circle becomes 0. Reduction happens in 64 bits, before the value is
// narrowed.
std::int32_t Wrap(std::int64_t b)
{
    b %= kFullCircle;
    if (b < 0) b += kFullCircle;
    return static_cast<std::int32_t>(b);
}

// Makes a loose record, owned by the planner that asked for it and gone when its pointer is. The
// sector runs from bearingB up to bearingA, so a caller may pass a start below zero or an end past
// the full circle and Wrap folds it.
std::unique_ptr<StationRecord> Template(std::uint16_t kind, std::uint16_t axis, std::int32_t inner, std::int32_t outer,
                                        std::int64_t bearingB, std::int64_t bearingA)
{
    auto s = std::make_unique<StationRecord>();
    s->kind.SetRaw(kind);
    s->axisIndex.SetRaw(axis);
    s->innerRange.SetRaw(inner);
    s->outerRange.SetRaw(outer);
    s->bearingB.SetRaw(Wrap(bearingB));
    s->bearingA.SetRaw(Wrap(bearingA));
    return s;
}

// Adds the role bit for a station kind and leaves earlier bits standing, so one mask can gather
// several lists. Other kinds change nothing.
void MarkRole(std::uint16_t kind, std::uint8_t& roles)
{
    if (kind == 4 || kind == 11) roles |= PlaneManRec::kRoleCap;
    else if (kind == 6 || kind == 8) roles |= PlaneManRec::kRoleAsw;
    else if (kind == 7) roles |= PlaneManRec::kRoleAew;
}

// Finds the class's record or builds it from the annex data, so the lookups run once per class.
// The summary owns the record. A class without an annex entry still gets one, with the
// constructor's values, so its aircraft are counted.
PlaneManRec& SummaryOf(Group::AircraftSummary& summary, std::uint16_t classId)
{
    if (PlaneManRec* p = summary.Find(classId)) return *p;
    auto p = std::make_unique<PlaneManRec>(classId);
    if (const AnnexPlane* plane = FindAnnexPlane(classId)) {
        p->bestAir = plane->airThreat;
        p->bestSurface = plane->surfaceThreat;
        for (const AnnexArcEntry& e : plane->sensors) {
            const AnnexSensor* s = FindAnnexSensor(e.id);
            if (!s) continue;
            const auto kind = static_cast<SensorType>(s->sensorType);
            // One suitable sensor is enough for the dipping flag. Radar ranges keep the largest
            // value found, and a radar with both search bits raises airSearch and aew alike.
            if (kind == SensorType::PassiveSonar || kind == SensorType::ActivePassiveSonar) p->dippingSonar = true;
            if (kind == SensorType::Radar && (s->searchType & 0x2)) p->airSearch = std::max<std::int32_t>(p->airSearch, s->maxRange_nm);
            if (kind == SensorType::Radar && (s->searchType & 0x4)) p->aew = std::max<std::int32_t>(p->aew, s->maxRange_nm);
        }
    }
    return *summary.Insert(std::move(p));
}
/// The entry's own station is this one: same kind, bounds and axis.
bool SameAirStation(const StationRecord* own, const StationRecord& s)
{
    return own && own->kind == s.kind && own->outerRange == s.outerRange && own->innerRange == s.innerRange &&
           own->rightBearing == s.rightBearing && own->leftBearing == s.leftBearing && own->axisIndex == s.axisIndex;
}
}  // namespace

// Brings the air stations back in line with the world before anything counts them. What a
// station's id means depends on its state: the aircraft when flying, the host when launching (with
// the entry's id in value), and the wanted class when unassigned (with the loadout in value). A
// change of state must therefore rewrite the id too.
void Group::CleanAirStations()
{
    for (StationRecord* s = airStations.list.First(); s;) {
        // The successor is taken first because the record may be erased or reinserted below. A
        // reinserted one may be met again, but it is unassigned by then and passes through
        // unchanged.
        StationRecord* next = IDListOf<StationRecord>::Next(s);
        if (s->state == StationRecord::kFlying) {
            const Unit* a = FindUnit(s->GetId());
            if (!a || a->TypeLetter() != 'P') {
                // The record is out of the list while its id changes, so the list does not hold an
                // entry whose id shifts under it.
                airStations.list.Remove(s);
                s->state = StationRecord::kUnassigned;
                s->SetId(0);
                airStations.list.Insert(s);
            }
        } else if (s->state == StationRecord::kLaunching) {
            Unit* host = FindUnit(s->GetId());
            PlaneRecList* list = host ? AircraftListOf(*host) : nullptr;
            PlaneRec* entry = list ? list->Find(static_cast<std::uint16_t>(s->value.Get())) : nullptr;
            if (!entry) {
                // A host that keeps no aircraft list of its own answers for its entries itself.
                if (!host || !host->HoldsAircraftEntry(s->value)) airStations.list.Erase(s);
            } else if (!SameAirStation(entry->Station(), *s)) {
                // The entry now flies elsewhere: the station waits for aircraft of that class again.
                airStations.list.Remove(s);
                s->state = StationRecord::kUnassigned;
                s->SetId(entry->classId);
                s->value = entry->loadoutId.Get();
                airStations.list.Insert(s);
            }
        } else if (s->state != StationRecord::kUnassigned) {
            // A state other than flying, launching or unassigned has no place in this list.
            airStations.list.Erase(s);
        }
        s = next;
    }
}

// Totals the group's aircraft per class, both those parked on host members and those flying as
// members. The planners read these totals and raise committed as they hand out stations.
void Group::BuildAircraftSummary(AircraftSummary& summary)
{
    const std::uint16_t mission = UnitMissionId(*this);
    for (Unit* m : MemberUnits()) {
        if (m->TypeLetter() != 'P') {
            // Aircraft a host member holds for the group's mission or for none.
            const PlaneRecList* list = AircraftListOf(*m);
            for (const PlaneRec* e = list ? list->First() : nullptr; e; e = PlaneRecList::Next(e)) {
                if (e->missionId != mission && e->missionId != OperationsManager::kNoMission) continue;
                PlaneManRec& p = SummaryOf(summary, e->classId);
                p.available += e->count;
                if (const StationRecord* s = e->Station()) {
                    p.committed += e->count;
                    MarkRole(s->kind, p.roles);
                }
            }
            continue;
        }
        // A flying member counts as available and as committed, so it adds nothing to what the
        // planners can still assign. Its role is not marked here, as PlanAirAssets reads that from
        // the formation.
        PlaneManRec& p = SummaryOf(summary, m->databaseId);
        const std::int32_t air = m->CountWeapons(8204), surface = m->CountWeapons(kMaskSurface);
        // The comparison includes equality so that a member that only matches the starting figure
        // still records its loadout. Among equal members the last one visited wins.
        if (air >= p.bestAir) {
            p.bestAir = air;
            p.bestAirLoadout = m->GetLoadoutId();
        }
        if (surface >= p.bestSurface) {
            p.bestSurface = surface;
            p.bestSurfaceLoadout = m->GetLoadoutId();
        }
        ++p.available;
        ++p.committed;
    }
}

// Refreshes the member records, then optionally plans air stations for uncovered roles (plan) and
// redistributes the ships (reassign). Stale stations are cleaned first, since they would otherwise
// mark a role as covered.
void Group::PlanAirAssets(bool plan, bool reassign)
{
    CleanAirStations();
    std::uint8_t roles = 0;
    for (bool again = true; again;) {
        again = false;
        for (AssetRec* a = members.First(); a; a = IDListOf<AssetRec>::Next(a)) {
            Unit* u = FindUnit(a->GetId());
            const StationRecord* s = formation.Find(a->GetId());
            if (u && !s) {
                // Removing a member changes the list being walked, so the walk starts over from
                // the head. Repeating the earlier members is harmless: their fields are simply
                // written again.
                RemoveMember(a->GetId());
                again = true;
                break;
            }
            if (u) a->weaponCount = u->CountWeapons(8);
            a->axisIndex = s ? s->axisIndex.Get() : 0;
            // A placed member keeps its station during reassignment. This covers the guide, a
            // station edited by hand, and a member whose unit cannot be found.
            a->placed = !u || (s && s->edited) || a->GetId() == guide ? 1 : 0;
            if (s) MarkRole(s->kind, roles);
        }
    }
    bool open = false;
    for (const StationRecord* s = airStations.list.First(); s; s = IDListOf<StationRecord>::Next(s)) {
        MarkRole(s->kind, roles);
        open = open || s->state == StationRecord::kUnassigned;
    }
    // The request waits until the walk over airStations is finished, because it works on those
    // same stations.
    if (open) RequestAircraftForOpenStations();
    const std::int64_t weights = static_cast<std::int64_t>(axes[0].weight) + axes[1].weight + axes[2].weight;
    // Percentage of the total weight that lies on axis 0, cut to a whole number: weights 2, 1 and
    // 1 give 50, and 1, 1 and 1 give 33. A zero total gives 0 instead of a division by zero.
    const std::int32_t share = weights ? static_cast<std::int32_t>(axes[0].weight * 100 / weights) : 0;

    if (plan) {
        AircraftSummary summary;
        BuildAircraftSummary(summary);
        for (const PlaneManRec* p = summary.First(); p; p = AircraftSummary::Next(p)) roles |= p->roles;
        if (summary.Count() != 0) {
            // The three planners draw on the same committed counts, so their order is a priority:
            // ASW takes aircraft first and CAP gets what remains.
            if (!(roles & PlaneManRec::kRoleAsw)) PlanAswAirStations(summary);
            if (!(roles & PlaneManRec::kRoleAew)) PlanAewStations(summary);
            if (!(roles & PlaneManRec::kRoleCap)) PlanCapStations(summary);
        }
    }
    if (!reassign) return;

    std::vector<AssetRec*> close, deep, screen, stay;
    // The member list is emptied into four groups, and each record has to return to it by one of
    // the paths below. With 2 weapons and sonarDepth 0 a ship goes to close, with 2 and depth 3 to
    // deep, with none and depth 3 to screen. The rest stay where they are.
    while (AssetRec* a = members.First()) {
        members.Remove(a);
        const Unit* u = FindUnit(a->GetId());
        const bool vessel = u && (u->TypeLetter() == 'S' || u->TypeLetter() == 'U');
        if (!vessel || a->placed) stay.push_back(a);
        else if (a->weaponCount > 0) (a->sonarDepth < 1 ? close : deep).push_back(a);
        else if (a->sonarDepth >= 1) screen.push_back(a);
        else stay.push_back(a);
    }
    for (AssetRec* a : stay) members.Insert(a);
    if (close.empty() && deep.empty() && screen.empty()) return;
    Side* side = FindSide(sideId);
    for (AssetRec* a : deep) {
        const FuncList inputs{{8, share}, {6, static_cast<std::int32_t>(a->sonarDepth)}, {7, static_cast<std::int32_t>(a->weaponCount)}};
        // The side's doctrine picks between a close station (3) and the screen (4) for ships that
        // suit both. Without a side, or with another answer, the ship goes back unchanged.
        const std::int32_t answer = side ? side->doctrine.ChooseOption(inputs, FuncList{{3, 3}, {4, 4}}) : -1;
        if (answer == 3) close.push_back(a);
        else if (answer == 4) screen.push_back(a);
        else members.Insert(a);
    }
    AssignCloseStations(close);
    AssignSprintDriftStations(screen);
}

// Covers the sector of axis 0 with one class. A sonobuoy class is preferred, and a class with
// dipping sonar is considered only as a dipper, even if it also carries buoys.
void Group::PlanAswAirStations(AircraftSummary& summary)
{
    PlaneManRec* dipping = nullptr;
    PlaneManRec* buoys = nullptr;
    for (PlaneManRec* p = summary.First(); p; p = AircraftSummary::Next(p)) {
        if (p->dippingSonar) {
            if (!dipping || p->Uncommitted() > dipping->Uncommitted()) dipping = p;
        } else if (p->sonobuoys > 0 && (!buoys || p->sonobuoys > buoys->sonobuoys)) {
            buoys = p;
        }
    }
    const std::int64_t w0 = axes[0].halfWidth;
    if (buoys) {
        // One station spans the whole sector. With a half width of 45 degrees it runs from 315
        // through 0 to 45.
        auto s = Template(8, 0, 81920, 110592, kFullCircle - w0, w0);
        buoys->AssignStation(*this, *s, kMaskSubsurface);
        buoys->committed = std::min(buoys->committed + 3, buoys->available);
    } else if (dipping) {
        const std::int32_t u = dipping->Uncommitted();
        std::int32_t n = u / 3;
        // One sector per three free aircraft, rounded up: 7 give 3 sectors, and 0 still give 1. At
        // a half width of 45 degrees, 3 sectors are 30 degrees wide and start at 315, 345 and 15.
        if (u % 3 != 0 || n == 0) ++n;
        const std::int64_t step = 2 * w0 / n;
        for (std::int32_t k = 0; k < n; ++k) {
            auto s = Template(6, 0, 69632, 90112, kFullCircle - w0 + k * step, kFullCircle - w0 + (k + 1) * step);
            dipping->AssignStation(*this, *s, kMaskSubsurface);
        }
        dipping->committed = dipping->available;
    }
    // Set even when no suitable class was found. While it is set, UpdateAirStationNeeds leaves the
    // flag alone.
    replan = 1;
}

// Picks the class with the longest aew range, with airSearch breaking a tie, and posts it at the
// upper edge of the axes.
void Group::PlanAewStations(AircraftSummary& summary)
{
    PlaneManRec* best = nullptr;
    for (PlaneManRec* p = summary.First(); p; p = AircraftSummary::Next(p)) {
        if (p->aew <= 0) continue;
        if (!best || p->aew > best->aew || (p->aew == best->aew && p->airSearch > best->airSearch)) best = p;
    }
    if (!best) return;
    const std::int32_t u = best->Uncommitted();
    // Three aircraft per station, rounded up and capped at one station per axis: 4 aircraft give 2
    // stations, on axes 2 and 1, and 20 give 3. With none free nothing is planned.
    std::int32_t n = u / 3 + (u % 3 ? 1 : 0);
    n = std::min(n, 3);
    if (n <= 0) return;
    const std::uint16_t order[] = {2, 1, 0};
    for (std::int32_t k = 0; k < n; ++k) {
        const std::uint16_t i = order[k];
        const std::int64_t w = axes[i].halfWidth;
        auto s = Template(7, i, 110592, 135168, w - 15 * kDeg, w);
        best->AssignStation(*this, *s, kMaskAir);
    }
    // The whole free stock is taken, even beyond what the stations needed, so PlanCapStations does
    // not draw on this class.
    best->committed += u;
}

// The order in the two sets is the order of filling. Air stations at both edges of axes 2 and 1
// come first, then surface stations around axis 0, which get only the aircraft left over.
void Group::PlanCapStations(AircraftSummary& summary)
{
    const std::int64_t w1 = axes[1].halfWidth, w2 = axes[2].halfWidth;
    std::vector<std::unique_ptr<StationRecord>> one, two;
    one.push_back(Template(4, 2, 126976, 151552, -w2, -w2 + 15 * kDeg));
    one.push_back(Template(4, 1, 126976, 151552, -w1, -w1 + 15 * kDeg));
    one.push_back(Template(4, 2, 126976, 151552, w2 - 15 * kDeg, w2));
    one.push_back(Template(4, 1, 126976, 151552, w1 - 15 * kDeg, w1));
    for (const std::int64_t b : {0, 180, 90, 270}) two.push_back(Template(11, 0, 126976, 151552, b * kDeg, (b + 15) * kDeg));

    // Gives each station two aircraft and stays with the best class until it is used up. If the
    // best class has 3 free and the next has 1, the first station gets two of the best, the second
    // gets one of each, and filling stops there.
    auto fill = [&](std::vector<std::unique_ptr<StationRecord>>& set, std::int32_t PlaneManRec::*best, std::uint32_t mask) {
        PlaneManRec* current = nullptr;
        for (const auto& station : set) {
            for (int twice = 0; twice < 2; ++twice) {
                if (!current) {
                    for (PlaneManRec* p = summary.First(); p; p = AircraftSummary::Next(p))
                        if (p->Uncommitted() > 0 && (!current || p->*best > current->*best)) current = p;
                }
                if (!current) return;
                current->AssignStation(*this, *station, mask);
                if (++current->committed >= current->available) current = nullptr;
            }
        }
    };
    fill(one, &PlaneManRec::bestAir, kMaskAir);
    fill(two, &PlaneManRec::bestSurface, kMaskSurface);
}

// Takes records already removed from members and puts them back while moving their stations. The
// ship with the most weapons is handled first, and the earliest wins a tie.
void Group::AssignCloseStations(std::vector<AssetRec*>& list)
{
    if (list.empty()) return;
    auto best = list.begin();
    for (auto it = list.begin(); it != list.end(); ++it)
        if ((*it)->weaponCount > (*best)->weaponCount) best = it;
    AssetRec* first = *best;
    list.erase(best);
    members.Insert(first);
    // The leading ship is pulled in only if its station reaches beyond 12288. A nearer one keeps
    // its place.
    if (StationRecord* s = formation.Find(first->GetId()); s && s->outerRange >= 12289) {
        s->axisIndex = 2;
        s->innerRange = 7783;
        s->outerRange = 8601;
        s->bearingB = 0;
        s->bearingA = 5 * kDeg;
    }
    std::uint16_t next = 1;
    for (AssetRec* a : list) {
        members.Insert(a);
        StationRecord* s = formation.Find(a->GetId());
        // Ships on axis 0 move to axes 1 and 2 in turn, so three of them get 1, 2 and 1. A ship on
        // another axis keeps it and does not use up a turn. Ranges and bearings stay as stored.
        if (s && s->axisIndex == 0) {
            s->axisIndex = next;
            next = next == 1 ? 2 : 1;
        }
    }
    list.clear();
}

// Spreads the ships over the full sector of axis 0. From three ships on, the first covers the
// narrow sector astern instead, so a smaller screen stays wholly in front.
void Group::AssignSprintDriftStations(std::vector<AssetRec*>& list)
{
    const std::int64_t w0 = axes[0].halfWidth;
    const bool astern = list.size() >= 3;
    for (std::size_t i = 0; i < list.size(); ++i) {
        AssetRec* a = list[i];
        members.Insert(a);
        if (formation.Find(a->GetId()) && formation.Find(a->GetId())->kind != StationRecord::kScreen)
            SetMemberStationKind(a->GetId(), StationRecord::kScreen);
        // Looked up after the kind change, so no pointer from before that change is used.
        StationRecord* s = formation.Find(a->GetId());
        if (!s) continue;
        s->axisIndex = 0;
        s->innerRange = 12288;
        s->outerRange = 32768;
        if (astern && i == 0) {
            s->bearingB = 175 * kDeg;
            s->bearingA = 185 * kDeg;
        } else {
            s->bearingB = Wrap(kFullCircle - w0);
            s->bearingA = static_cast<std::int32_t>(w0);
        }
    }
    list.clear();
}

// Switches a member to kAssigned and back. Its former kind waits in value meanwhile. A second call
// with on set returns early, as it would otherwise overwrite that kind with kAssigned and lose it.
void Group::SetMemberReplenishing(std::uint16_t unitId, bool on)
{
    StationRecord* s = formation.Find(unitId);
    if (!s) return;
    if (on) {
        if (s->kind == StationRecord::kAssigned) return;
        const std::uint16_t old = s->kind;
        formation.ChangeKind(unitId, StationRecord::kAssigned);
        // The old kind was copied before the change, and the record is fetched again after it.
        formation.Find(unitId)->value = old;
    } else if (s->kind == StationRecord::kAssigned) {
        formation.ChangeKind(unitId, static_cast<std::uint16_t>(s->value.Get()));
    }
}

// Frees the station of an active member. Its flying air station is reopened for the same class and
// loadout, so another aircraft can take over, and the member itself is parked as kAssigned.
void Group::ReleaseMemberStation(std::uint16_t unitId)
{
    StationRecord* s = formation.Find(unitId);
    if (!s || !s->active || s->kind == StationRecord::kAssigned) return;
    for (StationRecord* a = airStations.list.First(); a; a = IDListOf<StationRecord>::Next(a)) {
        if (a->state != StationRecord::kFlying || a->GetId() != unitId) continue;
        const Unit* u = FindUnit(unitId);
        airStations.list.Remove(a);
        a->state = StationRecord::kUnassigned;
        a->SetId(u ? u->databaseId.Get() : 0);
        a->value = u ? u->GetLoadoutId() : 0;
        airStations.list.Insert(a);
        s->active = 0;
        // The record was moved within the list, so the walk must not go on from it.
        break;
    }
    SetMemberReplenishing(unitId, true);
}

// Requests aircraft for open stations, then asks for a new plan if CAP, AEW or ASW is absent from
// the formation. Only formation stations count here, so a station still waiting in airStations
// does not cover its role.
void Group::UpdateAirStationNeeds()
{
    RequestAircraftForOpenStations();
    if (replan) return;
    bool cap = false, aew = false, asw = false;
    for (const StationRecord* s = formation.stations.First(); s; s = IDListOf<StationRecord>::Next(s)) {
        cap = cap || s->kind == 4;
        aew = aew || s->kind == 7;
        asw = asw || s->kind == 6 || s->kind == 8;
    }
    replan = !cap || !aew || !asw ? 1 : 0;
}
