/*
 * Saves, loads and empties the sixteen sets as one block. Write and Read walk the array in the
 * same order, so that order is part of the file format.
 */
#include "common/WorldIdSets.h"

#include <atomic>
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
            // Sets before this index stay loaded, and those after it stay empty from Clear.
            r.Fail("world id set " + std::to_string(i) + " damaged");
            return false;
        }
    }
    return true;
}

namespace {
std::atomic<WorldIdSetsSource> g_source{nullptr};
}  // namespace

void SetWorldIdSetsSource(WorldIdSetsSource source) { g_source.store(source); }

WorldIdSets& TheWorldIdSets()
{
    if (const WorldIdSetsSource source = g_source.load())
        if (WorldIdSets* own = source()) return *own;
    // Never deleted, so code running during exit can still use it.
    static WorldIdSets* sets = new WorldIdSets;  // lives until the process ends
    return *sets;
}
