// Formations: byte 0 chooses the reader, byte 1 bit 0 plays change records backwards and bit 1 reads
// as a file older than 2.1.0.0 (station records without events). 0: a station list (kind byte and
// record each), written and read back, then its change record. 1: a formation record (member count
// and stations), written and read back. 2: an event list (station, keep-station and axis-evaluation
// events among them), written and read back. 3: a group record, then its change record.
#include "Arena/Entities/Group.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Formation/Formation.h"
#include "Arena/Formation/GroupAxisEvalEvent.h"
#include "Arena/Formation/StationEvents.h"
#include "Arena/Formation/StationKinds.h"
#include "FuzzTarget.h"
#include "FuzzUnits.h"
#include "FuzzWorld.h"
#include "navigation/PathOrderEvents.h"
#include "support/TestUnit.h"

namespace {

FormatVersion Version(bool old) { return old ? FormatVersion(2, 0, 2, 0) : testunit::CurrentFileVersion(); }

void Prepare(bool old)
{
    static const bool registered = [] {
        FuzzWorldSession();
        testunit::RegisterTestUnits();
        return true;
    }();
    (void)registered;
    FuzzWorldSession(Version(old));
}

std::string EventBytes(ListOf<GameEvent>& events)
{
    ByteWriter w;
    WriteEventList(events, w);
    return w.Data();
}

/// Stations of several kinds, one with orders.
void FillStations(Station& s)
{
    s.SetStation(StationRecord::kPlain, 3, 6 * kUnitsPerDegree, -6 * kUnitsPerDegree, 409, 1);
    s.SetStation(StationRecord::kSprintDrift, 4, 30 * kUnitsPerDegree, 330 * kUnitsPerDegree, 32768, 12288);
    s.SetStation(StationRecord::kCap, 7, 20 * kUnitsPerDegree, 0, 122880, 81920)->axisIndex = 2;
    StationRecord* r = s.SetStation(StationRecord::kRandom, 9, 90 * kUnitsPerDegree, 45 * kUnitsPerDegree, 20480, 4096);
    r->events.Append(new SetSpeedEvent(9, 12));
    r->events.Append(new KeepStationEvent(9, 30));
}

}  // namespace

ORVANEL_FUZZ_TARGET(data, size)
{
    if (size < 2) return 0;
    const bool forward = (data[1] & 1) == 0;
    const bool old = (data[1] & 2) != 0;
    Prepare(old);
    ByteReader r(FuzzBytes(data + 2, size - 2));
    switch (data[0] % 4) {
    case 0: {
        Station stations;
        if (!stations.Read(r)) return 0;
        const std::string once = RecordBytes(stations);
        Station again;
        ByteReader back(once);
        // Records always carry their orders when written; older files are read without them.
        FuzzCheck(old || (again.Read(back) && back.Left() == 0), "a written station list reads back");
        if (r.Left() == 0) return 0;
        stations.ResetTracking(0);
        stations.Playback(r, forward);
        break;
    }
    case 1: {
        Formation formation;
        if (!formation.Read(r)) return 0;
        const std::string once = RecordBytes(formation);
        Formation again;
        ByteReader back(once);
        FuzzCheck(old || (again.Read(back) && back.Left() == 0), "a written formation reads back");
        // Every word marked for the clients: the member count and both station lists whole.
        MemberChangeTracker parent;
        parent.Reset(1);
        formation.SetChangeTracking(&parent, 2, 0);
        formation.memberCount = static_cast<std::uint16_t>(formation.memberCount + 1);
        for (StationRecord* s = formation.stations.First(); s; s = IDListOf<StationRecord>::Next(s)) s->state = 'X';
        ByteWriter delta;
        FuzzCheck(formation.WriteClientChanges(delta, 2), "a formation's client delta fits its counts");
        FuzzCheck(!formation.IsChanged(2), "a formation's client delta leaves no mark");
        break;
    }
    case 2: {
        ListOf<GameEvent> events;
        if (!ReadEventList(r, events)) return 0;
        const std::string once = EventBytes(events);
        ListOf<GameEvent> again;
        ByteReader back(once);
        // Events are written in the present form, whatever the version they were read as.
        FuzzCheck(old || (ReadEventList(back, again) && back.Left() == 0), "a written event list reads back");
        break;
    }
    default: {
        auto unit = IDListTraits<Unit>::ReadNew(r);
        if (!unit) return 0;
        PlayRemainingChanges(*unit, r, forward);
        CheckClientDelta(*unit, &unit->changeTracker);
        break;
    }
    }
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    Prepare(false);
    std::vector<FuzzSeed> seeds;
    Station stations;
    FillStations(stations);
    const std::string list = RecordBytes(stations);
    stations.ResetTracking(1);
    stations.Find(3)->state = StationRecord::kProceeding;
    stations.Erase(stations.Find(4));
    stations.SetStation(StationRecord::kFixed, 5, 2 * kUnitsPerDegree, 0, 10, 0);
    ByteWriter changes;
    stations.Record(changes);
    seeds.push_back({"stations", std::string("\0\0", 2) + list + changes.Data()});
    seeds.push_back({"stations-backward", std::string("\0\1", 2) + list + changes.Data()});

    Formation formation;
    FillStations(formation.stations);
    formation.memberCount = 4;
    seeds.push_back({"formation", std::string("\1\0", 2) + RecordBytes(formation)});

    ListOf<GameEvent> events;
    events.Append(new StationEvent(40, 3, 77));
    events.Append(new KeepStationEvent(3, 300));
    events.Append(new GroupAxisEvalEvent(40, 900));
    seeds.push_back({"events", std::string("\2\0", 2) + EventBytes(events)});
    events.RemoveAll();

    Group group;
    group.SetId(40);
    FillStations(group.formation.stations);
    group.airStations.Append(StationRecord::Create(StationRecord::kAew));
    const std::string g = RecordBytes(group);
    group.BindTracker(1);
    group.formation.stations.Find(9)->phase = 2;
    group.axes[1].bearing = 90 * kUnitsPerDegree;
    ByteWriter frame;
    group.RecordChanges(frame);
    seeds.push_back({"group-changes", std::string("\3\0", 2) + g + frame.Data()});

    Prepare(true);
    Station oldStations;
    FillStations(oldStations);
    seeds.push_back({"stations-before-2.1", std::string("\0\2", 2) + RecordBytes(oldStations)});
    return seeds;
}
