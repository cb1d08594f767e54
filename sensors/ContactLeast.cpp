/*
 * Holds a sensor's report on one target as plain values and reaches the contact a side already
 * holds through a replaceable lookup function.
 */
#include "sensors/ContactLeast.h"

#include "Arena/Entities/Unit.h"

Contact::Contact(Unit& target, std::uint16_t type) : targetId(target.GetId()), detectionType(type) {}

void Contact::AddReporter(std::uint16_t unitId, std::uint32_t gameTime, std::uint32_t bits)
{
    reporters.push_back({unitId, gameTime, bits});
    lastDetected = gameTime;
}

void Contact::SetSideIdentified(std::uint16_t side)
{
    sideIdentified = side;
    sideKnown = true;
}

void Contact::SetSensorValues(std::uint32_t minimum, std::uint32_t known, std::uint32_t error, std::uint32_t maximum)
{
    minimumRange = minimum;
    rangeKnown = known;
    rangeError = error;
    maximumRange = maximum;
}

void Contact::SetSensorFlags(std::uint32_t known, std::uint32_t error)
{
    bearingKnown = known;
    bearingError = error;
}

namespace {
// The function-local static exists from its first use, so a lookup can be installed during static
// initialisation.
SideContactLookup& Lookup()
{
    static SideContactLookup lookup;
    return lookup;
}
}  // namespace

void SetSideContactLookup(SideContactLookup lookup) { Lookup() = std::move(lookup); }

Contact* FindSideContact(Unit& sensing, std::uint16_t targetId)
{
    // Calling an empty std::function throws, so null is returned until a lookup is set.
    return Lookup() ? Lookup()(sensing, targetId) : nullptr;
}
