/*
 * Keeps the integer as unsigned bits and casts on the way in and out, so -1 is stored and streamed
 * as 4294967295; a failed read keeps the old value.
 */
#include "common/PropertyItemInteger.h"

bool PropertyItemInteger::GetInteger(std::int32_t& value)
{
    value = static_cast<std::int32_t>(m_value.Get());
    return true;
}

bool PropertyItemInteger::SetInteger(std::int32_t value)
{
    m_value.Set(static_cast<std::uint32_t>(value));
    return true;
}

bool PropertyItemInteger::ReadValue(ByteReader& in)
{
    const std::uint32_t value = in.u32();
    if (!in.ok()) return false;
    m_value.Set(value);
    return true;
}

bool PropertyItemInteger::WriteValue(ByteWriter& out)
{
    out.u32(m_value.Get());
    return out.ok();
}
