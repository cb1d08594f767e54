#pragma once
// One fuel tank, battery or store of endurance of a unit: its fuel kind, capacity and what is left as
// whole units plus a fraction in sub-units. The propulsion entry says how much a step burns; the unit
// draws it here.
#include <cstdint>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/Datatype.h"
#include "common/LinkedList.h"
#include "common/ListOfFileMgr.h"

class FuelStorage : public LinkedList<FuelStorage> {
public:
    static constexpr std::uint32_t kFuelKinds = 10;

    FuelStorage();
    /// From the platform database record, full; a missing record gives an empty storage of kind 0.
    explicit FuelStorage(std::uint16_t annexId);

    /// Sub-units per whole unit of a fuel kind (kind 9 counts 1 sub-unit per unit; unknown kinds 1).
    static std::uint32_t SubUnitsPerUnit(std::uint32_t kind);

    /// Draws `u` sub-units (hundredths with `hundredths`, whole units with `sameUnits`); false, and the
    /// storage emptied, when it holds too little.
    bool Consume(std::uint32_t u, bool sameUnits, bool hundredths);
    std::uint32_t TotalThousandths() const;
    void ConsumeThousandths(std::uint32_t t);

    void ResetTracking(TrackSet mask) override;

    /// Fuel kind, capacity, amount and, except in scenario files written by the editors, the fraction.
    void Write(ByteWriter& w) const;
    /// An unknown fuel kind fails the reader.
    bool Read(ByteReader& r);

    /// Start-up choice of the editor programs: their scenario files carry no fractions.
    static void SetEditorBuild(bool editor);

    std::uint32_t fuelKind = 1;
    Datatype<std::uint32_t> capacity;
    Datatype<std::uint32_t> amount;
    Datatype<std::uint32_t> fraction;
};

template <>
struct ListOfTraits<FuelStorage> : ListOfDefaultTraits<FuelStorage> {
    static constexpr std::size_t kMinRecordBytes = 12;
    static bool ReadRecord(FuelStorage& e, ByteReader& r) { return e.Read(r); }
};
