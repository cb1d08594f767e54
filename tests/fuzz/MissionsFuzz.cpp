// A side's missions: the operations manager's block (current unit, cursor, next id and the mission
// list, every mission kind-coded with its member records), a list change record played onto it, the
// dialogs' settings block and doctrine files. Byte 0 picks: 0 the block (write-read-write must give the
// same bytes), 1 / 2 the block then a change record forward / backward, 3 a settings block, 4 doctrine
// bytes, 5 one member record's change record.
#include "FuzzTarget.h"
#include "FuzzWorld.h"
#include "MISSION/FuncList.h"
#include "MISSION/MissionSettings.h"
#include "MISSION/OperationsManager.h"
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
    ops.SetCurrentUnit(10);
}

}  // namespace

ORVANEL_FUZZ_TARGET(data, size)
{
    if (size == 0) return 0;
    Prepare();
    const std::string_view bytes = FuzzBytes(data + 1, size - 1);
    switch (data[0] % 6) {
    case 0: ReadBlock(bytes, 0); break;
    case 1: ReadBlock(bytes, 1); break;
    case 2: ReadBlock(bytes, 2); break;
    case 3: ReadSettings(bytes); break;
    case 4: ReadDoctrine(bytes); break;
    default: PlayUnitRecord(bytes); break;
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
    ops.SetCurrentUnit(12);
    ByteWriter frame;
    ops.Record(frame);
    seeds.push_back({"missions_forward", std::string(1, '\1') + block.Data() + frame.Data()});
    seeds.push_back({"missions_backward", std::string(1, '\2') + block.Data() + frame.Data()});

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
    return seeds;
}
