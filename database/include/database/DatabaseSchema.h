#pragma once
// What CheckSchema expects of a database: per table, per field, a type letter and a maximum size.
#include <cstdint>
#include <map>
#include <string>

struct FieldSpec {
    std::int32_t type = 'N';   ///< one of 'B', 'C', 'I', 'N', 'R', 'U'
    std::uint32_t size = 0;    ///< maximum size in bytes; 0 for text
};

/// Field name -> expected type; walked in byte order of the names.
using TableSchema = std::map<std::string, FieldSpec>;
/// Table name -> its fields; walked in byte order of the names.
using DatabaseSchema = std::map<std::string, TableSchema>;
