/*
 * Checks the questions that planning asks of the map, the threat zones and the units: whether a
 * point or leg is legal, which threats a unit avoids by default, which listed unit is nearest and
 * where a leg meets the coast. The fixture gives each test one island and open water, and the
 * tests add the units and zones they need.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "common/IDRecList.h"
#include "navigation/Navigate.h"
#include "tests/navigation/NavFixture.h"

using namespace navtest;

namespace {
class Queries : public NavFixture {};
}  // namespace

TEST_F(Queries, PointsAndLegsByMovementType)
{
    const LatLonPoint sea = DegPoint(12, 1), land = DegPoint(10.5, 3.5), offMap = DegPoint(20, 1);
    struct Case {
        LatLonPoint p;
        std::uint32_t type;
        bool valid;
    };
    // Type 1 is legal over land as well as sea but still needs the map under it; types 2 and 4
    // need water, and an unset point fails.
    const Case cases[] = {{sea, 1, true}, {land, 1, true}, {offMap, 1, false}, {sea, 2, true},
                          {land, 2, false}, {sea, 4, true}, {land, 4, false}, {LatLonPoint(), 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type);
        EXPECT_EQ(Navigate::IsLegalPoint(c.p, c.type), c.valid);
    }
    errors.clear();
    EXPECT_FALSE(Navigate::ValidPoint(sea, 8));
    EXPECT_EQ(errors, std::vector<std::string>{"Unknown Unit Type in Navigate::ValidPoint()\n"});
    EXPECT_FALSE(Navigate::IsLegalPoint(sea, 8));  // no report
    // The zone covers 9.0 to 9.6 N and 5 to 6 E with type mask 1, so legs from (9.3, 5.5) start
    // inside it.
    AddZone(7, 9.6, 5.0, 9.0, 6.0);
    EXPECT_TRUE(Navigate::IsLegLegal(2, sea, sea, 1, 1));              // identical ends: only that end
    EXPECT_FALSE(Navigate::IsLegLegal(2, DegPoint(9.3, 5.5), DegPoint(12, 6), 1, 1));  // out of a zone
    EXPECT_TRUE(Navigate::IsLegLegal(2, DegPoint(9.3, 5.5), DegPoint(12, 6), 1, 2));   // not of the mask
    EXPECT_TRUE(Navigate::IsLegLegal(2, DegPoint(9.3, 5.5), DegPoint(12, 6), 2, 1));   // side 2 has no zones
    EXPECT_FALSE(Navigate::IsLegLegal(2, sea, DegPoint(12, 6), 9, 1));                 // no such side
    EXPECT_TRUE(Navigate::IsLegLegal(2, sea, DegPoint(12, 6), 0, 1));                  // 0: the player's side
    NavUnit& u = AddUnit(1, 12, 1);
    u.navigationFlags = 1;
    EXPECT_TRUE(Navigate::IsPointLegalForUnit(1, sea));
    EXPECT_FALSE(Navigate::IsPointLegalForUnit(1, land));
    EXPECT_FALSE(Navigate::IsLegForUnitLegal(1, DegPoint(9.3, 5.5), DegPoint(12, 6)));
    EXPECT_FALSE(Navigate::IsLegForUnitLegal(99, sea, sea));
}

TEST_F(Queries, DefaultThreatsByTypeLetter)
{
    struct Case {
        char letter, group;
        std::uint32_t mask;
        const char* error;
    };
    // With a space as the letter, the group type decides. F, W and group B give 0 without a
    // report, while a space without a group type and the unknown letter Z give 0 with one.
    const Case cases[] = {{'P', 0, 0xFFF0000F, nullptr}, {' ', 'A', 0xFFF0000F, nullptr}, {'S', 0, 0xF0000FFF, nullptr},
                          {' ', 'G', 0xF0000FFF, nullptr}, {'U', 0, 0xF00FF00F, nullptr}, {'F', 0, 0, nullptr},
                          {'W', 0, 0, nullptr},           {' ', 'B', 0, nullptr},
                          {' ', 0, 0, "Nav2Game::GetDefaultThreats: UNIT_NONE is not allowed"},
                          {'Z', 0, 0, "Nav2Game::GetDefaultThreats: unknown Unit type"}};
    std::uint16_t id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.letter << "' '" << c.group << "'");
        NavUnit& u = AddUnit(id, 12, 1, 2, 1, c.letter);
        u.groupType = c.group;
        errors.clear();
        EXPECT_EQ(Nav2Game::GetDefaultThreats(id), c.mask);
        if (c.error) EXPECT_EQ(errors, std::vector<std::string>{c.error});
        else EXPECT_TRUE(errors.empty());
        ++id;
    }
    EXPECT_EQ(Nav2Game::GetDefaultThreats(999), 0u);
}

TEST_F(Queries, NearestUnitElevationAndCoastCrossing)
{
    AddUnit(3, 12, 1);
    AddUnit(4, 12, 2);
    AddUnit(5, 12, 1);  // as near as unit 3: the earlier in the list wins
    IDRecList members;
    // Id 9 has no unit and is passed over. From 1.9 E, unit 4 is 0.1 degrees away and unit 3 is
    // 0.9.
    for (std::uint16_t id : {9, 3, 4, 5}) members.Insert(std::make_unique<IDRec>(id));
    EXPECT_EQ(Nav2Game::GetNearestUnit(members, DegPoint(12, 1.2)), 3);
    EXPECT_EQ(Nav2Game::GetNearestUnit(members, DegPoint(12, 1.9)), 4);
    EXPECT_EQ(Nav2Game::GetNearestUnit(members, LatLonPoint()), 0);
    EXPECT_EQ(Nav2Game::GetNearestUnit(IDRecList(), DegPoint(12, 1)), 0);
    EXPECT_EQ(Nav2Game::GetElevation(DegPoint(12, 1)), 10.0 * session->map->GetElevation(DegPoint(12, 1)));
    LatLonPoint x;
    // Along 10.5 N the leg meets the west coast at 3.2 E and the east coast at 3.8 E.
    EXPECT_TRUE(Nav2Game::FindLandOrIceCrossing(DegPoint(10.5, 2), DegPoint(10.5, 5), x));
    const double lon = x.longitude / 245760.0;  // the first found, not the nearest: either coast
    EXPECT_TRUE(std::abs(lon - kIslandWest) < 0.01 || std::abs(lon - kIslandEast) < 0.01) << lon;
    EXPECT_NEAR(x.latitude / 245760.0, 10.5, 0.01);
    // x still holds the crossing found above, so an invalid x shows that a failed search resets
    // it.
    EXPECT_FALSE(Nav2Game::FindLandOrIceCrossing(DegPoint(12, 1), DegPoint(12, 5), x));
    EXPECT_FALSE(x.IsValid());
}
