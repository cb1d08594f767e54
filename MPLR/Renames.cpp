/*
 * Carries new names of groups and reference points between the server's world and a client's.
 * WriteRenames looks up each marked object and writes its current name, while ReadRenames checks
 * each entry and sets the name in the world it is given. Both find objects through the same two
 * lookups, so they agree on what counts as a group or point of a side. SendRename is the other
 * direction, a client's request.
 */
#include "MPLR/Renames.h"

#include "Arena/Arena.h"
#include "Arena/Entities/Unit.h"
#include "MPLR/GameEventSender.h"
#include "MPLR/Messages.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "scenario/ReferencePoint.h"
#include "scenario/Side.h"

namespace {
// A unit that is no group, or a group of another side, counts as not found.
Unit* RenamedGroup(Arena& world, std::uint16_t sideId, std::uint16_t id)
{
    Unit* u = world.Units().Find(id);
    return u != nullptr && u->GroupType() != 0 && u->sideId == sideId ? u : nullptr;
}

ReferencePoint* RenamedPoint(Arena& world, std::uint16_t sideId, std::uint16_t id)
{
    Side* side = world.Sides().Find(sideId);
    return side != nullptr ? side->referencePoints.Find(id) : nullptr;
}
}  // namespace

std::string RenameRefusal(const std::string& name)
{
    if (name.size() > kMaxRenameChars) return "its name is longer than " + std::to_string(kMaxRenameChars) + " characters";
    // The length 2 is needed: without it the string would end at the zero byte and only '|' would
    // be searched for.
    if (name.find_first_of(std::string("|\0", 2)) != std::string::npos) return "its name holds a '|' or a zero byte";
    return {};
}

void WriteRenames(Arena& world, const std::vector<RenameMark>& marks, ByteWriter& w)
{
    // Names are gathered first because the count comes before the entries: three marks with one
    // object gone give a count of 2.
    std::vector<std::pair<const RenameMark*, std::string>> names;
    for (const RenameMark& m : marks) {
        if (m.kind == RenameKind::Group) {
            if (const Unit* g = RenamedGroup(world, m.sideId, m.id)) names.emplace_back(&m, g->name);
        } else if (const ReferencePoint* p = RenamedPoint(world, m.sideId, m.id)) {
            names.emplace_back(&m, p->Name());
        }
    }
    w.u16(static_cast<std::uint16_t>(names.size()));
    for (const auto& [m, name] : names) {
        w.u8(static_cast<std::uint8_t>(m->kind));
        w.u16(m->sideId);
        w.u16(m->id);
        w.str16(name);
    }
}

// Entries take effect one by one, so a bad third entry leaves the first two renamed.
bool ReadRenames(Arena& world, ByteReader& r)
{
    const std::uint16_t count = r.u16();
    // Each entry holds at least its kind, side, id and name length.
    if (!r.CheckCount(count, 7, "renames")) return false;
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::uint8_t kind = r.u8();
        const std::uint16_t sideId = r.u16(), id = r.u16();
        const std::string name = r.str16();
        if (!r.ok()) return false;
        if (kind != static_cast<std::uint8_t>(RenameKind::Group) && kind != static_cast<std::uint8_t>(RenameKind::ReferencePoint)) {
            r.Fail("rename of kind " + std::to_string(kind));
            return false;
        }
        if (const std::string why = RenameRefusal(name); !why.empty()) {
            r.Fail("rename refused: " + why);
            return false;
        }
        if (kind == static_cast<std::uint8_t>(RenameKind::Group)) {
            if (Unit* g = RenamedGroup(world, sideId, id)) g->name = name;
        } else if (ReferencePoint* p = RenamedPoint(world, sideId, id)) {
            p->SetName(name);
        }
    }
    return true;
}

void SendRename(RenameKind kind, std::uint16_t sideId, std::uint16_t id, const std::string& name)
{
    // A name of 40 bytes goes out as its first 31, the longest RenameRefusal accepts.
    SendClientMessage(MsgRename(kind, sideId, id, name.substr(0, kMaxRenameChars)));
}
