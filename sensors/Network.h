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

    /// Id, u16 member count, member ids.
    void Write(ByteWriter& w) const;
    void Read(ByteReader& r);

private:
    std::vector<std::uint16_t> m_members;  // unit ids
};
