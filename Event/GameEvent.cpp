/*
 * Default behaviour for event classes that override neither method.
 */
#include "Event/GameEvent.h"

#include "common/DiagnosticHandlers.h"

bool GameEvent::Describe(char* text, std::uint16_t length) const
{
    if (text && length > 0) text[0] = '\0';
    return false;
}

void GameEvent::ResetTime(std::uint32_t shift)
{
    if (time.Get() == 0) return;
    // Read as signed to catch underflow: time 100 with shift 130 gives -30, and the time stays
    // 100.
    const auto shifted = static_cast<std::int32_t>(time.Get() - shift);
    if (shifted < 0) {
        ReportError("GameEvent::ResetTime: time is < 0");
        return;
    }
    time = static_cast<std::uint32_t>(shifted);
}
