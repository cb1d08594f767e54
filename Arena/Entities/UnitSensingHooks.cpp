// The hooks through which the event code reaches the unit model's links and the submarine's sensor
// orders become real events; kept apart so that only a program installing them links the vessels.
#include "Arena/Entities/Sub.h"
#include "Arena/Entities/UnitSensingRules.h"
#include "Event/DataLinkEvents.h"
#include "sensors/SensorStateEvent.h"

void InstallUnitSensingHooks()
{
    SetDataLinkCheck([](Unit& checking, DetectionAttempt& at) { checking.CheckDataLink(at); });
    Sub::SetSensorStateSink([](Unit& u, std::uint16_t sensorType, std::uint8_t state) {
        auto* order = new SensorStateEvent();
        order->SetUnitId(u.GetId());
        order->sensorType = sensorType;
        order->requestedState = state;
        sensing::RaiseEvent(order);
    });
}
