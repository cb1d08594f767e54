/*
 * Turns the player's dial, stop and dialog actions into compression requests. Each action updates
 * the state that TimeCompression() finds for the calling thread, then Apply sends the value to the
 * server on a client or queues an event elsewhere. The state therefore holds what was asked for,
 * and the world follows later. Suspend and resume calls must pair up, because they share one
 * nesting count and one saved dial value.
 */
#include "Arena/TimeCompression.h"

#include <algorithm>
#include <atomic>

#include "Arena/Entities/WorldAccessors.h"
#include "Event/TimeControlEvents.h"
#include "MISSION/MissionBuild.h"
#include "MPLR/GameEventSender.h"
#include "gameui/RefreshView.h"

namespace {
TimeCompressionState g_state;
std::atomic<TimeCompressionSource> g_source{nullptr};

void Apply(std::uint16_t compression)
{
    // A client asks the server, which settles the session's compression for all its players.
    if (missions::GetBuild() == missions::Build::Client) return SendRequestedTimeCompression(compression);
    ScheduleEvent(new SetTimeCompressionEvent(compression));
}

/// The player's own choice: on a client the screens show the request at once (no event will).
void Choose(std::uint16_t compression)
{
    Apply(compression);
    if (missions::GetBuild() == missions::Build::Client) RefreshView(0);
}
}  // namespace

void SetTimeCompressionSource(TimeCompressionSource source) { g_source.store(source); }

TimeCompressionState& TimeCompression()
{
    if (const TimeCompressionSource source = g_source.load())
        if (TimeCompressionState* own = source()) return *own;
    return g_state;
}

void ResetTimeCompression() { TimeCompression() = TimeCompressionState{}; }

void SelectDialValue(int index)
{
    if (index < 0 || index >= static_cast<int>(kDialValues.size())) return;
    TimeCompression().dialValue = kDialValues[static_cast<std::size_t>(index)];
    // While stopped the dial still moves, and RequestTimeCompression(false) later sends the new
    // value.
    if (!TimeCompression().stopped) Choose(TimeCompression().dialValue);
}

void StepTimeCompression(int direction)
{
    const auto it = std::find(kDialValues.begin(), kDialValues.end(), TimeCompression().dialValue);
    if (it != kDialValues.end()) {
        // From 15, a negative direction gives 5 and zero or a positive one gives 30; at either end
        // of the dial the value stays.
        if (direction < 0 && it != kDialValues.begin()) TimeCompression().dialValue = *(it - 1);
        else if (direction >= 0 && it + 1 != kDialValues.end()) TimeCompression().dialValue = *(it + 1);
    }
    if (!TimeCompression().stopped) Choose(TimeCompression().dialValue);
}

void RequestTimeCompression(bool stop)
{
    // The flag first: a client's refresh shows it.
    TimeCompression().stopped = stop ? 1 : 0;
    Choose(stop ? 0 : TimeCompression().dialValue);
}

void SuspendTimeCompression()
{
    if (TimeCompression().stopped) return;
    // Only the outermost dialog saves the dial. With the dial at 60, a second dialog would
    // otherwise save the 1 set by the first, and closing both would leave 1 instead of 60.
    if (TimeCompression().dialogNesting == 0) TimeCompression().savedDialValue = TimeCompression().dialValue;
    ++TimeCompression().dialogNesting;
    TimeCompression().dialValue = 1;
    Apply(1);
}

void ResumeTimeCompression()
{
    if (TimeCompression().stopped) return;
    if (TimeCompression().dialogNesting == 1) {
        TimeCompression().dialValue = TimeCompression().savedDialValue;
        Apply(TimeCompression().savedDialValue);
    }
    if (TimeCompression().dialogNesting > 0) --TimeCompression().dialogNesting;
}
