// The pairwise sensing pass's culling: which pairs it may pass over, and the proof that passing over
// them changes nothing in a seeded world.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "Arena/ArenaSensing.h"
#include "Arena/GameFile.h"
#include "Arena/ScenarioHeader.h"
#include "Math/NavMath.h"
#include "scenario/Side.h"
#include "sensors/Comm.h"
#include "sensors/DetectionAttempt.h"
#include "sensors/ECMRec.h"
#include "sensors/Network.h"
#include "support/LargeWorld.h"
#include "support/SensingWorld.h"
#include "support/TempFolder.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace {
using testunit::TestUnit;

class CullTest : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        MakeSession();
    }
    TestUnit& Place(char letter, std::uint16_t id, std::uint16_t side, double lat, double lon)
    {
        auto u = std::make_unique<TestUnit>(letter, id);
        u->sideId = side;
        u->SetLocation(DegPoint(lat, lon));
        u->flags = Unit::kFlagSenses | Unit::kFlagDetectable;
        u->networkId = side;
        return static_cast<TestUnit&>(*World().Units().Insert(std::move(u)));
    }
};

// Whatever the latitude and distance, the floor the culling measures never lies above the range the
// detection attempt measures (on the flat below 60 nm, on the great circle beyond).
TEST_F(CullTest, RangeFloorNeverExceedsTheAttemptsRange)
{
    TestUnit& a = Place('S', 1, 1, 0, 0);
    TestUnit& b = Place('S', 2, 2, 0, 0);
    SensingCull cull;
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> lat(-89.9, 89.9), polar(80, 89.99), lon(-180, 180), bearing(0, 360), nm(0, 900);
    int beyondSixty = 0;
    for (int i = 0; i < 20000; ++i) {
        const double where = i % 4 == 0 ? polar(gen) : i % 4 == 1 ? -polar(gen) : lat(gen);  // the flat form is worst near a pole
        a.SetLocation(DegPoint(where, lon(gen)));
        LatLonPoint there;
        const double range = i % 2 ? nm(gen) : nm(gen) / 10;
        NavMath::PointAtRangeBearing(static_cast<std::int32_t>(range * 4096), there, a.location,
                                     static_cast<std::int32_t>(bearing(gen) * 245760));
        b.SetLocation(there);
        DetectionAttempt attempt(a, b, false);
        const double floor = cull.RangeFloorNm(a, b);
        ASSERT_LE(floor, attempt.RangeNm()) << "from " << a.location.latitude << "," << a.location.longitude << " to "
                                            << b.location.latitude << "," << b.location.longitude;
        if (attempt.RangeNm() > 60) ++beyondSixty;
    }
    EXPECT_GT(beyondSixty, 5000);
}

// Two units 300 nm apart with short sensors are passed over; every range gate that reaches, and every
// piece of work that needs no range, keeps the pair.
TEST_F(CullTest, OnlyPairsBeyondEveryRangeGateArePassedOver)
{
    struct Case {
        const char* what;
        char letterA, letterB;
        std::function<void(Arena&, TestUnit&, TestUnit&)> change;
        bool idle;
        bool fresh = false;  // a facility pair beyond every gate: only its identification's freshness
    };
    const auto fit = [](Unit& u, std::uint32_t code, std::uint16_t range) -> Sensor& {
        return sensingworld::Fit(u, code, sensor::kActive, range, 0x7FF, 0x300);
    };
    const auto realism = [](std::uint16_t bits, bool player) {
        return [bits, player](Arena& w, TestUnit&, TestUnit&) {
            w.GetSession().realismLevel = bits;
            if (player) w.Sides().Find(1)->playerFlag = 1;
        };
    };
    const auto onlySeen = [](Arena&, TestUnit&, TestUnit& b) { b.flags = Unit::kFlagDetectable; };
    const Case cases[] = {
        {"far apart, short reach", 'S', 'S', [&](Arena&, TestUnit& a, TestUnit& b) { fit(a, 1, 120); fit(b, 6, 150); }, true},
        {"a's radar reaches, its platform ranges follow", 'S', 'S',
         [&](Arena&, TestUnit& a, TestUnit&) {
             fit(a, 1, 400);
             a.surfaceRange = 400;
         },
         false},
        {"b's air range reaches a flying a", 'P', 'S',
         [](Arena&, TestUnit& a, TestUnit& b) {
             a.SetAltitude(3000);
             b.airRange = 400;
         },
         false},
        // The step detects only within the platform's ranges: a sensor's own range opens no gate.
        {"a radar's own range alone", 'S', 'S', [&](Arena&, TestUnit& a, TestUnit&) { fit(a, 1, 400); }, true},
        {"an ESM's own range alone", 'S', 'S', [&](Arena&, TestUnit&, TestUnit& b) { fit(b, 6, 400); }, true},
        {"a's platform range reaches", 'S', 'S',
         [](Arena&, TestUnit& a, TestUnit&) { a.surfaceRange = a.subsurfaceRange = a.airRange = 400; }, false},
        {"both radios reach, both report", 'S', 'S',
         [](Arena&, TestUnit& a, TestUnit& b) {
             a.maxCommRange = b.maxCommRange = 400;
             a.flags = a.flags | Unit::kFlagMutual;
             b.flags = b.flags | Unit::kFlagMutual;
         },
         false},
        {"only one radio reaches", 'S', 'S',
         [](Arena&, TestUnit& a, TestUnit& b) {
             a.maxCommRange = 400;
             b.maxCommRange = 100;
             a.flags = a.flags | Unit::kFlagMutual;
             b.flags = b.flags | Unit::kFlagMutual;
         },
         true},
        {"radios reach, one does not report", 'S', 'S',
         [](Arena&, TestUnit& a, TestUnit& b) {
             a.maxCommRange = b.maxCommRange = 400;
             a.flags = a.flags | Unit::kFlagMutual;
         },
         true},
        {"both radios' own ranges reach", 'S', 'S',
         [](Arena&, TestUnit& a, TestUnit& b) {
             for (TestUnit* u : {&a, &b}) {
                 auto radio = std::make_unique<Comm>(1);
                 radio->range = 400;
                 u->comms.Insert(std::move(radio));
                 u->flags = u->flags | Unit::kFlagMutual;
             }
         },
         false},
        {"a's link-transmitting mark is stale", 'S', 'S',
         [](Arena&, TestUnit& a, TestUnit& b) {
             a.flags = a.flags | Unit::kFlagMutual | Unit::kFlagLinkTransmitting;
             b.flags = b.flags | Unit::kFlagMutual;
         },
         false},
        {"b's jammer on and reaching", 'S', 'S',
         [&](Arena&, TestUnit&, TestUnit& b) {
             fit(b, 7, 400);
             b.jammerOn = 1;
         },
         false},
        {"b's jammer reaching but off", 'S', 'S', [&](Arena&, TestUnit&, TestUnit& b) { fit(b, 7, 400).state.SetRaw(sensor::kPassive); }, true},
        {"a facility to be seen", 'S', 'F', onlySeen, false, true},
        {"a facility within the looker's platform range", 'S', 'F',
         [&](Arena& w, TestUnit& a, TestUnit& b) {
             onlySeen(w, a, b);
             a.surfaceRange = a.subsurfaceRange = a.airRange = 400;
         },
         false},
        {"a facility seen by a jammer's victim", 'S', 'F',
         [&](Arena& w, TestUnit& a, TestUnit& b) {
             onlySeen(w, a, b);
             a.ecmList.Insert(std::make_unique<ECMRec>(2));
         },
         false},
        {"a facility looking at a unit only seen", 'F', 'S', onlySeen, false, true},
        {"a facility and a unit both sensing (a mutual step: installations link at any range)", 'S', 'F', nullptr, false},
        {"a base to be seen", 'S', 'B', onlySeen, false, true},
        {"perfect knowledge on a player side", 'S', 'S', realism(0x8, true), false},
        {"link-only realism on a player side", 'S', 'S', realism(0x1, true), false},
        {"perfect knowledge, computer sides", 'S', 'S', realism(0x8, false), true},
        {"other realism bits on a player side", 'S', 'S', realism(0x6, true), true},
        {"b anchors a's link", 'S', 'S', [](Arena&, TestUnit& a, TestUnit& b) { a.networkLinkUnitId = b.GetId(); }, false},
        {"a anchors b's link", 'S', 'S', [](Arena&, TestUnit& a, TestUnit& b) { b.networkLinkUnitId = a.GetId(); }, false},
        {"a holds b's jamming", 'S', 'S', [](Arena&, TestUnit& a, TestUnit& b) { a.ecmList.Insert(std::make_unique<ECMRec>(b.GetId())); }, false},
        {"b holds a's jamming", 'S', 'S', [](Arena&, TestUnit& a, TestUnit& b) { b.ecmList.Insert(std::make_unique<ECMRec>(a.GetId())); }, false},
        {"a holds a gone jammer's record", 'S', 'S', [](Arena&, TestUnit& a, TestUnit&) { a.ecmList.Insert(std::make_unique<ECMRec>(99)); }, false},
        {"a holds a third live jammer's record", 'S', 'S',
         [](Arena& w, TestUnit& a, TestUnit&) {
             w.Units().Insert(std::make_unique<TestUnit>('S', 3));
             a.ecmList.Insert(std::make_unique<ECMRec>(3));
         },
         true},
        {"a weapon", 'W', 'S', nullptr, false},
        {"a sonobuoy line", 'S', 'L', nullptr, false},
        {"b is a's target", 'S', 'S', [](Arena&, TestUnit& a, TestUnit& b) { a.targetId = b.GetId(); }, false},
        {"culling off", 'S', 'S', [](Arena& w, TestUnit&, TestUnit&) { w.SetSpatialCulling(false); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeSession();
        World().Sides().AddSide(1);
        World().Sides().AddSide(2);
        TestUnit& a = Place(c.letterA, 1, 1, 6.5, 4);
        TestUnit& b = Place(c.letterB, 2, 2, 11.5, 4);  // 300 nm north
        if (c.change) c.change(World(), a, b);
        World().ClearPassPairCounts();
        // Through the pass itself: the pair is offered once and passed over or not.
        World().RunPairwisePass();
        const Arena::PairCounts counts = World().PassPairCounts();
        EXPECT_EQ(counts.pairs, 1u);
        EXPECT_EQ(counts.culled, c.idle ? 1u : 0u);
        EXPECT_EQ(counts.fresh, c.fresh ? 1u : 0u);
    }
}

// What the cull gathers of a unit is gathered again each pass: a change between passes (a jammer
// switched on, a radio's reach, a platform range, a sensor gone) is seen by the very next pass.
TEST_F(CullTest, ReachChangedBetweenPassesIsSeenByTheNextPass)
{
    struct Case {
        const char* what;
        std::function<void(TestUnit&, TestUnit&)> before, between;
        bool idleBefore, idleAfter;
    };
    const auto fit = [](Unit& u, std::uint32_t code, std::uint16_t range) -> Sensor& {
        return sensingworld::Fit(u, code, sensor::kActive, range, 0x7FF, 0x300);
    };
    const auto reporting = [](TestUnit& a, TestUnit& b) {
        a.flags = a.flags | Unit::kFlagMutual;
        b.flags = b.flags | Unit::kFlagMutual;
    };
    const Case cases[] = {
        {"a jammer switched on", [&](TestUnit&, TestUnit& b) { fit(b, 7, 400); }, [](TestUnit&, TestUnit& b) { b.jammerOn = 1; }, true, false},
        {"a jammer switched off", [&](TestUnit&, TestUnit& b) { fit(b, 7, 400); b.jammerOn = 1; },
         [](TestUnit&, TestUnit& b) { b.jammerOn = 0; }, false, true},
        {"radios given reach", reporting, [](TestUnit& a, TestUnit& b) { a.maxCommRange = b.maxCommRange = 400; }, true, false},
        {"a platform range lost with its sensor", [](TestUnit& a, TestUnit&) { a.surfaceRange = a.subsurfaceRange = a.airRange = 400; },
         [](TestUnit& a, TestUnit&) { a.surfaceRange = a.subsurfaceRange = a.airRange = 100; }, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeSession();
        World().Sides().AddSide(1);
        World().Sides().AddSide(2);
        TestUnit& a = Place('S', 1, 1, 6.5, 4);
        TestUnit& b = Place('S', 2, 2, 11.5, 4);  // 300 nm north
        c.before(a, b);
        World().RunPairwisePass();
        EXPECT_EQ(World().PassPairCounts().culled, c.idleBefore ? 1u : 0u);
        c.between(a, b);
        World().ClearPassPairCounts();
        World().RunPairwisePass();
        EXPECT_EQ(World().PassPairCounts().culled, c.idleAfter ? 1u : 0u);
    }
}

// The freshness-only path does what the whole step does at that distance: a facility's aged contact is
// identified again, a fresh one left alone.
TEST_F(CullTest, AFacilityBeyondEveryGateIsIdentifiedAgainOnceItsContactAges)
{
    struct Installation : TestUnit {
        using TestUnit::TestUnit;
        bool IsFacilityUsable() const override { return true; }
    };
    World().Sides().AddSide(1);
    World().Sides().AddSide(2);
    World().Networks().Insert(std::make_unique<Network>(1));
    Place('S', 1, 1, 6.5, 4).networkId = 1;
    World().Networks().Find(1)->AddMember(1);
    auto f = std::make_unique<Installation>('F', 2);
    f->sideId = 2;
    f->networkId = 2;
    f->SetLocation(DegPoint(11.5, 4));  // 300 nm north
    f->flags = Unit::kFlagDetectable;
    World().Units().Insert(std::move(f));
    World().SetGameTime(100);
    World().RunPairwisePass();
    EXPECT_EQ(World().PassPairCounts().fresh, 1u);
    EXPECT_EQ(World().PassPairCounts().culled, 0u);
    Contact* c = World().Networks().Find(1)->FindContact(2);
    ASSERT_NE(c, nullptr) << "identified at 300 nm";
    c->lastDetectionTime = 90;
    World().SetGameTime(104);
    World().RunPairwisePass();
    EXPECT_EQ(World().Networks().Find(1)->FindContact(2)->lastDetectionTime, 90u) << "14 seconds old: left alone";
    World().SetGameTime(105);
    World().RunPairwisePass();
    EXPECT_EQ(World().Networks().Find(1)->FindContact(2)->lastDetectionTime, 105u) << "identified again";
}

// A jamming record whose jammer has left the world is taken out by the next step at any range: the
// pair is worked again once the jammer is gone.
TEST_F(CullTest, AJammerLeavingTheWorldKeepsItsVictimsPairsWorked)
{
    TestUnit& a = Place('S', 1, 1, 6.5, 4);
    Place('S', 2, 2, 11.5, 4);
    TestUnit& jammer = Place('S', 3, 2, 20, 20);
    jammer.flags = 0;  // never paired itself
    a.ecmList.Insert(std::make_unique<ECMRec>(3));
    World().RunPairwisePass();
    EXPECT_EQ(World().PassPairCounts().culled, 1u) << "a live jammer's record is no work";
    World().Units().Remove(&jammer);
    delete &jammer;  // the list hands a removed unit back to its caller
    World().ClearPassPairCounts();
    World().RunPairwisePass();
    EXPECT_EQ(World().PassPairCounts().pairs, 1u);
    EXPECT_EQ(World().PassPairCounts().culled, 0u);
    EXPECT_EQ(a.ecmList.Count(), 0u) << "the step took the record out";
}

// The proof: a seeded 300-unit world stepped with culling on and off keeps the same generator state
// and writes the same saved game after every step, in the same number of tick calls.
class CullingProof : public WorldFixture {
protected:
    struct Run {
        std::vector<RandomGen::Block> random;
        std::vector<std::string> saves;
        std::vector<int> calls;
        Arena::PairCounts pairs;
        std::size_t contacts = 0, jamming = 0, links = 0, networks = 0;
    };

    Run Step(bool culling, int steps, bool large = false, double eagerness_nm = 0)
    {
        Run run;
        settings.randomSeed = 20260;
        MakeSession();
        session->fileVersion = ScenarioHeader::GameFormatVersion();
        session->header.SetName("Culling");
        TempFolder dir("cull");
        if (large) {
            EXPECT_TRUE(largeworld::LoadMap(*session, dir.Dir()));
            largeworld::Populate(World(), 400, 9);
        } else {
            EXPECT_TRUE(sensingworld::LoadMap(*session, dir.Dir()));
            sensingworld::Populate(World(), 300, 4);
        }
        World().SetSpatialCulling(culling);
        World().SetCullingEagerness(eagerness_nm);
        World().SetTimeCompression(15);
        std::uint32_t now_ms = 100000;
        for (int s = 0; s < steps; ++s) {
            run.calls.push_back(RunTickPass(now_ms));
            run.random.push_back(World().Random().SaveBlock());
            ByteWriter w;
            EXPECT_TRUE(WriteGameFile(*session, w, false));
            run.saves.push_back(w.Data());
        }
        run.pairs = World().PassPairCounts();
        for (Network* n = World().Networks().First(); n; n = IDListOf<Network>::Next(n)) run.contacts += n->Contacts().Count();
        for (Unit* u = World().Units().First(); u; u = IDListOf<Unit>::Next(u)) {
            run.jamming += u->ecmList.Count();
            for (Comm* c = u->comms.First(); c; c = IDListOf<Comm>::Next(c)) run.links += c->linkedUnits.Count();
        }
        run.networks = World().Networks().Count();
        return run;
    }
};

class CullingProofs : public CullingProof, public ::testing::WithParamInterface<bool> {};

// The dense sensing world, and the wide one of three sides (ships in groups, aircraft, facilities,
// jammers, six networks) where most pairs lie far apart.
TEST_P(CullingProofs, ASeededWorldStepsTheSameWithCullingOnAndOff)
{
    constexpr int kSteps = 5;
    const Run on = Step(true, kSteps, GetParam());
    const Run off = Step(false, kSteps, GetParam());
    ASSERT_EQ(on.saves.size(), static_cast<std::size_t>(kSteps));
    EXPECT_EQ(on.pairs.pairs, off.pairs.pairs);
    EXPECT_EQ(off.pairs.culled, 0u);
    EXPECT_GT(on.pairs.culled, on.pairs.pairs / 4) << "the box is wide enough for many pairs to be passed over";
    EXPECT_LT(on.pairs.culled, on.pairs.pairs) << "and close enough for others to be worked";
    // Real work happened: contacts reported and merged, jamming lists filled, comms linked.
    EXPECT_GT(on.contacts, 0u);
    EXPECT_GT(on.jamming, 0u);
    EXPECT_GT(on.links, 0u);
    EXPECT_FALSE(on.random.front() == on.random.back()) << "the detection models drew from the generator";
    EXPECT_EQ(on.contacts, off.contacts);
    if (GetParam()) {
        EXPECT_GT(on.pairs.fresh, 0u) << "facility pairs took the freshness-only path";
    }
    for (int s = 0; s < kSteps; ++s) {
        SCOPED_TRACE("step " + std::to_string(s));
        EXPECT_EQ(on.calls[s], off.calls[s]);
        EXPECT_TRUE(on.random[s] == off.random[s]);
        EXPECT_TRUE(on.saves[s] == off.saves[s]) << on.saves[s].size() << " bytes against " << off.saves[s].size();
    }
}

// The proof has teeth: a cull that passes over pairs a few tens of miles inside their gates changes the
// world, and the comparison finds it.
TEST_P(CullingProofs, ACullTooEagerIsCaught)
{
    constexpr int kSteps = 5;
    const Run eager = Step(true, kSteps, GetParam(), 40);
    const Run off = Step(false, kSteps, GetParam());
    bool differs = false;
    for (int s = 0; s < kSteps; ++s) differs = differs || !(eager.random[s] == off.random[s]) || eager.saves[s] != off.saves[s];
    EXPECT_TRUE(differs);
}

INSTANTIATE_TEST_SUITE_P(Worlds, CullingProofs, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Wide" : "Dense"; });

}  // namespace
