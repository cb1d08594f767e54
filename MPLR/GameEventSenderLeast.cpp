#include "MPLR/GameEventSenderLeast.h"

#include <mutex>

#include "Event/GameEvent.h"

namespace {
std::mutex& Lock()
{
    static std::mutex m;
    return m;
}
std::vector<std::unique_ptr<GameEvent>>& Sent()
{
    static std::vector<std::unique_ptr<GameEvent>> sent;
    return sent;
}
std::vector<SentStaffAlert>& Alerts()
{
    static std::vector<SentStaffAlert> alerts;
    return alerts;
}
}  // namespace

void SendGameEvent(GameEvent* event)
{
    if (!event) return;
    std::lock_guard hold(Lock());
    Sent().emplace_back(event);
}

std::vector<std::unique_ptr<GameEvent>> TakeSentGameEvents()
{
    std::lock_guard hold(Lock());
    std::vector<std::unique_ptr<GameEvent>> out;
    out.swap(Sent());
    return out;
}

void SendStaffAlertToClients(const std::string& text, std::uint16_t sideId, std::uint16_t networkId,
                             std::uint16_t category, std::uint32_t value)
{
    std::lock_guard hold(Lock());
    Alerts().push_back({text, sideId, networkId, category, value});
}

std::vector<SentStaffAlert> TakeSentStaffAlerts()
{
    std::lock_guard hold(Lock());
    std::vector<SentStaffAlert> out;
    out.swap(Alerts());
    return out;
}

namespace {
std::vector<SentShipPatrolSet>& PatrolSets()
{
    static std::vector<SentShipPatrolSet> sets;
    return sets;
}
}  // namespace

void SendShipPatrolSet(const SentShipPatrolSet& message)
{
    std::lock_guard hold(Lock());
    PatrolSets().push_back(message);
}

std::vector<SentShipPatrolSet> TakeSentShipPatrolSets()
{
    std::lock_guard hold(Lock());
    std::vector<SentShipPatrolSet> out;
    out.swap(PatrolSets());
    return out;
}
