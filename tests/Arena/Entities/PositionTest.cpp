#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Arena/Entities/Position.h"
#include "Map/Map.h"
#include "Map/MapTerrain.h"
#include "support/MapTestData.h"
#include "support/TempFolder.h"
#include "support/WorldFixture.h"

namespace {

/// Land east of longitude 0 at a fixed elevation (tens of metres); the coast is the meridian.
class HalfLand : public MapTerrainSource {
public:
    explicit HalfLand(std::int16_t elevation) : m_elevation(elevation) {}
    // The meridian itself counts as land, and FindCrossing splits the longitudes at the same
    // place, so the two answers agree for a point lying exactly on the coast.
    bool IsLand(const LatLonPoint& p) const override { return p.longitude >= 0; }
    std::int16_t GetElevation(const LatLonPoint& p) const override { return IsLand(p) ? m_elevation : 0; }
    bool FindCrossing(const LatLonPoint& a, const LatLonPoint& b, int kind) const override
    {
        // Only kind 5 is answered. Two ends on the same side give no crossing, so a move that
        // stays over water leaves the terrain values alone.
        return kind == 5 && (a.longitude < 0) != (b.longitude < 0);
    }

private:
    std::int16_t m_elevation;
};

constexpr std::int32_t kNm = 4096;  // 1 nm of range or 1 arc-minute of latitude

class PositionTest : public WorldFixture {
protected:
    void WithMap(const MapTerrainSource* terrain)
    {
        MakeSession();
        session->map = std::make_unique<Map>();
        SetMapTerrainSource(terrain);
    }
    void TearDown() override
    {
        // The source is a local of the test body, which has ended by now, so the global pointer
        // has to be cleared before anything else can use it.
        SetMapTerrainSource(nullptr);
        WorldFixture::TearDown();
    }
};

TEST(Position, NewPositionIsAtOriginInBandFiveWithStaleTerrain)
{
    Q7Position p;
    EXPECT_EQ(p.location.latitude, 0);
    EXPECT_EQ(p.location.longitude, 0);
    EXPECT_EQ(p.altitude, 0.0);
    // A new position starts stale, and asking for the band is what refreshes the terrain and
    // clears the flag.
    EXPECT_EQ(p.terrainStale, 1);
    EXPECT_EQ(p.GetAltitudeBand(), 5);
    EXPECT_EQ(p.terrainStale, 0);
}

TEST(Position, BandsFollowHeightThenAbsoluteAltitude)
{
    struct Case { double h, altitude; bool land; std::uint16_t band; };
    // The limits are tested from both sides: -1201 is band 0 but -1200 is band 1, and 50000 is
    // band 11 but 50001 is band 12. The surface matters too, since a height of 50 is band 7 over
    // land and band 8 over water.
    for (const Case& c : {Case{-1201, -1201, false, 0}, Case{-1200, -1200, false, 1}, Case{-51, -51, false, 2},
                          Case{-21, -21, false, 3}, Case{-1, -1, false, 4}, Case{0, 0, false, 5},
                          Case{20, 20, true, 5}, Case{20, 20, false, 6}, Case{50, 50, true, 7}, Case{50, 50, false, 8},
                          Case{150, 2000, true, 8}, Case{7500, 7500, false, 9}, Case{20000, 20000, false, 10},
                          Case{50000, 50000, false, 11}, Case{50001, 50001, false, 12}})
        EXPECT_EQ(Q7Position::BandFor(c.h, c.altitude, c.land), c.band) << c.h << " land " << c.land;
    EXPECT_STREQ(Q7Position::BandText(7), "Nap-of-Earth");
}

TEST(Position, ClimbKeepsTerrainValuesAndDescentBelowSurfaceResetsThem)
{
    Q7Position p;
    p.SetAltitude(100);
    // A height of 60 at altitude 100 implies ground at 40. The climb of 50 carries the height
    // along to 110, while going below the surface makes it equal to the altitude.
    p.altitudeAGL = 60.0;
    p.SetAltitude(150);
    EXPECT_EQ(p.altitudeAGL, 110.0);
    p.SetAltitude(-10);
    EXPECT_EQ(p.altitudeAGL, -10.0);
}

TEST(Position, MoveTowardStopsOnANearTargetOrOvershootsByAFullStep)
{
    // At 3600 knots one second covers one nautical mile, so ten seconds make a step of 10 nm. The
    // last argument decides whether a target inside the step ends the move or is passed at full
    // step.
    const LatLonPoint target(kNm, 0);  // 1 nm north
    {
        Q7Position p;
        EXPECT_TRUE(p.MoveToward(target, 3600, 10, false));  // a 10 nm step
        EXPECT_EQ(p.location, target);
        EXPECT_EQ(p.mapPointStale, 1);
    }
    {
        Q7Position p;
        EXPECT_TRUE(p.MoveToward(target, 3600, 10, true));
        EXPECT_NEAR(p.location.latitude, 10 * kNm, 2);
        EXPECT_NEAR(p.location.longitude, 0, 2);
    }
    {
        Q7Position p;
        // The target is 20 nm away, so the step ends halfway and the result says it was not
        // reached.
        EXPECT_FALSE(p.MoveToward(LatLonPoint(20 * kNm, 0), 3600, 10, false));
        EXPECT_NEAR(p.location.latitude, 10 * kNm, 2);
    }
    for (auto [speed, seconds] : {std::pair{0, 10}, std::pair{20, 0}}) {
        Q7Position p;
        // This clears the map point's stale flag first, so the 0 checked below shows that a move
        // with no speed or no time did not touch it.
        p.UpdateProjection();
        EXPECT_FALSE(p.MoveToward(target, speed, seconds, false));
        EXPECT_EQ(p.location.latitude, 0);
        EXPECT_EQ(p.mapPointStale, 0);
    }
}

TEST_F(PositionTest, TerrainUnderThePointSetsLandAndTheBand)
{
    HalfLand land(2);  // 20 m
    WithMap(&land);
    Q7Position p;
    p.SetLocation(LatLonPoint(0, kNm));
    p.SetAltitude(70);  // 50 over the ground
    EXPECT_EQ(p.GetAltitudeBand(), 7);
    EXPECT_TRUE(p.IsOverLand());
    EXPECT_EQ(p.GetAltitudeAGL(), 50.0);
    char text[32];
    // The buffer is filled with non-zero bytes so that a missing terminator would show up in the
    // string comparison.
    std::memset(text, 'x', sizeof text);
    p.GetAltitudeBandText(text);
    EXPECT_STREQ(text, "Nap-of-Earth");

    // West of the meridian the ground is water, so height and altitude are both 50 and the band is
    // 8 instead of 7.
    p.SetLocation(LatLonPoint(0, -kNm));
    p.SetAltitude(50);
    EXPECT_EQ(p.GetAltitudeBand(), 8);
    EXPECT_FALSE(p.IsOverLand());
}

TEST_F(PositionTest, TheScenarioMapAnswersWhenNoSourceStandsIn)
{
    MakeSession();
    session->map = std::make_unique<Map>();
    TempFolder dir{"position"};
    MapTestData d(11, 5, 9, 7, 1, -5);
    // The outline is closed by repeating its first point. The first query at 10.5, 5.5 lies inside
    // it, with 170 - 120 = 50 m of height, and the later one at 9.2, 6.5 lies outside, over water.
    d.Add(MapKind::Coast, 11, 5, MapTestData::Outline({{10.8, 5.2}, {10.8, 5.8}, {10.2, 5.8}, {10.2, 5.2}, {10.8, 5.2}}));
    d.SetElevation(10.5, 5.5, 12);  // 120 m
    ASSERT_TRUE(d.Load(*session->map, dir.Dir()));
    Q7Position p;
    p.SetLocation(DegPoint(10.5, 5.5));
    p.SetAltitude(170);
    EXPECT_EQ(p.GetAltitudeBand(), 7) << "50 m over the island";
    EXPECT_EQ(p.GetAltitudeAGL(), 50.0);
    p.SetLocation(DegPoint(9.2, 6.5));
    p.SetAltitude(50);
    EXPECT_EQ(p.GetAltitudeBand(), 8);
    EXPECT_FALSE(p.IsOverLand());
}

TEST_F(PositionTest, AirborneMoveAcrossTheCoastMarksTerrainStale)
{
    HalfLand land(0);
    WithMap(&land);
    Q7Position p;
    p.SetLocation(LatLonPoint(0, -kNm / 2));
    p.SetAltitude(500);
    // The query is made for its side effect: it refreshes the terrain so that the flag starts from
    // 0.
    p.GetAltitudeAGL();
    ASSERT_EQ(p.terrainStale, 0);
    p.MoveToward(LatLonPoint(0, -kNm / 4), 3600, 1, false);  // stays over water
    EXPECT_EQ(p.terrainStale, 0);
    // From a quarter mile west, a 1 nm step ends about three quarters of a mile east, on the other
    // side of the coast.
    p.MoveToward(LatLonPoint(0, kNm), 3600, 1, false);  // crosses the meridian
    EXPECT_EQ(p.terrainStale, 1);
    p.GetAltitudeAGL();
    p.SetAltitude(-30);
    // This step crosses the coast again, back to the west, but below the surface the flag stays 0.
    p.MoveToward(LatLonPoint(0, -kNm), 3600, 1, false);  // submerged: no terrain refresh
    EXPECT_EQ(p.terrainStale, 0);
}

TEST_F(PositionTest, OldFilesReadAltitudeInTenthsAndMaskDisplayFlags)
{
    MakeSession().fileVersion = FormatVersion(3, 7, 1, 0);
    ByteWriter w;
    w.u16(3);
    w.u16(4);
    w.u16(0xFFFF);
    for (std::int32_t v : {10, 20, 30, 40}) w.i32(v);
    w.i16(30);
    w.u8(1);
    IndependentObject o;
    ByteReader r(w.Data());
    ASSERT_TRUE(o.ReadObject(r)) << r.Error();
    // The stored 30 is scaled by ten on reading.
    EXPECT_EQ(o.altitude, 300.0);
    // Of the low byte only 0x20 survives the mask, while the high byte is kept whole.
    EXPECT_EQ(o.displayFlags, 0xFF20);
    EXPECT_EQ(o.sideId, 3);
    // Both flags are set after a read, so the derived terrain and map values are worked out
    // afresh.
    EXPECT_EQ(o.terrainStale, 1);
    EXPECT_EQ(o.mapPointStale, 1);
}

TEST_F(PositionTest, RecordsWriteReadWriteEqualAndShortRecordsFail)
{
    MakeSession().fileVersion = FormatVersion(3, 10, 0, 0);
    IndependentObject a;
    a.sideId = 2;
    a.SetDisplayFlags(0x8001, true);
    a.SetLocation(LatLonPoint(123456, -654321));
    a.SetAltitude(-45.5);
    ByteWriter w1;
    a.WriteObject(w1);
    IndependentObject b;
    ByteReader r(w1.Data());
    ASSERT_TRUE(b.ReadObject(r));
    ByteWriter w2;
    b.WriteObject(w2);
    // Comparing the bytes of two writes also covers fields that the test does not name.
    EXPECT_EQ(w1.Data(), w2.Data());
    // Each proper prefix of the record has to be refused, including the empty one.
    for (std::size_t cut = 0; cut < w1.Data().size(); ++cut) {
        IndependentObject c;
        ByteReader shortR(std::string_view(w1.Data()).substr(0, cut));
        EXPECT_FALSE(c.ReadObject(shortR)) << cut;
    }
}

TEST_F(PositionTest, ChangesPlayForwardAndBackward)
{
    MakeSession();
    IndependentObject o;
    o.SetChangeTracking(1);
    o.SetLocation(LatLonPoint(1000, 2000));
    o.SetAltitude(250);
    o.SetDisplayFlags(0x20, true);
    ByteWriter w;
    o.RecordChanges(w);
    // Recording also clears the change marks, so the next record starts empty.
    EXPECT_FALSE(o.IsChanged(1));

    IndependentObject p;
    p.SetChangeTracking(1);
    ByteReader fwd(w.Data());
    EXPECT_EQ(p.PlaybackChanges(fwd, true), 0);
    EXPECT_TRUE(fwd.ok());
    EXPECT_EQ(p.location, LatLonPoint(1000, 2000));
    EXPECT_EQ(p.altitude, 250.0);
    EXPECT_EQ(p.displayFlags, 0x20);
    // The same bytes are read again from the start. They carry old and new values, so playing them
    // backward returns the object to its defaults.
    ByteReader back(w.Data());
    p.PlaybackChanges(back, false);
    EXPECT_EQ(p.location, LatLonPoint(0, 0));
    EXPECT_EQ(p.altitude, 0.0);
    EXPECT_EQ(p.displayFlags, 0);
}

}  // namespace
