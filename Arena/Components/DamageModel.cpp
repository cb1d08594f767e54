#include "Arena/Components/DamageModel.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Arena/Entities/WorldAccessors.h"
#include "Event/SpeedEvents.h"

const plat::IID IID_IDamageModel = {0x8E0B06F4, 0x6FEF, 0x4C3F, {0xA4, 0x21, 0x78, 0xAF, 0xB2, 0x40, 0xD6, 0x3A}};

bool ModelStreamOut::WriteBytes(const void* bytes, std::uint32_t count)
{
    if (!bytes && count) return false;
    m_w.bytes(bytes, count);
    return m_w.ok();
}

bool ModelStreamIn::ReadBytes(void* bytes, std::uint32_t count)
{
    if (!bytes && count) return false;
    if (count > m_r.Left()) {
        m_r.Fail("damage model: " + std::to_string(count) + " bytes wanted, " + std::to_string(m_r.Left()) + " left");
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) static_cast<std::uint8_t*>(bytes)[i] = m_r.u8();
    return m_r.ok();
}

namespace {
std::uint32_t Get32(IModelStreamIn* in)
{
    std::uint8_t b[4] = {};
    if (!in || !in->ReadBytes(b, 4)) return 0;
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}
void Put32(IModelStreamOut* out, std::uint32_t v)
{
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    if (out) out->WriteBytes(b, 4);
}
}  // namespace

VesselDamageModel::VesselDamageModel(Kind kind, IUnitInfo* unit, std::uint32_t capacity, std::uint32_t damage,
                                     std::uint32_t armour)
    : m_kind(kind), m_unit(unit), m_capacity(capacity), m_damage(std::min(damage, capacity)),
      m_previousDamage(m_damage), m_armour(armour)
{
}

plat::HRESULT VesselDamageModel::QueryInterface(const plat::IID& iid, void** out)
{
    if (!out) return plat::E_POINTER;
    if (iid == IID_IDamageModel || iid == plat::IID_IUnknown) {
        *out = static_cast<IDamageModel*>(this);
        AddRef();
        return plat::S_OK;
    }
    *out = nullptr;
    return plat::E_NOINTERFACE;
}

std::uint32_t VesselDamageModel::Release()
{
    const std::uint32_t n = --m_refs;
    if (n == 0) delete this;
    return n;
}

std::uint32_t VesselDamageModel::GetDamagePercent()
{
    return m_capacity ? static_cast<std::uint32_t>(std::uint64_t{m_damage} * 100 / m_capacity) : 0;
}

std::uint32_t VesselDamageModel::SpeedPoints() const
{
    return m_capacity ? static_cast<std::uint32_t>(std::uint64_t{m_damage} * 5 / m_capacity) : 0;
}

bool VesselDamageModel::ApplyDamage(std::uint32_t amount, std::uint32_t, float, float)
{
    if (amount == 0 || m_damage >= m_capacity) return false;
    const std::uint32_t before = SpeedPoints();
    m_damage = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{m_damage} + amount, m_capacity));
    QueueSpeedEvents(before);
    return true;
}

bool VesselDamageModel::Repair(std::uint32_t points)
{
    if (points == 0 || m_damage == 0) return false;
    const std::uint32_t before = SpeedPoints();
    m_damage = points >= m_damage ? 0 : m_damage - points;
    QueueSpeedEvents(before);
    return true;
}

void VesselDamageModel::Load(IModelStreamIn* in)
{
    m_capacity = Get32(in);
    m_damage = std::min(Get32(in), m_capacity);
    m_armour = Get32(in);
    m_previousDamage = m_damage;
}

void VesselDamageModel::Save(IModelStreamOut* out)
{
    Put32(out, 0);
    Put32(out, m_capacity);
    Put32(out, m_damage);
    Put32(out, m_armour);
}

void VesselDamageModel::Record(IModelStreamOut* out)
{
    Put32(out, m_damage);
    Put32(out, m_previousDamage);
    m_previousDamage = m_damage;
}

void VesselDamageModel::Playback(IModelStreamIn* in, bool forward)
{
    const std::uint32_t now = Get32(in);
    const std::uint32_t before = Get32(in);
    m_damage = std::min(forward ? now : before, m_capacity);
    m_previousDamage = m_damage;
}

void VesselDamageModel::ReadDamage(IModelStreamIn* in) { m_damage = std::min(Get32(in), m_capacity); }
void VesselDamageModel::WriteDamage(IModelStreamOut* out) { Put32(out, m_damage); }

void VesselDamageModel::QueueSpeedEvents(std::uint32_t before)
{
    const std::uint32_t after = SpeedPoints();
    if (after == before || !m_unit) return;
    const auto id = m_unit->GetID();
    if (after > before) ScheduleEvent(new SpeedHitEvent(id, static_cast<std::uint8_t>(after - before)));
    else ScheduleEvent(new SpeedRepairEvent(id, static_cast<std::uint8_t>(before - after)));
}
