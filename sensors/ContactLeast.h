#pragma once
// Least form of a side's contact on a unit, as far as the detection models fill one in: the report a
// sensor makes. The contacts issue grows it (tracks, ageing, merging, stream form).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Unit;

class Contact {
public:
    /// A report on `target` by a sensor of that detection type.
    Contact(Unit& target, std::uint16_t detectionType);
    virtual ~Contact() = default;

    void AddReporter(std::uint16_t unitId, std::uint32_t gameTime, std::uint32_t bits);
    void SetFlags(std::uint32_t bits) { flags |= bits; }
    void SetCategory(std::uint32_t bits) { category |= bits; }
    void SetSideIdentified(std::uint16_t side);
    void SetBDA(std::uint32_t percent) { bda = percent; }
    void SetDamageObserved(bool damaged) { damageObserved = damaged; }
    /// Area of uncertainty and range knowledge: minimum range, range known, range error, maximum range.
    void SetSensorValues(std::uint32_t minimum, std::uint32_t rangeKnown, std::uint32_t rangeError, std::uint32_t maximum);
    void SetSensorFlags(std::uint32_t bearingKnown, std::uint32_t bearingError);

    std::uint16_t targetId = 0;
    std::uint16_t detectionType = 0;
    std::uint32_t historyBits = 0;
    std::int32_t detectionStrength = 0;
    std::uint32_t sensorBits = 0;
    std::uint32_t flags = 0;
    std::uint32_t category = 0;
    std::uint32_t changeFlags = 0;
    std::uint32_t trackBits = 0;
    std::uint8_t sizeClass = 0;
    std::uint16_t speed = 0;
    std::uint16_t course = 0;
    std::uint16_t referenceSpeed = 0;
    std::uint16_t referenceCourse = 0;
    double altitude = 0;
    std::uint16_t classId = 0;
    std::string name;
    std::uint16_t unitValue = 0;
    std::uint16_t sideIdentified = 0;
    bool sideKnown = false;
    std::uint32_t bda = 0;
    bool damageObserved = false;
    bool hasArea = true;
    std::uint16_t reportingUnit = 0;
    std::vector<std::uint16_t> emitters;
    std::uint32_t minimumRange = 0, rangeKnown = 0, rangeError = 0, maximumRange = 0;
    std::uint32_t bearingKnown = 0, bearingError = 0;
    std::uint32_t lastDetected = 0;
    struct Reporter {
        std::uint16_t unitId;
        std::uint32_t time;
        std::uint32_t bits;
    };
    std::vector<Reporter> reporters;
};

/// The contact the side network of `sensing` holds on the target, or null. The networks issue
/// installs the real lookup; until then none.
using SideContactLookup = std::function<Contact*(Unit& sensing, std::uint16_t targetId)>;
void SetSideContactLookup(SideContactLookup lookup);
Contact* FindSideContact(Unit& sensing, std::uint16_t targetId);
