#pragma once
// A unit class for tests until the real classes exist: any type letter, a sensor height, and the two
// noise levels a vessel keeps from old files. RegisterTestUnits makes the factory create it for the
// letters the unit classes will use.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "Arena/Entities/Unit.h"
#include "annex/WeaponRec.h"
#include "sensors/DetectionAttempt.h"

namespace testunit {

class TestUnit : public Unit {
public:
    explicit TestUnit(char letter = 'S', std::uint16_t id = 0) : Unit(id, letter) {}
    double GetSensorHeight() const override { return sensorHeight; }
    void ReadInterferenceLevel(ByteReader& r) override { interference = r.u16(); }
    void ReadSelfNoiseLevel(ByteReader& r) override { selfNoise = r.u16(); }
    /// Records each offer; joins the target to this unit's network when acceptLinks is set.
    bool LinkWithUnit(DetectionAttempt& request, std::uint16_t options) override
    {
        if (!recordLinks) return Unit::LinkWithUnit(request, options);
        Unit& target = request.Target();
        linkOffers.push_back({target.GetId(), (options & 1) != 0});
        if (acceptLinks) target.networkId = networkId.Get();
        return acceptLinks;
    }

    struct LinkOffer {
        std::uint16_t target;
        bool forced;
    };
    std::vector<LinkOffer> linkOffers;
    bool acceptLinks = false;
    bool recordLinks = true;  ///< false: the unit model's own link
    std::uint16_t GetHomeUnitId() const override { return homeUnitId; }
    bool IsFacilityUsable() const override { return fixedSite; }
    bool fixedSite = false;  ///< answers like a base or a usable facility
    std::uint16_t GetLoadoutId() const override { return loadoutId; }
    bool HoldsAircraftEntry(std::uint32_t entry) const override
    {
        return std::find(aircraftEntries.begin(), aircraftEntries.end(), entry) != aircraftEntries.end();
    }
    std::uint16_t GetMaxSpeedAtAltitude(int setting, double x, bool applyPercents) override
    {
        if (maxSpeed == 0) return Unit::GetMaxSpeedAtAltitude(setting, x, applyPercents);
        return setting < 0 ? 0 : static_cast<std::uint16_t>(maxSpeed * (setting + 1) / 4);
    }
    /// Records what a group asks (answering all of it) when `recordFuel` is set.
    std::int32_t TakeFuel(std::int32_t amount, std::uint32_t kind, bool thousandths) override
    {
        if (!recordFuel) return Unit::TakeFuel(amount, kind, thousandths);
        fuelAsked.push_back(amount);
        return amount;
    }
    /// With a maximum speed set, the unit makes that speed at full throttle and any speed below it.
    std::uint16_t SetSpeed(std::uint16_t v, double x, bool refresh) override
    {
        if (maxSpeed == 0) return Unit::SetSpeed(v, x, refresh);
        speed = std::min(v, maxSpeed);
        return speed;
    }

    double sensorHeight = 0;
    std::uint16_t interference = 0;
    std::uint16_t selfNoise = 0;
    std::uint16_t homeUnitId = 0;  ///< an aircraft's home unit
    std::uint16_t loadoutId = 0;
    std::uint16_t maxSpeed = 0;    ///< 0: the unit's own propulsion decides
    bool recordFuel = false;
    std::vector<std::uint32_t> aircraftEntries;  ///< a host's aircraft entries
    std::vector<std::int32_t> fuelAsked;
};

/// Registers TestUnit for 'S', 'U', 'P', 'F' and 'W'.
void RegisterTestUnits();
/// Removes those registrations.
void UnregisterTestUnits();

/// The current form of the records: the version a session must carry to read what Write wrote.
FormatVersion CurrentFileVersion();

/// A mount entry from its id, count, reserved count, weapon, maximum, rate and load size.
inline WeaponRec MountEntry(std::uint16_t id, std::uint16_t count, std::uint16_t reserved, std::uint16_t weapon, std::uint16_t max,
                             std::int8_t rate, std::uint8_t load)
{
    WeaponRec e;
    e.id = id;
    e.count = count;
    e.reservedCount = reserved;
    e.weaponId = weapon;
    e.maxCount = max;
    e.rateOfFire = rate;
    e.loadSize = load;
    return e;
}

}  // namespace testunit
