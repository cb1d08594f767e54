#include "Map/NukePoly.h"

#include <mutex>

namespace {
std::mutex g_lock;
std::vector<NukeRing> g_rings;
// A burst leaves at most seven rings; the list never grows without bound while nothing draws it.
constexpr std::size_t kMaxRings = 700;
}  // namespace

void NukePoly::AddRing(const LatLonPoint& centre, std::int32_t radius, std::int32_t colour, int ring, int seconds)
{
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_rings.size() >= kMaxRings) g_rings.erase(g_rings.begin(), g_rings.begin() + 7);
    g_rings.push_back({centre, radius, colour, ring, seconds});
}

const std::vector<NukeRing>& NukePoly::Rings() { return g_rings; }

void NukePoly::Clear()
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_rings.clear();
}
