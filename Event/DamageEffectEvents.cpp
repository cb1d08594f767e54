/*
 * Carries out damage effects on a single unit. A UnitDamageEffectEvent does no damage itself: its
 * handler picks a specific event by kind and schedules it, and that event changes the unit when
 * its own turn comes. The handlers here look the unit up by id and do nothing if it is gone. The
 * speed and sensor handlers build a text around the change and pass it to DeliverDamageReport,
 * which picks the server or local route.
 */
#include "Event/DamageEffectEvents.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Arena/Entities/Unit.h"
#include "Arena/Entities/UnitSensingRules.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/UnitFateEvents.h"
#include "annex/AnnexLists.h"
#include "common/DiagnosticHandlers.h"
#include "MPLR/GameEventSender.h"
#include "gameui/Game2UI.h"

// With length 4, "Return to base" becomes "Ret" and a zero: the buffer is cleared first and the
// last byte is never copied into, so the text is always terminated. A null or empty buffer gives
// false.
bool DescribeText(const char* from, char* text, std::uint16_t length)
{
    if (!text || length == 0) return false;
    std::memset(text, 0, length);
    std::strncpy(text, from, length - 1U);
    return true;
}

UnitDamageEffectBase::UnitDamageEffectBase(std::uint32_t id, std::uint32_t v, bool rel) : unitId(id), value(v), relative(rel) {}

// Consumes 13 bytes after the type byte, in the same order as Write; the two must change together.
void UnitDamageEffectBase::Read(ByteReader& r, const FormatVersion&)
{
    time = r.u32();
    unitId = r.u32();
    value = r.u32();
    relative = r.u8() != 0;
}

// GetType is virtual, so derived events that share this method still record their own code.
void UnitDamageEffectBase::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u32(time);
    w.u32(unitId);
    w.u32(value);
    w.u8(relative ? 1 : 0);
}

UnitDamageEffectEvent::UnitDamageEffectEvent(std::uint32_t id, std::uint32_t v, bool rel, std::uint32_t kind)
    : UnitDamageEffectBase(id, v, rel), m_kind(kind)
{
}

// The kind follows the base fields, so the base part must be read first.
void UnitDamageEffectEvent::Read(ByteReader& r, const FormatVersion& v)
{
    UnitDamageEffectBase::Read(r, v);
    m_kind = r.u32();
}

void UnitDamageEffectEvent::Write(ByteWriter& w) const
{
    UnitDamageEffectBase::Write(w);
    w.u32(m_kind);
}

// Passes on only what each effect uses: damage and abort take the unit id alone, destruction also
// the value, the others the relative flag too. The new event is handed to ScheduleEvent and not
// touched afterwards.
bool UnitDamageEffectEvent::HandleEvent()
{
    GameEvent* e = nullptr;
    switch (m_kind) {
    case kDamaged: e = new UnitDamagedEvent(unitId); break;
    case kDestroyed: e = new UnitDestroyedEvent(unitId, value); break;
    case kAbort: e = new UnitAbortEvent(unitId); break;
    case kSensorOut: e = new SensorOutEvent(unitId, value, relative); break;
    case kPayloadOut: e = new PayloadOutEvent(unitId, value, relative); break;
    case kSpeed: e = new SpeedModifierEvent(unitId, value, relative); break;
    case kMaxSpeed: e = new MaxSpeedModifierEvent(unitId, value, relative); break;
    // Read accepts any 32-bit kind, so one outside the enum is stopped here, before an event is
    // created.
    default: ReportError("Invalid Damage Effect Type in UnitDamageEffectEvent::HandleEvent()"); return false;
    }
    ScheduleEvent(e);
    return false;
}

namespace {
// The server shows nothing: the report goes to the clients of the unit's side or network.
void DeliverDamageReport(const std::string& text, const Unit& u)
{
    if (sensing::GetBuild() == sensing::Build::Server) SendStaffAlertToClients(text, u.sideId, u.networkId, 16, 32);
    else ShowUnitMessage(text, u.sideId, u.networkId, 0x10);
}
}  // namespace

// The text takes the old percentage before the change and the new one after it, so the order
// matters. A value of 30 reads "Adjusted By -30" when relative and "Set to a maximum of 70"
// otherwise.
bool MaxSpeedModifierEvent::HandleEvent()
{
    Unit* u = FindUnit(GetUnitId());
    if (!u) return false;
    std::string text = "Unit " + std::to_string(u->GetId()) + " - " + u->name +
                       " Max Speed Modifier changed : Current Value = " + std::to_string(u->maxSpeedPercent.Get()) + ", ";
    if (relative) {
        text += " Adjusted By " + std::to_string(-static_cast<std::int64_t>(value.Get()));
        // Limited before the signed cast, because 4294967295 would become -1 and turn the
        // reduction into an increase.
        u->ReduceMaxSpeedPercent(static_cast<std::int32_t>(std::min<std::uint32_t>(value, 1000)));
    } else {
        text += " Set to a maximum of " + std::to_string(100 - static_cast<std::int64_t>(value.Get()));
        u->CapMaxSpeedPercent(value);
    }
    text += ", New Value = " + std::to_string(u->maxSpeedPercent.Get());
    DeliverDamageReport(text, *u);
    return false;
}

bool SpeedModifierEvent::HandleEvent()
{
    Unit* u = FindUnit(GetUnitId());
    if (!u) return false;
    std::string text = "Unit " + std::to_string(u->GetId()) + " - " + u->name +
                       " Max Speed Modifier changed : Current Value = " + std::to_string(u->speedPercent.Get()) + ", ";
    if (relative) {
        // In wide arithmetic: any value of 100 or more leaves 0 (4294967295 is no negative step).
        text += " Adjusted By " + std::to_string(-static_cast<std::int64_t>(value.Get()));
        u->ReduceSpeedPercent(static_cast<std::int32_t>(std::min<std::uint32_t>(value, 1000)));
    } else {
        text += " Set to a maximum of " + std::to_string(100 - static_cast<std::int64_t>(value.Get()));
        u->CapSpeedPercent(value);
    }
    text += ", New Value = " + std::to_string(u->speedPercent.Get());
    DeliverDamageReport(text, *u);
    return false;
}

namespace {
std::string SensorName(const Sensor& s)
{
    const AnnexSensor* rec = SensorAnnex ? SensorAnnex->Find(s.annexId) : nullptr;
    return rec ? rec->name : "Unknown Sensor";
}
}  // namespace

// Gathers the sensors that can still be hit, then destroys either a number of them or each by
// chance. The report goes out only if at least one was destroyed.
bool SensorOutEvent::HandleEvent()
{
    Unit* u = FindUnit(GetUnitId());
    if (!u) return false;
    std::string text = "Unit " + std::to_string(u->GetId()) + " - " + u->name + " Sensors Damaged : " +
                       std::to_string(value.Get());
    if (relative) text += "%\n";
    text += " destroyed\n";
    std::vector<std::uint16_t> candidates;
    // A sensor in state 6 or above is not counted, so it neither uses up a hit nor appears in the
    // report.
    for (Sensor* s = u->sensors.First(); s; s = IDListOf<Sensor>::Next(s))
        if (s->state < 6) candidates.push_back(s->GetId());
    if (candidates.empty()) return false;
    bool any = false;
    auto destroy = [&](std::uint16_t sensorId) {
        Sensor* s = u->sensors.Find(sensorId);
        if (!s) return false;
        s->SetState(7);
        text += "  " + SensorName(*s) + " inoperative\n";
        any = true;
        return true;
    };
    if (!relative) {
        // A count that covers all candidates becomes 100 percent, which destroys them without
        // random rolls: 5 hits on 3 sensors take all 3. The event's own fields are changed, but
        // the opening text already holds the original count.
        if (value >= candidates.size()) {
            value = 100;
            relative = true;
        } else if (value == 0) {
            return false;
        }
    }
    if (!relative) {
        // The chosen slot is filled with the last candidate and the list shortened, so no sensor
        // is drawn twice. With 3 candidates and value 2, the second roll is among the 2 left. Only
        // a successful hit lowers the value.
        while (!candidates.empty() && value > 0) {
            const std::size_t k = RandomRoll(static_cast<std::uint16_t>(candidates.size()));
            if (destroy(candidates[k])) value = value - 1;
            candidates[k] = candidates.back();
            candidates.pop_back();
        }
    } else {
        // Each sensor gets its own roll: at 30 percent, rolls below 30 destroy it. At 100 or more
        // no roll is made.
        for (std::uint16_t c : candidates)
            if (value >= 100 || RandomRoll(100) < value) destroy(c);
    }
    if (any) DeliverDamageReport(text, *u);
    return false;
}

bool UnitAbortEvent::HandleEvent()
{
    // Only aircraft act on an abort (they land at their host); the aircraft classes add that.
    return false;
}

// Removes aborts already queued for this unit, so repeated ones do not pile up. This free function
// takes the type first, while the event manager's method takes the unit id first; both are
// integers, so a swap would still compile.
void UnitAbortEvent::OnSchedule() { RemoveUnitEvents(GetType(), GetUnitId()); }

void UnitAbortEvent::Read(ByteReader& r, const FormatVersion&)
{
    time = r.u32();
    unitId = r.u32();
}

void UnitAbortEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u32(time);
    w.u32(unitId);
}

bool UnitAbortEvent::Describe(char* text, std::uint16_t length) const { return DescribeText("Return to base", text, length); }
