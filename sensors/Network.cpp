/*
 * Merges reports into contacts, moves units between networks, and saves, replays and sends the
 * result. A report on a member is discarded, and a unit that becomes a member loses the contact
 * held on it. Changes gather in each contact's changeFlags until ProcessContactChanges acts on
 * them, erases dropped contacts and clears the rest, so readers of those flags must run before it.
 * Track numbers live in two places: the set of numbers in use and the map from number to contact
 * id. Changes of membership also queue events, for engagement counts or for deleting an emptied
 * network.
 */
#include "sensors/Network.h"

#include <algorithm>

#include "Arena/Arena.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/UnitContactFacts.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/DeleteNetworkEvent.h"
#include "Event/NetworkEngageCountEvent.h"
#include "sensors/ContactNotices.h"
#include "common/ClientDelta.h"

namespace {
constexpr MemberChangeTracker::TrackSet kReplay = MemberChangeTracker::kReplayChannel;
// Divisor from a unit's course to the contact's whole-number course: 22118400 / 245760 = 90.
constexpr std::int32_t kPerDegree = 245760;
}  // namespace

Network::Network(std::uint16_t id) : TreeList<Network>(id) {}

// Detaches the three lists from this network's tracker, undoing what SetChangeTracking attached,
// so that nothing is passed up to it while they are torn down.
Network::~Network()
{
    m_contacts.Tracker().SetParent(nullptr, 0, 0);
    m_members.Tracker().SetParent(nullptr, 0, 0);
    m_memberGroups.Tracker().SetParent(nullptr, 0, 0);
}

void Network::Step(std::uint8_t seconds)
{
    const Arena* world = CurrentWorld();
    const std::uint32_t now = world ? world->GameTime() : 0;
    for (Contact* c = m_contacts.First(); c; c = IDListOf<Contact>::Next(c)) c->Age(now, seconds);
}

void Network::ProcessContactChanges()
{
    for (Contact* c = m_contacts.First(); c;) {
        // Fetched first, because the contact may be erased below.
        Contact* next = IDListOf<Contact>::Next(c);
        if (c->changeFlags & Contact::kDropped) {
            // The map entry goes with the contact, so a later report bearing this number is not
            // matched to it.
            if (c->TrackNumber()) m_trackMap.erase(c->TrackNumber());
            m_contacts.Erase(c);
            c = next;
            continue;
        }
        if (c->changeFlags & Contact::kClassDetermined) {
            // Threat values are worked out again now that the class is known; the notice goes out
            // only when this is the world's current network.
            c->SetThreatValues();
            const Arena* world = CurrentWorld();
            if (world && world->CurrentNetworkId() == GetId()) ContactChanged(c->GetId());
        }
        if (c->category == 0x800 && (c->changeFlags & (Contact::kNew | Contact::kAreaCreated | Contact::kAreaRemoved |
                                                       Contact::kLocalisedNow))) {
            const Uncertain_Poly* a = c->Area();
            // A contact without an area counts as exactly placed. With one, both sides of its
            // bounding box must be under 40960; the differences are taken in 64 bits so that
            // opposite corners cannot overflow.
            bool small = !a;
            if (a) {
                const Q7Rect& box = a->GeoBox();
                small = std::llabs(std::int64_t{box.corner1.latitude} - box.corner2.latitude) < 40960 &&
                        std::llabs(std::int64_t{box.corner1.longitude} - box.corner2.longitude) < 40960;
            }
            if (small) ReportLaunchingSubmarine(c->GetId(), GetId());
        }
        // Every test above has had its look at the flags by now. From here on they collect what
        // the next update brings.
        c->changeFlags = 0;
        c->UpdateHold();
        c->hasArea = c->Area() ? 1 : 0;
        c = next;
    }
}

// Looks for a held contact by track number first and by unit id second, so a report can join a
// contact that carries another id. A merged or discarded report is destroyed on return, and the
// caller is not told which happened.
void Network::AddContact(std::unique_ptr<Contact> report)
{
    if (!report) return;
    if (m_members.Contains(report->GetId())) return;
    // Done before the lookup, so that both the merge and the insertion see current threat values.
    report->SetThreatValues();
    Contact* held = nullptr;
    if (report->TrackNumber()) held = FindByTrackNumber(report->TrackNumber());
    if (!held) held = m_contacts.Find(report->GetId());
    if (held) {
        held->Merge(*report);
        return;
    }
    // A report without a unit gets a free unit id, as the contact list is searched by id. Without
    // a world it stays 0.
    if (report->GetId() == 0) {
        if (Arena* world = CurrentWorld()) report->SetId(world->Units().NextFreeId());
    }
    report->contactNumber = NextContactNumber();
    // Assigned, not added: flags the sensor set on the report are replaced, and a fresh contact
    // counts simply as new.
    report->changeFlags = Contact::kNew;
    // Read before the move, after which `report` is empty.
    const std::uint32_t number = report->TrackNumber();
    Contact* c = m_contacts.Insert(std::move(report));
    if (c && number) m_trackMap[number] = c->GetId();
}

void Network::ReleaseTrackNumber(std::uint32_t number)
{
    m_trackNumbers.erase(number);
    m_trackMap.erase(number);
}

// Only marks the contact; ProcessContactChanges erases it later, so it can still be found and
// reported as dropped. Its track number is released at once.
void Network::DropContact(std::uint16_t unitId)
{
    Contact* c = m_contacts.Find(unitId);
    if (!c) return;
    if (c->TrackNumber()) ReleaseTrackNumber(c->TrackNumber());
    // Also marks contacts with the same id that directly follow in the list.
    for (; c && c->GetId() == unitId; c = IDListOf<Contact>::Next(c)) c->changeFlags |= Contact::kDropped;
}

std::uint32_t Network::TakeReportingTrackNumber(Unit& reporter)
{
    const std::uint32_t n = reporter.tadilInfo.FirstFreeReportingTrackID(m_trackNumbers);
    if (n != 0) m_trackNumbers.insert(n);
    return n;
}

Contact* Network::FindByTrackNumber(std::uint32_t number)
{
    const auto it = m_trackMap.find(number);
    // Null as well when the map still names a contact that has since gone.
    return it == m_trackMap.end() ? nullptr : m_contacts.Find(it->second);
}

// Tries the number after the last one given and moves on while a contact holds it: last 7, with 8
// and 9 held, gives 10. A used number of 1000 or more sends the search back to 1. The second such
// wrap ends it, so with 1 to 1000 all held the result repeats a number instead of looping forever.
std::uint16_t Network::NextContactNumber()
{
    auto used = [this](std::uint16_t n) {
        for (Contact* c = m_contacts.First(); c; c = IDListOf<Contact>::Next(c))
            if (c->contactNumber == n) return true;
        return false;
    };
    std::uint16_t candidate = static_cast<std::uint16_t>(m_lastContactNumber + 1);
    int wraps = 0;
    while (used(candidate)) {
        if (candidate < 1000) {
            ++candidate;
        } else {
            if (++wraps >= 2) break;
            candidate = 1;
        }
    }
    m_lastContactNumber = candidate;
    return candidate;
}

// Inserts new objects, so the source list keeps its own. No m_trackMap entries are made for them,
// which leaves AddContact to match them by unit id.
void Network::CopyContacts(IDListOfFileMgr<Contact>& list)
{
    for (Contact* c = list.First(); c; c = IDListOf<Contact>::Next(c)) m_contacts.Insert(std::make_unique<Contact>(c));
}

void Network::InheritFrom(Network* former)
{
    if (!former) return;
    CopyContacts(former->m_contacts);
    // Must precede the next call, whose AddContact draws new numbers: they then continue the
    // former network's series instead of starting over.
    m_lastContactNumber = former->m_lastContactNumber.Get();
    former->AddMembersAsContacts(*this);
}

// Turns this network's single units into ready-made contacts of `target`, with side, class and
// movement known. Groups, vanished units and those `target` already holds are passed over.
void Network::AddMembersAsContacts(Network& target)
{
    for (IDRec* m = m_members.First(); m; m = IDRecList::Next(m)) {
        Unit* u = FindUnit(m->GetId());
        if (!u || u->GroupType() != 0 || target.m_contacts.Contains(m->GetId())) continue;
        auto report = std::make_unique<Contact>(*u, 0);
        report->SetSideIdentified(static_cast<std::uint8_t>(u->sideId));
        std::string n = u->name;
        if (n.size() > 32) n.resize(32);
        report->name = n;
        report->classId = u->databaseId.Get();
        report->SetFlags(Contact::kSpeedKnown | Contact::kCourseKnown | Contact::kAltitudeKnown);
        report->sizeClass = ContactFacts().SizeClass(*u);
        report->speed = u->speed.Get();
        report->course = static_cast<std::uint16_t>(u->course / kPerDegree);
        const std::uint16_t id = u->GetId();
        target.AddContact(std::move(report));
        // AddContact marked it as new; clearing the flags keeps ReportToSide from announcing a
        // former partner as a discovery. Looked up again by id because the report may have been
        // discarded as a member.
        if (Contact* c = target.m_contacts.Find(id)) c->changeFlags = 0;
    }
}

void Network::ScheduleEngageCount()
{
    // A count already queued for this network is not repeated: it recounts everything anyway.
    for (GameEvent* e = FindNextEvent(nullptr, Code(EventType::NetworkEngageCount)); e;
         e = FindNextEvent(e, Code(EventType::NetworkEngageCount)))
        if (static_cast<NetworkEngageCountEvent*>(e)->NetworkId() == GetId()) return;
    ScheduleEvent(new NetworkEngageCountEvent(GetId()));
}

// Does not check for duplicates: the caller must, or m_memberCount drifts away from the list.
void Network::InsertMember(std::uint16_t unitId, bool group)
{
    if (group) m_memberGroups.Insert(std::make_unique<IDRec>(unitId));
    m_memberCount = static_cast<std::uint16_t>(m_memberCount + 1);
    m_members.Insert(std::make_unique<IDRec>(unitId));
}

namespace {
thread_local std::uint64_t g_membershipChanges = 0;
}

std::uint64_t Network::MembershipChanges() { return g_membershipChanges; }

void Network::AddMember(std::uint16_t unitId)
{
    if (m_members.Contains(unitId)) return;
    ++g_membershipChanges;
    Unit* u = FindUnit(unitId);
    // A unit that cannot be found is still taken in, as an ordinary member rather than a group.
    InsertMember(unitId, u && u->GroupType() != 0);
    // A member is not its own network's contact, so the one held gives way at once, without
    // passing through the dropped state.
    if (Contact* c = m_contacts.Find(unitId)) {
        if (c->TrackNumber()) m_trackMap.erase(c->TrackNumber());
        m_contacts.Erase(c);
    }
    // Members of type 'W' bring no track number of their own and cause no engagement count.
    if (u && u->TypeLetter() != 'W') {
        if (const unsigned own = u->tadilInfo.GetOwnTrackID().Get()) m_trackNumbers.insert(own);
        ScheduleEngageCount();
    }
}

// Leaves the unit's networkId alone; that is for the caller to change. The steps after the first
// block run even when the unit was not a member.
void Network::RemoveMember(std::uint16_t unitId)
{
    if (IDRec* r = m_members.Find(unitId)) {
        ++g_membershipChanges;
        m_memberCount = static_cast<std::uint16_t>(m_memberCount - 1);
        m_members.Erase(r);
        if (IDRec* g = m_memberGroups.Find(unitId)) m_memberGroups.Erase(g);
    }
    if (m_members.Count() != 0) {
        if (Unit* u = FindUnit(unitId)) {
            if (const unsigned own = u->tadilInfo.GetOwnTrackID().Get()) m_trackNumbers.erase(own);
            if (u->TypeLetter() != 'W') ScheduleEngageCount();
        }
    } else {
        // The last member has gone. The network is removed by an event rather than here, since
        // this object is still in use by its caller.
        ScheduleEvent(new DeleteNetworkEvent(GetId()));
    }
}

Network* Network::CreateFor(Unit& u)
{
    Arena* world = CurrentWorld();
    if (!world) return nullptr;
    Network* former = u.networkId != 0 ? world->Networks().Find(u.networkId) : nullptr;
    // The network takes the unit's own id when no network has it, otherwise the next free one.
    std::uint16_t id = u.GetId();
    if (world->Networks().Contains(id)) id = world->Networks().NextFreeId();
    auto made = std::make_unique<Network>(id);
    made->InheritFrom(former);
    Network* n = world->Networks().Insert(std::move(made));
    if (!n) return nullptr;
    SideWindowChanged();
    ContactFacts().JoinNetwork(u, *n);
    // With the unit joined to the new network, the former one gets its members as contacts and so
    // keeps track of who left. AddContact discards any that the former still lists as members.
    if (former) n->AddMembersAsContacts(*former);
    return n;
}

// Takes over contacts first, then members, then selections. The other network is left with its
// member list, and disposing of it is up to the caller.
void Network::MergeFrom(Network& o)
{
    o.m_trackMap.clear();  // its contacts move here (or are merged and deleted)
    while (Contact* c = o.m_contacts.First()) {
        // Remove gives the contact up without deleting it, so ownership can pass to the
        // unique_ptr. The loop ends because the first entry leaves each time.
        o.m_contacts.Remove(c);
        AddContact(std::unique_ptr<Contact>(c));
    }
    for (IDRec* m = o.m_members.First(); m; m = IDRecList::Next(m)) {
        AddMember(m->GetId());
        if (Unit* u = FindUnit(m->GetId())) u->networkId = GetId();
    }
    // Contacts taken over above may concern units that are now members; any still held are marked
    // as dropped.
    for (IDRec* m = m_members.First(); m; m = IDRecList::Next(m)) DropContact(m->GetId());
    // Runs after the members have moved, because a selected id must be a member here and a
    // designated id must not be.
    for (IDRec* s = o.m_selectedMembers.First(); s; s = IDRecList::Next(s))
        if (m_members.Contains(s->GetId()) && !m_selectedMembers.Contains(s->GetId()))
            m_selectedMembers.Insert(std::make_unique<IDRec>(s->GetId()));
    for (IDRec* d = o.m_designated.First(); d; d = IDRecList::Next(d))
        if (!m_members.Contains(d->GetId()) && !m_designated.Contains(d->GetId()))
            m_designated.Insert(std::make_unique<IDRec>(d->GetId()));
    ScheduleEvent(new NetworkEngageCountEvent(GetId()));
}

void Network::RecountEngagements(std::uint16_t unitId)
{
    Contact* c = m_contacts.Find(unitId);
    if (!c) return;
    // Reset before the walk, which builds the values up again member by member; missionTargeted is
    // set as soon as one member's mission targets the contact.
    c->engaged = 0;
    c->engagementTallyA = 0;
    c->engagementTallyB = 0;
    c->engagementTallyC = 0;
    c->missionTargeted = 0;
    for (IDRec* m = m_members.First(); m; m = IDRecList::Next(m)) {
        Unit* u = FindUnit(m->GetId());
        if (!u) continue;
        ContactFacts().TallyAttacksOn(*u, *c);
        if (ContactFacts().MissionTargets(*u, *c)) c->missionTargeted = 1;
    }
}

// Does the queued work at once: removes this network's pending count events and recounts every
// contact directly. With no members it leaves the events in place.
void Network::CancelEngageCounts()
{
    if (m_members.Count() == 0) return;
    for (GameEvent* e = FindNextEvent(nullptr, Code(EventType::NetworkEngageCount)); e;) {
        GameEvent* next = FindNextEvent(e, Code(EventType::NetworkEngageCount));
        if (static_cast<NetworkEngageCountEvent*>(e)->NetworkId() == GetId()) {
            CancelEvent(e);
            // Cancelling takes the event off the queue but leaves the object to be deleted here,
            // which is why `next` was fetched first.
            delete e;
        }
        e = next;
    }
    for (Contact* c = m_contacts.First(); c; c = IDListOf<Contact>::Next(c)) RecountEngagements(c->GetId());
}

void Network::SetDesignated(std::uint16_t unitId, const IDRecList* ids)
{
    // With no member selected, the earlier designation stays as it was.
    if (m_selectedMembers.Count() == 0) return;
    m_designated.RemoveAll();
    if (m_contacts.Contains(unitId)) m_designated.Insert(std::make_unique<IDRec>(unitId));
    if (!ids) return;
    for (IDRec* r = ids->First(); r; r = IDRecList::Next(r))
        if (m_contacts.Contains(r->GetId()) && !m_designated.Contains(r->GetId()))
            m_designated.Insert(std::make_unique<IDRec>(r->GetId()));
}

void Network::SetSelectedMembers(std::uint16_t unitId, const IDRecList* selection)
{
    Side* side = GetCurrentSide();
    if (!side) return;
    m_selectedMembers.RemoveAll();
    // The unit named directly needs only to be a member; those from the list below must also be
    // weapons or have a mission.
    if (m_members.Contains(unitId)) m_selectedMembers.Insert(std::make_unique<IDRec>(unitId));
    if (!selection) return;
    for (IDRec* r = selection->First(); r; r = IDRecList::Next(r)) {
        const std::uint16_t id = r->GetId();
        if (!m_members.Contains(id) || m_selectedMembers.Contains(id)) continue;
        Unit* u = FindUnit(id);
        const bool weapon = u && u->TypeLetter() == 'W';
        if (weapon || side->operations.MissionOf(id) != 0) m_selectedMembers.Insert(std::make_unique<IDRec>(id));
    }
}

// First settles units that name this network but are missing from its members, following the unit
// they are linked to: into this network, over to the linked unit's network, or into a new one.
// Then it cleans the member list itself.
void Network::RepairMembership()
{
    Arena* world = CurrentWorld();
    if (!world) return;
    for (Unit* u = world->Units().First(); u; u = IDListOf<Unit>::Next(u)) {
        if (u->networkId != GetId() || m_members.Contains(u->GetId())) continue;
        const std::uint16_t anchor = u->networkLinkUnitId;
        Unit* a = anchor ? FindUnit(anchor) : nullptr;
        if (a && m_members.Contains(anchor)) {
            AddMember(u->GetId());
        } else if (a) {
            u->networkId = a->networkId.Get();
            // Only a network with a lower id is repaired in turn, so ids fall with every nested
            // call and the recursion ends. From network 9, a move to 4 is followed up and a move
            // to 12 is not.
            if (u->networkId < GetId())
                if (Network* other = world->Networks().Find(u->networkId)) other->RepairMembership();
        } else {
            CreateFor(*u);
        }
    }
    std::uint16_t firstFree = 0;
    for (IDRec* m = m_members.First(); m;) {
        IDRec* next = IDRecList::Next(m);
        Unit* u = FindUnit(m->GetId());
        if (!u) {
            RemoveMember(m->GetId());
        } else if (u->networkLinkUnitId == 0) {
            // The first member without a link becomes the anchor for the others: with 5, 8 and 11
            // unlinked, 5 stays so and 8 and 11 are linked to 5.
            if (firstFree == 0) firstFree = u->GetId();
            else u->networkLinkUnitId = firstFree;
        }
        m = next;
    }
}

// The order must match Read. The member count and the track map are left out; Read derives the
// first and empties the second.
void Network::Write(ByteWriter& w)
{
    w.u16(GetId());
    m_contacts.Write(w);
    m_members.Write(w);
    m_memberGroups.Write(w);
    w.u16(m_lastContactNumber);
    m_selectedMembers.Write(w);
    m_designated.Write(w);
    w.u32(static_cast<std::uint32_t>(m_trackNumbers.size()));
    for (const std::uint32_t n : m_trackNumbers) w.u32(n);
}

bool Network::Read(ByteReader& r) { return Read(r, ContactStreamContext::FromSession()); }

bool Network::Read(ByteReader& r, const ContactStreamContext& ctx)
{
    const std::uint16_t id = r.u16();
    if (!r.ok()) return false;
    SetId(id);
    // The contacts with the versions given, not the session's.
    const std::uint16_t n = r.u16();
    // Checked before the loop, so that a damaged count fails here instead of running through the
    // data.
    if (!r.CheckCount(n, IDListTraits<Contact>::kMinRecordBytes, "network contacts")) return false;
    for (std::uint16_t i = 0; i < n; ++i) {
        auto c = Contact::ReadNew(r, ctx);
        if (!c) return false;
        m_contacts.Insert(std::move(c));
    }
    if (!m_members.Read(r)) return false;
    m_memberCount.SetRaw(static_cast<std::uint16_t>(m_members.Count()));
    if (!m_memberGroups.Read(r)) return false;
    m_lastContactNumber.SetRaw(r.u16());
    if (!r.ok() || !m_selectedMembers.Read(r) || !m_designated.Read(r)) return false;
    // Older files carry no track numbers, so nothing is read for them.
    if (ctx.file >= FormatVersion(3, 10, 0, 5)) {
        const std::uint32_t count = r.u32();
        if (!r.CheckCount(count, 4, "network track numbers")) return false;
        for (std::uint32_t i = 0; i < count; ++i) m_trackNumbers.insert(r.u32());
    }
    // Starts empty, so contacts just loaded are matched by unit id until new ones are inserted
    // with a number.
    m_trackMap.clear();
    return r.ok();
}

void Network::SetChangeTracking(TrackSet mask)
{
    // One word per list, sized before the lists are attached to their words.
    m_tracker.Reset(3);
    m_tracker.Clear(mask);
    AttachList(m_contacts, m_tracker, mask, kWordContacts);
    AttachList(m_members, m_tracker, mask, kWordMembers);
    AttachList(m_memberGroups, m_tracker, mask, kWordGroups);
}

void Network::BindTracker(TrackSet mask)
{
    TreeListBase::BindTracker(mask);
    SetChangeTracking(mask);
}

void Network::RecordChanges(ByteWriter& w)
{
    // The bitmap goes first because it tells PlaybackChanges which lists follow, in this same
    // order.
    m_tracker.WriteChangedBits(w, kReplay);
    if (m_tracker.IsMemberChanged(kReplay, kWordContacts)) m_contacts.Record(w);
    if (m_tracker.IsMemberChanged(kReplay, kWordMembers)) m_members.Record(w);
    if (m_tracker.IsMemberChanged(kReplay, kWordGroups)) m_memberGroups.Record(w);
    // Clears the replay channel only; changes still waiting for clients are kept.
    m_tracker.Clear(kReplay);
}

int Network::PlaybackChanges(ByteReader& r, bool forward)
{
    if (m_tracker.WordCount() < 3) m_tracker.Reset(3);
    if (!m_tracker.ReadChangedBits(r)) return 0;
    // After one list fails the rest are skipped, as the reader no longer stands at the start of a
    // list.
    bool ok = true;
    if (m_tracker.IsReceived(kWordContacts)) ok = m_contacts.Playback(r, forward);
    if (ok && m_tracker.IsReceived(kWordMembers)) ok = m_members.Playback(r, forward);
    if (ok && m_tracker.IsReceived(kWordGroups)) ok = m_memberGroups.Playback(r, forward);
    // The count is not in the frame, so it is taken from the list as replayed.
    if (ok) m_memberCount.SetRaw(static_cast<std::uint16_t>(m_members.Count()));
    m_tracker.Clear(kReplay);
    return ok && r.ok() ? 0 : -1;
}

Contact* FindNetworkContact(Unit& sensing, std::uint16_t targetId)
{
    Network* n = FindNetwork(sensing.networkId);
    return n ? n->FindContact(targetId) : nullptr;
}

// ---- per-client change write ----

template <class Io>
void Network::ClientMembers(Io& io)
{
    // Writer and reader both run through this one sequence, so their order cannot differ.
    io.List(kWordContacts, m_contacts);
    io.List(kWordMembers, m_members);
    io.List(kWordGroups, m_memberGroups);
}

void Network::WriteClientChanges(ByteWriter& w, TrackSet mask)
{
    ClientDeltaWriter io(w, m_tracker, mask);
    io.Bitmap();
    ClientMembers(io);
    // Cleared only after the lists are written, since the changed bits decide what goes out.
    io.Clear();
}

void Network::ReadClientChanges(ByteReader& r)
{
    ClientDeltaReader io(r, m_tracker);
    if (!io.Bitmap()) return;
    ClientMembers(io);
}
