// Unit: comm links between units and the data-link networks they form: linking with another unit
// (merging networks), linking a guided weapon, leaving a network and the data-link check.
#include <vector>

#include "Arena/Entities/Unit.h"
#include "Arena/Entities/UnitSensingRules.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/DataLinkEvents.h"
#include "Event/FixNetworkEvent.h"
#include "sensors/Comm.h"
#include "sensors/DetectionAttempt.h"
#include "sensors/Network.h"

namespace {
constexpr std::uint32_t kSonobuoy = 256;
constexpr std::int32_t kFacilityRelayRange_nm = 5;

/// Link-transmitting mark (slots 82 and 84): some broadcast comm of the unit holds a link.
void UpdateLinkTransmitting(Unit& u)
{
    bool transmitting = false;
    for (const Comm* c = u.comms.First(); c && !transmitting; c = IDListOf<Comm>::Next(c))
        transmitting = (c->flags & Comm::kBroadcast) && c->linkedUnits.Count() != 0;
    if (transmitting) u.SetFlags(Unit::kFlagLinkTransmitting);
    else u.ClearFlags(Unit::kFlagLinkTransmitting);
}

/// A facility of a group that failed its own link tries through the group's lead facility nearby.
bool LinkThroughLeadFacility(Unit& self, Unit& b, std::uint16_t options)
{
    // The group must not be the target itself, and only units of the same side are relayed.
    if (self.TypeLetter() != 'F' || self.groupId == 0 || self.groupId == b.GetId() || self.sideId != b.sideId) return false;
    Network* theirs = b.networkId != 0 ? FindNetwork(b.networkId) : nullptr;
    Unit* group = FindUnit(self.groupId);
    if (!theirs || !group) return false;
    const std::uint16_t leadId = group->GroupLeaderId();
    // The relay counts only if the target's network already holds the group, as a member or among
    // its member groups.
    if (leadId == b.GetId() || !(theirs->IsMember(group->GetId()) || theirs->MemberGroups().Find(group->GetId()))) return false;
    Unit* lead = FindUnit(leadId);
    // A lead facility that fails its own link comes back here through LinkWithUnit; as leader of
    // the same group it stops at this test, which ends the recursion.
    if (!lead || lead == &self || lead->TypeLetter() != 'F') return false;
    DetectionAttempt viaLead(*lead, b, false);
    return viaLead.RangeNm() < kFacilityRelayRange_nm && lead->LinkWithUnit(viaLead, options);
}
}  // namespace

// Within one network this checks that the link still holds; between networks it makes the link
// first and then brings the two networks together. The result tells whether the units are linked
// afterwards.
bool Unit::LinkWithUnit(DetectionAttempt& at, std::uint16_t options)
{
    Unit& b = at.Target();
    const bool force = (options & 0x1) != 0;
    bool linked = false;
    if (networkId != 0 && networkId == b.networkId) {
        Comm* first = comms.First();
        // Only the link this unit joined its network through is tested. For another partner, or
        // without comms, sharing the network is enough, and UpdateLink is tried only when
        // CanCommunicate fails.
        if (b.GetId() != networkLinkUnitId || !first || first->CanCommunicate(at, force) || first->UpdateLink(at, force)) {
            linked = true;
        } else if (LinkThroughLeadFacility(*this, b, options)) {
            linked = true;
        } else {
            Network::CreateFor(*this);  // the link it joined through is gone
            // Unless forced, a new link needs this mark on both units, so setting it lets a
            // facility be linked again later.
            if (b.TypeLetter() == 'F') b.SetFlags(kFlagMutual);
        }
    } else if (((b.Flags() & kFlagMutual) && (Flags() & kFlagMutual)) || force) {
        Comm* first = comms.First();
        // No network changes hands until the comm link itself is made.
        if (first && first->UpdateLink(at, force)) {
            linked = true;
            Network* mine = networkId != 0 ? FindNetwork(networkId) : nullptr;
            Network* theirs = b.networkId != 0 ? FindNetwork(b.networkId) : nullptr;
            if (!theirs) {
                if (mine) b.JoinNetwork(mine, GetId());
            } else if (!mine) {
                JoinNetwork(theirs, b.GetId());
            } else {
                // A weapon's network gives way to the other one; otherwise the higher id does.
                // With networks 7 and 3, a unit in 7 moves to 3, while a unit in 3 has its partner
                // moved.
                const bool giveUpMine = TypeLetter() == 'W' || (b.TypeLetter() != 'W' && networkId >= b.networkId);
                Network* gone = giveUpMine ? mine : theirs;
                Network* stays = giveUpMine ? theirs : mine;
                // Built before JoinNetwork, while both networks are at hand, but raised only after
                // the unit has moved.
                auto* merge = new MergeNetworkEvent(gone->GetId(), stays->GetId());
                // The current network must not stay on the one being merged away.
                if (gone == GetCurrentNetwork()) SetCurrentNetwork(stays);
                if (giveUpMine) JoinNetwork(stays, b.GetId());
                else b.JoinNetwork(stays, GetId());
                sensing::RaiseEvent(merge);
            }
        }
    }
    UpdateLinkTransmitting(*this);
    return linked;
}

bool Unit::LinkWeapon(Unit& w)
{
    if (w.TypeLetter() != 'W') return false;
    bool linked = false;
    if ((w.Flags() & kFlagMutual) && (Flags() & kFlagMutual)) {
        Comm* first = comms.First();
        if (first && first->LinkWithUnit(*this, w)) {
            linked = true;
            // A unit without a network passes null here, though the weapon counts as linked all
            // the same.
            w.JoinNetwork(networkId != 0 ? FindNetwork(networkId) : nullptr, GetId());
        }
    }
    // Cleared whether or not the link was made, so a later LinkWithUnit with this weapon across
    // networks succeeds only if forced or marked anew.
    w.ClearFlags(kFlagMutual);
    UpdateLinkTransmitting(*this);
    return linked;
}

void Unit::LeaveNetwork()
{
    // A unit outside a network is first given one of its own and then goes through the same
    // clean-up; removed units and weapons have nothing to do.
    if (networkId == 0) {
        if (IsRemoved() || TypeLetter() == 'W') return;
        if (!Network::CreateFor(*this)) return;  // no world to hold a network
    }
    for (Comm* c = comms.First(); c; c = IDListOf<Comm>::Next(c)) {
        while (IDRec* first = c->linkedUnits.First()) {
            // Copied because the record it is read from is removed at the end of the pass.
            const std::uint16_t id = first->GetId();
            if (Unit* u = FindUnit(id)) {
                for (Comm* x = u->comms.First(); x; x = IDListOf<Comm>::Next(x)) {
                    if (!x->IsLinkedTo(GetId())) continue;
                    x->RemoveLink(GetId());
                    break;
                }
                // The partner this unit joined through keeps its network. The others hung on this
                // unit: a sonobuoy is taken out of its network and deleted, and the rest each
                // start a network of their own.
                if (id != networkLinkUnitId) {
                    if (u->TypeLetter() == 'W' && u->GetWeaponType() == kSonobuoy) {
                        u->networkId = 0;
                        u->networkLinkUnitId = 0;
                        u->ScheduleDeletion(0);
                    } else {
                        Network::CreateFor(*u);
                    }
                }
            }
            // Done even when the partner no longer exists; without it the loop would meet the same
            // first record forever.
            c->RemoveLink(id);
        }
    }
    sensing::RaiseEvent(new FixNetworkEvent(sideId));
    // A group holds no links: its place in a network follows its guide, so it leaves outright.
    if (networkLinkUnitId != 0 || GroupType() != 0) JoinNetwork(nullptr, 0);
}

// Without options the link is not forced, so units of different networks need the mutual mark on
// both sides.
void Unit::CheckDataLink(DetectionAttempt& at) { LinkWithUnit(at, 0); }
