#include "sensors/NetContactInfo.h"

std::int32_t NetContactInfo::GetNext(std::uint32_t* unitId, std::uint32_t* typeLetter, std::uint32_t* databaseId)
{
    if (!unitId) return 0;
    auto it = m_entries.begin();
    if (*unitId != 0) {
        it = m_entries.find(static_cast<std::uint16_t>(*unitId));
        *unitId = 0;
        // An id not in the snapshot ends the walk instead of reading past the map.
        if (it == m_entries.end()) return 0;
        ++it;
    }
    if (it == m_entries.end()) return 0;
    *unitId = it->first;
    if (typeLetter) *typeLetter = it->second.first;
    if (databaseId) *databaseId = it->second.second;
    return 1;
}
