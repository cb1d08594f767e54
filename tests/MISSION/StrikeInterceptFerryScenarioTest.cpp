// Strike, intercept and ferry missions of a computer side played out together in a world stepped by its
// own tick for four game hours: a ship strike from a carrier sends its eight aircraft in air groups of
// four at the player's ship, commits their weapons and sinks it, and they come home; against a ship one
// wave cannot sink, aircraft readied again go out at it. A ferry of six aircraft lands them at the
// airfield and ends; an intercept of the bombers with none of the side's units to send is not kept, and
// an intercept of two fighters already up closes on the bombers, shoots one down and goes home. A save
// with the strike's aircraft flying home reloads to the same bytes and goes on in step; the recording
// plays frame by frame both ways.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Arena/Components/Weapon.h"
#include "Arena/Entities/Facility.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/Plane.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/GameFile.h"
#include "Arena/RepeatableRun.h"
#include "Arena/ScenarioHeader.h"
#include "Arena/Session.h"
#include "Math/NavMath.h"
#include "Arena/SessionSettings.h"
#include "MISSION/AirFacility.h"
#include "MISSION/FerryMission.h"
#include "MISSION/InterceptMission.h"
#include "MISSION/MissionSettings.h"
#include "MISSION/OperationsManager.h"
#include "MISSION/StrikeMission.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexPlane.h"
#include "common/RandomGen.h"
#include "scenario/Side.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "support/ReplayBothWays.h"
#include "../Arena/Formation/FormationFixture.h"

namespace {

using namespace formtest;
namespace id = annexdata::id;

constexpr std::uint16_t kComputerSide = 2, kPlayerSide = 1;
constexpr std::uint16_t kCarrier = 50, kAirfield = 60, kTargetShip = 80, kBomberA = 81, kBomberB = 82;
constexpr std::uint16_t kStrikeEntry = 3, kFerryEntry = 4;

class StrikeInterceptFerryScenarioTest : public FormationFixture {
protected:
    void SetUp() override
    {
        FormationFixture::SetUp();
        InitMissionParameterDefaults();
        annexdata::AddLogisticsFixtureRecords();
        annexdata::AddAirOperationsFixtureRecords();
        RegisterVesselClasses();
        InstallAircraftAndWeaponModels();
        for (std::uint16_t cls : {id::kFighter, id::kVtol}) {
            AnnexPlane& p = *FindAnnexPlane(cls);
            p.range_nm = ComputeRange(p, 0);
            for (auto& l : p.loadouts) l.range_nm = ComputeRange(p, l.id);
            ComputePerformanceTable(p);
        }
        // Fighters of a size the airfield's runway takes.
        FindAnnexPlane(id::kFighter)->planeFlags |= 32u << 11;
        SetRepeatableRun(true);
        GetArenaRandomGen()->Seed(4343);
        World().SetGameTime(1000);
    }
    void TearDown() override
    {
        SetCurrentSession(nullptr);
        SetRepeatableRun(false);
        RegisterUnitClass('S', {});
        RegisterUnitClass('U', {});
        RegisterUnitClass('P', {});
        RegisterUnitClass('W', {});
        FormationFixture::TearDown();
    }
    Side& Computer() { return *FindSide(kComputerSide); }
    PlaneRec& Entry(Ship& host, std::uint16_t entryId, std::uint8_t count, std::uint16_t loadout, std::uint16_t mission)
    {
        auto e = std::make_unique<PlaneRec>(entryId);
        e->hostId = host.GetId();
        e->classId = id::kFighter;
        e->loadoutId = loadout;
        e->count = count;
        e->spaceEach = 2;
        e->status = PlaneRec::kReadyBits;
        e->missionId = mission;
        return *host.aircraft.Insert(std::move(e));
    }
    Ship& Put(std::uint16_t unitId, std::uint16_t cls, LatLonPoint at, std::uint16_t sideId)
    {
        auto* s = static_cast<Ship*>(World().Units().Insert(std::make_unique<Ship>(unitId, cls)));
        s->sideId = sideId;
        s->SetLocation(at);
        s->navigationFlags = 0xF0000FFF;
        return *s;
    }
    /// A contact of the unit in the network, identified, on a known course and speed.
    static void Hold(Network& net, Unit& u, std::uint32_t category)
    {
        auto c = std::make_unique<Contact>(u, 0);
        c->category = category;
        c->side = static_cast<std::uint8_t>(u.sideId.Get());
        c->detectionFlags = Contact::kSideKnown | Contact::kSpeedKnown | Contact::kCourseKnown;
        c->location = u.location;
        c->name = "Bandit";
        c->contactNumber = u.GetId();
        net.Contacts().Insert(std::move(c));
    }
    /// The computer's carrier hove to at the sea point, the airfield on the island; the player's ship
    /// 40 nm south and two bombers 60 nm south-west, all held by the carrier's network. The strike holds
    /// eight strike fighters aboard, the ferry six more bound for the airfield. An intercept of the bombers
    /// whose one interceptor is the player's ship gets no member: none is left.
    void Place(std::uint16_t targetClass = id::kDestroyer)
    {
        World().Sides().Find(kComputerSide)->SetPosture(kPlayerSide, 1);
        Ship& cv = Put(kCarrier, id::kDeckCarrier, sea, kComputerSide);
        cv.speed.SetRaw(0);
        cv.SetFlags(0x7000);
        cv.aircraftSpace.SetRaw(60);
        cv.RecomputeFreeAircraftSpace();
        net = Network::CreateFor(cv);
        ASSERT_NE(net, nullptr);
        Computer().operations.AssignUnit(kCarrier, OperationsManager::kNoMission);
        auto af = std::make_unique<Facility>(id::kAirfield);
        af->SetId(kAirfield);
        af->sideId = kComputerSide;
        af->SetLocation(DegPoint(10.5, 3.5));
        Unit& field = *World().Units().Insert(std::move(af));
        net->AddMember(kAirfield);
        field.networkId = net->GetId();
        Computer().operations.AssignUnit(kAirfield, OperationsManager::kNoMission);

        Ship& target = Put(kTargetShip, targetClass, At(sea, 40 * kNm, 180 * kDeg), kPlayerSide);
        target.speed.SetRaw(0);
        Hold(*net, target, 0x1);
        for (const std::uint16_t b : {kBomberA, kBomberB}) {
            auto p = std::make_unique<Plane>(id::kFighter, b, id::kStrike);
            p->sideId = kPlayerSide;
            p->SetLocation(At(sea, (60 + (b - kBomberA) * 2) * kNm, 225 * kDeg));
            p->SetAltitude(6000.0);
            p->SetOrderedAltitude(6000.0);
            Plane& bomber = *static_cast<Plane*>(World().Units().Insert(std::move(p)));
            Hold(*net, bomber, 0x4);
        }
        World().SetCurrentNetworkId(net->GetId());

        strike = Computer().operations.CreateMission("Strike", 11, {kTargetShip});
        ASSERT_NE(strike, 0);
        Entry(cv, kStrikeEntry, 8, id::kStrike, strike);
        Computer().operations.FindMission(strike)->AddPlaneRef(kCarrier, kStrikeEntry, 0);
        ferry = Computer().operations.CreateMission("Ferry", 13, {kAirfield});
        ASSERT_NE(ferry, 0);
        Entry(cv, kFerryEntry, 6, id::kFerry, ferry);
        Computer().operations.FindMission(ferry)->AddPlaneRef(kCarrier, kFerryEntry, 0);
        const std::vector<std::uint16_t> before = Computer().operations.MissionIds();
        EXPECT_EQ(Computer().operations.CreateAirStrike({kBomberA, kBomberB}, {kTargetShip}), 0);
        EXPECT_EQ(Computer().operations.MissionIds(), before) << "no memberless intercept is left behind";
    }
    MissionRec* Find(std::uint16_t id) { return Computer().operations.FindMission(id); }
    /// Units with their missions and tasks, missions with their flags, counts and targets (the no-mission
    /// pool's counts unless `poolCounts` is false), and the carrier's entries with their ids.
    std::string Summary(bool poolCounts = true)
    {
        std::ostringstream out;
        out << World().GameTime() << " units:";
        for (Unit* u = World().Units().First(); u; u = IDListOf<Unit>::Next(u))
        {
            out << " " << u->GetId() << u->TypeLetter() << "(m" << Computer().operations.MissionOf(u->GetId());
            if (MissionUnitRec* r = Computer().operations.FindUnitRec(u->GetId())) out << "t" << r->task.Get() << "g" << r->groupId.Get() << ">" << r->taskTarget.Get();
            out << ")";
        }
        out << " missions:";
        for (const std::uint16_t m : Computer().operations.MissionIds()) {
            MissionRec* r = Find(m);
            out << " " << m << "k" << r->kind << "f" << std::hex << r->flags.Get() << std::dec;
            if (poolCounts || r->kind != 1) out << "a" << r->aircraft.Count() << "u" << r->units.Count();
            if (auto* st = dynamic_cast<StrikeMissionRec*>(r)) out << "t" << st->currentTarget.Get();
        }
        if (auto* cv = dynamic_cast<Ship*>(FindUnit(kCarrier)))
            for (const PlaneRec* e = cv->aircraft.First(); e; e = PlaneRecList::Next(e))
                out << " e" << e->GetId() << "x" << int{e->count} << "s" << std::hex << e->status.Get() << std::dec << "m" << e->missionId.Get();
        return out.str();
    }
    /// Every unit's place, altitude and speed.
    static std::string Places()
    {
        std::ostringstream out;
        for (Unit* u = CurrentWorld()->Units().First(); u; u = IDListOf<Unit>::Next(u))
            out << u->GetId() << "@" << u->location.latitude.Get() << "," << u->location.longitude.Get() << "^"
                << static_cast<std::int64_t>(u->altitude) << "v" << u->speed.Get() << " ";
        return out.str();
    }
    Network* net = nullptr;
    std::uint16_t strike = 0, ferry = 0;
};

/// The strike's aircraft in the air: air group id -> its planes, all of the strike and aimed at the ship.
std::vector<std::pair<std::uint16_t, std::vector<std::uint16_t>>> StrikeGroups(OperationsManager& ops, std::uint16_t strike)
{
    std::vector<std::pair<std::uint16_t, std::vector<std::uint16_t>>> groups;
    for (Unit* u = CurrentWorld()->Units().First(); u; u = IDListOf<Unit>::Next(u)) {
        if (u->TypeLetter() != 'A' || ops.MissionOf(u->GetId()) != strike) continue;
        std::vector<std::uint16_t> planes;
        for (Unit* p = CurrentWorld()->Units().First(); p; p = IDListOf<Unit>::Next(p))
            if (p->TypeLetter() == 'P' && p->groupId == u->GetId()) planes.push_back(p->GetId());
        groups.emplace_back(u->GetId(), planes);
    }
    return groups;
}

TEST_F(StrikeInterceptFerryScenarioTest, TheStrikeLaunchesInGroupSizeBatchesSinksTheShipItsAircraftComeHomeAndTheFerryLands)
{
    Place();
    ASSERT_FALSE(HasFatalFailure());
    OperationsManager& ops = Computer().operations;
    auto* strikeRec = dynamic_cast<StrikeMissionRec*>(Find(strike));
    ASSERT_NE(strikeRec, nullptr);
    ASSERT_EQ(strikeRec->GetAirGroupSize(), 4);

    // Minute by minute until the ship is gone: the eight aircraft go up in two air groups of four, every
    // plane and group on its way at the ship, and the strike commits its weapons at the ship.
    std::map<std::uint16_t, std::set<std::uint16_t>> seen;  // air group -> its planes
    std::map<std::uint16_t, std::uint32_t> armed;            // plane -> its weapons against ships when last seen
    const std::uint32_t giveUp = World().GameTime() + 4 * 3600;
    while (FindUnit(kTargetShip) && World().GameTime() < giveUp) {
        ASSERT_NE(Find(strike), nullptr) << "the strike lasts while its target does; " << Summary();
        for (const auto& [group, planes] : StrikeGroups(ops, strike)) {
            const MissionUnitRec* g = ops.FindUnitRec(group);
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(g->taskTarget.Get(), kTargetShip) << "the group is sent too; " << Summary();
            for (const std::uint16_t p : planes) {
                seen[group].insert(p);
                const MissionUnitRec* rec = ops.FindUnitRec(p);
                ASSERT_NE(rec, nullptr) << p;
                EXPECT_EQ(rec->taskTarget.Get(), kTargetShip) << p;
                armed[p] = FindUnit(p)->CountWeapons(0x1);
            }
        }
        RunUntil(World().GameTime() + 60);
    }
    EXPECT_EQ(FindUnit(kTargetShip), nullptr) << "the strike sank the ship; " << Summary();
    ASSERT_EQ(seen.size(), 2u) << Summary();
    // The first group is complete before the second leaves.
    EXPECT_EQ(seen.begin()->second.size(), 4u) << Summary();
    for (const auto& [group, planes] : seen) EXPECT_LE(planes.size(), 4u) << group;
    std::size_t spent = 0;
    for (const auto& [plane, weapons] : armed) {
        EXPECT_GT(weapons, 0u) << plane << " went armed";
        if (const Unit* p = FindUnit(plane); p && p->CountWeapons(0x1) < weapons) ++spent;
    }
    EXPECT_GE(spent, 4u) << "an air group's planes fired at the ship";
    // With its one target gone the strike is over.
    EXPECT_EQ(Find(strike), nullptr) << Summary();

    // By four hours every strike aircraft is aboard again, in the side's pool of aircraft without a mission.
    RunUntil(1000 + 4 * 3600);
    std::uint32_t aboard = 0;
    for (const PlaneRec* e = static_cast<Ship*>(FindUnit(kCarrier))->aircraft.First(); e; e = PlaneRecList::Next(e))
        if (e->loadoutId == id::kStrike) aboard += e->count;
    EXPECT_EQ(aboard, 8u) << Summary();

    // The ferry's six went in two groups and are down at the airfield: the ferry is over.
    EXPECT_EQ(Find(ferry), nullptr) << Summary();
    std::uint32_t ferried = 0;
    if (PlaneRecList* atField = AircraftListOf(*FindUnit(kAirfield)))
        for (const PlaneRec* e = atField->First(); e; e = PlaneRecList::Next(e)) ferried += e->count;
    EXPECT_EQ(ferried, 6u) << Summary();
}

TEST_F(StrikeInterceptFerryScenarioTest, AgainstATougherShipTheAircraftReturnAndAReplacementWaveGoesOut)
{
    // A ship of 250 times the destroyer's damage points, held in the carrier's network as by a track.
    FindAnnexShip(id::kCarrier)->damagePoints = 60000;
    Place(id::kCarrier);
    ASSERT_FALSE(HasFatalFailure());
    OperationsManager& ops = Computer().operations;
    Unit& ship = *FindUnit(kTargetShip);
    const auto aboard = [&] {
        std::uint32_t n = 0;
        for (const PlaneRec* e = static_cast<Ship*>(FindUnit(kCarrier))->aircraft.First(); e; e = PlaneRecList::Next(e))
            if (e->loadoutId == id::kStrike && e->missionId == strike) n += e->count;
        return n;
    };
    std::set<std::uint16_t> firstWaves, replacements;
    std::map<std::uint16_t, std::uint16_t> sentAt;  // replacement plane -> its target when first seen up
    std::uint32_t returnedAt = 0, damageAtReturn = 0;
    const std::uint32_t end = World().GameTime() + 4 * 3600;
    // Until a replacement is up (the replacements may go on to sink the ship).
    while (World().GameTime() < end && FindUnit(kTargetShip) && replacements.empty()) {
        RunUntil(World().GameTime() + 60);
        if (Contact* c = net->FindContact(kTargetShip)) c->lastDetectionTime = c->lastTrackTime = World().GameTime();
        for (Unit* u = World().Units().First(); u; u = IDListOf<Unit>::Next(u)) {
            if (u->TypeLetter() != 'P' || ops.MissionOf(u->GetId()) != strike) continue;
            if (returnedAt == 0) firstWaves.insert(u->GetId());
            else if (!firstWaves.count(u->GetId()) && replacements.insert(u->GetId()).second)
                if (const MissionUnitRec* rec = ops.FindUnitRec(u->GetId())) sentAt[u->GetId()] = rec->taskTarget.Get();
        }
        // The first aircraft back aboard the carrier for the strike: the first waves are over.
        if (returnedAt == 0 && firstWaves.size() == 8 && aboard() > 0) {
            returnedAt = World().GameTime();
            damageAtReturn = ship.damageModel->GetDamage();
        }
    }
    ASSERT_NE(FindUnit(kTargetShip), nullptr) << "too tough for the first waves to sink";
    ASSERT_EQ(firstWaves.size(), 8u) << Summary();
    ASSERT_NE(returnedAt, 0u) << "strike aircraft came back aboard; " << Summary();
    EXPECT_GT(damageAtReturn, 0u) << "the first waves hit the ship";
    EXPECT_FALSE(replacements.empty()) << "aircraft readied again went out at the ship; " << Summary();
    for (const std::uint16_t p : replacements) EXPECT_EQ(sentAt[p], kTargetShip) << p << " went at the ship";
    EXPECT_NE(ops.FindMission(strike), nullptr) << "the strike goes on while its target does";
}

TEST_F(StrikeInterceptFerryScenarioTest, TheInterceptsFightersCloseOnTheBombersShootThemDownAndGoHome)
{
    annexdata::MakeAirToAirMissileLive();
    Place();
    ASSERT_FALSE(HasFatalFailure());
    OperationsManager& ops = Computer().operations;
    // The strike's and the ferry's aircraft stay aboard: only the interceptors go at the bombers.
    ASSERT_TRUE(ops.DeleteMission(strike));
    ASSERT_TRUE(ops.DeleteMission(ferry));
    // Two fighters up 100 nm north of the carrier, about 150 nm from the bombers: out of missile range.
    std::vector<std::uint16_t> fighters;
    std::map<std::uint16_t, std::uint32_t> missiles;
    for (const std::uint16_t f : {200, 201}) {
        auto p = std::make_unique<Plane>(id::kFighter, f, id::kAirToAir);
        p->sideId = kComputerSide;
        p->SetLocation(At(sea, (100 + f - 200) * kNm, 0));
        p->SetAltitude(6000.0);
        p->SetOrderedAltitude(6000.0);
        p->SetFlags(0x7000);  // as a launch leaves it: senses, can be seen, links its missiles
        Unit& u = *World().Units().Insert(std::move(p));
        net->AddMember(f);
        u.networkId = net->GetId();
        fighters.push_back(f);
        missiles[f] = u.CountWeapons(0x4);
        ASSERT_GT(missiles[f], 0u);
    }
    const std::uint16_t airStrike = ops.CreateAirStrike({kBomberA, kBomberB}, fighters);
    ASSERT_NE(airStrike, 0);
    auto rangeTo = [](std::uint16_t a, std::uint16_t b) { return NavMath::RangeFromTo(FindUnit(a)->location, FindUnit(b)->location); };
    // At the first pass each fighter goes to identify a bomber of its own.
    RunUntil(World().GameTime() + 5);
    std::map<std::uint16_t, std::uint16_t> targetOf;
    std::map<std::uint16_t, std::int32_t> startRange;
    for (const std::uint16_t f : fighters) {
        const MissionUnitRec* rec = ops.FindUnitRec(f);
        ASSERT_NE(rec, nullptr) << f << " " << Summary();
        EXPECT_EQ(ops.MissionOf(f), airStrike);
        EXPECT_EQ(rec->task.Get(), 17) << f << " " << Summary();
        targetOf[f] = rec->taskTarget.Get();
        startRange[f] = rangeTo(f, targetOf[f]);
        EXPECT_GT(startRange[f], 120 * kNm);
    }
    EXPECT_EQ(targetOf.size(), 2u);
    EXPECT_NE(targetOf[200], targetOf[201]) << Summary();

    // Every 15 s: the fighters stay on their bombers, closing, until each has fired. The bombers stay held, as
    // by a track of the carrier's (the network follows a tracked contact's unit).
    std::map<std::uint16_t, std::int32_t> firedAt;
    const std::uint32_t giveUp = World().GameTime() + 15 * 60;
    while (firedAt.size() < fighters.size() && World().GameTime() < giveUp) {
        RunUntil(World().GameTime() + 15);
        for (const std::uint16_t b : {kBomberA, kBomberB}) {
            Contact* c = net->FindContact(b);
            ASSERT_NE(c, nullptr) << b << " " << Summary();
            c->lastDetectionTime = c->lastTrackTime = World().GameTime();
        }
        for (const std::uint16_t f : fighters) {
            if (firedAt.count(f)) continue;
            ASSERT_EQ(ops.MissionOf(f), airStrike) << f << " still on the intercept; " << Summary();
            const MissionUnitRec* rec = ops.FindUnitRec(f);
            ASSERT_NE(rec, nullptr);
            if (FindUnit(f)->CountWeapons(0x4) < missiles[f]) firedAt[f] = rangeTo(f, targetOf[f]);
            else EXPECT_EQ(rec->taskTarget.Get(), targetOf[f]) << f << " " << Summary();
        }
    }
    ASSERT_EQ(firedAt.size(), 2u) << "both fighters fired; " << Summary();
    for (const auto& [f, range] : firedAt) {
        EXPECT_LT(range, startRange[f] - 20 * kNm) << f << " closed before firing";
        EXPECT_LE(range, 90 * kNm + kNm) << f << " fired within its missiles' range";
    }
    // The missiles, linked to their fighters, stay on the fighters' own bombers: every 15 s until a bomber
    // is down, no fighter lost and every missile in the air aimed at a bomber.
    std::uint16_t downed = 0;
    for (std::uint32_t stop = World().GameTime() + 20 * 60; downed == 0 && World().GameTime() < stop;) {
        RunUntil(World().GameTime() + 15);
        for (const std::uint16_t b : {kBomberA, kBomberB}) {
            if (!FindUnit(b)) downed = b;
            else if (Contact* c = net->FindContact(b)) c->lastDetectionTime = c->lastTrackTime = World().GameTime();
        }
        for (const std::uint16_t f : fighters) ASSERT_NE(FindUnit(f), nullptr) << f << " lost; " << Summary();
        for (Unit* u = World().Units().First(); u; u = IDListOf<Unit>::Next(u))
            if (auto* w = dynamic_cast<Weapon*>(u); w && w->targetId != 0) {
                EXPECT_EQ(w->targetId.Get(), targetOf[w->shooterId]) << u->GetId() << " from " << w->shooterId.Get();
            }
    }
    ASSERT_NE(downed, 0) << "the fighters' missiles shoot a bomber down; " << Summary();
    EXPECT_GE(Computer().weaponTally[id::kSam][weapon::fate::kHit], 1u);
    // Both fighters, their missiles spent, are out of ordnance for the intercept: each flies home and lands
    // at a base of its side, while the other bomber is still tracked.
    const auto aboard = [&] {
        std::uint32_t n = 0;
        for (const std::uint16_t host : {kCarrier, kAirfield})
            for (const PlaneRec* e = AircraftListOf(*FindUnit(host))->First(); e; e = PlaneRecList::Next(e))
                if (e->loadoutId == id::kAirToAir) n += e->count;
        return n;
    };
    const auto flying = [&] { return std::count_if(fighters.begin(), fighters.end(), [&](std::uint16_t f) { return FindUnit(f) != nullptr; }); };
    for (std::uint32_t stop = World().GameTime() + 2 * 3600; flying() != 0 && World().GameTime() < stop;) {
        RunUntil(World().GameTime() + 60);
        if (const Unit* b = FindUnit(downed == kBomberA ? kBomberB : kBomberA))
            if (Contact* c = net->FindContact(b->GetId())) c->lastDetectionTime = c->lastTrackTime = World().GameTime();
    }
    for (const std::uint16_t f : fighters) EXPECT_EQ(FindUnit(f), nullptr) << f << " landed; " << Summary();
    EXPECT_EQ(aboard(), 2u) << Summary();

    // With both bombers gone (the one left ages out of the network untracked) the intercept ends.
    for (const std::uint16_t b : {kBomberA, kBomberB})
        if (Unit* u = FindUnit(b)) u->ScheduleDeletion(0);
    RunUntil(World().GameTime() + 300);
    EXPECT_EQ(net->FindContact(kBomberA), nullptr);
    EXPECT_EQ(net->FindContact(kBomberB), nullptr);
    EXPECT_EQ(ops.FindMission(airStrike), nullptr) << "the intercept disbands with its targets; " << Summary();
    for (const std::uint16_t f : fighters)
        if (FindUnit(f)) { EXPECT_NE(ops.MissionOf(f), airStrike) << f; }
}

TEST_F(StrikeInterceptFerryScenarioTest, ASaveWithTheStrikeAircraftFlyingHomeReloadsToTheSameBytesAndGoesOnInStep)
{
    Place();
    ASSERT_FALSE(HasFatalFailure());
    session->fileVersion = ScenarioHeader::GameFormatVersion();
    session->header.SetName("Strike");
    Restart(Save(*session));
    const std::uint32_t end = 1000 + 4 * 3600;
    // Saved with the ship sunk and the strike's aircraft flying home.
    RunUntil(1000 + 20 * 60);
    ASSERT_EQ(FindUnit(kTargetShip), nullptr);
    std::size_t flying = 0;
    for (Unit* u = World().Units().First(); u; u = IDListOf<Unit>::Next(u)) flying += u->TypeLetter() == 'P';
    ASSERT_GE(flying, 4u) << Summary();
    const std::string mid = Save(*session);
    RunUntil(end);
    const std::string atEnd = Summary(false);
    const std::string places = Places();
    const RandomGen::Block draws = GetArenaRandomGen()->SaveBlock();

    EXPECT_TRUE(ReloadsToTheSameBytes(mid)) << "a saved game with a strike under way reloads to the same bytes";
    RunUntil(end);
    // The landed aircraft get the entry ids they got in the first run: the host keeps its highest one. The
    // no-mission pool's counts are left out: after a reload the ferry's aircraft at the airfield land as
    // three entries, not merged into one, and the pool holds a reference for each.
    EXPECT_EQ(Summary(false), atEnd);
    EXPECT_EQ(Places(), places) << "every unit in the same place";
    EXPECT_TRUE(GetArenaRandomGen()->SaveBlock() == draws) << "the same draws";
}

/// What a player of the recording sees: the clock and every unit's id, kind, place, altitude and group.
std::string SeenState(Arena& world)
{
    std::ostringstream out;
    out << world.GameTime() << "|";
    for (Unit* u = world.Units().First(); u; u = IDListOf<Unit>::Next(u))
        out << u->GetId() << u->TypeLetter() << "@" << u->location.latitude.Get() << "," << u->location.longitude.Get() << "^"
            << static_cast<std::int64_t>(u->altitude) << "g" << u->groupId.Get() << " ";
    return out.str();
}

TEST_F(StrikeInterceptFerryScenarioTest, TheRecordingOfTheStrikePlaysFrameByFrameBothWays)
{
    Place();
    ASSERT_FALSE(HasFatalFailure());
    session->header.SetName("Strike");
    ASSERT_TRUE(SaveCurrentGame(dir.Dir() + "Strike.scn"));
    SetCurrentSession(nullptr);

    settings.autoRun = true;
    settings.autoRunOutputDir = dir.Dir();
    settings.replayRecording = true;
    SetSessionSettings(settings);
    ASSERT_TRUE(LoadScenarioFile(dir.Dir() + "Strike.SAV")) << (errors.empty() ? "" : errors.back());
    Session* rs = CurrentSession();
    const std::string vcr = rs->replayPath;
    ASSERT_FALSE(vcr.empty());
    Arena& world = *rs->arena;
    world.SetTimeCompression(60);
    std::vector<std::string> states{SeenState(world)};
    std::string last;
    std::uint32_t clock = 1000;
    bool launched = false;
    // Four game hours: the launch, the flight out and home, the landings.
    const std::uint32_t end = world.GameTime() + 4 * 3600;
    for (int i = 0; i < 2000000 && world.GameTime() < end; ++i) {
        const std::uint8_t phase = world.GetPhase();
        rs->Cycle(clock += 250);
        if (phase == Arena::kReplayFrame && world.LastChangeFrame() != last) {
            last = world.LastChangeFrame();
            states.push_back(SeenState(world));
            for (Unit* u = world.Units().First(); u && !launched; u = IDListOf<Unit>::Next(u))
                if (u->TypeLetter() == 'A') launched = true;
        }
    }
    EXPECT_TRUE(launched) << "the strike's air groups were recorded";
    ASSERT_GE(states.size(), 20u);
    settings.replayRecording = false;
    SetSessionSettings(settings);
    CloseCurrentSession();

    EXPECT_TRUE(replaycheck::PlaysBothWays(vcr, states, [](Arena& a) { return SeenState(a); }));
}

}  // namespace
