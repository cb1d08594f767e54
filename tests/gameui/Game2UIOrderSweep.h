/*
 * Builds a table of named closures, each calling one or more interface orders with a single id,
 * and drives it against the world the calling test has set up. The sweep first picks one random
 * order per id, then runs the whole table over the id range, and repeats both passes in three
 * rounds. World, selection and event queue carry over from call to call, so later orders meet
 * whatever earlier ones left behind. Checks therefore compare the queue length just before and
 * after each call, not against zero.
 */
#pragma once
// Every order the screens give, sent to ids 0..last in a seeded random order and then each order to every
// id, over whatever world is current: nothing may crash, and an id of nothing or of a unit the player does
// not control queues no event. `contactId` is a contact the current network holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Arena/Entities/WorldAccessors.h"
#include "Event/GameEvent.h"
#include "sensors/ContactNotices.h"
#include "common/DialogSpec.h"
#include "gameui/Game2Nav.h"
#include "gameui/Game2UIAccess.h"
#include "gameui/Game2UIIntercept.h"
#include "gameui/Game2UIOrders.h"
#include "gameui/Game2UIThreats.h"
#include "gameui/SideSelection.h"
#include "gameui/UI2SIDE.h"
#include "gameui/Game2UI.h"

namespace g2ui {

// Walks the queue by handing each found event back as the place to resume, starting from nullptr.
// It removes nothing, so counting does not disturb the sweep.
inline int CountQueuedEvents()
{
    int n = 0;
    for (GameEvent* e = FindNextEvent(nullptr, 255); e; e = FindNextEvent(e, 255)) ++n;
    return n;
}

using Order = std::function<void(std::uint16_t)>;

// The closures copy `contactId`, so the table stays usable after this function returns. Orders
// that act on the selection set it to the id first.
inline std::vector<std::pair<const char*, Order>> EveryOrder(std::uint16_t contactId)
{
    return {
        {"select+speed", [](std::uint16_t id) { SetSelectedUnitId(id); CanSetSpeed(); }},
        {"navigate", [](std::uint16_t id) { SetSelectedUnitId(id); CanNavigate(); }},
        {"formation", [](std::uint16_t id) { SetSelectedUnitId(id); CanEditFormation(); }},
        {"detach", [](std::uint16_t id) { OrderDetachUnit(id); }},
        {"recharge", [](std::uint16_t id) { SetSelectedUnitId(id); ToggleBatteryRecharge(); }},
        {"jettison", [](std::uint16_t id) { SetSelectedUnitId(id); JettisonExcessLoad(); JettisonAllLoad(); }},
        {"delete", [](std::uint16_t id) { DeleteUnit(id); }},
        {"seen", [](std::uint16_t id) { MarkContactsSeen({id}); }},
        {"stopped", [contactId](std::uint16_t id) { SetSelectedUnitId(id); MarkContactStopped(id); MarkContactStopped(contactId); }},
        {"attacker", [](std::uint16_t id) { SetNetworkAttacker(id); }},
        {"mission", [](std::uint16_t id) { AssignUnitToMission(id, id, true); SetUnitMissionGroup(id, id); }},
        {"current", [](std::uint16_t id) { SetSelectedUnitId(id); SelectCurrentUnitInOperations(); }},
        {"ui2side", [](std::uint16_t id) {
             // Results are dropped here: these calls only have to survive the id and leave the
             // queue no longer for a refused one.
             UI2SIDE::GetAssigned(id);
             UI2SIDE::GetUnAssigned(id);
             UI2SIDE::GetMissionText(id);
             UI2SIDE::MissionNewName("n", id);
             ApplyReferencePointsToMission(id);
             RemoveReferencePointsFromMission(id);
             DeleteReferencePoint(id);
             GetMissionNameForUnit(id);
         }},
        {"zone", [](std::uint16_t id) { GetThreatPoly(id, id); GetThreatPolyTypeMask(0, id); }},
        {"path refresh", [](std::uint16_t id) { Game2Nav::RefreshSelectedUnitPath(id); }},
        {"mission aircraft", [](std::uint16_t id) {
             // One number fills every id parameter, so a valid unit id also arrives where another
             // kind of id is expected.
             SplitMissionAircraft(id, id, id, id, 1);
             MergeMissionAircraft(id, id, id, id);
             ReselectMissionLoadout(id, id, id);
             GetMissionAircraftList(id);
             SetSelectedAircraftMission(id);
             AssignAircraftToSelectedMission({MissionAircraftLine{id, id, id, 1, 0}});
             UI2SIDE::GetMissionSettings(id);
         }},
        {"station", [](std::uint16_t id) { SuspendGroupStation(id, true); SuspendGroupStation(id, false); }},
        {"launcher", [contactId](std::uint16_t id) { ReportLaunchingSubmarine(id, contactId); }},
        {"interceptors", [](std::uint16_t id) {
             SetSelectedUnitId(id);
             // Null when the selected id is no contact or no aircraft can be offered, so the rest
             // is skipped.
             if (auto spec = BuildInterceptDialog()) {
                 // Marks every offered aircraft as chosen; with none chosen, finishing the dialog
                 // would create no mission.
                 for (auto& line : spec->lists[0]) line.state = 1;
                 InterceptDialogDone(std::move(spec));
             }
         }},
        {"attack", [](std::uint16_t id) { OrderAttack(id, {id}); }},
        {"aircraft action", [](std::uint16_t id) { StartAircraftAction(id); CompleteAircraftAction(id, {id}); }},
    };
}

/// Three seeded rounds of `EveryOrder` over ids 0..last.
inline void SweepEveryOrder(std::uint16_t last, std::uint16_t contactId, std::uint32_t seed)
{
    const auto orders = EveryOrder(contactId);
    // One generator serves all rounds, so each round draws different orders while the same seed
    // repeats the whole run.
    std::mt19937 draw(seed);
    for (int round = 0; round < 3; ++round) {
        // `last` must be below 65535, or `id` would wrap to 0 and the loop would never end. With
        // `last` 13 and 21 orders, a round makes 14 random calls and then 294 ordered ones.
        for (std::uint16_t id = 0; id <= last; ++id) {
            // The remainder picks the table index: a draw of 43 with 21 orders gives 1,
            // "navigate".
            const auto& [name, order] = orders[draw() % orders.size()];
            SCOPED_TRACE(std::string(name) + " " + std::to_string(id));
            // Decided before the order runs, because the order itself may delete the unit or
            // change who controls it.
            const bool refused = FindUnit(id) == nullptr || !IsPlayerUnit(id);
            const int before = CountQueuedEvents();
            order(id);
            // An intercept of such a target may still restart its interceptors' emission plans, dropping
            // queued sensor orders: fewer events, never more.
            if (refused) {
                EXPECT_LE(CountQueuedEvents(), before);
            }
        }
        for (const auto& [name, order] : orders)
            for (std::uint16_t id = 0; id <= last; ++id) {
                const bool refused = FindUnit(id) == nullptr || !IsPlayerUnit(id);
                const int before = CountQueuedEvents();
                order(id);
                if (refused) {
                    EXPECT_LE(CountQueuedEvents(), before) << name << " " << id;
                }
            }
    }
    // Clears the selection the orders left, so it does not leak into what the test does next.
    SetSelectedUnitId(0);
}

}  // namespace g2ui
