// Events of units entering and leaving the world and of logistics, handled in a world with a carrier
// (one aircraft entry), a flying fighter and a flying tanker, an oiler beside a destroyer and a
// submarine: an event list is read (byte 0 bit 0 reads it as a scenario holds it) and every new-unit
// (6), weapon attack (9), readying (14), launch (15), landing (16), aircraft order (17), tanker (19),
// replenishment (21) and sonobuoy drop (69) event of it is handled; what was built is taken out again.
// A sonobuoy line waits for buoys.
#include "Arena/Entities/Plane.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/Sub.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/DropSonoBuoyEvent.h"
#include "Event/NewUnitEvent.h"
#include "Event/WeaponAttackEvent.h"
#include "FuzzTarget.h"
#include "FuzzWorld.h"
#include "MISSION/AirFacility.h"
#include "MISSION/AircraftActionEvent.h"
#include "MISSION/LandAircraftEvent.h"
#include "MISSION/LaunchAircraftEvent.h"
#include "MISSION/ReadyAircraftEvent.h"
#include "MISSION/TankerEvent.h"
#include "Event/UnderwayReplenishmentEvent.h"
#include "common/LinkedList.h"
#include <tuple>
#include "support/AnnexTestData.h"
#include "sensors/SonobuoyLine.h"
#include "support/TestUnit.h"

namespace {

namespace id = annexdata::id;
// kEntry numbers an aircraft entry in the carrier's own list, while the others are unit ids in the
// world. Reset() builds under these ids and FuzzSeeds() names them in its events, so a seed only
// finds its units while both use the same constants.
constexpr std::uint16_t kCarrier = 50, kFighter = 60, kTanker = 61, kSub = 70, kLine = 80, kOiler = 90, kReceiver = 91,
                        kEntry = 3;

/// The world as each input finds it.
void Reset()
{
    // The session and its arena live on from one input to the next, so events, units and networks
    // left behind have to go before units are inserted again under the same ids.
    Arena& world = *FuzzWorldSession().arena;
    world.Events().Clear();
    world.Units().RemoveAll();
    world.Networks().RemoveAll();
    world.SetGameTime(1000);
    // Intercept orders make missions: each input starts with none.
    if (world.Sides().HasSide(1)) {
        world.Sides().RemoveSide(1);
        world.Sides().AddSide(1);
        // Removing side 1 may take the current side away with it, so it is chosen again once the
        // new side 1 exists.
        world.Sides().SetCurrentSide(1);
    }
    auto cv = std::make_unique<Ship>(kCarrier, id::kCarrier);
    cv->sideId = 1;
    cv->SetLocation(LatLonPoint{0, 0});
    // One entry of two ready fighters, which is just what the launch seed asks for with its group
    // size of 2. hostId has to name the ship whose list the entry goes into.
    auto entry = std::make_unique<PlaneRec>(kEntry);
    entry->hostId = kCarrier;
    entry->classId = id::kFighter;
    entry->count = 2;
    entry->status = PlaneRec::kReadyBits;
    // The entry goes in while cv still owns the ship; the move on the next line leaves cv null.
    cv->aircraft.Insert(std::move(entry));
    world.Units().Insert(std::move(cv));
    // Plane takes the class first and the unit id second, the other way round from Ship and Sub.
    // Both are plain numbers here, so swapping them may well compile.
    auto plane = std::make_unique<Plane>(id::kFighter, kFighter, 0);
    plane->sideId = 1;
    plane->SetLocation(LatLonPoint{4096, 0});
    plane->SetAltitude(3000.0);
    world.Units().Insert(std::move(plane));
    // The tanker is of the fighter's class too; only its id and its place differ, so the tanker
    // event finds it by kTanker.
    auto tanker = std::make_unique<Plane>(id::kFighter, kTanker, 0);
    tanker->sideId = 1;
    tanker->SetLocation(LatLonPoint{4096, 2048});
    tanker->SetAltitude(3000.0);
    world.Units().Insert(std::move(tanker));
    // The two ships lie on one latitude, 400 apart in longitude, with the oiler at 0 and the
    // receiver at 400.
    for (auto [unitId, cls, lon] : {std::tuple{kOiler, id::kOiler, 0}, std::tuple{kReceiver, id::kRigReceiver, 400}}) {
        auto ship = std::make_unique<Ship>(unitId, cls);
        ship->sideId = 1;
        ship->SetLocation(LatLonPoint{-8192, lon});
        world.Units().Insert(std::move(ship));
    }
    // The only unit on side 2, which makes it the target of the attack and intercept seeds.
    auto sub = std::make_unique<Sub>(kSub, id::kDieselSub);
    sub->sideId = 2;
    sub->SetLocation(LatLonPoint{8192, 8192});
    world.Units().Insert(std::move(sub));
    auto line = std::make_unique<SonobuoyLine>(kLine);
    line->sideId = 1;
    line->SetLocation(LatLonPoint{0, 4096});
    world.Units().Insert(std::move(line));
}

// The annexes, the models and the two sides are set up once in a process, by the static's
// initialiser; the session's file version and the world are set again on each call. The sides are
// the two that Reset() gives its units.
void Prepare()
{
    static const bool ready = [] {
        Session& s = FuzzWorldSession();
        annexdata::FillFixtureAnnexes();
        annexdata::AddLogisticsFixtureRecords();
        InstallAircraftAndWeaponModels();
        s.arena->Sides().AddSide(1);
        s.arena->Sides().AddSide(2);
        s.arena->Sides().SetCurrentSide(1);
        return true;
    }();
    (void)ready;
    FuzzWorldSession(testunit::CurrentFileVersion());
    Reset();
}

// The type comes from the input, so an event outside this list can be read well and still be
// passed over by the target. A value that matches no case falls to default.
bool HandledHere(std::uint8_t type)
{
    switch (static_cast<EventType>(type)) {
    case EventType::NewUnit:
    case EventType::WeaponAttack:
    case EventType::ReadyAircraft:
    case EventType::LaunchAircraft:
    case EventType::LandAircraft:
    case EventType::AircraftAction:
    case EventType::Tanker:
    case EventType::UnderwayReplenishment:
    case EventType::DropSonoBuoy: return true;
    default: return false;
    }
}

// Gives the first of two linked points, the second 4096 further on both ways: Path(4096) runs from
// (4096, 0) to (8192, 4096). The points are made with plain new, and each caller hands the chain
// straight to a NewUnitEvent.
PathPoint* Path(std::int32_t lat)
{
    auto* a = new PathPoint();
    a->SetLocation(LatLonPoint{lat, 0});
    auto* b = new PathPoint();
    b->SetLocation(LatLonPoint{lat + 4096, 4096});
    LinkedList<PathPoint>::AppendChain(b, a);
    return a;
}

}  // namespace

ORVANEL_FUZZ_TARGET(data, size)
{
    // Without this, size - 1 would wrap round to a huge length and data[0] would be read past the
    // end.
    if (size == 0) return 0;
    Prepare();
    ByteReader r(FuzzBytes(data + 1, size - 1));
    ListOf<GameEvent> list;
    ReadEventList(r, list, testunit::CurrentFileVersion(), (data[0] & 1) != 0);
    int handled = 0;
    // Only handled events count towards the 64; those passed over do not. The next event is
    // fetched after the current one was handled, so handling must leave it in the list.
    for (GameEvent* e = list.First(); e && handled < 64; e = e->Next())
        if (HandledHere(e->GetType())) {
            ++handled;
            // Handling is repeated while it returns true, four calls at most, so one input makes
            // no more than 64 * 4 = 256 calls.
            for (int again = 0; again < 4 && e->HandleEvent(); ++again) {}
        }
    list.RemoveAll();
    // Prepare() resets before each input as well; doing it here too keeps units made by the events
    // from outliving the input.
    Reset();
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    Prepare();
    ListOf<GameEvent> list;
    list.Append(new NewUnitEvent("Kestrel", 'S', 1, id::kDestroyer, 0, Path(0), 0, 0, 0, 0));
    list.Append(new NewUnitEvent("", 'U', 2, id::kDieselSub, 1, Path(4096), 0, 0, 0, 0));
    list.Append(new NewUnitEvent("", 'P', 1, id::kFighter, 0, Path(0), kCarrier, kEntry, 0, 0));
    list.Append(new NewUnitEvent("", 'W', 1, id::kSsm, 0, Path(0), kCarrier, kSub, 0, 0));
    // The same buoy class twice: once naming the fighter and no line, then naming the carrier and
    // kLine.
    list.Append(new NewUnitEvent("", 'W', 1, id::kSonobuoy, 0, Path(0), kFighter, 0, 0, 0));
    list.Append(new NewUnitEvent("", 'W', 1, id::kSonobuoy, 0, Path(0), kCarrier, 0, 0, kLine));
    list.Append(new DropSonoBuoyEvent(kFighter, kLine, DropSonoBuoyEvent::kActiveStart | DropSonoBuoyEvent::kDirectional));
    list.Append(new DropSonoBuoyEvent(kCarrier, kLine, 0));
    list.Append(new NewUnitEvent("AirG", 'A', 1, 0, 0, Path(0), kCarrier, kEntry, 0, 0));
    // Reset() puts no weapon unit in the world, so the attack names the fighter in its place.
    auto* attack = new WeaponAttackEvent;
    attack->targetId = kSub;
    attack->weaponUnitId = kFighter;
    list.Append(attack);
    list.Append(new ReadyAircraftEvent(kEntry, 0, kCarrier));
    auto* launch = new LaunchAircraftEvent(kCarrier, kEntry);
    launch->groupSize = 2;
    list.Append(launch);
    list.Append(new LandAircraftEvent(kFighter, kCarrier));
    list.Append(new AircraftActionEvent(kFighter, kCarrier));
    // The first order sends the fighter to intercept the submarine; the second is no intercept and
    // has the fighter as both actor and destination.
    for (const std::uint8_t intercept : {1, 0}) {
        auto* order = new AircraftActionEvent;
        order->actors.Insert(std::make_unique<IDRec>(kFighter));
        order->destinations.Insert(std::make_unique<IDRec>(intercept ? kSub : kFighter));
        order->intercept = intercept;
        list.Append(order);
    }
    list.Append(new TankerEvent(500, kFighter, kTanker));
    list.Append(new UnderwayReplenishmentEvent(kOiler, kReceiver));
    // The same pair of ships again, but with flags, a rate and fuel types already set, so that
    // handling does not begin from a fresh order.
    auto* alongside = new UnderwayReplenishmentEvent(kOiler, kReceiver);
    alongside->flags = UnderwayReplenishmentEvent::kOnStation | UnderwayReplenishmentEvent::kUnderway |
                       UnderwayReplenishmentEvent::kStarboardHeld;
    alongside->rate = 3;
    alongside->fuelTypes = {0, 2};
    list.Append(alongside);
    // One ship at both ends of the replenishment, an edge case for the handler.
    list.Append(new UnderwayReplenishmentEvent(kReceiver, kReceiver));
    ByteWriter w;
    WriteEventList(list, w);
    list.RemoveAll();
    Reset();
    // Both seeds carry the same bytes and differ in byte 0 alone, so the second has the list read
    // in the scenario's form although it was written the one way.
    return {{"air-events", std::string(1, '\0') + w.Data()}, {"air-events-scenario", std::string(1, '\1') + w.Data()}};
}
