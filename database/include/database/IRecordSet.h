#pragma once
// The rows a query returned: a forward cursor with typed reads of the current row's fields by name.
// Outputs are written only on success.
#include <cstdint>
#include <string>
#include <vector>

#include "database/ISmartObject.h"

class IRecordSet : public virtual ISmartObject {
public:
    IRecordSet();
    IRecordSet(const IRecordSet& other);
    IRecordSet& operator=(const IRecordSet& other);

    /// -1 without a current row, or when the source cannot count.
    virtual std::int32_t GetRecordCount() = 0;
    /// Appends the field names (the list is not cleared) and stores their count.
    virtual void GetFieldNames(std::vector<std::string>& names, std::int32_t& count) = 0;
    /// Moves to the next row; true when there is one.
    virtual bool MoveNext() = 0;
    virtual bool GetBool(std::string field, bool& value) = 0;
    virtual bool GetString(std::string field, std::string& value) = 0;
    virtual bool GetDouble(std::string field, double& value) = 0;
    virtual bool GetFloat(std::string field, float& value) = 0;
    virtual bool GetUChar(std::string field, std::uint8_t& value) = 0;
    virtual bool GetChar(std::string field, std::int8_t& value) = 0;
    virtual bool GetUShort(std::string field, std::uint16_t& value) = 0;
    /// Reads only columns of the small-integer type.
    virtual bool GetShort(std::string field, std::int16_t& value) = 0;
    virtual bool GetULong(std::string field, std::uint32_t& value) = 0;
    /// A name that is not a field raises the platform's ComError.
    virtual bool GetLong(std::string field, std::int32_t& value) = 0;
    /// A name that is not a field raises the platform's ComError.
    virtual bool GetInt64(std::string field, std::int64_t& value) = 0;
    /// Type letter ('B', 'C', 'I', 'U', 'R', 'N') and size in bytes (0 for text); needs no current row.
    virtual bool GetFieldInfo(std::string field, std::int32_t& type, std::uint32_t& size) = 0;
    /// True while a row is current.
    virtual bool HasRecord() = 0;

protected:
    ~IRecordSet() = default;
};
