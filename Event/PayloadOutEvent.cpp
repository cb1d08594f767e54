// The handler of PayloadOutEvent (its class and stream form are the damage effects').
#include <string>
#include <vector>

#include "Arena/Entities/Plane.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/DamageEffectEvents.h"
#include "gameui/Game2UI.h"

// Takes weapons off a plane's loadout, either as a percentage or as a number of items, and adds
// what JettisonStore reports to one alert text. The result is false on every path.
bool PayloadOutEvent::HandleEvent()
{
    auto* plane = dynamic_cast<Plane*>(FindUnit(GetUnitId()));
    if (!plane) return false;
    std::string text = "Unit " + std::to_string(GetUnitId()) + " - " + plane->name + " Payload Damaged : " +
                       std::to_string(value.Get()) + (relative ? " percent loss" : " destroyed") + "\n";
    Mount* mount = plane->LoadoutMount();
    if (!mount) return false;

    struct Entry {
        std::uint16_t weaponId, count, lost;
    };
    // Losses are tallied on this copy, so no loop is walking the mount's own list while
    // JettisonStore is called.
    std::vector<Entry> entries;
    std::uint32_t total = 0;
    for (const Mount::WeaponEntry& s : mount->weapons)
        if (s.count > 0) {
            entries.push_back({s.weaponId, s.count, 0});
            total += s.count;
        }
    if (total == 0) return false;
    // A count covering the whole load becomes 100 percent and skips the random picks: with 6 items
    // loaded, a value of 6 or 9 drops all. The text already holds the original count.
    if (!relative && value >= total) {
        value = 100;
        relative = true;
    }
    bool jettisoned = false;
    if (!relative) {
        // Each pick walks the items not picked yet, so a loss of n takes n different items.
        std::uint32_t left = total;
        while (value > 0 && left > 0) {
            std::uint32_t k = RandomRoll(static_cast<std::uint16_t>(std::min<std::uint32_t>(left, 0xFFFF)));
            // With entries of 2 and 4 and one already lost from the first, k = 3 passes the 1
            // remaining there and lands as 2 in the second.
            for (Entry& e : entries) {
                const std::uint32_t remaining = e.count - e.lost;
                if (k < remaining) {
                    ++e.lost;
                    break;
                }
                k -= remaining;
            }
            value = value - 1;
            --left;
        }
        for (const Entry& e : entries)
            if (e.lost > 0) {
                text += "  ";
                plane->JettisonStore(e.weaponId, e.lost, text);
                jettisoned = true;
            }
    } else {
        for (const Entry& e : entries) {
            std::uint16_t n = 0;
            // Below 100 each item gets its own roll, so 50 percent of 4 items can cost anything
            // from 0 to 4.
            if (value >= 100) n = e.count;
            else
                for (std::uint16_t i = 0; i < e.count; ++i)
                    if (RandomRoll(100) < value) ++n;
            if (n == 0) continue;
            text += "  ";
            plane->JettisonStore(e.weaponId, n, text);
            jettisoned = true;
        }
    }
    if (jettisoned) ShowStaffAlert(text, plane->networkId, plane->sideId, 32, 16, 'P');
    return false;
}
