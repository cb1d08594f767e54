#pragma once
// Least form of a side's data-link network: its id, member units and the two calls the world tick
// makes. The sensors subsystem grows it (contacts, merging, reports, stream form).
#include <cstdint>
#include <vector>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/Datatype.h"
#include "common/TreeListBase.h"

class Network : public TreeList<Network> {
public:
    static constexpr const char* kListTypeName = "Network";

    explicit Network(std::uint16_t id = 0);
    ~Network() override;

    /// Contact ageing over `seconds` since the last network pass (at most 255).
    virtual void Step(std::uint8_t seconds);
    /// Hands the contact changes of this tick to the network's users (phase 8).
    virtual void ProcessContactChanges();

    void AddMember(std::uint16_t unitId);
    void RemoveMember(std::uint16_t unitId);
    std::size_t MemberCount() const { return m_members.size(); }
    const std::vector<std::uint16_t>& Members() const { return m_members; }

    /// The network's change record in a replay frame: the changed-word bitmap, then the changed parts.
    /// The contact and member lists are not tracked yet: the bitmap is always empty.
    virtual void RecordChanges(ByteWriter& w);
    /// Reads what RecordChanges wrote; 0, or -1 with the reason in the reader.
    virtual int PlaybackChanges(ByteReader& r, bool forward);
    void Record(ByteWriter& w) override { RecordChanges(w); }
    int Playback(ByteReader& r, bool forward) override { return PlaybackChanges(r, forward); }

    /// Id, u16 member count, member ids.
    void Write(ByteWriter& w) const;
    void Read(ByteReader& r);

private:
    std::vector<std::uint16_t> m_members;  // unit ids
};
