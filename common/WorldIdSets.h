#pragma once
// The sixteen id sets saved and loaded with the world, at a fixed place of the world record.
#include <array>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/IDRecList.h"

class WorldIdSets {
public:
    static constexpr int kCount = 16;

    /// Empties all sixteen, in storage order, with their recording RemoveAll.
    void Clear();
    /// The sixteen whole lists in order.
    bool Write(ByteWriter& w);
    /// Clears all sixteen, then reads them in order; false (reason in the reader) on a damaged stream.
    bool Read(ByteReader& r);
    IDRecList& Set(int i) { return m_sets.at(static_cast<std::size_t>(i)); }

private:
    std::array<IDRecList, kCount> m_sets;
};

/// The program's sets, created on first use and kept until the process ends.
WorldIdSets& TheWorldIdSets();
