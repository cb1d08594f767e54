#pragma once
// Least form of the mounts an aircraft is built with: a mount from its record and the loadout mount,
// each keeping its stores as (weapon id, capacity, load). The full mount and its builders replace it;
// the aircraft reaches the stores only through MountStores.
#include <cstdint>
#include <vector>

#include "Arena/Components/Mount.h"

class Comm;
class Unit;

class MountLeast : public Mount {
public:
    struct Store {
        std::uint16_t weaponId = 0;
        std::uint16_t capacity = 0;  ///< the number of one load
        std::uint16_t load = 0;      ///< still carried
    };
    using Mount::Mount;
    std::vector<Store> stores;
};

constexpr std::uint32_t kMountLoadout = 0x1;

/// The stores of a mount, null for a mount that keeps none.
std::vector<MountLeast::Store>* MountStores(Mount& m);
/// A mount from its record with its weapon records, appended to the unit's mount list.
Mount* AddMountFromDatabase(Unit& unit, std::uint16_t mountRecordId);
/// The loadout mount (flag 0x1, database id the loadout): its stores, the fuel storages of drop and
/// ferry tanks and buddy stores (count times), and the comms of sensor pods. `planeFlags` gains 0x2 for
/// a buddy store. Nothing without a loadout record.
Mount* AddLoadoutMount(Unit& unit, std::uint16_t loadoutId, std::uint32_t* planeFlags);
/// A comm from its record, with the next free id of the unit's comm list.
Comm* AddCommFromDatabase(Unit& unit, std::uint16_t commRecordId);
/// The first mount with the loadout flag, or null.
Mount* FindLoadoutMount(Unit& unit);
