/*
 * Names property type codes by indexing a table kept in enum order.
 */
#include "common/PropertyTypes.h"

const char* PropertyTypeName(std::uint8_t code)
{
    static const char* const kNames[] = {"Integer", "PropertySet", "Real", "String", "Null"};
    return code <= kMaxPropertyTypeCode ? kNames[code] : "";
}
