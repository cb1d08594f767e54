/*
 * Turns the player's picked aircraft and clicked targets into an order to intercept, land or
 * refuel, and carries that order out. BeginAircraftSelection fills one shared list with the
 * aircraft. ChooseAircraftDestinations then fills a second with targets, picks the mode from their
 * kind and schedules an event that takes both lists over. When the event runs, it filters the
 * aircraft and hands them to one of three routines, which create a mission or schedule a landing
 * or tanker event per aircraft. Landing and refuelling strike served aircraft off the working
 * list, so what remains at the end is what no destination could take.
 */
#include "MISSION/AircraftActionEvent.h"

#include <algorithm>
#include <memory>
#include <string>

#include "Arena/Arena.h"
#include "Arena/Entities/Base.h"
#include "Arena/Entities/Plane.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/UnitContactFacts.h"
#include "Arena/Entities/WorldAccessors.h"
#include "MISSION/LandAircraftEvent.h"
#include "MISSION/TankerEvent.h"
#include "Math/NavMath.h"
#include "common/GameErrors.h"
#include "gameui/Game2UI.h"
#include "common/ResourceLoader.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"

namespace {
constexpr std::uint32_t kAviationFuel = 7;
constexpr std::uint32_t kStaffBit = 0x10;

// The one list of picked aircraft, built on first call. It lives between the two selection steps,
// so BeginAircraftSelection must run before ChooseAircraftDestinations.
IDRecList& Actors()
{
    static IDRecList list;
    return list;
}

IDRecList& Destinations()
{
    static IDRecList list;
    return list;
}

// Returns a snapshot of the ids, so callers can change or empty the list while they walk the
// result.
std::vector<std::uint16_t> IdsOf(const IDRecList& list)
{
    std::vector<std::uint16_t> ids;
    for (const IDRec* r = list.First(); r; r = IDRecList::Next(r)) ids.push_back(r->GetId());
    return ids;
}

// Replaces the contents. Id 0 and repeated ids are dropped, so a list filled here holds each unit
// once.
void Fill(IDRecList& list, const std::vector<std::uint16_t>& ids)
{
    list.RemoveAll();
    for (const std::uint16_t id : ids)
        if (id && !list.Contains(id)) list.Insert(std::make_unique<IDRec>(id));
}

void MoveInto(IDRecList& to, IDRecList& from)
{
    for (const std::uint16_t id : IdsOf(from))
        if (!to.Contains(id)) to.Insert(std::make_unique<IDRec>(id));
    from.RemoveAll();
}

// An air group counts as one aircraft here, under its own id; its members are not looked at.
bool IsAircraft(const Unit& u) { return u.TypeLetter() == 'P' || u.GroupType() == 'A'; }

std::uint16_t PlayerSide()
{
    Arena* world = CurrentWorld();
    return world ? world->Sides().GetCurrentSideId() : 0;
}

std::string NameAndClass(Unit& u) { return u.name + " " + ContactFacts().ClassName(u); }

void TellPlayer(Unit& u, const std::string& text) { ShowUnitMessage(text, u.sideId, u.networkId, kStaffBit); }

// Gives 0 for anything that is not a single plane, groups included.
std::uint32_t PlaneFlagsOfUnit(const Unit& u)
{
    const auto* p = dynamic_cast<const Plane*>(&u);
    return p ? p->planeFlags.Get() : 0;
}

// The runway class a plane needs: the class's runway bits, halved above 4.
std::uint32_t SizeCode(std::uint32_t planeFlags)
{
    std::uint32_t k = (planeFlags >> 11) & 0x1FF;
    return k > 4 ? k / 2 : k;
}

// An aircraft's host: a plane's home base.
std::uint16_t HomeOf(const Unit& u)
{
    if (const auto* p = dynamic_cast<const Plane*>(&u)) return p->homeBaseId;
    return u.GetHomeUnitId();
}

// For a group, one member able to supply fuel is enough; CanTakeFuel instead needs all of them.
bool CanGiveFuel(Unit& u)
{
    if (const auto* p = dynamic_cast<const Plane*>(&u)) return p->CanSupplyFuel();
    for (const std::uint16_t m : u.GroupMemberIds())
        if (const auto* p = dynamic_cast<const Plane*>(FindUnit(m)); p && p->CanSupplyFuel()) return true;
    return false;
}

// A group qualifies only when each member is found and can receive fuel. An empty group is refused
// explicitly, since the loop alone would accept it.
bool CanTakeFuel(Unit& u)
{
    if (const auto* p = dynamic_cast<const Plane*>(&u)) return p->CanReceiveFuel();
    const std::vector<std::uint16_t> members = u.GroupMemberIds();
    if (members.empty()) return false;
    for (const std::uint16_t m : members) {
        const auto* p = dynamic_cast<const Plane*>(FindUnit(m));
        if (!p || !p->CanReceiveFuel()) return false;
    }
    return true;
}

// Sorts one unit of side `player` into the friendly surface or air list.
void SortOwn(Unit& u, std::vector<std::uint16_t>& surface, std::vector<std::uint16_t>& air)
{
    auto put = [&](Unit& v) {
        const std::uint16_t id = v.GetId();
        if (std::find(surface.begin(), surface.end(), id) != surface.end()) return;
        auto& list = IsAircraft(v) ? air : surface;
        if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
    };
    if (u.GroupType() != 0 && u.GroupType() != 'A') {
        for (const std::uint16_t m : u.GroupMemberIds())
            if (Unit* member = FindUnit(m)) put(*member);
        return;
    }
    put(u);
}
}  // namespace

IDRecList& AircraftActorSelection() { return Actors(); }
IDRecList& AircraftDestinationSelection() { return Destinations(); }

// Empties both shared lists into the new event, so the next selection starts clean. The side is
// not set here; HandleEvent uses the player's side when it is 0.
AircraftActionEvent* AircraftActionEvent::FromSelections(bool interceptMode, bool landMode)
{
    auto* e = new AircraftActionEvent;
    e->intercept = interceptMode ? 1 : 0;
    e->land = landMode ? 1 : 0;
    MoveInto(e->actors, Actors());
    MoveInto(e->destinations, Destinations());
    return e;
}

// A landing order for one aircraft. A destination group is replaced by its members, so each can be
// tried as a host. If the destination is not found, the list stays empty and HandleEvent does
// nothing.
AircraftActionEvent::AircraftActionEvent(std::uint16_t aircraftId, std::uint16_t destinationId) : land(1)
{
    Fill(actors, {aircraftId});
    if (const Unit* a = FindUnit(aircraftId)) side = a->sideId;
    if (Unit* d = FindUnit(destinationId)) Fill(destinations, d->GroupType() ? d->GroupMemberIds() : std::vector{destinationId});
}

std::uint16_t AircraftActionEvent::GetUnitId() const
{
    return actors.Count() == 1 ? actors.First()->GetId() : 0;
}

// Must mirror the field order of Write, except for the leading type byte, which has to be consumed
// before this is called. If either list fails to read, the flags and side keep their values.
void AircraftActionEvent::Read(ByteReader& r, const FormatVersion&)
{
    actors.RemoveAll();
    destinations.RemoveAll();
    if (!actors.Read(r) || !destinations.Read(r)) return;
    intercept = r.u8() ? 1 : 0;
    land = r.u8() ? 1 : 0;
    side = r.u16();
}

void AircraftActionEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    auto& self = const_cast<AircraftActionEvent&>(*this);
    self.actors.Write(w);
    self.destinations.Write(w);
    w.u8(intercept);
    w.u8(land);
    w.u16(side);
}

// Copies the ids into new list entries, so the clone shares no list storage with this event.
GameEvent* AircraftActionEvent::Clone() const
{
    auto* e = new AircraftActionEvent;
    Fill(e->actors, IdsOf(actors));
    Fill(e->destinations, IdsOf(destinations));
    e->intercept = intercept;
    e->land = land;
    e->side = side.Get();
    e->time = time.Get();
    return e;
}

bool AircraftActionEvent::HandleEvent()
{
    const std::uint16_t s = side ? side.Get() : PlayerSide();
    // Only planes and air groups of the ordering side; landing judges an air group's members one by one.
    std::vector<std::uint16_t> ordered;
    std::vector<std::uint16_t> pending = IdsOf(actors);
    // Walks by index because members of landing air groups are appended to pending inside the
    // loop, which could invalidate iterators. Appended members then pass the same existence, kind
    // and side tests.
    for (std::size_t i = 0; i < pending.size(); ++i) {
        Unit* u = FindUnit(pending[i]);
        if (!u || !IsAircraft(*u) || u->sideId != s) continue;
        if (land && u->GroupType() == 'A') {
            for (const std::uint16_t m : u->GroupMemberIds())
                if (std::find(pending.begin(), pending.end(), m) == pending.end()) pending.push_back(m);
            continue;
        }
        if (std::find(ordered.begin(), ordered.end(), u->GetId()) == ordered.end()) ordered.push_back(u->GetId());
    }
    // From here the event holds only aircraft that passed the tests, even if it returns early for
    // lack of targets.
    Fill(actors, ordered);
    const std::vector<std::uint16_t> targets = IdsOf(destinations);
    if (ordered.empty() || targets.empty()) return false;
    if (intercept) Intercept(s, ordered, targets);
    else if (land) Land(ordered, targets);
    else Refuel(ordered, targets);
    // Landing and refuelling have erased the aircraft they served, so the event now keeps only the
    // unserved ones. Intercept leaves the list unchanged.
    Fill(actors, ordered);
    return false;
}

void AircraftActionEvent::Intercept(std::uint16_t sideId, const std::vector<std::uint16_t>& ordered,
                                    const std::vector<std::uint16_t>& targets)
{
    Arena* world = CurrentWorld();
    // Contacts are looked up in the current network. Targets without a contact there are still
    // passed to the mission.
    if (Network* net = GetCurrentNetwork(); net && world)
        for (const std::uint16_t id : targets)
            if (Contact* c = net->FindContact(id)) c->lastDetectionTime = world->GameTime();
    if (Side* owner = FindSide(sideId)) {
        const std::uint16_t mission = owner->operations.CreateInterceptMission(targets);
        // Id 0 means no mission was made; leaving here keeps the aircraft on their present
        // missions.
        if (mission == 0) return;
        for (const std::uint16_t id : ordered) {
            const Unit* u = FindUnit(id);
            if (!u) continue;
            if (u->GroupType() != 0) owner->SetUnitMission(id, mission, false);
            else owner->MoveUnitToMission(id, mission, false);
        }
        // Called only after all the aircraft have been assigned.
        owner->operations.FinishInterceptMission(mission);
    }
}

// Tries the targets in order, and each takes what it can from the aircraft still waiting. With 2
// free places and 3 suitable planes, two are sent and the third waits for the next target.
void AircraftActionEvent::Land(std::vector<std::uint16_t>& ordered, const std::vector<std::uint16_t>& targets)
{
    for (const std::uint16_t targetId : targets) {
        if (ordered.empty()) break;
        Unit* d = FindUnit(targetId);
        Unit* first = FindUnit(ordered.front());
        if (!d || !first) continue;
        const std::uint32_t firstFlags = PlaneFlagsOfUnit(*first);
        // Here m is the capacity compared with each plane's size code, and c the number of planes
        // that may still be sent. Free space is asked once, for the first waiting aircraft's
        // flags, and then counted down for the others too.
        std::uint16_t m = d->GetAircraftCapacity(1, 1);
        std::uint16_t c = d->GetFreeAircraftSpace(firstFlags);
        std::uint16_t host = targetId;
        if ((m == 0 || c == 0) && d->TypeLetter() == 'F') {
            // A full airfield sends the aircraft to another facility of its base.
            auto* base = dynamic_cast<Base*>(FindUnit(d->groupId));
            if (!base || base->GroupType() != 'B') continue;
            m = base->GetAircraftCapacity(1, 1);
            c = base->GetFreeAircraftSpace(firstFlags);
            if (const std::uint16_t facility = base->ChooseFacilityForAircraft(firstFlags)) host = facility;
        } else if (m == 0) {
            continue;
        }
        // On these destinations a plane must be a helicopter or carrier capable.
        const bool ship = d->TypeLetter() == 'S' || d->GroupType() == 'A' || d->GroupType() == 'G';
        for (auto it = ordered.begin(); it != ordered.end();) {
            auto* p = dynamic_cast<Plane*>(FindUnit(*it));
            const std::uint32_t flags = p ? p->planeFlags.Get() : 0;
            // The test c != 0 also protects the decrement below: c is unsigned and would wrap from
            // 0 to 65535.
            const bool fits = p && (!ship || (flags & (Plane::kHelicopter | Plane::kCarrierCapable))) && c != 0 &&
                              m >= SizeCode(flags);
            if (!fits) {
                ++it;
                continue;
            }
            // The plane's home base is changed here only when a full facility passed it on to
            // another one.
            if (host != targetId) p->homeBaseId = host;
            ScheduleEvent(new LandAircraftEvent(p->GetId(), host));
            it = ordered.erase(it);
            // Each plane sent takes a place: a full destination sends no more.
            --c;
        }
    }
    for (const std::uint16_t id : ordered)
        if (Unit* u = FindUnit(id); u && u->TypeLetter() == 'P')
            TellPlayer(*u, NameAndClass(*u) + " cannot land at any of the selected destinations.");
}

// Each tanker in turn serves the waiting aircraft until its spare fuel runs short. Refused
// receivers stay in the list for the next tanker, so one aircraft can cause a message per tanker.
void AircraftActionEvent::Refuel(std::vector<std::uint16_t>& ordered, const std::vector<std::uint16_t>& tankers)
{
    for (const std::uint16_t tankerId : tankers) {
        Unit* t = FindUnit(tankerId);
        if (!t || !IsAircraft(*t)) continue;
        if (!CanGiveFuel(*t)) {
            TellPlayer(*t, NameAndClass(*t) + ResourceLoader::Load(0x7B0265));
            continue;
        }
        // Running balance for this tanker. It is reduced here because the transfers are only
        // scheduled, not yet made.
        std::int64_t left = t->GetSpareFuel(kAviationFuel);
        if (left <= 0) continue;
        for (auto it = ordered.begin(); it != ordered.end();) {
            Unit* r = FindUnit(*it);
            // The tanker may itself be among the ordered aircraft and must not refuel itself.
            if (!r || !IsAircraft(*r) || r == t) {
                ++it;
                continue;
            }
            if (!CanTakeFuel(*r)) {
                TellPlayer(*r, NameAndClass(*r) + ResourceLoader::Load(0x7B0264));
                ++it;
                continue;
            }
            const std::int32_t range = NavMath::GreatCircleRange(r->location, t->location);
            // The receiver's free tank space plus the fuel to reach the tanker, worked out at the
            // tanker's altitude. The sum is made in 64 bits so that it cannot overflow.
            const std::int64_t need = std::int64_t{r->GetFuelSpace(kAviationFuel)} +
                                      std::int64_t{r->GetFuelForRange(range, 1, t->altitude)} / 100;
            // The comparison is strict, so a tanker is never drained completely. With 10000 spare,
            // a need of 4000 leaves 6000, and a following need of 6000 is refused.
            if (need > 0 && need < left) {
                ScheduleEvent(new TankerEvent(static_cast<std::uint32_t>(need), r->GetId(), t->GetId()));
                left -= need;
                it = ordered.erase(it);
                continue;
            }
            std::string text = NameAndClass(*t) + ResourceLoader::Load(0x7B0263) + " ";
            if (!r->GroupType()) text += r->name + " ";
            TellPlayer(*r, text + ContactFacts().ClassName(*r) + ".");
            ++it;
        }
    }
    // Only single planes get this closing message; air groups left in the list are passed over.
    for (const std::uint16_t id : ordered)
        if (Unit* u = FindUnit(id); u && u->TypeLetter() == 'P')
            TellPlayer(*u, NameAndClass(*u) + " cannot refuel from any of the selected units.");
}

// Starts a new order and discards any half-made one. Only aircraft of the player's side are taken,
// and without a player side nothing is. The clicked unit may also be in the selection, as repeats
// are skipped.
void BeginAircraftSelection(std::uint16_t unitId, const std::vector<std::uint16_t>& selection)
{
    Actors().RemoveAll();
    Destinations().RemoveAll();
    const std::uint16_t player = PlayerSide();
    auto take = [&](std::uint16_t id) {
        const Unit* u = FindUnit(id);
        if (u && player && u->sideId == player && IsAircraft(*u) && !Actors().Contains(id))
            Actors().Insert(std::make_unique<IDRec>(id));
    };
    take(unitId);
    for (const std::uint16_t id : selection) take(id);
}

// The kind of target decides the order: any unit not friendly means intercept, else own surface
// units mean landing, else own aircraft mean refuelling. With one hostile unit and one own base
// selected, the aircraft intercept and the base is ignored.
void ChooseAircraftDestinations(std::uint16_t clickedUnitId, const std::vector<std::uint16_t>& selection)
{
    Arena* world = CurrentWorld();
    const std::uint16_t player = PlayerSide();
    std::vector<std::uint16_t> others, surface, air;
    auto sort = [&](std::uint16_t id) {
        Unit* u = FindUnit(id);
        // An id that finds no unit counts as a target to intercept. Units of a friendly side other
        // than the player's are in neither list and are ignored.
        if (!u || !world || !world->Sides().AreFriendly(u->sideId, player)) {
            if (std::find(others.begin(), others.end(), id) == others.end()) others.push_back(id);
            return;
        }
        if (u->sideId == player) SortOwn(*u, surface, air);
    };
    if (player && world) {
        if (clickedUnitId) sort(clickedUnitId);
        const bool sideKnown = FindSide(player) != nullptr;
        for (const std::uint16_t id : selection) {
            if (sideKnown) {
                sort(id);
                continue;
            }
            // Without the player's side record the unit cannot be judged: it is left out of the order.
            const Unit* u = FindUnit(id);
            ReportNonfatalError(ResourceLoader::Load(0x7B0251) + " (side " + std::to_string(u ? u->sideId.Get() : 0) + ", unit " +
                                std::to_string(id) + ")");
        }
    }
    IDRecList& dest = Destinations();
    bool interceptMode = false, landMode = false;
    if (!others.empty()) {
        Fill(dest, others);
        interceptMode = true;
    } else if (!surface.empty()) {
        Fill(dest, surface);
        landMode = true;
    } else if (!air.empty()) {
        Fill(dest, air);
        // If at least one clicked aircraft is not among the ordered ones, both mode flags stay
        // false and the event refuels from the clicked aircraft.
        const bool onlyOwn = std::all_of(air.begin(), air.end(), [](std::uint16_t id) { return Actors().Contains(id); });
        if (onlyOwn) {
            // The player clicked only the ordered aircraft: each goes home.
            dest.RemoveAll();
            for (const std::uint16_t id : IdsOf(Actors())) {
                Unit* a = FindUnit(id);
                if (!a) continue;
                std::uint16_t home = 0;
                if (a->GroupType() == 'A') {
                    const std::vector<std::uint16_t> members = a->GroupMemberIds();
                    if (members.empty()) continue;
                    // A group goes to the home of its first member.
                    if (const Unit* m = FindUnit(members.front())) home = HomeOf(*m);
                } else if (a->TypeLetter() == 'P') {
                    home = HomeOf(*a);
                } else {
                    continue;
                }
                ScheduleEvent(new AircraftActionEvent(id, home));
            }
        }
    }
    if (Actors().Count() != 0 && dest.Count() != 0) {
        // FromSelections empties both shared lists, so this path needs no clearing of its own.
        ScheduleEvent(AircraftActionEvent::FromSelections(interceptMode, landMode));
        return;
    }
    Actors().RemoveAll();
    dest.RemoveAll();
}
