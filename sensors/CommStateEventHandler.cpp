// The comm order's handler: the work lives with the comm orders (sensors/CommOrders).
#include "sensors/CommOrders.h"
#include "sensors/CommStateEvent.h"

bool CommStateEvent::HandleEvent()
{
    CommOrder o;
    o.time = GetTime();
    o.requestedState = RequestedState();
    o.unitId = GetUnitId();
    o.passiveTime = PassiveTime();
    o.passiveVariation = PassiveVariation();
    o.activeTime = ActiveTime();
    o.activeVariation = ActiveVariation();
    const bool keep = HandleCommOrder(o);
    SetRequestedState(o.requestedState);
    SetTime(o.time);
    return keep;
}
