#include "gameui/StationAircraftLeast.h"

#include <string>

#include "gameui/DialogSpecLeast.h"
#include "gameui/Game2UICommands.h"

namespace {
StationAircraftSelectionHook& Hook()
{
    static StationAircraftSelectionHook hook;
    return hook;
}
}  // namespace

void OpenStationAircraftSelection(int formationWindowId, int stationKind)
{
    if (Hook()) Hook()(formationWindowId, stationKind);
}

void SetStationAircraftSelectionHook(StationAircraftSelectionHook hook) { Hook() = std::move(hook); }

void OpenInterceptWindow(std::unique_ptr<DialogSpec> spec)
{
    if (!spec) return;
    CommandRecord().push_back("intercept " + std::to_string(spec->value));
    FreeDialogSpec(std::move(spec));
}
