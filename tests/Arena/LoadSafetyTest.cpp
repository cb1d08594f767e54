// Damaged or hostile game files: each is refused with its record named, or loads into a game that runs.
// The files are written by the game's own writer from a world changed the way a damaged file would be.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "Arena/Entities/AssetRec.h"
#include "Arena/Entities/Group.h"
#include "Arena/GameFile.h"
#include "Arena/SaveGame.h"
#include "Arena/Session.h"
#include "Arena/TimeCompression.h"
#include "common/WorldIdSets.h"
#include "gameui/SymbolSets.h"
#include "Arena/XOAssistance.h"
#include "Event/EventTypes.h"
#include "Event/GameEventManager.h"
#include "Event/MessageEvents.h"
#include "MISSION/OperationsManager.h"
#include "Map/Threat_Poly.h"
#include "navigation/PathPoint.h"
#include "sensors/Contact.h"
#include "scenario/VictoryTimerEvent.h"
#include "scenario/SideManager.h"
#include "support/ScenarioFixtureTest.h"

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class LoadSafetyTest : public ScenarioFileTest {
protected:
    /// The fixture scenario loaded, changed by `change`, saved as `name`; answers the saved file's path.
    std::string SavedWith(const std::string& name, const std::function<void(Arena&)>& change)
    {
        if (!LoadScenarioFile(scenario)) return {};
        change(*CurrentSession()->arena);
        const std::string path = dir.Dir() + name + ".SAV";
        return SaveGame(path) ? path : std::string();
    }
    /// Loads `path` and expects a refusal whose message holds `what`.
    void ExpectRefused(const std::string& path, const std::string& what)
    {
        ASSERT_FALSE(path.empty());
        errors.clear();
        EXPECT_FALSE(LoadScenarioOrReplay(path));
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors.back().find(what), std::string::npos) << errors.back();
    }
    /// Runs the current game with the clock going until its time moved `seconds` (or a bound of
    /// main-loop passes); answers the game time reached.
    std::uint32_t Run(std::uint32_t seconds)
    {
        Session* s = CurrentSession();
        s->arena->SetTimeCompression(15);
        const std::uint32_t start = s->arena->GameTime();
        std::uint32_t now = 1000;
        for (int i = 0; i < 100000 && s->arena->GameTime() - start < seconds; ++i) s->Cycle(now += 1000);
        return s->arena->GameTime();
    }

    static Group& AddGroup(Arena& world, std::uint16_t id)
    {
        auto g = std::make_unique<Group>();
        g->SetId(id);
        g->SetGroupId(id);
        g->sideId = 1;
        return *static_cast<Group*>(world.Units().Insert(std::move(g)));
    }
    static void Hold(Group& g, std::uint16_t member) { g.members.Insert(std::make_unique<AssetRec>(member)); }
};

TEST_F(LoadSafetyTest, AGroupHoldingItselfIsRefused)
{
    struct Case {
        const char* name;
        std::function<void(Arena&)> change;
    };
    const Case cases[] = {
        {"Self", [](Arena& w) { Hold(AddGroup(w, 10), 10); }},
        {"Ring", [](Arena& w) {
             Group& a = AddGroup(w, 10);
             Group& b = AddGroup(w, 11);
             Group& c = AddGroup(w, 12);
             Hold(a, 11);
             Hold(b, 12);
             Hold(c, 10);
             Hold(c, 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRefused(SavedWith(c.name, c.change), "holds itself");
    }
}

TEST_F(LoadSafetyTest, AChainThousandsDeepLoadsAndRuns)
{
    const std::string path = SavedWith("Chain", [](Arena& w) {
        for (std::uint16_t id = 100; id < 3100; ++id) Hold(AddGroup(w, id), id == 3099 ? 1 : id + 1);
    });
    ASSERT_TRUE(LoadScenarioOrReplay(path)) << (errors.empty() ? "" : errors.back());
    auto* top = dynamic_cast<Group*>(CurrentSession()->arena->Units().Find(100));
    ASSERT_NE(top, nullptr);
    top->SetSpeed(5, 0, true);
    EXPECT_GE(Run(30), 30u);
}

TEST_F(LoadSafetyTest, GroupWalksEndOnACycleMadeAtRunTime)
{
    ASSERT_TRUE(LoadScenarioFile(scenario));
    Arena& w = *CurrentSession()->arena;
    Group& a = AddGroup(w, 10);
    Group& b = AddGroup(w, 11);
    Hold(a, 11);
    Hold(b, 10);
    Hold(b, 1);
    a.SetSpeed(5, 0, true);
    a.MoveTo(LatLonPoint{0, 0});
    (void)a.GetDamageCapacity();
    (void)a.CanDetectTargetType(1);
    (void)a.CanReach(LatLonPoint{0, 0}, 5, 0, true);
    const StaffNoteEvent order(0, 0);
    a.PassSensorOrder(order);
    EXPECT_GE(Run(30), 30u);
    // A join that would close a cycle is refused.
    Group& c = AddGroup(w, 12);
    Hold(c, 13);
    Group& d = AddGroup(w, 13);
    d.AddMember(12, nullptr);
    EXPECT_FALSE(d.IsMember(12));
}

TEST_F(LoadSafetyTest, PositionsOutOfTheWorldAreRefused)
{
    constexpr auto kFar = static_cast<std::int32_t>(0x8000E000u);
    struct Case {
        const char* name;
        std::function<void(Arena&)> change;
    };
    const Case cases[] = {
        {"PathPoint", [](Arena& w) {
             auto* p = new PathPoint();
             p->SetLocation(LatLonPoint{kFar, 0});
             w.Units().Find(1)->path.Append(p);
         }},
        {"Unit", [](Arena& w) { w.Units().Find(1)->location = LatLonPoint{0, kFar}; }},
        {"ReferencePoint", [](Arena& w) { w.Sides().Find(1)->AddReferencePoint(LatLonPoint{kFar, kFar}); }},
        {"Zone", [](Arena& w) {
             const LatLonPoint zone[] = {LatLonPoint{0, 0}, LatLonPoint{kFar, 10}, LatLonPoint{10, 10}};
             w.Sides().Find(1)->threats.Zones().Insert(std::make_unique<Threat_Poly>(zone, 3, 1, 0x0Fu));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRefused(SavedWith(c.name, c.change), "out of range");
    }
    // A unit's own position and the points of its path name the unit.
    ExpectRefused(SavedWith(cases[0].name, cases[0].change), "unit 1: path point: position");
    ExpectRefused(SavedWith(cases[1].name, cases[1].change), "unit 1: position");
}

TEST_F(LoadSafetyTest, AltitudesThatAreNoNumberAreRefused)
{
    for (const double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300}) {
        SCOPED_TRACE(bad);
        ExpectRefused(SavedWith("Altitude", [bad](Arena& w) { w.Units().Find(1)->altitude.SetRaw(bad); }), "altitude");
    }
    // Deep and high are kept.
    for (const double fine : {-3000.0, 80000.0}) {
        const std::string path = SavedWith("Fine", [fine](Arena& w) { w.Units().Find(1)->altitude.SetRaw(fine); });
        ASSERT_TRUE(LoadScenarioOrReplay(path)) << (errors.empty() ? "" : errors.back());
        EXPECT_EQ(CurrentSession()->arena->Units().Find(1)->altitude, fine);
    }
}

TEST_F(LoadSafetyTest, StationRangesBeyondHalfTheWorldAreRefused)
{
    for (const std::int32_t bad : {0x7FFFFFFF, -1}) {
        SCOPED_TRACE(bad);
        ExpectRefused(SavedWith("Station", [bad](Arena& w) {
                          Group& g = AddGroup(w, 10);
                          g.AddMember(1, nullptr);
                          g.formation.Find(1)->innerRange = bad;
                      }),
                      "range");
    }
    // The widest station there can be still loads, and its geometry stays in range.
    const std::string path = SavedWith("Wide", [](Arena& w) {
        Group& g = AddGroup(w, 10);
        g.AddMember(1, nullptr);
        g.formation.Find(1)->innerRange = 44236800;
        g.formation.Find(1)->outerRange = 44236800;
    });
    ASSERT_TRUE(LoadScenarioOrReplay(path)) << (errors.empty() ? "" : errors.back());
    StationRecord& s = *dynamic_cast<Group&>(*CurrentSession()->arena->Units().Find(10)).formation.Find(1);
    EXPECT_EQ(s.StationRange(), 44236800);
    LatLonPoint out;
    FindLegalStationPoint(s, 0, LatLonPoint{0, 0}, out);
}

TEST_F(LoadSafetyTest, TwoRecordsWithOneIdAreRefused)
{
    struct Case {
        const char* name;
        std::function<void(Arena&)> change;
        const char* what;
    };
    const Case cases[] = {
        {"Units", [](Arena& w) { w.Units().Insert(std::make_unique<testunit::TestUnit>('S', 1)); }, "two units with id 1"},
        {"Networks", [](Arena& w) { w.Networks().Insert(std::make_unique<Network>(2)); }, "two networks with id 2"},
        {"Contacts", [](Arena& w) {
             Network& n = *w.Networks().Find(2);
             for (int i = 0; i < 2; ++i) {
                 auto c = std::make_unique<Contact>();
                 c->SetId(7);
                 n.Contacts().Insert(std::move(c));
             }
         }, "two contacts in network 2 with id 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRefused(SavedWith(c.name, c.change), c.what);
    }
    // Missions are kept by id, so no writer of ours stores two: a side's plotted mission (2) renumbered 1.
    OperationsManager standing;
    ByteWriter w;
    ASSERT_TRUE(standing.Write(w));
    const std::string plotted = w.Data().substr(w.Data().find(std::string("\x02\x00\x02\x00", 4), 8));
    const std::string saved = SavedWith("Missions", [](Arena&) {});
    std::string bytes = ReadAll(saved);
    const std::size_t at = bytes.find(plotted);
    ASSERT_NE(at, std::string::npos);
    bytes[at + 2] = 1;
    const std::string path = dir.Dir() + "TwoMissions.SAV";
    std::ofstream(path, std::ios::binary) << bytes;
    ExpectRefused(path, "two missions with id 1");
}

TEST_F(LoadSafetyTest, AGameTimeAtTheEndOfTheClockIsRefused)
{
    ExpectRefused(SavedWith("End", [](Arena& w) { w.SetGameTime(4294967040u); }), "game time 4294967040");
}

TEST_F(LoadSafetyTest, EventsLeftFarBehindStepOnceAndTheClockMoves)
{
    // The victory timer stays at second 1 and the loader's alarm starts at 900: both far behind.
    const std::string path = SavedWith("Late", [](Arena& w) {
        w.Events().Clear();
        w.Events().Schedule(new VictoryTimerEvent(1), false);
        w.SetGameTime(100000000u);
    });
    ASSERT_TRUE(LoadScenarioOrReplay(path)) << (errors.empty() ? "" : errors.back());
    EXPECT_GE(Run(30), 100000030u);
    GameEventManager& q = CurrentSession()->arena->Events();
    for (const EventType t : {EventType::VictoryTimer, EventType::Alarm}) {
        const GameEvent* e = q.FindNext(nullptr, Code(t));
        ASSERT_NE(e, nullptr);
        EXPECT_GT(e->GetTime(), 100000000u);
    }
}

TEST_F(LoadSafetyTest, AFileRefusedInItsLastSectionChangesNothing)
{
    // A saved game carrying XO assistance 3, symbol set 2, an id in the first id set and dial 60.
    const std::string saved = SavedWith("Settings", [](Arena& w) {
        SetXOAssistance(3);
        SelectSymbolSet(2);
        TheWorldIdSets().Set(0).Insert(std::make_unique<IDRec>(42));
        TimeCompression().dialValue = 60;
        w.Units().Find(1)->name = "Saved";
    });
    ASSERT_FALSE(saved.empty());
    // The game in play, with settings of its own.
    ASSERT_TRUE(LoadScenarioFile(scenario));
    Session* inPlay = CurrentSession();
    SetXOAssistance(1);
    SelectSymbolSet(1);
    TheWorldIdSets().Clear();
    TimeCompression().dialValue = 15;
    // A side-window record cut short at the end of the interface section, the last one.
    const std::string cut = dir.Dir() + "Cut.SAV";
    std::ofstream(cut, std::ios::binary) << ReadAll(saved) << std::string("\x18\x00\x01", 3);
    ExpectRefused(cut, "Failed to load Interface!");
    EXPECT_EQ(CurrentSession(), inPlay);
    ASSERT_NE(inPlay->arena, nullptr);
    EXPECT_EQ(inPlay->arena->Units().Find(1)->name, "Kestrel");
    EXPECT_EQ(CurrentScenarioPath(), scenario);
    EXPECT_EQ(XOAssistance(), 1);
    EXPECT_EQ(CurrentSymbolSet(), 1);
    EXPECT_EQ(TheWorldIdSets().Set(0).Count(), 0u);
    EXPECT_EQ(TimeCompression().dialValue, 15);
    // The whole file loads and brings its own.
    ASSERT_TRUE(LoadScenarioFile(saved)) << (errors.empty() ? "" : errors.back());
    EXPECT_EQ(CurrentSession()->arena->Units().Find(1)->name, "Saved");
    EXPECT_EQ(XOAssistance(), 3);
    EXPECT_EQ(CurrentSymbolSet(), 2);
    EXPECT_NE(TheWorldIdSets().Set(0).Find(42), nullptr);
    EXPECT_EQ(TimeCompression().dialValue, 60);
    SetXOAssistance(0);
    TheWorldIdSets().Clear();
}

// One field changed at a time across a whole saved game (groups, stations, a path point with an order,
// contacts, queued events): at every offset, widths 1, 2, 4 and 8 take edge values. Each file is
// refused leaving the game in play and the program-wide settings as they were, or loads and runs.
// CTest sweeps every 197th offset; ORVANEL_SWEEP=full (tools/fuzz sweep) every offset.
TEST_F(LoadSafetyTest, SweepOfEdgeValuesAcrossASavedGame)
{
    const std::string seedPath = SavedWith("Seed", [](Arena& w) {
        Group& g = AddGroup(w, 10);
        g.AddMember(1, nullptr);
        auto* p = new PathPoint();
        p->SetLocation(LatLonPoint{122880, 122880});
        p->events.Append(new StaffNoteEvent(0, 0));
        w.Units().Find(1)->path.Append(p);
        auto c = std::make_unique<Contact>();
        c->SetId(3);
        w.Networks().Find(2)->Contacts().Insert(std::move(c));
        w.Events().Schedule(new StaffNoteEvent(0, 120), false);
    });
    ASSERT_FALSE(seedPath.empty());
    const std::string seed = ReadAll(seedPath);
    const char* mode = std::getenv("ORVANEL_SWEEP");
    const std::size_t stride = mode && std::string(mode) == "full" ? 1 : 197;
    constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    std::uint64_t nanBits = 0, infBits = 0;
    std::memcpy(&nanBits, &kNan, 8);
    std::memcpy(&infBits, &kInf, 8);
    const std::string path = dir.Dir() + "Sweep.SAV";
    int refused = 0, loaded = 0;
    for (std::size_t at = 0; at < seed.size(); at += stride) {
        for (const int width : {1, 2, 4, 8}) {
            if (at + static_cast<std::size_t>(width) > seed.size()) continue;
            const std::uint64_t ones = width == 8 ? ~0ull : (1ull << (8 * width)) - 1;
            const std::uint64_t signMin = 1ull << (8 * width - 1);
            const std::vector<std::uint64_t> values = {0, ones, signMin, signMin - 1, 1, 2, nanBits, infBits};
            for (const std::uint64_t v : values) {
                if ((v == nanBits || v == infBits) && width != 8) continue;
                std::string bytes = seed;
                for (int b = 0; b < width; ++b) bytes[at + b] = static_cast<char>(v >> (8 * b));
                if (bytes == seed) continue;
                std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
                if (!CurrentSession() || !CurrentSession()->arena) {
                    ASSERT_TRUE(LoadScenarioFile(scenario));
                }
                Session* inPlay = CurrentSession();
                const std::uint16_t xo = XOAssistance();
                const std::uint16_t dial = TimeCompression().dialValue;
                if (!LoadScenarioFile(path)) {
                    ++refused;
                    ASSERT_EQ(CurrentSession(), inPlay) << "offset " << at << " width " << width;
                    ASSERT_EQ(XOAssistance(), xo) << "offset " << at;
                    ASSERT_EQ(TimeCompression().dialValue, dial) << "offset " << at;
                    continue;
                }
                ++loaded;
                Session* s = CurrentSession();
                s->arena->SetTimeCompression(1);
                std::uint32_t now = 1000;
                // A few main-loop passes, until the clock moved or the game ended.
                for (int i = 0; i < 200 && CurrentSession() == s && s->arena; ++i) {
                    const std::uint32_t t = s->arena->GameTime();
                    s->Cycle(now += 1000);
                    if (!s->arena || s->arena->GameTime() != t) break;
                }
            }
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(loaded, 0);
    SetXOAssistance(0);
}

}  // namespace
