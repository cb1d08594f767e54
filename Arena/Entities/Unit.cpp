#include "Arena/Entities/Unit.h"

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/WorldAccessors.h"

Unit::Unit(std::uint16_t id, char typeLetter) : TreeList<Unit>(id), m_typeLetter(typeLetter) {}

Unit::~Unit()
{
    EndFastUpdate();
    if (Arena* world = CurrentWorld()) world->ForgetUnit(*this);  // still linked here: cursors move on
}

void Unit::UpdateMovement(std::uint32_t) {}
void Unit::Engage(Unit&) {}
void Unit::DetectTargets(Unit&) {}

void Unit::BeginFastUpdate()
{
    Session* s = CurrentSession();
    if (m_fastUpdate || !s) return;
    m_fastUpdate = true;
    ++s->fastUpdateCount;
}

void Unit::EndFastUpdate()
{
    Session* s = CurrentSession();
    if (!m_fastUpdate || !s) return;
    m_fastUpdate = false;
    if (s->fastUpdateCount > 0) --s->fastUpdateCount;
}

void Unit::Write(ByteWriter& w) const
{
    w.u16(GetId());
    w.u8(static_cast<std::uint8_t>(m_typeLetter));
    w.u16(sideId);
    w.u16(networkId);
    w.u16(targetId);
    w.u32(flags);
}

void Unit::Read(ByteReader& r)
{
    SetId(r.u16());
    m_typeLetter = static_cast<char>(r.u8());
    sideId.SetRaw(r.u16());
    networkId.SetRaw(r.u16());
    targetId.SetRaw(r.u16());
    flags.SetRaw(r.u32());
}
