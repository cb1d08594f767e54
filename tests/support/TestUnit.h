#pragma once
// A unit class for tests until the real classes exist: any type letter, a sensor height, and the two
// noise levels a vessel keeps from old files. RegisterTestUnits makes the factory create it for the
// letters the unit classes will use.
#include <cstdint>
#include <vector>

#include "Arena/Entities/Unit.h"

namespace testunit {

class TestUnit : public Unit {
public:
    explicit TestUnit(char letter = 'S', std::uint16_t id = 0) : Unit(id, letter) {}
    double GetSensorHeight() const override { return sensorHeight; }
    void ReadInterferenceLevel(ByteReader& r) override { interference = r.u16(); }
    void ReadSelfNoiseLevel(ByteReader& r) override { selfNoise = r.u16(); }
    /// Records each offer; joins the target to this unit's network when acceptLinks is set.
    bool LinkWithUnit(Unit& target, bool force) override
    {
        linkOffers.push_back({target.GetId(), force});
        if (acceptLinks) target.networkId = networkId.Get();
        return acceptLinks;
    }

    struct LinkOffer {
        std::uint16_t target;
        bool forced;
    };
    std::vector<LinkOffer> linkOffers;
    bool acceptLinks = false;

    double sensorHeight = 0;
    std::uint16_t interference = 0;
    std::uint16_t selfNoise = 0;
};

/// Registers TestUnit for 'S', 'U', 'P', 'F' and 'W'.
void RegisterTestUnits();
/// Removes those registrations.
void UnregisterTestUnits();

/// The current form of the records: the version a session must carry to read what Write wrote.
FormatVersion CurrentFileVersion();

}  // namespace testunit
