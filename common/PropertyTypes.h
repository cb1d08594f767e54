#pragma once
// Type codes of property items, as the property-set files and stream forms store them.
#include <cstdint>

enum class PropertyType : std::uint8_t {
    Integer = 0,
    PropertySet = 1,
    Real = 2,
    String = 3,
    Null = 4,  ///< marks only that the name is present
};

/// The highest code a stream or file may hold; anything above is damage.
constexpr std::uint8_t kMaxPropertyTypeCode = 4;

/// "Integer", "PropertySet", "Real", "String" or "Null"; empty for an unknown code.
const char* PropertyTypeName(std::uint8_t code);
