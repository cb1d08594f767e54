/*
 * Holds text in a NameString that is not bound, so setting it marks no tracker; a failed read
 * keeps the old text.
 */
#include "common/PropertyItemString.h"

bool PropertyItemString::GetString(std::string& value)
{
    value = m_value.Get();
    return true;
}

bool PropertyItemString::SetString(const std::string& value)
{
    m_value.Set(value);
    return true;
}

bool PropertyItemString::ReadValue(ByteReader& in)
{
    std::string value = in.str16();  // exactly the stored bytes
    if (!in.ok()) return false;
    m_value.Set(value);
    return true;
}

bool PropertyItemString::WriteValue(ByteWriter& out)
{
    return out.str16(m_value.Get());
}
