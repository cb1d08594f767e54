/*
 * Holds a double and stores a streamed one only after the reader reports ok, so a failed read
 * keeps the old value.
 */
#include "common/PropertyItemReal.h"

bool PropertyItemReal::GetReal(double& value)
{
    value = m_value.Get();
    return true;
}

bool PropertyItemReal::SetReal(double value)
{
    m_value.Set(value);
    return true;
}

bool PropertyItemReal::ReadValue(ByteReader& in)
{
    const double value = in.f64();
    if (!in.ok()) return false;
    m_value.Set(value);
    return true;
}

bool PropertyItemReal::WriteValue(ByteWriter& out)
{
    out.f64(m_value.Get());
    return out.ok();
}
