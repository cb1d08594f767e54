#pragma once
// A unit's communication device (radio, data link, wire): its state, kind, range and channels.
#include <cstdint>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/TreeListBase.h"

class Comm : public TreeList<Comm> {
public:
    static constexpr const char* kListTypeName = "Comm";
    explicit Comm(std::uint16_t id = 0) : TreeList<Comm>(id) {}

    /// Id, state, type, flags, range, channels, database id.
    void Write(ByteWriter& w) const;
    void Read(ByteReader& r);

    std::uint8_t state = 3;
    std::uint16_t commType = 40;  // land line
    std::uint32_t commFlags = 0;
    std::uint16_t range = 0;
    std::uint8_t channels = 0;
    std::uint16_t databaseId = 0;
};
