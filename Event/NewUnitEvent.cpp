#include "Event/NewUnitEvent.h"

#include "Arena/Arena.h"
#include "Arena/Entities/Facility.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Formation/StationRecord.h"
#include "Arena/Formation/GroupAxisEvalEvent.h"
#include "Event/DamageEffectEvents.h"
#include "common/StreamHelpers.h"
#include "scenario/SideManager.h"

namespace {
constexpr std::uint32_t kAxisEvalInterval = 900;

bool KnownKind(std::uint8_t k)
{
    switch (k) {
    case 'A': case 'B': case 'F': case 'G': case 'P': case 'S': case 'U': case 'W': return true;
    default: return false;
    }
}
}  // namespace

NewUnitEvent::NewUnitEvent(const std::string& n, char k, std::uint8_t s, std::uint16_t db, std::uint8_t join,
                           PathPoint* chain, std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d)
    : kind(static_cast<std::uint8_t>(k)), databaseId(db), side(s), joinFlag(join), name(n), first(a), second(b), third(c),
      fourth(d)
{
    if (chain) path.Append(chain);
}

void NewUnitEvent::Read(ByteReader& r, const FormatVersion&)
{
    time = r.u32();
    kind = r.u8();
    databaseId = r.u16();
    side = r.u8();
    joinFlag = r.u8();
    if (!r.ok() || !path.Read(r) || !ReadString(name, r)) return;
    first = r.u16();
    second = r.u16();
    third = r.u16();
    fourth = r.u16();
}

void NewUnitEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u32(time);
    w.u8(kind);
    w.u16(databaseId);
    w.u8(side);
    w.u8(joinFlag);
    const_cast<ListOfFileMgr<PathPoint>&>(path).Write(w);
    WriteString(name, w);
    w.u16(first);
    w.u16(second);
    w.u16(third);
    w.u16(fourth);
}

bool NewUnitEvent::HandleEvent()
{
    Arena* world = CurrentWorld();
    if (!world) return false;
    const char k = static_cast<char>(kind.Get());
    const bool formed = k == 'G' || k == 'B';
    if (formed) {
        const Unit* a = FindUnit(first);
        const Unit* b = FindUnit(second);
        if (!a && databaseId == 0) return false;
        if (a && b && a->groupId != 0 && a->groupId == b->groupId) return false;
        if ((a && a->TypeLetter() == 'W') || (b && b->TypeLetter() == 'W')) return false;
    }
    if (!KnownKind(kind)) return false;  // any other letter builds nothing
    auto unit = UnitFactory(k);
    if (!unit) return false;
    const std::uint16_t id = world->Units().NextFreeId();
    unit->SetId(id);
    unit->sideId = side.Get();
    const PathPoint* start = path.First();
    if (start) {
        unit->SetLocation(start->location);
        unit->UpdateProjection();
    }
    if (auto* f = dynamic_cast<Facility*>(unit.get())) {
        f->BuildFromDatabase(databaseId);
        f->SetFlags(Unit::kFlagDetectable | (f->comms.Count() >= 2 ? Unit::kFlagMutual : 0u) |
                    (f->sensors.Count() != 0 ? Unit::kFlagSenses : 0u));
    }
    Unit* u = world->Units().Insert(std::move(unit));
    if (!u) return false;
    m_built = id;
    if (u->GroupType()) u->SetGroupId(id);
    while (PathPoint* p = path.First()) {
        path.Remove(p);
        if (p == start || !(k == 'G' || k == 'A')) {
            delete p;
            continue;
        }
        u->path.Append(p);
    }
    const std::uint16_t startSpeed = k == 'G' ? 15 : k == 'A' ? 510 : 0;
    u->SetSpeed(startSpeed, u->altitude, true);

    if (auto* g = dynamic_cast<Group*>(u)) {
        if (k == 'A' && second == 0) {
            const auto templ = StationRecord::Create(StationRecord::kAirIntercept);
            if (first) g->AddMember(first, templ.get());
            if (third) g->AddMember(third, templ.get());
        } else {
            if (first) g->AddMember(first, nullptr);
            if (second) g->AddMember(second, nullptr);
        }
        if (k != 'A') ScheduleGroupAxisEval(id, world->GameTime() + kAxisEvalInterval);
    }
    if (k == 'F' && first != 0)
        if (Unit* host = FindUnit(first); host && host->GroupType() == 'B') static_cast<Group*>(host)->AddMember(id, nullptr);
    databaseId = 0;
    return false;
}
