#pragma once
// One data link of a side: the units that share their contacts (members, groups among them) and the
// contacts they share, one per detected unit. Reports of members arrive as events and are merged,
// contacts age every world step, are cleaned up and announced at the end of every update, and the
// whole network is saved with the world and recorded in replay frames.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/Datatype.h"
#include "common/IDListOfFileMgr.h"
#include "common/IDRecList.h"
#include "common/TreeListBase.h"
#include "sensors/Contact.h"

class Unit;

class Network : public TreeList<Network> {
public:
    static constexpr const char* kListTypeName = "Network";
    static constexpr std::uint32_t kWordContacts = 0, kWordMembers = 1, kWordGroups = 2;

    explicit Network(std::uint16_t id = 0);
    ~Network() override;

    /// The network of a unit that leaves its former network or has none: inherits the former's
    /// contacts, enters the world's list and takes the unit in. Null without a world.
    static Network* CreateFor(Unit& unit);

    /// Contact ageing over `seconds` since the last network pass (at most 255).
    virtual void Step(std::uint8_t seconds);
    /// End-of-update pass: lost contacts go, the rest are told and their change flags cleared.
    virtual void ProcessContactChanges();

    /// Takes the report: discarded (a member), merged into the held contact or inserted.
    void AddContact(std::unique_ptr<Contact> report);
    void DropContact(std::uint16_t unitId);
    void AddMember(std::uint16_t unitId);
    void RemoveMember(std::uint16_t unitId);
    /// Members added to or removed from any network by this thread so far (a session's world runs on
    /// one thread): the pairwise pass's index holds the units' networks only while this stands still.
    static std::uint64_t MembershipChanges();
    void MergeFrom(Network& other);
    Contact* FindByTrackNumber(std::uint32_t number);
    Contact* FindContact(std::uint16_t unitId) { return m_contacts.Find(unitId); }
    std::uint16_t NextContactNumber();
    void CopyContacts(IDListOfFileMgr<Contact>& list);
    void InheritFrom(Network* former);
    void AddMembersAsContacts(Network& target);
    void RecountEngagements(std::uint16_t unitId);
    void CancelEngageCounts();
    void SetDesignated(std::uint16_t unitId, const IDRecList* ids);
    void SetSelectedMembers(std::uint16_t unitId, const IDRecList* selection);
    void ReportToSide(std::uint16_t sideId);
    void RepairMembership();
    /// Takes a number out of the set of numbers in use (and the track map).
    void ReleaseTrackNumber(std::uint32_t number);
    void UseTrackNumber(std::uint32_t number) { m_trackNumbers.insert(number); }
    /// The lowest number of the reporter's reporting block not in use here, now in use; 0 when the
    /// block is full or empty.
    std::uint32_t TakeReportingTrackNumber(Unit& reporter);
    /// Takes a number out of the set only (a duplicate number given up in a merge).
    void ForgetTrackNumber(std::uint32_t number) { m_trackNumbers.erase(number); }

    bool IsMember(std::uint16_t unitId) { return m_members.Contains(unitId); }
    std::size_t MemberCount() const { return m_memberCount; }
    IDRecList& Members() { return m_members; }
    IDRecList& MemberGroups() { return m_memberGroups; }
    IDRecList& SelectedMembers() { return m_selectedMembers; }
    IDRecList& Designated() { return m_designated; }
    IDListOfFileMgr<Contact>& Contacts() { return m_contacts; }
    const std::set<std::uint32_t>& TrackNumbers() const { return m_trackNumbers; }
    std::uint16_t LastContactNumber() const { return m_lastContactNumber; }
    void SetLastContactNumber(std::uint16_t n) { m_lastContactNumber = n; }

    /// Id, contacts, members, groups, last contact number, selected members, designated contacts,
    /// u32 count and the track numbers in use.
    void Write(ByteWriter& w);
    /// With the current session's versions; false (reader failed) on damage, nothing kept.
    bool Read(ByteReader& r);
    bool Read(ByteReader& r, const ContactStreamContext& ctx);

    /// Replay frames: the changed-word bitmap, then the contacts', members' and groups' changes.
    virtual void RecordChanges(ByteWriter& w);
    virtual int PlaybackChanges(ByteReader& r, bool forward);
    void Record(ByteWriter& w) override { RecordChanges(w); }
    int Playback(ByteReader& r, bool forward) override { return PlaybackChanges(r, forward); }
    void SetChangeTracking(TrackSet mask);
    void BindTracker(TrackSet mask) override;
    void WriteClientChanges(ByteWriter& w, TrackSet mask) override;
    void ReadClientChanges(ByteReader& r) override;
    template <class Io>
    void ClientMembers(Io& io);

private:
    void ScheduleEngageCount();
    void InsertMember(std::uint16_t unitId, bool group);

    IDListOfFileMgr<Contact> m_contacts;
    Datatype<std::uint16_t> m_lastContactNumber;
    std::set<std::uint32_t> m_trackNumbers;
    // Track number -> id of the contact inserted with it: an id, so a contact removed by any path (a
    // replay step, a merge) never leaves a dangling entry behind.
    std::map<std::uint32_t, std::uint16_t> m_trackMap;
    IDRecList m_selectedMembers;
    IDRecList m_designated;
    IDRecList m_members;
    IDRecList m_memberGroups;
    Datatype<std::uint16_t> m_memberCount;
};

/// The contact the network of `sensing` holds on `targetId`, or null (the sensors' side-contact lookup).
Contact* FindNetworkContact(Unit& sensing, std::uint16_t targetId);
