#pragma once
// Unit records read from fuzz bytes: their written form, the read-back check and the change record
// that may follow them in the input.
#include <string>
#include <type_traits>

#include "Arena/Components/DamageModel.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/Unit.h"
#include "FuzzTarget.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"

template <class T>
std::string RecordBytes(T& thing)
{
    ByteWriter w;
    thing.Write(w);
    return w.Data();
}

/// A unit's record `bytes` holding an external damage model's block (kind 1, class id, length, the
/// plug-in's own bytes) instead of its built-in one; unchanged when the built-in block is not found.
inline std::string WithExternalDamageModel(Unit& u, const std::string& bytes)
{
    if (!u.damageModel) return bytes;
    ByteWriter builtIn;
    ModelStreamOut out(builtIn);
    u.damageModel->Save(&out);
    const std::string block(builtIn.Data());
    std::string withExternal = bytes;
    const std::size_t at = withExternal.find(block);
    if (at == std::string::npos) return withExternal;
    ByteWriter w;
    w.u32(1);
    w.bytes(std::string("\x01\x00\x1e\x5a\x01\x00\x00\x40\x80\x00\x00\x00\x00\x00\x00\x09", 16));
    w.u32(4);
    w.u32(0x600D);
    withExternal.replace(at, block.size(), std::string(w.Data()));
    return withExternal;
}

/// What a unit read from fuzz bytes writes reads back whole.
inline void CheckUnitReadsBack(Unit& unit, const char* what)
{
    const std::string once = RecordBytes(unit);
    ByteReader back(once);
    auto again = IDListTraits<Unit>::ReadNew(back);
    FuzzCheck(again && back.Left() == 0, what);
}

/// The input left after the record is the unit's change record, played forward or back.
inline void PlayRemainingChanges(Unit& unit, ByteReader& r, bool forward)
{
    if (r.Left() == 0) return;
    unit.BindTracker(0);
    unit.PlaybackChanges(r, forward);
}

/// Every word of a tracker marked for the receivers in mask.
inline void MarkEveryWord(MemberChangeTracker& tracker, MemberChangeTracker::TrackSet mask)
{
    for (std::uint32_t i = 0; i < tracker.WordCount(); ++i) tracker.MarkChanged(mask, i);
}

/// The clients' change write of a record that accepted fuzz input, every word marked for them (a
/// group's three axes and its formation too): no count may overflow its 16 bits, and the nested
/// records keep no mark of the clients afterwards.
template <class T>
void CheckClientDelta(T& record, MemberChangeTracker* part = nullptr)
{
    constexpr MemberChangeTracker::TrackSet kClients = 2;
    TreeListBase& node = record;
    node.BindTracker(kClients);
    MarkEveryWord(node.Tracker(), kClients);
    if (part) MarkEveryWord(*part, kClients);
    Group* group = nullptr;
    if constexpr (std::is_base_of_v<Unit, T>) group = dynamic_cast<Group*>(static_cast<Unit*>(&record));
    if (group) {
        for (Axis& axis : group->axes) MarkEveryWord(axis.Tracker(), kClients);
        MarkEveryWord(group->formation.Tracker(), kClients);
    }
    ByteWriter w;
    node.WriteClientChanges(w, kClients);
    FuzzCheck(w.ok(), "a client change write fits its counts");
    if (group) {
        for (Axis& axis : group->axes) FuzzCheck(!axis.IsChanged(kClients), "an axis's client delta leaves no mark");
        FuzzCheck(!group->formation.IsChanged(kClients), "a formation's client delta leaves no mark");
    }
}
