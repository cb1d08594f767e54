#pragma once
// Alternative start positions of one unit (the record's id is the unit's); one is drawn at game start.
#include <cstdint>

#include "common/IDListOfFileMgr.h"
#include "common/IDPosRecList.h"
#include "common/TreeListBase.h"

class StartLocRec : public TreeList<StartLocRec> {
public:
    static constexpr const char kListTypeName[] = "StartLocRec";

    StartLocRec() = default;
    explicit StartLocRec(std::uint16_t unitId) : TreeList<StartLocRec>(unitId) {}

    /// u16 unit id, then the positions: u16 count and per position u16 id, i32 latitude, i32 longitude.
    void Write(ByteWriter& w);
    bool Read(ByteReader& r);

    IDPosRecList positions;
};

template <>
struct IDListTraits<StartLocRec> : IDListDefaultTraits<StartLocRec> {
    static constexpr bool kHasFilteredRead = false;
    static constexpr std::size_t kMinRecordBytes = 4;
};

using StartLocList = IDListOfFileMgr<StartLocRec, true>;
