/*
 * Gives the kit its time of day from the replacement clock when one is set, otherwise from the
 * system's local time.
 */
#include "uikit/KitClock.h"

#include <ctime>
#include <mutex>

namespace {
std::mutex g_lock;
std::function<KitNow()>& Override()
{
    static std::function<KitNow()> clock;
    return clock;
}
}  // namespace

KitNow ReadKitClock()
{
    {
        std::lock_guard guard(g_lock);
        // The replacement runs with the lock held, so it must not call ReadKitClock or SetKitClock
        // itself.
        if (Override()) return Override()();
    }
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm local{};
    localtime_r(&ts.tv_sec, &local);
    KitNow now;
    now.year = local.tm_year + 1900;
    now.month = local.tm_mon + 1;
    now.day = local.tm_mday;
    // 13:00:00.25 gives 13 * 360000 + 25 = 4680025.
    now.hundredths = local.tm_hour * 360000 + local.tm_min * 6000 + local.tm_sec * 100 +
                     static_cast<std::int32_t>(ts.tv_nsec / 10000000);
    return now;
}

void SetKitClock(std::function<KitNow()> clock)
{
    std::lock_guard guard(g_lock);
    Override() = std::move(clock);
}
