#pragma once
// The snapshot handed to plug-ins of which units recently detected one contact: unit id -> (type
// letter, database id). Counted: created with one reference that the receiver owns.
#include <atomic>
#include <cstdint>
#include <map>
#include <utility>

#include "Arena/Entities/UnitInfo.h"

class NetContactInfo : public INetContactInfo {
public:
    NetContactInfo() = default;
    void Add(std::uint16_t unitId, std::uint32_t typeLetter, std::uint16_t databaseId)
    {
        m_entries[unitId] = {typeLetter, databaseId};
    }

    std::uint32_t AddRef() override { return ++m_refs; }
    std::uint32_t Release() override
    {
        const std::uint32_t left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
    std::int32_t GetNext(std::uint32_t* unitId, std::uint32_t* typeLetter, std::uint32_t* databaseId) override;

private:
    ~NetContactInfo() override = default;
    std::atomic<std::uint32_t> m_refs{1};
    std::map<std::uint16_t, std::pair<std::uint32_t, std::uint16_t>> m_entries;
};
