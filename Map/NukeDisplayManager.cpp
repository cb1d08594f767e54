/*
 * Holds one process-wide list of timed rings. AddNukeBlast turns a delay and a duration into
 * absolute seconds, Add drops expired rings before appending, and DrawNukes draws and then prunes.
 * They read the time through Now, so a replaced clock shifts creation, display and removal
 * together.
 */
#include "Map/NukeDisplayManager.h"

#include <ctime>

namespace {
std::function<std::int64_t()> g_clock;
std::int64_t Now() { return g_clock ? g_clock() : static_cast<std::int64_t>(std::time(nullptr)); }
}  // namespace

void SetNukeClock(std::function<std::int64_t()> clock) { g_clock = std::move(clock); }

NukeDisplayManager::~NukeDisplayManager() = default;

NukeDisplayManager* GetNukeDisplayManager()
{
    static NukeDisplayManager manager;
    return &manager;
}

void AddNukeBlast(std::int32_t radius, std::int32_t colour, std::int32_t delay_s, std::int32_t duration_s,
                  const LatLonPoint& centre)
{
    const std::int64_t now = Now();
    // At time 1000, a delay of 5 and a duration of 10 give 1005 to 1015; the ring is still kept at
    // 1015, since removal needs a later second.
    const std::int64_t start = now + delay_s;
    GetNukeDisplayManager()->Add(std::make_unique<NukePoly>(radius, centre, colour, start, start + duration_s));
}

void NukeDisplayManager::Add(std::unique_ptr<NukePoly> ring)
{
    const std::int64_t now = Now();
    circles_.remove_if([now](const std::unique_ptr<NukePoly>& r) { return now > r->endTime; });
    circles_.push_back(std::move(ring));
}

void NukeDisplayManager::DrawNukes(const XYRect& view)
{
    const std::int64_t now = Now();
    for (auto it = circles_.begin(); it != circles_.end();) {
        NukePoly& ring = **it;
        if (now >= ring.startTime) ring.Draw(view, ring.colour);
        if (now > ring.endTime)
            it = circles_.erase(it);
        else
            ++it;
    }
}
