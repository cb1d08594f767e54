#pragma once
// A forward-only ADO record set over an ODBC statement (or over rows already in memory, for schema
// queries). The current row is fetched ahead, so BOF and EOF are known without another call.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/AdoField.h"
#include "platform/Com.h"

namespace plat {

class AdoConnection;

class AdoRecordset final : public IUnknown {
public:
    HRESULT QueryInterface(const IID& iid, void** out) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;

    bool BOF() const { return m_bof; }
    bool IsEOF() const { return m_eof; }
    /// -1 when the count is not known without reading to the end (statement results).
    std::int32_t RecordCount() const { return m_recordCount; }
    /// Throws ComError at EOF, or when the next row cannot be read.
    void MoveNext();

    std::int32_t FieldCount() const { return static_cast<std::int32_t>(m_fields.size()); }
    /// Throws ComError (ADO_E_ITEMNOTFOUND) for an index out of range.
    const AdoField& Field(std::int32_t index) const;
    /// By name, ignoring ASCII case as ADO does; throws ComError (ADO_E_ITEMNOTFOUND) when absent.
    const AdoField& Field(const std::string& name) const;

    // Used by AdoConnection.
    static AdoRecordset* FromStatement(AdoConnection* owner, void* stmt);
    static AdoRecordset* FromRows(std::vector<AdoField> fields, std::vector<std::vector<Variant>> rows);
    void Detach();  // the connection is closing: drop the statement

private:
    AdoRecordset() = default;
    ~AdoRecordset();
    void FetchFromStatement();
    void LoadMemoryRow();

    std::uint32_t m_refs = 1;
    AdoConnection* m_owner = nullptr;  // kept alive by the reference taken in FromStatement
    void* m_stmt = nullptr;            // ODBC statement; null for memory rows or once detached
    std::vector<AdoField> m_fields;
    std::vector<std::vector<Variant>> m_rows;
    std::size_t m_nextRow = 0;
    bool m_bof = true;
    bool m_eof = true;
    std::int32_t m_recordCount = -1;
};

}  // namespace plat
