#include "common/WorldIdSets.h"

#include <string>

void WorldIdSets::Clear()
{
    for (auto& set : m_sets) set.RemoveAll();
}

bool WorldIdSets::Write(ByteWriter& w)
{
    for (auto& set : m_sets)
        if (!set.Write(w)) return false;
    return true;
}

bool WorldIdSets::Read(ByteReader& r)
{
    Clear();
    for (int i = 0; i < kCount; ++i) {
        if (!m_sets[static_cast<std::size_t>(i)].Read(r)) {
            r.Fail("world id set " + std::to_string(i) + " damaged");
            return false;
        }
    }
    return true;
}

WorldIdSets& TheWorldIdSets()
{
    static WorldIdSets* sets = new WorldIdSets;  // lives until the process ends
    return *sets;
}
