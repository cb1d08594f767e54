#pragma once
// The threat-type dialog: 32 check boxes, one per zone-type bit, for the avoided-zone mask of the
// player's selected unit or for the zone being edited on the map.
#include <array>
#include <cstdint>
#include <functional>

class PathPoint;

/// Layout of the dialog: 32 check boxes.
constexpr std::uint32_t kThreatTypeDialogLayout = 19;
/// Bit of box i (the first bit of every group, groups in the order 0, 7, 1-6, then the second bit...).
extern const std::array<std::uint8_t, 32> kThreatDialogBitOrder;

std::array<bool, 32> ThreatMaskToBoxes(std::uint32_t mask);
std::uint32_t ThreatMaskFromBoxes(const std::array<bool, 32>& boxes);

/// Opens the dialog for the selected unit when it is the player's, else for the selected zone of the
/// player's side with the outline being edited (no dialog without one).
void OpenThreatTypeDialog();

/// The client build sends the dialog's changes to the server (MsgChangeUnitThreats, MsgSetThreatPoly)
/// instead of making them; the other builds install nothing.
struct ThreatDialogSender {
    std::function<void(std::uint16_t unitId, std::uint32_t mask)> changeUnitThreats;
    std::function<void(std::uint32_t mask, std::uint16_t zoneId, const PathPoint* points, std::uint16_t sideId)> setThreatPoly;
};
void SetThreatDialogSender(ThreatDialogSender sender);
