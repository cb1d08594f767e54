/*
 * Maps names to ids and back through two maps that GetId fills together under the lock. Entries
 * are not removed, so an id keeps its name for the whole run.
 */
#include "common/StringRegistry.h"

#include <cassert>

StringRegistry& StringRegistry::Instance()
{
    // Created on first use; lives until the process ends.
    static StringRegistry* s_pInstance = new StringRegistry;
    return *s_pInstance;
}

std::uint32_t StringRegistry::GetId(const std::string& name)
{
    StringRegistry& r = Instance();
    std::lock_guard guard(r.m_lock);
    // The size is taken before the insertion: with two names known, a new one gets 3. Counting
    // from 1 leaves 0 free for FindId's "not registered".
    auto [it, added] = r.m_nameToId.try_emplace(name, static_cast<std::uint32_t>(r.m_nameToId.size() + 1));
    if (added) r.m_idToName.emplace(it->second, name);
    assert(it->second != 0 && "(id)");
    return it->second;
}

std::uint32_t StringRegistry::GetID(const char* name)
{
    // A null name shares the id of the empty name.
    return GetId(name ? std::string(name) : std::string());
}

std::uint32_t StringRegistry::FindId(const std::string& name)
{
    StringRegistry& r = Instance();
    std::lock_guard guard(r.m_lock);
    const auto it = r.m_nameToId.find(name);
    return it == r.m_nameToId.end() ? 0 : it->second;
}

bool StringRegistry::GetString(std::uint32_t id, std::string& out)
{
    StringRegistry& r = Instance();
    std::lock_guard guard(r.m_lock);
    out.clear();
    const auto it = r.m_idToName.find(id);
    if (it == r.m_idToName.end()) return false;
    out = it->second;
    return true;
}
