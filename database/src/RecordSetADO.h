#pragma once
// IRecordSet over one ADO record set.
#include "database/IRecordSet.h"
#include "database/SmartObject.h"
#include "platform/AdoRecordset.h"
#include "platform/ComPtr.h"

class RecordSetADO : public IRecordSet {
public:
    explicit RecordSetADO(plat::ComPtr<plat::AdoRecordset> recordset);
    virtual ~RecordSetADO();

    std::uint32_t AddRef() override { return m_counter.AddRef(); }
    std::uint32_t Release() override { return m_counter.Release(); }

    std::int32_t GetRecordCount() override;
    void GetFieldNames(std::vector<std::string>& names, std::int32_t& count) override;
    bool MoveNext() override;
    bool GetBool(std::string field, bool& value) override;
    bool GetString(std::string field, std::string& value) override;
    bool GetDouble(std::string field, double& value) override;
    bool GetFloat(std::string field, float& value) override;
    bool GetUChar(std::string field, std::uint8_t& value) override;
    bool GetChar(std::string field, std::int8_t& value) override;
    bool GetUShort(std::string field, std::uint16_t& value) override;
    bool GetShort(std::string field, std::int16_t& value) override;
    bool GetULong(std::string field, std::uint32_t& value) override;
    bool GetLong(std::string field, std::int32_t& value) override;
    bool GetInt64(std::string field, std::int64_t& value) override;
    bool GetFieldInfo(std::string field, std::int32_t& type, std::uint32_t& size) override;
    bool HasRecord() override;

    /// First step of the type-letter mapping: the variant type an ADO column type reads as
    /// (VT_EMPTY for types without a letter).
    static plat::VARTYPE ToVariantType(plat::DataTypeEnum type);

private:
    // The named field, or null when there is none (lookup errors swallowed).
    const plat::AdoField* FindQuietly(const std::string& name) const;
    enum class UnknownName : std::uint8_t { Fails, Raises };
    // The named field of the current record; null when there is no record, or no such field and
    // `unknown` is Fails (Raises lets the lookup's ComError through).
    const plat::AdoField* CurrentField(const std::string& name, UnknownName unknown);

    plat::ComPtr<plat::AdoRecordset> m_recordset;
    SmartObject<RecordSetADO> m_counter{this};
};
