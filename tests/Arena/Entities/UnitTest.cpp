#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/GameEvent.h"
#include "annex/AnnexLists.h"
#include "sensors/ECMRec.h"
#include "support/AnnexTestData.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace {

AttackRec Pending(std::uint16_t target, std::uint16_t mount, std::uint16_t entry, std::uint8_t n)
{
    AttackRec a;
    a.targetId = target;
    a.mountId = mount;
    a.weaponEntryId = entry;
    a.quantity = n;
    return a;
}


namespace id = annexdata::id;
using testunit::TestUnit;

class UnitTest : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        annexdata::FillFixtureAnnexes();
        testunit::RegisterTestUnits();
        MakeSession().fileVersion = testunit::CurrentFileVersion();
        session->ioMode = Session::IoMode::ReadingOrSaving;  // a saved game: fuel fractions are read
    }
    void TearDown() override
    {
        testunit::UnregisterTestUnits();
        annexdata::ResetAnnexes();
        WorldFixture::TearDown();
    }

    TestUnit& Add(std::unique_ptr<TestUnit> u) { return *static_cast<TestUnit*>(World().Units().Insert(std::move(u))); }

    /// A unit with equipment in every list: a diesel plant with its fuel, a reactor, a sensor, a comm,
    /// a mount with two weapon entries, a pending attack on them, a jamming record and a path point.
    static std::unique_ptr<TestUnit> Equipped(std::uint16_t unitId)
    {
        auto u = std::make_unique<TestUnit>('S', unitId);
        u->name = "Resolute";
        u->typeCode = "DDG";
        u->databaseId = id::kDestroyer;
        auto diesel = Propulsion::FromDatabase(id::kGasTurbine);
        diesel->SetId(1);
        u->propulsion.Insert(std::move(diesel));
        u->fuelStorages.Append(new FuelStorage(id::kShipFuel));
        u->UpdateFuelAvailability();
        auto sensor = CreateSensor(1);
        sensor->SetId(1);
        sensor->maxRange = 40;
        sensor->capabilities = 0x3;
        u->sensors.Insert(std::move(sensor));
        auto comm = std::make_unique<Comm>(1);
        comm->commType = 12;
        comm->range = 300;
        u->comms.Insert(std::move(comm));
        auto mount = std::make_unique<Mount>(4);
        mount->capacity = 20;
        for (auto [entryId, n] : {std::pair{7, 8}, std::pair{9, 2}}) {
            WeaponRec e;
            e.id = static_cast<std::uint16_t>(entryId);
            e.count = static_cast<std::uint16_t>(n);
            mount->weapons.push_back(e);
        }
        mount->RecalculateFreeCapacity();
        u->mounts.Insert(std::move(mount));
        auto attack = std::make_unique<PendingAttack>(33);
        attack->attacks = {Pending(33, 4, 7, 2), Pending(33, 4, 9, 1), Pending(33, 4, 7, 3)};
        u->pendingAttacks.Insert(std::move(attack));
        auto ecm = std::make_unique<ECMRec>(12);
        ecm->SetLevel(0x4, 60);
        u->ecmList.Insert(std::move(ecm));
        auto* point = new PathPoint;
        point->SetLocation(LatLonPoint(4096 * 60, 4096 * 60));
        u->path.Append(point);
        u->speedPercent = 80;
        u->SetLocation(LatLonPoint(1000, 2000));
        u->UpdateProjection();
        u->sideId = 2;
        u->SetSpeed(0, 0, false);  // as reading leaves it: engines set for the ordered speed
        return u;
    }

    static std::string Bytes(Unit& u)
    {
        ByteWriter w;
        u.Write(w);
        return w.Data();
    }
    /// A unit read from a record (the letter first, as the unit list reads it).
    static std::unique_ptr<Unit> ReadBack(const std::string& bytes, std::string* error = nullptr)
    {
        ByteReader r(bytes);
        auto u = IDListTraits<Unit>::ReadNew(r);
        if (error) *error = r.Error();
        if (u && r.Left() != 0) return nullptr;
        return u;
    }
};

TEST_F(UnitTest, AFreshUnitHasCommsOnAndFullSpeedPercents)
{
    TestUnit u;
    EXPECT_EQ(u.Flags(), Unit::kFlagCommsOn);
    EXPECT_EQ(u.speedPercent, 100);
    EXPECT_EQ(u.maxSpeedPercent, 100);
    EXPECT_TRUE(u.name.empty());
    EXPECT_EQ(u.GroupType(), 0);
}

TEST_F(UnitTest, DataBlockAndEmissionState)
{
    TestUnit u('S', 1234);
    u.typeCode = "DD";
    u.course = 245760 * 95;
    u.speed = 27;
    u.UpdateDataBlock();
    EXPECT_STREQ(u.GetDataBlockLabel(), "D234 ");
    EXPECT_STREQ(u.dataBlockCourse, "095");
    EXPECT_STREQ(u.dataBlockSpeed, "0027");
    // The widest values wrap to the block's cells; a unit with its own track number shows it instead.
    u.course = 245760 * 1359;
    u.speed = 12345;
    u.tadilInfo.SetOwnTrackID(TADIL_J::TADILJTrackID15(012345));
    u.UpdateDataBlock();
    EXPECT_STREQ(u.GetDataBlockLabel(), "12345");
    EXPECT_STREQ(u.dataBlockCourse, "359");
    EXPECT_STREQ(u.dataBlockSpeed, "2345");
    u.tadilInfo.SetOwnTrackID(TADIL_J::TADILJTrackID15(0));
    u.typeCode.clear();
    u.SetId(1000);
    u.UpdateDataBlock();
    EXPECT_STREQ(u.GetDataBlockLabel(), " 000 ");

    EXPECT_EQ(u.GetEmissionState(7), 0);
    u.emissionSchedules[2].intermittent = 1;
    EXPECT_EQ(u.GetEmissionState(7), 2) << "an intermittent jammer category, no jammer on";
    auto radar = CreateSensor(1);
    radar->SetId(1);
    radar->state.SetRaw(Sensor::kActive);
    u.sensors.Insert(std::move(radar));
    EXPECT_EQ(u.GetEmissionState(1), 1);
    EXPECT_EQ(u.GetEmissionState(18), 0);
}

TEST_F(UnitTest, ScheduleDeletionWaitsMinutesForAShipAndSecondsForOthers)
{
    World().SetGameTime(1000);
    Add(std::make_unique<TestUnit>('S', 1)).ScheduleDeletion(3);
    Add(std::make_unique<TestUnit>('P', 2)).ScheduleDeletion(3);
    GameEvent* ship = FindNextUnitEvent(67, nullptr, 1);
    GameEvent* plane = FindNextUnitEvent(67, nullptr, 2);
    ASSERT_NE(ship, nullptr);
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(ship->GetTime(), 1180u);
    EXPECT_EQ(plane->GetTime(), 1003u);
    EXPECT_TRUE(World().Units().Find(1)->IsRemoved());
    ASSERT_TRUE(plane->HandleEvent() == false);
    EXPECT_EQ(World().Units().Find(2), nullptr);
}

TEST_F(UnitTest, FastUpdateCountsEachUnitOnceAndReadingRestoresTheCount)
{
    TestUnit& u = Add(std::make_unique<TestUnit>('S', 1));
    u.BeginFastUpdate();
    u.BeginFastUpdate();
    EXPECT_EQ(session->fastUpdateCount, 1u);
    const std::string bytes = Bytes(u);
    u.EndFastUpdate();
    u.EndFastUpdate();
    EXPECT_EQ(session->fastUpdateCount, 0u);
    auto a = ReadBack(bytes);
    auto b = ReadBack(bytes);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(session->fastUpdateCount, 2u);
}

TEST_F(UnitTest, RecordsWriteReadWriteEqualAndRebuildAllocations)
{
    auto u = Equipped(5);
    const std::string bytes = Bytes(*u);
    std::string error;
    auto back = ReadBack(bytes, &error);
    ASSERT_NE(back, nullptr) << error;
    EXPECT_EQ(Bytes(*back), bytes);
    EXPECT_EQ(back->GetId(), 5);
    EXPECT_EQ(back->name, "Resolute");
    EXPECT_EQ(back->ecmList.Find(12)->GetId(), 12) << "the jamming unit's id comes back as the id";
    const Mount* m = back->mounts.Find(4);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->allocated, 6u);
    EXPECT_EQ(m->weapons[0].reservedCount, 5);
    EXPECT_EQ(m->weapons[1].reservedCount, 1);
    EXPECT_EQ(back->maxCommRange, 300);
    EXPECT_STREQ(back->GetDataBlockLabel(), "D005 ");
    EXPECT_EQ(back->sensors.Find(1)->owner, back.get());
}

TEST_F(UnitTest, RecordFieldsFollowTheFileVersion)
{
    auto u = Equipped(5);
    u->speedPercent = 50;
    u->propulsion.RemoveAll();  // its own record changes form in these versions too
    u->ecmList.RemoveAll();     // so do jamming records
    const std::string full = Bytes(*u);
    ByteWriter platform;
    u->WritePlatform(platform);
    // Fields 19-21 (two percent bytes, the TADIL J flag) sit just before the platform record.
    const std::size_t tadil = full.size() - platform.Data().size() - 4;
    const std::size_t percents = tadil - 2;
    const std::string noise = std::string("\x11\x00\x22\x00", 4);
    struct Row { FormatVersion version; bool noise, percents, tadil; };
    for (const Row& row : {Row{FormatVersion(3, 9, 0, 5), true, false, false},
                           Row{FormatVersion(3, 9, 0, 2), true, true, false},
                           Row{FormatVersion(3, 10, 0, 0), false, true, false},
                           Row{FormatVersion(3, 10, 0, 4), false, true, true}}) {
        SCOPED_TRACE(row.version.ToString());
        std::string bytes = full.substr(0, 3) + (row.noise ? noise : "") + full.substr(3, percents - 3) +
                            (row.percents ? full.substr(percents, 2) : "") +
                            (row.tadil ? full.substr(tadil, 4) : "") + full.substr(tadil + 4);
        session->fileVersion = row.version;
        std::string error;
        auto back = ReadBack(bytes, &error);
        ASSERT_NE(back, nullptr) << error;
        EXPECT_EQ(back->speedPercent, row.percents ? 50 : 100);
        EXPECT_EQ(static_cast<TestUnit&>(*back).interference, row.noise ? 0x11 : 0);
        EXPECT_EQ(static_cast<TestUnit&>(*back).selfNoise, row.noise ? 0x22 : 0);
    }
}

TEST_F(UnitTest, AScenarioPointsUnitsAlongTheirPathsAndASavedGameKeepsTheCourse)
{
    auto u = Equipped(5);  // its path point lies 60 arc-minutes north and east of it
    u->course = 7;
    const std::string bytes = Bytes(*u);
    session->header.SetScenarioFlag(0);
    EXPECT_EQ(ReadBack(bytes)->course, 7u) << "a saved game";
    session->header.SetScenarioFlag(1);
    const std::uint32_t course = ReadBack(bytes)->course;
    EXPECT_NEAR(static_cast<double>(course), 88473600.0 / 8, 245760 / 2) << "north-east, within half a degree";
}

TEST_F(UnitTest, TrackNumberZeroWritesNoBlock)
{
    auto u = Equipped(5);
    const std::string none = Bytes(*u);
    ByteWriter platform;
    u->WritePlatform(platform);
    const std::size_t flag = none.size() - platform.Data().size() - 4;
    EXPECT_EQ(none.substr(flag, 4), std::string(4, '\0'));

    u->tadilInfo.SetOwnTrackID(TADIL_J::TADILJTrackID15(0x1234));
    const std::string with = Bytes(*u);
    EXPECT_EQ(with.substr(flag, 4), std::string("\x01\x00\x00\x00", 4));
    auto back = ReadBack(with);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->tadilInfo, u->tadilInfo);
    EXPECT_EQ(Bytes(*back), with);
}

TEST_F(UnitTest, DamagedRecordsFailTheReadWithTheirReason)
{
    auto u = Equipped(5);
    auto expectFailure = [&](const std::string& bytes, const std::string& text) {
        std::string error;
        EXPECT_EQ(ReadBack(bytes, &error), nullptr);
        EXPECT_NE(error.find(text), std::string::npos) << error;
    };
    u->pendingAttacks.Find(33)->attacks[1].mountId = 99;
    expectFailure(Bytes(*u), "Missing mount found in corrupted scenario.  Load Failed.");
    u->pendingAttacks.Find(33)->attacks[1] = Pending(33, 4, 77, 1);
    expectFailure(Bytes(*u), "Missing weapon record found in corrupted scenario.  Load Failed.");
    u->pendingAttacks.Find(33)->attacks[1] = Pending(33, 4, 9, 1);

    std::string bytes = Bytes(*u);
    bytes[0] = 'Q';
    expectFailure(bytes, "'Q'");

    bytes = Bytes(*u);
    for (std::size_t cut = 1; cut < bytes.size(); cut += 5) {
        std::string error;
        EXPECT_EQ(ReadBack(bytes.substr(0, cut), &error), nullptr) << cut;
        EXPECT_FALSE(error.empty()) << cut;
    }
}

TEST_F(UnitTest, ARemovedUnitReadsWithoutPendingAttacks)
{
    auto u = Equipped(5);
    u->SetFlags(Unit::kFlagRemoved);
    u->pendingAttacks.Find(33)->attacks[0].mountId = 99;  // not even looked at
    auto back = ReadBack(Bytes(*u));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->pendingAttacks.Count(), 0u);
}

TEST_F(UnitTest, RandomChangesPlayForwardThenBackward)
{
    const std::string start = Bytes(*Equipped(5));
    auto live = ReadBack(start);
    auto replay = ReadBack(start);
    ASSERT_TRUE(live && replay);
    live->BindTracker(1);
    replay->BindTracker(0);
    ASSERT_EQ(Bytes(*live), Bytes(*replay));

    std::mt19937 gen(1515);
    std::vector<std::string> frames, states{Bytes(*live)};
    for (int f = 0; f < 60; ++f) {
        for (int k = 0; k < 4; ++k) {
            switch (gen() % 12) {
            case 0: live->SetFlags(1u << (gen() % 32)); break;
            case 1: live->ClearFlags(1u << (gen() % 32)); break;
            case 2: live->speedPercent = static_cast<std::uint8_t>(gen() % 101); break;
            case 3: live->sideId = static_cast<std::uint16_t>(gen() % 4); break;
            case 4: live->fuelCommitted = gen() % 1000; break;
            case 5: live->course = gen() % 88473600; break;
            case 6:  // playback projects at once; so does the live side here
                live->SetLocation(LatLonPoint(gen() % 100000, gen() % 100000));
                live->UpdateProjection();
                break;
            case 7: live->SetAltitude(static_cast<double>(gen() % 2000) - 1000); break;
            case 8: live->emissionLevel[gen() % 32] = static_cast<std::int16_t>(gen() % 100); break;
            case 9: live->SetSpeed(static_cast<std::uint16_t>(gen() % 35), 0, false); break;
            // The fuel list is recorded whole as it is after the frame, so it cannot be played backward.
            case 10: live->flags2 = gen(); break;
            default: {
                const bool on = gen() % 2;
                live->jammerOn = on;
                live->SetDisplayFlags(Unit::kDisplayJammer, on);
                break;
            }
            }
        }
        ByteWriter w;
        live->RecordChanges(w);
        frames.push_back(w.Data());
        states.push_back(Bytes(*live));
    }
    ByteWriter quiet;
    live->RecordChanges(quiet);
    EXPECT_EQ(quiet.Data(), std::string("\x26\x00\x00\x00\x00\x00\x00", 7)) << "38 words, no bit, no payload";

    for (std::size_t f = 0; f < frames.size(); ++f) {
        ByteReader r(frames[f]);
        replay->PlaybackChanges(r, true);
        ASSERT_TRUE(r.ok()) << r.Error();
        ASSERT_EQ(r.Left(), 0u);
        ASSERT_EQ(Bytes(*replay), states[f + 1]) << "forward frame " << f;
    }
    for (std::size_t f = frames.size(); f-- > 0;) {
        ByteReader r(frames[f]);
        replay->PlaybackChanges(r, false);
        ASSERT_TRUE(r.ok()) << r.Error();
        ASSERT_EQ(Bytes(*replay), states[f]) << "backward frame " << f;
    }
}

TEST_F(UnitTest, OldChangeStreamsReadTheLaterMembersLower)
{
    session->replayPlayback = 1;
    session->replayFileVersion = FormatVersion(1, 0, 3, 0);
    session->fileVersion = FormatVersion(3, 9, 0, 2);
    TestUnit u('S', 1);
    u.BindTracker(0);
    MemberChangeTracker bits;
    bits.Reset(15);
    for (std::uint32_t i : {12u, 13u, 14u}) bits.MarkChanged(1, i);
    ByteWriter w;
    bits.WriteChangedBits(w, 1);
    w.u8(60), w.u8(100);   // speed percent
    w.u8(70), w.u8(100);   // maximum-speed percent
    w.u16(3), w.u16(0);    // side
    ByteReader r(w.Data());
    EXPECT_EQ(u.PlaybackChanges(r, true), -23);
    EXPECT_TRUE(r.ok()) << r.Error();
    EXPECT_EQ(u.speedPercent, 60);
    EXPECT_EQ(u.maxSpeedPercent, 70);
    EXPECT_EQ(u.sideId, 3);
}

/// A damage model of one counter, recorded as (new, old) u32 pairs.
class CountingModel final : public IDamageModel {
public:
    explicit CountingModel(int& live) : m_live(live) { ++m_live; }
    plat::HRESULT QueryInterface(const plat::IID&, void**) override { return plat::E_NOINTERFACE; }
    std::uint32_t AddRef() override { return ++m_refs; }
    std::uint32_t Release() override
    {
        const std::uint32_t left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
    bool Init(IUnitInfo*, IRandomNumber*) override { return true; }
    bool ApplyDamage(std::uint32_t amount, std::uint32_t, float, float) override
    {
        damage += amount;
        return true;
    }
    bool Repair(std::uint32_t) override { return false; }
    std::uint32_t GetCapacity() override { return 200; }
    std::uint32_t GetDamage() override { return damage; }
    std::uint32_t GetDamagePercent() override { return damage * 100 / 200; }
    bool HandleMessage(std::uint32_t, std::uint32_t, const void*) override { return false; }
    void Load(IModelStreamIn*) override {}
    void Save(IModelStreamOut*) override {}
    void Record(IModelStreamOut* out) override
    {
        const std::uint32_t pair[2] = {damage, recorded};
        out->WriteBytes(pair, sizeof pair);
        recorded = damage;
    }
    void Playback(IModelStreamIn* in, bool forward) override
    {
        std::uint32_t pair[2] = {};
        if (in->ReadBytes(pair, sizeof pair)) damage = forward ? pair[0] : pair[1];
    }
    void ReadDamage(IModelStreamIn*) override {}
    void WriteDamage(IModelStreamOut*) override {}

    std::uint32_t damage = 0, recorded = 0;

private:
    ~CountingModel() { --m_live; }
    int& m_live;
    std::uint32_t m_refs = 1;
};

TEST_F(UnitTest, DamageModelChangesRecordAndPlayBackAndTheModelIsReleased)
{
    int live = 0;
    {
        TestUnit u('S', 1), replay('S', 1);
        EXPECT_EQ(u.GetDamagePercent(), 100u) << "no model";
        auto* model = new CountingModel(live);
        auto* replayModel = new CountingModel(live);
        u.SetDamageModel(model);
        replay.SetDamageModel(replayModel);
        u.BindTracker(1);
        replay.BindTracker(0);
        model->ApplyDamage(50, 0, 0, 0);
        u.DamageModelChanged();
        ByteWriter w;
        u.RecordChanges(w);
        ByteReader fwd(w.Data());
        replay.PlaybackChanges(fwd, true);
        ASSERT_TRUE(fwd.ok()) << fwd.Error();
        EXPECT_EQ(replayModel->damage, 50u);
        EXPECT_EQ(replay.GetDamagePercent(), 25u);
        ByteReader back(w.Data());
        replay.PlaybackChanges(back, false);
        EXPECT_EQ(replayModel->damage, 0u);
        EXPECT_EQ(live, 2);
    }
    EXPECT_EQ(live, 0) << "each unit released its model";
}

TEST_F(UnitTest, NuclearPlantWinsAnEqualSpeedAndTheOtherStops)
{
    TestUnit& u = Add(std::make_unique<TestUnit>('S', 1));
    auto diesel = std::make_unique<Propulsion>(engine::kDiesel);
    diesel->SetId(1);
    for (int s = 0; s < 4; ++s) diesel->Band(s, 0).bandSpeed.SetRaw(static_cast<std::uint16_t>(10 * s));
    diesel->fuelRate[0] = 1;
    u.propulsion.Insert(std::move(diesel));
    auto nuke = Propulsion::FromDatabase(id::kNuclear);
    nuke->SetId(2);
    u.propulsion.Insert(std::move(nuke));
    u.fuelStorages.Append(new FuelStorage(id::kShipFuel));
    u.UpdateFuelAvailability();

    EXPECT_EQ(u.SetSpeed(20, 0, true), 20);
    EXPECT_EQ(u.propulsionId, 2);
    EXPECT_EQ(u.propulsion.Find(1)->setting, throttle::kOff);
    EXPECT_EQ(u.speed, 20);
    EXPECT_EQ(u.GetEndurance(), -1);
    EXPECT_TRUE(u.CanReach(LatLonPoint(4096 * 60 * 80, 0), 20, 0, true)) << "a reactor reaches anything";
    // 4800 nm: 960 h at 5 kn, 4800 h at 1 kn, both past the 256 hours the fixed-point travel time holds.
    EXPECT_TRUE(u.CanReach(LatLonPoint(4096 * 60 * 80, 0), 5, 0, true)) << "however long the trip";
    EXPECT_TRUE(u.CanReach(LatLonPoint(4096 * 60 * 80, 0), 1, 0, true)) << "however slow";
    EXPECT_FALSE(u.CanReach(LatLonPoint(4096 * 60 * 80, 0), 0, 0, true)) << "but not at a stop";
    EXPECT_EQ(u.speed, 20);

    u.speedPercent = 50;
    EXPECT_EQ(u.SetSpeed(33, 0, true), 16);
    EXPECT_EQ(u.SetSpeed(0, 0, true), 0);
    EXPECT_EQ(u.orderedSpeed, 16) << "a stop with no path keeps the ordered speed";
    u.CapSpeedPercent(101);
    EXPECT_EQ(u.speedPercent, 50);
    u.ReduceSpeedPercent(-70);
    EXPECT_EQ(u.speedPercent, 100);
    EXPECT_EQ(u.GetMaxSpeedAtAltitude(-1, 0, true), 0);
}

TEST_F(UnitTest, CanReachOnALongTripKeepsTheSpeed)
{
    TestUnit& u = Add(std::make_unique<TestUnit>('S', 1));
    auto diesel = std::make_unique<Propulsion>(engine::kDiesel);
    diesel->SetId(1);
    for (int s = 0; s < 4; ++s) diesel->Band(s, 0).bandSpeed.SetRaw(static_cast<std::uint16_t>(10 * s + 10));
    diesel->fuelRate[0] = 1;
    u.propulsion.Insert(std::move(diesel));
    auto* tank = new FuelStorage(id::kShipFuel);
    u.fuelStorages.Append(tank);
    u.UpdateFuelAvailability();
    u.SetSpeed(20, 0, true);
    const LatLonPoint far(4096 * 60 * 20, 0);  // 1200 nm north: 120 h at 10 kn, past 32 bits in seconds x 3600
    // 10 kn: factor 8 x 10 + ... from the diesel table; the endurance follows the fuel.
    u.SetSpeed(10, 0, true);
    const std::int32_t endurance = u.GetEndurance();
    u.SetSpeed(20, 0, true);
    EXPECT_EQ(u.CanReach(far, 10, 0, true), endurance >= 120 * 3600 + 30);
    EXPECT_EQ(u.speed, 20);
    tank->amount.SetRaw(1000000);
    EXPECT_TRUE(u.CanReach(far, 10, 0, true));
    EXPECT_EQ(u.speed, 20);
    tank->amount.SetRaw(1);
    EXPECT_FALSE(u.CanReach(far, 10, 0, true));
    EXPECT_FALSE(u.CanReach(far, 0, 0, true));
    EXPECT_EQ(u.speed, 20);
}

TEST_F(UnitTest, FuelTakenAndAddedAcrossStorages)
{
    TestUnit u;
    auto* a = new FuelStorage;
    a->capacity.SetRaw(100);
    a->amount.SetRaw(60);
    a->fraction.SetRaw(5);
    auto* b = new FuelStorage;
    b->capacity.SetRaw(50);
    b->amount.SetRaw(50);
    u.fuelStorages.Append(a);
    u.fuelStorages.Append(b);
    EXPECT_EQ(u.GetFuelSpace(1), 39);
    EXPECT_EQ(u.GetFuelCapacity(1), 150);
    EXPECT_EQ(u.TakeFuel(80, 1, false), 80);
    EXPECT_EQ(a->amount, 0u);
    EXPECT_EQ(b->amount, 30u);
    EXPECT_EQ(u.TakeFuel(80, 1, true), 80);
    EXPECT_EQ(u.AddFuel(10, 7), 0);
    EXPECT_EQ(u.GetFuelForRange(4096, 1, 0), -1) << "no current plant";
}

}  // namespace

// A frame in which a unit's jamming records are replaced (the sensing step takes a jammer's record
// out and puts a fresh one in every step) or dropped (their jammer left), played backward, gives the
// list the frame started from; played forward again, the one it ended with.
TEST_F(UnitTest, JammingRecordsReplacedOrDroppedInAFramePlayBackAndForth)
{
    session->state = Session::kStateLoaded;
    TestUnit& u = Add(std::make_unique<TestUnit>('S', 1));
    u.ecmList.RemoveAll();
    u.BindTracker(MemberChangeTracker::kReplayChannel);
    const auto jamming = [](std::uint16_t jammer, std::int16_t level) {
        auto e = std::make_unique<ECMRec>(jammer);
        e->SetLevel(0x3, level);
        return e;
    };
    const auto levels = [&u] {
        std::vector<std::pair<int, int>> out;
        for (const ECMRec* e = u.ecmList.First(); e; e = IDListOf<ECMRec>::Next(e)) out.emplace_back(e->GetId(), e->levels[0].Get());
        return out;
    };
    u.ecmList.Insert(jamming(5, 40));
    u.ecmList.Insert(jamming(6, 50));
    u.ecmList.Insert(jamming(7, 60));
    ByteWriter settle;
    u.RecordChanges(settle);
    const auto before = levels();

    u.ecmList.Erase(u.ecmList.Find(5));
    u.ecmList.Insert(jamming(5, 45));
    u.ecmList.Erase(u.ecmList.Find(6));
    u.ecmList.Insert(jamming(8, 70));
    const auto after = levels();
    ASSERT_EQ(after, (std::vector<std::pair<int, int>>{{5, 45}, {7, 60}, {8, 70}}));
    ByteWriter frame;
    u.RecordChanges(frame);

    for (bool forward : {false, true, false, true}) {
        SCOPED_TRACE(forward ? "forward" : "backward");
        ByteReader r(frame.Data());
        u.PlaybackChanges(r, forward);
        ASSERT_TRUE(r.ok()) << r.Error();
        EXPECT_EQ(r.Left(), 0u);
        EXPECT_EQ(levels(), forward ? after : before);
    }
}
