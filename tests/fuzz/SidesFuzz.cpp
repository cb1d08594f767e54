// The sides of a scenario or saved game: the side manager's block (sides with their zones, victory
// record, texts, postures, missions, reference points, doctrine name and start locations, then the
// current side, the pass phase and cursor) and a replay frame's side section played onto it; the file
// header and the start screen's read of it. Seeds hold sides as built and sides with missions under way. Byte 0: bit 0 picks the header, bit 1 plays backwards.
#include "Arena/ScenarioHeader.h"
#include "FuzzTarget.h"
#include "FuzzWorld.h"
#include "MISSION/MissionUnitRec.h"
#include "MISSION/OperationsManager.h"
#include "scenario/SideManager.h"
#include "scenario/VictoryConditions.h"
#include "support/SideTestData.h"

namespace {
using sidetest::Deg;
constexpr MemberChangeTracker::TrackSet kClients = 2;

Session& Prepare()
{
    Session& s = FuzzWorldSession(ScenarioHeader::GameFormatVersion());
    s.state = Session::kStateLoaded;
    return s;
}

void ReadSides(std::string_view bytes, bool forward)
{
    ByteReader r(bytes);
    SideManager sides;
    if (!sides.Read(r)) return;
    ByteWriter once;
    if (sides.Write(once)) {
        SideManager again;
        ByteReader back(once.Data());
        FuzzCheck(again.Read(back) && back.Left() == 0, "written sides read back");
        ByteWriter twice;
        again.Write(twice);
        FuzzCheck(twice.Data() == once.Data(), "sides read back write the same bytes");
    }
    // The clients' bit runs beside the replay's: what the frame and the steps changed goes to them too.
    sides.SetChangeTracking(1 | kClients);
    sides.PlaybackChanges(r, forward);
    for (int i = 0; i < 8; ++i) sides.Step(true);
    ByteWriter delta;
    FuzzCheck(sides.WriteClientChanges(delta, kClients) && delta.ok(), "the sides' client delta fits its counts");
    const Side* first = sides.Sides().First();
    const Side* last = sides.Sides().Last();
    if (first && last) {
        sides.AreHostile(first->GetId(), last->GetId());
        sides.AreFriendly(last->GetId(), first->GetId());
    }
    for (Side* s = sides.Sides().First(); s; s = SideList::Next(s)) {
        LatLonPoint x;
        ThreatManager::FindNearestThreatCrossing(x, s->threats, Deg(-1, -1), Deg(2, 2), 0xFFFFFFFF);
        ThreatManager::SegmentCrossesThreat(Deg(0.5, -1), Deg(0.5, 0.5), s->threats, 0xFFFFFFFF);
        s->threats.PickThreatPoly(Deg(-1, 2), Deg(2, -1), 1);
    }
}

void ReadHeader(std::string_view bytes)
{
    ScenarioHeader header;
    std::string error, notes;
    ByteReader r(bytes);
    if (header.Read(r, error, notes)) {
        ByteWriter w;
        header.Write(w);
    }
    ScenarioHeader browse;
    ByteReader again(bytes);
    browse.ReadScenarioText(again, notes);
}

}  // namespace

ORVANEL_FUZZ_TARGET(data, size)
{
    if (size == 0) return 0;
    Prepare();
    const std::string_view bytes = FuzzBytes(data + 1, size - 1);
    if (data[0] & 1) ReadHeader(bytes);
    else ReadSides(bytes, (data[0] & 2) == 0);
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    Session& session = Prepare();
    std::vector<FuzzSeed> seeds;
    SideManager sides;
    sidetest::BuildThreeSides(sides);
    auto goal = std::make_unique<VictoryConditionDamage>();
    goal->number.SetRaw(1);
    goal->AddThing(std::make_unique<UnitTypeThing>('S'));
    sides.Find(1)->victory.SetRoot(std::move(goal));
    sides.Find(2)->victory.AddLoss(12, 'S', 1);
    sides.Step(false);
    sides.Step(false);
    sides.SetChangeTracking(1);
    ByteWriter block;
    session.recordChannelMask = 1;
    sides.Write(block);
    session.recordChannelMask = 0;
    sides.Find(1)->SetPosture(2, 2);
    sides.Find(1)->threats.SetThreatPolyType(0x20, 1);
    sides.Find(2)->referencePoints.Find(1)->SetLocation(Deg(4, 4));
    sides.Find(1)->operations.RestoreCurrentUnit(0);
    sides.Find(3)->AddReferencePoint(Deg(2, 2));
    sides.Find(2)->victory.AddLoss(12, 'S', 2);
    sides.Find(1)->victory.Root()->state = 1;
    ByteWriter frame;
    sides.RecordChanges(frame);
    seeds.push_back({"sides_forward", std::string(1, '\0') + block.Data() + frame.Data()});
    seeds.push_back({"sides_backward", std::string(1, '\2') + block.Data() + frame.Data()});

    // Sides whose missions are under way: Blue's patrol works on a contact with its members' network
    // collected, Red's standing mission has a boat charging, and the pass stands inside Blue's missions.
    SideManager busy;
    sidetest::BuildThreeSides(busy);
    OperationsManager& blue = busy.Find(1)->operations;
    auto patrol = std::make_unique<PlottedMissionRec>("Picket", busy.Find(1));
    patrol->flags.SetBits(MissionRec::kActive | MissionRec::kWeaponsFree);
    const std::uint16_t picket = blue.RegisterMission(std::move(patrol));
    blue.AssignUnit(20, picket);
    blue.AssignUnit(21, picket);
    blue.FindUnitRec(20)->SetTask(2, 70, 0x1);
    blue.FindUnitRec(21)->SetTask(19, 71, 0x800);
    blue.FindMission(picket)->networks.Insert(std::make_unique<IDRec>(4));
    OperationsManager& red = busy.Find(2)->operations;
    red.AssignUnit(30, OperationsManager::kNoMission);
    red.FindMission(OperationsManager::kNoMission)->FindUnitRec(30)->SetTask(MissionUnitRec::kTaskRecharging, 50, 0);
    busy.Step(false);
    busy.Find(1)->stepPhase.SetRaw(1);
    blue.CollectNetworksStep();
    busy.SetChangeTracking(1);
    ByteWriter busyBlock;
    session.recordChannelMask = 1;
    busy.Write(busyBlock);
    session.recordChannelMask = 0;
    blue.FindUnitRec(21)->SetTask(3, 71, 0x800);
    red.FindMission(OperationsManager::kNoMission)->FindUnitRec(30)->SetTask(MissionUnitRec::kTaskJoin, 0, 0);
    blue.EndMission(picket);
    ByteWriter busyFrame;
    busy.RecordChanges(busyFrame);
    seeds.push_back({"sides_running_forward", std::string(1, '\0') + busyBlock.Data() + busyFrame.Data()});
    seeds.push_back({"sides_running_backward", std::string(1, '\2') + busyBlock.Data() + busyFrame.Data()});

    ScenarioHeader header;
    header.SetName("Fixture");
    header.SetDescription("A one-degree box for tests.");
    header.SetScenarioFlag(1);
    ByteWriter h;
    header.Write(h);
    seeds.push_back({"header", std::string(1, '\1') + h.Data()});
    return seeds;
}
