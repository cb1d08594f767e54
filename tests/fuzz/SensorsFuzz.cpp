// Sensor, comm and jamming records of unit records, their change records, and the sensor, comm and
// data-link events: byte 0 chooses the reader (low three bits: 0 sensor list, 1 comm list, 2 jamming
// list, 3 sensor change record, 4 comm change record, 5 jamming change record, 6 event of type 8, 22,
// 79, 5, 66, 68 or 83 through the factory), bits 3-4 the file version and bit 5 a replay stream; bit 7
// plays change records backwards. What reads is written, and must read back.
#include <algorithm>

#include "Event/CreateEvent.h"
#include "FuzzTarget.h"
#include "FuzzWorld.h"
#include "common/IDListOfFileMgr.h"
#include "sensors/SensorKinds.h"

namespace {
// Byte 0 first sets the version and replay flag of a shared session, then picks a branch. The list
// branches read a list and hand it to CheckListRoundTrip, while the change-record branches build a
// small list with the Sample helpers and play the input onto it. FuzzSeeds uses the same helpers,
// so the ids in a recorded change exist in the list it is played onto. Output is read back as
// kVersions[0], so that entry has to stay the version that Write produces.
const FormatVersion kVersions[] = {FormatVersion(3, 10, 0, 28), FormatVersion(3, 10, 0, 1), FormatVersion(3, 5, 13, 0),
                                   FormatVersion(3, 5, 14, 0)};
// The target's filter and the seed loop share this list, so a type added here is both accepted and
// seeded.
const std::uint8_t kEvents[] = {8, 22, 79, 5, 66, 68, 83};

// The first written form is the reference, so the input itself may differ from what Write makes of
// it. Read takes no version argument, so the session is switched to kVersions[0] with replay off
// before the copy is read. Bytes left over fail the check too.
template <class List>
void CheckListRoundTrip(List& list, const char* what)
{
    FuzzWorldSession(kVersions[0]).replayPlayback = 0;
    ByteWriter once;
    list.Write(once);
    List again;
    ByteReader back(once.Data());
    FuzzCheck(again.Read(back) && back.Left() == 0, what);
    ByteWriter twice;
    again.Write(twice);
    FuzzCheck(twice.Data() == once.Data(), what);
}

std::unique_ptr<Sensor> SampleSensor(std::uint32_t code, std::uint16_t id)
{
    auto s = CreateSensor(code);
    s->SetId(id);
    s->searchFrequency = code == 5 ? 0x2000000 : 0x30;
    s->maxRange = 20;
    s->maxTracks = 2;
    // Channel(0) is filled next, so the allocation has to come first.
    s->AllocateChannels();
    s->Channel(0).Insert(std::make_unique<DirectorAllocationTimer>(4, 10, 90));
    s->directing.Insert(std::make_unique<IDNumRec>(1, 4));
    s->directorsInUse = 1;
    return s;
}

std::unique_ptr<Comm> SampleComm(std::uint16_t id)
{
    auto c = std::make_unique<Comm>(id);
    c->commType = Comm::kRadio;
    c->range = 200;
    c->channels = 4;
    c->AddLink(9);
    return c;
}

std::unique_ptr<ECMRec> SampleJamming(std::uint16_t id)
{
    auto e = std::make_unique<ECMRec>(id);
    e->SetLevel(0x30, 400);
    return e;
}
}  // namespace

ORVANEL_FUZZ_TARGET(data, size)
{
    if (size == 0) return 0;
    const std::uint8_t selector = data[0];
    Session& session = FuzzWorldSession(kVersions[(selector >> 3) & 3]);
    session.replayPlayback = (selector & 0x20) ? 1 : 0;
    const bool forward = (selector & 0x80) == 0;
    ByteReader r(FuzzBytes(data + 1, size - 1));
    switch (selector & 7) {
    case 0: {
        IDListOfFileMgr<Sensor> list;
        if (list.Read(r)) CheckListRoundTrip(list, "a written sensor list reads back");
        break;
    }
    case 1: {
        IDListOfFileMgr<Comm> list;
        if (list.Read(r)) CheckListRoundTrip(list, "a written comm list reads back");
        break;
    }
    case 2: {
        IDListOfFileMgr<ECMRec> list;
        // StreamHasJammerId is asked before CheckListRoundTrip changes the session, so it is
        // answered under the input's version. When it is false, the list is read but not written
        // back.
        if (list.Read(r) && ECMRec::StreamHasJammerId()) CheckListRoundTrip(list, "a written jamming list reads back");
        break;
    }
    case 3: {
        IDListOfFileMgr<Sensor> list;
        list.Insert(SampleSensor(8, 1));
        list.Insert(SampleSensor(5, 2));
        // Tracking starts after the inserts, which makes the two sensors the starting state. Their
        // ids and codes match the tracked list in FuzzSeeds.
        list.ResetTracking(MemberChangeTracker::kReplayChannel);
        list.Playback(r, forward);
        break;
    }
    case 4: {
        IDListOfFileMgr<Comm> list;
        list.Insert(SampleComm(1));
        list.ResetTracking(MemberChangeTracker::kReplayChannel);
        list.Playback(r, forward);
        break;
    }
    case 5: {
        IDListOfFileMgr<ECMRec> list;
        list.Insert(SampleJamming(3));
        list.ResetTracking(MemberChangeTracker::kReplayChannel);
        list.Playback(r, forward);
        break;
    }
    // Low bits 7 land here as well as 6.
    default: {
        const std::uint8_t type = r.u8();
        if (std::find(std::begin(kEvents), std::end(kEvents), type) == std::end(kEvents)) break;
        auto e = CreateEvent(type);
        if (!e) break;
        e->Read(r, session.fileVersion);
        // The reader's state decides whether the event was whole; an input that ran short is not
        // written back.
        if (r.ok()) {
            ByteWriter once;
            e->Write(once);
            ByteReader back(once.Data());
            // Write puts the type byte first. It is taken off here, as r.u8() did for the input,
            // so that Read starts behind it.
            auto again = CreateEvent(back.u8());
            again->Read(back, kVersions[0]);
            FuzzCheck(back.ok() && back.Left() == 0, "a written event reads back");
        }
        break;
    }
    }
    session.replayPlayback = 0;
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    Session& session = FuzzWorldSession(kVersions[0]);
    session.state = Session::kStateLoaded;
    std::vector<FuzzSeed> seeds;

    IDListOfFileMgr<Sensor> sensors;
    std::uint16_t id = 0;
    // Ids count up from 1 in the order of the codes, so code 5 gets id 4 and code 16 gets id 10.
    for (std::uint32_t code : {1u, 2u, 3u, 5u, 6u, 7u, 8u, 9u, 15u, 16u}) sensors.Insert(SampleSensor(code, ++id));
    ByteWriter sensorList;
    sensors.Write(sensorList);
    seeds.push_back({"sensors", std::string(1, '\0') + sensorList.Data()});

    IDListOfFileMgr<Comm> comms;
    comms.Insert(SampleComm(1));
    comms.Insert(SampleComm(2));
    ByteWriter commList;
    comms.Write(commList);
    seeds.push_back({"comms", std::string(1, '\1') + commList.Data()});

    IDListOfFileMgr<ECMRec> jamming;
    jamming.Insert(SampleJamming(3));
    ByteWriter jamList;
    jamming.Write(jamList);
    seeds.push_back({"jamming", std::string(1, '\2') + jamList.Data()});

    IDListOfFileMgr<Sensor> tracked;
    tracked.Insert(SampleSensor(8, 1));
    tracked.Insert(SampleSensor(5, 2));
    tracked.ResetTracking(MemberChangeTracker::kReplayChannel);
    // Edits made after ResetTracking are what Record has to write: one field of each sensor and
    // one added directing record.
    tracked.Find(1)->state = sensor::kActive;
    tracked.Find(2)->maxRange = 9;
    tracked.Find(1)->directing.Insert(std::make_unique<IDNumRec>(2, 6));
    ByteWriter sensorChanges;
    tracked.Record(sensorChanges);
    seeds.push_back({"sensor-changes", std::string(1, '\3') + sensorChanges.Data()});
    // The bytes are those of the seed above; 0x83 is 3 with bit 7 set, so they are played
    // backwards.
    seeds.push_back({"sensor-changes-back", std::string(1, static_cast<char>(0x83)) + sensorChanges.Data()});

    IDListOfFileMgr<Comm> trackedComms;
    trackedComms.Insert(SampleComm(1));
    trackedComms.ResetTracking(MemberChangeTracker::kReplayChannel);
    trackedComms.Find(1)->AddLink(12);
    ByteWriter commChanges;
    trackedComms.Record(commChanges);
    seeds.push_back({"comm-changes", std::string(1, '\4') + commChanges.Data()});

    IDListOfFileMgr<ECMRec> trackedJamming;
    trackedJamming.Insert(SampleJamming(3));
    trackedJamming.ResetTracking(MemberChangeTracker::kReplayChannel);
    trackedJamming.Find(3)->SetLevel(0x300, 120);
    ByteWriter jamChanges;
    trackedJamming.Record(jamChanges);
    seeds.push_back({"jamming-changes", std::string(1, '\5') + jamChanges.Data()});

    for (std::uint8_t type : kEvents) {
        auto e = CreateEvent(type);
        e->SetTime(60);
        e->SetUnitId(4);
        ByteWriter w;
        e->Write(w);
        // Two bytes steer this seed: the 6 picks the event branch, then the type byte that Write
        // put first picks the event.
        seeds.push_back({"event-" + std::to_string(type), std::string(1, '\6') + w.Data()});
    }
    session.state = Session::kStateConstructed;
    return seeds;
}
