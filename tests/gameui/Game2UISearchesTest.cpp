// Area searches, reference-point picks and the texts of map clicks and threat-zone types.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gameui/Game2UISearches.h"
#include "scenario/ReferencePoint.h"
#include "scenario/Side.h"
#include "sensors/Contact.h"
#include "tests/gameui/Game2UIWorld.h"

namespace {

using g2ui::Game2UIWorld;
using Game2UISearches = Game2UIWorld;
using testunit::TestUnit;
// One degree in map units: 0x3C000 is 245760, or 60 minutes of 4096 units each. A minute of
// latitude is a nautical mile, so 4096 units north are one mile.
constexpr std::int32_t kDeg = 0x3C000;

// The default half-width of 0x1000 is 4096 units, one minute to each side of the point. Nothing
// wraps here at the poles or the date line, so keep test points away from them.
MapRect Around(std::int32_t lat, std::int32_t lon, std::int32_t half = 0x1000)
{
    MapRect r;
    r.south = lat - half;
    r.north = lat + half;
    r.west = lon - half;
    r.east = lon + half;
    return r;
}

// The id passed in is the last one found, and 0 starts afresh. Units 10 and 11 share the spot, so
// the search gives 10, 11 and then 10 again; unit 12 lies a full degree north and must not turn
// up.
TEST_F(Game2UISearches, RepeatedClicksCycleThroughASpot)
{
    AddUnit('S', 10).location = LatLonPoint{kDeg, kDeg};
    AddUnit('S', 11).location = LatLonPoint{kDeg, kDeg};
    AddUnit('S', 12).location = LatLonPoint{2 * kDeg, kDeg};  // elsewhere
    const MapRect spot = Around(kDeg, kDeg);
    std::uint16_t id = FindUnitInRect(0, 0, 0, spot);
    std::vector<std::uint16_t> seen;
    for (int i = 0; i < 4; ++i) {
        seen.push_back(id);
        id = FindUnitInRect(id, 0, 0, spot);
    }
    EXPECT_EQ(seen, (std::vector<std::uint16_t>{10, 11, 10, 11}));
    // Backwards, 0 starts at the far end, so 11 comes first and 10 follows it.
    EXPECT_EQ(FindPrevUnitInRect(0, 0, 0, spot), 11);
    EXPECT_EQ(FindPrevUnitInRect(11, 0, 0, spot), 10);
    // No network shown and no Show All: nothing is found.
    World().SetCurrentNetworkId(0);
    EXPECT_EQ(FindUnitInRect(0, 0, 0, spot), 0);
}

TEST_F(Game2UISearches, ContactsAndTracksOfUnitsGone)
{
    // Red's units are on network 7 while network 5 is shown, so what is found at first is Blue's
    // contact and not the unit itself. The contact is given the id of its unit.
    TestUnit& red = AddUnit('S', 20, 2, 7);
    red.location = LatLonPoint{kDeg, kDeg};
    auto c = std::make_unique<Contact>(red, 1);
    c->SetId(20);
    c->location = LatLonPoint{kDeg, kDeg};
    FindNetwork(5)->AddContact(std::move(c));
    // The unit has to exist while its contact is being built; it is removed only afterwards, which
    // turns the contact into a track of something gone. The reference must not be used after that.
    TestUnit& gone = AddUnit('S', 21, 2, 7);
    auto track = std::make_unique<Contact>(gone, 1);
    track->SetId(21);
    track->location = LatLonPoint{kDeg, kDeg};
    FindNetwork(5)->AddContact(std::move(track));
    World().Units().Erase(World().Units().Find(21));
    const MapRect spot = Around(kDeg, kDeg);
    EXPECT_EQ(FindNextInRect(0, 0, 0, spot), 20);   // the contact on a live unit, in list order
    EXPECT_EQ(FindNextInRect(20, 0, 0, spot), 21);  // then the track of a unit that is gone
    // Show All sees units, never contacts.
    SetShowAllView(true);
    EXPECT_EQ(FindNextInRect(0, 0, 0, spot), 20);
    // Unit 21 has been erased, so only 20 is left to see. The search ends with 0 here and does not
    // start over as FindUnitInRect does.
    EXPECT_EQ(FindNextInRect(20, 0, 0, spot), 0);
}

TEST_F(Game2UISearches, RubberBandAddsEachOnce)
{
    // The three lie 0xA00, 0xB00 and 0xC00 units east of the centre, well inside the band's
    // half-width of 0x2000.
    for (std::uint16_t id : {10, 11, 12}) AddUnit('S', id).location = LatLonPoint{kDeg, kDeg + id * 0x100};
    AddUnit('S', 13).location = LatLonPoint{5 * kDeg, 0};
    MapRect band = Around(kDeg, kDeg, 0x2000);
    // Unit 11 is already selected and also lies in the band, so it would appear twice if the
    // selection were not checked first.
    SetSelectedUnitIds({11});
    SelectUnitsInRect(0, band);
    std::vector<std::uint16_t> ids = SelectedUnitIds();
    // Sorted because only which units are selected matters here, not their order.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::uint16_t>{10, 11, 12}));
}

// In this table, filter 0 takes single units, grouped or not, but no group. 0x100 takes groups and
// ungrouped units but no members. 0x2000 takes members of the given group, and groups other than
// the given one. The 'L' unit is refused under both filters it is tried with.
TEST_F(Game2UISearches, SelectionFilters)
{
    Group& g = AddGroup(30);
    TestUnit& member = AddUnit('S', 31);
    g.AddMember(31, nullptr);
    TestUnit& free = AddUnit('S', 32);
    TestUnit& line = AddUnit('L', 33);
    struct Case {
        const Unit* unit;
        std::uint16_t group;
        std::uint32_t filter;
        bool ok;
    } cases[] = {
        {&g, 0, 0, false},        {&member, 0, 0, true},        {&free, 0, 0, true},  {&line, 0, 0x100, false},
        {&g, 0, 0x100, true},     {&member, 0, 0x100, false},   {&free, 0, 0x100, true},
        {&member, 30, 0x2000, true}, {&member, 29, 0x2000, false}, {&g, 30, 0x2000, false}, {&g, 29, 0x2000, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Game2UI2::IsSelectableUnit(c.unit, c.group, c.filter), c.ok)
            << c.unit->GetId() << " group " << c.group << " filter " << c.filter;
}

// Both points lie on one spot. Starting from 0 gives the first, then the second, then 0 rather
// than the first again.
TEST_F(Game2UISearches, OverlappingReferencePointsStepToZero)
{
    Side& blue = *FindSide(1);
    ReferencePoint* a = blue.AddReferencePoint(LatLonPoint{kDeg, kDeg});
    ReferencePoint* b = blue.AddReferencePoint(LatLonPoint{kDeg, kDeg});
    MapRect spot = Around(kDeg, kDeg);
    // The rectangle also says whose points are searched. Around leaves this unset, and a side that
    // does not exist finds nothing.
    spot.sideId = 1;
    EXPECT_EQ(PickReferencePoint(spot, 0), a->GetId());
    EXPECT_EQ(PickReferencePoint(spot, a->GetId()), b->GetId());
    EXPECT_EQ(PickReferencePoint(spot, b->GetId()), 0);
    spot.sideId = 9;
    EXPECT_EQ(PickReferencePoint(spot, 0), 0);
}

TEST(Game2UITexts, MapPointInfoTenthsAndPositions)
{
    // 4095/4096 nm due north of the equator's origin: the tenths are true tenths.
    const std::string text = MapPointInfoText(LatLonPoint{0, 0}, LatLonPoint{4095, 0});
    // 4095/4096 is 0.9998, which rounding would print as 1.0; the tenth is cut off instead.
    EXPECT_NE(text.find("Range    : 0.9 nm\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Bearing  : 0 T\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Latitude : 0 deg, 0 min\n"), std::string::npos) << text;
    EXPECT_TRUE(text.size() <= 256);
    EXPECT_EQ(text.substr(text.size() - 16), "---------------\n");
    // Half a minute south of 10S prints as 10 deg... -1 min; exactly -60 minutes folds into the degrees.
    const std::string south = MapPointInfoText(LatLonPoint{0, 0}, LatLonPoint{-kDeg * 10 - 0x800, -0x3C000 + 0});
    // 0x800 is half of a minute's 4096 units. The minutes go down to the next whole number, so
    // -0.5 becomes -1. The longitude is exactly one degree west and must read -1 deg, 0 min, not 0
    // deg, -60 min.
    EXPECT_NE(south.find("Latitude : -10 deg, -1 min\n"), std::string::npos) << south;
    EXPECT_NE(south.find("Longitude: -1 deg, 0 min\n"), std::string::npos) << south;
}

TEST(Game2UITexts, ThreatZoneTypeNamesInOrder)
{
    EXPECT_EQ(ThreatZoneTypeText(0), "");
    // Each value has two bits set and gives two names. Later names are indented by 22 spaces, the
    // width of the heading, so that they line up.
    EXPECT_EQ(ThreatZoneTypeText(0x80000010), "Threat Zone Type(s):  Neutral Zone\n                      Surface Threat\n"
                                              "                      ");
    EXPECT_EQ(ThreatZoneTypeText(0x01000001), "Threat Zone Type(s):  General Exclusion\n                      Air Sensor\n");
    char buffer[32];
    GetCloudCoverText(buffer, 2);
    EXPECT_STREQ(buffer, "Partly Cloudy");
    GetPrecipitationText(buffer, 9);
    EXPECT_STREQ(buffer, "Heavy Snow");
    // A code outside the known range falls back to "Clear". The buffer still held "Heavy Snow", so
    // the fallback is really written.
    GetPrecipitationText(buffer, 200);
    EXPECT_STREQ(buffer, "Clear");
}

}  // namespace
