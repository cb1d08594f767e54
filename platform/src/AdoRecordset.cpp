/*
 * Walks forward through rows that come either from a live ODBC statement or from a list in memory.
 * FromStatement and FromRows both load the first row at once, MoveNext loads the next, and the
 * fields hold the values of the current row only. Running out of rows leads to Detach, which frees
 * the statement and makes the fields report that there is no current record. A statement-backed
 * set keeps its connection alive through m_owner.
 */
#include "platform/AdoRecordset.h"

#include <strings.h>

#include "OdbcSupport.h"
#include "platform/AdoConnection.h"
#include "platform/ComError.h"

namespace plat {

HRESULT AdoRecordset::QueryInterface(const IID& iid, void** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown) return E_NOINTERFACE;
    AddRef();
    *out = static_cast<IUnknown*>(this);
    return S_OK;
}

std::uint32_t AdoRecordset::AddRef() { return ++m_refs; }

std::uint32_t AdoRecordset::Release()
{
    const std::uint32_t left = --m_refs;
    if (left == 0) delete this;
    return left;
}

// The statement is freed while the connection is still referenced. Forget comes before Release
// because Release may delete the owner.
AdoRecordset::~AdoRecordset()
{
    Detach();
    if (m_owner) {
        m_owner->Forget(this);
        m_owner->Release();
    }
}

void AdoRecordset::Detach()
{
    if (m_stmt) {
        SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
        m_stmt = nullptr;
    }
    // Skipped when already at the end, so repeated calls are harmless. The stored error makes
    // AdoField::Value throw instead of returning values of the last row.
    if (!m_eof) {
        m_eof = true;
        for (AdoField& f : m_fields) f.SetValue({}, ADO_E_NOCURRENTRECORD);
    }
}

AdoRecordset* AdoRecordset::FromStatement(AdoConnection* owner, void* stmt)
{
    auto* rs = new AdoRecordset;
    rs->m_stmt = stmt;
    rs->m_owner = owner;
    owner->AddRef();
    owner->Track(rs);
    try {
        SQLSMALLINT columns = 0;
        odbc::Check(SQLNumResultCols(stmt, &columns), DB_E_ERRORSINCOMMAND, SQL_HANDLE_STMT, stmt,
                    "describing the result");
        for (SQLSMALLINT c = 1; c <= columns; ++c) {
            SQLCHAR name[256] = {};
            SQLSMALLINT nameLen = 0, sqlType = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            odbc::Check(SQLDescribeCol(stmt, SQLUSMALLINT(c), name, sizeof name, &nameLen, &sqlType, &size, &digits,
                                       &nullable),
                        DB_E_ERRORSINCOMMAND, SQL_HANDLE_STMT, stmt, "describing a column");
            SQLLEN isUnsigned = SQL_FALSE;
            SQLColAttribute(stmt, SQLUSMALLINT(c), SQL_DESC_UNSIGNED, nullptr, 0, nullptr, &isUnsigned);
            // Character and binary columns report no sign; the attribute matters for integers only.
            std::string fieldName(reinterpret_cast<const char*>(name));
            // A name that filled the buffer may have been cut (some drivers report the cut length), so
            // ask again with more room until it fits.
            for (std::size_t room = sizeof name; fieldName.size() + 1 >= room && room < 0x4000;) {
                // A 255-character name gives 255 + 1 >= 256, so it is asked for again with 512
                // bytes and the loop ends. Doubling stops at 0x4000 bytes, so a longer name stays
                // cut.
                room *= 2;
                std::vector<SQLCHAR> longName(room);
                odbc::Check(SQLDescribeCol(stmt, SQLUSMALLINT(c), longName.data(), SQLSMALLINT(room), &nameLen, nullptr,
                                           nullptr, nullptr, nullptr),
                            DB_E_ERRORSINCOMMAND, SQL_HANDLE_STMT, stmt, "describing a column");
                fieldName = reinterpret_cast<const char*>(longName.data());
            }
            // SQLULEN can be 64 bits wide, so larger sizes are capped at 0xFFFFFFFF instead of
            // wrapping.
            rs->m_fields.emplace_back(std::move(fieldName), odbc::ToAdoType(sqlType, isUnsigned == SQL_TRUE),
                                      static_cast<std::uint32_t>(size > 0xFFFFFFFFu ? 0xFFFFFFFFu : size));
        }
        if (columns > 0) {
            rs->FetchFromStatement();
            // Both flags are true for an empty result; otherwise the set stands on its first row
            // with both false.
            rs->m_bof = rs->m_eof;
        } else {
            // A statement such as UPDATE has no result columns, and fetching from it would be an
            // error, so it is released right away.
            rs->Detach();
        }
    } catch (...) {
        // Dropping the new object runs the destructor, which frees the statement and gives back
        // the reference on the owner.
        rs->Release();
        throw;
    }
    return rs;
}

AdoRecordset* AdoRecordset::FromRows(std::vector<AdoField> fields, std::vector<std::vector<Variant>> rows)
{
    auto* rs = new AdoRecordset;
    rs->m_fields = std::move(fields);
    rs->m_rows = std::move(rows);
    rs->m_recordCount = static_cast<std::int32_t>(rs->m_rows.size());
    rs->LoadMemoryRow();
    rs->m_bof = rs->m_eof;
    return rs;
}

void AdoRecordset::FetchFromStatement()
{
    const SQLRETURN rc = SQLFetch(m_stmt);
    if (rc == SQL_NO_DATA) {
        Detach();
        return;
    }
    odbc::Check(rc, DB_E_ERRORSINCOMMAND, SQL_HANDLE_STMT, m_stmt, "fetching a row");
    m_eof = false;
    for (std::size_t c = 0; c < m_fields.size(); ++c) {
        HRESULT error = S_OK;
        Variant v = odbc::ReadColumn(m_stmt, SQLUSMALLINT(c + 1), m_fields[c].Type(), error);
        // A conversion error is stored with its field rather than thrown, so the other columns of
        // the row stay readable.
        m_fields[c].SetValue(std::move(v), error);
    }
}

void AdoRecordset::LoadMemoryRow()
{
    if (m_nextRow >= m_rows.size()) {
        m_eof = false;  // let Detach mark the end and clear the values
        Detach();
        return;
    }
    m_eof = false;
    const auto& row = m_rows[m_nextRow++];
    // A row shorter than the field list is filled up with nulls.
    for (std::size_t c = 0; c < m_fields.size(); ++c) m_fields[c].SetValue(c < row.size() ? row[c] : Variant::Null(), S_OK);
}

// A set that has ended or was detached by AdoConnection::Close has m_eof set, so it throws here
// before either source is touched.
void AdoRecordset::MoveNext()
{
    if (m_eof) throw ComError(ADO_E_NOCURRENTRECORD, "Either BOF or EOF is True");
    m_bof = false;
    if (m_stmt)
        FetchFromStatement();
    else if (!m_rows.empty())
        LoadMemoryRow();
    else
        Detach();
}

const AdoField& AdoRecordset::Field(std::int32_t index) const
{
    if (index < 0 || index >= FieldCount())
        throw ComError(ADO_E_ITEMNOTFOUND, "Item cannot be found in the collection");
    return m_fields[std::size_t(index)];
}

// When several columns share a name, as in a join, the first one wins; the others are reachable by
// index only.
const AdoField& AdoRecordset::Field(const std::string& name) const
{
    for (const AdoField& f : m_fields)
        if (::strcasecmp(f.Name().c_str(), name.c_str()) == 0) return f;
    throw ComError(ADO_E_ITEMNOTFOUND, "Item cannot be found in the collection: " + name);
}

}  // namespace plat
