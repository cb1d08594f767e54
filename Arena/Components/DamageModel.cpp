#include "Arena/Components/DamageModel.h"

#include <cstring>
#include <string>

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
