/*
 * Tests a single Facility: what it takes from its annex record, its target type and aircraft
 * space, its saved record in the current and an older layout, critical hits and the map symbol.
 * Facilities are built on the stack and mostly stay outside the world; events are found by the id
 * a test gives them. The record tests write, read and write again, and compare bytes. The hit
 * tests reseed the shared random generator to foresee the roll the code will make, so they depend
 * on the order in which numbers are drawn.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Arena/Components/CriticalEvent.h"
#include "Arena/Components/DamageModel.h"
#include "annex/AnnexFacility.h"
#include "Arena/Entities/Facility.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/EventTypes.h"
#include "Map/Map.h"
#include "Map/MapTerrain.h"
#include "annex/AnnexLists.h"
#include "common/RandomGen.h"
#include "common/GameErrors.h"
#include "support/AnnexTestData.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace {

namespace id = annexdata::id;

// Fills the annexes for every test and puts the session into reading or saving at the current file
// version. A test that needs an older version changes it after writing its records.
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
    // Sets the first capacity slot only. The tests use type 1 for a runway, 5 for a hangar and 8
    // for open parking.
    static std::unique_ptr<AirFacility> Area(std::uint16_t areaId, std::uint32_t type, std::uint32_t sizes, std::uint8_t room)
    {
        auto f = std::make_unique<AirFacility>(areaId);
        f->type = type;
        f->usableSizeClass = sizes;
        f->capacity[0] = room;
        return f;
    }
};

TEST_F(FacilityTest, TheAirfieldGetsTheLandLineItsCommsAndLinksAfterARebuild)
{
    Facility f(id::kAirfield);
    // A fatal check, because the next line dereferences the comm it looks up.
    ASSERT_EQ(f.comms.Count(), 3u);
    EXPECT_EQ(f.comms.Find(1)->commType, 40);
    EXPECT_NE(f.comms.Find(2), nullptr);
    EXPECT_NE(f.comms.Find(3), nullptr);
    EXPECT_EQ(f.name, "Airfield");
    EXPECT_EQ(f.typeCode, "F");
    EXPECT_EQ(f.databaseId, id::kAirfield);
    EXPECT_EQ(f.topHeight, 30.0);
    EXPECT_EQ(f.airFacilities.Count(), 2u);
    // Nothing is parked in a new facility, so all of its capacity is free.
    EXPECT_EQ(f.freeSpace, f.aircraftCapacity);
    EXPECT_TRUE(f.targetType & Facility::kTargetRunway);
    // A rebuild must not add the same comms again: the count stays at 3, and the flag 0x4000 is
    // set.
    f.RebuildFromDatabase();
    EXPECT_EQ(f.comms.Count(), 3u);
    EXPECT_TRUE(f.Flags() & 0x4000);

    // An unknown record still gives one comm, and the facility keeps 0 as its database id, not the
    // 999 asked for.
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
    // With mounts, armour 1 gives 0x100 and 2 gives 0x200. Without them, 2 gives 0x40 and 3 gives
    // 0x80, and fuel makes no difference: armour 3 gives 0x80 with it and without.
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
    // Equality, not a bit test: a runway replaces the armour types instead of adding to them. Its
    // area has no room at all, so room plays no part.
    EXPECT_EQ(runway.targetType, Facility::kTargetRunway);
    EXPECT_TRUE(runway.facilityFlags & Facility::kHasRunwayOrParking);
}

TEST_F(FacilityTest, ARunwayGivesUnlimitedSpaceAndHangarsCountTheirRoom)
{
    constexpr std::uint32_t kSmallAircraft = 16u << 11;
    Facility f;
    f.airFacilities.Insert(Area(1, 5, 64, 10));  // hangar
    // Set well above the hangar's room, so that the hangar is the limit in the first check.
    f.aircraftCapacity = 100;
    f.freeSpace = 100;
    EXPECT_EQ(f.GetFreeAircraftSpace(kSmallAircraft), 5);  // 2 * (10 div 2) = 10 spaces, 2 each
    f.airFacilities.Insert(Area(2, 1, 64, 0));              // runway
    // 32767 is the largest 16-bit signed value and stands for no limit; the free space of 100 no
    // longer matters.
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
    // Zero is the case that triggers a recount from the parked aircraft instead of a plain
    // addition.
    f.freeSpace = 0;
    f.ReleaseAircraftSpace(5);
    // Recounted as 20 - 2 * 3 = 14; the 5 released are not added on top, or it would be 19.
    EXPECT_EQ(f.freeSpace, 14);
    f.ReleaseAircraftSpace(5);
    // With space left, the release is simply added: 14 + 5 = 19.
    EXPECT_EQ(f.freeSpace, 19);
    // Using more than is free stops at 0 and does not go negative.
    f.UseAircraftSpace(40);
    EXPECT_EQ(f.freeSpace, 0);
}

TEST_F(FacilityTest, ParkedAircraftHitsTakeOnePerFullShare)
{
    // The arguments are the size of the roll, the number rolled and the aircraft count of each
    // entry; the result has one number per entry in the same order. A roll runs from 0 to one
    // below its size, so 48 of 50 and 11 of 12 are near the top.
    EXPECT_EQ(Facility::ParkedAircraftHits(50, 48, {3}), std::vector<std::uint16_t>{1});
    EXPECT_EQ(Facility::ParkedAircraftHits(50, 10, {3}), std::vector<std::uint16_t>{0});
    EXPECT_EQ(Facility::ParkedAircraftHits(12, 11, {30, 2}), (std::vector<std::uint16_t>{3, 0}));
}

TEST_F(FacilityTest, RecordsWriteReadWriteEqualAndRefuseUnknownModelCategories)
{
    Facility f(id::kAirfield);
    f.SetId(7);
    f.SetFlags(0x4000);  // as it comes into play with two or more comms
    f.SetLocation(f.location);  // and at its place
    ByteWriter first;
    f.Write(first);
    ByteReader r(first.Data());
    // The letter tells a list reader which class to make, so Read expects it to be consumed
    // already.
    ASSERT_EQ(r.u8(), 'F');
    Facility back;
    ASSERT_TRUE(back.Read(r)) << r.Error();
    EXPECT_EQ(r.Left(), 0u);
    EXPECT_EQ(back.comms.Count(), 3u);
    EXPECT_EQ(back.topHeight, 30.0);
    // A facility built from its class has settled what a read settles: the record stays as it is.
    ByteWriter second;
    back.Write(second);
    EXPECT_EQ(second.Data(), first.Data());
    // The second round checks that a facility that was itself read writes the same bytes again.
    ByteReader r1(second.Data());
    r1.u8();
    Facility again;
    ASSERT_TRUE(again.Read(r1)) << r1.Error();
    ByteWriter third;
    again.Write(third);
    EXPECT_EQ(second.Data(), third.Data());

    // The damage-model category follows the two armour words.
    ByteWriter head;
    // Rebuilds the start of the record only to learn its length, since the lists and the name vary
    // in size. A change to the fields ahead of the category has to be repeated here.
    head.u8('F');
    head.u16(7);
    f.airFacilities.Write(head);
    f.aircraft.Write(head);
    f.aircraft.WriteHighestId(head);
    head.u16(f.databaseId);
    head.u16(static_cast<std::uint16_t>(f.name.size()));
    // The head ends with the length of the name, so the name's bytes and the fixed fields up to
    // the category are added.
    const std::size_t category = head.Size() + f.name.size() + 2 + 2 + 4 + 4 + 4;
    std::string bad = first.Data();
    // Changes one byte, so the record is sound up to this point and the failure can come only from
    // the category.
    bad[category] = 3;
    ByteReader r2(bad);
    r2.u8();
    Facility broken;
    EXPECT_FALSE(broken.Read(r2));
    EXPECT_NE(r2.Error().find("Unknown Model Category"), std::string::npos) << r2.Error();
}

}  // namespace

namespace {

/// Ground at a fixed elevation everywhere.
class Plateau : public MapTerrainSource {
public:
    // The elevation counts in tens of metres: 12 here becomes an altitude of 120.
    explicit Plateau(std::int16_t tens) : m_tens(tens) {}
    bool IsLand(const LatLonPoint&) const override { return true; }
    std::int16_t GetElevation(const LatLonPoint&) const override { return m_tens; }
    bool FindCrossing(const LatLonPoint&, const LatLonPoint&, int) const override { return false; }

private:
    std::int16_t m_tens;
};

TEST_F(FacilityTest, OldRecordsComputeTheTopHeightFromTheGround)
{
    Facility f;
    f.databaseId = id::kAirfield;  // a structure 30 m high
    f.name = "Old";
    f.SetId(7);
    ByteWriter current;
    f.Write(current);
    // Written apart to learn its length: the unit part comes near the end of the full record, with
    // the 8-byte top height after it.
    ByteWriter unitPart;
    f.WriteUnit(unitPart);
    const std::string full = current.Data(), unit = unitPart.Data();
    // The length of what stands before the unit part; the offsets below count from it.
    const std::size_t prefix = full.size() - unit.size() - 8;

    // The same record as a 3.7.1.0 file holds it: two i16 damage values, the two noise levels after
    // the id, none of the later unit fields, the altitude in tenths and no top height.
    ByteWriter old;
    // Letter, id and the two empty lists, without the highest entry id that follows them since 3.10.0.29.
    const std::size_t lists = 1 + 2 + 2 + 2;
    old.bytes(full.data(), lists);
    // Skips the 2 bytes of the highest entry id and stops 28 bytes before the unit part: 24 for
    // the model block and 4 for the flags, which are copied separately below.
    old.bytes(full.data() + lists + 2, prefix - 28 - lists - 2);  // up to the model block (24 bytes) and the flags
    old.i16(40);
    old.i16(25);
    old.bytes(full.data() + prefix - 4, 4);
    old.bytes(unit.data(), 2);
    old.u16(0);
    old.u16(0);
    // The offset within the unit part at which the later fields begin. Type code and name count
    // with their 2-byte lengths, so it follows the strings.
    const std::size_t later = 2 + 2 + 2 + (2 + f.typeCode.size()) + 1 + 2 + 4 + 4 + (2 + f.name.size()) + 2 + 2 + 2 + 12 + 2;
    old.bytes(unit.data() + 2, later - 2);
    // Leaves out the 46 bytes of later fields and the last 9, which are the 8-byte altitude and
    // one closing byte; those two are written next in their old form.
    old.bytes(unit.data() + later + 46, unit.size() - later - 46 - 9);
    old.i16(0);
    old.u8(static_cast<std::uint8_t>(unit.back()));

    Plateau ground(12);
    session->map = std::make_unique<Map>();
    SetMapTerrainSource(&ground);
    // Lowered only now, after both source records are written; it makes Read expect the old
    // layout.
    session->fileVersion = FormatVersion(3, 7, 1, 0);
    ByteReader r(old.Data());
    ASSERT_EQ(r.u8(), 'F');
    Facility back;
    const bool ok = back.Read(r);
    // Taken out before the first fatal check, which would leave the test while the hook still
    // pointed at the local ground.
    SetMapTerrainSource(nullptr);
    ASSERT_TRUE(ok) << r.Error();
    EXPECT_EQ(r.Left(), 0u);
    EXPECT_EQ(back.name, "Old");
    // Comes from the ground, as the record itself holds 0.
    EXPECT_EQ(back.altitude, 120.0);
    // The ground at 120 plus the 30 of the airfield's structure.
    EXPECT_EQ(back.topHeight, 150.0);
    // The old pair is capacity and the points left.
    ASSERT_NE(dynamic_cast<DamageModel_Facility*>(back.damageModel), nullptr);
    EXPECT_EQ(back.GetDamageCapacity(), 40u);
    // Capacity 40 with 25 points left makes 15 points of damage.
    EXPECT_EQ(back.damageModel->GetDamage(), 15u);
}

TEST_F(FacilityTest, TheDamageModelBlockKeepsFacilityDamageAndARunwaysState)
{
    Facility f(id::kAirfield);
    f.SetId(7);
    auto* built = dynamic_cast<DamageModel_Facility*>(f.damageModel);
    ASSERT_NE(built, nullptr) << "a facility of the class gets the facility model";
    EXPECT_EQ(f.GetDamageCapacity(), FindAnnexFacility(id::kAirfield)->damagePoints);
    f.ApplyDamage(300, 1);
    ASSERT_EQ(f.damageModel->GetDamage(), 300u);
    World().Events().Clear();  // the destruction check it queued

    // Writes a facility, reads it into a new one and demands that all bytes are used. It hands out
    // the written bytes on request.
    auto readBack = [](Facility& from, std::string* bytes = nullptr) {
        ByteWriter w;
        from.Write(w);
        if (bytes) *bytes = w.Data();
        ByteReader r(w.Data());
        r.u8();
        auto back = std::make_unique<Facility>();
        EXPECT_TRUE(back->Read(r)) << r.Error();
        EXPECT_EQ(r.Left(), 0u);
        return back;
    };
    std::string bytes;
    auto back = readBack(f, &bytes);
    ASSERT_NE(dynamic_cast<DamageModel_Facility*>(back->damageModel), nullptr);
    EXPECT_EQ(back->damageModel->GetDamage(), 300u);
    EXPECT_EQ(back->GetDamageCapacity(), f.GetDamageCapacity());
    // Reading sets the derived flags; from then on the record stays as it is.
    std::string second, third;
    auto twice = readBack(*back, &second);
    readBack(*twice, &third);
    EXPECT_EQ(third, second);

    // A runway (category 1) reads back as a runway, destroyed or not.
    Facility strip(id::kAirfield);
    strip.SetId(8);
    // Set by hand together with the runway model below, so that type and model agree when the
    // record is read.
    strip.targetType = Facility::kTargetRunway;
    strip.SetDamageModel(new DamageModel_Runway(&strip, 500, 1));
    ASSERT_TRUE(strip.damageModel->ApplyDamage(damage::kDestroyAmount, 4096, 0, 0));
    World().Events().Clear();
    auto runway = readBack(strip);
    auto* model = dynamic_cast<DamageModel_Runway*>(runway->damageModel);
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->Destroyed());
    // The capacity is kept though the runway is destroyed, so damage and capacity are both
    // restored.
    EXPECT_EQ(runway->GetDamageCapacity(), 500u);
}

TEST_F(FacilityTest, RunwayHitsSpareTheSurfaceForSomeKindsAndTakeParkedAircraft)
{
    Facility f(id::kAirfield);
    f.SetId(7);
    f.targetType = Facility::kTargetRunway;
    for (auto [entry, count] : {std::pair{1, 30}, std::pair{2, 2}}) {
        auto p = std::make_unique<PlaneRec>(static_cast<std::uint16_t>(entry));
        p->count = static_cast<std::uint16_t>(count);
        f.aircraft.Insert(std::move(p));
    }
    struct Case {
        std::uint32_t kind;
        std::uint32_t d;
        bool surface;
    };
    // Each kind has its own size of roll: 12 for 0x800, 50 for the others. Kinds 1 and 0x20000
    // leave the surface whole.
    for (const Case& c : {Case{0x800, 12, true}, Case{1, 50, false}, Case{0x20000, 50, false}, Case{0x40, 50, true}}) {
        // Removes what the case before queued for unit 7, or its hits would be read again.
        RemoveUnitEvents(0, 7);
        GetArenaRandomGen()->Seed(77);
        const std::uint16_t roll = RandomRoll(static_cast<std::uint16_t>(c.d));
        const std::vector<std::uint16_t> hits = Facility::ParkedAircraftHits(c.d, roll, {30, 2});
        // The same seed again makes ApplyCriticalHit draw the number just foreseen. That holds
        // only while the roll for parked aircraft is its first draw.
        GetArenaRandomGen()->Seed(77);
        f.ApplyCriticalHit(3, c.kind);
        std::vector<std::uint16_t> seen(2, 0);
        bool surface = false;
        for (GameEvent* e = FindNextUnitEvent(Code(EventType::Critical), nullptr, 7); e;
             e = FindNextUnitEvent(Code(EventType::Critical), e, 7)) {
            auto* hit = static_cast<CriticalEvent*>(e);
            if (hit->kind == 15) surface = true;
            else if (hit->kind == 4) seen[hit->first - 1] = hit->second;
            else ADD_FAILURE() << "kind " << hit->kind;
        }
        EXPECT_EQ(surface, c.surface) << c.kind;
        EXPECT_EQ(seen, hits) << c.kind;
    }
}

TEST_F(FacilityTest, OtherFacilitiesDrawASystemAndArmourMayStopIt)
{
    std::vector<std::string> messages;
    SetGameMessageListener([&](const std::string& text) { messages.push_back(text); });
    Facility f(id::kBunker);
    f.SetId(8);
    // Ten equally likely places: kind 1 has five, kind 5 four and kind 18 one. The order matters
    // too, since the roll is used as the index.
    static constexpr std::uint32_t kTable[10] = {1, 1, 1, 1, 1, 5, 5, 5, 5, 18};
    for (bool armourHolds : {false, true}) {
        // Answering false means the hit does not get through the armour. The first round runs
        // without this hook, so every hit gets through there.
        if (armourHolds) SetArmourTest([](std::uint8_t, std::uint32_t, std::uint32_t) { return false; });
        for (std::uint32_t seed = 1; seed <= 12; ++seed) {
            RemoveUnitEvents(0, 8);
            messages.clear();
            GetArenaRandomGen()->Seed(seed);
            const std::uint32_t kind = kTable[RandomRoll(10)];
            GetArenaRandomGen()->Seed(seed);
            f.ApplyCriticalHit(2, 1);
            auto* e = static_cast<CriticalEvent*>(FindNextUnitEvent(Code(EventType::Critical), nullptr, 8));
            // The sensor armour (3) and the general armour (1) can stop what is not kind 1.
            if (armourHolds && kind != 1) {
                EXPECT_FALSE(e);
                ASSERT_EQ(messages.size(), 1u);
                // Kind 5 is stopped by the sensor armour, the remaining kind, 18, by the general
                // armour.
                EXPECT_NE(messages[0].find(kind == 5 ? "Sensor Armor" : "General Armor"), std::string::npos);
                continue;
            }
            ASSERT_TRUE(e) << seed;
            EXPECT_EQ(e->kind, kind);
            // Kind 1 carries the first argument of the call, 2, along; the others carry 0.
            EXPECT_EQ(e->second, kind == 1 ? 2 : 0);
        }
    }
    // Both hooks are global, and the listener refers to a local list, so they are cleared before
    // the test returns.
    SetArmourTest({});
    SetGameMessageListener({});
}

TEST_F(FacilityTest, TheMapSymbolFollowsWhatTheFacilityHolds)
{
    Facility field(id::kAirfield);
    field.displayFlags = 0x1FF;
    field.SetMapSymbol();
    // The low nine bits survive and the symbol goes into the bits above them.
    EXPECT_EQ(field.displayFlags, 2048 | 0x1FF);
    Facility parking;
    parking.airFacilities.Insert(Area(1, 8, 64, 10));
    parking.SetMapSymbol();
    EXPECT_EQ(parking.displayFlags & ~0x1FF, 5632);
    Facility bare;
    bare.displayFlags = 0xFE00;
    bare.SetMapSymbol();
    // The old symbol bits are cleared before the new ones are set: 0xFE00 becomes 0x0E00, which is
    // 3584.
    EXPECT_EQ(bare.displayFlags, 3584);
}

}  // namespace
