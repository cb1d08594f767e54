// The event engine's readers. Byte 0 bits 0-2 (modulo 6) pick the reader: an event list, a queue load,
// a replay record block, a publication's payload, the world's record, a world change frame. Bit 3 plays
// backwards or reads a scenario, bits 4-5 pick the file version. A queue load is saved and loaded again:
// both saves must agree. The events of a list are handled in a world with weapons in flight: a
// missile and a torpedo homing on a ship, a submarine under it, an aircraft and an airstrip.
#include "FuzzWorld.h"
#include "FuzzTarget.h"
#include "Arena/Components/Weapon.h"
#include "Arena/Entities/Facility.h"
#include "Arena/Entities/Plane.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/Sub.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/ScenarioHeader.h"
#include "Event/AttackEvents.h"
#include "Event/FixNetworkEvent.h"
#include "Event/ReloadEvent.h"
#include "Event/WeaponFireEvents.h"
#include "Event/WeaponAttackEvent.h"
#include "Arena/Components/CriticalEvent.h"
#include "Event/UnderwayReplenishmentEvent.h"
#include "MISSION/AircraftActionEvent.h"
#include "MISSION/TankerEvent.h"
#include "Event/MessageEvents.h"
#include "Event/SetTargetEvent.h"
#include "Event/DeleteUnitEvent.h"
#include "Event/TimeControlEvents.h"
#include "scenario/VictoryTimerEvent.h"
#include "scenario/Weather.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexWeapon.h"
#include "navigation/PathPoint.h"
#include "sensors/Network.h"
#include "support/AnnexTestData.h"

namespace {

namespace id = annexdata::id;
// The ship 3 the sample events name, its shooter, the weapons homing on it and the others about.
constexpr std::uint16_t kShooter = 1, kShip = 3, kMissile = 5, kTorpedo = 6, kSub = 7, kPlane = 8, kStrip = 9;

// Hands the unit to the current world and returns a reference to it there, which holds until the
// world removes the unit. Side, position and altitude are set before the insertion, so the world
// never sees the unit without them. A current world must exist.
template <class T>
T& Put(std::unique_ptr<T> u, std::uint16_t side, LatLonPoint at, double altitude)
{
    u->sideId = side;
    u->SetLocation(at);
    u->SetAltitude(altitude);
    return static_cast<T&>(*CurrentWorld()->Units().Insert(std::move(u)));
}

// Places a side 1 weapon that has already acquired kShip and flies at its top speed for the
// altitude. The ship must be in the world first, since its location is read here without a null
// check. The candidate is a second unit near the weapon's course, there for a seeker to switch to.
Weapon& InFlight(std::uint16_t record, std::uint16_t unitId, LatLonPoint at, double altitude, std::uint16_t candidate)
{
    Weapon& w = Put(std::make_unique<Weapon>(record, unitId), 1, at, altitude);
    w.shooterId = kShooter;
    w.targetId = kShip;
    w.acquired = 1;
    w.orderedAltitude = altitude;
    w.candidateTargetId = candidate;
    w.SetSpeed(w.GetMaxSpeedAtAltitude(1, altitude, true), altitude, true);
    // The path takes the raw pointer; nothing here deletes the point.
    auto* point = new PathPoint();
    point->SetLocation(CurrentWorld()->Units().Find(kShip)->location);
    point->altitude = altitude;
    w.path.Append(point);
    return w;
}

/// The classes the weapons' world is built of (every reader sees them).
void PrepareAnnexes()
{
    static const bool ready = [] {
        annexdata::FillFixtureAnnexes();
        annexdata::AddWeaponRunFixtureRecords();
        // Runs after both fixture fills so that the weapon records they added are classified too.
        WeaponAnnex->ForEach([](AnnexWeapon& w) { w.ClassifyWarheads(); });
        InstallAircraftAndWeaponModels();
        return true;
    }();
    (void)ready;
}

/// The world an event list is handled in; `weapons` false leaves it empty.
void ResetWorld(Arena& world, bool weapons)
{
    // Old events, units and networks go first, because the units below are inserted under fixed
    // ids and would otherwise meet those of an earlier call. The clock is set to 1000 even when
    // the world is left empty.
    world.Events().Clear();
    world.Units().RemoveAll();
    world.Networks().RemoveAll();
    world.SetGameTime(1000);
    if (!weapons) return;
    // Sides are not removed above, so a second call finds them already there and must not add them
    // again.
    for (std::uint16_t side : {1, 2})
        if (!world.Sides().HasSide(side)) world.Sides().AddSide(side);
    world.Sides().SetCurrentSide(1);
    // The ships come before the weapons: InFlight looks kShip up to aim the path at it.
    Put(std::make_unique<Ship>(kShooter, id::kDestroyer), 1, LatLonPoint(-20000, 0), 0.0);
    Ship& ship = Put(std::make_unique<Ship>(kShip, id::kBigTarget), 2, LatLonPoint(0, 0), 0.0);
    Put(std::make_unique<Sub>(kSub, id::kDieselSub), 2, LatLonPoint(300, 0), -50.0);
    Put(std::make_unique<Plane>(id::kFighter, kPlane, id::kAirToAir), 2, LatLonPoint(0, 2000), 3000.0);
    auto strip = std::make_unique<Facility>(id::kAirstrip);
    strip->SetId(kStrip);
    Put(std::move(strip), 2, LatLonPoint(0, 8192), 5.0);
    InFlight(id::kSsm, kMissile, LatLonPoint(-60, 0), 20.0, kPlane);
    InFlight(id::kTorpedo, kTorpedo, LatLonPoint(-40, 0), -20.0, kSub);
    Network* net = world.Networks().Insert(std::make_unique<Network>(2));
    ship.JoinNetwork(net, 0);
}

// The values are what the low three bits of an input's first byte select, so reordering them
// changes what stored inputs mean. kReaders is the count, 6, and the modulus: low bits 6 and 7
// wrap round to kList and kLoad.
enum Reader : char { kList, kLoad, kRecords, kPublication, kWorld, kFrame, kReaders };

FormatVersion Version(std::uint8_t selector)
{
    switch ((selector >> 4) & 3) {
    case 0: return FormatVersion(3, 10, 0, 16);
    case 1: return FormatVersion(2, 1, 9, 0);
    case 2: return FormatVersion(1, 0, 3, 0);
    default: return FormatVersion();
    }
}

// Fills a queue with events of many kinds, with fixed values so that the bytes saved from it
// repeat. The queue is handed raw pointers, which are not deleted here. Most events that name a
// unit name 3, the ship of the weapons' world, so they find a target when handled there. The
// record argument goes unchanged to each Schedule call.
void ScheduleSample(GameEventManager& q, bool record)
{
    q.Schedule(AlarmEvent::MakeDefault(), record);
    q.Schedule(new TimesUpEvent(0), record);
    q.Schedule(new VictoryTimerEvent(61), record);
    q.Schedule(new WeatherCellEvent(3, 4, -2, 100), record);
    q.Schedule(new DeleteUnitEvent(7, 300), record);
    q.Schedule(new StopFreezeEvent(), record);
    q.Schedule(new FixNetworkEvent(2), record);  // dropped from lists read with a scenario
    auto* gun = new GunFireEvent;
    gun->targetUnitId = 3;
    gun->shotCount = 4;
    q.Schedule(gun, record);
    auto* fire = new FireEvent;
    fire->targetUnitId = 3;
    q.Schedule(fire, record);
    q.Schedule(new DropTargetEvent, record);
    q.Schedule(new WeaponDetonationEvent, record);
    q.Schedule(new WeaponAttackEvent, record);
    q.Schedule(new CriticalDamageEvent(3, 2, 40, 32), record);
    q.Schedule(new SetTargetEvent(3), record);
    auto* message = new DamageModelMessageEvent(3, 180);
    message->SetMessage(0, std::string("\x01\x02", 2));
    q.Schedule(message, record);
    auto* order = new AttackEvent;
    order->attackers = {1};
    order->targets = {3};
    q.Schedule(order, record);
    AttackRec a;
    a.attackerId = 1;
    a.targetId = 3;
    a.quantity = 1;
    auto* launch = new LaunchAttackEvent;
    launch->records = {a};
    q.Schedule(launch, record);
    q.Schedule(new ARMAttackEvent({a}, true), record);
    // Air operations and logistics: orders to aircraft, refuelling, replenishment, aviation criticals.
    auto* orders = new AircraftActionEvent(1, 3);
    orders->actors.Insert(std::make_unique<IDRec>(2));
    q.Schedule(orders, record);
    q.Schedule(new TankerEvent(500, 1, 2), record);
    auto* unrep = new UnderwayReplenishmentEvent(3, 1);
    unrep->flags = UnderwayReplenishmentEvent::kOnStation | UnderwayReplenishmentEvent::kPortHeld;
    unrep->rate = 6;
    unrep->fuelTypes = {7, 1};
    q.Schedule(unrep, record);
    // One event for each kind listed, all on unit 3 with the same two operands.
    for (std::uint32_t kind : {3u, 4u, 15u, 16u, 17u}) {
        auto* critical = new CriticalEvent(3, kind);
        critical->first = 1;
        critical->second = 2;
        q.Schedule(critical, record);
    }
}

/// The attack and weapon-fire events read from a list are handled in the world.
bool HandledHere(std::uint8_t type)
{
    switch (static_cast<EventType>(type)) {
    case EventType::Attack:
    case EventType::LaunchAttack:
    case EventType::Reload:
    case EventType::ARMAttack:
    case EventType::GunFire:
    case EventType::DropTarget:
    case EventType::Fire:
    case EventType::WeaponDetonation:
    case EventType::WeaponAttack:
    case EventType::CriticalDamage:
    case EventType::Critical:
    case EventType::AircraftAction:
    case EventType::Tanker:
    case EventType::UnderwayReplenishment:
    case EventType::SetTarget:
    case EventType::DamageModelMessage: return true;
    // Other kinds, such as the victory timer or a network fix, are still read from a list but not
    // run.
    default: return false;
    }
}

// Puts the selector byte in front of the bytes. Callers may or in 8 for the flag: the enum's
// underlying type is char, so a value like 10 (kRecords with the flag) is valid in it although no
// enumerator has it.
std::string Seed(Reader reader, const std::string& bytes) { return std::string(1, reader) + bytes; }

}  // namespace

ORVANEL_FUZZ_TARGET(data, size)
{
    if (size == 0) return 0;
    const std::uint8_t selector = data[0];
    const FormatVersion version = Version(selector);
    // One bit with two senses. For lists and queue loads, set means the bytes come from a
    // scenario; for replay records and change frames it is passed negated, so set means backwards.
    const bool flag = selector & 8;
    Session& session = FuzzWorldSession(version, flag ? Session::IoMode::ReadingScenario : Session::IoMode::ReadingOrSaving);
    PrepareAnnexes();
    const std::string_view bytes = FuzzBytes(data + 1, size - 1);
    ByteReader r(bytes);
    GameEventManager queue(nullptr, nullptr, false);
    Arena& world = *session.arena;
    switch ((selector & 7) % kReaders) {
    case kList: {
        ResetWorld(world, true);
        ListOf<GameEvent> list;
        // The reader's outcome is not looked at: whatever events the list holds afterwards are
        // handled, even when the bytes ended early.
        ReadEventList(r, list, version, flag);
        for (GameEvent* e = list.First(); e; e = e->Next())
            if (HandledHere(e->GetType())) e->HandleEvent();
        list.RemoveAll();
        // What the hits queued in turn: detonations, criticals, the damage models' checks.
        int followed = 0;
        // The limit of 64 is shared by the three kinds, so events that keep queueing others cannot
        // hold the input for ever. The kinds are drained in this order, which lets criticals
        // queued by a detonation be met in the next pass; anything still queued is cleared by the
        // reset below.
        for (EventType t : {EventType::WeaponDetonation, EventType::CriticalDamage, EventType::DamageModelMessage})
            while (GameEvent* e = followed < 64 ? FindNextEvent(nullptr, Code(t)) : nullptr) {
                // Taken out of the queue before it runs, so that the search finds another event
                // next time and the queue keeps no pointer to the one deleted here.
                CancelEvent(e);
                e->HandleEvent();
                delete e;
                ++followed;
            }
        // Empties the world so that this input's units and weapons do not reach the next one.
        ResetWorld(world, false);
        break;
    }
    case kLoad:
        // A refused load is a valid outcome and ends the case. After a good one the first save is
        // compared with the save of its reload, not with the input, which may be in an older form
        // or have had events dropped.
        if (queue.Load(r, version, flag)) {
            ByteWriter once;
            queue.Save(once);
            GameEventManager again(nullptr, nullptr, false);
            ByteReader back(once.Data());
            // Saving writes the newest form, whatever form was read: read it back as a file of now.
            session.fileVersion = ScenarioHeader::GameFormatVersion();
            FuzzCheck(again.Load(back, session.fileVersion, flag), "a saved queue loads again");
            ByteWriter twice;
            again.Save(twice);
            FuzzCheck(twice.Data() == once.Data(), "a queue loaded back saves the same bytes");
        }
        break;
    case kRecords:
        // The queue is filled first so that the records act on one that already holds events.
        ScheduleSample(queue, false);
        queue.ReadFrameRecords(r, !flag, version);
        break;
    case kPublication: queue.TakeInPublication(bytes); break;
    case kWorld: {
        std::uint16_t stored = 0;
        world.Read(r, version, stored);
        break;
    }
    default: {
        std::uint32_t backLink = 0;
        world.ReadChangeFrame(r, !flag, version, backLink);
        break;
    }
    }
    // Any of the readers may have left events or a changed clock in the world, so both are put
    // back whichever case ran.
    world.Events().Clear();
    world.SetGameTime(0);
    return 0;
}

// Makes each seed with the game's own writers, so the bytes follow the current format without
// being spelled out here. The sample events serve the list, queue and world seeds; a populated
// world is then set up for the events on weapons in flight.
std::vector<FuzzSeed> FuzzSeeds()
{
    Session& session = FuzzWorldSession();
    std::vector<FuzzSeed> seeds;
    GameEventManager queue(nullptr, nullptr, false);
    ScheduleSample(queue, false);
    ByteWriter list;
    queue.Save(list);
    seeds.push_back({"event-list", Seed(kList, list.Data())});
    seeds.push_back({"event-list-scenario", Seed(static_cast<Reader>(kList | 8), list.Data())});
    seeds.push_back({"queue-load", Seed(kLoad, list.Data())});

    // Stays set while the record block, the world's record and the change frame are made, and is
    // cleared after the last of them.
    session.replayRecording = 1;
    GameEventManager recorder(nullptr, nullptr, false);
    recorder.Schedule(new VictoryTimerEvent(100), true);
    // Scheduled and then removed, both with recording asked for, so the block covers a removal as
    // well as additions. Remove does not free the event, hence the delete.
    auto* removed = new TimesUpEvent(50);
    recorder.Schedule(removed, true);
    recorder.Remove(removed, true);
    delete removed;
    recorder.Schedule(new StopFreezeEvent(), true);
    ByteWriter block;
    recorder.WriteRecords(block);
    seeds.push_back({"records-forward", Seed(kRecords, block.Data())});
    // The same block as the seed before, with selector byte 10 instead of 2, so it is played
    // backwards.
    seeds.push_back({"records-backward", Seed(static_cast<Reader>(kRecords | 8), block.Data())});

    ByteWriter publication;
    // The count of events that follow; it must match the number of Write calls below.
    publication.u16(2);
    TimesUpEvent(0).Write(publication);
    VictoryTimerEvent(90).Write(publication);
    seeds.push_back({"publication", Seed(kPublication, publication.Data())});

    Arena& world = *session.arena;
    world.SetGameTime(7200);
    world.SetTimeCompression(300);
    ScheduleSample(world.Events(), true);
    ByteWriter record;
    world.Write(record);
    seeds.push_back({"world", Seed(kWorld, record.Data())});
    ByteWriter frame;
    world.WriteChangeFrame(frame);
    seeds.push_back({"world-frame", Seed(kFrame, frame.Data())});
    world.Events().Clear();
    world.SetGameTime(0);
    session.replayRecording = 0;

    // Events on the weapons in flight: their attacks, a seeker's switch, hits, a rebuilt weapon's hit,
    // area bursts, criticals and damage-model checks on each kind of unit.
    PrepareAnnexes();
    // Must come before the lookups below, which dereference what FindUnit returns for these ids.
    ResetWorld(world, true);
    GameEventManager weapons(nullptr, nullptr, false);
    for (std::uint16_t w : {kMissile, kTorpedo}) {
        weapons.Schedule(new WeaponAttackEvent(*FindUnit(w)), false);
        auto* retarget = new SetTargetEvent(w);
        retarget->SetTime(900);  // before the attacks
        weapons.Schedule(retarget, false);
    }
    // FillFrom goes first, so that the mode, target, flags and effectiveness set after it stand
    // over anything it took from the weapon. The time equals the clock that ResetWorld sets.
    auto detonation = [&weapons](const Weapon& w, std::uint8_t mode, std::uint16_t target, std::uint32_t flags) {
        auto* d = new WeaponDetonationEvent;
        d->FillFrom(w);
        d->mode = mode;
        d->targetId = target;
        d->flags = flags;
        d->effectiveness = 100;
        d->SetTime(1000);
        weapons.Schedule(d, false);
    };
    detonation(static_cast<Weapon&>(*FindUnit(kMissile)), WeaponDetonationEvent::kHit, kShip, 0);
    Weapon gone(id::kSsm, 99);  // in no world: its detonation rebuilds it
    gone.SetLocation(FindUnit(kPlane)->location);
    detonation(gone, WeaponDetonationEvent::kHit, kPlane, WeaponDetonationEvent::kFlagAware);
    // Each burst is centred on a unit of its own, the depth charge on the submarine and the
    // nuclear one on the airstrip, and names no target: 0 is passed in its place.
    for (auto [record, over] : {std::pair{id::kDepthCharge, kSub}, std::pair{id::kNuclearDepthBomb, kStrip}}) {
        Weapon burst(record, 98);
        burst.SetLocation(FindUnit(over)->location);
        detonation(burst, WeaponDetonationEvent::kArea, 0, 0);
    }
    // Four units with two events each, a critical and a damage-model check, make eight; with the
    // four events above for the weapons, the four detonations and the airstrip's extra critical
    // the list holds 17.
    for (std::uint16_t unit : {kShip, kSub, kPlane, kStrip}) {
        weapons.Schedule(new CriticalDamageEvent(unit, 2, 40, 32), false);
        weapons.Schedule(new DamageModelMessageEvent(unit, 0), false);
    }
    weapons.Schedule(new CriticalDamageEvent(kStrip, 100, 0, 8192), false);
    ByteWriter weaponList;
    weapons.Save(weaponList);
    seeds.push_back({"weapon-events", Seed(kList, weaponList.Data())});
    weapons.Clear();
    // The list is already saved as bytes, so the units it was made from can go.
    ResetWorld(world, false);
    return seeds;
}
