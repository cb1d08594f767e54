#pragma once
// The sixteen id sets saved and loaded with the world, at a fixed place of the world record: which
// database entries the world uses, one set per annex kind. The editors close them over the
// references between records (editor/database/AnnexClosure.h).
#include <array>
#include <cstdint>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/IDRecList.h"

/// Index of each set. Magazine comes before Mount here only; the database files load the other way.
enum class AnnexKind : std::uint8_t {
    AirFacility = 0, Comm, Facility, Fuel, Installation, Loadout, Magazine, Mount, Plane, Propulsion, Sensor,
    Ship, Sub, Weapon, WeaponRec, Warhead,
};

class WorldIdSets {
public:
    static constexpr int kCount = 16;

    /// Empties all sixteen, in storage order, with their recording RemoveAll.
    void Clear();
    /// The sixteen whole lists in order.
    bool Write(ByteWriter& w);
    /// Clears all sixteen, then reads them in order; false (reason in the reader) on a damaged stream.
    bool Read(ByteReader& r);
    IDRecList& Set(int i) { return m_sets.at(static_cast<std::size_t>(i)); }
    IDRecList& Set(AnnexKind k) { return m_sets[static_cast<std::size_t>(k)]; }

private:
    std::array<IDRecList, kCount> m_sets;
};

/// The group of sixteen id sets the closure works on.
using AnnexIdSets = WorldIdSets;

/// The calling thread's game's own sets, or null for the program's: a server hosts its games side by
/// side, each with its own.
using WorldIdSetsSource = WorldIdSets* (*)();
/// Set once at start-up (the server's); null: the program's sets only.
void SetWorldIdSetsSource(WorldIdSetsSource source);

/// The calling thread's game's sets where the source gives them, else the program's, created on first
/// use and kept until the process ends.
WorldIdSets& TheWorldIdSets();
