#pragma once
// Placing new units: the map click asks for the unit's kind, optionally its country, its class (or a
// named hull) and, for aircraft, its loadout, then queues the NewUnitEvent that brings the unit into
// play at the clicked spot. The last unit made can be repeated at further clicks.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/DialogSpec.h"

class LatLonPoint;

/// A button of the unit-type choice: its text and unit-type letter.
struct UnitTypeButton {
    const char* text;
    char letter;
};
/// Land: Aircraft, Facility, Installation; sea: Aircraft, Ship (not in ice), Submarine.
std::vector<UnitTypeButton> UnitTypeButtons(bool land, bool ice);

/// The map click of the place-unit mode: the unit-type choice ("Select Unit Type") for the position.
void PlaceUnitAtPosition(std::int32_t latitude, std::int32_t longitude);
/// The map windows' place-unit clicks go to `PlaceUnitAtPosition` (the editors' start-up).
void UseEditorUnitPlacement();
/// The chain after the unit-type choice; a side above 255 is refused (the event keeps a byte).
void StartAddUnit(std::uint16_t side, char letter, const LatLonPoint& position);

/// Class lists (" ANY COUNTRY" is country 0: every record of the kind); year 0 is no limit.
DialogList BuildPlaneClassList(std::uint16_t country, std::uint16_t year);
DialogList BuildSubClassList(std::uint16_t country, std::uint16_t year);
DialogList BuildShipClassList(std::uint16_t country, std::uint16_t year);
DialogList BuildFacilityClassList(std::uint16_t country, std::uint16_t year);
DialogList BuildInstallationClassList(std::uint16_t country, std::uint16_t year);
DialogList BuildCountryList();
DialogList BuildLoadoutList(std::uint16_t planeClass);

/// The spec's choice becomes a queued NewUnitEvent (nothing for "NONE" or no choice); frees the spec.
void CreateAddedUnit(DialogSpec& spec);

struct LastAddedUnit {
    std::string name;
    char letter = 0;
    std::uint8_t side = 0;
    std::uint16_t classId = 0;
    std::uint16_t loadoutId = 0;
};
/// The unit the chain made last (empty at start).
LastAddedUnit& LastAddedUnitRecord();
/// The map click of the repeat mode: the last unit again when the position suits its kind.
void PlaceAnotherUnit(const LatLonPoint& position);
