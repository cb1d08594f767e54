/*
 * Stores, copies and describes a unit's comm order, and clears the unit's queued orders of this
 * type when a new one is scheduled.
 */
#include "sensors/CommStateEvent.h"

#include <cstring>
#include <string>

#include "Arena/Entities/WorldAccessors.h"

void CommStateEvent::OnSchedule() { RemoveUnitEvents(GetType(), unitId); }

void CommStateEvent::Read(ByteReader& r, const FormatVersion&)
{
    // Write puts a type byte first that is not read here, so the caller must have consumed it.
    time = r.u32();
    requestedState = r.u32();
    passiveTime = r.u16();
    passiveVariation = r.i8();
    activeTime = r.u16();
    activeVariation = r.i8();
    unitId = r.u16();
}

void CommStateEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u32(time);
    w.u32(requestedState);
    w.u16(passiveTime);
    w.u8(static_cast<std::uint8_t>(passiveVariation.Get()));
    w.u16(activeTime);
    w.u8(static_cast<std::uint8_t>(activeVariation.Get()));
    w.u16(unitId);
}

GameEvent* CommStateEvent::Clone() const
{
    auto* copy = new CommStateEvent();
    copy->time = time.Get();
    copy->requestedState = requestedState.Get();
    copy->unitId = unitId.Get();
    // SetTiming takes the active pair first, the reverse of the stream order.
    copy->SetTiming(activeTime, activeVariation, passiveTime, passiveVariation);
    return copy;
}

bool CommStateEvent::Describe(char* text, std::uint16_t length) const
{
    if (!text || length == 0) return false;
    std::string s = "Set communications ";
    if (passiveTime != 0) s += " intermittant.";
    else if (requestedState == kActive) s += "Active.";
    else if (requestedState == kPassive) s += "Passive.";
    // Length is at least 1 here, so the subtraction cannot wrap. A length of 10 keeps 9 characters
    // and the terminator.
    const std::size_t n = std::min<std::size_t>(s.size(), length - 1u);
    std::memcpy(text, s.data(), n);
    text[n] = '\0';
    return true;
}
