#include "Event/CreateEvent.h"

#include <string>

#include "Event/DeleteNetworkEvent.h"
#include "Event/DeleteUnitEvent.h"
#include "Event/TimeControlEvents.h"
#include "common/DiagnosticHandlers.h"
#include "scenario/VictoryTimerEvent.h"

std::unique_ptr<GameEvent> CreateEvent(std::uint8_t code)
{
    switch (static_cast<EventType>(code)) {
    case EventType::None: return nullptr;
    case EventType::SetTimeCompression: return std::make_unique<SetTimeCompressionEvent>();
    case EventType::Alarm: return std::make_unique<AlarmEvent>();
    case EventType::TimesUp: return std::make_unique<TimesUpEvent>();
    case EventType::VictoryTimer: return std::make_unique<VictoryTimerEvent>();
    case EventType::DeleteNetwork: return std::make_unique<DeleteNetworkEvent>();
    case EventType::DeleteUnit: return std::make_unique<DeleteUnitEvent>();
    case EventType::StartResume: return std::make_unique<StartResumeEvent>();
    case EventType::StopFreeze: return std::make_unique<StopFreezeEvent>();
    default: break;  // the other classes join as their subsystems are built
    }
    ReportError("Attempted to create an event of unknown type: " + std::to_string(code) + "\n");
    return nullptr;
}
