// Group records: byte 0 chooses the reader. 0: a unit record by type letter (groups 'G', air groups
// 'A', bases 'B', facilities 'F' and sonobuoy lines 'L' among them), then while bytes are left a change record played onto it (byte 1 bit 0 plays
// backwards, bit 1 reads the record as a 3.7.1.0 file holds it); a group read in the current form is
// written and must read back. 1: a member-record list, then its change record. 2: a station list as
// groups store their air stations. 3: an event list (new-unit, axis-evaluation and launch events among
// them).
#include "Arena/Entities/AirGroup.h"
#include "Arena/Entities/AssetRec.h"
#include "Arena/Entities/Base.h"
#include "Arena/Entities/Facility.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Formation/GroupAxisEvalEvent.h"
#include "Event/NewUnitEvent.h"
#include "MISSION/LaunchAircraftEvent.h"
#include "FuzzTarget.h"
#include "FuzzUnits.h"
#include "FuzzWorld.h"
#include "common/LinkedList.h"
#include "support/AnnexTestData.h"
#include "sensors/SonobuoyLine.h"
#include "support/TestUnit.h"

namespace {

// Runs arbitrary bytes through the readers of units, member lists, station lists and event lists,
// and checks that accepted current-form records survive a write and a second read. Each input has
// two header bytes, the reader and the flags, and one ByteReader walks the rest, so a change
// record has to follow directly on the record it applies to. Prepare comes before any reading or
// building, because the session's file version, the annexes and the unit classes have to be in
// place first. The seeds are made by writing filled objects, then binding a tracker, editing the
// same objects and recording the edits.
void Prepare(const FormatVersion& version = testunit::CurrentFileVersion())
{
    // The static initialiser runs its body once per process, so the annexes are filled and the
    // classes registered a single time however many inputs follow.
    static const bool registered = [] {
        FuzzWorldSession();
        annexdata::FillFixtureAnnexes();
        testunit::RegisterTestUnits();
        RegisterUnitClass('F', [] { return std::make_unique<Facility>(); });
        return true;
    }();
    (void)registered;
    FuzzWorldSession(version);
}

/// A group with members, axes, stations and an air station, as a saved game holds it.
std::unique_ptr<Group> Filled(std::unique_ptr<Group> g)
{
    // The guide is 3, one of the two member ids inserted below. The change seed later erases
    // member 4, so the guide still names a member.
    g->SetId(40);
    g->guide = 3;
    for (std::uint16_t id : {3, 4}) {
        auto a = std::make_unique<AssetRec>(id);
        a->airThreat = 2;
        a->weaponCount = 8;
        a->sonarDepth = 30;
        g->members.Insert(std::move(a));
        g->formation.Add(id, nullptr, 'S');
    }
    g->axes[1].bearing = 245760 * 45;
    g->axes[2].mode = Axis::kModeTracking;
    auto air = StationRecord::Create(StationRecord::kCap);
    air->SetId(7);
    g->airStations.Append(std::move(air));
    g->relayoutTime = 600;
    return g;
}

}  // namespace

ORVANEL_FUZZ_TARGET(data, size)
{
    // Both header bytes are read below, so a shorter input is dropped. Two bytes alone pass and
    // give the reader an empty payload.
    if (size < 2) return 0;
    const bool oldForm = (data[1] & 2) != 0;
    Prepare(oldForm ? FormatVersion(3, 7, 1, 0) : testunit::CurrentFileVersion());
    ByteReader r(FuzzBytes(data + 2, size - 2));
    // A clear bit 0 means forward: byte 1 values 0 and 2 play forward, 1 and 3 backward, with 2
    // and 3 also choosing the old form.
    const bool forward = (data[1] & 1) == 0;
    // The modulo gives every byte value a reader: 4 picks the unit record again and 7 the event
    // list.
    switch (data[0] % 4) {
    case 0: {
        auto unit = IDListTraits<Unit>::ReadNew(r);
        if (!unit) return 0;
        // The check is limited to the current form and to groups, facilities and sonobuoy lines.
        // Other unit types are still read and played, but not compared.
        if (!oldForm && (unit->GroupType() || unit->TypeLetter() == 'F' || unit->TypeLetter() == 'L'))
            CheckUnitReadsBack(*unit, "a written group reads back");
        // Uses the same reader, now standing just past the unit's bytes, so what remains is taken
        // as change records.
        PlayRemainingChanges(*unit, r, forward);
        CheckClientDelta(*unit, &unit->changeTracker);
        break;
    }
    case 1: {
        IDListOfFileMgr<AssetRec> list;
        if (!list.Read(r)) return 0;
        // Tracking is reset on the list just read and before the playback, which works on tracked
        // records.
        list.ResetTracking(0);
        list.Playback(r, forward);
        for (AssetRec* a = list.First(); a; a = IDListOf<AssetRec>::Next(a)) CheckClientDelta(*a);
        break;
    }
    case 2: {
        Station stations;
        if (!stations.Read(r)) return 0;
        ByteWriter w;
        stations.Write(w);
        Station again;
        ByteReader back(w.Data());
        // Requiring nothing left over catches a writer that puts out more bytes than the reader
        // takes, even when the read itself succeeds.
        FuzzCheck(again.Read(back) && back.Left() == 0, "a written station list reads back");
        for (StationRecord* s = stations.First(); s; s = IDListOf<StationRecord>::Next(s)) CheckClientDelta(*s);
        break;
    }
    default: {
        ListOf<GameEvent> events;
        ReadEventList(r, events);
        events.RemoveAll();
        break;
    }
    }
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    // Without an argument this selects the current file version, so the seeds are written in the
    // current form.
    Prepare();
    std::vector<FuzzSeed> seeds;
    auto group = Filled(std::make_unique<Group>());
    // Taken before the tracker is bound and the group edited, since the change seeds further down
    // need the state the changes start from.
    const std::string g = RecordBytes(*group);
    // The length is given because a plain literal would end at its first zero byte and the header
    // would be lost.
    seeds.push_back({"group", std::string("\0\0", 2) + g});
    auto air = Filled(std::make_unique<AirGroup>());
    seeds.push_back({"air-group", std::string("\0\0", 2) + RecordBytes(*air)});
    auto base = Filled(std::make_unique<Base>());
    seeds.push_back({"base", std::string("\0\0", 2) + RecordBytes(*base)});
    Facility airfield(annexdata::id::kAirfield);
    airfield.SetId(12);
    auto parked = std::make_unique<PlaneRec>(1);
    parked->classId = annexdata::id::kFighter;
    parked->count = 3;
    parked->spaceEach = 2;
    airfield.aircraft.Insert(std::move(parked));
    const std::string field = RecordBytes(airfield);
    seeds.push_back({"facility", std::string("\0\0", 2) + field});
    seeds.push_back({"facility-old-form", std::string("\0\2", 2) + field});
    // The same facility holding an external model's block: no plug-in answers, the class's model is taken.
    seeds.push_back({"facility-external-model", std::string("\0\0", 2) + WithExternalDamageModel(airfield, field)});
    // Binding the tracker comes before the edits, so that RecordChanges has these to report and
    // not the whole facility.
    airfield.BindTracker(1);
    airfield.freeSpace = 3;
    airfield.targetType = 0x40;
    airfield.airFacilities.Erase(airfield.airFacilities.First());
    ByteWriter facilityFrame;
    airfield.RecordChanges(facilityFrame);
    seeds.push_back({"facility-changes", std::string("\0\1", 2) + field + facilityFrame.Data()});

    // A line of two buoys, then a third joining as a change record.
    SonobuoyLine line(30);
    line.SetLocation(LatLonPoint(1000, 2000));
    for (std::uint16_t id : {31, 32}) line.buoys.Insert(std::make_unique<IDRec>(id));
    line.firstLat = 1000;
    line.firstLon = 2000;
    line.lastLat = 1000;
    line.lastLon = 6096;
    line.lineBearing = 245760u * 90;
    line.lineLength = 4096u;
    // Fills the rectangle with 1000, 2000, 3000 and 4000; the change below moves only the last
    // value, to 9000.
    for (int i = 0; i < 4; ++i) line.searchRect[static_cast<std::size_t>(i)] = 1000 * (i + 1);
    const std::string lineRecord = RecordBytes(line);
    seeds.push_back({"sonobuoy-line", std::string("\0\0", 2) + lineRecord});
    line.BindTracker(1);
    line.buoys.Insert(std::make_unique<IDRec>(33));
    // The numbers stay consistent: the line ran from 2000 to 6096, a length of 4096, and now runs
    // to 10192, a length of 8192.
    line.lastLon = 10192;
    line.lineLength = 8192u;
    line.searchRect[3] = 9000;
    ByteWriter lineFrame;
    line.RecordChanges(lineFrame);
    seeds.push_back({"sonobuoy-line-changes-forward", std::string("\0\0", 2) + lineRecord + lineFrame.Data()});
    seeds.push_back({"sonobuoy-line-changes-backward", std::string("\0\1", 2) + lineRecord + lineFrame.Data()});

    group->BindTracker(1);
    group->axes[2].bearing = 245760 * 10;
    group->speedReduction = 4;
    // Erasing 4 and inserting 9 puts a removal and an addition into one frame, leaving members 3
    // and 9.
    group->members.Erase(group->members.Find(4));
    auto more = std::make_unique<AssetRec>(9);
    group->members.Insert(std::move(more));
    ByteWriter frame;
    group->RecordChanges(frame);
    seeds.push_back({"group-changes-forward", std::string("\0\0", 2) + g + frame.Data()});
    seeds.push_back({"group-changes-backward", std::string("\0\1", 2) + g + frame.Data()});

    ByteWriter assets;
    // Written after the edits, so this seed holds members 3 and 9, with no change record behind
    // the list.
    group->members.Write(assets);
    seeds.push_back({"asset-list", std::string("\1\0", 2) + assets.Data()});
    ByteWriter stations;
    group->airStations.Write(stations);
    seeds.push_back({"air-stations", std::string("\2\0", 2) + stations.Data()});

    ListOf<GameEvent> events;
    auto* point = new PathPoint;
    point->SetLocation(LatLonPoint(1000, 2000));
    events.Append(new NewUnitEvent("Grp.", 'G', 1, 0, 0, point, 3, 4, 0, 0));
    events.Append(new GroupAxisEvalEvent(40, 900));
    auto* launch = new LaunchAircraftEvent(12, 1);
    launch->ids = {3, 4};
    // Matches the two ids set on the line above.
    launch->groupSize = 2;
    auto* leg = new PathPoint;
    leg->SetLocation(LatLonPoint(3000, 4000));
    launch->path.Append(leg);
    events.Append(launch);
    ByteWriter list;
    WriteEventList(events, list);
    // The events are emptied only after WriteEventList has put their bytes into the writer.
    events.RemoveAll();
    seeds.push_back({"new-unit-events", std::string("\3\0", 2) + list.Data()});
    return seeds;
}
