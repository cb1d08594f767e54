/*
 * Tests the polygons that mark an uncertain position: circles around a point and sectors seen from
 * an observer. It covers how they are built, how they grow and change colour, where a segment
 * crosses their edges, and how they are written and read back. The fixture adds a map to the
 * session, with its projection centred on the same point the shapes use. Vertex lists are closed,
 * so the last vertex repeats the first and is included in the counts.
 */
#include <gtest/gtest.h>

#include "Arena/Arena.h"
#include "Map/Map.h"
#include "Map/Uncertain_Poly.h"
#include "Math/NavMath.h"
#include "support/HexBytes.h"
#include "support/WorldFixture.h"

namespace {
constexpr std::int32_t kDeg = 245760;

class UncertainPolyTest : public WorldFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first and the session must exist before a map can be stored in
        // it.
        WorldFixture::SetUp();
        MakeSession();
        session->map = std::make_unique<Map>();
        session->map->SetProjection(Map::CreateProjection(1, LatLonPoint(10 * kDeg, 20 * kDeg)));
    }
    const LatLonPoint centre{10 * kDeg, 20 * kDeg};
};

std::int32_t Range(const LatLonPoint& a, const LatLonPoint& b)
{
    RangeBearing rb;
    NavMath::FlatRangeBearingTo(b, a, rb);
    return rb.range;
}

TEST_F(UncertainPolyTest, CircleIsRaisedToItsLeastRadius)
{
    auto c = Uncertain_Poly::Circle(100, centre);
    ASSERT_EQ(c->Count(), 25);
    EXPECT_EQ(c->GeoVertex(24), c->GeoVertex(0));
    EXPECT_EQ(c->Centre(), centre);
    // A radius of 100 is too small and is raised to about 409 units, a tenth of 4096.
    EXPECT_NEAR(Range(centre, c->GeoVertex(0)), 409, 2);
    EXPECT_EQ(c->Colour(), 43);
    EXPECT_FALSE(c->IsInvalid());
}

TEST_F(UncertainPolyTest, SectorVertexCountsAndRangeBand)
{
    // The contact is half a degree north of the observer, 122880 units of latitude or 30 x 4096,
    // well between the two range limits.
    const LatLonPoint contact(static_cast<std::int32_t>(10.5 * kDeg), 20 * kDeg);
    auto withNear = Uncertain_Poly::Sector(45 * kDeg, -1, 4096, 60 * 4096, centre, contact);
    EXPECT_EQ(withNear->Count(), 20);
    EXPECT_EQ(withNear->GeoVertex(19), withNear->GeoVertex(0));
    // With a minimum range of 0 the near side shrinks to the observer's own position, which saves
    // one vertex.
    auto fromA = Uncertain_Poly::Sector(45 * kDeg, -1, 0, 60 * 4096, centre, contact);
    EXPECT_EQ(fromA->Count(), 19);
    EXPECT_EQ(fromA->GeoVertex(0), centre) << "the first vertex is the observer";
    // Range error -1: the near and far corners lie at the stretched minimum and maximum (bearing north:
    // no stretch).
    EXPECT_NEAR(Range(centre, withNear->GeoVertex(0)), 4096, 8);
    EXPECT_NEAR(Range(centre, withNear->GeoVertex(9)), 60 * 4096, 60);
    EXPECT_TRUE(withNear->Contains(contact));
    // A range error narrows the band around the contact.
    auto band = Uncertain_Poly::Sector(5 * kDeg, 2 * 4096, 4096, 60 * 4096, centre, contact);
    EXPECT_TRUE(band->Contains(contact));
    // This point is only 0.1 degree out, 6 x 4096 units. It lies within the overall limits but far
    // short of the band around the contact.
    EXPECT_FALSE(band->Contains(LatLonPoint(static_cast<std::int32_t>(10.1 * kDeg), 20 * kDeg)));
}

TEST_F(UncertainPolyTest, GrowthStepsColourAndSize)
{
    auto c = Uncertain_Poly::Circle(4096, centre);
    // Each growth moves the colour up by one from 43 until it stops at 46, while the size keeps
    // increasing.
    const std::int16_t expected[] = {44, 45, 46, 46};
    std::int32_t last = Range(centre, c->GeoVertex(0));
    for (std::int16_t colour : expected) {
        c->Grow(4096);
        EXPECT_EQ(c->Colour(), colour);
        const std::int32_t now = Range(c->Centre(), c->GeoVertex(0));
        EXPECT_NEAR(now - last, 4096, 300);
        last = now;
        EXPECT_EQ(c->GeoVertex(c->Count() - 1), c->GeoVertex(0));
    }
    // With no extent there is no direction to grow in, so both position and colour stay as they
    // were.
    const LatLonPoint same[] = {centre, centre, centre};
    Uncertain_Poly point(same, 3);
    EXPECT_TRUE(point.IsInvalid());
    point.Grow(4096);
    EXPECT_EQ(point.GeoVertex(0), centre) << "an area whose vertices coincide never grows";
    EXPECT_EQ(point.Colour(), 43);
}

TEST_F(UncertainPolyTest, NearestCrossingSkipsTheStartAndTheGivenEdge)
{
    // Points are latitude first. Edge 0 runs from vertex 0 to vertex 1 along the south side, which
    // makes the east side edge 1.
    const LatLonPoint square[] = {{0, 0}, {0, 4 * kDeg}, {4 * kDeg, 4 * kDeg}, {4 * kDeg, 0}, {0, 0}};
    Uncertain_Poly p(square, 5);
    const LatLonPoint a(2 * kDeg, 0), b(2 * kDeg, 8 * kDeg);  // starts on the west edge, leaves through the east
    std::uint16_t edge = 0xFFFF;
    LatLonPoint hit;
    p.FindNearestCrossing(edge, hit, a, b);
    ASSERT_TRUE(hit.IsValid());
    EXPECT_EQ(hit.longitude, 4 * kDeg) << "the crossing at A itself does not count";
    EXPECT_EQ(edge, 1);
    // The edge number is both input and output: on entry it names an edge to ignore, on return the
    // edge that was hit. With the east side ignored nothing is left, so the point is invalid and
    // the edge is 0xFFFF.
    edge = 1;
    p.FindNearestCrossing(edge, hit, a, b);
    EXPECT_FALSE(hit.IsValid());
    EXPECT_EQ(edge, 0xFFFF);
}

TEST_F(UncertainPolyTest, CentresAndRefusedCounts)
{
    const LatLonPoint two[] = {{0, 0}, {0, 2 * kDeg}, {0, 0}};
    Uncertain_Poly p(two, 3);
    // The closing vertex must not pull the centre: averaging all three longitudes would give two
    // thirds of a degree instead of one.
    EXPECT_NEAR(p.Centre().longitude, kDeg, 2);
    EXPECT_NEAR(p.Centre().latitude, 0, 2);
    Uncertain_Poly refused(two, 0);
    EXPECT_EQ(refused.Count(), 0);
    EXPECT_TRUE(refused.IsInvalid());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("number_of_points = 0"), std::string::npos);
}

TEST_F(UncertainPolyTest, StreamFormRoundTripsAndRefusesDamage)
{
    auto c = Uncertain_Poly::Circle(8192, centre);
    c->Grow(1000);
    ByteWriter w;
    ASSERT_TRUE(c->Write(w));
    // 25 vertices take 16 bytes each, and a further 8 bytes are stored for each of them.
    EXPECT_EQ(w.Size(), 2u + 25 * 16 + 32 + 25 * 8 + 2);
    ByteReader r(w.Data());
    auto back = Uncertain_Poly::ReadNew(r);
    ASSERT_NE(back, nullptr) << r.Error();
    EXPECT_EQ(r.Left(), 0u);
    EXPECT_TRUE(back->SameShape(*c));
    // Steps of 13 try prefixes from empty up to 624 of the 636 bytes, so each one is incomplete
    // and must fail.
    for (std::size_t n = 0; n < w.Size(); n += 13) {
        ByteReader cut(std::string_view(w.Data()).substr(0, n));
        EXPECT_EQ(Uncertain_Poly::ReadNew(cut), nullptr) << n;
        EXPECT_FALSE(cut.ok());
    }
    const double area = c->Area();
    EXPECT_GT(std::abs(area), 0.0);
}
}  // namespace
