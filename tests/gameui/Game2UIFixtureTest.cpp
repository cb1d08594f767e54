// The player's view over the fixture scenario with its forces, read back from the file: who the player
// commands, which symbol each side's units get, and the sonobuoy leg the helicopter is given. The symbol
// table itself is checked row by row as data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/Components/Mount.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/Plane.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/Sub.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/DropSonoBuoyEvent.h"
#include "MISSION/AIControl.h"
#include "common/GameErrors.h"
#include "gameui/Game2UICommands.h"
#include "gameui/Game2UIQueries.h"
#include "gameui/Game2UISearches.h"
#include "Map/Map.h"
#include "gameui/SideSelection.h"
#include "sensors/SonobuoyLeg.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexPlane.h"
#include "annex/AnnexSensor.h"
#include "annex/AnnexWeapon.h"
#include "navigation/PathPoint.h"
#include "scenario/SideManager.h"
#include "sensors/Network.h"
#include "sensors/Contact.h"
#include "support/AnnexTestData.h"
#include "support/ScenarioFixtureTest.h"
#include "support/SideTestData.h"
#include "tests/gameui/Game2UIOrderSweep.h"

namespace {
using namespace fixture;
using g2ui::SweepEveryOrder;
using sidetest::Deg;

class Game2UIFixtureTest : public ScenarioFileTest {
protected:
    void RegisterUnits() override
    {
        testunit::RegisterTestUnits();
        RegisterVesselClasses();  // the ship and the boats as the game reads them
    }
    void SetUp() override
    {
        annexdata::FillFixtureAnnexes();
        annexdata::AddSampleFixtureRecords();
        ScenarioFileTest::SetUp();
        ScenarioFixtureOptions options;
        options.name = "Forces";
        options.withForces = true;
        forces = WriteFixtureScenario(dir.Dir(), options);
        ASSERT_FALSE(forces.empty());
        ASSERT_TRUE(LoadScenarioFile(forces)) << (errors.empty() ? "" : errors.back());
        Side* blue = FindSide(kBlue);
        ASSERT_NE(blue, nullptr);
        blue->playerFlag = 1;  // the side the player chose, and its network in view
        CurrentWorld()->SetCurrentNetworkId(kBlueNetwork);
        SetGameMessageListener([this](const std::string& t) { messages.push_back(t); });
    }
    void TearDown() override
    {
        SetGameMessageListener(nullptr);
        SetShowAllView(false);
        ScenarioFileTest::TearDown();
        annexdata::ResetAnnexes();
    }
    std::string forces;
    std::vector<std::string> messages;
};
}  // namespace

TEST_F(Game2UIFixtureTest, TheForcesComeBackFromTheFile)
{
    struct Row {
        std::uint16_t id;
        char letter;
        std::uint16_t side, network;
    };
    for (const Row& r : {Row{1, 'S', kBlue, kBlueNetwork}, Row{kShip, 'S', kBlue, kBlueSecondNetwork},
                         Row{kHelicopter, 'P', kBlue, kBlueNetwork}, Row{kGroup, 'G', kBlue, kBlueSecondNetwork},
                         Row{kAirGroup, 'A', kBlue, kBlueNetwork}, Row{kDieselSub, 'U', kRed, kRedNetwork},
                         Row{kFacility, 'F', kRed, kRedNetwork}, Row{kNuclearSub, 'U', kGreen, kGreenNetwork}}) {
        SCOPED_TRACE(r.id);
        Unit* u = FindUnit(r.id);
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->TypeLetter(), r.letter);
        EXPECT_EQ(u->sideId, r.side);
        EXPECT_EQ(u->networkId, r.network);
        Network* net = FindNetwork(r.network);
        ASSERT_NE(net, nullptr);
        EXPECT_TRUE(net->IsMember(r.id));
    }
    // The vessels are the game's own, of their database classes; the nuclear plant comes with the class.
    struct Vessel {
        std::uint16_t id, classId;
        bool isSub, nuclear;
    };
    for (const Vessel& v : {Vessel{1, annexdata::id::kDestroyer, false, false}, Vessel{kShip, annexdata::id::kDestroyer, false, false},
                            Vessel{kDieselSub, annexdata::id::kDieselSub, true, false},
                            Vessel{kNuclearSub, annexdata::id::kAttackBoat, true, true}}) {
        SCOPED_TRACE(v.id);
        Unit* u = FindUnit(v.id);
        if (v.isSub) {
            auto* boat = dynamic_cast<Sub*>(u);
            ASSERT_NE(boat, nullptr);
            EXPECT_EQ(boat->databaseId, v.classId);
        } else {
            auto* ship = dynamic_cast<Ship*>(u);
            ASSERT_NE(ship, nullptr);
            EXPECT_EQ(ship->databaseId, v.classId);
            EXPECT_GT(ship->mounts.Count(), 0u);
        }
        EXPECT_EQ((u->flags2 & Unit::kFlags2Nuclear) != 0, v.nuclear);
    }
    EXPECT_EQ(FindUnit(kShip)->groupId, kGroup);
    auto* group = dynamic_cast<Group*>(FindUnit(kGroup));
    ASSERT_NE(group, nullptr);
    EXPECT_NE(group->members.Find(kShip), nullptr);
    Side* blue = FindSide(kBlue);
    Side* green = FindSide(kGreen);
    ASSERT_NE(green, nullptr);
    EXPECT_EQ(blue->GetPosture(kRed), static_cast<std::uint8_t>(Posture::Hostile));
    EXPECT_EQ(blue->GetPosture(kGreen), static_cast<std::uint8_t>(Posture::Hostile));
    EXPECT_EQ(green->GetPosture(kRed), static_cast<std::uint8_t>(Posture::Neutral));
    EXPECT_EQ(blue->referencePoints.Count(), 2u);
    EXPECT_EQ(green->referencePoints.Count(), 1u);
    EXPECT_EQ(green->threats.Zones().Count(), 1u);
}

// The player commands its side's units on the network in view; Show All opens every unit of the side,
// never another side's.
TEST_F(Game2UIFixtureTest, PlayerUnitsBySideNetworkAndShowAll)
{
    ASSERT_EQ(CurrentWorld()->CurrentNetworkId(), kBlueNetwork);
    struct Row {
        std::uint16_t id;
        bool inView, showAll;
    };
    for (const Row& r : {Row{1, true, true}, Row{kHelicopter, true, true}, Row{kAirGroup, true, true},
                         Row{kShip, false, true}, Row{kGroup, false, true}, Row{kDieselSub, false, false},
                         Row{kFacility, false, false}, Row{kNuclearSub, false, false}, Row{0, false, false},
                         Row{999, false, false}}) {
        SCOPED_TRACE(r.id);
        SetShowAllView(false);
        EXPECT_EQ(IsPlayerUnit(r.id), r.inView);
        SetShowAllView(true);
        EXPECT_EQ(IsPlayerUnit(r.id), r.showAll);
    }
    // The player's other network in view: its units are his, the first network's are not.
    SetShowAllView(false);
    CurrentWorld()->SetCurrentNetworkId(kBlueSecondNetwork);
    EXPECT_TRUE(IsPlayerUnit(kShip));
    EXPECT_TRUE(IsPlayerUnit(kGroup));
    EXPECT_FALSE(IsPlayerUnit(1));
    EXPECT_FALSE(IsPlayerUnit(kHelicopter));
    CurrentWorld()->SetCurrentNetworkId(kBlueNetwork);
    // Computer sides' units are always the computer's; the player's free units are not.
    EXPECT_FALSE(IsAIControlled(kHelicopter));
    EXPECT_FALSE(IsAIControlled(kShip));
    EXPECT_TRUE(IsAIControlled(kDieselSub));
    EXPECT_TRUE(IsAIControlled(kNuclearSub));
    FindSide(kBlue)->playerFlag = 0;
    EXPECT_FALSE(IsPlayerUnit(1));
    EXPECT_TRUE(IsAIControlled(1));
}

// Both hostile sides draw in the hostile column, the player's own side in the friendly one, whatever
// the postures the other sides keep between themselves.
TEST_F(Game2UIFixtureTest, SymbolsFollowThePlayersPostures)
{
    const std::uint16_t sub = game2ui::TypeCodeForLetter('U'), ship = game2ui::TypeCodeForLetter('S');
    EXPECT_EQ(game2ui::GetIconIndex(kRed, sub, true, false), game2ui::IconForPosture(sub, 1));
    EXPECT_EQ(game2ui::GetIconIndex(kGreen, sub, true, false), game2ui::IconForPosture(sub, 1));
    EXPECT_EQ(game2ui::GetIconIndex(kBlue, ship, true, false), game2ui::IconForPosture(ship, 2));
    EXPECT_EQ(game2ui::GetIconIndex(kBlue, ship, false, false), game2ui::IconForPosture(ship, 0));
    // A contact the player marked hostile is drawn hostile even of an unknown side.
    EXPECT_EQ(game2ui::GetIconIndex(0, sub, false, true), game2ui::IconForPosture(sub, 1));
    FindSide(kBlue)->SetPosture(kGreen, static_cast<std::uint8_t>(Posture::Neutral));
    EXPECT_EQ(game2ui::GetIconIndex(kGreen, sub, true, false), game2ui::IconForPosture(sub, 3));
    EXPECT_TRUE(messages.empty());
}

// The spacing of a line's drops comes from its buoys' class: their figure d (the rated range of their
// sonar, nautical miles) from 3 on, twice it below 3, 5 nm when they hear nothing, 10 nm without a class.
TEST_F(Game2UIFixtureTest, SonobuoySpacingFollowsTheBuoysClass)
{
    struct Row {
        std::uint16_t figure;
        std::int32_t spacing;
    };
    for (const Row& r : {Row{0, 5 * 4096}, Row{1, 2 * 4096}, Row{2, 4 * 4096}, Row{3, 3 * 4096}, Row{5, 5 * 4096}})
        EXPECT_EQ(SpacingForValue(r.figure), r.spacing) << r.figure;
    EXPECT_EQ(SonobuoySpacingOf(0), 10 * 4096);
    // The sample's buoys hear through a hydrophone rated 6 nm: 6 nm.
    EXPECT_EQ(SonobuoySpacingOf(annexdata::id::kSonobuoy), 6 * 4096);
}

// A line along the first leg: a drop on the leg's start and on a new point each spacing further while
// the leg lasts; a leg shorter than one spacing gets one extra drop point; the line is the helicopter's
// side's, of type group 0x9000. Buoys hearing 3 nm over 9.4 nm drop at 0, 3, 6 and 9 nm. Nothing is
// laid without a point after the first; a unit that does not exist is reported.
// (The line was laid 2 nm apart whatever the buoys, with a drop on the leg's end as well.)
TEST_F(Game2UIFixtureTest, SonobuoyLegDropsAlongTheFirstLeg)
{
    struct Row {
        double miles;
        std::uint16_t hearing_nm;  // 0: a buoy that hears nothing (5 nm apart)
        std::uint32_t drops;
    };
    annexdata::AddAttackFixtureRecords();  // its buoy hydrophone
    AnnexWeapon* buoy = FindAnnexWeapon(annexdata::id::kSonobuoy);
    ASSERT_NE(buoy, nullptr);
    const auto plain = buoy->sensors;
    buoy->sensors = {};
    // A Blue helicopter with the ASW load: its buoys are the sample's, here hearing nothing or what a row gives.
    constexpr std::uint16_t kBuoyLayer = 500;
    auto layer = std::make_unique<Plane>(annexdata::id::kHelicopter, kBuoyLayer, annexdata::id::kAsw);
    layer->sideId = kBlue;
    layer->networkId = kBlueNetwork;
    CurrentWorld()->Units().Insert(std::move(layer));
    constexpr std::uint8_t kPassive = 0;  // the least capable passive buoy it carries
    ASSERT_EQ(FindUnit(kBuoyLayer)->FindSonobuoy(kPassive, nullptr, nullptr, nullptr), annexdata::id::kSonobuoy);
    for (const Row& r : {Row{9.4, 3, 4}, Row{9.4, 0, 2}, Row{12.0, 0, 3}, Row{3.5, 0, 2}, Row{0.0, 0, 2}}) {
        SCOPED_TRACE(std::to_string(r.miles) + " nm, hearing " + std::to_string(r.hearing_nm));
        buoy->sensors = {};
        if (r.hearing_nm) {
            // The attack fixture's buoy hydrophone, a passive one rated to hear that far.
            buoy->sensors = {AnnexArcEntry{annexdata::id::kPlainHydrophone, 0xFF}};
            AnnexSensor* hydrophone = FindAnnexSensor(annexdata::id::kPlainHydrophone);
            hydrophone->sensorType = static_cast<std::uint32_t>(SensorType::PassiveSonar);
            hydrophone->maxRange_nm = r.hearing_nm;
            ASSERT_EQ(SonobuoySpacingOf(buoy->id), r.hearing_nm * 4096);
        }
        auto* first = new PathPoint;
        first->SetLocation(Deg(0.35, 0.45));
        auto* far = new PathPoint;
        far->SetLocation(Deg(0.35 + r.miles / 60.0, 0.45));
        LinkedList<PathPoint>::AppendChain(far, first);
        std::vector<std::uint16_t> before;
        for (Unit* u = CurrentWorld()->Units().First(); u; u = IDListOf<Unit>::Next(u)) before.push_back(u->GetId());
        ASSERT_EQ(CreateSonobuoyLeg(first, kBuoyLayer, kPassive), first);
        Unit* line = nullptr;
        for (Unit* u = CurrentWorld()->Units().First(); u; u = IDListOf<Unit>::Next(u))
            if (std::find(before.begin(), before.end(), u->GetId()) == before.end()) line = u;
        ASSERT_NE(line, nullptr);
        const std::uint16_t expectedLine = line->GetId();
        EXPECT_EQ(line->TypeLetter(), 'L');
        EXPECT_EQ(line->sideId, kBlue);
        EXPECT_EQ(line->displayFlags.Get() & 0xFE00, 0x9000);
        std::uint32_t drops = 0;
        for (PathPoint* p = first; p; p = p->Next())
            for (GameEvent* e = p->events.First(); e; e = e->Next()) {
                auto* drop = dynamic_cast<DropSonoBuoyEvent*>(e);
                ASSERT_NE(drop, nullptr);
                EXPECT_EQ(drop->lineId, expectedLine);
                EXPECT_EQ(drop->unitId, kBuoyLayer);
                EXPECT_EQ(drop->buoyKind, kPassive);
                ++drops;
            }
        EXPECT_EQ(drops, r.drops);
        EXPECT_TRUE(far->events.Count() == 0) << "the leg's end is the next leg's business";
        PathPoint::DeletePath(first);
        CurrentWorld()->Units().Erase(line);
    }
    buoy->sensors = plain;
    const std::uint32_t units = CurrentWorld()->Units().Count();
    auto* lone = new PathPoint;
    lone->SetLocation(Deg(0.35, 0.45));
    EXPECT_EQ(CreateSonobuoyLeg(lone, kBuoyLayer, 0), lone);
    EXPECT_EQ(CreateSonobuoyLeg(nullptr, kBuoyLayer, 0), nullptr);
    EXPECT_EQ(lone->events.Count(), 0u);
    EXPECT_EQ(CurrentWorld()->Units().Count(), units);
    // A unit that does not exist: reported, nothing laid.
    auto* next = new PathPoint;
    next->SetLocation(Deg(0.45, 0.45));
    LinkedList<PathPoint>::AppendChain(next, lone);
    messages.clear();
    EXPECT_EQ(CreateSonobuoyLeg(lone, 999, 0), lone);
    EXPECT_NE(std::find(messages.begin(), messages.end(), "CreateSonobuoyLeg:: unit nonexistant"), messages.end());
    EXPECT_EQ(lone->events.Count(), 0u);
    EXPECT_EQ(CurrentWorld()->Units().Count(), units);
    PathPoint::DeletePath(lone);
}

// A plain request (kind 0, as the legs, the line command and the hunt's ordnance check make it) counts on
// the buoys its drops take: the least capable passive buoy the helicopter carries, else, when every buoy
// it carries hears more than that, its fullest store. The sample's buoys hear through a directional
// active/passive hydrophone, which the store search passes over: their legs were spaced 10 nm (no class),
// the line command refused them and the hunt counted the helicopter out of ordnance, while each drop on
// the leg took them. A 13 nm leg drops every spacing from its start.
TEST_F(Game2UIFixtureTest, APlainRequestCountsOnTheBuoysItsDropsTake)
{
    struct Row {
        const char* buoy;
        SensorType sensorType;
        std::uint32_t searchType;
        std::uint16_t hearing_nm;
        std::uint32_t drops;
    };
    FindAnnexPlane(annexdata::id::kHelicopter)->sensors = {};  // no sonar of its own: its buoys decide the hunt
    constexpr std::uint16_t kBuoyLayer = 500;
    auto layer = std::make_unique<Plane>(annexdata::id::kHelicopter, kBuoyLayer, annexdata::id::kAsw);
    layer->sideId = kBlue;
    layer->networkId = kBlueNetwork;
    layer->SetLocation(Deg(0.35, 0.45));
    auto* plane = static_cast<Plane*>(CurrentWorld()->Units().Insert(std::move(layer)));
    ASSERT_NE(plane, nullptr);
    const auto buoysLeft = [plane] {
        std::int64_t n = 0;
        for (Mount* m = plane->mounts.First(); m; m = IDListOf<Mount>::Next(m))
            for (const Mount::WeaponEntry& e : m->weapons)
                if (e.weaponId == annexdata::id::kSonobuoy) n += e.count;
        return n;
    };
    AnnexSensor& hydrophone = *FindAnnexSensor(annexdata::id::kBuoyHydrophone);
    const AnnexSensor kept = hydrophone;
    for (const Row& r : {Row{"omni passive", SensorType::PassiveSonar, 0x8, 3, 5}, Row{"directional passive", SensorType::PassiveSonar, 0x28, 4, 4},
                         Row{"omni active/passive", SensorType::ActivePassiveSonar, 0x8, 4, 4},
                         Row{"the sample's directional active/passive", SensorType::ActivePassiveSonar, 0x28, 6, 3}}) {
        SCOPED_TRACE(r.buoy);
        hydrophone.sensorType = static_cast<std::uint32_t>(r.sensorType);
        hydrophone.searchType = r.searchType;
        hydrophone.maxRange_nm = r.hearing_nm;
        EXPECT_EQ(CanDropSonobuoy(kBuoyLayer, 0), annexdata::id::kSonobuoy) << "the line command takes them";
        EXPECT_TRUE(plane->CanStillHunt()) << "loaded with buoys its drops take";

        auto* first = new PathPoint;
        first->SetLocation(Deg(0.35, 0.45));
        auto* far = new PathPoint;
        far->SetLocation(Deg(0.35 + 13.0 / 60.0, 0.45));
        LinkedList<PathPoint>::AppendChain(far, first);
        const std::uint16_t line = CurrentWorld()->Units().NextFreeId();
        ASSERT_EQ(CreateSonobuoyLeg(first, kBuoyLayer, 0), first);
        std::uint32_t drops = 0;
        for (PathPoint* p = first; p; p = p->Next()) drops += p->events.Count();
        EXPECT_EQ(drops, r.drops) << "spaced " << r.hearing_nm << " nm, for its buoys";
        // The leg's first drop takes one of them.
        const std::int64_t before = buoysLeft();
        DropSonoBuoyEvent drop(kBuoyLayer, line, 0);
        EXPECT_FALSE(drop.HandleEvent());
        EXPECT_EQ(buoysLeft(), before - 1);
        PathPoint::DeletePath(first);
    }
    hydrophone = kept;
}

// The map-point tool over the fixture's one-degree map: the first click only sets the start, each later
// one posts one block from the click before it; a click off the map posts nothing and forgets the start.
TEST_F(Game2UIFixtureTest, MapPointInfoPostsOneBlockAPairOfClicks)
{
    const Map* map = CurrentMap();
    ASSERT_TRUE(map && map->Projection());
    auto range = [](const std::string& block) {
        const std::size_t at = block.find("Range    : ");
        return at == std::string::npos ? -1.0 : std::stod(block.substr(at + 11));
    };
    auto click = [&](double lat, double lon) {
        XYPoint xy;
        map->ToMapXY(Deg(lat, lon), xy);
        GetMapPointInfo(xy);
    };
    ResetMapPointInfo();
    messages.clear();
    click(0.5, 0.5);
    EXPECT_TRUE(messages.empty());
    click(0.6, 0.5);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NEAR(range(messages[0]), 6.0, 0.15) << messages[0];
    EXPECT_NE(messages[0].find("Bearing  : 0 T\n"), std::string::npos) << messages[0];
    click(0.8, 0.5);  // from the second click, not the first
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NEAR(range(messages[1]), 12.0, 0.15) << messages[1];
    GetMapPointInfo(XYPoint(0x7FFFFFF0, 0x7FFFFFF0));  // far off the map
    click(0.5, 0.5);
    EXPECT_EQ(messages.size(), 2u);
    click(0.5, 0.6);
    EXPECT_EQ(messages.size(), 3u);
    ResetMapPointInfo();
}

// The any-id sweep over the fixture's forces: the player's two networks (the second one shown for the
// second round), the computer's two sides, a group, an air group, a facility, a contact on the Red boat,
// and ids past the last unit.
TEST_F(Game2UIFixtureTest, EveryOrderSurvivesAnyIdOverTheForces)
{
    Network* blueNet = FindNetwork(kBlueNetwork);
    ASSERT_NE(blueNet, nullptr);
    auto contact = std::make_unique<Contact>(*FindUnit(kDieselSub), 1);
    blueNet->Contacts().Insert(std::move(contact));
    for (std::uint16_t id : {std::uint16_t{1}, kHelicopter, kShip}) FindSide(kBlue)->operations.AssignUnitToMission(id, 1);
    std::uint16_t last = 0;
    for (Unit* u = CurrentWorld()->Units().First(); u; u = IDListOf<Unit>::Next(u)) last = std::max(last, u->GetId());
    last = static_cast<std::uint16_t>(last + 5);
    SweepEveryOrder(last, kDieselSub, 47);
    CurrentWorld()->SetCurrentNetworkId(kBlueSecondNetwork);
    SweepEveryOrder(last, kDieselSub, 48);
    SetShowAllView(true);
    SweepEveryOrder(last, kDieselSub, 49);
}

// Every row and posture column of the symbol table, the second symbol of group 0x9000, postures past
// the table and the groups it does not know.
TEST(Game2UISymbols, TableByTypeGroupAndPosture)
{
    struct Row {
        std::uint16_t group;
        std::uint8_t column[4];
        std::uint8_t beyond;  // posture 4 and up
    };
    const Row table[] = {
        {0x0200, {62, 11, 31, 62}, 255}, {0x0400, {61, 10, 30, 61}, 255}, {0x0800, {49, 18, 38, 69}, 255},
        {0x0A00, {44, 13, 33, 64}, 255}, {0x0C00, {45, 14, 34, 65}, 255}, {0x0E00, {50, 19, 39, 70}, 255},
        {0x1000, {41, 0, 21, 52}, 255},  {0x1200, {47, 16, 36, 67}, 255}, {0x1600, {51, 20, 40, 71}, 255},
        {0x2000, {41, 3, 24, 55}, 255},  {0x3000, {42, 1, 22, 53}, 255},  {0x4000, {6, 6, 27, 6}, 255},
        {0x5000, {43, 2, 23, 54}, 255},  {0x6000, {43, 4, 25, 56}, 255},  {0x7000, {5, 5, 26, 5}, 5},
        {0x8000, {50, 9, 29, 60}, 255},  {0x9000, {7, 7, 76, 7}, 7},      {0xA000, {72, 72, 72, 72}, 72},
        {0xB000, {49, 8, 28, 59}, 255},  {0xC000, {46, 15, 35, 66}, 46},
    };
    std::vector<std::string> messages;
    SetGameMessageListener([&](const std::string& t) { messages.push_back(t); });
    for (const Row& r : table) {
        SCOPED_TRACE(r.group);
        for (std::uint8_t posture = 0; posture < 4; ++posture) {
            EXPECT_EQ(game2ui::IconForPosture(r.group, posture), r.column[posture]);
            // The low bits of the type code (the class within the group) do not change the symbol.
            EXPECT_EQ(game2ui::IconForPosture(static_cast<std::uint16_t>(r.group | 0x00FF), posture), r.column[posture]);
        }
        EXPECT_EQ(game2ui::IconForPosture(r.group, 4), r.beyond);
        EXPECT_EQ(game2ui::IconForPosture(r.group, 200), r.beyond);
    }
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(game2ui::IconForPosture(0x9100, 2), 75);
    EXPECT_EQ(game2ui::IconForPosture(0x9100, 1), 7);
    EXPECT_EQ(game2ui::IconForPosture(0x0100, 1), 255);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.back(), "game2ui::GetIconIndex: UnknownType");
    EXPECT_EQ(game2ui::IconForPosture(0x1400, 1), 255);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages.back(), "game2ui::GetIconIndex: unknown OG type");
    SetGameMessageListener(nullptr);
}
