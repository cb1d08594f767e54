/*
 * Stores orders in lists instead of sending them: events, patrol choices, group detaches, launches
 * and intercepts wait until a Take function swaps them out. Server notices do go out when they
 * can, staff alerts through the alert route and side changes and hits through the queue of the
 * current session. One mutex guards the lists. These functions have the same signatures as those
 * in GameEventSender.cpp, so a program can link one of the two sources, not both.
 */
#include "MPLR/GameEventSenderLeast.h"

#include <mutex>

#include "Event/GameEvent.h"
#include "gameui/StaffAlertRoute.h"
#include "MPLR/MessageQueue.h"
#include "MPLR/Messages.h"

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
std::vector<SentSideChange>& SideChanges()
{
    static std::vector<SentSideChange> changes;
    return changes;
}
std::vector<SentStaffAlert>& Alerts()
{
    static std::vector<SentStaffAlert> alerts;
    return alerts;
}
}  // namespace

// There is no test of the event's type and no message. A non-null event passes to the list's
// unique_ptr, so the caller must not delete it.
void SendGameEvent(GameEvent* event)
{
    if (!event) return;
    std::lock_guard hold(Lock());
    Sent().emplace_back(event);
}

// The caller becomes the owner of the events, and the list starts again empty.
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
    // The server build routes it to the players of the game; without a route it is kept.
    if (const StaffAlertRoute route = GetStaffAlertRoute()) {
        // Network goes before side and value before category here, the reverse of this function's
        // parameters.
        route(text, networkId, sideId, value, category, 0);
        return;
    }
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

void SendUnitSetSideToClients(std::uint16_t unitId, std::int16_t sideId, std::uint16_t missionId)
{
    MessageQueue* queue = MessageQueue::Get();
    // A client's queue, or a thread without a current session, falls through to the list, so the
    // change is kept rather than lost.
    if (queue != nullptr && !queue->IsClient() && MessageQueue::GetCurrentSession() != nullptr) {
        LayoutMessage notice(static_cast<int>(MessageType::UnitSetSide));
        notice.numbers = {unitId, sideId, missionId};
        queue->PostSimMessage(notice);
        return;
    }
    std::lock_guard hold(Lock());
    SideChanges().push_back({unitId, sideId, missionId});
}

// False means that nothing was posted or stored, so the caller has to show the hit itself.
bool SendUnitHitToClients(std::uint16_t unitId)
{
    MessageQueue* queue = MessageQueue::Get();
    if (queue == nullptr || queue->IsClient() || MessageQueue::GetCurrentSession() == nullptr) return false;
    LayoutMessage notice(static_cast<int>(MessageType::ShowUnitHit));
    notice.numbers = {unitId};
    queue->PostSimMessage(notice);
    return true;
}

std::vector<SentSideChange> TakeSentSideChanges()
{
    std::lock_guard hold(Lock());
    std::vector<SentSideChange> out;
    out.swap(SideChanges());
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
    // Stored exactly as given: a memberId of 0 stays 0, and whoever takes the record must resolve
    // it.
    PatrolSets().push_back(message);
}

std::vector<SentShipPatrolSet> TakeSentShipPatrolSets()
{
    std::lock_guard hold(Lock());
    std::vector<SentShipPatrolSet> out;
    out.swap(PatrolSets());
    return out;
}

namespace {
std::vector<SentGroupDetach>& GroupDetaches()
{
    static std::vector<SentGroupDetach> detaches;
    return detaches;
}
}  // namespace

void SendGroupDetach(std::uint16_t unitId, std::uint16_t groupId)
{
    std::lock_guard hold(Lock());
    // The unit comes first and the group second, both of one integer type, so the order matters.
    GroupDetaches().push_back(SentGroupDetach{unitId, groupId});
}

std::vector<SentGroupDetach> TakeSentGroupDetaches()
{
    std::lock_guard hold(Lock());
    std::vector<SentGroupDetach> out;
    out.swap(GroupDetaches());
    return out;
}

namespace {
std::vector<std::string>& Launches()
{
    static std::vector<std::string> launches;
    return launches;
}
}  // namespace

void SendLaunchAircraft(std::string block)
{
    std::lock_guard hold(Lock());
    // The block is moved in whole, with no limit on its length.
    Launches().push_back(std::move(block));
}

std::vector<std::string> TakeSentLaunches()
{
    std::lock_guard hold(Lock());
    std::vector<std::string> out;
    out.swap(Launches());
    return out;
}

namespace {
std::vector<SentIntercept>& Intercepts()
{
    static std::vector<SentIntercept> intercepts;
    return intercepts;
}
}  // namespace

void SendIntercept(std::uint16_t sideId, std::string block)
{
    std::lock_guard hold(Lock());
    // The side is kept beside the block because the block itself lists just interceptor and target
    // ids.
    Intercepts().push_back(SentIntercept{sideId, std::move(block)});
}

std::vector<SentIntercept> TakeSentIntercepts()
{
    std::lock_guard hold(Lock());
    std::vector<SentIntercept> out;
    out.swap(Intercepts());
    return out;
}
