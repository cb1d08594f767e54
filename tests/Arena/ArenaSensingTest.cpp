// The pairwise sensing pass's culling: which pairs it may pass over, and the proof that passing over
// them changes nothing in a seeded world.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "Arena/ArenaSensing.h"
#include "Arena/Components/Weapon.h"
#include "navigation/Navigator.h"
#include "Arena/GameFile.h"
#include "Arena/ScenarioHeader.h"
#include "Math/NavMath.h"
#include "scenario/Side.h"
#include "sensors/Comm.h"
#include "sensors/DetectionAttempt.h"
#include "sensors/ECMRec.h"
#include "sensors/Network.h"
#include "sensors/SonobuoyLine.h"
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
        return static_cast<TestUnit&>(PlaceUnit(std::make_unique<TestUnit>(letter, id), side, lat, lon));
    }
    Unit& PlaceUnit(std::unique_ptr<Unit> u, std::uint16_t side, double lat, double lon)
    {
        u->sideId = side;
        u->SetLocation(DegPoint(lat, lon));
        u->flags = Unit::kFlagSenses | Unit::kFlagDetectable;
        u->networkId = side;
        return *World().Units().Insert(std::move(u));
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
        std::function<void(Arena&, Unit&, Unit&)> change;
        bool idle;
        bool fresh = false;  // a facility pair beyond every gate: only its identification's freshness
        bool ownClass = false;  // 'W' a weapon, 'L' a sonobuoy line of their own classes
    };
    const auto fit = [](Unit& u, std::uint32_t code, std::uint16_t range) -> Sensor& {
        return sensingworld::Fit(u, code, sensor::kActive, range, 0x7FF, 0x300);
    };
    const auto realism = [](std::uint16_t bits, bool player) {
        return [bits, player](Arena& w, Unit&, Unit&) {
            w.GetSession().realismLevel = bits;
            if (player) w.Sides().Find(1)->playerFlag = 1;
        };
    };
    const auto onlySeen = [](Arena&, Unit&, Unit& b) { b.flags = Unit::kFlagDetectable; };
    // An installation that can be used, only to be seen: what a unit's step does at any range is
    // identify it again once its contact has aged.
    const auto usable = [&](Arena& w, Unit& a, Unit& b) {
        onlySeen(w, a, b);
        static_cast<TestUnit&>(b).fixedSite = true;
        w.Networks().Insert(std::make_unique<Network>(a.networkId));  // the looker's network to know it
    };
    const Case cases[] = {
        {"far apart, short reach", 'S', 'S', [&](Arena&, Unit& a, Unit& b) { fit(a, 1, 120); fit(b, 6, 150); }, true},
        {"a's radar reaches, its platform ranges follow", 'S', 'S',
         [&](Arena&, Unit& a, Unit&) {
             fit(a, 1, 400);
             a.surfaceRange = 400;
         },
         false},
        {"b's air range reaches a flying a", 'P', 'S',
         [](Arena&, Unit& a, Unit& b) {
             a.SetAltitude(3000);
             b.airRange = 400;
         },
         false},
        // The step detects only within the platform's ranges: a sensor's own range opens no gate.
        {"a radar's own range alone", 'S', 'S', [&](Arena&, Unit& a, Unit&) { fit(a, 1, 400); }, true},
        {"an ESM's own range alone", 'S', 'S', [&](Arena&, Unit&, Unit& b) { fit(b, 6, 400); }, true},
        {"a's platform range reaches", 'S', 'S',
         [](Arena&, Unit& a, Unit&) { a.surfaceRange = a.subsurfaceRange = a.airRange = 400; }, false},
        {"both radios reach, both report", 'S', 'S',
         [](Arena&, Unit& a, Unit& b) {
             a.maxCommRange = b.maxCommRange = 400;
             a.flags = a.flags | Unit::kFlagMutual;
             b.flags = b.flags | Unit::kFlagMutual;
         },
         false},
        {"only one radio reaches", 'S', 'S',
         [](Arena&, Unit& a, Unit& b) {
             a.maxCommRange = 400;
             b.maxCommRange = 100;
             a.flags = a.flags | Unit::kFlagMutual;
             b.flags = b.flags | Unit::kFlagMutual;
         },
         true},
        {"radios reach, one does not report", 'S', 'S',
         [](Arena&, Unit& a, Unit& b) {
             a.maxCommRange = b.maxCommRange = 400;
             a.flags = a.flags | Unit::kFlagMutual;
         },
         true},
        {"both radios' own ranges reach", 'S', 'S',
         [](Arena&, Unit& a, Unit& b) {
             for (Unit* u : {&a, &b}) {
                 auto radio = std::make_unique<Comm>(1);
                 radio->range = 400;
                 u->comms.Insert(std::move(radio));
                 u->flags = u->flags | Unit::kFlagMutual;
             }
         },
         false},
        {"a's link-transmitting mark is stale", 'S', 'S',
         [](Arena&, Unit& a, Unit& b) {
             a.flags = a.flags | Unit::kFlagMutual | Unit::kFlagLinkTransmitting;
             b.flags = b.flags | Unit::kFlagMutual;
         },
         false},
        {"b's jammer on and reaching", 'S', 'S',
         [&](Arena&, Unit&, Unit& b) {
             fit(b, 7, 400);
             b.jammerOn = 1;
         },
         false},
        {"b's jammer reaching but off", 'S', 'S', [&](Arena&, Unit&, Unit& b) { fit(b, 7, 400).state.SetRaw(sensor::kPassive); }, true},
        {"a facility to be seen", 'S', 'F', usable, false, true},
        // Nothing else of a far step reaches a facility or anything a facility sees: never looked at.
        {"a facility that cannot be used, to be seen", 'S', 'F', onlySeen, true},
        {"a facility within the looker's platform range", 'S', 'F',
         [&](Arena& w, Unit& a, Unit& b) {
             onlySeen(w, a, b);
             a.surfaceRange = a.subsurfaceRange = a.airRange = 400;
         },
         false},
        {"a facility seen by a jammer's victim", 'S', 'F',
         [&](Arena& w, Unit& a, Unit& b) {
             onlySeen(w, a, b);
             a.ecmList.Insert(std::make_unique<ECMRec>(2));
         },
         false},
        {"a facility looking at a unit only seen", 'F', 'S', onlySeen, true},
        {"a facility and a unit of its side both sensing (a mutual step: installations link at any range)", 'S', 'F',
         [](Arena&, Unit&, Unit& b) { b.sideId = 1; }, false},
        {"a facility and a unit of a side not friendly both sensing (their link would need comm range)", 'S', 'F', nullptr, true},
        {"a base to be seen", 'S', 'B', usable, false, true},
        {"a usable facility the looker's network cannot know (it has none)", 'S', 'F',
         [&](Arena& w, Unit& a, Unit& b) {
             usable(w, a, b);
             w.Networks().RemoveAll();
         },
         true},
        {"perfect knowledge on a player side", 'S', 'S', realism(0x8, true), false},
        {"link-only realism on a player side", 'S', 'S', realism(0x1, true), false},
        {"perfect knowledge, computer sides", 'S', 'S', realism(0x8, false), true},
        {"other realism bits on a player side", 'S', 'S', realism(0x6, true), true},
        {"b anchors a's link", 'S', 'S', [](Arena&, Unit& a, Unit& b) { a.networkLinkUnitId = b.GetId(); }, false},
        {"a anchors b's link", 'S', 'S', [](Arena&, Unit& a, Unit& b) { b.networkLinkUnitId = a.GetId(); }, false},
        {"a holds b's jamming", 'S', 'S', [](Arena&, Unit& a, Unit& b) { a.ecmList.Insert(std::make_unique<ECMRec>(b.GetId())); }, false},
        {"b holds a's jamming", 'S', 'S', [](Arena&, Unit& a, Unit& b) { b.ecmList.Insert(std::make_unique<ECMRec>(a.GetId())); }, false},
        {"a holds a gone jammer's record", 'S', 'S', [](Arena&, Unit& a, Unit&) { a.ecmList.Insert(std::make_unique<ECMRec>(99)); }, false},
        {"a holds a third live jammer's record", 'S', 'S',
         [](Arena& w, Unit& a, Unit&) {
             w.Units().Insert(std::make_unique<TestUnit>('S', 3));
             a.ecmList.Insert(std::make_unique<ECMRec>(3));
         },
         true},
        {"a weapon", 'W', 'S', nullptr, false, false, true},
        {"a sonobuoy line", 'S', 'L', nullptr, false, false, true},
        {"a unit lettered as a weapon, of no weapon class: it senses as units do", 'W', 'S', nullptr, true},
        {"b is a's target", 'S', 'S', [](Arena&, Unit& a, Unit& b) { a.targetId = b.GetId(); }, false},
        {"culling off", 'S', 'S', [](Arena& w, Unit&, Unit&) { w.SetSpatialCulling(false); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeSession();
        World().Sides().AddSide(1);
        World().Sides().AddSide(2);
        const auto make = [&](char letter, std::uint16_t id) -> std::unique_ptr<Unit> {
            if (c.ownClass && letter == 'W') {
                auto w = std::make_unique<Weapon>();
                w->SetId(id);
                return w;
            }
            if (c.ownClass && letter == 'L') return std::make_unique<SonobuoyLine>(id);
            return std::make_unique<TestUnit>(letter, id);
        };
        Unit& a = PlaceUnit(make(c.letterA, 1), 1, 6.5, 4);
        Unit& b = PlaceUnit(make(c.letterB, 2), 2, 11.5, 4);  // 300 nm north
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

// The proof: a seeded world stepped with culling (and the pass's index) on and off, with batches of
// units, events and pairs a call and with one a call, keeps the same generator state and writes the
// same saved game after every step.
class CullingProof : public WorldFixture {
protected:
    struct Config {
        bool culling = true;
        std::uint32_t piecesPerCall = 0;  // units, events or pairs a call; 0: the phases' own batches
        double eagerness_nm = 0;         // a cull made too eager
        std::uint32_t dropNearEvery = 0;  // an index that forgets partners within reach
    };
    struct Run {
        std::vector<RandomGen::Block> random;
        std::vector<std::string> saves;
        std::vector<int> calls;
        Arena::PairCounts pairs;
        std::size_t contacts = 0, jamming = 0, links = 0, networks = 0, identified = 0, routed = 0, planned = 0;
    };

    Run Step(const Config& config, int steps, bool large = false)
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
            // Routes asked for as the run starts and again within it; installations to be identified,
            // every other one sensing (those link with friendly sides at any range), sides 1 and 3
            // friends.
            largeworld::AskForRoutes(World(), 0, 8);
            largeworld::AskForRoutes(World(), 31, 6);
            for (Unit* u = World().Units().First(); u; u = IDListOf<Unit>::Next(u)) {
                if (u->TypeLetter() != 'F') continue;
                static_cast<sensingworld::SensingUnit*>(u)->usable = true;
                if (u->GetId() % 2) u->flags = u->flags | Unit::kFlagSenses;
            }
            World().Sides().SetPosture(1, 3, SideManager::Posture::Friendly);
            World().Sides().SetPosture(3, 1, SideManager::Posture::Friendly);
        } else {
            EXPECT_TRUE(sensingworld::LoadMap(*session, dir.Dir()));
            sensingworld::Populate(World(), 300, 4);
        }
        World().SetSpatialCulling(config.culling);
        World().SetCullingEagerness(config.eagerness_nm);
        World().SetCullingIndexDropping(config.dropNearEvery);
        World().SetPiecesPerCall(config.piecesPerCall);
        World().SetTimeCompression(15);
        std::uint32_t now_ms = 100000;
        for (int s = 0; s < steps; ++s) {
            run.calls.push_back(RunTickPass(now_ms));
            run.planned += session->navigator->Queue().Count();
            run.random.push_back(World().Random().SaveBlock());
            ByteWriter w;
            EXPECT_TRUE(WriteGameFile(*session, w, false));
            run.saves.push_back(w.Data());
        }
        run.pairs = World().PassPairCounts();
        for (Network* n = World().Networks().First(); n; n = IDListOf<Network>::Next(n)) {
            run.contacts += n->Contacts().Count();
            for (Contact* c = n->Contacts().First(); c; c = IDListOf<Contact>::Next(c))
                if (const Unit* u = World().Units().Find(c->GetId()); u && u->IsFacilityUsable()) ++run.identified;
        }
        for (Unit* u = World().Units().First(); u; u = IDListOf<Unit>::Next(u)) {
            run.jamming += u->ecmList.Count();
            for (Comm* c = u->comms.First(); c; c = IDListOf<Comm>::Next(c)) run.links += c->linkedUnits.Count();
            if (u->path.First()) ++run.routed;
        }
        run.networks = World().Networks().Count();
        return run;
    }
    /// Same generator state and same saved game after every step.
    static bool Same(const Run& a, const Run& b)
    {
        return a.saves == b.saves && a.random == b.random;
    }
    static void ExpectSame(const Run& a, const Run& b)
    {
        ASSERT_EQ(a.saves.size(), b.saves.size());
        for (std::size_t s = 0; s < a.saves.size(); ++s) {
            SCOPED_TRACE("step " + std::to_string(s));
            EXPECT_TRUE(a.random[s] == b.random[s]);
            EXPECT_TRUE(a.saves[s] == b.saves[s]) << a.saves[s].size() << " bytes against " << b.saves[s].size();
        }
    }
};

class CullingProofs : public CullingProof, public ::testing::WithParamInterface<bool> {};

// The dense sensing world, and the wide one of three sides (ships in groups, aircraft, usable
// installations, jammers, six networks, routes asked for during the run) where most pairs lie far
// apart. The tick without culling, one piece a call, is the reference.
TEST_P(CullingProofs, ASeededWorldStepsTheSameWithCullingOnAndOff)
{
    constexpr int kSteps = 5;
    const Run off = Step({false, 1}, kSteps, GetParam());
    const Run on = Step({true, 0}, kSteps, GetParam());
    ASSERT_EQ(on.saves.size(), static_cast<std::size_t>(kSteps));
    EXPECT_EQ(on.pairs.pairs, off.pairs.pairs);
    EXPECT_EQ(off.pairs.culled, 0u);
    EXPECT_GT(on.pairs.culled, on.pairs.pairs / 4) << "the box is wide enough for many pairs to be passed over";
    EXPECT_LT(on.pairs.culled, on.pairs.pairs) << "and close enough for others to be worked";
    EXPECT_LT(on.pairs.visited, on.pairs.pairs - on.pairs.culled / 2) << "most pairs passed over are never looked at";
    // Real work happened: contacts reported and merged, jamming lists filled, comms linked.
    EXPECT_GT(on.contacts, 0u);
    EXPECT_GT(on.jamming, 0u);
    EXPECT_GT(on.links, 0u);
    EXPECT_FALSE(on.random.front() == on.random.back()) << "the detection models drew from the generator";
    EXPECT_EQ(on.contacts, off.contacts);
    if (GetParam()) {
        EXPECT_GT(on.pairs.fresh, 0u) << "facility pairs took the freshness-only path";
        EXPECT_GT(on.identified, 0u) << "installations identified at any range";
        EXPECT_GT(on.planned, 0u) << "the planner had queued routes at the end of some ticks";
        EXPECT_GT(on.routed, 0u) << "and routes reached their units";
    }
    ExpectSame(on, off);
    // Each way alone changes nothing either: the index with one piece a call, and batches without
    // culling.
    ExpectSame(Step({true, 1}, kSteps, GetParam()), off);
    ExpectSame(Step({false, 0}, kSteps, GetParam()), off);
}

// The proof has teeth: a cull that passes over pairs a few tens of miles inside their gates, or an index
// that forgets a partner within reach now and then, changes the world, and the comparison finds it.
TEST_P(CullingProofs, ACullTooEagerOrAPartnerDroppedIsCaught)
{
    constexpr int kSteps = 5;
    const Run off = Step({false, 1}, kSteps, GetParam());
    EXPECT_FALSE(Same(Step({true, 0, 40}, kSteps, GetParam()), off)) << "too eager";
    EXPECT_FALSE(Same(Step({true, 0, 0, 7}, kSteps, GetParam()), off)) << "a partner within reach dropped";
}

INSTANTIATE_TEST_SUITE_P(Worlds, CullingProofs, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Wide" : "Dense"; });

}  // namespace
