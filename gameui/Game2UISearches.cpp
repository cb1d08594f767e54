/*
 * Finds units, contacts and reference points inside a map rectangle and writes the short texts the
 * map reports about a point. Searches walk the world's unit list from a given id, testing each
 * unit at its true position and then at its contact's, and turn to tracks without a unit only
 * after that list is done. The wrapping forms start over from the end of the list, which lets
 * repeated clicks cycle and lets a rectangle selection gather all hits. The point report keeps the
 * last click between calls and measures the next one from it.
 */
#include "gameui/Game2UISearches.h"

#include "Arena/Components/Weapon.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/Components/Weapon.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Map/Map.h"
#include "Map/MapProjection.h"
#include "Math/NavMath.h"
#include "common/LightCondition.h"
#include "gameui/Game2UIQueries.h"
#include "common/GameErrors.h"
#include "gameui/SideSelection.h"
#include "gameui/Game2UI.h"
#include "scenario/ReferencePoint.h"
#include "scenario/Side.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "uikit/GlobalUILock.h"

namespace {
// Filter bits overlap: 0x3000 includes the members bit 0x2000, and the contact filter is 0x2000
// and 0x100 together.
constexpr std::uint32_t kGroupsOpen = 0x3000, kFreeAndGroups = 0x100, kMembersOf = 0x2000, kSonobuoys = 0x200,
                        kContactFilter = 0x2100;
// Tested against a contact's detection flags. Bit 0x400 hides a contact under an ordinary filter
// but admits it under the contact filter.
constexpr std::uint16_t kStateChanged = 0x400, kSelectableStates = 0x380F;
constexpr std::uint32_t kSonobuoyWeapon = weapon::kSonobuoy;
// Sixty minutes of 4096 parts each, 245,760 units to a degree; one unit of latitude is therefore
// about 1/4096 nautical mile.
constexpr std::int32_t kDegree = 0x3C000;

Unit* Prev(Unit* u) { return static_cast<Unit*>(static_cast<TreeListBase*>(u)->Prev()); }
Contact* Prev(Contact* c) { return static_cast<Contact*>(static_cast<TreeListBase*>(c)->Prev()); }

// An id without a unit counts as ungrouped, so a track that outlived its unit can still pass the
// contact filter.
bool InNoGroup(std::uint16_t id)
{
    const Unit* u = FindUnit(id);
    return !u || u->groupId == 0;
}

// Steps 2b and 2c of a search for one unit; the id or 0.
std::uint16_t TestUnit(Unit& u, std::uint32_t filter, std::uint16_t groupId, const MapRect& rect, Network* net,
                       bool contactsToo)
{
    const std::uint16_t id = u.GetId();
    // A closed group filter refuses the unit before its contact is looked at, so a foreign unit
    // cannot slip in through its track.
    if (groupId != 0 && !(filter & kGroupsOpen) && u.groupId != groupId) return 0;
    if (id != 0 && rect.Holds(u.location) && IsInPlayerNetwork(id) && Game2UI2::IsSelectableUnit(&u, groupId, filter))
        return id;
    // A unit that failed at its true position may still be hit where the network places it. Show
    // All stops here because it deals in true positions only.
    if (ShowAllView() || !net || !contactsToo) return 0;
    const Contact* c = net->FindContact(id);
    if (c && Game2UI2::IsSelectableContact(c, filter) && rect.Holds(c->location)) return id;
    return 0;
}

// Tracks of units that no longer exist.
bool IsOrphanHit(Contact& c, std::uint32_t filter, const MapRect& rect)
{
    // Contacts whose unit exists were already tested in the unit walk, so leaving them out here
    // keeps one id from being found in both passes.
    return !FindUnit(c.GetId()) && Game2UI2::IsSelectableContact(&c, filter) && rect.Holds(c.location);
}

LatLonPoint g_previousClick;  // invalid until the first click
}  // namespace

// Bit 0x100 is tested before 0x2000 and wins when both are set. With 0x2000 and group 7, other
// groups, ungrouped units and members of 7 pass, while group 7 itself and members of group 9 do
// not. With neither bit, every unit that is not itself a group passes, whatever group it is in.
bool Game2UI2::IsSelectableUnit(const Unit* unit, std::uint16_t groupId, std::uint32_t filter)
{
    if (!unit) RaiseFatalError("Game2UI2::IsSelectableUnit: aUnit is NULL");
    Unit& u = const_cast<Unit&>(*unit);
    if (u.TypeLetter() == 'L') return false;
    const bool isGroup = u.GroupType() != 0;
    bool ok;
    if (filter & kFreeAndGroups) ok = isGroup || u.groupId == 0;
    else if (filter & kMembersOf) ok = isGroup ? u.GetId() != groupId : (u.groupId == 0 || u.groupId == groupId);
    else ok = !isGroup;
    // The weapon's own type: the contact facts' answer is a stand-in that knows no weapon types.
    if (ok && !(filter & kSonobuoys) && u.TypeLetter() == 'W')
        if (const auto* w = dynamic_cast<const Weapon*>(&u); w && w->weaponType == kSonobuoyWeapon) ok = false;
    return ok;
}

// The contact filter needs both bits, 0x2100; either bit alone falls to the ordinary rule. Under
// it, a contact with none of the listed status bits passes only if its unit is in no group.
bool Game2UI2::IsSelectableContact(const Contact* contact, std::uint32_t filter)
{
    if (!contact) RaiseFatalError("Game2UI2::IsSelectableContact: aContact is NULL");
    const std::uint16_t status = contact->detectionFlags;
    if ((filter & kContactFilter) == kContactFilter) {
        if (status & (kStateChanged | kSelectableStates)) return true;
        return InNoGroup(contact->GetId());
    }
    return !(status & kStateChanged);
}

// The selected id is tried as an own unit first and then as a contact, so one that fails as a unit
// can still be accepted through its track.
bool IsSelectedSelectable(std::uint16_t groupId, std::uint32_t filter)
{
    const std::uint16_t id = SelectedUnitId();
    if (const Unit* u = FindUnit(id); u && u->TypeLetter() != 'L' && IsInPlayerNetwork(id) &&
                                      Game2UI2::IsSelectableUnit(u, groupId, filter))
        return true;
    Network* net = GetCurrentNetwork();
    const Contact* c = net ? net->FindContact(id) : nullptr;
    return c && Game2UI2::IsSelectableContact(c, filter);
}

// The unit with afterId is itself skipped. Id 0, or an id no unit bears, starts at the head of the
// list. Without a network nothing is found unless Show All is on.
std::uint16_t FindNextInRect(std::uint16_t afterId, std::uint32_t filter, std::uint16_t groupId, const MapRect& rect)
{
    Arena* world = CurrentWorld();
    Network* net = GetCurrentNetwork();
    if (!world || (!net && !ShowAllView())) return 0;
    const bool contactsToo = groupId == 0 || (filter & kGroupsOpen);
    Unit* after = afterId ? FindUnit(afterId) : nullptr;
    for (Unit* u = after ? IDListOf<Unit>::Next(after) : world->Units().First(); u; u = IDListOf<Unit>::Next(u))
        if (const std::uint16_t id = TestUnit(*u, filter, groupId, rect, net, contactsToo)) return id;
    if (ShowAllView() || !net || !contactsToo) return 0;
    for (Contact* c = net->Contacts().First(); c; c = IDListOf<Contact>::Next(c))
        if (IsOrphanHit(*c, filter, rect)) return c->GetId();
    return 0;
}

// Mirrors FindNextInRect from the tail of both lists, with units still coming before tracks that
// have no unit.
std::uint16_t FindPrevInRect(std::uint16_t afterId, std::uint32_t filter, std::uint16_t groupId, const MapRect& rect)
{
    Arena* world = CurrentWorld();
    Network* net = GetCurrentNetwork();
    if (!world || (!net && !ShowAllView())) return 0;
    const bool contactsToo = groupId == 0;  // backwards, contacts count only without a group
    Unit* after = afterId ? FindUnit(afterId) : nullptr;
    for (Unit* u = after ? Prev(after) : world->Units().Last(); u; u = Prev(u))
        if (const std::uint16_t id = TestUnit(*u, filter, groupId, rect, net, contactsToo)) return id;
    if (ShowAllView() || !net || !contactsToo) return 0;
    for (Contact* c = net->Contacts().Last(); c; c = Prev(c))
        if (IsOrphanHit(*c, filter, rect)) return c->GetId();
    return 0;
}

// With 3, 5 and 9 in the rectangle in list order, a search after 9 wraps to 3. If afterId is the
// only hit, the second pass returns it again, so 0 means that nothing in the rectangle qualifies.
std::uint16_t FindUnitInRect(std::uint16_t afterId, std::uint32_t filter, std::uint16_t groupId, const MapRect& rect)
{
    const std::uint16_t id = FindNextInRect(afterId, filter, groupId, rect);
    return id ? id : FindNextInRect(0, filter, groupId, rect);
}

std::uint16_t FindPrevUnitInRect(std::uint16_t afterId, std::uint32_t filter, std::uint16_t groupId, const MapRect& rect)
{
    const std::uint16_t id = FindPrevInRect(afterId, filter, groupId, rect);
    return id ? id : FindPrevInRect(0, filter, groupId, rect);
}

// Hits are added to the present selection, never replacing it, and an id already selected is not
// entered twice. The list is stored once, after the walk.
void SelectUnitsInRect(std::uint32_t filter, const MapRect& rect)
{
    std::vector<std::uint16_t> ids = SelectedUnitIds();
    const std::uint16_t first = FindUnitInRect(0, filter, 0, rect);
    std::uint16_t id = first;
    // Bounded by the world's size: a list changing under the walk cannot keep it going.
    for (std::size_t steps = 0; id != 0 && steps <= 65536; ++steps) {
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
        id = FindUnitInRect(id, filter, 0, rect);
        // The search wraps, so coming back to the first hit means that the round is complete; a
        // single hit ends here at once.
        if (id == first) break;
    }
    SetSelectedUnitIds(std::move(ids));
}

// Only the side named in the rectangle is searched. The search goes on behind afterId if that
// point still lies in the rectangle, otherwise from the start. It does not wrap: after the last
// hit the answer is 0.
std::uint16_t PickReferencePoint(const MapRect& rect, std::uint16_t afterId)
{
    Side* side = FindSide(rect.sideId);
    if (!side) return 0;
    ReferencePoint* after = afterId ? side->referencePoints.Find(afterId) : nullptr;
    ReferencePoint* r = side->referencePoints.First();
    if (after && rect.Holds(after->location)) r = IDListOf<ReferencePoint>::Next(after);
    for (; r; r = IDListOf<ReferencePoint>::Next(r))
        if (rect.Holds(r->location)) return r->GetId();
    return 0;
}

namespace {
// Degrees and minutes of a coordinate: minutes floor-shifted, -60 printed as 0 with a degree less.
std::string DegreesMinutes(std::int32_t v)
{
    // Division cuts toward zero while the shift rounds down, so a negative value has negative
    // minutes: -368640 gives -1 deg, -30 min. For -1 the minutes come out as -1, and for -245759
    // as -60, which becomes -1 deg, 0 min.
    std::int32_t degrees = v / kDegree;
    std::int32_t minutes = (v % kDegree) >> 12;
    if (minutes == -60) {
        minutes = 0;
        --degrees;
    }
    return std::to_string(degrees) + " deg, " + std::to_string(minutes) + " min";
}
}  // namespace

// Range and bearing run from the first point to the second; height, coordinates, surface and light
// all describe the second.
std::string MapPointInfoText(const LatLonPoint& from, const LatLonPoint& to)
{
    RangeBearing rb;
    std::int32_t r;
    // The differences are taken in 64 bits so that they cannot overflow. Two points on either side
    // of the 180 degree meridian differ by almost 360 degrees here and so take the spherical form.
    const bool near = std::abs(static_cast<std::int64_t>(to.latitude) - from.latitude) < kDegree &&
                      std::abs(static_cast<std::int64_t>(to.longitude) - from.longitude) < kDegree;
    if (near && !NavMath::NeedsSphericalForm(from, to)) {
        r = NavMath::FlatRangeBearing(rb, from, to);
    } else {
        NavMath::SphericalRangeBearing(from, to, rb);
        r = rb.range;
    }
    r = std::max<std::int32_t>(r, 0);
    // The remainder keeps its sign, so a negative bearing is lifted by a full turn: -90 degrees
    // prints as 270.
    std::int32_t bearing = rb.bearing % (360 * kDegree);
    if (bearing < 0) bearing += 360 * kDegree;
    std::string text;
    // Tenths of a mile are tenths of the 4096 parts: 4095/4096 nm is 0.9, not 0.10.
    text += "Range    : " + std::to_string(r / 4096) + "." + std::to_string((r % 4096) * 10 / 4096) + " nm\n";
    text += "Bearing  : " + std::to_string(bearing / kDegree) + " T\n";
    const Map* map = CurrentMap();
    // Elevations count in tens of metres, so -5 prints as a depth of -50m with its sign kept.
    // Without a map the height is 0 and the point counts as water.
    const double h = map ? 10.0 * map->GetElevation(to) : 0.0;
    char height[64];
    std::snprintf(height, sizeof height, "%s%gm\n", h >= 0 ? "Altitude : " : "Depth    : ", h);
    text += height;
    text += "Latitude : " + DegreesMinutes(to.latitude) + "\n";
    text += "Longitude: " + DegreesMinutes(to.longitude) + "\n";
    text += "Point in : ";
    text += map && map->IsLand(to) ? "Land," : "Water,";
    if (map && map->IsIce(to)) text += "Ice,";
    switch (LightConditionAt(to)) {
        case LightCondition::Twilight: text += "Twilight"; break;
        case LightCondition::Daylight: text += "Day"; break;
        default: text += "Night"; break;
    }
    text += "\n---------------\n";
    return text.substr(0, 256);
}

void ResetMapPointInfo() { g_previousClick = LatLonPoint{}; }

// Clicks form a chain: the first only sets the start, the second is measured from it, the third
// from the second. A click off the map breaks the chain, and the next valid one starts afresh.
void GetMapPointInfo(const XYPoint& mapPoint)
{
    const Map* map = CurrentMap();
    LatLonPoint here;
    if (map && map->Projection()) map->Projection()->XY_to_LatLon(mapPoint, here);
    // The point can be valid only if a map and projection converted it, so the validity test must
    // stand first: it keeps a null map from being used.
    if (!here.IsValid() || !map->Contains(here)) {
        ResetMapPointInfo();
        return;
    }
    if (g_previousClick.IsValid()) {
        const std::string text = MapPointInfoText(g_previousClick, here);
        ThreadSafe guard(GlobalUILock());
        PostGameMessage(text);
    }
    g_previousClick = here;
}

// A part is named when any of its bits is set. The masks cover all 32 bits, so a mask other than 0
// names at least one. 0x0F000010 lists Surface Threat, then Air Sensor on an indented line; the
// last part ends without the indent because nothing can follow it.
std::string ThreatZoneTypeText(std::uint32_t mask)
{
    if (mask == 0) return {};
    static const struct {
        std::uint32_t bits;
        const char* name;
    } kParts[] = {{0x7000000F, "General Exclusion"}, {0x80000000, "Neutral Zone"},     {0x000000F0, "Surface Threat"},
                  {0x00000F00, "Surface Sensor"},    {0x0000F000, "Submarine Threat"}, {0x000F0000, "Subsurface Sensor"},
                  {0x00F00000, "Air Threat"},        {0x0F000000, "Air Sensor"}};
    std::string text = "Threat Zone Type(s):  ";
    for (const auto& part : kParts) {
        if (!(mask & part.bits)) continue;
        text += part.name;
        text += part.bits == 0x0F000000 ? "\n" : "\n                      ";
    }
    return text;
}

void PostThreatZoneTypeText(std::uint32_t mask)
{
    if (mask == 0) return;
    PostGameMessage(ThreatZoneTypeText(mask));
}

// The buffer must have room for 32 characters including the terminator. Any cover other than 1 to
// 3 reads Clear.
void GetCloudCoverText(char* buffer, std::uint8_t cover)
{
    if (!buffer) RaiseFatalError("Game2UI1::GetCloudCoverText: theBuffer is NULL");
    const char* text = cover == 1 ? "Scattered" : cover == 2 ? "Partly Cloudy" : cover == 3 ? "Overcast" : "Clear";
    std::snprintf(buffer, 32, "%s", text);
}

// Codes of 10 and above read Clear, which keeps the table index in range. The buffer needs 32
// characters here too, but a null one is quietly ignored.
void GetPrecipitationText(char* buffer, std::uint8_t code)
{
    static const char* const kTexts[] = {"Clear",      "Light Fog", "Fog",  "Heavy Fog",  "Light Rain",
                                         "Rain",       "Heavy Rain", "Light Snow", "Snow", "Heavy Snow"};
    if (!buffer) return;
    std::snprintf(buffer, 32, "%s", code < 10 ? kTexts[code] : kTexts[0]);
}
