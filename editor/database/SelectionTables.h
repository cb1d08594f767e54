#pragma once
// The editor's fixed vocabulary: the code tables its selection lists offer (texts as the forms show
// them, spelling included) and the flag tables its entry forms hand to BuildFlagList. Some values
// stand twice on purpose (sensor type 12, target bit 13, comm flag bit 8): both rows show selected.
#include <span>

#include "annex/EnumerationNames.h"

namespace editortables {

std::span<const EnumRow> SensorTypes();      ///< 19 rows
std::span<const EnumRow> MountArcs();        ///< 8 rows
std::span<const EnumRow> CommTypes();        ///< 39 rows
std::span<const EnumRow> PropulsionTypes();  ///< 14 rows, bits
std::span<const EnumRow> ShipTypes();        ///< 6 rows
std::span<const EnumRow> ArmourClasses();    ///< 5 rows
std::span<const EnumRow> WeaponTypes();      ///< 15 rows
std::span<const EnumRow> TargetTypes();      ///< 16 rows, bits
std::span<const EnumRow> NamedArcs();        ///< 28 rows, 21-character texts
std::span<const EnumRow> ArcBits();          ///< 8 rows, short names

// Flag tables. The facility and loadout tables have two rows but their forms pass the count 0.
std::span<const EnumRow> CommFlags();              ///< 17 rows
std::span<const EnumRow> FacilityFlags();          ///< 2 rows
std::span<const EnumRow> LoadoutFlags();           ///< 2 rows
std::span<const EnumRow> MagazineFlags();          ///< 1 row
std::span<const EnumRow> MountFlags();             ///< 1 row
std::span<const EnumRow> AircraftFlags();          ///< 35 rows; value-0 rows are headings
std::span<const EnumRow> SensorCapabilities();     ///< 12 rows
std::span<const EnumRow> SensorEmissionKinds();    ///< 8 rows
std::span<const EnumRow> ShipFlags1();             ///< 42 rows; value-0 rows are headings
std::span<const EnumRow> ShipFlags2();             ///< 3 rows
std::span<const EnumRow> SubFlags();               ///< 8 rows
std::span<const EnumRow> WeaponFlags();            ///< 24 rows

}  // namespace editortables
