// The clients' update body of a world: its empty form, a ship's position change byte by byte, the
// third emission schedule's byte, and the replay recording (bit 1) running beside it untouched.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Arena/Components/Attacks.h"
#include "Arena/Components/Mount.h"
#include "Arena/Entities/AirGroup.h"
#include "Arena/Entities/Base.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/Plane.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/Sub.h"
#include "MISSION/AirFacility.h"
#include "MISSION/PlaneManRec.h"
#include "Map/Threat_Poly.h"
#include "scenario/Side.h"
#include "sensors/Contact.h"
#include "sensors/SonobuoyLine.h"
#include "support/AnnexTestData.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace {
namespace id = annexdata::id;
constexpr std::int32_t kNm = 4096;
constexpr MemberChangeTracker::TrackSet kClients = Arena::kClientChannel;

std::string Le32(std::uint32_t v)
{
    ByteWriter w;
    w.u32(v);
    return HexBytes(w.Data());
}
std::string Le16(std::uint16_t v)
{
    ByteWriter w;
    w.u16(v);
    return HexBytes(w.Data());
}

class CycleUpdateTest : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        annexdata::FillFixtureAnnexes();
        annexdata::AddShipFixtureRecords();
        MakeSession().fileVersion = testunit::CurrentFileVersion();
    }
    void TearDown() override
    {
        annexdata::ResetAnnexes();
        WorldFixture::TearDown();
    }
    Ship& AddShip(std::uint16_t unitId)
    {
        auto ship = std::make_unique<Ship>(unitId, id::kDestroyer);
        ship->SetLocation(LatLonPoint(10 * kNm, 10 * kNm));
        return *static_cast<Ship*>(World().Units().Insert(std::move(ship)));
    }
    std::string Update()
    {
        ByteWriter w;
        EXPECT_TRUE(World().WriteCycleUpdate(w)) << w.Error();
        EXPECT_EQ(session->recordChannelMask, 0u);
        EXPECT_EQ(session->ioMode, Session::IoMode::Idle);
        return HexBytes(w.Data());
    }
    /// Body with the unit list's change part given; no sides, networks or new units.
    std::string Body(const std::string& unitChanges)
    {
        return Le32(World().GameTime()) + " 00 00 0F 00 00 00" + (unitChanges.empty() ? "" : " " + unitChanges) +
               " 00 00 00 00 00 00 00 00";
    }
    /// No mark of the clients' bit anywhere in a unit (its words, its platform part's).
    static bool Clean(Unit& u)
    {
        TreeListBase& node = u;
        return !node.Tracker().IsChanged(kClients) && !u.changeTracker.IsChanged(kClients) && !(node.NewFlags() & kClients);
    }
};

TEST_F(CycleUpdateTest, EmptyBodyIsEighteenBytes)
{
    World().BindChangeTracking(2);
    World().SetGameTime(60);
    World().SetTimeCompression(15);
    EXPECT_EQ(Update(), "3C 00 00 00 00 00 0F 00 00 00 00 00 00 00 00 00 00 00");
}

TEST_F(CycleUpdateTest, ShipWhoseOnlyChangeIsItsPosition)
{
    Ship& ship = AddShip(1);
    World().BindChangeTracking(2);
    World().SetTimeCompression(15);
    const std::string first = Update();
    // The ship goes whole, as a new unit.
    EXPECT_EQ(first.substr(0, 50), Le32(0) + " 00 00 0F 00 00 00 00 00 01 00 53 01 00");
    EXPECT_TRUE(Clean(ship));
    EXPECT_EQ(Update(), Body(""));

    ship.SetLocation(LatLonPoint(11 * kNm, 12 * kNm));
    // Unit bitmap: 46 words, word 11; position bitmap: 52 words, word 0; latitude, longitude.
    EXPECT_EQ(Update(), Body("01 00 2E 00 00 08 00 00 00 00 34 00 01 00 00 00 00 00 00 " + Le32(11 * kNm) + " " +
                             Le32(12 * kNm)));
    EXPECT_TRUE(Clean(ship));
    EXPECT_EQ(Update(), Body(""));
}

TEST_F(CycleUpdateTest, ThirdScheduleByteTravelsUnderTheFirstSchedulesWord)
{
    Ship& ship = AddShip(1);
    World().BindChangeTracking(2);
    World().SetTimeCompression(15);
    Update();
    auto& s = ship.emissionSchedules;
    s[0].intermittent.SetRaw(0xA0);
    s[2].intermittent.SetRaw(0xA2);
    struct Row {
        const char* name;
        bool first, third;
        const char* bitmap;  // unit bitmap bytes after the u16 46
    };
    // Bit 14 is byte 1 bit 6; bit 24 is byte 3 bit 0 (set in the bitmap when it changed, and cleared).
    for (const Row& row : {Row{"only 24", false, true, "00 40 00 01 00 00"}, Row{"only 14", true, false, "00 40 00 00 00 00"},
                           Row{"both", true, true, "00 40 00 01 00 00"}}) {
        SCOPED_TRACE(row.name);
        if (row.first) s[0].intermittent = static_cast<std::uint8_t>(s[0].intermittent + 1);
        if (row.third) s[2].intermittent = static_cast<std::uint8_t>(s[2].intermittent + 1);
        const std::string bytes = HexBytes(std::string(1, static_cast<char>(s[0].intermittent.Get()))) + " " +
                                  HexBytes(std::string(1, static_cast<char>(s[2].intermittent.Get())));
        EXPECT_EQ(Update(), Body(std::string("01 00 2E 00 ") + row.bitmap + " " + bytes));
        EXPECT_TRUE(Clean(ship));
    }
}

TEST_F(CycleUpdateTest, UnitWordsZeroAndOneAreNeverMarkedForTheClients)
{
    auto sub = std::make_unique<Sub>(2, id::kDieselSub);
    Sub& boat = *static_cast<Sub*>(World().Units().Insert(std::move(sub)));
    World().BindChangeTracking(3);
    Update();
    boat.interferenceLevel = static_cast<std::uint16_t>(boat.interferenceLevel + 5);
    boat.selfNoiseLevel = static_cast<std::uint16_t>(boat.selfNoiseLevel + 5);
    TreeListBase& node = boat;
    EXPECT_FALSE(node.Tracker().IsMemberChanged(kClients, 0));
    EXPECT_FALSE(node.Tracker().IsMemberChanged(kClients, 1));
    EXPECT_TRUE(node.Tracker().IsMemberChanged(kClients, Vessel::kInterference));
    Update();
    EXPECT_TRUE(Clean(boat));
}

TEST_F(CycleUpdateTest, ReplayFramesAndClientUpdatesLeaveEachOthersMarks)
{
    Ship& ship = AddShip(1);
    World().BindChangeTracking(3);
    World().SetTimeCompression(15);
    Update();
    ByteWriter frame;
    World().WriteChangeFrame(frame);

    ship.SetLocation(LatLonPoint(11 * kNm, 12 * kNm));
    ByteWriter between;
    World().WriteChangeFrame(between);
    TreeListBase& node = ship;
    EXPECT_TRUE(node.Tracker().IsMemberChanged(kClients, Unit::kPlatformPart)) << "a frame leaves the clients' marks";
    EXPECT_NE(Update(), Body(""));

    ship.SetLocation(LatLonPoint(12 * kNm, 12 * kNm));
    Update();
    EXPECT_TRUE(node.Tracker().IsMemberChanged(1, Unit::kPlatformPart)) << "an update leaves the replay's marks";
}

TEST_F(CycleUpdateTest, RemovedUnitIsListedOnceAndNewSensorResendsItsUnit)
{
    Ship& ship = AddShip(1);
    AddShip(2);
    World().BindChangeTracking(2);
    World().SetTimeCompression(15);
    Update();

    // A sensor added to a unit the clients have: the unit goes whole again.
    ASSERT_GT(ship.sensors.Count(), 0u);
    Sensor* some = ship.sensors.First();
    ByteWriter copy;
    IDListTraits<Sensor>::WriteFull(*some, copy);
    ByteReader r(copy.Data());
    auto extra = IDListTraits<Sensor>::ReadNew(r);
    ASSERT_TRUE(extra);
    extra->SetId(0x7777);
    ship.sensors.Insert(std::move(extra));
    const std::string resend = Update();
    EXPECT_NE(resend.find("00 00 01 00 53 01 00"), std::string::npos) << "terminator, one new ship, its id:\n" << resend;
    EXPECT_FALSE(ship.sensors.HoldsNewFor(kClients));
    EXPECT_TRUE(Clean(ship));
    EXPECT_EQ(Update(), Body(""));

    World().Units().Erase(World().Units().Find(2));
    EXPECT_EQ(Update(), Le32(0) + " 00 00 0F 00 01 00 02 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(Update(), Body(""));
}
TEST_F(CycleUpdateTest, SideChangesGoInTheChangedOnlyFormWithTheirParts)
{
    SideManager& sides = World().Sides();
    Side* blue = sides.AddSide(1, "Blue");
    sides.AddSide(2, "Red");
    blue->referencePoints.Insert(std::make_unique<ReferencePoint>(5));
    const LatLonPoint corners[3] = {LatLonPoint(0, 0), LatLonPoint(kNm, 0), LatLonPoint(0, kNm)};
    blue->threats.Zones().Insert(std::make_unique<Threat_Poly>(corners, 3, 7, 1u));
    World().BindChangeTracking(2);
    World().SetTimeCompression(15);
    // The sides' elements were made new by the bind; the changed-only form never sends a side whole,
    // so the first update sends each side's parts as 'N' under the side's own words.
    const std::string first = Update();
    for (const char* part : {"02 00 4E 02 00 03", "01 00 4E 01 00 03", "05 00 4E", "07 00 4E"})
        EXPECT_NE(first.find(part), std::string::npos) << part << " in " << first;
    EXPECT_EQ(Update(), Body(""));

    ASSERT_TRUE(sides.SetPosture(1, 2, Posture::Hostile));
    EXPECT_EQ(Update(), Le32(0) + " 01 00 01 00 05 00 08 00 00 01 00 02 00 43 01 00 01 01 0F 00 00 00 00 00 00 00 00 00 00 00");
    ASSERT_TRUE(sides.SetPosture(1, 2, Posture::Friendly));
    // One side; its bitmap (5 words: word 3); the postures' code-byte list: no removals, one 'C' entry
    // toward side 2 with its own bitmap (1 word) and the posture byte.
    EXPECT_EQ(Update(), Le32(0) + " 01 00 01 00 05 00 08 00 00 01 00 02 00 43 01 00 01 02 0F 00 00 00 00 00 00 00 00 00 00 00");

    Side& side = *blue;
    side.referencePoints.Find(5)->SetLocation(LatLonPoint(2 * kNm, 4 * kNm));
    side.threats.Zones().Find(7)->SetTypeMask(5);
    Update();
    side.referencePoints.Find(5)->SetLocation(LatLonPoint(3 * kNm, 4 * kNm));
    side.threats.Zones().Find(7)->SetTypeMask(6);
    // Word 0 the zones (one 'C': bitmap of 3 words with word 2, the u32 mask), word 4 the reference
    // points (one 'C': the position part, bitmap of 3 words with word 0, latitude, longitude).
    EXPECT_EQ(Update(), Le32(0) + " 01 00 01 00 05 00 11 00 00 01 00 07 00 43 03 00 04 06 00 00 00 00 00 01 00 05 00 43 03 00 01 " +
                            Le32(3 * kNm) + " " + Le32(4 * kNm) + " 0F 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(Update(), Body(""));
}

// Records whose writing order is not their word order, each written alone: its bitmap, then the marked
// members in the record's own order; afterwards no mark of the clients is left.
TEST_F(CycleUpdateTest, RecordsWriteTheirMembersInTheirOwnOrder)
{
    Plane plane;
    Contact contact;
    PlaneRec entry(4);
    PlaneManRec summary(7);
    Ship& ship = AddShip(1);
    struct Row {
        const char* name;
        TreeListBase& node;
        std::function<void()> change;
        std::string bytes;
    };
    const std::vector<Row> rows = {
        {"plane: home base (39) before ordnance (38)", plane,
         [&] {
             plane.ordnanceClasses = 0x0A0B0C0Du;
             plane.homeBaseId = static_cast<std::uint16_t>(0x0102);
         },
         "28 00 00 00 00 00 C0 02 01 0D 0C 0B 0A"},
        {"contact: category (2), strength (9), then its type letter (3)", contact,
         [&] {
             contact.typeLetter = static_cast<std::uint8_t>('S');
             contact.detectionStrength = 0x55;
             contact.category = 0x11223344u;
         },
         "25 00 0C 02 00 00 00 44 33 22 11 55 00 00 00 53"},
        {"aircraft entry without a station: its count, then a lone 0 for word 8", entry,
         [&] {
             entry.count = static_cast<std::uint8_t>(3);
             TreeListBase& n = entry;
             n.Tracker().MarkChanged(kClients, PlaneRec::kStation);
         },
         "0D 00 08 01 03 00"},
        {"vessel word 39 adds nothing", ship,
         [&] {
             TreeListBase& n = ship;
             n.Tracker().Clear(kClients);
             ship.changeTracker.Clear(kClients);
             n.Tracker().MarkChanged(kClients, Vessel::kUnusedMember);
         },
         "2E 00 00 00 00 00 80 00"},
        {"aircraft summary: no bitmap, one u16", summary, [&] { summary.bestAir = 7; }, "07 00"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.node.BindTracker(kClients);
        row.change();
        ByteWriter w;
        row.node.WriteClientChanges(w, kClients);
        EXPECT_EQ(HexBytes(w.Data()), row.bytes);
        EXPECT_FALSE(row.node.Tracker().IsChanged(kClients));
    }
    EXPECT_FALSE(contact.changeTracker.IsChanged(kClients));
}

// ---- groups, their parts and sonobuoy lines ----

class CycleUpdateGroupTest : public CycleUpdateTest {
protected:
    template <class G = Group>
    G& AddGroup(std::uint16_t unitId)
    {
        auto g = std::make_unique<G>();
        g->SetId(unitId);
        g->SetGroupId(unitId);
        g->sideId = 1;
        return *static_cast<G*>(World().Units().Insert(std::move(g)));
    }
    /// Group 10 holding ships 1 and 2, sent once to the clients.
    Group& SentGroup()
    {
        AddShip(1).sideId = 1;
        AddShip(2).sideId = 1;
        Group& g = AddGroup(10);
        g.AddMember(1, nullptr);
        g.AddMember(2, nullptr);
        World().BindChangeTracking(2);
        World().SetTimeCompression(15);
        Update();
        EXPECT_TRUE(Clean(g));
        EXPECT_EQ(Update(), Body(""));
        return g;
    }
    /// Group 10's change: its id, then the 49-word bitmap whose bytes 4..6 are given.
    static std::string GroupBitmap(const char* bytes456) { return "0A 00 31 00 00 00 00 00 " + std::string(bytes456); }
    static bool PartsClean(Group& g)
    {
        for (const Axis& a : g.axes)
            if (a.IsChanged(kClients)) return false;
        return !g.formation.IsChanged(kClients) && !g.airStations.Tracker().IsChanged(kClients);
    }
};

TEST_F(CycleUpdateGroupTest, GroupWordsInTheirOrderAndWidths)
{
    Group& g = SentGroup();
    struct Row {
        const char* name;
        std::function<void()> change;
        std::string bytes;  // after the group's id
    };
    const std::vector<Row> rows = {
        {"speed reduction, guide, relayout time, replan (44-47)",
         [&] {
             g.speedReduction = static_cast<std::int16_t>(-3);
             g.guide = static_cast<std::uint16_t>(2);
             g.relayoutTime = 0x01020304u;
             g.replan = static_cast<std::uint8_t>(9);
         },
         GroupBitmap("00 F0 00") + " FD FF 02 00 04 03 02 01 09"},
        {"axis 1 with its own bitmap (40)", [&] { g.axes[1].weight = static_cast<std::uint16_t>(0x55); },
         GroupBitmap("00 01 00") + " 07 00 10 55 00"},
        {"an asset: sonar depth before weapon count (38)",
         [&] {
             AssetRec* a = g.members.Find(2);
             a->weaponCount = static_cast<std::uint16_t>(0x0B);
             a->sonarDepth = static_cast<std::int16_t>(0x0A);
         },
         // no removals, one 'C' for unit 2: bitmap of 5 words with 3 and 4, depth, count
         GroupBitmap("40 00 00") + " 00 00 01 00 02 00 43 05 00 18 0A 00 0B 00"},
        {"the formation's member count (42)", [&] { g.formation.memberCount = static_cast<std::uint16_t>(7); },
         GroupBitmap("00 04 00") + " 03 00 01 07 00"},
        {"the world's group counter (48)",
         [&] {
             g.counter = static_cast<std::uint8_t>(g.counter + 1);
             World().groupCounter = 0x42;
         },
         GroupBitmap("00 00 01") + " 42"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.change();
        EXPECT_EQ(Update(), Body(row.bytes));
        EXPECT_TRUE(Clean(g));
        EXPECT_TRUE(PartsClean(g));
        EXPECT_EQ(Update(), Body(""));
    }
}

TEST_F(CycleUpdateGroupTest, StationListsGoWholeAndLeaveNothingMarked)
{
    Group& g = SentGroup();
    g.airStations.SetStation(StationRecord::kCap, 1, 0, 10 * kUnitsPerDegree, 20 * kNm, 30 * kNm);
    ByteWriter whole;
    g.airStations.Write(whole);
    EXPECT_EQ(Update(), Body(GroupBitmap("00 08 00") + " " + HexBytes(whole.Data())));
    StationRecord* station = g.airStations.Find(1);
    ASSERT_NE(station, nullptr);
    TreeListBase& node = *station;
    EXPECT_FALSE(node.NewFlags() & kClients);
    EXPECT_TRUE(Clean(g));
    EXPECT_TRUE(PartsClean(g));
    EXPECT_EQ(Update(), Body(""));

    // A member's station changed in place: the formation's first list goes whole again.
    StationRecord* member = g.formation.stations.Find(2);
    ASSERT_NE(member, nullptr);
    member->outerRange = member->outerRange + kNm;
    ByteWriter stations;
    g.formation.stations.Write(stations);
    EXPECT_EQ(Update(), Body(GroupBitmap("00 04 00") + " 03 00 02 " + HexBytes(stations.Data())));
    TreeListBase& memberNode = *member;
    EXPECT_FALSE(memberNode.Tracker().IsChanged(kClients));
    EXPECT_TRUE(PartsClean(g));
    EXPECT_EQ(Update(), Body(""));
}

TEST_F(CycleUpdateGroupTest, StationRecordDeltaFollowsTheRecordsOrder)
{
    Group& g = SentGroup();
    StationRecord* s = g.formation.stations.Find(1);
    ASSERT_NE(s, nullptr);
    s->rightBearing = 0x11;
    s->outerRange = 0x22;
    s->axisIndex = static_cast<std::uint16_t>(2);
    ByteWriter w;
    s->WriteClientChanges(w, kClients);
    // 11 words: 3, 5 and 7; outer (5) before right (3), the axis, then the event list (none).
    EXPECT_EQ(HexBytes(w.Data()), "0B 00 A8 00 " + Le32(0x22) + " " + Le32(0x11) + " 02 00 00 00");
    TreeListBase& node = *s;
    EXPECT_FALSE(node.Tracker().IsChanged(kClients));
}

TEST_F(CycleUpdateGroupTest, AirGroupAndBaseWriteWordFortyNine)
{
    AirGroup& air = AddGroup<AirGroup>(11);
    Base& base = AddGroup<Base>(12);
    World().BindChangeTracking(2);
    World().SetTimeCompression(15);
    Update();
    EXPECT_EQ(Update(), Body(""));
    air.airFlags = static_cast<std::uint8_t>(0x5A);
    base.combinedTargetType = 0xA1B2C3D4u;
    // Both trackers have 50 words: word 49 is byte 6 bit 1.
    EXPECT_EQ(Update(), Body("0B 00 32 00 00 00 00 00 00 00 02 5A 0C 00 32 00 00 00 00 00 00 00 02 D4 C3 B2 A1"));
    EXPECT_TRUE(Clean(air));
    EXPECT_TRUE(Clean(base));
    EXPECT_EQ(Update(), Body(""));
}

TEST_F(CycleUpdateGroupTest, SonobuoyLineWritesItsBoxAndEndsAsPairs)
{
    auto made = std::make_unique<SonobuoyLine>(20);
    made->sideId = 1;
    made->SetLocation(LatLonPoint(10 * kNm, 10 * kNm));
    SonobuoyLine& line = *static_cast<SonobuoyLine*>(World().Units().Insert(std::move(made)));
    World().BindChangeTracking(2);
    World().SetTimeCompression(15);
    Update();
    EXPECT_EQ(Update(), Body(""));
    line.searchRect[0] = 1;
    line.searchRect[1] = 2;
    line.searchRect[2] = 3;
    line.searchRect[3] = 4;
    line.lastLat = 5;
    line.lastLon = 6;
    line.lineLength = 7u;
    line.buoys.Insert(std::make_unique<IDRec>(33));
    // 44 words: 38 and 39 (byte 4 bits 6, 7), 41 and 43 (byte 5 bits 1, 3).
    EXPECT_EQ(Update(), Body("14 00 2C 00 00 00 00 00 C0 0A " + Le32(1) + " " + Le32(2) + " " + Le32(3) + " " + Le32(4) +
                             " 00 00 01 00 21 00 4E 21 00 " + Le32(5) + " " + Le32(6) + " " + Le32(7)));
    EXPECT_TRUE(Clean(line));
    EXPECT_EQ(Update(), Body(""));
}

// Mounts and attacks hold plain numbers; with no replay recorded, the update's own comparison marks them.
TEST_F(CycleUpdateTest, MountsAndAttacksAreComparedWithWhatTheClientsWereSent)
{
    Ship& ship = AddShip(1);
    ship.pendingAttacks.Insert(std::make_unique<PendingAttack>(0x4D));
    ship.actualAttacks.Insert(std::make_unique<ActualAttack>(0x58));
    World().BindChangeTracking(2);
    World().SetTimeCompression(15);
    Update();
    EXPECT_EQ(Update(), Body(""));
    ASSERT_GT(ship.mounts.Count(), 0u);
    Mount& mount = *ship.mounts.First();

    // The mount's state alone: its bitmap (8 words, word 0) and the u32.
    mount.state = 0x05060708u;
    const std::string mountDelta = Le16(mount.GetId()) + " 43 08 00 01 " + Le32(0x05060708u);
    std::string u = Update();
    EXPECT_NE(u.find(mountDelta), std::string::npos) << u;
    EXPECT_TRUE(Clean(ship));
    EXPECT_EQ(Update(), Body(""));

    // A pending attack goes without a bitmap: its records whole.
    PendingAttack& pending = *ship.pendingAttacks.Find(0x4D);
    AttackRec rec;
    rec.quantity = 2;
    pending.AddRecord(rec);
    ByteWriter records;
    WriteAttackRecList(records, pending.attacks);
    u = Update();
    EXPECT_NE(u.find("4D 00 43 " + HexBytes(records.Data())), std::string::npos) << u;
    EXPECT_EQ(Update(), Body(""));

    // An actual attack writes its attackers (word 2) before words 0, 1 and 3.
    ActualAttack& actual = *ship.actualAttacks.Find(0x58);
    actual.attackers.push_back({0x21, 3});
    actual.otherDamage = 9;
    actual.missileDamage = 4;
    u = Update();
    EXPECT_NE(u.find("58 00 43 04 00 0D 01 00 21 00 03 00 " + Le32(4) + " " + Le32(9)), std::string::npos) << u;
    EXPECT_TRUE(Clean(ship));
    EXPECT_EQ(Update(), Body(""));
}

TEST_F(CycleUpdateTest, ReplayFramesNoLongerMarkMountsForTheClients)
{
    Ship& ship = AddShip(1);
    World().BindChangeTracking(3);
    World().SetTimeCompression(15);
    Update();
    ByteWriter first;
    World().WriteChangeFrame(first);
    Mount& mount = *ship.mounts.First();
    mount.state = 0x11u;
    ByteWriter frame;
    World().WriteChangeFrame(frame);
    // The frame marked and cleared the replay channel only; the update still finds the change itself.
    TreeListBase& node = mount;
    EXPECT_FALSE(node.Tracker().IsChanged(kClients));
    const std::string u = Update();
    EXPECT_NE(u.find(Le16(mount.GetId()) + " 43 08 00 01 " + Le32(0x11u)), std::string::npos) << u;
    mount.state = 0x12u;
    EXPECT_NE(Update(), Body(""));
    EXPECT_EQ(Update(), Body(""));
    ByteWriter after;
    World().WriteChangeFrame(after);
    EXPECT_FALSE(node.Tracker().IsChanged(1)) << "the frame took the second change";
}
}  // namespace
