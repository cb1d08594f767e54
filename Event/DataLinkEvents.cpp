/*
 * Keeps networks, groups and unit paths in step as events come due. The handlers hold ids, not
 * pointers, and look up the units, sides and networks when they run, so whatever has vanished
 * since scheduling is skipped. A group check tries to link stray members through the replaceable
 * data-link check, a merge also rewrites queued events that name the absorbed network, and a
 * broadcast copies contacts to other networks.
 */
#include "Event/DataLinkEvents.h"

#include <algorithm>
#include <set>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/UnitContactFacts.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/DamageEffectEvents.h"
#include "Event/GameEventManager.h"
#include "MISSION/AIControl.h"
#include "Math/NavMath.h"
#include "sensors/Comm.h"
#include "sensors/DetectionAttempt.h"
#include "sensors/Network.h"
#include "sensors/NewContactEvent.h"
#include "sensors/SensorServices.h"

namespace {
// A local static is built on first use, so a check can be installed even during start-up of other
// files. An empty function selects DefaultDataLinkCheck.
DataLinkCheck& Check()
{
    static DataLinkCheck check;
    return check;
}

// Only the checking unit's first comm is tried. Without a comm, a link or a network, the target
// stays where it is, and the caller sees that from its unchanged network id.
void DefaultDataLinkCheck(Unit& checking, DetectionAttempt& a)
{
    Comm* first = checking.comms.First();
    if (!first || !first->UpdateLink(a, false)) return;
    if (Network* net = FindNetwork(checking.networkId)) ContactFacts().JoinNetwork(a.Target(), *net);
}
}  // namespace

void SetDataLinkCheck(DataLinkCheck check) { Check() = std::move(check); }

// ---- GroupCheckNetEvent (66) ----

bool GroupCheckNetEvent::HandleEvent()
{
    Arena* world = CurrentWorld();
    if (!world) return false;
    // Other checks queued for the same group are dropped, since this run covers them.
    world->Events().RemoveUnitEvents(groupId, GetType());
    Unit* group = FindUnit(groupId);
    if (!group || group->GroupType() == 0) return false;
    Unit* leader = FindUnit(group->GroupLeaderId());
    for (std::uint16_t id : group->GroupMemberIds()) {
        Unit* member = FindUnit(id);
        if (!member) {
            group->RemoveGroupMember(id);
            continue;
        }
        if (member->networkId == group->networkId) continue;
        // The leader is not checked against itself, and without a leader no link is tried; a
        // member on another network then goes straight to removal below.
        if (leader && leader != member) {
            DetectionAttempt a(*leader, *member, false);
            if (Check()) Check()(*leader, a);
            else DefaultDataLinkCheck(*leader, a);
        }
        // Compared again because the check may have moved the member. With the group on network 3
        // and a member on 5, a link to a leader on 3 brings the member to 3 and it stays;
        // otherwise it leaves the group.
        if (member->networkId != group->networkId) group->RemoveGroupMember(id);
    }
    return false;
}

void GroupCheckNetEvent::Read(ByteReader& r, const FormatVersion&)
{
    groupId = r.u16();
    time = r.u32();
}

void GroupCheckNetEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u16(groupId);
    w.u32(time);
}

// ---- MergeNetworkEvent (5) ----

bool MergeNetworkEvent::HandleEvent()
{
    Arena* world = CurrentWorld();
    // Equal ids must stop here, or the network would be merged into itself and then destroyed.
    if (!world || absorbedId == absorbingId) return false;
    Network* absorbed = world->Networks().Find(absorbedId);
    Network* absorbing = world->Networks().Find(absorbingId);
    if (!absorbed || !absorbing) return false;
    // The contents move over before the absorbed network is taken off the list; the unique_ptr
    // then frees it when the handler returns.
    absorbing->MergeFrom(*absorbed);
    world->Networks().Remove(absorbed);
    std::unique_ptr<Network> gone(absorbed);
    // Events to drop are only collected during the walk, because removing one there would break
    // the chain that Next follows. The inner block releases the queue lock before they are
    // removed.
    std::vector<GameEvent*> dropped;
    {
        ThreadSafe hold(world->Events().QueueLock());
        for (GameEvent* e = world->Events().First(); e; e = e->Next()) {
            if (e == this) continue;
            if (e->GetType() == Code(EventType::NewContact)) {
                auto* report = static_cast<NewContactEvent*>(e);
                if (report->NetworkId() == absorbedId) report->SetNetworkId(absorbingId);
            } else if (e->GetType() == Code(EventType::MergeNetwork)) {
                // If this event merges 7 into 4, a queued merge of 9 into 7 becomes 9 into 4, and
                // one of 7 into 2 is dropped because 7 is gone. A queued merge of 4 into 7 becomes
                // 4 into 4, which the equal-id test ignores.
                auto* merge = static_cast<MergeNetworkEvent*>(e);
                if (merge->absorbingId == absorbedId) merge->absorbingId = absorbingId.Get();
                else if (merge->absorbedId == absorbedId) dropped.push_back(e);
            }
        }
    }
    for (GameEvent* e : dropped) {
        world->Events().Remove(e, true);
        delete e;
    }
    return false;
}

void MergeNetworkEvent::Read(ByteReader& r, const FormatVersion&)
{
    absorbedId = r.u16();
    absorbingId = r.u16();
    time = r.u32();
}

void MergeNetworkEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u16(absorbedId);
    w.u16(absorbingId);
    w.u32(time);
}

// ---- NavigateSideEvent (68) ----

NavigateSideEvent::NavigateSideEvent() { time = SensorGameTime() + 300; }

bool NavigateSideEvent::HandleEvent()
{
    Arena* world = CurrentWorld();
    if (!world) return false;
    Side* side = world->Sides().Find(sideId);
    if (!side) return false;
    struct Entry {
        std::uint16_t mission;
        Unit* unit;
    };
    std::vector<Entry> entries;
    for (Unit* u = world->Units().First(); u; u = IDListOf<Unit>::Next(u)) {
        const std::uint16_t m = side->operations.MissionOf(u->GetId());
        if (m > OperationsManager::kNoMission) entries.push_back({m, u});
    }
    // Paths are reissued in ascending mission order; the stable sort keeps units of the same
    // mission in world order. Units without a mission were left out above.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.mission < b.mission; });
    for (const Entry& e : entries) ReissueUnitPaths(*e.unit);
    return false;
}

void NavigateSideEvent::Read(ByteReader& r, const FormatVersion&)
{
    sideId = r.u16();
    time = r.u32();
}

void NavigateSideEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u16(sideId);
    w.u32(time);
}

// ---- BroadcastNetworkEvent (83) ----

bool BroadcastNetworkEvent::HandleEvent()
{
    Arena* world = CurrentWorld();
    Unit* u = FindUnit(unitId);
    if (!world || !u) return false;
    // The widest range among the broadcast comms counts. The separate flag tells having no such
    // comm from having one with range 0.
    std::uint16_t reach = 0;
    bool any = false;
    for (const Comm* c = u->comms.First(); c; c = IDListOf<Comm>::Next(c)) {
        if (!(c->flags & Comm::kBroadcast)) continue;
        any = true;
        reach = std::max(reach, c->range.Get());
    }
    if (!any) return false;
    std::vector<std::uint16_t> receivers;
    std::set<std::uint16_t> seen;
    for (Unit* other = world->Units().First(); other; other = IDListOf<Unit>::Next(other)) {
        // A network is marked as seen only once one of its units passes every test, so a unit out
        // of range does not rule out a nearer one on the same network.
        if (other == u || other->networkId == u->networkId || seen.count(other->networkId)) continue;
        if (other->sideId != u->sideId && !SidesFriendly(other->sideId, u->sideId)) continue;
        std::int32_t range = NavMath::GreatCircleRange(u->location, other->location);
        // Ranges are held in 1/4096 of the comm range's unit. Below 60 units the flat calculation
        // replaces the great-circle one.
        if (range < 60 * 4096) {
            RangeBearing rb;
            range = NavMath::FlatRangeBearing(rb, u->location, other->location);
        }
        // The division drops the fraction, so with a reach of 20 anything short of 21 still
        // receives. Units below -20 altitude do not, though others on their network may.
        if (range / 4096 > reach || other->altitude < -20.0) continue;
        seen.insert(other->networkId);
        receivers.push_back(other->networkId);
    }
    Network* source = FindNetwork(u->networkId);
    if (!source) return false;
    for (std::uint16_t id : receivers) {
        Network* target = FindNetwork(id);
        if (!target) continue;
        source->AddMembersAsContacts(*target);
        // Each target gets its own new Contact built from the source's, so the networks share no
        // contact objects.
        for (Contact* c = source->Contacts().First(); c; c = IDListOf<Contact>::Next(c))
            target->AddContact(std::make_unique<Contact>(c));
    }
    return false;
}

bool BroadcastNetworkEvent::Describe(char* text, std::uint16_t length) const
{
    return DescribeText("Broadcast network picture", text, length);
}

// The id comes before the time, the reverse of the damage effect events, and is 16 bits wide.
void BroadcastNetworkEvent::Read(ByteReader& r, const FormatVersion&)
{
    unitId = r.u16();
    time = r.u32();
}

void BroadcastNetworkEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u16(unitId);
    w.u32(time);
}
