#pragma once
// The database editor's selection lists: every choice its forms offer, built from a code table
// (current value or mask marks the selected rows), from a whole annex list, or from the ids one
// record lists; the converters that turn an edited list back into id lists; the arc text of mounts
// and sensors; the list's text form for reports and the Previous/Next ids of the entry windows.
// Every builder returns a new list that the caller owns.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "annex/AnnexArcEntry.h"
#include "annex/AnnexFields.h"
#include "annex/AnnexInstallation.h"
#include "annex/EnumerationNames.h"
#include "common/dialog_list_member.h"

// Code tables (selected: see each).
DialogList ListFrequencyBands(std::uint32_t mask);    ///< every bit of the row's value in the mask
DialogList ListSensorTypes(std::uint32_t type);       ///< equal
DialogList ListMountArcs();                           ///< none selected
DialogList ListCommTypes(std::uint16_t type);         ///< equal as 16-bit values
DialogList ListPropulsionTypes(std::uint32_t mask);   ///< any common bit
DialogList ListWarheadKinds(std::uint32_t mask);      ///< any common bit
DialogList ListFuelTypes(std::uint32_t type);         ///< equal
DialogList ListShipTypes(std::uint32_t type);         ///< equal
DialogList ListArmourClasses(std::uint32_t armour);   ///< equal
DialogList ListAirFacilityTypes(std::uint32_t type);  ///< equal
DialogList ListAircraftSizes(std::uint16_t size);     ///< equal as 16-bit values
DialogList ListWeaponTypes(std::uint32_t type);       ///< equal
DialogList ListTargetTypes(std::uint32_t mask);       ///< any common bit
/// The first `count` rows of a flag table; a row is selected when its bit is in the mask.
DialogList BuildFlagList(std::uint32_t mask, std::span<const EnumRow> table, std::size_t count);

// Whole annex lists, ascending id.
DialogList ListAllPropulsions();
DialogList ListAllSensors();
DialogList ListAllComms();
DialogList ListAllWarheads();
DialogList ListAllInstallations();
DialogList ListAllCountries();
DialogList ListAllFacilities();  ///< id 0 selected
DialogList ListAllPlanes();      ///< display names; id 0 selected
DialogList ListAllSubs();
DialogList ListAllShips();
DialogList ListAllWeapons(std::uint16_t selectedId);
DialogList ListAllMounts();      ///< "name c<capacity>"
DialogList ListAllMagazines();
DialogList ListAllLoadouts();
DialogList ListAllWeaponRecs();  ///< "<weapon> X <count> / <max>"
DialogList ListAllFuelStorages();  ///< "<fuel type> X <capacity>"
DialogList ListFuelStorageChoices();
DialogList ListAllAirFacilities();  ///< "<type> X <capacity>", line feed, "<sizes>"

// The entries one record lists, in the record's order; ids without an entry are left out.
DialogList ListWarheadRefs(const AnnexIdList& ids);
DialogList ListPropulsionRefs(const AnnexIdList& ids);
DialogList ListSensorRefs(const AnnexIdList& ids);
DialogList ListCommRefs(const AnnexIdList& ids);
DialogList ListFuelRefs(const AnnexIdList& ids);
DialogList ListLoadoutRefs(const AnnexIdList& ids);
DialogList ListMagazineRefs(const AnnexIdList& ids);
/// Every weapon record (ascending id) that `ids` holds, selected.
DialogList ListWeaponRecRefs(const AnnexIdList& ids);
DialogList ListAirFacilityRefs(const AnnexIdList& ids);  ///< "<type> X <capacity> <sizes>"
/// Name and arc text; the state is the entry's arc mask.
DialogList ListSensorArcRefs(const AnnexArcList& arcs);
DialogList ListMountArcRefs(const AnnexArcList& arcs);
/// Facility names, each member carrying the facility's position.
DialogList ListFacilityPosRefs(const std::vector<FacilityPlacement>& placements);

/// Text of one weapon record as the lists show it ("NONE<weapon id>" when the weapon is missing).
std::string WeaponRecText(std::uint16_t weaponRecId);
/// A blank, then the named arc of the mask or its bit names each followed by " + "; 0 gives " ".
std::string DescribeArc(std::uint8_t mask);

// Converters: the members with a non-zero value, as records in ascending id order.
AnnexIdList MakeIdRecs(const DialogList& list);
AnnexArcList MakeIdArcRecs(const DialogList& list);  ///< arc = the member's state
std::vector<FacilityPlacement> MakeIdPosRecs(const DialogList& list);  ///< members with a position only

/// TAB, text, line end for every member with a value that is selected (all: every one), then
/// one more line end.
std::string WriteSelectionListText(const DialogList& list, bool all);

/// The values next to the last member holding `id` once the list is sorted by text without regard
/// to case (0 at the ends, both 0 when no member holds it). Consumes the list.
void FindEntryNeighbours(DialogList&& list, std::uint16_t id, std::uint16_t& previous, std::uint16_t& next);
