/*
 * Builds a small session in memory, fills its map, header, arena and event queue, and saves it as
 * a scenario file. The entry point makes its own session current, then adds unit 1 with its
 * network, the sides, the optional forces and the events in that order, because later steps look
 * up by id what earlier ones inserted. A failed map load or save is carried in one flag to the
 * end, where it turns the answer into an empty string after the earlier session has been put back.
 */
#include "support/ScenarioFixture.h"

#include <memory>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/EditorBuild.h"
#include "Arena/GameFile.h"
#include "Arena/Session.h"
#include "Arena/Entities/AirGroup.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/Sub.h"
#include "Event/DamageEffectEvents.h"
#include "Event/DeleteNetworkEvent.h"
#include "Event/DeleteUnitEvent.h"
#include "Event/MessageEvents.h"
#include "Event/RemoteUnitEvents.h"
#include "Event/TimeControlEvents.h"
#include "Event/UnitFateEvents.h"
#include "navigation/PathPoint.h"
#include "scenario/SideManager.h"
#include "support/AnnexTestData.h"
#include "support/MapTestData.h"
#include "support/SideTestData.h"
#include "support/TestUnit.h"

namespace {
using sidetest::Deg;

/// Blue (1, the player's, holding unit 1) and Red (2), hostile to each other, with a reference point,
/// a locked one, a threat zone each and a start location record for unit 1.
void AddSides(SideManager& sides)
{
    Side* blue = sides.AddSide(1, "Blue");
    Side* red = sides.AddSide(2, "Red");
    blue->SetBriefing("Hold the box.");
    red->SetBriefing("Take the box.");
    // Posture is set per direction, so a mutual stance takes two calls.
    sides.SetPosture(1, 2, Posture::Hostile);
    sides.SetPosture(2, 1, Posture::Hostile);
    blue->operations.AssignUnit(1, OperationsManager::kNoMission);
    blue->operations.RestoreCurrentUnit(1);
    blue->AddReferencePoint(Deg(0.5, 0.5))->SetName("Alpha");
    red->AddReferencePoint(Deg(0.25, 0.75))->locked.SetRaw(1);
    // Both sides get this same triangle and differ only in the last argument. The count passed
    // with it has to match the corners listed here.
    const LatLonPoint zone[] = {Deg(0.8, 0.1), Deg(0.9, 0.1), Deg(0.9, 0.2)};
    blue->threats.Zones().Insert(std::make_unique<Threat_Poly>(zone, 3, 1, 0x00F000F0u));
    red->threats.Zones().Insert(std::make_unique<Threat_Poly>(zone, 3, 1, 0x0000000Fu));
    auto start = std::make_unique<StartLocRec>(1);
    start->positions.Insert(std::make_unique<IDPosRec>(1, Deg(0.4, 0.4)));
    blue->startLocations.Insert(std::move(start));
    sides.SetCurrentSide(blue);
}

// Fills in the unit's own fields, moves it into the world and answers a reference to the stored
// object, which the caller may go on changing. The network and side must already exist: an id that
// finds nothing is skipped silently, leaving the unit carrying an id whose owner doesn't list it.
// The id given here replaces the one the unit was constructed with.
Unit& AddUnit(Arena& world, std::unique_ptr<Unit> made, std::uint16_t id, const char* name, std::uint16_t side,
              std::uint16_t network, const LatLonPoint& at)
{
    made->SetId(id);
    made->name = name;
    made->sideId.SetRaw(side);
    made->networkId.SetRaw(network);
    made->SetLocation(at);
    Unit& u = *world.Units().Insert(std::move(made));
    if (Network* net = world.Networks().Find(network)) net->AddMember(id);
    if (Side* s = world.Sides().Find(side)) s->operations.AssignUnit(id, OperationsManager::kNoMission);
    return u;
}

/// Green hostile to Blue (and Blue to Green), the units of namespace fixture, a second Blue reference
/// point, a Green one and a Green threat zone.
void AddForces(Arena& world)
{
    using namespace fixture;
    SideManager& sides = world.Sides();
    Side* green = sides.AddSide(kGreen, "Green");
    green->SetBriefing("Watch the box.");
    sides.SetPosture(kBlue, kGreen, Posture::Hostile);
    sides.SetPosture(kGreen, kBlue, Posture::Hostile);
    sides.SetPosture(kRed, kGreen, Posture::Neutral);
    sides.SetPosture(kGreen, kRed, Posture::Neutral);
    // The caller has already listed unit 1 as a member of this network; this sets the unit's own
    // end of the link. The lookup is used unchecked, so unit 1 must be in the world by now.
    world.Units().Find(1)->networkId.SetRaw(kBlueNetwork);
    // Made before the units, since AddUnit enrols a unit only in a network it can find. Blue's
    // first network is absent from the list because the caller inserted it.
    for (std::uint16_t n : {kBlueSecondNetwork, kRedNetwork, kGreenNetwork}) world.Networks().Insert(std::make_unique<Network>(n));

    // Falls back to a plain Unit with the same letter when the factory makes nothing for it. The 0
    // is a placeholder id that AddUnit overwrites.
    const auto registered = [](char letter) {
        std::unique_ptr<Unit> made = UnitFactory(letter);
        return made ? std::move(made) : std::make_unique<Unit>(0, letter);
    };
    AddUnit(world, std::make_unique<Ship>(kShip, annexdata::id::kDestroyer), kShip, "Tern", kBlue, kBlueSecondNetwork, Deg(0.3, 0.3));
    AddUnit(world, registered('P'), kHelicopter, "Petrel", kBlue, kBlueNetwork, Deg(0.35, 0.45)).altitude = 150;
    AddUnit(world, std::make_unique<Sub>(kDieselSub, annexdata::id::kDieselSub), kDieselSub, "Marlin", kRed, kRedNetwork, Deg(0.7, 0.6));
    AddUnit(world, registered('F'), kFacility, "Harbour", kRed, kRedNetwork, Deg(0.9, 0.9));
    AddUnit(world, std::make_unique<Sub>(kNuclearSub, annexdata::id::kAttackBoat), kNuclearSub, "Orca", kGreen, kGreenNetwork,
            Deg(0.6, 0.2));

    // Filled in by hand instead of through AddUnit, so enrolling it with its side is a separate
    // step below. It stands at the ship's coordinates and is given no network.
    auto group = std::make_unique<Group>();
    group->SetId(kGroup);
    group->name = "Task group";
    group->sideId.SetRaw(kBlue);
    group->location = Deg(0.3, 0.3);
    Group& g = static_cast<Group&>(*world.Units().Insert(std::move(group)));
    g.AddMember(kShip, nullptr);
    world.Sides().Find(kBlue)->operations.AssignUnit(kGroup, OperationsManager::kNoMission);
    // Shares the helicopter's position and network, but no member is added to it here.
    auto air = std::make_unique<AirGroup>();
    air->SetId(kAirGroup);
    air->name = "Air group";
    air->sideId.SetRaw(kBlue);
    air->networkId.SetRaw(kBlueNetwork);
    air->location = Deg(0.35, 0.45);
    world.Units().Insert(std::move(air));
    world.Networks().Find(kBlueNetwork)->AddMember(kAirGroup);
    world.Sides().Find(kBlue)->operations.AssignUnit(kAirGroup, OperationsManager::kNoMission);

    world.Sides().Find(kBlue)->AddReferencePoint(Deg(0.5, 0.5))->SetName("Bravo");  // over Alpha
    green->AddReferencePoint(Deg(0.6, 0.25))->SetName("Reef");
    // A square centred on Green's submarine: 0.55 to 0.65 and 0.15 to 0.25 round (0.6, 0.2).
    const LatLonPoint zone[] = {Deg(0.55, 0.15), Deg(0.65, 0.15), Deg(0.65, 0.25), Deg(0.55, 0.25)};
    green->threats.Zones().Insert(std::make_unique<Threat_Poly>(zone, 4, 1, 0x0000F000u));
}

void AddEvents(GameEventManager& q, std::uint32_t endTime)
{
    // With the default end of 3600 this gives 4600. The sum is 32-bit, so endTime must stay at
    // least 1000 below the maximum or it wraps to an early time.
    const std::uint32_t late = endTime + 1000;  // after the end: they travel through the files only
    // Hands the same pointer back so that an event can be timed inside the Schedule call. Events
    // that take their time in the constructor don't need it.
    auto at = [late](GameEvent* e) {
        e->SetTime(late);
        return e;
    };
    q.Schedule(at(new UnitDamageEffectEvent(1, 10, true, UnitDamageEffectEvent::kMaxSpeed)), false);
    q.Schedule(at(new SensorOutEvent(1, 50, false)), false);
    q.Schedule(at(new PayloadOutEvent(1, 50, false)), false);
    q.Schedule(at(new SpeedModifierEvent(1, 50, false)), false);
    q.Schedule(at(new MaxSpeedModifierEvent(1, 20, true)), false);
    q.Schedule(at(new UnitAbortEvent(1)), false);
    q.Schedule(at(new UnitDamagedEvent(1)), false);
    q.Schedule(at(new UnitDestroyedEvent(1, 5)), false);
    q.Schedule(at(new UnitSetSideEvent(1, 0, 0)), false);
    q.Schedule(new DeleteUnitEvent(1, late), false);
    // No network of the fixture has the id 99; they run from 2 to 6.
    q.Schedule(at(new DeleteNetworkEvent(99)), false);
    auto* note = new StaffNoteEvent(0, late);
    note->SetText("Fixture note");
    q.Schedule(note, false);
    q.Schedule(at(new StaffMessageEvent("Fixture alert", 0, 0, 256, 'S', 14)), false);
    q.Schedule(at(new NotificationMessageEvent(1, "Fixture notice", 2)), false);
    auto* model = new DamageModelMessageEvent(1, 0);
    model->SetMessage(3, "abc");
    q.Schedule(at(model), false);
    q.Schedule(at(new UserSensorSetEvent(1)), false);
    auto* remote = new RemoteUnitUpdateEvent;
    remote->name.SetRaw("Remote");
    remote->unitId = 1;
    q.Schedule(remote, false);
}
}  // namespace

std::string WriteFixtureScenario(const std::string& folder, const ScenarioFixtureOptions& options)
{
    // Kept so that whichever session was current, or none, can be restored at the end.
    Session* previous = CurrentSession();
    auto session = std::make_unique<Session>();
    SetCurrentSession(session.get());
    MapTestData map(1.0, 0.0, 0.0, 1.0);
    session->map = std::make_unique<Map>();
    // A failure here doesn't return early: the world is still built, the save is skipped, and the
    // session is restored on the same path as after a success.
    bool ok = map.Load(*session->map, folder);
    session->header.SetName(options.name);
    session->header.SetDescription("A one-degree box for tests.");
    Arena& world = *session->arena;
    // Leaves the queue holding only what is scheduled below.
    world.Events().Clear();
    if (options.withUnitAndEvents) {
        // With the forces every vessel is built from its class, so they all read back as one kind.
        std::unique_ptr<Unit> unit;
        if (options.withForces) unit = std::make_unique<Ship>(1, annexdata::id::kDestroyer);
        else unit = std::make_unique<testunit::TestUnit>('S', 1);
        unit->name = "Kestrel";
        unit->sideId.SetRaw(1);
        world.Units().Insert(std::move(unit));
        auto net = std::make_unique<Network>(2);
        net->AddMember(1);
        world.Networks().Insert(std::move(net));
        world.Networks().Insert(std::make_unique<Network>(5));  // empty: the editors' writer drops it
        world.SetCurrentNetworkId(2);
        // Must come before AddForces, which uses Blue's side without checking that it was found.
        AddSides(world.Sides());
        if (options.withForces) AddForces(world);
        AddEvents(world.Events(), options.endTime);
    }
    // Outside the condition, so that a scenario without units also ends.
    world.Events().Schedule(new TimesUpEvent(options.endTime), false);
    // Written as the scenario editor writes it.
    const std::string path = folder + options.name + ".SCN";
    {
        // The inner braces limit the editor setting to the save itself.
        EditorBuildScope editor;
        ok = ok && SaveGameFile(path);
    }
    // Done before the reset, so that the current session never points at a destroyed one.
    SetCurrentSession(previous);
    session.reset();
    return ok ? path : std::string();
}
