/*
 * Tests a list of threat zones in two forms: the complete byte record that Write and Read
 * exchange, and the change frames that Record produces and Playback applies forward or backward.
 * The change tests fill a list, start tracking, edit the zones, record a frame and play it into a
 * second list that began with its own contents. The fixture supplies the current session, the
 * parent change tracker and a listener that collects game messages.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Arena/CurrentSession.h"
#include "Map/Threat_Poly.h"
#include "Math/FixedPoint.h"
#include "common/GameErrors.h"

using namespace fixedpoint;

namespace {
using P = LatLonPoint;
P D(double lat, double lon) {
    return P(static_cast<std::int32_t>(std::llround(lat * kDegree)), static_cast<std::int32_t>(std::llround(lon * kDegree)));
}

// Builds a one-degree square from four corners; the polygon closes itself, which is why the tests
// count five vertices. The zone is allocated here and handed to Insert, and the tests never delete
// it.
Threat_Poly* Zone(std::uint16_t id, std::uint32_t mask, const std::string& name, double lon0) {
    const P pts[] = {D(1, lon0), D(1, lon0 + 1), D(0, lon0 + 1), D(0, lon0)};
    return new Threat_Poly(pts, 4, mask, name, id);
}

class ThreatZoneListTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetCurrentSession(&session);
        owner.Reset(1);
        SetGameMessageListener([this](const std::string& m) { messages.push_back(m); });
    }
    // The listener captures the fixture and the session is a member of it, so both registrations
    // must end before the fixture is destroyed.
    void TearDown() override {
        SetGameMessageListener(nullptr);
        SetCurrentSession(nullptr);
    }
    // Call this after the starting zones are inserted, so that the frame holds only later edits.
    // The list's tracker is given a pointer to the owner, which therefore has to outlive the list.
    void Track(ThreatZoneList& list) {
        list.Tracker().SetParent(&owner, 1, 0);
        list.ResetTracking(1);
        session.state = Session::kStateLoaded;
    }
    Session session;
    MemberChangeTracker owner;
    std::vector<std::string> messages;
};

TEST_F(ThreatZoneListTest, RecordBeginsWithThePolygonAndTheIdFollowsTheMask) {
    ThreatZoneList list;
    list.Insert(Zone(7, 0x11223344, "SAM", 10));
    ByteWriter w;
    ASSERT_TRUE(list.Write(w));
    const std::string& b = w.Data();
    // List count, polygon (vertex count, 5 x 16 bytes of vertices, 32 more), mask, id, name length
    // and the three letters of the name: 127 bytes.
    ASSERT_EQ(b.size(), 2u + (2 + 5 * 16 + 32) + 4 + 2 + 2 + 3);
    EXPECT_EQ(b.substr(0, 4), std::string("\x01\x00\x05\x00", 4));  // list count, then the vertex count
    const std::size_t after = 2 + 2 + 5 * 16 + 32;
    // Numbers are stored low byte first. The explicit length is needed because the literal
    // contains zero bytes.
    EXPECT_EQ(b.substr(after, 11), std::string("\x44\x33\x22\x11\x07\x00\x03\x00SAM", 11));

    ThreatZoneList back;
    ByteReader r(b);
    ASSERT_TRUE(back.Read(r));
    EXPECT_EQ(r.Left(), 0u);
    Threat_Poly* z = back.Find(7);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->TypeMask(), 0x11223344u);
    EXPECT_EQ(z->Name(), "SAM");
    EXPECT_EQ(z->Count(), 5);
    EXPECT_TRUE(z->Contains(D(0.5, 10.5)));
    EXPECT_FALSE(z->Contains(D(0.5, 12)));
}

TEST_F(ThreatZoneListTest, FilteredReadReadsNothing) {
    ThreatZoneList list;
    list.Insert(Zone(1, 1, "a", 0));
    ByteWriter w;
    list.Write(w);
    ThreatZoneList other;
    ByteReader r(w.Data());
    // The call succeeds although a complete record is waiting, and the reader must not move.
    EXPECT_TRUE(other.ReadFiltered(r, list));
    EXPECT_EQ(r.Pos(), 0u);
    EXPECT_EQ(other.Count(), 0u);
}

TEST_F(ThreatZoneListTest, DamagedRecordsAreRejected) {
    ThreatZoneList list;
    list.Insert(Zone(3, 1, "zone", 0));
    ByteWriter w;
    list.Write(w);
    // The cuts fall inside the vertex count, inside the polygon and just before the last letter of
    // the name. A failed read must leave no partly built zone in the list.
    for (std::size_t cut : {std::size_t{3}, std::size_t{60}, w.Size() - 1}) {
        ThreatZoneList back;
        ByteReader r(std::string_view(w.Data()).substr(0, cut));
        EXPECT_FALSE(back.Read(r)) << cut;
        EXPECT_EQ(back.Count(), 0u);
    }
}

TEST_F(ThreatZoneListTest, ChangesRecordAndPlayBothWays) {
    ThreatZoneList list;
    list.Insert(Zone(1, 0x1, "alpha", 0));
    list.Insert(Zone(2, 0x2, "bravo", 5));
    Track(list);
    ThreatZoneList copy;
    {
        ByteWriter w;
        list.Write(w);
        ByteReader r(w.Data());
        ASSERT_TRUE(copy.Read(r));
    }
    // The copy is tracked only after it has been read, so both lists start from the same state
    // with nothing pending.
    Track(copy);

    list.Find(1)->SetTypeMask(0x9);
    list.Find(2)->SetName("charlie");
    list.Insert(Zone(3, 0x4, "delta", 20));
    // Zone 1 is erased after its mask was changed, so playing backward has to bring back the zone
    // with the mask it had before both edits.
    list.Erase(list.Find(1));
    ByteWriter frame;
    ASSERT_TRUE(list.Record(frame));
    EXPECT_FALSE(list.Tracker().IsChanged(1));

    ByteReader fwd(frame.Data());
    ASSERT_TRUE(copy.Playback(fwd, true));
    EXPECT_EQ(fwd.Left(), 0u);
    EXPECT_EQ(copy.Find(1), nullptr);
    ASSERT_NE(copy.Find(2), nullptr);
    EXPECT_EQ(copy.Find(2)->Name(), "charlie");
    ASSERT_NE(copy.Find(3), nullptr);
    EXPECT_EQ(copy.Find(3)->Name(), "delta");
    EXPECT_EQ(copy.Find(3)->Count(), 5);
    // Playback must not mark the list as changed, or the applied edits would be recorded again as
    // new ones.
    EXPECT_FALSE(copy.Tracker().IsChanged(1));

    // The same frame serves both directions, so it has to carry old values as well as new ones:
    // the name returns from charlie to bravo, and zone 3 disappears.
    ByteReader back(frame.Data());
    ASSERT_TRUE(copy.Playback(back, false));
    ASSERT_NE(copy.Find(1), nullptr);
    EXPECT_EQ(copy.Find(1)->TypeMask(), 0x1u);
    EXPECT_EQ(copy.Find(2)->Name(), "bravo");
    EXPECT_EQ(copy.Find(3), nullptr);
    EXPECT_FALSE(copy.Tracker().IsChanged(1));
    EXPECT_TRUE(messages.empty());
}

TEST_F(ThreatZoneListTest, ChangeForAZoneNotHeldIsReportedAndSkipped) {
    ThreatZoneList list;
    list.Insert(Zone(4, 0x1, "echo", 0));
    list.Insert(Zone(6, 0x1, "golf", 5));
    Track(list);
    ThreatZoneList other;  // holds zone 6 only
    other.Insert(Zone(6, 0x1, "golf", 5));
    Track(other);

    list.Find(4)->SetName("echo two");
    list.Find(6)->SetTypeMask(0x8);
    ByteWriter frame;
    ASSERT_TRUE(list.Record(frame));

    ByteReader r(frame.Data());
    ASSERT_TRUE(other.Playback(r, true));
    // Names vary in length, so an unwanted change still has to be parsed to find where the next
    // entry begins.
    EXPECT_EQ(r.Left(), 0u);  // the unknown zone's change was read and dropped
    EXPECT_FALSE(messages.empty());
    EXPECT_EQ(other.Find(4), nullptr);
    ASSERT_NE(other.Find(6), nullptr);
    EXPECT_EQ(other.Find(6)->TypeMask(), 0x8u);  // the entry after it still applied
}

TEST_F(ThreatZoneListTest, UnknownEntryCodeIsRejected) {
    ThreatZoneList list;
    Track(list);
    // The letter X stands where an entry code is expected. The length of 9 keeps the zero bytes,
    // which would otherwise end the string at once.
    const std::string bytes("\x00\x00\x00\x00\x01\x00X\x01\x00", 9);
    ByteReader r(bytes);
    EXPECT_FALSE(list.Playback(r, true));
    EXPECT_NE(r.Error().find("Invalid update code in IDListOfFileMgr<Threat_Poly>::Playback()"), std::string::npos);
}
}  // namespace
