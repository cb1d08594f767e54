#pragma once
// One way of arming an aircraft class ("loadout.dat").
#include <cstdint>
#include <functional>
#include <string>

#include "annex/AnnexFields.h"
#include "annex/AnnexFormat.h"

class AnnexLoadout {
public:
    void Read(ByteReader& r, const AnnexFormat& f);
    void Write(ByteWriter& w) const;
    const char* Check() const;
    /// Complete loads the host's stores can supply. heldByHost(weaponId) answers how many
    /// weapons of that class the host's virtual mounts hold. 65535 when nothing limits it.
    std::uint16_t CountAvailableLoads(const std::function<std::uint32_t(std::uint16_t weaponId)>& heldByHost) const;

    std::uint16_t id = 0;
    std::uint32_t armor = 0;
    std::uint32_t targetTypes = 0;  ///< TargetType bits the loadout is meant for
    AnnexIdList sensors;
    AnnexIdList weaponRecs;
    std::int8_t rateOfFire = 0;
    std::uint16_t capacity = 0;
    std::uint16_t readyTime_min = 0;
    std::uint32_t loadoutFlags = 0;
    std::string name;
    std::uint8_t airThreat = 0, surfaceThreat = 0, subThreat = 0, strikeThreat = 0;
    std::uint32_t dataVersion = 0;
};
