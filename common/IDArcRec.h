#pragma once
// An id with a plain 32-bit value (record: u16 id, u32 value); nothing is change-tracked.
#include <cstdint>

#include "common/TreeListBase.h"

class IDArcRec : public TreeList<IDArcRec> {
public:
    static constexpr const char kListTypeName[] = "IDArcRec";

    IDArcRec() = default;
    IDArcRec(std::uint16_t id, std::uint32_t v) : TreeList<IDArcRec>(id), value(v) {}

    // Declared read before write, as the database records expect.
    virtual bool Read(ByteReader& r);
    virtual void Write(ByteWriter& w);

    std::uint32_t value = 0;
};
