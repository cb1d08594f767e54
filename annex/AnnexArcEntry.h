#pragma once
// Equipment id with the hull arcs it covers (MountArc bits), as class records list sensors and mounts.
#include <cstdint>
#include <vector>

class ByteReader;
class ByteWriter;

/// MountArc bits of AnnexArcEntry::arcs.
enum MountArc : std::uint32_t {
    kArcStarboardBow = 0x01,
    kArcStarboardMidForward = 0x02,
    kArcStarboardMidAft = 0x04,
    kArcStarboardStern = 0x08,
    kArcPortBow = 0x10,
    kArcPortMidForward = 0x20,
    kArcPortMidAft = 0x40,
    kArcPortStern = 0x80,
};

struct AnnexArcEntry {
    std::uint16_t id = 0;
    std::uint32_t arcs = 0;
    bool operator==(const AnnexArcEntry&) const = default;
};

/// In file order. Stream form: u16 count, then per entry u16 id, u32 arcs.
using AnnexArcList = std::vector<AnnexArcEntry>;

void ReadArcList(ByteReader& r, AnnexArcList& list);
void WriteArcList(ByteWriter& w, const AnnexArcList& list);
