#pragma once
// What lies under a map click or inside a dragged rectangle, what may be selected, and the texts of a
// clicked map point and of a threat zone's type. All through the player's view (network, Show All).
#include <cstdint>
#include <string>

#include "Math/LatLonPoint.h"
#include "Math/XYPoint.h"

class Contact;
class Unit;

/// A latitude/longitude box in 1/4096 arc-minute, both bounds inclusive, and a side where one is needed.
struct MapRect {
    std::int32_t south = 0, east = 0, north = 0, west = 0;
    std::uint16_t sideId = 0;
    bool Holds(const LatLonPoint& p) const
    {
        return p.latitude >= south && p.latitude <= north && p.longitude >= west && p.longitude <= east;
    }
};

namespace Game2UI2 {
/// Filter 0x100: free units and groups; 0x2000: group members of `groupId` and other groups; neither:
/// units that are no group. Never a sonobuoy line; a sonobuoy weapon only with 0x200.
bool IsSelectableUnit(const Unit* unit, std::uint16_t groupId, std::uint32_t filter);
/// With 0x2100: a contact with status bits 0x400 or 0x380F, or whose unit is in no group; otherwise
/// one without 0x400.
bool IsSelectableContact(const Contact* contact, std::uint32_t filter);
}  // namespace Game2UI2

/// The selected unit (in the player's network) or the current network's contact with the selected id.
bool IsSelectedSelectable(std::uint16_t groupId, std::uint32_t filter);
/// The next unit or contact inside the rectangle after `afterId` in the world's list order, then the
/// tracks of units that no longer exist; 0 when none.
std::uint16_t FindNextInRect(std::uint16_t afterId, std::uint32_t filter, std::uint16_t groupId, const MapRect& rect);
/// The same walking backwards (contacts only without a group id).
std::uint16_t FindPrevInRect(std::uint16_t afterId, std::uint32_t filter, std::uint16_t groupId, const MapRect& rect);
/// FindNextInRect, and from the start when nothing follows: repeated clicks cycle through a spot.
std::uint16_t FindUnitInRect(std::uint16_t afterId, std::uint32_t filter, std::uint16_t groupId, const MapRect& rect);
std::uint16_t FindPrevUnitInRect(std::uint16_t afterId, std::uint32_t filter, std::uint16_t groupId, const MapRect& rect);
/// Rubber band: every id FindUnitInRect cycles through joins the unit selection once.
void SelectUnitsInRect(std::uint32_t filter, const MapRect& rect);
/// The side's reference point inside the rectangle after `afterId` (no wrap-around) or, when `afterId`
/// is not inside, the first inside; 0 when none.
std::uint16_t PickReferencePoint(const MapRect& rect, std::uint16_t afterId);

/// Pairs of clicks: the first only sets the start; every later one posts range, bearing, height,
/// position and light from the click before it. A point outside the projection posts nothing and
/// clears the start.
void GetMapPointInfo(const XYPoint& mapPoint);
/// The text GetMapPointInfo posts for the leg from `from` to `to` (tests).
std::string MapPointInfoText(const LatLonPoint& from, const LatLonPoint& to);
/// Forgets the start point (a new scenario).
void ResetMapPointInfo();
/// "Threat Zone Type(s):  " and the names of the mask's parts; nothing for 0.
void PostThreatZoneTypeText(std::uint32_t typeMask);
std::string ThreatZoneTypeText(std::uint32_t typeMask);
/// Weather texts of the unit windows (a buffer of 32; null stops the program).
void GetCloudCoverText(char* buffer, std::uint8_t cover);
void GetPrecipitationText(char* buffer, std::uint8_t code);
