#include <gtest/gtest.h>

#include <memory>

#include "Arena/Entities/Facility.h"
#include "Arena/Entities/WorldAccessors.h"
#include "annex/AnnexLists.h"
#include "support/AnnexTestData.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace {

namespace id = annexdata::id;

class FacilityTest : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        annexdata::FillFixtureAnnexes();
        MakeSession().fileVersion = testunit::CurrentFileVersion();
        session->ioMode = Session::IoMode::ReadingOrSaving;  // a saved game: fuel fractions are read
    }
    void TearDown() override
    {
        annexdata::ResetAnnexes();
        WorldFixture::TearDown();
    }
    static std::unique_ptr<AirFacility> Area(std::uint16_t areaId, std::uint32_t type, std::uint32_t sizes, std::uint8_t room)
    {
        auto f = std::make_unique<AirFacility>(areaId);
        f->type = type;
        f->sizes = sizes;
        f->capacity[0] = room;
        return f;
    }
};

TEST_F(FacilityTest, TheAirfieldGetsTheLandLineItsCommsAndLinksAfterARebuild)
{
    Facility f(id::kAirfield);
    ASSERT_EQ(f.comms.Count(), 3u);
    EXPECT_EQ(f.comms.Find(1)->commType, 40);
    EXPECT_NE(f.comms.Find(2), nullptr);
    EXPECT_NE(f.comms.Find(3), nullptr);
    EXPECT_EQ(f.name, "Airfield");
    EXPECT_EQ(f.typeCode, "F");
    EXPECT_EQ(f.databaseId, id::kAirfield);
    EXPECT_EQ(f.topHeight, 30.0);
    EXPECT_EQ(f.airFacilities.Count(), 2u);
    EXPECT_EQ(f.freeSpace, f.aircraftCapacity);
    EXPECT_TRUE(f.targetType & Facility::kTargetRunway);
    f.RebuildFromDatabase();
    EXPECT_EQ(f.comms.Count(), 3u);
    EXPECT_TRUE(f.Flags() & 0x4000);

    Facility none(999);
    EXPECT_EQ(none.comms.Count(), 1u);
    EXPECT_EQ(none.databaseId, 0);
}

TEST_F(FacilityTest, TargetTypesFollowArmourAndEquipment)
{
    struct Case {
        std::uint32_t armour;
        bool fuel;
        bool mounts;
        std::uint32_t expected;
    };
    for (const Case c : {Case{3, true, false, 0x80}, Case{2, true, false, 0x40}, Case{2, false, true, 0x200},
                         Case{1, false, true, 0x100}, Case{3, false, false, 0x80}, Case{0, false, false, 0x40}}) {
        Facility f;
        f.generalArmour = c.armour;
        if (c.fuel) f.fuelStorages.Append(new FuelStorage(id::kAvgas));
        if (c.mounts) f.mounts.Insert(std::make_unique<Mount>(1));
        f.ComputeTargetType();
        EXPECT_EQ(f.targetType, c.expected) << c.armour << c.fuel << c.mounts;
    }
    Facility runway;
    runway.airFacilities.Insert(Area(1, 1, 64, 0));
    runway.ComputeTargetType();
    EXPECT_EQ(runway.targetType, Facility::kTargetRunway);
    EXPECT_TRUE(runway.facilityFlags & Facility::kHasRunwayOrParking);
}

TEST_F(FacilityTest, ARunwayGivesUnlimitedSpaceAndHangarsCountTheirRoom)
{
    constexpr std::uint32_t kSmallAircraft = 16u << 11;
    Facility f;
    f.airFacilities.Insert(Area(1, 5, 64, 10));  // hangar
    f.aircraftCapacity = 100;
    f.freeSpace = 100;
    EXPECT_EQ(f.GetFreeAircraftSpace(kSmallAircraft), 5);  // 2 * (10 div 2) = 10 spaces, 2 each
    f.airFacilities.Insert(Area(2, 1, 64, 0));              // runway
    EXPECT_EQ(f.GetFreeAircraftSpace(kSmallAircraft), 32767);
    EXPECT_EQ(f.GetAircraftCapacity(1, 0), 64);
    EXPECT_EQ(f.GetAircraftCapacity(0, 0), 0);
}

TEST_F(FacilityTest, FreeSpaceRecountsWhenNoneIsLeft)
{
    Facility f;
    f.aircraftCapacity = 20;
    auto p = std::make_unique<PlaneRec>(1);
    p->count = 2;
    p->spaceEach = 3;
    f.aircraft.Insert(std::move(p));
    f.freeSpace = 0;
    f.ReleaseAircraftSpace(5);
    EXPECT_EQ(f.freeSpace, 14);
    f.ReleaseAircraftSpace(5);
    EXPECT_EQ(f.freeSpace, 19);
    f.UseAircraftSpace(40);
    EXPECT_EQ(f.freeSpace, 0);
}

TEST_F(FacilityTest, ParkedAircraftHitsTakeOnePerFullShare)
{
    EXPECT_EQ(Facility::ParkedAircraftHits(50, 48, {3}), std::vector<std::uint16_t>{1});
    EXPECT_EQ(Facility::ParkedAircraftHits(50, 10, {3}), std::vector<std::uint16_t>{0});
    EXPECT_EQ(Facility::ParkedAircraftHits(12, 11, {30, 2}), (std::vector<std::uint16_t>{3, 0}));
}

TEST_F(FacilityTest, RecordsWriteReadWriteEqualAndRefuseUnknownModelCategories)
{
    Facility f(id::kAirfield);
    f.SetId(7);
    f.SetFlags(0x4000);  // as it comes into play with two or more comms
    ByteWriter first;
    f.Write(first);
    ByteReader r(first.Data());
    ASSERT_EQ(r.u8(), 'F');
    Facility back;
    ASSERT_TRUE(back.Read(r)) << r.Error();
    EXPECT_EQ(r.Left(), 0u);
    EXPECT_EQ(back.comms.Count(), 3u);
    EXPECT_EQ(back.topHeight, 30.0);
    // Reading refreshes the derived sensor figures; from then on the record stays as it is.
    ByteWriter second;
    back.Write(second);
    ByteReader r1(second.Data());
    r1.u8();
    Facility again;
    ASSERT_TRUE(again.Read(r1)) << r1.Error();
    ByteWriter third;
    again.Write(third);
    EXPECT_EQ(second.Data(), third.Data());

    // The damage-model category follows the two armour words.
    ByteWriter head;
    head.u8('F');
    head.u16(7);
    f.airFacilities.Write(head);
    f.aircraft.Write(head);
    head.u16(f.databaseId);
    head.u16(static_cast<std::uint16_t>(f.name.size()));
    const std::size_t category = head.Size() + f.name.size() + 2 + 2 + 4 + 4 + 4;
    std::string bad = first.Data();
    bad[category] = 3;
    ByteReader r2(bad);
    r2.u8();
    Facility broken;
    EXPECT_FALSE(broken.Read(r2));
    EXPECT_NE(r2.Error().find("Unknown Model Category"), std::string::npos) << r2.Error();
}

}  // namespace
