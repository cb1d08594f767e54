/*
 * Applies a comm order to its unit and, when it is intermittent, turns the same order into the
 * next half of the cycle. The caller must carry the changed state and time back to its event when
 * the result is true.
 */
#include "sensors/CommOrders.h"

#include <string>

#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/DamageEffectEvents.h"
#include "Event/EventTypes.h"
#include "sensors/SensorServices.h"
#include "sensors/SensorStateEvent.h"

std::uint32_t CommSpreadFactor(std::int8_t v, std::uint16_t roll)
{
    // With v 10, rolls of 0, 5 and 10 give 110, 100 and 90.
    const auto p = static_cast<std::uint8_t>(static_cast<std::int32_t>(v) - 2 * static_cast<std::int32_t>(roll) + 100);
    return p == 0 ? 1 : p;  // a zero factor would divide by zero
}

bool HandleCommOrder(CommOrder& o)
{
    RemoveUnitEvents(Code(EventType::CommState), o.unitId);
    Unit* u = FindUnit(o.unitId);
    if (!u) return false;
    if (o.requestedState == 2) u->SetCommsActive();
    else u->SetCommsPassive();
    bool keep = false;
    if (o.passiveTime != 0) {
        u->SetIntermittentTiming(3, o.activeTime, o.activeVariation, o.passiveTime, o.passiveVariation);
        std::uint16_t d;
        std::int8_t v;
        if (o.requestedState == 2) {
            // With active time 60 and passive time 300, an Active order takes effect now and
            // becomes a Passive one based on 60; its next run bases the return on 300.
            o.requestedState = 3;
            d = o.activeTime;
            v = o.activeVariation;
        } else {
            o.requestedState = 2;
            d = o.passiveTime;
            v = o.passiveVariation;
        }
        const std::uint32_t p = CommSpreadFactor(v, RandomRoll(static_cast<std::uint16_t>(v)));
        o.time = sensor::NextSpell(SensorGameTime(), d, p);
        keep = true;
    }
    // Set for one-off orders too, so a plain order ends an earlier intermittent schedule.
    u->emissionSchedules[3].intermittent = o.passiveTime != 0;
    return keep;
}

bool DescribeCommOrder(const CommOrder& o, char* text, std::uint16_t length)
{
    std::string s = "Set communications ";
    if (o.passiveTime != 0) s += " intermittant.";
    else if (o.requestedState == 2) s += "Active.";
    else if (o.requestedState == 3) s += "Passive.";
    return DescribeText(s.c_str(), text, length);
}
