/*
 * Hands out a field's stored value, or throws ComError when an error was stored along with it.
 */
#include "platform/AdoField.h"

#include "platform/ComError.h"

namespace plat {

Variant AdoField::Value() const
{
    if (m_error == ADO_E_NOCURRENTRECORD)
        throw ComError(m_error, "Either BOF or EOF is True, or the current record has been deleted");
    if (m_error != S_OK) throw ComError(m_error, "The value of field " + m_name + " does not fit its type");
    return m_value;
}

}  // namespace plat
