/*
 * Checks the zone manager directly, without the dialog: colours for type masks, creating,
 * retyping, replacing and deleting zones, picking, finding where a leg meets a zone, and recording
 * changes for playback. Most tests put squares of known position into the fixture's manager, so
 * expected points can be worked out by hand. Zones are handed to the list as raw pointers and not
 * deleted by the tests, while point chains stay with the test that made or received them and are
 * freed there. Session, message listener, map pen and editor rules are global and are reset after
 * each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Arena/CurrentSession.h"
#include "Map/MainMapPen.h"
#include "Math/FixedPoint.h"
#include "common/DiagnosticHandlers.h"
#include "common/GameErrors.h"
#include "navigation/PathPoint.h"
#include "scenario/ThreatManager.h"
#include "support/ProgramTestData.h"
#include "support/SideTestData.h"

using namespace fixedpoint;

namespace {
using P = LatLonPoint;
// Rounds to the nearest fixed-point unit instead of truncating, so a product that falls just short
// of a whole number is not cut to the one below. The tests compare such points for exact equality.
P D(double lat, double lon)
{
    return P(static_cast<std::int32_t>(std::llround(lat * kDegree)), static_cast<std::int32_t>(std::llround(lon * kDegree)));
}

/// A square zone one degree across with its south-west corner at (lat0, lon0).
Threat_Poly* Square(std::uint16_t id, std::uint32_t mask, double lat0, double lon0, double size = 1)
{
    // Runs from the north-west corner by north-east and south-east to south-west. The starting
    // corner matters to the test that reads the vertices back in order.
    const P pts[] = {D(lat0 + size, lon0), D(lat0 + size, lon0 + size), D(lat0, lon0 + size), D(lat0, lon0)};
    return new Threat_Poly(pts, 4, id, mask);
}

using sidetest::Chain;

// Keeps only the colour of each line drawn, so an empty list means that no line was drawn.
class Pen : public IMainMapPen {
public:
    void MoveTo(const XYPoint&) override {}
    void LineTo(const XYPoint&, std::int32_t colour) override { colours.push_back(colour); }
    std::vector<std::int32_t> colours;
};

class ThreatManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCurrentSession(&session);
        SetGameMessageListener([this](const std::string& t) { errors.push_back(t); });
    }
    void TearDown() override
    {
        SetGameMessageListener(nullptr);
        // The pen is a local of its test and is already destroyed when this runs, so the pointer
        // may only be dropped here.
        SetMainMapPen(nullptr);
        ThreatManager::SetEditorRules(false);
        SetCurrentSession(nullptr);
    }
    Session session;
    ThreatManager m;
    std::vector<std::string> errors;
};

TEST_F(ThreatManagerTest, ColourOfATypeMask)
{
    struct Case { std::uint32_t mask; std::int32_t colour; };
    // Bits 0 to 3 add no colour, so 0x11 is 49 just like 0x10. Two groups with different colours
    // usually give the mixed colour 48, as 0x1010 does, but 49 wins over 50 in 0x110 and 51 wins
    // over 52 in 0x01100000.
    const Case cases[] = {
        {0x00000010, 49}, {0x00000100, 50}, {0x00000110, 49}, {0x00001000, 53}, {0x00010000, 54},
        {0x00100000, 51}, {0x01000000, 52}, {0x80000000, 55}, {0x00000011, 49}, {0x00001010, 48},
        {0x00110000, 48}, {0x80000010, 48}, {0x0000000F, 0}, {0x70000000, 0}, {0, 0}, {0x01100000, 51},
    };
    for (const Case& c : cases) EXPECT_EQ(ThreatTypeColor(c.mask), c.colour) << std::hex << c.mask;
}

TEST_F(ThreatManagerTest, DrawingPicksTheColourFromTheShownCategories)
{
    struct Case { std::uint32_t mask, flags; std::int32_t colour; };
    // The flags choose which categories count before the colour is picked. Mask 0x00101000 belongs
    // to two: with only 0x200000 shown it is 53, and adding 0x400000 brings in the second and
    // gives 48. A mask with no shown category gives 0.
    const Case cases[] = {
        {0x00000001, 0x800000, 48},             // general exclusion alone
        {0x00000011, 0x800000 | 0x100000, 48},  // shares exclusion bits
        {0x00000011, 0x100000, 49},
        {0x00000001, 0x100000 | 0x200000 | 0x400000, 0},
        {0x80000000, 0x1000000, 55},
        {0x00101000, 0x200000, 53},
        {0x00101000, 0x200000 | 0x400000, 48},
    };
    for (const Case& c : cases) EXPECT_EQ(ThreatManager::ZoneDrawColour(c.mask, c.flags), c.colour) << std::hex << c.mask;

    Pen pen;
    SetMainMapPen(&pen);
    m.Zones().Insert(Square(1, 0x00000001, 0, 0));
    m.Zones().Insert(Square(2, threatmask::kNeutral, 0, 0));
    const XYRect all(-0x7FFFFFF, -0x7FFFFFF, 0x7FFFFFF, 0x7FFFFFF);
    m.DrawThreatPolys(0x800000 | 0x1000000, all);
    // Zone markers are drawn by the map window being drawn (its marker shapes); a bare pen gets none.
    EXPECT_TRUE(pen.colours.empty());
    ThreatManager::SetEditorRules(true);
    m.DrawThreatPolys(0x1000000, all);
    EXPECT_TRUE(pen.colours.empty());
}

TEST_F(ThreatManagerTest, DefaultNameOfANewZone)
{
    const programdata::CompiledResources texts;  // the wording the game shows
    ASSERT_TRUE(texts.Usable());
    EXPECT_EQ(Threat_Poly::DefaultName(7), "Threat Zone 7\n");
    PathPoint* pts = Chain({D(0, 0), D(1, 0), D(1, 1)});
    // These take ids 1 to 6, so the next zone is 7. The chain is only read, which lets one chain
    // serve all seven calls and be freed once at the end.
    for (int i = 0; i < 6; ++i) m.AddThreatPoly(pts, 1);
    EXPECT_EQ(m.AddThreatPoly(pts->Next(), 1), 7);  // any point of the chain gives the whole chain
    EXPECT_EQ(m.Zones().Find(7)->Name(), "Threat Zone 7\n");
    EXPECT_EQ(m.Zones().Find(7)->Count(), 4);  // closed
    PathPoint::DeletePath(pts);
}

TEST_F(ThreatManagerTest, RetypingAndReplacing)
{
    m.Zones().Insert(Square(3, 0x10, 0, 0));
    m.Zones().Find(3)->SetName("Gulf");
    EXPECT_EQ(m.SetThreatPolyType(0x20, 3), 3);
    EXPECT_EQ(m.Zones().Find(3)->TypeMask(), 0x20u);
    PathPoint* pts = Chain({D(5, 5), D(6, 5), D(6, 6)});
    // Replacing swaps the outline and mask but keeps the id and the name.
    EXPECT_EQ(m.ReplaceThreatPoly(3, 0x40, pts), 3);
    EXPECT_EQ(m.Zones().Find(3)->Name(), "Gulf");
    EXPECT_EQ(m.Zones().Find(3)->TypeMask(), 0x40u);
    // Lies inside the new triangle, where latitude exceeds longitude counted from (5, 5), and far
    // outside the old square.
    EXPECT_TRUE(m.Zones().Find(3)->Contains(D(5.8, 5.5)));
    EXPECT_EQ(m.ReplaceThreatPoly(9, 0x40, pts), 0);
    PathPoint::DeletePath(pts);
    // Deleting answers 0, the same as an unknown id, so the return value alone cannot tell success
    // from failure here.
    EXPECT_EQ(m.SetThreatPolyType(0, 3), 0);
    EXPECT_EQ(m.Zones().Find(3), nullptr);
    EXPECT_EQ(m.SetThreatPolyType(0x10, 3), 0);
    EXPECT_EQ(errors.size(), 2u);
}

TEST_F(ThreatManagerTest, GetThreatPolyPointsFollowsTheVertices)
{
    m.Zones().Insert(Square(2, 1, 0, 0));
    // The returned chain belongs to the caller. It has five points for four corners because the
    // first corner is repeated at the end.
    PathPoint* head = ThreatManager::GetThreatPolyPoints(*m.Zones().Find(2));
    const std::vector<P> v = ThreatManager::PointsToVertices(head);
    ASSERT_EQ(v.size(), 5u);
    EXPECT_EQ(v[0], D(1, 0));
    EXPECT_EQ(v[4], D(1, 0));
    PathPoint::DeletePath(head);
}

TEST_F(ThreatManagerTest, PickingSkipsNeutralZonesAndFallsBackToTheStart)
{
    m.Zones().Insert(Square(1, 0x10, 10, 10));
    m.Zones().Insert(Square(2, threatmask::kNeutral, 0, 0));
    m.Zones().Insert(Square(3, 0x10, 0.2, 0.2));
    const P c1 = D(-1, 2), c2 = D(2, -1);  // least latitude with greatest longitude, then the other
    // The answer holds the pick code above the low 16 bits and the zone id within them; an id of 0
    // there means nothing was hit.
    EXPECT_EQ(m.PickThreatPoly(c1, c2, 0), ThreatManager::kPickCode * 65536u + 3);  // 2 is neutral
    EXPECT_EQ(m.PickThreatPoly(c1, c2, 1), ThreatManager::kPickCode * 65536u + 3);  // preferred lies outside
    EXPECT_EQ(m.PickThreatPoly(D(20, 30), D(21, 29), 1), ThreatManager::kPickCode * 65536u);
    ThreatManager::SetEditorRules(true);
    // Editor rules make neutral zones pickable, and zone 2 then comes before zone 3 in the list.
    EXPECT_EQ(m.PickThreatPoly(c1, c2, 0), ThreatManager::kPickCode * 65536u + 2);
}

TEST_F(ThreatManagerTest, SegmentCrossesOnlyWithOneEndInside)
{
    m.Zones().Insert(Square(1, 0x10, 0, 0));
    struct Case { P a, b; std::uint32_t mask; bool crosses; const char* what; };
    // A leg counts only when exactly one end lies in a zone that shares a bit with the mask. The
    // leg from (0.5, -1) to (0.5, 2) cuts two sides of the square but has both ends outside, so it
    // does not count.
    const Case cases[] = {
        {D(0.2, 0.2), D(0.8, 0.8), 0x10, false, "inside"},
        {D(0.5, -1), D(0.5, 2), 0x10, false, "through"},
        {D(0.5, 0.5), D(0.5, 2), 0x10, true, "out of it"},
        {D(0.5, -1), D(0.5, 0.5), 0x10, true, "into it"},
        {D(0.5, 0.5), D(0.5, 2), 0, false, "mask 0"},
        {D(0.5, 0.5), D(0.5, 2), 0x20, false, "other type"},
        {D(3, 3), D(4, 4), 0x10, false, "far away"},
    };
    for (const Case& c : cases) EXPECT_EQ(ThreatManager::SegmentCrossesThreat(c.a, c.b, m, c.mask), c.crosses) << c.what;
}

TEST_F(ThreatManagerTest, NearestCrossingWhateverTheIdOrder)
{
    m.Zones().Insert(Square(1, 0x10, 0, 4));  // further along the leg, lower id
    m.Zones().Insert(Square(5, 0x20, 0, 2));
    P r = D(9, 9);
    // Both ends lie outside, yet zones passed through do count in this search. The leg enters zone
    // 5 at longitude 2 and zone 1 at longitude 4, so zone 5 is nearest despite its higher id.
    EXPECT_EQ(ThreatManager::FindNearestThreatCrossing(r, m, D(0.5, 0), D(0.5, 6), 0x30), 5);
    EXPECT_EQ(r, D(0.5, 2));
    P untouched = D(9, 9);
    EXPECT_EQ(ThreatManager::FindNearestThreatCrossing(untouched, m, D(0.5, 0), D(0.5, 6), 0x40), 0);
    EXPECT_EQ(untouched, D(9, 9));

    P x;
    m.FindThreatCrossingPoint(x, D(0.5, 0), D(0.5, 6), 0x30, false);
    EXPECT_EQ(x, D(0.5, 2));
    m.FindThreatCrossingPoint(x, D(0.5, 0), D(0.5, 6), 0x30, true);
    EXPECT_EQ(x, D(0.5, 4));  // first found: zone 1 comes first in the list
    // On a miss this call makes the point invalid, overwriting the (0.5, 4) left by the call
    // before, whereas FindNearestThreatCrossing leaves its point untouched.
    m.FindThreatCrossingPoint(x, D(0.5, 0), D(0.5, 6), 0x40, false);
    EXPECT_FALSE(x.IsValid());
}

TEST_F(ThreatManagerTest, MembersAreRecordedInTheirOrderAndPlayBack)
{
    const programdata::CompiledResources texts;  // the wording the game shows
    ASSERT_TRUE(texts.Usable());
    m.Zones().Insert(Square(1, 0x10, 0, 0));
    MemberChangeTracker owner;
    owner.Reset(1);
    m.Zones().Tracker().SetParent(&owner, 1, 0);
    session.state = Session::kStateLoaded;
    m.ResetTracking(1);
    Threat_Poly* z = m.Zones().Find(1);
    ByteWriter flush;
    // Takes whatever is pending so far into a throwaway writer, so that w below holds only the
    // changes made after it.
    m.Zones().Record(flush);

    z->SetTypeMask(0x30);
    // A name with a bar is refused whole, and the refused change leaves no mark in the record.
    EXPECT_FALSE(z->SetName("a|b"));
    EXPECT_EQ(z->Name(), "Threat Zone 1\n");
    ByteWriter w;
    ASSERT_TRUE(m.Zones().Record(w));
    // no removals, no removed records, one 'C' entry for zone 1: bitmap of three members with bit 2
    const std::string expect("\x00\x00\x00\x00\x01\x00" "C\x01\x00" "\x03\x00\x04" "\x30\x00\x00\x00\x10\x00\x00\x00", 20);
    // The entry ends with the new mask 0x30 and then the old 0x10, four bytes each, low byte
    // first. The length of 20 is given because the text contains zero bytes, and the literal is
    // split before C because C is a hex digit and would join the escape before it.
    EXPECT_EQ(w.Data(), expect);

    // Playing back with false restores the old value and with true the new one, so one record
    // serves both directions. Each pass gets its own reader to start from the first byte.
    ByteReader back(w.Data());
    ASSERT_TRUE(m.Zones().Playback(back, false));
    EXPECT_EQ(z->TypeMask(), 0x10u);
    ByteReader fwd(w.Data());
    ASSERT_TRUE(m.Zones().Playback(fwd, true));
    EXPECT_EQ(z->TypeMask(), 0x30u);

    const P moved[] = {D(3, 3), D(4, 3), D(4, 4)};
    z->SetOutline(moved, 3);
    ByteWriter w2;
    ASSERT_TRUE(m.Zones().Record(w2));
    ThreatManager copy(m);
    // The copy was made after the move and already has the new outline, so it is emptied first;
    // otherwise the final check would pass without any playback.
    copy.Zones().Find(1)->SetOutline(moved, 0);
    copy.ResetTracking(1);
    ByteReader r2(w2.Data());
    ASSERT_TRUE(copy.Zones().Playback(r2, true));
    EXPECT_TRUE(copy.Zones().Find(1)->Contains(D(3.8, 3.5)));
}

TEST_F(ThreatManagerTest, NamesAreCutAtTheBarWhenRead)
{
    ThreatZoneList list;
    const P pts[] = {D(0, 0), D(1, 0), D(1, 1)};
    list.Insert(new Threat_Poly(pts, 3, 0x1, "east|west", 4));
    // The constructor accepts a bar, unlike SetName, but the name then reads only up to it.
    // Writing the zone and reading it back gives the same shortened name.
    EXPECT_EQ(list.Find(4)->Name(), "east");
    ByteWriter w;
    list.Find(4)->Write(w);
    ByteReader r(w.Data());
    Threat_Poly back(r);
    EXPECT_EQ(back.Name(), "east");
}
}  // namespace
