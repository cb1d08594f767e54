// Route planning's readers. Byte 0 bits 0-1 pick the reader: the saved game's navigator block (read,
// written, read again with the same bytes, then planned for a few passes), an event list of the path,
// order and mission events (read, written and read back with the same bytes), or such a list handled
// in a world with units 1 and 2. Bits 4-5 pick the file version.
#include "FuzzTarget.h"
#include "FuzzWorld.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/MissionEvents.h"
#include "MISSION/TankerEvent.h"
#include "navigation/Navigator.h"
#include "navigation/PathOrderEvents.h"
#include "navigation/PathRequestEvents.h"
#include "support/TestUnit.h"

namespace {

// The first byte is split into a reader and a file version, and the rest goes through one
// ByteReader. A refused read breaks out of the switch instead of returning, so the clean-up after
// it still runs. Whatever version the input was read as, the navigator and event-list cases read
// their own output back as 3.10.0.28. The seeds are built with the same writers, so they start as
// input the readers are meant to take.
enum Reader : char { kNavigator, kEvents, kHandled, kReaders };

FormatVersion Version(std::uint8_t selector)
{
    switch ((selector >> 4) & 3) {
    case 0: return FormatVersion(3, 10, 0, 28);
    case 1: return FormatVersion(3, 7, 2, 0);
    case 2: return FormatVersion(3, 7, 1, 0);
    default: return FormatVersion();
    }
}

std::string Seed(Reader reader, const std::string& bytes) { return std::string(1, reader) + bytes; }

void AddUnits(Arena& world)
{
    // A unit already in the world is kept, so an id is not inserted twice.
    for (std::uint16_t id : {1, 2})
        if (!world.Units().Find(id)) world.Units().Insert(std::make_unique<testunit::TestUnit>('S', id));
}

// The point is allocated here and returned as a raw pointer, so the caller has to hand it on to an
// owner.
PathPoint* Point(std::int32_t lat, std::int32_t lon, GameEvent* order)
{
    auto* p = new PathPoint;
    p->SetLocation(LatLonPoint(lat, lon));
    p->AddEvent(order);
    return p;
}

}  // namespace

ORVANEL_FUZZ_TARGET(data, size)
{
    // Without a first byte there is no selector, and size - 1 would wrap round to a huge length.
    if (size == 0) return 0;
    const std::uint8_t selector = data[0];
    const FormatVersion version = Version(selector);
    Session& session = FuzzWorldSession(version);
    Arena& world = *session.arena;
    ByteReader r(FuzzBytes(data + 1, size - 1));
    // Two bits give four values for three readers: 3 % 3 is 0, so selector 3 runs the navigator as
    // well.
    switch ((selector & 3) % kReaders) {
    case kNavigator: {
        Navigator n;
        if (!n.Read(r, version)) break;
        ByteWriter once;
        n.Write(once);
        Navigator again;
        ByteReader back(once.Data());
        FuzzCheck(again.Read(back, FormatVersion(3, 10, 0, 28)), "a written navigator block reads again");
        ByteWriter twice;
        again.Write(twice);
        FuzzCheck(twice.Data() == once.Data(), "a navigator block read back writes the same bytes");
        // Planning ends early once Step returns true; the limit of 64 keeps a long queue from
        // holding up the run.
        for (int i = 0; i < 64 && !n.Step(); ++i) {
        }
        break;
    }
    case kEvents: {
        ListOf<GameEvent> list;
        if (!ReadEventList(r, list, version, false)) break;
        ByteWriter once;
        WriteEventList(list, once);
        ListOf<GameEvent> back;
        ByteReader again(once.Data());
        FuzzCheck(ReadEventList(again, back, FormatVersion(3, 10, 0, 28), false), "a written event list reads again");
        break;
    }
    default: {
        AddUnits(world);
        ListOf<GameEvent> list;
        if (!ReadEventList(r, list, version, false)) break;
        // Each event leaves the list before it is scheduled, so the list no longer holds it and
        // First moves on until it returns null.
        while (GameEvent* e = list.First()) {
            list.Remove(e);
            ScheduleEvent(e);
        }
        // The navigator gets one step after each ProcessNext that returns false, so path requests
        // raised by events can be worked on between them. A true result ends the loop before its
        // step.
        for (int i = 0; i < 64 && !world.Events().ProcessNext(world.GameTime()); ++i) session.navigator->Step();
        break;
    }
    }
    world.Events().Clear();
    session.navigator->Queue().RemoveAll();
    // The lookup is repeated because handled events may have changed the unit list, and the other
    // readers do not add these units.
    for (std::uint16_t id : {1, 2})
        if (Unit* u = world.Units().Find(id)) u->ClearPath();
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    Session& session = FuzzWorldSession(FormatVersion(3, 10, 0, 28));
    std::vector<FuzzSeed> seeds;
    Navigator n;
    for (std::uint16_t unit : {1, 2}) {
        auto* p = new Nav_Path;
        p->unitId.SetRaw(unit);
        p->movementType = 2;
        p->threatMask.SetRaw(0xF0000FFF);
        // Unit 1 gets latitudes of 10, 11 and 12 times 245760 at longitude 3 times 245760; unit 2
        // gets the same latitudes at 4 times.
        for (int i = 0; i < 3; ++i) p->waypoints.Append(new WayPoint(LatLonPoint(245760 * (10 + i), 245760 * (2 + unit))));
        n.Queue().Append(p);
    }
    ByteWriter block;
    n.Write(block);
    seeds.push_back({"navigator", Seed(kNavigator, block.Data())});

    ListOf<GameEvent> list;
    list.Append(new RequestNavigationEvent(LatLonPoint(245760 * 10, 245760 * 2), LatLonPoint(245760 * 11, 245760 * 3), 1, 2, 0));
    auto* returned = new Nav_Path;
    returned->unitId.SetRaw(2);
    returned->mode = Nav_Path::kFoundFirst;
    for (int i = 0; i < 3; ++i) returned->waypoints.Append(new WayPoint(LatLonPoint(245760 * i, 245760 * i)));
    list.Append(new ReturnPathEvent(2, returned));
    PathPoint* first = Point(245760 * 10, 245760 * 2, new SetSpeedEvent(1, 12));
    // Two points are chained, each with its own order, so that one event carries a path longer
    // than a single point.
    LinkedList<PathPoint>::AppendChain(Point(245760 * 11, 245760 * 3, new SetAltEvent(1, 300)), first);
    list.Append(new ProcessUnitPathEvent(1, first));
    list.Append(new OSMEvent(1, 30));
    auto* step = new MissionManeuverEvent(2);
    step->SetNoRoute(1);
    list.Append(step);
    list.Append(new MissionActionEvent(1, 3, 1, 60));
    list.Append(new TankerEvent(100, 1, 2));
    ByteWriter events;
    WriteEventList(list, events);
    seeds.push_back({"path-events", Seed(kEvents, events.Data())});
    // The bytes equal those of the seed before except for the first, 2 instead of 1, which has the
    // events carried out as well.
    seeds.push_back({"path-events-handled", Seed(kHandled, events.Data())});
    session.arena->Events().Clear();
    return seeds;
}
