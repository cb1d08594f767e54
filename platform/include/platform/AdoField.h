#pragma once
// One column of an ADO record set: name, type and the value in the current row.
#include <cstdint>
#include <string>

#include "platform/AdoTypes.h"
#include "platform/Variant.h"

namespace plat {

class AdoField {
public:
    AdoField(std::string name, DataTypeEnum type, std::uint32_t definedSize)
        : m_name(std::move(name)), m_type(type), m_definedSize(definedSize)
    {
    }

    const std::string& Name() const { return m_name; }
    DataTypeEnum Type() const { return m_type; }
    std::uint32_t DefinedSize() const { return m_definedSize; }

    /// The value in the current row. Throws ComError when there is no current row or the stored value
    /// does not fit the column's type.
    Variant Value() const;

    // Set by the record set as it moves.
    void SetValue(Variant v, HRESULT error)
    {
        m_value = std::move(v);
        m_error = error;
    }

private:
    std::string m_name;
    DataTypeEnum m_type;
    std::uint32_t m_definedSize;
    Variant m_value;
    HRESULT m_error = ADO_E_NOCURRENTRECORD;
};

}  // namespace plat
