/*
 * Tests propulsion plants and fuel storages, from their database records through to saved files. A
 * plant is built from an annex record or filled by hand, a setting is selected for a wanted speed
 * and altitude, and the power factor and fuel use follow from that setting and its band. Storages
 * are drained in units and sub-units, which the draw tests trace number by number. Reading depends
 * on the session's file version and mode, so the record tests set those before they read.
 */
#include <cmath>
#include <utility>

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "Arena/Entities/FuelStorage.h"
#include "Arena/Entities/Propulsion.h"
#include "annex/AnnexLists.h"
#include "support/AnnexTestData.h"
#include "support/WorldFixture.h"

namespace {

namespace id = annexdata::id;

// The annexes are global tables, so they are filled for each test and reset afterwards, before the
// base fixture is torn down.
class PropulsionTest : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        annexdata::FillFixtureAnnexes();
    }
    void TearDown() override
    {
        annexdata::ResetAnnexes();
        WorldFixture::TearDown();
    }
    /// A database plant of that kind whose setting-0 bands are `bands` (tens of metres) at 10 knots.
    static std::uint16_t AddPlant(std::uint32_t kind, std::initializer_list<std::pair<double, double>> bands)
    {
        auto rec = std::make_unique<AnnexPropulsion>();
        // The id is fixed. A test that calls this several times relies on the lookup finding the
        // latest record.
        rec->id = 90;
        rec->primaryKind = kind;
        int b = 0;
        for (auto [lo, hi] : bands) {
            // The first four entries belong to setting 0, so more than four pairs would run over
            // into the bands of setting 1.
            rec->performance[b].minAltitude_10m = lo;
            rec->performance[b].maxAltitude_10m = hi;
            rec->performance[b].speed_kt = 10;
            ++b;
        }
        PropulsionAnnex->Insert(std::move(rec));
        return 90;
    }
    /// An entry of one setting table: every setting has one band [lo, hi] with the given speed.
    static std::unique_ptr<Propulsion> Plant(std::uint32_t kind, std::array<std::uint16_t, 4> speeds, double lo = 0,
                                             double hi = 0)
    {
        auto held = std::make_unique<Propulsion>(kind);
        Propulsion& p = *held;
        for (int s = 0; s < 4; ++s) {
            p.Band(s, 0).minAltitude.SetRaw(lo);
            p.Band(s, 0).maxAltitude.SetRaw(hi);
            p.Band(s, 0).bandSpeed.SetRaw(speeds[s]);
        }
        // Without this flag a selected setting could be turned down for lack of fuel, which would
        // hide what the tests look at.
        p.primaryFuelled.SetRaw(1);
        return held;
    }
};

TEST_F(PropulsionTest, DatabaseBandsAreScaledAndTheirGapsClosed)
{
    auto p = Propulsion::FromDatabase(AddPlant(engine::kDiesel, {{0, 150}}));
    EXPECT_EQ(p->Band(0, 0).maxAltitude, 1500.0);
    EXPECT_EQ(p->databaseId, 90);

    // The gap between 1000 and 2000 m is closed by lowering the second band's floor to 1000.
    p = Propulsion::FromDatabase(AddPlant(engine::kDiesel, {{0, 100}, {200, 500}}));
    EXPECT_EQ(p->Band(0, 1).minAltitude, 1000.0);
    EXPECT_EQ(p->Band(0, 1).maxAltitude, 5000.0);

    // Bands that run downward are joined at the other end: the deeper one has its ceiling raised
    // from -400 to -100, and its floor stays at -800.
    p = Propulsion::FromDatabase(AddPlant(engine::kDiesel, {{-10, 0}, {-80, -40}}));
    EXPECT_EQ(p->Band(0, 1).minAltitude, -800.0);
    EXPECT_EQ(p->Band(0, 1).maxAltitude, -100.0);

    p = Propulsion::FromDatabase(AddPlant(engine::kDiesel, {{0, 100}, {300, 300}, {400, 500}}));
    EXPECT_EQ(p->Band(0, 1).minAltitude, 3000.0) << "equal altitudes are never adjusted";
    EXPECT_EQ(p->Band(0, 2).minAltitude, 4000.0) << "nor adjust the next band";

    // An unknown id gives an empty plant and not a null pointer, so callers can use the result
    // without a check.
    auto missing = Propulsion::FromDatabase(999);
    EXPECT_EQ(missing->primaryKind, 0u);
    EXPECT_EQ(missing->databaseId, 0);

    auto nuke = Propulsion::FromDatabase(id::kNuclear);
    EXPECT_EQ(nuke->primaryFuelled, 1);
    nuke->ResetFuelFlags();
    EXPECT_EQ(nuke->primaryFuelled, 1) << "a reactor needs no fuel";
}

TEST_F(PropulsionTest, DatabaseTablesReadForAnOldScenarioUseTheShortAltitudes)
{
    const AnnexPropulsion& rec = *PropulsionAnnex->Find(id::kTurbofan);
    ByteWriter w;
    rec.Write(w);
    // The same record with its sixteen bands as (i16, i16, u16) in place of (f64, f64, u16).
    constexpr std::size_t kBands = 2 + 4 + 4 + 3 * 4 * 8;
    // The prefix is 106 bytes long. Each full band takes 18 bytes, two doubles and a 16-bit speed,
    // so the tail begins 16 * 18 = 288 bytes later. The short form takes 6 bytes a band.
    std::string bytes = w.Data().substr(0, kBands);
    ByteWriter shortBands;
    for (const PropulsionPerformance& e : rec.performance) {
        // The maximum goes before the minimum. The cast drops any fraction, so the final
        // comparison needs altitudes that are whole tens of metres.
        shortBands.i16(static_cast<std::int16_t>(e.maxAltitude_10m));
        shortBands.i16(static_cast<std::int16_t>(e.minAltitude_10m));
        shortBands.u16(e.speed_kt);
    }
    bytes += shortBands.Data() + w.Data().substr(kBands + 16 * 18);
    // The version has to be set before Read, which chooses the short altitudes by it.
    MakeSession().fileVersion = FormatVersion(3, 7, 1, 0);
    AnnexPropulsion back;
    ByteReader r(bytes);
    back.Read(r, AnnexFormat{});
    ASSERT_TRUE(r.ok()) << r.Error();
    // With nothing left over, the splice and the reader agree on the length of the record.
    EXPECT_EQ(r.Left(), 0u);
    EXPECT_EQ(back.performance, rec.performance);
}

TEST_F(PropulsionTest, PowerFactorTables)
{
    struct Case { std::uint32_t kind; std::uint16_t v; double factor; };
    // The factor depends on the kind of engine as well as the speed: at 18 knots a diesel gives
    // 200 and a steam plant 140. A diesel at speed 0 still gives 68, while a reactor gives 0.
    for (const Case& c : {Case{engine::kElectric, 1, 60}, Case{engine::kElectric, 25, 10000},
                          Case{engine::kElectric, 30, 15000}, Case{engine::kElectric, 100, 64000},
                          Case{engine::kDiesel, 7, 100}, Case{engine::kDiesel, 18, 200}, Case{engine::kDiesel, 0, 68},
                          Case{engine::kGasTurbine, 3, 80}, Case{engine::kSteam, 18, 140},
                          Case{engine::kRocket, 9, 100}, Case{engine::kNuclear, 20, 0}}) {
        auto pHeld = Plant(c.kind, {5, 10, 20, 30});
    Propulsion& p = *pHeld;
        p.setting.SetRaw(1);
        EXPECT_DOUBLE_EQ(p.PowerFactor(c.v, false, 0), c.factor) << c.kind << " at " << c.v;
    }
    auto fanHeld = Plant(engine::kTurbofan, {100, 400, 500, 600}, 0, 1000);
    Propulsion& fan = *fanHeld;
    fan.boostFactor[0] = 1.5;
    fan.setting.SetRaw(3);
    // The 400 is the speed of setting 1, which serves as the reference, so the result is 600 * 1.5
    // * 6 / 400 = 13.5.
    EXPECT_DOUBLE_EQ(fan.PowerFactor(600, false, 0), 600 * 1.5 * 6.0 / 400);
    // A reheat figure above zero replaces the computed factor outright.
    fan.reheatFigure[0] = 2.5;
    EXPECT_DOUBLE_EQ(fan.PowerFactor(600, false, 0), 2.5);
    EXPECT_EQ(fan.PowerFactor(600, false, 5000), 0.0) << "no band at that altitude";
    auto noReferenceHeld = Plant(engine::kTurboprop, {0, 0, 0, 0});
    Propulsion& noReference = *noReferenceHeld;
    noReference.setting.SetRaw(2);
    // With all speeds 0 the reference is 0 as well, and the result must be 0 instead of a division
    // by zero.
    EXPECT_EQ(noReference.PowerFactor(10, false, 0), 0.0);
}

TEST_F(PropulsionTest, SelectSettingPicksTheFirstSettingThatReachesTheSpeed)
{
    auto gtHeld = Plant(engine::kGasTurbine, {0, 18, 28, 31});
    Propulsion& gt = *gtHeld;
    // Setting 1 reaches 18 knots, the first to cover 15. The wanted speed is returned, not the
    // band's limit.
    EXPECT_EQ(gt.SelectSetting(15, 0), 15);
    EXPECT_EQ(gt.setting, 1);
    EXPECT_EQ(gt.SelectSetting(40, 0), 31) << "above every band: the largest speed";
    EXPECT_EQ(gt.setting, 3);
    EXPECT_EQ(gt.SelectSetting(0, 0), 0);
    EXPECT_EQ(gt.setting, throttle::kOff);
    // A plant that can hover keeps running at speed 0: it takes setting 2 and a power factor of
    // 100 where another would be switched off.
    gt.canHover = 1;
    EXPECT_EQ(gt.SelectSetting(0, 0), 0);
    EXPECT_EQ(gt.setting, 2);
    EXPECT_EQ(gt.powerFactor, 100.0);

    auto dieselHeld = Plant(engine::kDiesel, {0, 8, 11, 12}, -100, 0);
    Propulsion& diesel = *dieselHeld;
    diesel.secondaryKind = engine::kElectric;
    diesel.secondaryFuelled.SetRaw(1);
    // The band covers -25 and both fuel flags are set, so neither altitude nor fuel is the reason
    // for the refusal.
    EXPECT_EQ(diesel.SelectSetting(10, -25), 0) << "a diesel cannot run submerged";
    EXPECT_EQ(diesel.setting, throttle::kOff);

    auto aipHeld = Plant(engine::kAirIndependent, {0, 4, 6, 8}, -300, 0);
    Propulsion& aip = *aipHeld;
    // The ordinary fuel flag is already set by the helper. At -100 the plant also needs its
    // air-independent fuel, and it runs once that flag is set.
    EXPECT_EQ(aip.SelectSetting(4, -100), 0);
    aip.airIndependentFuelled.SetRaw(1);
    EXPECT_EQ(aip.SelectSetting(4, -100), 4);
}

TEST_F(PropulsionTest, FuelUsePerStepAndPerMile)
{
    auto pHeld = Plant(engine::kDiesel, {0, 10, 20, 30});
    Propulsion& p = *pHeld;
    p.fuelRate[0] = 2.7;
    p.setting.SetRaw(1);
    p.powerFactor.SetRaw(150);
    EXPECT_EQ(p.PrimaryFuelUse(1, 0), 3u);
    EXPECT_EQ(p.PrimaryFuelUse(1, 500), 0u) << "no band";
    EXPECT_EQ(p.SecondaryFuelUse(1, 0), 0u);
    // A plant that is switched off burns nothing, however long the step.
    p.setting.SetRaw(throttle::kOff);
    EXPECT_EQ(p.PrimaryFuelUse(60, 0), 0u);

    // Damaged records: rates that do not fit burn at most the whole range, negative or NaN ones nothing.
    p.setting.SetRaw(1);
    // Converting a NaN or an out-of-range double to an unsigned integer is undefined in C++, so
    // the rate has to be limited first. The upper limit comes out as 4294967295 / 100 + 1 =
    // 42949673.
    for (const auto& [rate, use] : {std::pair{1e30, 0xFFFFFFFFu / 100 + 1}, {-5.0, 0u}, {std::nan(""), 0u}}) {
        p.fuelRate[0] = rate;
        EXPECT_EQ(p.PrimaryFuelUse(60, 0), use) << rate;
    }
    p.fuelRate[0] = 2.7;

    // A mile at 10 knots takes 360 seconds, and factor 100 stands for the plain rate, so the use
    // is 2.7 * 360 = 972.
    EXPECT_EQ(p.FuelPerMile(1, 0), static_cast<int>(100 * 2.7 * 36 / 10));  // 10 kn: factor 100
    // Settings run from 0 to 3. Both an index past the end and a band speed of 0, which would be a
    // divisor, give -1.
    EXPECT_EQ(p.FuelPerMile(4, 0), -1);
    EXPECT_EQ(p.FuelPerMile(0, 0), -1) << "a band speed of 0";
    EXPECT_EQ(p.MaxSpeed(0), 30);
}

TEST_F(PropulsionTest, FuelAvailabilityFollowsTheKindsEachEngineBurns)
{
    Propulsion p(engine::kDiesel);
    p.secondaryKind = engine::kElectric;
    p.ResetFuelFlags();
    // Kind 4 feeds only the electric secondary engine, so the diesel stays without fuel until kind
    // 1 is marked.
    p.MarkFuelAvailable(4);
    EXPECT_EQ(p.primaryFuelled, 0);
    EXPECT_EQ(p.secondaryFuelled, 1);
    p.MarkFuelAvailable(1);
    EXPECT_EQ(p.primaryFuelled, 1);
    // The air-independent flag follows kind 5 alone, even though neither engine of this plant is
    // of that type.
    p.MarkFuelAvailable(5);
    EXPECT_EQ(p.airIndependentFuelled, 1);
    EXPECT_EQ(Propulsion::PrimaryFuelKind(engine::kNuclear), 0u);
    EXPECT_TRUE(Propulsion::BurnsFuel(engine::kTorpedoEngine, 9));
    EXPECT_FALSE(Propulsion::BurnsFuel(engine::kGroup, 1));
}

TEST_F(PropulsionTest, RecordsReadBackEqualInEveryLayout)
{
    auto p = Propulsion::FromDatabase(id::kTurbofan);
    p->SetId(3);
    // Selecting a setting before the write puts the plant into a running state, so the record is
    // not just database values.
    p->SelectSetting(500, 1000);
    ByteWriter w1;
    p->Write(w1);
    // The first pass reads without creating a session and the second with version 3.10.0.16. Both
    // must understand the same bytes. The session made in the second pass is also the one used
    // further down.
    for (bool withSession : {false, true}) {
        if (withSession) MakeSession().fileVersion = FormatVersion(3, 10, 0, 16);
        Propulsion q;
        ByteReader r(w1.Data());
        ASSERT_TRUE(q.Read(r)) << r.Error();
        EXPECT_EQ(r.Left(), 0u);
        ByteWriter w2;
        q.Write(w2);
        EXPECT_EQ(w1.Data(), w2.Data());
    }

    // 3.10.0.15: power factor and band figures as u16.
    session->fileVersion = FormatVersion(3, 10, 0, 15);
    ByteWriter old;
    old.u16(7);
    old.u32(engine::kDiesel);
    old.u32(0);
    old.u32(0);
    old.u16(120);
    old.u8(1), old.u8(0), old.u8(0);
    old.i16(1);
    old.u16(2);
    // The comma operator runs from left to right, so each pair is written as 3, then 4. The 3 ends
    // up in fuelRate.
    for (int b = 0; b < 4; ++b) old.u16(3), old.u16(4);
    for (int i = 0; i < 16; ++i) old.f64(i == 1 ? 500 : 0), old.f64(0), old.u16(i == 1 ? 12 : 0);
    Propulsion q;
    ByteReader r(old.Data());
    ASSERT_TRUE(q.Read(r)) << r.Error();
    EXPECT_EQ(r.Left(), 0u);
    EXPECT_EQ(q.powerFactor, 120.0);
    EXPECT_EQ(q.fuelRate[3], 3.0);
    // The figure stays 0, neither 3 nor 4, so this layout supplies no reheat values.
    EXPECT_EQ(q.reheatFigure[0], 0.0);
    EXPECT_EQ(q.Band(0, 1).bandSpeed, 12);

    // The bytes in w1 are in the newer layout, so the version is put back before they are cut
    // short. Every seventh length is tried to keep the loop brief.
    session->fileVersion = FormatVersion(3, 10, 0, 16);
    for (std::size_t cut = 0; cut < w1.Data().size(); cut += 7) {
        Propulsion c;
        ByteReader shortR(std::string_view(w1.Data()).substr(0, cut));
        EXPECT_FALSE(c.Read(shortR));
    }
}

TEST_F(PropulsionTest, RandomChangesPlayForwardThenBackward)
{
    MakeSession();
    Propulsion live(engine::kDiesel);
    live.BindTracker(1);
    // The seed is fixed, so a failure can be repeated.
    std::mt19937 gen(15);
    std::vector<std::string> frames;
    std::vector<std::string> states;
    auto state = [](const Propulsion& p) {
        ByteWriter w;
        p.Write(w);
        return w.Data();
    };
    // The starting state is stored first, so states[f] is the plant before frame f and states[f +
    // 1] the plant after it.
    states.push_back(state(live));
    for (int f = 0; f < 40; ++f) {
        // One frame may change the same field more than once. Undoing it must give back the value
        // from before the frame, not one in between.
        for (int k = 0; k < 3; ++k) {
            switch (gen() % 5) {
            case 0: live.Band(gen() % 4, gen() % 4).bandSpeed = static_cast<std::uint16_t>(gen() % 40); break;
            case 1: live.Band(gen() % 4, gen() % 4).maxAltitude = gen() % 1000; break;
            case 2: live.powerFactor = gen() % 500; break;
            // The range is -1 to 3, so negative settings are recorded too.
            case 3: live.setting = static_cast<std::int16_t>(gen() % 5) - 1; break;
            default: live.secondaryFuelled = static_cast<std::uint8_t>(gen() % 2); break;
            }
        }
        ByteWriter w;
        live.Record(w);
        frames.push_back(w.Data());
        states.push_back(state(live));
    }
    // The replayed plant is built with the same kind, so it starts out equal to states[0]. The
    // frames hold changes only and would not make up for a different start.
    Propulsion replay(engine::kDiesel);
    replay.BindTracker(0);
    for (std::size_t f = 0; f < frames.size(); ++f) {
        ByteReader r(frames[f]);
        replay.Playback(r, true);
        ASSERT_TRUE(r.ok()) << r.Error();
        ASSERT_EQ(state(replay), states[f + 1]) << "forward frame " << f;
    }
    // The index is unsigned, so it is tested before it is lowered. The body then sees the last
    // frame first and frame 0 last, without wrapping around.
    for (std::size_t f = frames.size(); f-- > 0;) {
        ByteReader r(frames[f]);
        replay.Playback(r, false);
        ASSERT_EQ(state(replay), states[f]) << "backward frame " << f;
    }
}

TEST(FuelStorage, ConsumeDrawsSubUnitsAndBorrowsWholeUnits)
{
    struct Case {
        std::uint32_t kind, amount, fraction, draw;
        bool sameUnits, hundredths, ok;
        std::uint32_t amountAfter, fractionAfter;
    };
    // In the first case the fraction is empty, so one unit of 36000 sub-units is opened and 36000
    // - 100 = 35900 remain. A draw that cannot be met returns false and still empties the storage,
    // as the battery shows. With hundredths, 250 opens three units and leaves 50.
    for (const Case& c : {Case{1, 500, 0, 100, false, false, true, 499, 35900},   // one unit borrowed
                          Case{1, 499, 35900, 100, false, false, true, 499, 35800}, // from the fraction
                          Case{4, 2, 0, 25, false, false, false, 0, 0},           // battery: 3 units needed
                          Case{7, 10, 0, 250, false, true, true, 7, 50},          // hundredths
                          Case{9, 10, 0, 7, true, false, true, 3, 0},             // whole units
                          Case{9, 3, 0, 2, false, false, true, 1, 0}}) {          // kind 9: 1 sub-unit a unit
        FuelStorage s;
        s.fuelKind = c.kind;
        s.amount.SetRaw(c.amount);
        s.fraction.SetRaw(c.fraction);
        EXPECT_EQ(s.Consume(c.draw, c.sameUnits, c.hundredths), c.ok) << c.kind << " draw " << c.draw;
        EXPECT_EQ(s.amount, c.amountAfter) << c.kind << " draw " << c.draw;
        EXPECT_EQ(s.fraction, c.fractionAfter) << c.kind << " draw " << c.draw;
    }
}

TEST(FuelStorage, ThousandthsTotalsAndDraws)
{
    FuelStorage s;
    s.amount.SetRaw(3);
    // Half of 36000 sub-units counts as 500 thousandths, which makes 3500 in total. Drawing 1500
    // takes one unit and exactly this half.
    s.fraction.SetRaw(18000);
    EXPECT_EQ(s.TotalThousandths(), 3500u);
    s.ConsumeThousandths(1500);
    EXPECT_EQ(s.fraction, 0u);
    EXPECT_EQ(s.amount, 2u);
    // This is the smallest amount whose thousandths, 4294968000, no longer fit in 32 bits. The
    // total stops at the maximum, where wrapping would give 704.
    s.amount.SetRaw(4294968);
    EXPECT_EQ(s.TotalThousandths(), 0xFFFFFFFFu);
}

TEST_F(PropulsionTest, FuelStoragesFromTheDatabaseAndTheirTwoFileForms)
{
    FuelStorage full(id::kShipFuel);
    EXPECT_EQ(full.fuelKind, 1u);
    EXPECT_EQ(full.amount, 900u);
    FuelStorage missing(999);
    EXPECT_EQ(missing.fuelKind, 0u);
    EXPECT_EQ(missing.capacity, 0u);

    Session& s = MakeSession();
    // A non-zero fraction makes the difference between the two forms visible: the saved game keeps
    // it, and the scenario form is one 32-bit field shorter.
    full.fraction.SetRaw(123);
    ByteWriter game;
    full.Write(game);
    EXPECT_EQ(game.Data().size(), 16u);
    // The flag is static and outlives this test, so it is switched off again as soon as the
    // scenario form is written.
    FuelStorage::SetEditorBuild(true);
    s.ioMode = Session::IoMode::ReadingScenario;
    ByteWriter scenario;
    full.Write(scenario);
    FuelStorage::SetEditorBuild(false);
    EXPECT_EQ(scenario.Data().size(), 12u);

    s.fileVersion = FormatVersion(3, 10, 0, 0);
    FuelStorage fromScenario;
    ByteReader rs(scenario.Data());
    ASSERT_TRUE(fromScenario.Read(rs));
    EXPECT_EQ(rs.Left(), 0u);
    // Reading goes by this mode, so it must change between the 12-byte and the 16-byte record.
    // Otherwise the fraction would be left unread.
    s.ioMode = Session::IoMode::ReadingOrSaving;
    FuelStorage fromSave;
    ByteReader rg(game.Data());
    ASSERT_TRUE(fromSave.Read(rg));
    EXPECT_EQ(fromSave.fraction, 123u);

    ByteWriter bad;
    // The record has the full 16 bytes of a saved game, so it is refused for its fuel kind and not
    // for its length.
    bad.u32(10), bad.u32(1), bad.u32(1), bad.u32(0);
    FuelStorage unknown;
    ByteReader rb(bad.Data());
    EXPECT_FALSE(unknown.Read(rb));
    EXPECT_NE(rb.Error().find("fuel kind 10"), std::string::npos);
}

}  // namespace
