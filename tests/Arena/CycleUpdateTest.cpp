// The clients' update body of a world: its empty form, a ship's position change byte by byte, the
// third emission schedule's byte, and the replay recording (bit 1) running beside it untouched.
#include <gtest/gtest.h>

#include "Arena/Entities/Ship.h"
#include "Arena/Entities/Sub.h"
#include "Map/Threat_Poly.h"
#include "scenario/Side.h"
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
    Update();  // the sides' new elements are not the changed-only form's: the sides' own records carry them
    EXPECT_EQ(Update(), Body(""));

    // The sides' elements were made new by the bind; the changed-only form never sends a side whole,
    // so each goes as 'N' under its side's first change, then as 'C'.
    ASSERT_TRUE(sides.SetPosture(1, 2, Posture::Hostile));
    EXPECT_EQ(Update(), Le32(0) + " 01 00 01 00 05 00 08 00 00 01 00 02 00 4E 02 00 01 0F 00 00 00 00 00 00 00 00 00 00 00");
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
}  // namespace
