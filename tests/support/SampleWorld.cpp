#include "support/SampleWorld.h"

#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <tuple>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/EditorBuild.h"
#include "Arena/GameDateTime.h"
#include "Arena/GameFile.h"
#include "gameui/InterfaceSection.h"
#include "Arena/Session.h"
#include "Arena/Components/Mount.h"
#include "Arena/Entities/EquipmentBuilders.h"
#include "Arena/Entities/Facility.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/Plane.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/Sub.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Formation/StationKinds.h"
#include "Event/AttackEvents.h"
#include "Event/UnderwayReplenishmentEvent.h"
#include "Arena/Entities/FuelStorage.h"
#include "Event/MessageEvents.h"
#include "Event/TimeControlEvents.h"
#include "Map/Map.h"
#include "Math/NavMath.h"
#include "MPLR/Catalogue.h"
#include "Map/Threat_Poly.h"
#include "Map/Uncertain_Poly.h"
#include "MISSION/AirFacility.h"
#include "MISSION/MissionRec.h"
#include "MISSION/MissionSettings.h"
#include "MISSION/OperationsManager.h"
#include "MISSION/LaunchAircraftEvent.h"
#include "navigation/PathPoint.h"
#include "scenario/SideManager.h"
#include "scenario/ThreatManager.h"
#include "scenario/VictoryConditions.h"
#include "scenario/Weather.h"
#include "common/RandomGen.h"
#include "editor/scenario/ScenarioSettings.h"
#include "sensors/SonarData.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "sensors/Sensor.h"
#include "sensors/SensorStateEvent.h"
#include "support/AnnexTestData.h"
#include "support/ShapefileWriter.h"
#include "support/SideTestData.h"

namespace sample {
namespace {
using sidetest::Deg;
namespace id = annexdata::id;

bool ReadFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

void Follow(Unit& u, std::initializer_list<LatLonPoint> points)
{
    for (const LatLonPoint& at : points) {
        auto* p = new PathPoint();
        p->SetLocation(at);
        u.path.Append(p);
    }
}

template <class T>
T& Place(Arena& world, std::unique_ptr<T> unit, std::uint16_t side, std::uint16_t network, const LatLonPoint& at)
{
    unit->sideId = side;
    unit->networkId = network;
    unit->SetLocation(at);
    // Ships, submarines and aircraft sense, can be sensed and report over their link, as the new-unit
    // event that places them in a game makes them.
    if (const char letter = unit->TypeLetter(); letter == 'S' || letter == 'U' || letter == 'P')
        unit->SetFlags(Unit::kFlagSenses | Unit::kFlagDetectable | Unit::kFlagMutual);
    return *static_cast<T*>(world.Units().Insert(std::move(unit)));
}

/// A unit's radars (sensor type 1) or sonars (type 5) switched to a state before the game starts, as a
/// sensor order does it: the file holds them on, with the detection ranges the maps draw as rings.
void SwitchSensors(std::uint16_t unitId, std::uint32_t sensorType, std::uint32_t state)
{
    SensorStateEvent order;
    order.unitId = unitId;
    order.sensorType = sensorType;
    order.requestedState = state;
    order.HandleEvent();
}

/// Blue: a carrier group south of Hispaniola steaming east-north-east for the Mona Passage, with its
/// data-link network. The carrier keeps the centre and the destroyers a screen five miles out on either
/// bow; each starts on its station, so the group makes its ordered 18 knots from the first minute and its
/// path ends in the passage's box a little under seven hours in.
void AddBlue(Arena& world)
{
    const LatLonPoint centre = Deg(kGroupStart[0], kGroupStart[1]);
    auto group = std::make_unique<Group>();
    group->SetId(kSurfaceGroup);
    group->SetGroupId(kSurfaceGroup);
    Group& g = Place(world, std::move(group), kBlue, kBlueNetwork, centre);
    g.name = "Task Group Blue";
    Follow(g, {Deg(17.1, -69.0), Deg(17.5, -68.3), Deg(kMonaPoint[0], kMonaPoint[1])});
    RangeBearing ahead;
    NavMath::RangeAndBearing(centre, g.path.First()->location, ahead);
    constexpr std::int32_t kDeg = 245760, kNm = 4096;
    struct Screen {
        std::uint16_t unit, classId;
        const char* name;
        std::int32_t bearing;  // of the station's middle, from the group's course
        std::int32_t range;    // of the station's middle; 0 keeps the centre
    };
    for (const Screen& m : {Screen{kCarrier, id::kCarrier, "Resolute", 0, 0}, Screen{kDestroyerNorth, id::kDestroyer, "Halyard", 315, 5},
                            Screen{kDestroyerSouth, id::kDestroyer, "Bowline", 45, 5}}) {
        LatLonPoint at = centre;
        if (m.range != 0) NavMath::PointAtRangeBearing(m.range * kNm, at, centre, static_cast<std::int32_t>((ahead.bearing + m.bearing * kDeg) % (360 * kDeg)));
        Ship& ship = Place(world, std::make_unique<Ship>(m.unit, m.classId), kBlue, kBlueNetwork, at);
        ship.name = m.name;
        ship.navigationFlags = 0xF0000FFF;
        auto station = StationRecord::Create(StationRecord::kPlain);
        if (m.range == 0) {
            station->outerRange.SetRaw(2 * kNm);  // the whole circle round the centre
        } else {
            station->rightBearing.SetRaw((m.bearing + 15) * kDeg % (360 * kDeg));
            station->leftBearing.SetRaw((m.bearing + 345) * kDeg % (360 * kDeg));
            station->outerRange.SetRaw((m.range + 1) * kNm);
            station->innerRange.SetRaw((m.range - 1) * kNm);
        }
        g.AddMember(m.unit, station.get());
    }
    g.SetSpeed(18, 0.0, true);
    auto net = std::make_unique<Network>(kBlueNetwork);
    for (std::uint16_t member : {kCarrier, kDestroyerNorth, kDestroyerSouth, kSurfaceGroup}) net->AddMember(member);
    world.Networks().Insert(std::move(net));
}

/// Blue's oiler hove to south-east of the group, and a destroyer with half its fuel gone sent to it: it
/// closes, takes station beside the oiler and refuels.
void AddBlueLogistics(Arena& world)
{
    Ship& oiler = Place(world, std::make_unique<Ship>(kOiler, id::kOiler), kBlue, kBlueNetwork,
                        Deg(kGroupStart[0] - 0.4, kGroupStart[1] + 0.3));
    oiler.name = "Provider";
    oiler.speed.SetRaw(0);
    Ship& dd = Place(world, std::make_unique<Ship>(kOilerCustomer, id::kRigReceiver), kBlue, kBlueNetwork,
                     Deg(kGroupStart[0] - 0.55, kGroupStart[1]));
    dd.name = "Marline";
    for (Ship* s : {&oiler, &dd}) s->navigationFlags = 0xF0000FFF;
    for (FuelStorage* f = dd.fuelStorages.First(); f; f = f->Next()) f->amount = f->capacity / 2;
    if (Network* net = world.Networks().Find(kBlueNetwork))
        for (std::uint16_t member : {kOiler, kOilerCustomer}) net->AddMember(member);
}

/// The logistics request a player makes: the destroyer chosen, then the oiler.
void SendToOiler()
{
    LogisticsDestinationId() = kOilerCustomer;
    ExecuteLogisticsRequest(kOiler);
    LogisticsDestinationId() = 0;
}

/// Blue's carrier launches its air: a combat air patrol ahead of the group, a dipping helicopter astern
/// and a helicopter laying sonobuoy lines across the group's track ahead, waiting stations the group
/// fills from the carrier's fighters and helicopters at the start.
void AddCarrierAir(Arena& world)
{
    auto* carrier = dynamic_cast<Ship*>(world.Units().Find(kCarrier));
    auto* g = dynamic_cast<Group*>(world.Units().Find(kSurfaceGroup));
    if (!carrier || !g) return;
    carrier->aircraftSpace.SetRaw(24);
    std::uint16_t next = 1;
    for (const auto& [classId, loadout, count] : {std::tuple{id::kFighter, id::kAirToAir, 4}, std::tuple{id::kHelicopter, id::kAsw, 2},
                                                  std::tuple{id::kFighter, id::kStrike, 2}, std::tuple{id::kFighter, id::kAirToAir, 2}}) {
        auto rec = std::make_unique<PlaneRec>(next++);
        rec->hostId = kCarrier;
        rec->classId = classId;
        rec->loadoutId = loadout;
        rec->count = static_cast<std::uint16_t>(count);
        rec->spaceEach = 2;
        rec->status = PlaneRec::kReadyBits;
        rec->missionId = OperationsManager::kNoMission;
        carrier->aircraft.Insert(std::move(rec));
    }
    carrier->RecomputeFreeAircraftSpace();
    struct Sector {
        std::uint16_t kind, classId, loadout;
        std::int32_t right, left, outer, inner;
    };
    constexpr std::int32_t kDeg = 245760, kNm = 4096;
    for (const Sector& s : {Sector{StationRecord::kCap, id::kFighter, id::kAirToAir, 40 * kDeg, 0, 50 * kNm, 30 * kNm},
                            Sector{StationRecord::kCap, id::kFighter, id::kAirToAir, 0, 320 * kDeg, 50 * kNm, 30 * kNm},
                            Sector{StationRecord::kDippingSonar, id::kHelicopter, id::kAsw, 30 * kDeg, 330 * kDeg, 14 * kNm, 6 * kNm}}) {
        auto station = StationRecord::Create(s.kind);
        station->SetId(s.classId);
        station->state.SetRaw(StationRecord::kUnfilled);
        station->phase.SetRaw(s.loadout);
        station->rightBearing.SetRaw(s.right);
        station->leftBearing.SetRaw(s.left);
        station->outerRange.SetRaw(s.outer);
        station->innerRange.SetRaw(s.inner);
        g->airStations.Append(std::move(station));
    }
    g->RequestAircraftForOpenStations();

    // A strike pair goes up a quarter of an hour in and forms up as one air group over the carrier.
    auto* pair = new LaunchAircraftEvent(kCarrier, kStrikePairEntry);
    pair->groupSize = 2;
    pair->SetTime(kStrikePairLaunch);
    world.Events().Schedule(pair, false);
}

/// Two of the carrier's fighters patrol a barrier between the group and Puerto Rico, weapons free (once
/// the carrier holds its aircraft).
void AddBarrierPatrol(Arena& world)
{
    Side* blue = world.Sides().Find(kBlue);
    if (!blue) return;
    std::vector<std::uint16_t> barrier;
    for (auto [lat, lon] : {std::pair{17.9, -68.6}, std::pair{17.9, -67.9}, std::pair{17.3, -67.9}, std::pair{17.3, -68.6}})
        if (ReferencePoint* p = blue->AddReferencePoint(Deg(lat, lon))) barrier.push_back(p->GetId());
    if (!barrier.empty()) blue->referencePoints.Find(barrier.front())->SetName("Barrier");
    if (const std::uint16_t patrol = blue->operations.CreateZonedMission("Mona Barrier", barrier, 1); patrol != 0) {
        MissionRec* m = blue->operations.FindMission(patrol);
        MissionSettings settings = blue->operations.EditedSettings(patrol);
        settings.flags |= 0x80000000u;  // weapons free
        m->ApplySettings(settings);
        if (auto* host = dynamic_cast<Ship*>(FindUnit(kCarrier)))
            if (PlaneRec* e = host->aircraft.Find(kBarrierEntry)) e->missionId = patrol;
        m->AddPlaneRef(kCarrier, kBarrierEntry, 0);
    }
}

/// Every side's aircraft on no mission are held by its standing mission, as the editor places them: the
/// mission windows offer them from there.
void HoldIdleAircraft(Arena& world)
{
    for (Unit* u = world.Units().First(); u; u = IDListOf<Unit>::Next(u)) {
        PlaneRecList* entries = AircraftListOf(*u);
        Side* side = world.Sides().Find(u->sideId);
        MissionRec* none = side ? side->operations.FindMission(OperationsManager::kNoMission) : nullptr;
        if (!entries || !none) continue;
        for (PlaneRec* e = entries->First(); e; e = PlaneRecList::Next(e)) {
            if (e->missionId != OperationsManager::kNoMission && e->missionId != 0) continue;
            e->missionId = OperationsManager::kNoMission;
            none->AddPlaneRef(u->GetId(), static_cast<std::uint16_t>(e->GetId()), 0);
        }
    }
}

/// Blue's air base at Kingston: parked aircraft ready for the launch and mission windows.
void AddBlueBase(Arena& world)
{
    auto field = std::make_unique<Facility>(id::kAirfield);
    field->SetId(kBlueAirfield);
    Facility& f = Place(world, std::move(field), kBlue, kBlueNetwork, Deg(17.94, -76.78));
    f.name = "Palisadoes Field";
    std::uint16_t next = 1;
    for (const auto& [classId, loadout, count] : {std::tuple{id::kFighter, id::kAirToAir, 4}, std::tuple{id::kFighter, id::kStrike, 2},
                                                  std::tuple{id::kHelicopter, id::kAsw, 2}}) {
        auto rec = std::make_unique<PlaneRec>(next++);
        rec->hostId = kBlueAirfield;
        rec->classId = classId;
        rec->loadoutId = loadout;
        rec->count = static_cast<std::uint16_t>(count);
        rec->spaceEach = 1;
        rec->status = PlaneRec::kReadyBits;
        rec->missionId = OperationsManager::kNoMission;
        f.aircraft.Insert(std::move(rec));
    }
    if (Network* net = world.Networks().Find(kBlueNetwork)) net->AddMember(kBlueAirfield);
}

/// Red: a diesel boat lying on the group's track twenty miles ahead; an airfield on Puerto Rico with its
/// aircraft (the strike pair ready to go, fighters and helicopters behind it) and a fighter already up on
/// patrol over the passage.
void AddRed(Arena& world)
{
    Sub& boat = Place(world, std::make_unique<Sub>(kSubmarine, id::kDieselSub), kRed, kRedNetwork, Deg(kBoatStart[0], kBoatStart[1]));
    boat.name = "Moray";
    boat.SetAltitude(-50);
    boat.orderedAltitude = -50.0;
    boat.SetSpeed(5, -50.0, true);

    auto field = std::make_unique<Facility>(id::kAirfield);
    field->SetId(kAirfield);
    Facility& f = Place(world, std::move(field), kRed, kRedNetwork, Deg(18.43, -66.0));
    f.name = "Isla Verde Field";
    struct Parked {
        std::uint16_t classId, loadout, count;
        bool ready;
    };
    std::uint16_t next = 1;
    for (const Parked& p : {Parked{id::kFighter, id::kAirToAir, 4, false}, Parked{id::kFighter, id::kStrike, 2, true},
                            Parked{id::kHelicopter, id::kAsw, 2, false}}) {
        auto rec = std::make_unique<PlaneRec>(next++);
        rec->hostId = kAirfield;
        rec->classId = p.classId;
        rec->loadoutId = p.loadout;
        rec->count = p.count;
        rec->spaceEach = 1;
        if (p.ready) rec->status = PlaneRec::kReadyBits;
        rec->missionId = OperationsManager::kNoMission;
        f.aircraft.Insert(std::move(rec));
    }
    // One fighter already up, on patrol over the passage.
    Plane& patrol = Place(world, std::make_unique<Plane>(id::kFighter, kPatrol, id::kAirToAir), kRed, kRedNetwork,
                          Deg(18.2, -67.2));
    patrol.SetAltitude(6000.0);
    Follow(patrol, {Deg(17.6, -68.0), Deg(18.6, -68.0), Deg(18.2, -67.2)});
    auto net = std::make_unique<Network>(kRedNetwork);
    for (std::uint16_t member : {kSubmarine, kAirfield, kPatrol}) net->AddMember(member);
    world.Networks().Insert(std::move(net));
}

/// Blue's picket west of Jamaica on a network of its own, steaming a box.
void AddBluePicket(Arena& world)
{
    Ship& dd = Place(world, std::make_unique<Ship>(kPicket, id::kDestroyer), kBlue, kBluePicketNetwork, Deg(17.0, -79.0));
    dd.name = "Lanyard";
    dd.navigationFlags = 0xF0000FFF;
    Follow(dd, {Deg(17.0, -79.6), Deg(16.6, -79.6), Deg(16.6, -79.0), Deg(17.0, -79.0)});
    dd.SetSpeed(12, 0.0, true);
    auto net = std::make_unique<Network>(kBluePicketNetwork);
    net->AddMember(kPicket);
    world.Networks().Insert(std::move(net));
}

/// Green: a nuclear boat lurking south of the Mona Passage, on the approach Blue must take.
void AddGreen(Arena& world)
{
    Sub& boat = Place(world, std::make_unique<Sub>(kNuclearBoat, id::kAttackBoat), kGreen, kGreenNetwork, Deg(kGreenStart[0], kGreenStart[1]));
    boat.name = "Wanderer";
    boat.SetAltitude(-100);
    boat.orderedAltitude = -100.0;
    boat.SetSpeed(8, -100.0, true);
    auto net = std::make_unique<Network>(kGreenNetwork);
    net->AddMember(kNuclearBoat);
    world.Networks().Insert(std::move(net));
}

/// A contact a network holds from the start, numbered and named as a report makes it.
void Report(Network& net, Unit& unit, const char* name, std::int32_t areaRadius)
{
    auto contact = std::make_unique<Contact>(unit, 1);
    contact->markedHostile = 1;
    contact->name = name;
    if (areaRadius > 0) contact->TakeArea(Uncertain_Poly::Circle(areaRadius, unit.location));
    net.AddContact(std::move(contact));
    if (Contact* held = net.FindContact(unit.GetId())) held->changeFlags = 0;
}

/// What each side knows at the start: Blue's network holds the Red boat reported ahead of the group
/// with a 45-mile uncertainty area and Red's airfield on Puerto Rico (known before the battle, so the
/// game does not open on a report of it); Red's holds the carrier, reported by a patrol aircraft.
void AddContacts(Arena& world)
{
    Network* blueNet = world.Networks().Find(kBlueNetwork);
    Network* redNet = world.Networks().Find(kRedNetwork);
    Unit* boat = world.Units().Find(kSubmarine);
    Unit* carrier = world.Units().Find(kCarrier);
    Unit* field = world.Units().Find(kAirfield);
    if (blueNet && boat) {
        Report(*blueNet, *boat, "Sierra", kContactAreaRadius);
        // The boat was heard on a low-frequency array through the half hour before the start and lost
        // since (the last two minutes empty): once the group's own sonar holds it again, the contact sweep
        // soon classifies it and the side reads the report.
        if (Contact* held = blueNet->FindContact(kSubmarine)) {
            held->historyBits = kBoatHeardBeforeStart;
            held->SetFlags(Contact::kSonar);
        }
    }
    if (blueNet && field) Report(*blueNet, *field, "Isla Verde Field", 0);
    if (redNet && carrier) Report(*redNet, *carrier, "Skunk", 0);
}

/// A weather grid over the section: pressure falling towards the north-east, stronger wind there, a
/// cloud bank over the eastern islands and rain under it.
void AddWeather(Session& session)
{
    auto grid = std::make_unique<WeatherGrid>(session.map->Boundary(), false);
    grid->changeChance = 10;
    grid->baseTemperature = 2600;
    grid->temperatureStep = -10;
    for (std::int32_t r = 0; r < grid->Rows(); ++r) {
        for (std::int32_t c = 0; c < grid->Columns(); ++c) {
            Weather_Cell& cell = grid->Cell(r, c);
            const std::int32_t east = c * 8 / std::max(grid->Columns(), 1), north = (grid->Rows() - r) * 8 / std::max(grid->Rows(), 1);
            cell.pressure = static_cast<std::uint16_t>(10200 - 10 * (east + north));
            cell.windSpeed = 4096 * (6 + 3 * ((east + north) / 2));
            cell.windDirection = 0x3C000 * 90;
            cell.temperature = grid->NormalTemperature(r);
            cell.moisture = static_cast<std::int8_t>(5 + east);
            if (east >= 6) cell.cloud = 2, cell.kind = north >= 5 ? 5 : 0;
        }
    }
    // Calm over land: the wind layer marks the sea and leaves the islands' relief points in view.
    const Q7Rect& box = session.map->Boundary();
    for (std::int32_t lat = box.corner2.latitude; lat <= box.corner1.latitude; lat += WeatherGrid::kCell)
        for (std::int32_t lon = box.corner1.longitude; lon <= box.corner2.longitude; lon += WeatherGrid::kCell) {
            const LatLonPoint at(lat, lon);
            std::int32_t r = 0, c = 0;
            if (session.map->GetElevation(at) > 0 && grid->CellAt(at, r, c)) grid->Cell(r, c).windSpeed = 4096 * 3;
        }
    session.weather.weather = std::move(grid);
    session.weather.present = 1;
}

/// Blue wins by sinking the submarine and holding a ship in the Mona Passage for an hour; Red by keeping
/// its submarine.
void AddVictoryConditions(Side& blue, Side& red)
{
    auto sink = std::make_unique<VictoryConditionDamage>();
    sink->number.SetRaw(1);
    sink->percent.SetRaw(100);
    sink->expectedState.SetRaw(1);
    sink->AddThing(std::make_unique<UnitTypeThing>('U'));
    auto mona = std::make_unique<VictoryConditionOnStation>();
    mona->number.SetRaw(1);
    mona->absolute.SetRaw(0);
    mona->deltaTime.SetRaw(3600);
    mona->expectedState.SetRaw(1);
    const LatLonPoint nw = Deg(kMonaBox[0][0], kMonaBox[0][1]), se = Deg(kMonaBox[1][0], kMonaBox[1][1]);
    mona->area = Q7Rect(nw.latitude, nw.longitude, se.latitude, se.longitude);
    mona->AddThing(std::make_unique<UnitTypeThing>('S'));
    auto both = std::make_unique<VictoryConditionComposite>();
    both->required.SetRaw(2);
    both->expectedState.SetRaw(1);
    both->AddChild(std::move(sink));
    both->AddChild(std::move(mona));
    blue.victory.SetRoot(std::move(both));

    auto keep = std::make_unique<VictoryConditionProtect>();
    keep->number.SetRaw(1);
    keep->percent.SetRaw(100);
    keep->expectedState.SetRaw(0);
    keep->AddThing(std::make_unique<UnitTypeThing>('U'));
    red.victory.SetRoot(std::move(keep));
}

/// Blue's standing mission, where its units go when no other holds them (Halyard once Corvina is sunk),
/// weapons free.
void BlueStandsWeaponsFree(Side& blue)
{
    if (MissionRec* standing = blue.operations.FindMission(OperationsManager::kNoMission)) standing->SetWeaponsFree(true);
}

void AddSides(SideManager& sides)
{
    Side* blue = sides.AddSide(kBlue, "Blue");
    Side* red = sides.AddSide(kRed, "Red");
    blue->SetBriefing("Take the task group through the Mona Passage and hold a ship there for an hour. A Red "
                      "submarine is reported ahead of the group: find it and sink it. Red aircraft fly from Puerto "
                      "Rico, and a boat of unknown allegiance works the approaches to the passage.");
    red->SetBriefing("Hold the Mona Passage: strike the Blue carrier group from Puerto Rico and keep Moray afloat.");
    sides.SetPosture(kBlue, kRed, Posture::Hostile);
    sides.SetPosture(kRed, kBlue, Posture::Hostile);
    // Every Blue unit is the player's on no mission; the oiler's and its customer's report that they await
    // orders goes to the message log.
    for (std::uint16_t u : {kSurfaceGroup, kCarrier, kDestroyerNorth, kDestroyerSouth, kBlueAirfield, kOiler, kOilerCustomer, kPicket})
        blue->operations.AssignUnit(u, OperationsManager::kNoMission);
    blue->operations.RestoreCurrentUnit(kSurfaceGroup);
    for (std::uint16_t u : {kAirfield, kPatrol}) red->operations.AssignUnit(u, OperationsManager::kNoMission);
    for (const auto& [name, lat, lon] : {std::tuple{"Alpha", 17.1, -69.0}, std::tuple{"Bravo", 17.5, -68.3},
                                         std::tuple{"Mona", kMonaPoint[0], kMonaPoint[1]}})
        if (ReferencePoint* p = blue->AddReferencePoint(Deg(lat, lon))) p->SetName(name);
    // Red's boat patrols a box across the group's track; its points are the zone of its patrol.
    std::vector<std::uint16_t> box;
    for (auto [dLat, dLon] : {std::pair{0.2, -0.25}, std::pair{0.2, 0.25}, std::pair{-0.2, 0.25}, std::pair{-0.2, -0.25}})
        if (ReferencePoint* p = red->AddReferencePoint(Deg(kBoatStart[0] + dLat, kBoatStart[1] + dLon))) box.push_back(p->GetId());
    if (!box.empty()) red->referencePoints.Find(box.front())->SetName("Patrol Box");
    red->AddReferencePoint(Deg(18.43, -66.0))->locked.SetRaw(1);
    // Blue keeps out of the airfield's reach; Red's boat keeps out of the group's screen.
    const LatLonPoint airCover[] = {Deg(19.5, -67.1), Deg(19.5, -64.5), Deg(17.0, -64.5), Deg(17.0, -67.1)};
    blue->threats.Zones().Insert(std::make_unique<Threat_Poly>(airCover, 4, 1, threatmask::kAirThreat | threatmask::kSurfaceThreat));
    const LatLonPoint screen[] = {Deg(17.4, -70.2), Deg(17.4, -69.6), Deg(16.3, -69.6), Deg(16.3, -70.2)};
    red->threats.Zones().Insert(std::make_unique<Threat_Poly>(screen, 4, 1, threatmask::kSubThreat | threatmask::kSubSensor));
    AddVictoryConditions(*blue, *red);
    // Green: the computer's, closed to players; it wants its boat kept.
    Side* green = sides.AddSide(kGreen, "Green");
    green->SetBriefing("Keep the boat in the approaches to the passage and sink whatever Blue sends through.");
    green->SetHumanPlayable(0);
    sides.SetPosture(kBlue, kGreen, Posture::Hostile);
    sides.SetPosture(kGreen, kBlue, Posture::Hostile);
    sides.SetPosture(kRed, kGreen, Posture::Neutral);
    sides.SetPosture(kGreen, kRed, Posture::Neutral);
    std::vector<std::uint16_t> deep;
    for (auto [dLat, dLon] : {std::pair{0.15, -0.2}, std::pair{0.15, 0.2}, std::pair{-0.15, 0.0}})
        if (ReferencePoint* p = green->AddReferencePoint(Deg(kGreenStart[0] + dLat, kGreenStart[1] + dLon))) deep.push_back(p->GetId());
    if (!deep.empty()) green->referencePoints.Find(deep.front())->SetName("Deep");
    auto keepBoat = std::make_unique<VictoryConditionProtect>();
    keepBoat->number.SetRaw(1);
    keepBoat->percent.SetRaw(100);
    keepBoat->expectedState.SetRaw(0);
    keepBoat->AddThing(std::make_unique<UnitTypeThing>('U'));
    green->victory.SetRoot(std::move(keepBoat));

    // The computer's missions: Red's boat and Green's boat each patrol their box against surface ships; Red's
    // strike pair goes for the carrier an hour in.
    const auto patrol = [](Side& side, const char* name, std::vector<std::uint16_t> zone, std::uint16_t unit) {
        const std::uint16_t mission = side.operations.CreateZonedMission(name, zone, 2);
        side.operations.AssignUnit(unit, mission != 0 ? mission : OperationsManager::kNoMission);
    };
    patrol(*red, "Moray Patrol", box, kSubmarine);
    patrol(*green, "Deep Patrol", deep, kNuclearBoat);
    if (const std::uint16_t strike = red->operations.CreateMission("Mona Strike", 11, {kCarrier}); strike != 0) {
        MissionRec* m = red->operations.FindMission(strike);
        MissionSettings settings = red->operations.EditedSettings(strike);
        settings.startDelay_s = kRedStrikeDelay;
        m->ApplySettings(settings);
        if (auto* host = dynamic_cast<Facility*>(FindUnit(kAirfield)))
            if (PlaneRec* e = host->aircraft.Find(kRedStrikeEntry)) e->missionId = strike;
        m->AddPlaneRef(kAirfield, kRedStrikeEntry, 0);
    }
    sides.SetCurrentSide(blue);
}
}  // namespace

std::string MapIniKeys()
{
    constexpr std::uint32_t flags = 7 | 0x8 | 0x20 | 0x20000 | 0x2000000;
    return "MapPreferences=" + std::to_string(flags) + "\nLatLonIncrement=5\nMapRangeRings=" + std::to_string(kMapRangeRings) + "\n";
}

std::string StaffIniKeys() { return "ExecutiveOfficerBoxAppears=" + std::to_string(kSampleStaffBoxes) + "\n"; }

std::string PlayerIniKeys() { return "VCROut=ON\n" + MapIniKeys() + StaffIniKeys(); }

std::string DefaultMapDataFolder()
{
#ifdef ORVANEL_MAP_DATA_DIR
    return std::string(ORVANEL_MAP_DATA_DIR) + "/";
#else
    return "data/map/";
#endif
}

bool WriteSampleOverlay(const std::string& scenarioFolder)
{
    using shapefile::Shape;
    const auto shape = [](std::initializer_list<std::pair<double, double>> lonLat) {
        Shape s;
        for (auto [x, y] : lonLat) s.x.push_back(x), s.y.push_back(y);
        return s;
    };
    constexpr int kPoint = 1, kArc = 3, kPolygon = 5;  // shapelib's type numbers
    Shape area;
    for (const auto& corner : kExerciseArea) area.x.push_back(corner[0]), area.y.push_back(corner[1]);
    return shapefile::Write(scenarioFolder + "Harbours",
                            shapefile::Coloured(kPoint, {shape({{-76.8, 17.95}}), shape({{-66.1, 18.47}}), shape({{-61.5, 10.65}})},
                                                kHarbourColour)) &&
           shapefile::Write(scenarioFolder + "Lane",
                            shapefile::Coloured(kArc, {shape({{-76.8, 17.9}, {-74.0, 16.2}, {-68.0, 15.2}, {-62.0, 16.5}})},
                                                kLaneColour)) &&
           shapefile::Write(scenarioFolder + "Exercise", shapefile::Coloured(kPolygon, {area}, kExerciseColour));
}

namespace {
/// Copies the CARIB section's tile files, builds the world with `build` in its own session and writes
/// it as the scenario editor does; `log` opens the message log.
std::string WriteOnCarib(const std::string& scenarioFolder, const std::string& mapDataFolder, std::string& error,
                         const Options& options, const char* description, const std::string& log,
                         const std::function<void(Session&)>& build, const std::function<bool()>& extra)
{
    namespace fs = std::filesystem;
    std::string mapFolder = mapDataFolder;
    if (!mapFolder.empty() && mapFolder.back() != '/') mapFolder += '/';
    std::string section;
    if (!ReadFile(mapFolder + "CARIB.map", section)) {
        error = "no map section " + mapFolder + "CARIB.map (build the map_data target)";
        return {};
    }
    std::error_code ec;
    fs::create_directories(scenarioFolder, ec);
    for (const char* tiles : {"WORLD.cst", "WORLD.cty", "WORLD.ice"}) {
        fs::copy_file(mapFolder + tiles, scenarioFolder + tiles, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            error = "cannot copy " + mapFolder + tiles + " into " + scenarioFolder + ": " + ec.message();
            return {};
        }
    }
    annexdata::FillFixtureAnnexes();
    annexdata::AddSampleFixtureRecords();
    Session* previous = CurrentSession();
    auto session = std::make_unique<Session>();
    SetCurrentSession(session.get());
    session->map = std::make_unique<Map>();
    ByteReader r(section);
    bool ok = Create_Map(*session->map, r, scenarioFolder);
    if (!ok) error = "the CARIB section does not load from " + mapFolder;
    session->header.SetName(options.name);
    session->header.SetDescription(description);
    session->arena->Events().Clear();
    if (ok) {
        build(*session);
        session->arena->Events().Schedule(new TimesUpEvent(options.endTime), false);
    }
    const std::string path = scenarioFolder + options.name + ".SCN";
    if (ok) {
        EditorBuildScope editor;
        // The interface section's first record, whose window comes to the front after loading: the
        // message log across the bottom of a 640 x 480 screen, opening with the situation.
        MessageLogRecord record;
        record.left = 0, record.top = 354, record.width = 640, record.height = 126;
        record.iconLeft = 0, record.iconTop = 424, record.iconWidth = 72, record.iconHeight = 54;
        record.text = log;
        SetOffScreenMessageLogRecord(record);
        ok = SaveGameFile(path);
        SetOffScreenMessageLogRecord(std::nullopt);
        if (!ok) error = "cannot write " + path;
        if (ok && extra && !extra()) {
            ok = false;
            error = "cannot write the files beside " + path;
        }
    }
    SetCurrentSession(previous);
    session.reset();
    annexdata::ResetAnnexes();
    return ok ? path : std::string();
}

/// Blue: the shooter with its order and the holder; Red: the frigate. Conditions as the header says.
void BuildVictoryWorld(Session& session)
{
    Arena& world = *session.arena;
    Ship& shooter = Place(world, std::make_unique<Ship>(kVictoryShooter, id::kDestroyer), kBlue, kBlueNetwork, Deg(15.5, -77.0));
    shooter.name = "Halyard";
    Ship& holder = Place(world, std::make_unique<Ship>(kVictoryHolder, id::kDestroyer), kBlue, kBlueNetwork, Deg(15.0, -76.0));
    holder.name = "Bowline";
    Ship& frigate = Place(world, std::make_unique<Ship>(kVictoryFrigate, id::kDestroyer), kRed, kRedNetwork,
                          Deg(15.5 + 3.0 / 60.0, -77.0));
    frigate.name = "Corvina";
    auto blueNet = std::make_unique<Network>(kBlueNetwork);
    for (std::uint16_t member : {kVictoryShooter, kVictoryHolder}) blueNet->AddMember(member);
    auto contact = std::make_unique<Contact>(frigate, 1);
    contact->markedHostile = 1;
    blueNet->Contacts().Insert(std::move(contact));
    world.Networks().Insert(std::move(blueNet));
    auto redNet = std::make_unique<Network>(kRedNetwork);
    redNet->AddMember(kVictoryFrigate);
    world.Networks().Insert(std::move(redNet));
    world.SetCurrentNetworkId(kBlueNetwork);

    SideManager& sides = world.Sides();
    Side* blue = sides.AddSide(kBlue, "Blue");
    Side* red = sides.AddSide(kRed, "Red");
    blue->SetBriefing("Sink the Red frigate north of Halyard and hold the Pedro box with Bowline.");
    red->SetBriefing("Keep Corvina afloat.");
    sides.SetPosture(kBlue, kRed, Posture::Hostile);
    sides.SetPosture(kRed, kBlue, Posture::Hostile);
    for (std::uint16_t u : {kVictoryShooter, kVictoryHolder}) blue->operations.AssignUnit(u, OperationsManager::kNoMission);
    blue->operations.RestoreCurrentUnit(kVictoryShooter);
    red->operations.AssignUnit(kVictoryFrigate, OperationsManager::kNoMission);

    auto sink = std::make_unique<VictoryConditionDamage>();
    sink->number.SetRaw(1);
    sink->percent.SetRaw(100);
    sink->expectedState.SetRaw(1);
    sink->AddThing(std::make_unique<UnitTypeThing>('S'));
    auto box = std::make_unique<VictoryConditionOnStation>();
    box->number.SetRaw(1);
    box->absolute.SetRaw(0);
    box->deltaTime.SetRaw(0);
    box->startTime.SetRaw(kVictoryStationFrom);
    box->expectedState.SetRaw(1);
    const LatLonPoint nw = Deg(kVictoryBox[0][0], kVictoryBox[0][1]), se = Deg(kVictoryBox[1][0], kVictoryBox[1][1]);
    box->area = Q7Rect(nw.latitude, nw.longitude, se.latitude, se.longitude);
    box->AddThing(std::make_unique<UnitTypeThing>('S'));
    auto both = std::make_unique<VictoryConditionComposite>();
    both->required.SetRaw(2);
    both->expectedState.SetRaw(1);
    both->AddChild(std::move(sink));
    both->AddChild(std::move(box));
    blue->victory.SetRoot(std::move(both));
    auto keep = std::make_unique<VictoryConditionProtect>();
    keep->number.SetRaw(1);
    keep->percent.SetRaw(100);
    keep->expectedState.SetRaw(0);
    keep->AddThing(std::make_unique<UnitTypeThing>('S'));
    red->victory.SetRoot(std::move(keep));
    sides.SetCurrentSide(blue);

    // Halyard's order: its gun at the frigate's contact.
    std::vector<AttackRec> order;
    for (Mount* m = shooter.mounts.First(); m; m = IDListOf<Mount>::Next(m)) {
        if (m->weapons.empty() || m->weapons[0].weaponId != kVictoryWeapon) continue;
        AttackRec rec;
        rec.attackerId = kVictoryShooter;
        rec.targetId = kVictoryFrigate;
        rec.mountId = m->GetId();
        rec.weaponEntryId = m->weapons[0].id;
        rec.weaponId = kVictoryWeapon;
        rec.quantity = kVictoryRounds;
        order.push_back(rec);
    }
    auto* launch = new LaunchAttackEvent(std::move(order));
    launch->SetTime(kVictoryAttackTime);
    world.Events().Schedule(launch, false);
}

/// Halyard's missile magazine trades SAMs for a reload of its quad launcher: one salvo of four misses
/// Corvina about one time in eight, and a strike that ends there leaves the hour to Red.
void CarrySsmReloads(Ship& ship)
{
    for (Mount* m = ship.magazines.First(); m; m = IDListOf<Mount>::Next(m)) {
        if (m->databaseId != id::kSamMagazine || m->weapons.empty()) continue;
        if (m->weapons.front().count < kSkirmishSsmReloads || BuildWeaponRecs(*m, {id::kRecSsm}) == 0) return;
        Mount::WeaponEntry& sams = m->weapons.front();  // after the new entry: the list may have moved
        sams.count = static_cast<std::uint16_t>(sams.count - kSkirmishSsmReloads);
        Mount::WeaponEntry& reload = m->weapons.back();
        reload.count = reload.maxCount = kSkirmishSsmReloads;
        // Loaded once the first salvo has flown: the second goes only after a miss.
        reload.rateOfFire = kSkirmishReloadRate;
        m->RecalculateFreeCapacity();
        return;
    }
}

/// Blue: Halyard with its contact on Corvina, radars on; Red: Corvina, and Gonave Field with a strike pair
/// ready for Halyard after a few minutes. Conditions as the header says.
void BuildSkirmishWorld(Session& session)
{
    Arena& world = *session.arena;
    StartDate morning;
    morning.month = 6, morning.day = 14, morning.hour = kStartHourUtc + 2;
    world.SetStartDate(morning);
    Ship& dd = Place(world, std::make_unique<Ship>(kSkirmishDestroyer, id::kDestroyer), kBlue, kBlueNetwork,
                     Deg(kSkirmishDestroyerAt[0], kSkirmishDestroyerAt[1]));
    dd.name = "Halyard";
    dd.navigationFlags = 0xF0000FFF;
    CarrySsmReloads(dd);
    Ship& frigate = Place(world, std::make_unique<Ship>(kSkirmishFrigate, id::kPatrolFrigate), kRed, kRedNetwork,
                          Deg(kSkirmishFrigateAt[0], kSkirmishFrigateAt[1]));
    frigate.name = "Corvina";
    frigate.navigationFlags = 0xF0000FFF;
    Follow(frigate, {Deg(18.1, -72.9), Deg(17.9, -73.3)});
    frigate.SetSpeed(12, 0.0, true);
    auto field = std::make_unique<Facility>(id::kAirfield);
    field->SetId(kSkirmishField);
    Facility& f = Place(world, std::move(field), kRed, kRedNetwork, Deg(kSkirmishFieldAt[0], kSkirmishFieldAt[1]));
    f.name = "Gonave Field";
    auto pair = std::make_unique<PlaneRec>(kSkirmishStrikeEntry);
    pair->hostId = kSkirmishField;
    pair->classId = id::kFighter;
    pair->loadoutId = id::kStrike;
    pair->count = 2;
    pair->spaceEach = 1;
    pair->status = PlaneRec::kReadyBits;
    pair->missionId = OperationsManager::kNoMission;
    f.aircraft.Insert(std::move(pair));

    auto blueNet = std::make_unique<Network>(kBlueNetwork);
    blueNet->AddMember(kSkirmishDestroyer);
    Network& blueLink = *world.Networks().Insert(std::move(blueNet));
    auto redNet = std::make_unique<Network>(kRedNetwork);
    for (std::uint16_t member : {kSkirmishFrigate, kSkirmishField}) redNet->AddMember(member);
    Network& redLink = *world.Networks().Insert(std::move(redNet));
    // Each side holds the other's ship: Blue's a frigate seen at dawn, Red's the destroyer it shadows.
    Report(blueLink, frigate, "Corvina", 0);
    Report(redLink, dd, "Skunk", 0);
    world.SetCurrentNetworkId(kBlueNetwork);

    SideManager& sides = world.Sides();
    Side* blue = sides.AddSide(kBlue, "Blue");
    Side* red = sides.AddSide(kRed, "Red");
    blue->SetBriefing("Sink the Red frigate Corvina, thirty miles north-east of Halyard, within the hour. Red "
                      "aircraft from Gonave Field will come for Halyard.");
    red->SetBriefing("Keep Corvina afloat; strike Halyard from Gonave Field.");
    sides.SetPosture(kBlue, kRed, Posture::Hostile);
    sides.SetPosture(kRed, kBlue, Posture::Hostile);
    // Halyard's standing orders: strike Corvina, weapons free with its radar on. A player's side on no
    // mission engages no ship by itself, so without them an automatic run (nobody orders Blue) never fights.
    const std::uint16_t hunt = blue->operations.CreateMission("Corvina Strike", 11, {kSkirmishFrigate});
    if (MissionRec* m = blue->operations.FindMission(hunt)) {
        MissionSettings settings = blue->operations.EditedSettings(hunt);
        settings.flags = (settings.flags & ~(MissionRec::kRadarPassive | MissionRec::kRadarIntermittent)) | MissionRec::kRadarActive |
                         MissionRec::kWeaponsFree;
        m->ApplySettings(settings);
    }
    BlueStandsWeaponsFree(*blue);
    blue->operations.AssignUnit(kSkirmishDestroyer, hunt != 0 ? hunt : OperationsManager::kNoMission);
    blue->operations.RestoreCurrentUnit(kSkirmishDestroyer);
    for (std::uint16_t u : {kSkirmishFrigate, kSkirmishField}) red->operations.AssignUnit(u, OperationsManager::kNoMission);
    if (const std::uint16_t strike = red->operations.CreateMission("Gonave Strike", 11, {kSkirmishDestroyer}); strike != 0) {
        MissionRec* m = red->operations.FindMission(strike);
        MissionSettings settings = red->operations.EditedSettings(strike);
        settings.startDelay_s = kSkirmishStrikeDelay;
        m->ApplySettings(settings);
        if (PlaneRec* e = f.aircraft.Find(kSkirmishStrikeEntry)) e->missionId = strike;
        m->AddPlaneRef(kSkirmishField, kSkirmishStrikeEntry, 0);
    }
    auto sink = std::make_unique<VictoryConditionDamage>();
    sink->number.SetRaw(1);
    sink->percent.SetRaw(100);
    sink->expectedState.SetRaw(1);
    sink->AddThing(std::make_unique<UnitTypeThing>('S'));
    blue->victory.SetRoot(std::move(sink));
    auto keep = std::make_unique<VictoryConditionProtect>();
    keep->number.SetRaw(1);
    keep->percent.SetRaw(100);
    keep->expectedState.SetRaw(0);
    keep->AddThing(std::make_unique<UnitTypeThing>('S'));
    red->victory.SetRoot(std::move(keep));
    sides.SetCurrentSide(blue);
    SwitchSensors(kSkirmishDestroyer, 1, sensor::kActive);
    if (Unit* u = world.Units().Find(kSkirmishDestroyer))
        for (std::uint32_t kind : {1u, 2u, 8u}) u->UpdateSensorSummary(kind);
}

/// Blue and Red: a destroyer and a diesel boat each (its motor runs submerged), the pair on the side's patrol mission over three
/// reference points around it; the side's network holds both. The patrols lie some twenty miles apart, the
/// destroyers' radars on: each side soon holds the other's destroyer. Each side wins by sinking the
/// other's destroyer while its own stays afloat.
void BuildTwoPlayerWorld(Session& session)
{
    Arena& world = *session.arena;
    SideManager& sides = world.Sides();
    struct Force {
        std::uint16_t side, network, ship, sub;
        const char* name;
        const char* shipName;
        const char* subName;
        const char* mission;
        double latitude, longitude;
        const char* briefing;
    };
    const Force forces[] = {
        {kBlue, kBlueNetwork, kTwoPlayerBlueShip, kTwoPlayerBlueSub, "Blue", "Cleat", "Tarpon", kTwoPlayerBlueMission, 15.5,
         -77.0, "Patrol south of Jamaica with Cleat and Tarpon; find Red's pair before it finds you."},
        {kRed, kRedNetwork, kTwoPlayerRedShip, kTwoPlayerRedSub, "Red", "Corvina", "Moray", kTwoPlayerRedMission, 15.5, -76.65,
         "Hold the waters east of Blue's patrol with Corvina and Moray; keep Corvina afloat."},
    };
    for (const Force& f : forces) {
        Ship& ship = Place(world, std::make_unique<Ship>(f.ship, id::kDestroyer), f.side, f.network, Deg(f.latitude, f.longitude));
        ship.name = f.shipName;
        ship.navigationFlags = 0xF0000FFF;
        // Both look for others and can be found, as units made in play are; the destroyer's radars
        // search from the start: each side finds the other's destroyer (and its ESM the other's radar),
        // so what one player orders the other sees.
        ship.SetFlags(Unit::kFlagSenses | Unit::kFlagDetectable | Unit::kFlagMutual);
        // The database's radar looks for aircraft only, its ESM for nothing, and neither has a detection
        // threshold that reaches past a few yards: this scenario's destroyers carry them as a surface
        // radar to the horizon (some 24 nm between two masts), an ESM that hears a radar beyond it and
        // lookouts, so the two find one another.
        for (Sensor* sensor = ship.sensors.First(); sensor; sensor = IDListOf<Sensor>::Next(sensor)) {
            switch (sensor->GetSensorType()) {
            case 1:
                sensor->state.SetRaw(sensor::kActive);
                sensor->activeRD = -2000;
                break;
            case 2:
            case 6: sensor->passiveRD = -1000; break;
            default: continue;
            }
            sensor->capabilities |= sensor::kSurfaceSearch;
        }
        Sub& boat = Place(world, std::make_unique<Sub>(f.sub, id::kDieselSub), f.side, f.network,
                          Deg(f.latitude - 0.2, f.longitude + 0.1));
        boat.name = f.subName;
        boat.SetFlags(Unit::kFlagSenses | Unit::kFlagDetectable | Unit::kFlagMutual);
        boat.SetAltitude(-60);
        boat.orderedAltitude = -60.0;
        auto net = std::make_unique<Network>(f.network);
        net->AddMember(f.ship);
        net->AddMember(f.sub);
        world.Networks().Insert(std::move(net));
        Side* side = sides.AddSide(f.side, f.name);
        side->SetBriefing(f.briefing);
        std::vector<std::uint16_t> zone;
        for (auto [dLat, dLon] : {std::pair{0.3, -0.3}, std::pair{0.3, 0.3}, std::pair{-0.4, 0.0}})
            if (ReferencePoint* p = side->AddReferencePoint(Deg(f.latitude + dLat, f.longitude + dLon))) zone.push_back(p->GetId());
        const std::uint16_t mission = side->operations.CreateZonedMission(f.mission, zone, 3);
        // The patrol keeps its radars searching, so the sides find each other.
        if (MissionRec* patrol = side->operations.FindMission(mission)) {
            patrol->flags.ClearBits(~(MissionRec::kRadarPassive | MissionRec::kRadarIntermittent));
            patrol->flags.SetBits(MissionRec::kRadarActive);
        }
        for (std::uint16_t u : {f.ship, f.sub}) side->operations.AssignUnit(u, mission != 0 ? mission : OperationsManager::kNoMission);
        side->operations.RestoreCurrentUnit(f.ship);
        // Won by fighting: the other side's destroyer sunk while the own one stays afloat (keeping it
        // alone is met from the first check).
        auto sink = std::make_unique<VictoryConditionDamage>();
        sink->number.SetRaw(1);
        sink->percent.SetRaw(100);
        sink->expectedState.SetRaw(1);
        sink->AddThing(std::make_unique<UnitTypeThing>('S'));
        auto keep = std::make_unique<VictoryConditionProtect>();
        keep->number.SetRaw(1);
        keep->percent.SetRaw(100);
        keep->expectedState.SetRaw(0);
        keep->AddThing(std::make_unique<UnitTypeThing>('S'));
        auto both = std::make_unique<VictoryConditionComposite>();
        both->required.SetRaw(2);
        both->expectedState.SetRaw(1);
        both->AddChild(std::move(sink));
        both->AddChild(std::move(keep));
        side->victory.SetRoot(std::move(both));
    }
    sides.SetPosture(kBlue, kRed, Posture::Hostile);
    sides.SetPosture(kRed, kBlue, Posture::Hostile);
    world.SetCurrentNetworkId(kBlueNetwork);
    sides.SetCurrentSide(sides.Find(kBlue));
}

/// Blue: two destroyers on no mission; Red: an attack boat and a facility on Jamaica; hostile both ways.
void BuildOpenWaterWorld(Session& session)
{
    Arena& world = *session.arena;
    SideManager& sides = world.Sides();
    Side* blue = sides.AddSide(kBlue, "Blue");
    Side* red = sides.AddSide(kRed, "Red");
    auto blueNet = std::make_unique<Network>(kBlueNetwork);
    const char* const names[2] = {"Halyard", "Bowline"};
    for (int i = 0; i < 2; ++i) {
        Ship& ship = Place(world, std::make_unique<Ship>(kOpenBlueShips[i], id::kDestroyer), kBlue, kBlueNetwork,
                           Deg(15.5 - 0.2 * i, -77.0));
        ship.name = names[i];
        blueNet->AddMember(kOpenBlueShips[i]);
        blue->operations.AssignUnit(kOpenBlueShips[i], OperationsManager::kNoMission);
    }
    world.Networks().Insert(std::move(blueNet));
    Sub& boat = Place(world, std::make_unique<Sub>(kOpenRedSub, id::kAttackBoat), kRed, kRedNetwork, Deg(15.4, -76.0));
    boat.name = "Moray";
    boat.SetAltitude(-60);
    boat.orderedAltitude = -60.0;
    auto field = std::make_unique<Facility>(id::kAirfield);
    field->SetId(kOpenRedFacility);
    Facility& f = Place(world, std::move(field), kRed, kRedNetwork, Deg(18.1, -77.3));
    f.name = "Mandeville Field";
    auto redNet = std::make_unique<Network>(kRedNetwork);
    for (std::uint16_t member : {kOpenRedSub, kOpenRedFacility}) {
        redNet->AddMember(member);
        red->operations.AssignUnit(member, OperationsManager::kNoMission);
    }
    world.Networks().Insert(std::move(redNet));
    sides.SetPosture(kBlue, kRed, Posture::Hostile);
    sides.SetPosture(kRed, kBlue, Posture::Hostile);
    blue->operations.RestoreCurrentUnit(kOpenBlueShips[0]);
    world.SetCurrentNetworkId(kBlueNetwork);
    sides.SetCurrentSide(blue);
}
}  // namespace

std::string WriteSampleScenario(const std::string& scenarioFolder, const std::string& mapDataFolder, std::string& error,
                                const Options& options)
{
    auto build = [](Session& session) {
        Arena& world = *session.arena;
        // A June morning: the twelve hours are fought in daylight.
        StartDate dawn;
        dawn.month = 6, dawn.day = 14, dawn.hour = kStartHourUtc;
        world.SetStartDate(dawn);
        AddBlue(world);
        AddBlueBase(world);
        AddBlueLogistics(world);
        AddBluePicket(world);
        AddRed(world);
        AddGreen(world);
        world.SetCurrentNetworkId(kBlueNetwork);
        AddSides(world.Sides());
        SendToOiler();
        AddCarrierAir(world);
        AddBarrierPatrol(world);
        HoldIdleAircraft(world);
        AddContacts(world);
        AddWeather(session);
        // The group's ships steam with their radars on; the destroyers of the screen ping. Each ship is
        // ordered itself: an order to the group is only queued for its members, so the file would hold
        // the radars off until the game's first event pass (no rings on a stopped clock).
        for (std::uint16_t ship : {kCarrier, kDestroyerNorth, kDestroyerSouth}) SwitchSensors(ship, 1, sensor::kActive);
        for (std::uint16_t dd : {kDestroyerNorth, kDestroyerSouth}) SwitchSensors(dd, 5, sensor::kActive);
        for (std::uint16_t ship : {kCarrier, kDestroyerNorth, kDestroyerSouth})
            if (Unit* u = world.Units().Find(ship))
                for (std::uint32_t kind : {1u, 2u, 8u}) u->UpdateSensorSummary(kind);
        // Caribbean waters as the editor's "Sonar Conditions" sets them: Mid Atlantic/Pacific, summer,
        // equatorial latitudes (the zone spacing drawn apart from the world's own draws).
        RandomGen draw;
        draw.Seed(1);
        ApplySonarConditions(*world.Sonar(), draw, 1, 0, 2);
        auto* report = new StaffMessageEvent(kStaffReport, kBlue, kBlueNetwork, 0x10, 'S',
                                             static_cast<std::uint32_t>(std::strlen(kStaffReport) + 1));
        report->SetTime(kStaffReportTime);
        world.Events().Schedule(report, false);
    };
    return WriteOnCarib(scenarioFolder, mapDataFolder, error, options,
                        "Caribbean: a Blue carrier group against a Red submarine and airfield.",
                        "Blue carrier group on station; a Red submarine is reported nearby.\n", build,
                        [&scenarioFolder] { return WriteSampleOverlay(scenarioFolder); });
}

std::string WriteVictoryScenario(const std::string& scenarioFolder, const std::string& mapDataFolder, std::string& error,
                                 const Options& options)
{
    return WriteOnCarib(scenarioFolder, mapDataFolder, error, options, "South of Jamaica: Halyard against Corvina.",
                        "Halyard has Corvina in sight; Bowline holds the Pedro box.\n", BuildVictoryWorld, nullptr);
}

std::string WriteSkirmishScenario(const std::string& scenarioFolder, const std::string& mapDataFolder, std::string& error,
                                  const Options& options)
{
    return WriteOnCarib(scenarioFolder, mapDataFolder, error, options, "Off Haiti: Halyard against Corvina and Gonave Field.",
                        "Halyard holds Corvina thirty miles north-east; Red aircraft are at Gonave Field.\n", BuildSkirmishWorld, nullptr);
}

std::string WriteTwoPlayerScenario(const std::string& scenarioFolder, const std::string& mapDataFolder, std::string& error,
                                   const Options& options)
{
    return WriteOnCarib(scenarioFolder, mapDataFolder, error, options, "South of Jamaica: two players, a destroyer and a submarine each.",
                        "Blue and Red patrol south of Jamaica.\n", BuildTwoPlayerWorld, nullptr);
}

std::string WriteOpenWaterScenario(const std::string& scenarioFolder, const std::string& mapDataFolder, std::string& error,
                                   const Options& options)
{
    return WriteOnCarib(scenarioFolder, mapDataFolder, error, options, "South of Jamaica: two Blue destroyers, a Red boat and a field.",
                        "Blue's destroyers are south of Jamaica; a Red boat is about.\n", BuildOpenWaterWorld, nullptr);
}

bool WriteTwoPlayerBattleSet(const std::string& scenarioFolder)
{
    BattlesetFile set;
    set.name = kTwoPlayerBattleSetName;
    set.description = kTwoPlayerBattleSetDescription;
    set.entries = {{"Two Players", "TwoPlayer.SCN"}};
    return WriteBattleSet(scenarioFolder + "TwoPlayer.dsd", set);
}

bool WriteSampleBattleSet(const std::string& scenarioFolder)
{
    BattlesetFile set;
    set.name = kBattleSetName;
    set.description = kBattleSetDescription;
    set.entries = {{"Sample", "Sample.SCN"}, {"Skirmish", "Skirmish.SCN"}, {"Victory", "Victory.SCN"}};
    return WriteBattleSet(scenarioFolder + "Sample.dsd", set);
}

bool WriteBattleSet(const std::string& path, const BattlesetFile& set)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string bytes = set.Write();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace sample
