#include "gameui/Game2Nav.h"

#include "Arena/Entities/Platform.h"
#include "Arena/Entities/WorldAccessors.h"
#include "navigation/PathOrderEvents.h"
#include "navigation/PathRequestEvents.h"

namespace {
unsigned long g_refreshedPaths = 0;
}

namespace Game2Nav {

void ReturnPath(Nav_Path* request)
{
    if (!request) return;
    ScheduleEvent(new ReturnPathEvent(request->unitId, request));
}

unsigned long RefreshedPathCount() { return g_refreshedPaths; }

void RefreshSelectedUnitPath(std::uint16_t)
{
    ++g_refreshedPaths;
    PathsChanged() = true;
}

}  // namespace Game2Nav

void SetUnitSpeed(std::uint16_t unitId, std::uint16_t speed_kt)
{
    RemoveUnitEvents(Code(EventType::SetSpeed), unitId);
    ScheduleEvent(new SetSpeedEvent(unitId, speed_kt));
}

void SetUnitAltitude(std::uint16_t unitId, std::int32_t altitude_m)
{
    RemoveUnitEvents(Code(EventType::SetAlt), unitId);
    ScheduleEvent(new SetAltEvent(unitId, static_cast<double>(altitude_m)));
}
