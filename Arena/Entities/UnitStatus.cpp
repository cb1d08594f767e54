// Unit: networks, emissions, damage condition flags and texts, jamming records.
#include <cmath>
#include <string>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Entities/UnitStatusInfo.h"
#include "MISSION/MissionRec.h"
#include "MISSION/MissionUnitRec.h"
#include "MISSION/OperationsManager.h"
#include "common/LightCondition.h"
#include "common/ResourceLoader.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "sensors/Comm.h"
#include "sensors/Contact.h"
#include "sensors/ECMRec.h"
#include "sensors/Network.h"

namespace {
constexpr std::uint32_t kFlagSonarOn = 0x10000, kFlagRadarOn = 0x20000, kFlagJammerOn = 0x40000;
// GetDamageText reads these same two bits through its condition table.
constexpr std::uint32_t kFlagSensorDamage = 0x400000, kFlagWeaponDamage = 0x1000000;

// By the database type code: a sonar's detection type follows its state.
bool IsRadar(std::uint32_t k) { return k == 1 || k == 10; }
bool IsSonar(std::uint32_t k) { return k == 5 || k == 11 || k == 13 || k == 17; }
}  // namespace

// Reduces the sensors to one answer for each of three kinds, so a single active set is enough.
// With one of two radars active, radar becomes 1, and RestoreEmissionState then asks both radars
// to go active.
Unit::EmissionState Unit::SaveEmissionState()
{
    EmissionState e;
    for (Sensor* s = sensors.First(); s; s = IDListOf<Sensor>::Next(s)) {
        if (s->state != sensor::kActive) continue;
        const std::uint32_t k = s->typeCode;
        if (IsRadar(k)) e.radar = 1;
        if (IsSonar(k)) e.sonar = 1;
        if (k == 7) e.jammer = 1;
    }
    return e;  // the caller's own record: no shared one to be overwritten by the next unit
}

// Applies a saved state by kind, not by single sensor; sensors of other types keep their state.
// Off means passive here.
void Unit::RestoreEmissionState(const EmissionState& e)
{
    auto state = [](bool on) { return on ? sensor::kActive : sensor::kPassive; };
    for (Sensor* s = sensors.First(); s; s = IDListOf<Sensor>::Next(s)) {
        const std::uint32_t k = s->typeCode;
        if (IsRadar(k)) s->SetState(state(e.radar));
        else if (IsSonar(k)) s->SetState(state(e.sonar));
        else if (k == 7) s->SetState(state(e.jammer));
    }
    // The mask is a complement: it names the bits to keep. Dropping all three first stops an
    // emitter that is now off from leaving its old bit behind.
    flags.ClearBits(~(kFlagSonarOn | kFlagRadarOn | kFlagJammerOn));
    std::uint32_t on = 0;
    if (e.sonar) on |= kFlagSonarOn;
    if (e.radar) on |= kFlagRadarOn;
    if (e.jammer) on |= kFlagJammerOn;
    flags.SetBits(on);
}

// Moves the unit to a network, or out of any network when it is null, then carries its linked
// units along by recursion. linkUnitId is the unit the change came from. If A links to B and B to
// C, A's join calls B's with A as link, and B's calls C's with B as link.
void Unit::JoinNetwork(Network* network, std::uint16_t linkUnitId)
{
    Network* old = networkId ? FindNetwork(networkId) : nullptr;
    // The current network follows only when this unit is the current unit of the current side;
    // other units change network without moving it.
    if (old && old == GetCurrentNetwork()) {
        const Side* side = GetCurrentSide();
        if (side && side->GetId() == sideId && side->operations.CurrentUnit() == GetId()) SetCurrentNetwork(network);
    }
    networkLinkUnitId = linkUnitId;
    // Leaving comes before joining, so a unit that rejoins its own network ends up as a member;
    // the other order would remove it again.
    if (old) old->RemoveMember(GetId());
    if (network) {
        // Must be set before the links are walked: a linked unit that leads back here finds the
        // target id already in place, which ends the recursion even when links form a ring.
        networkId = network->GetId();
        network->AddMember(GetId());
    } else {
        networkId = 0;
    }
    // The links spread the network: every unit linked to one of this unit's working comms follows.
    for (Comm* c = comms.First(); c; c = IDListOf<Comm>::Next(c)) {
        if (c->state != sensor::kActive && c->state != sensor::kPassive) continue;
        // The ids are copied first because the nested joins run other code while this loop is
        // going, and the loop should not depend on the list staying unchanged.
        std::vector<std::uint16_t> linked;
        for (IDRec* r = c->linkedUnits.First(); r; r = IDRecList::Next(r)) linked.push_back(r->GetId());
        for (std::uint16_t id : linked) {
            if (id == linkUnitId) continue;
            Unit* u = FindUnit(id);
            const std::uint16_t target = network ? network->GetId() : 0;
            if (u && u != this && u->networkId != target) u->JoinNetwork(network, GetId());
        }
    }
    // A group id that no longer leads to a group is dropped here. Only the group's guide makes the
    // group check its network.
    if (groupId != 0) {
        Unit* group = FindUnit(groupId);
        if (!group || group->GroupType() == 0) groupId = 0;
        else if (auto* g = dynamic_cast<Group*>(group); g && g->guide == GetId()) g->ScheduleNetworkCheck();
    }
}

// Any sensor in state 6 or above sets the flag, and it is cleared once none is left. The mount
// version below accepts only 6 and 7.
void Unit::UpdateSensorDamageFlag()
{
    bool damaged = false;
    for (Sensor* s = sensors.First(); s && !damaged; s = IDListOf<Sensor>::Next(s)) damaged = s->state >= 6;
    if (damaged) flags.SetBits(kFlagSensorDamage);
    else flags.ClearBits(~kFlagSensorDamage);
}

void Unit::UpdateWeaponDamageFlag()
{
    bool damaged = false;
    for (Mount* m = mounts.First(); m && !damaged; m = IDListOf<Mount>::Next(m)) damaged = m->state == 6 || m->state == 7;
    if (damaged) flags.SetBits(kFlagWeaponDamage);
    else flags.ClearBits(~kFlagWeaponDamage);
}

// Joins one part for each condition found, with the loaded separator between parts only; without
// any condition the text is empty.
std::string Unit::GetDamageText(std::uint32_t fireSeverity)
{
    std::string text;
    auto add = [&](const std::string& part) {
        if (!text.empty()) text += ResourceLoader::Load(8061552);
        text += part;
    };
    const std::uint32_t f = flags;
    if (f & 0xC) add(ResourceLoader::Load(8061543));
    if (f & 0x10) add(ResourceLoader::Load(8061544));
    // Either fire bit gives a single entry, and the higher one picks the stronger word. With that
    // bit set and fireSeverity 40 the entry reads "Conflagration : 40%"; a removed unit shows 100%
    // whatever was passed.
    if (f & 0x20000020) {
        const std::uint32_t severity = IsRemoved() ? 100 : fireSeverity;
        add(((f & 0x20000000) ? std::string("Conflagration") : ResourceLoader::Load(8061369)) + " : " +
            std::to_string(severity) + "%");
    }
    // The table order is the order of the parts in the text.
    static constexpr std::pair<std::uint32_t, std::uint32_t> kConditions[] = {
        {0x80000, 8061545}, {0x100000, 8061546}, {0x200000, 8061547}, {0x400000, 8061548},
        {0x800000, 8061549}, {0x1000000, 8061550}, {0x2000000, 8061551}};
    for (const auto& [bit, textId] : kConditions)
        if (f & bit) add(ResourceLoader::Load(textId));
    return text;
}

// A hit without direction, passed to the model with bearing 0. As in the other damage calls,
// DamageModelChanged runs only if the model returns true, and a unit without a model ignores the
// call.
void Unit::TakeDamage(std::uint32_t points, std::uint32_t kind)
{
    if (damageModel && damageModel->ApplyDamage(points, kind, 0.0f, 0.0f)) DamageModelChanged();
}

// Turns a direction in radians into an angle from the unit's heading, from 0 up to but not
// including a full turn. Heading counts 245760 to the degree: direction 0 with heading 22118400
// (90 degrees) gives -1.571, then 4.712, or 270 degrees.
float Unit::RelativeHitBearing(float direction, std::int32_t heading)
{
    constexpr float kTwoPi = 6.2831855f;
    float relative = direction - static_cast<float>(heading) * 0.017453292f / 245760.0f;
    relative = std::fmod(relative, kTwoPi);
    // fmod keeps the sign of its input, so negative angles need one turn added.
    if (relative < 0.0f) relative += kTwoPi;
    // Rounding can land exactly on a full turn.
    if (relative >= kTwoPi) relative = 0.0f;
    return relative;
}

void Unit::TakeDirectedDamage(std::uint32_t points, std::uint32_t kind, float direction)
{
    if (!damageModel) return;
    if (damageModel->ApplyDamage(points, kind, RelativeHitBearing(direction, static_cast<std::int32_t>(GetCourse())), 0.0f)) DamageModelChanged();
}

void Unit::RepairDamage(std::uint32_t points)
{
    if (damageModel && damageModel->Repair(points)) DamageModelChanged();
}

// The model gets the address of this local copy, so whatever it writes there does not reach the
// caller.
void Unit::PassDamageModelMessage(std::uint32_t value, std::uint32_t a, std::uint32_t b)
{
    if (damageModel && damageModel->HandleMessage(a, b, &value)) DamageModelChanged();
}

// Returns null when the jammer is off or has no active sensor of type 7, so callers must test the
// result.
std::unique_ptr<ECMRec> Unit::BuildEcmRecord(Unit& jammer)
{
    if (jammer.jammerOn == 0) return nullptr;
    std::unique_ptr<ECMRec> rec;
    for (Sensor* s = jammer.sensors.First(); s; s = IDListOf<Sensor>::Next(s)) {
        if (s->typeCode != 7 || s->state != sensor::kActive) continue;
        if (!rec) {
            rec = std::make_unique<ECMRec>(jammer.GetId());
            // Reach comes from the first active jamming sensor alone; later ones add only their
            // frequency and level.
            rec->reach = s->GetCapabilityValue(2047, 1);
        }
        rec->SetLevel(s->illuminateFrequency, s->illuminateSignal);
    }
    return rec;
}

// Fills only the rows it has values for and leaves the others as they were, so a reused sheet must
// be cleared first.
void Unit::GetStatus(UnitStatusInfo& r)
{
    r.Set(UnitStatusInfo::kName, name.substr(0, 31));
    r.Set(UnitStatusInfo::kTag, dataBlockLabel);
    const char* side = GetSideName(sideId);
    r.Set(UnitStatusInfo::kSide, side ? std::string(side).substr(0, 32) : std::string());
    // Whole degrees, cut and not rounded: 22241280 (90.5 degrees) shows 90.
    r.Set(UnitStatusInfo::kCourse, std::to_string(GetCourse() / 245760));
    bool emitting = jammerOn != 0;
    for (Sensor* s = sensors.First(); s && !emitting; s = IDListOf<Sensor>::Next(s)) emitting = s->state == sensor::kActive;
    r.Set(UnitStatusInfo::kEmcon, ResourceLoader::Load(emitting ? 8061343 : 8061344).substr(0, 32));
    // The mission, its target and the task: the unit's record in its side's missions.
    std::string mission, target, task;
    if (Side* own = FindSide(sideId))
        if (MissionRec* m = own->operations.GetMissionOfUnit(GetId())) {
            mission = m->GetDisplayNameForUnit(GetId());
            if (const MissionUnitRec* rec = m->units.Find(GetId())) {
                if (const char* t = m->GetUnitTaskName(rec->task)) task = t;
                // The target is described as the unit's own network holds it. With no target, no
                // network or no contact of it there, the row stays empty.
                Network* net = rec->taskTarget != 0 && networkId != 0 ? FindNetwork(networkId) : nullptr;
                if (const Contact* c = net ? net->FindContact(rec->taskTarget) : nullptr) {
                    char track[16] = {};
                    c->GetTrackLabel(track, sizeof track);
                    target = std::string(track) + "- " + c->name.Get();
                }
            }
        }
    r.Set(UnitStatusInfo::kMission, mission.substr(0, 32));
    r.Set(UnitStatusInfo::kTarget, target.substr(0, 32));
    r.Set(UnitStatusInfo::kTask, task.substr(0, 32));
    r.Set(UnitStatusInfo::kSeaState, std::to_string(weather.seaState));
    r.Set(UnitStatusInfo::kClouds, std::to_string(weather.cellByte2));
    r.Set(UnitStatusInfo::kPrecipitation, std::to_string(weather.cellByte3));
    // Stays "Unknown" when there is no world to ask for the light.
    const char* light = "Unknown";
    if (CurrentWorld()) {
        switch (LightConditionAt(location)) {
        case LightCondition::Daylight: light = "Daylight"; break;
        case LightCondition::Night: light = "Darkness"; break;
        case LightCondition::Twilight: light = "Twilight"; break;
        }
    }
    r.Set(UnitStatusInfo::kLight, light);
    r.SetDamageReport(GetDamageText(0));
    r.flags = UnitStatusInfo::kDamageReport;
}
