/*
 * Runs SQL over a single ADO connection and checks that its tables fit an expected schema. The
 * constructor opens the connection and swallows a ComError, so Query and ExecuteCommand ask
 * ConnectionOpen for the live state and do nothing when it is closed. Query wraps the rows in a
 * RecordSetADO and hands the sole reference to the caller's holder. CheckSchema builds on Query
 * and on the type letters RecordSetADO reports, which IsSchemaCompatible compares with the
 * expected fields.
 */
#include "DatabaseADO.h"

#include <vector>

#include "RecordSetADO.h"
#include "platform/AdoRecordset.h"
#include "platform/ComError.h"
#include "zephlib/Logger.h"

using namespace plat;

IDatabase::IDatabase() = default;
IDatabase::IDatabase(const IDatabase&) {}
IDatabase& IDatabase::operator=(const IDatabase&) { return *this; }

// Doubling an inner quote keeps it part of the name: a"b becomes "a""b".
std::string QuoteSqlIdentifier(const std::string& name)
{
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

DatabaseADO::DatabaseADO(const DatabaseSpecification& spec) : m_provider(spec.GetProvider())
{
    try {
        ComPtr<AdoConnection> connection;
        const HRESULT hr = AdoConnection::Create(connection);
        if (FAILED(hr)) throw ComError(hr, "cannot create a connection");
        // Stored before Open, so a failed open leaves a non-null but closed connection; this is
        // why ConnectionOpen tests the state as well as the pointer.
        m_connection = connection;
        m_connection->SetConnectionString(m_provider);
        m_connection->Open(m_provider, spec.GetUser(), spec.GetPassword(), adOptionUnspecified);
        m_open = true;
    } catch (const ComError&) {
        // Reported through IsOpen only; the message could carry connection details.
    }
}

DatabaseADO::~DatabaseADO()
{
    try {
        if (ConnectionOpen()) m_connection->Close();
    } catch (...) {
    }
}

bool DatabaseADO::ConnectionOpen() const { return m_connection && m_connection->State() == adStateOpen; }

void DatabaseADO::Query(std::string sql, SmartPointer<IRecordSet>& result)
{
    // Emptied first, so a closed connection or a throwing Execute leaves the caller without stale
    // rows.
    result.Release();
    if (!ConnectionOpen()) return;
    ComPtr<AdoRecordset> rows = m_connection->Execute(sql, nullptr, 0);
    AdoptNew(result, new RecordSetADO(std::move(rows)));
}

void DatabaseADO::ExecuteCommand(std::string sql)
{
    if (!ConnectionOpen()) return;
    m_connection->Execute(sql, nullptr, adExecuteNoRecords);
}

// With equal letters the column may be narrower than expected but not wider. Integers of any size
// satisfy 'B' and 'R'. Mixed signedness needs a strictly smaller column: for an expected 'I' of 4
// bytes, 'U' of 2 passes and 'U' of 4 fails.
bool DatabaseADO::IsSchemaCompatible(const FieldSpec& expected, std::int32_t letter, std::uint32_t size)
{
    if (letter == expected.type && size <= expected.size) return true;
    switch (expected.type) {
    case 'B':
    case 'R': return letter == 'I' || letter == 'U';
    case 'I': return letter == 'U' && size < expected.size;
    case 'U': return letter == 'I' && size < expected.size;
    default: return false;
    }
}

void DatabaseADO::WriteSchemaLog(const std::string& logName, const std::string& text, const std::string& argument)
{
    if (logName.empty()) return;
    *Logger::GetInstance(logName) << text << " " << argument << "\n";
}

bool DatabaseADO::CheckSchema(const DatabaseSchema& schema, std::string logName)
{
    bool result = true;
    SmartPointer<IRecordSet> q;
    for (const auto& [table, fields] : schema) {
        WriteSchemaLog(logName, "\nChecking Table ", table);
        if (!m_connection) throw ComError(E_POINTER, "no connection");
        // The column schema is restricted by catalog, schema, table and column, in that order; an
        // empty Variant leaves its position unrestricted.
        const std::vector<Variant> restrictions = {Variant(), Variant(), Variant::Text(table), Variant()};
        ComPtr<AdoRecordset> columns = m_connection->OpenSchema(adSchemaColumns, restrictions);
        SmartPointer<IRecordSet> c;
        AdoptNew(c, new RecordSetADO(std::move(columns)));
        // Comparing with 0 rather than testing for a positive count lets through the -1 that ADO
        // gives when it cannot tell the count.
        if (c && c->HasRecord() && c->GetRecordCount() != 0) {
            // The name comes from the caller's configuration: quoted, never pasted in raw.
            Query("SELECT * FROM " + QuoteSqlIdentifier(table), q);
            if (q) {
                for (const auto& [name, spec] : fields) {
                    std::int32_t letter = 0;
                    std::uint32_t size = 0;
                    // Reads the column's definition, not a row, so a table without rows can still
                    // be checked.
                    if (q->GetFieldInfo(name, letter, size)) {
                        if (!IsSchemaCompatible(spec, letter, size)) {
                            result = false;
                            WriteSchemaLog(logName, "Field in table does not match schema : ", name);
                        }
                    } else {
                        result = false;
                        WriteSchemaLog(logName, "Error fetching data for field ", name);
                    }
                }
            } else {
                result = false;
                WriteSchemaLog(logName, "Error Querying Table", "");
            }
        } else {
            result = false;
            WriteSchemaLog(logName, "Error finding table", "");
        }
        c.Release();
    }
    q.Release();
    return result;
}
