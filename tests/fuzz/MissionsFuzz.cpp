// A side's missions: the operations manager's block (current unit, cursor, next id and the mission
// list, every mission kind-coded with its member records, the zoned kinds with their zones, the ferry with its base, the intercept and the strike with their targets), a list change record played onto
// it, the dialogs' settings block and doctrine files. Byte 0 picks: 0 the block (write-read-write must give the
// same bytes), 1 / 2 the block then a change record forward / backward, 3 a settings block, 4 doctrine
// bytes, 5 one member record's change record, 6 an aircraft reference list (write-read-write equal)
// then its change record, 7 a readying event (14), 8 one strike record of a file before 2.1.6.0 (a single
// target id; read, then write-read-write equal at the current layout). Seeds hold missions as built and
// missions under way.
#include "FuzzTarget.h"
#include "FuzzWorld.h"
#include "MISSION/FerryMission.h"
#include "MISSION/FuncList.h"
#include "MISSION/InterceptMission.h"
#include "MISSION/MissionSettings.h"
#include "MISSION/OperationsManager.h"
#include "MISSION/ReadyAircraftEvent.h"
#include "MISSION/StrikeMission.h"
#include "MISSION/ZonedMission.h"
#include "scenario/Side.h"

namespace {

Session& Prepare()
{
    Session& s = FuzzWorldSession(ScenarioHeader::GameFormatVersion());
    s.state = Session::kStateLoaded;
    return s;
}

void ReadBlock(std::string_view bytes, int playback)
{
    ByteReader r(bytes);
    Side side(1, "Blue");
    if (!side.operations.Read(r)) return;
    ByteWriter once;
    if (side.operations.Write(once)) {
        Side again(1, "Blue");
        ByteReader back(once.Data());
        FuzzCheck(again.operations.Read(back) && back.Left() == 0, "written missions read back");
        ByteWriter twice;
        again.operations.Write(twice);
        FuzzCheck(twice.Data() == once.Data(), "missions read back write the same bytes");
    }
    if (playback == 0) return;
    side.BindTracker(1);
    side.operations.Playback(r, playback == 1);
    for (int i = 0; i < 4; ++i) side.operations.StepMissionPass2();
}

void ReadSettings(std::string_view bytes)
{
    MissionSettings s;
    ByteReader r(bytes);
    if (!s.Read(r)) return;
    ByteWriter w;
    s.Write(w);
    FuzzCheck(w.Data() == bytes.substr(0, MissionSettings::kRecordBytes), "settings write back");
}

void ReadDoctrine(std::string_view bytes)
{
    Doctrine d;
    if (!d.LoadBytes(bytes)) return;
    FuncList inputs;
    FuncList options;
    for (std::uint16_t i = 0; i < 8; ++i) {
        inputs.Set(i, i * 37);
        options.Set(i, i);
    }
    d.ChooseOption(inputs, options);
}

void PlayUnitRecord(std::string_view bytes)
{
    MissionUnitRec rec(1);
    rec.BindTracker(0);
    ByteReader r(bytes);
    rec.Playback(r, bytes.size() % 2 == 0);
}

void ReadReferences(std::string_view bytes)
{
    ByteReader r(bytes);
    PlaneRecRefList list;
    if (!list.Read(r)) return;
    ByteWriter once;
    if (!list.Write(once)) return;
    PlaneRecRefList again;
    ByteReader back(once.Data());
    FuzzCheck(again.Read(back) && back.Left() == 0, "written references read back");
    ByteWriter twice;
    again.Write(twice);
    FuzzCheck(twice.Data() == once.Data(), "references read back write the same bytes");
    list.ResetTracking(1);
    list.Playback(r, bytes.size() % 2 == 0);
}

void ReadReadying(std::string_view bytes)
{
    ByteReader r(bytes);
    ReadyAircraftEvent e;
    e.Read(r, ScenarioHeader::GameFormatVersion());
    if (!r.ok()) return;
    ByteWriter w;
    e.Write(w);
    std::unique_ptr<GameEvent> clone(e.Clone());
    ByteWriter again;
    clone->Write(again);
    FuzzCheck(again.Data() == w.Data(), "a readying event's clone writes the same bytes");
    e.HandleEvent();
}

/// The old layout's base record of a strike (before 2.1.0.0 the short one), its single id and current.
void ReadOldStrike(std::string_view bytes)
{
    FuzzWorldSession(FormatVersion(2, 0, 9, 0));
    ByteReader r(bytes);
    std::unique_ptr<MissionRec> m = IDListTraits<MissionRec>::ReadNew(r);
    Prepare();
    if (!m) return;
    ByteWriter once;
    IDListTraits<MissionRec>::WriteFull(*m, once);
    ByteReader back(once.Data());
    std::unique_ptr<MissionRec> again = IDListTraits<MissionRec>::ReadNew(back);
    FuzzCheck(again && back.Left() == 0, "an old strike written anew reads back");
    ByteWriter twice;
    IDListTraits<MissionRec>::WriteFull(*again, twice);
    FuzzCheck(twice.Data() == once.Data(), "an old strike read back writes the same bytes");
}

/// References of one host's entries, as a mission holds them.
void AddReferences(MissionRec& m)
{
    for (std::uint16_t i = 1; i <= 2; ++i) {
        auto ref = std::make_unique<PlaneRecRef>(i);
        ref->hostId = 10;
        ref->entryId = static_cast<std::uint16_t>(i + 3);
        ref->count = static_cast<std::uint8_t>(2 * i);
        ref->loadoutId = 1;
        ref->status = 0x10F;
        ref->missionId = m.Id();
        m.aircraft.Insert(std::move(ref));
    }
}

constexpr std::uint16_t kFerryId = 40, kInterceptId = 41, kStrikeId = 42;

/// A manager with a mission of every registered kind, members and strings, as a game writes it.
void BuildManager(Side& side)
{
    OperationsManager& ops = side.operations;
    auto m = std::make_unique<PlottedMissionRec>("Screen", &side);
    m->description = "Screen ahead";
    m->startWindow_s = 600;
    m->plan[0] = 300;
    const std::uint16_t id = ops.RegisterMission(std::move(m));
    ops.AssignUnit(10, id);
    ops.AssignUnit(11, OperationsManager::kNoMission);
    ops.AssignUnit(12, OperationsManager::kPlotted);
    ops.FindUnitRec(10)->task = 5;
    ops.FindMission(id)->networks.Insert(std::make_unique<IDRec>(4));
    AddReferences(*ops.FindMission(id));
    // The zoned kinds (patrol, transit, ground recon, recon), their boxes and lists as read back.
    for (const std::uint16_t code : {3, 4, 5, 7}) {
        const std::uint16_t zoned = ops.CreateZonedMission("Zone", {7, 9, 8}, code);
        if (auto* z = dynamic_cast<ZonedMission*>(ops.FindMission(zoned))) z->zoneBox = Q7Rect(40000, 8000, 30000, 16000);
        if (auto* g = dynamic_cast<GroundReconRec*>(ops.FindMission(zoned))) g->unvisitedPoints.Erase(g->unvisitedPoints.First());
    }
    // A ferry to a base this side cannot see: inserted as a file holds it, past the validity test.
    auto ferry = std::make_unique<FerryMissionRec>(std::uint16_t{8}, &side);
    ferry->SetId(kFerryId);
    ferry->name = "Ferry";
    ferry->createCode = 13;
    ferry->targetBaseId.SetRaw(10);
    AddReferences(*ferry);
    ops.Missions().Insert(std::move(ferry));
    std::vector<std::uint16_t> targets{30, 31};
    auto intercept = std::make_unique<InterceptMissionRec>("Intercept", &targets, &side);
    intercept->SetId(kInterceptId);
    ops.Missions().Insert(std::move(intercept));
    auto strike = std::make_unique<StrikeMissionRec>(std::uint16_t{11}, "Strike", &side, std::vector<std::uint16_t>{30, 31});
    strike->SetId(kStrikeId);
    strike->currentTarget.SetRaw(30);
    strike->flags.SetBits(StrikeMissionRec::kStriking);
    AddReferences(*strike);
    ops.Missions().Insert(std::move(strike));
    ops.RestoreCurrentUnit(10);
}

/// Missions under way, as a game saves them in the middle of its side pass: a patrol whose members work
/// on a contact and evade a torpedo, a mission waiting for its start, a boat charging in the standing
/// mission; the pass cursor past the first mission, the patrol holding its network for the next step.
void BuildRunningManager(Side& side)
{
    OperationsManager& ops = side.operations;
    const std::uint16_t patrol = ops.CreateZonedMission("Picket", {7, 9, 8}, 3);
    auto waiting = std::make_unique<PlottedMissionRec>("Later", &side);
    waiting->startWindow_s = 900;
    const std::uint16_t later = ops.RegisterMission(std::move(waiting));
    ops.AssignUnit(20, patrol);
    ops.AssignUnit(21, patrol);
    ops.AssignUnit(22, later);
    ops.AssignUnit(23, OperationsManager::kNoMission);
    MissionRec& p = *ops.FindMission(patrol);
    p.flags.SetBits(MissionRec::kActive | MissionRec::kWeaponsFree);
    p.FindUnitRec(20)->SetTask(2, 70, 0x1);
    p.FindUnitRec(20)->flags = MissionUnitRec::kEmissionsApplied;
    p.FindUnitRec(21)->SetTask(19, 71, 0x800);
    p.networks.Insert(std::make_unique<IDRec>(4));
    p.currentNetwork = 4;
    ops.FindMission(later)->flags.SetBits(MissionRec::kWaitingStart);
    ops.FindMission(OperationsManager::kNoMission)->FindUnitRec(23)->SetTask(MissionUnitRec::kTaskRecharging, 50, 0);
    ops.CollectNetworksStep();  // the pass moves past NoMission
    ops.RestoreCurrentUnit(20);
}

}  // namespace

ORVANEL_FUZZ_TARGET(data, size)
{
    if (size == 0) return 0;
    Prepare();
    const std::string_view bytes = FuzzBytes(data + 1, size - 1);
    switch (data[0] % 9) {
    case 0: ReadBlock(bytes, 0); break;
    case 1: ReadBlock(bytes, 1); break;
    case 2: ReadBlock(bytes, 2); break;
    case 3: ReadSettings(bytes); break;
    case 4: ReadDoctrine(bytes); break;
    case 5: PlayUnitRecord(bytes); break;
    case 6: ReadReferences(bytes); break;
    case 7: ReadReadying(bytes); break;
    default: ReadOldStrike(bytes); break;
    }
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    Prepare();
    std::vector<FuzzSeed> seeds;
    Side side(1, "Blue");
    BuildManager(side);
    ByteWriter block;
    side.operations.Write(block);
    seeds.push_back({"missions_block", std::string(1, '\0') + block.Data()});

    side.BindTracker(1);
    ByteWriter first;
    side.operations.Record(first);  // the missions are new once
    OperationsManager& ops = side.operations;
    ops.Missions().Erase(ops.FindMission(3));
    ops.RegisterMission(std::make_unique<NoMissionRec>("Later", &side));
    ops.FindMission(1)->flags.SetBits(MissionRec::kLaunchHold);
    ops.FindMission(1)->FindUnitRec(11)->task = 9;
    ops.RestoreCurrentUnit(12);
    if (auto* ferry = dynamic_cast<FerryMissionRec*>(ops.FindMission(kFerryId))) ferry->targetBaseId = 12;
    if (auto* intercept = dynamic_cast<InterceptMissionRec*>(ops.FindMission(kInterceptId)))
        intercept->targets.Erase(intercept->targets.First());
    if (auto* strike = dynamic_cast<StrikeMissionRec*>(ops.FindMission(kStrikeId))) {
        strike->targets.Erase(strike->targets.First());
        strike->currentTarget = 31;
    }
    ByteWriter frame;
    ops.Record(frame);
    seeds.push_back({"missions_forward", std::string(1, '\1') + block.Data() + frame.Data()});
    seeds.push_back({"missions_backward", std::string(1, '\2') + block.Data() + frame.Data()});

    // Missions under way, and the frame in which the waiting one starts, the evasion ends and the boat
    // stops charging.
    Side running(2, "Red");
    BuildRunningManager(running);
    ByteWriter runningBlock;
    running.operations.Write(runningBlock);
    seeds.push_back({"missions_running", std::string(1, '\0') + runningBlock.Data()});
    running.BindTracker(1);
    ByteWriter firstRunning;
    running.operations.Record(firstRunning);
    for (MissionRec* m = running.operations.Missions().First(); m; m = MissionRecList::Next(m)) {
        if (m->IsWaiting()) m->flags.ClearBits(~MissionRec::kWaitingStart);
        if (MissionUnitRec* r = m->FindUnitRec(21)) r->SetTask(3, 71, 0x800);
        if (MissionUnitRec* r = m->FindUnitRec(23)) r->SetTask(MissionUnitRec::kTaskJoin, 0, 0);
    }
    ByteWriter runningFrame;
    running.operations.Record(runningFrame);
    seeds.push_back({"missions_running_forward", std::string(1, '\1') + runningBlock.Data() + runningFrame.Data()});
    seeds.push_back({"missions_running_backward", std::string(1, '\2') + runningBlock.Data() + runningFrame.Data()});

    MissionSettings s;
    s.flags = 0x80002404;
    s.startWindow_s = 600;
    ByteWriter settings;
    s.Write(settings);
    seeds.push_back({"missions_settings", std::string(1, '\3') + settings.Data()});

    ByteWriter dtr;
    dtr.u16(2);
    dtr.u16(1);
    for (const int y0 : {10, 20, 30}) {
        dtr.u8(0);
        dtr.u8(0);
        dtr.i8(2);
        dtr.i8(5);
        dtr.i8(static_cast<std::int8_t>(y0));
        for (const int d : {10, 5, 20, -3}) dtr.i8(static_cast<std::int8_t>(d));
    }
    seeds.push_back({"missions_doctrine", std::string(1, '\4') + dtr.Data()});

    MissionUnitRec rec(1);
    rec.BindTracker(1);
    rec.task = 4;
    rec.taskData = 0x8000;
    rec.flags = 1;
    ByteWriter change;
    rec.Record(change);
    seeds.push_back({"missions_unit_change", std::string(1, '\5') + change.Data()});

    Side other(2, "Red");
    auto holder = std::make_unique<NoMissionRec>("Air", &other);
    holder->SetId(5);
    AddReferences(*holder);
    ByteWriter refs;
    holder->aircraft.Write(refs);
    holder->aircraft.ResetTracking(1);
    for (PlaneRecRef* p = holder->aircraft.First(); p; p = PlaneRecRefList::Next(p)) p->ClearNewFlags(1);
    holder->aircraft.First()->status = 0x20;
    holder->aircraft.Erase(holder->aircraft.Last());
    ByteWriter refChanges;
    holder->aircraft.Record(refChanges);
    seeds.push_back({"missions_references", std::string(1, '\6') + refs.Data() + refChanges.Data()});

    ReadyAircraftEvent ready(4, 2, 10, 30);
    ready.phase = 1;
    ready.SetTime(4000);
    ByteWriter event;
    ready.Write(event);
    seeds.push_back({"missions_readying", std::string(1, '\7') + event.Data().substr(1)});

    // A strike of a 2.0.9.0 file: the short base record, one target id and the current target.
    ByteWriter old;
    old.u16(6);   // kind
    old.u16(7);   // id
    old.u16(11);  // ship strike
    old.u16(0x3);
    old.u16(25);
    old.u8(0);
    for (int i = 0; i < 4; ++i) old.u16(0);
    for (int i = 0; i < 4; ++i) old.u16(0);  // network, units, aircraft, networks
    old.u32(0x1);
    old.u8(4);
    old.bytes("Old", 4);
    old.u8(0);
    old.u16(55);
    old.u16(55);
    seeds.push_back({"missions_old_strike", std::string(1, '\10') + old.Data()});
    return seeds;
}
