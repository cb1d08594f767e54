#pragma once
// ADO connection over the ODBC driver manager. Connection strings: a data-link reference
// "File Name=<.udl>", an ODBC string naming "Driver=" or "DSN=", or "Data Source=<file>" (an
// embedded SQLite file). Errors are raised as ComError with the driver's diagnostics.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/Com.h"
#include "platform/ComPtr.h"
#include "platform/Variant.h"

namespace plat {

class AdoRecordset;

class AdoConnection final : public IUnknown {
public:
    /// Creates a closed connection (stands in for creating the ADO object by class id); the calling
    /// thread must have initialised its apartment.
    static HRESULT Create(ComPtr<AdoConnection>& out);

    HRESULT QueryInterface(const IID& iid, void** out) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;

    void SetConnectionString(std::string text) { m_connectionString = std::move(text); }
    const std::string& ConnectionString() const { return m_connectionString; }

    /// Opens the connection. `user` and `password` go to the driver only; neither is kept or logged.
    void Open(const std::string& connectionString, const std::string& user, const std::string& password,
              std::int32_t options);
    std::int32_t State() const;
    /// Runs `sql`. With adExecuteNoRecords returns null; otherwise the result rows.
    ComPtr<AdoRecordset> Execute(const std::string& sql, std::int32_t* recordsAffected, std::int32_t options);
    /// adSchemaColumns only; restrictions: catalog, schema, table, column (empty or VT_BSTR).
    ComPtr<AdoRecordset> OpenSchema(std::int32_t schema, const std::vector<Variant>& restrictions);
    void Close();

    // Record sets on this connection's statements, detached when it closes.
    void Track(AdoRecordset* rs) { m_recordsets.insert(rs); }
    void Forget(AdoRecordset* rs) { m_recordsets.erase(rs); }

private:
    AdoConnection() = default;
    ~AdoConnection();
    void* NewStatement();

    std::uint32_t m_refs = 1;
    std::string m_connectionString;
    void* m_env = nullptr;  // ODBC environment
    void* m_dbc = nullptr;  // ODBC connection, set while open
    std::set<AdoRecordset*> m_recordsets;
};

}  // namespace plat
