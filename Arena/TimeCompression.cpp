#include "Arena/TimeCompression.h"

#include <algorithm>

#include "Arena/Entities/WorldAccessors.h"
#include "Event/TimeControlEvents.h"
#include "MISSION/MissionBuild.h"
#include "MPLR/GameEventSender.h"
#include "gameui/RefreshView.h"

namespace {
TimeCompressionState g_state;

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

TimeCompressionState& TimeCompression() { return g_state; }

void ResetTimeCompression() { g_state = TimeCompressionState{}; }

void SelectDialValue(int index)
{
    if (index < 0 || index >= static_cast<int>(kDialValues.size())) return;
    g_state.dialValue = kDialValues[static_cast<std::size_t>(index)];
    if (!g_state.stopped) Choose(g_state.dialValue);
}

void StepTimeCompression(int direction)
{
    const auto it = std::find(kDialValues.begin(), kDialValues.end(), g_state.dialValue);
    if (it != kDialValues.end()) {
        if (direction < 0 && it != kDialValues.begin()) g_state.dialValue = *(it - 1);
        else if (direction >= 0 && it + 1 != kDialValues.end()) g_state.dialValue = *(it + 1);
    }
    if (!g_state.stopped) Choose(g_state.dialValue);
}

void RequestTimeCompression(bool stop)
{
    // The flag first: a client's refresh shows it.
    g_state.stopped = stop ? 1 : 0;
    Choose(stop ? 0 : g_state.dialValue);
}

void SuspendTimeCompression()
{
    if (g_state.stopped) return;
    if (g_state.dialogNesting == 0) g_state.savedDialValue = g_state.dialValue;
    ++g_state.dialogNesting;
    g_state.dialValue = 1;
    Apply(1);
}

void ResumeTimeCompression()
{
    if (g_state.stopped) return;
    if (g_state.dialogNesting == 1) {
        g_state.dialValue = g_state.savedDialValue;
        Apply(g_state.savedDialValue);
    }
    if (g_state.dialogNesting > 0) --g_state.dialogNesting;
}
