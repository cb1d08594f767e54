/*
 * Opens a database through ODBC and turns commands and column queries into record sets. Open has
 * to succeed first, because Execute and OpenSchema both take their statement from NewStatement,
 * which throws ComError while m_dbc is null. Execute hands its live statement on to a record set
 * that fetches row by row, whereas OpenSchema copies the whole answer into memory and frees the
 * statement itself. Close detaches the record sets held in m_recordsets before the connection
 * handle goes, and keeps m_env for a later Open.
 */
#include "platform/AdoConnection.h"

#include <new>

#include "OdbcSupport.h"
#include "platform/AdoRecordset.h"
#include "platform/ComError.h"
#include "platform/DataLink.h"

namespace plat {

namespace {
constexpr HRESULT kAlreadyOpen = MakeResult(0x800A0E79u);

// Overwrites text that held a password before it is freed.
void Wipe(std::string& s)
{
    for (char& c : s) c = '\0';
    s.clear();
}
}  // namespace

// Needs a successful CoInitializeEx on the calling thread. `out` is emptied first, so it holds
// nothing after a failure.
HRESULT AdoConnection::Create(ComPtr<AdoConnection>& out)
{
    out.Reset();
    if (!CoIsInitialized()) return CO_E_NOTINITIALIZED;
    auto* c = new (std::nothrow) AdoConnection;
    if (!c) return E_OUTOFMEMORY;
    out = ComPtr<AdoConnection>::Attach(c);
    return S_OK;
}

HRESULT AdoConnection::QueryInterface(const IID& iid, void** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown) return E_NOINTERFACE;
    AddRef();
    *out = static_cast<IUnknown*>(this);
    return S_OK;
}

std::uint32_t AdoConnection::AddRef() { return ++m_refs; }

std::uint32_t AdoConnection::Release()
{
    // The count is kept in a local because m_refs is gone once the object is deleted.
    const std::uint32_t left = --m_refs;
    if (left == 0) delete this;
    return left;
}

// A record set made from a statement holds a reference on its connection, so none is still using
// m_dbc when this runs.
AdoConnection::~AdoConnection()
{
    if (m_dbc) {
        SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
    }
    if (m_env) SQLFreeHandle(SQL_HANDLE_ENV, m_env);
}

// m_dbc is assigned only after the driver has connected, so a failed Open leaves the object closed
// and it can be called again. The user and password are appended after the conversion, and each
// exit past that point wipes the string that holds them.
void AdoConnection::Open(const std::string& connectionString, const std::string& user, const std::string& password,
                         std::int32_t /*options*/)
{
    if (m_dbc) throw ComError(kAlreadyOpen, "Operation is not allowed when the object is open");
    std::string odbcString, error;
    if (!DataLink::ToOdbc(connectionString, {}, odbcString, error)) throw ComError(E_FAIL, error);
    if (!user.empty()) odbcString += ";UID=" + DataLink::QuoteOdbcValue(user);
    if (!password.empty()) odbcString += ";PWD=" + DataLink::QuoteOdbcValue(password);

    if (!m_env) {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env))) {
            // A null m_env makes the next Open allocate again and keeps the destructor from
            // freeing a handle that was never made.
            m_env = nullptr;
            Wipe(odbcString);
            throw ComError(E_FAIL, "cannot allocate an ODBC environment");
        }
        // ODBC requires the version to be set on the environment before a connection handle can be
        // allocated from it.
        SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    }
    SQLHDBC dbc = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, m_env, &dbc))) {
        Wipe(odbcString);
        throw ComError(E_FAIL, "cannot allocate an ODBC connection: " + odbc::Diagnostics(SQL_HANDLE_ENV, m_env));
    }
    SQLCHAR out[1024];
    SQLSMALLINT outLen = 0;
    // With SQL_DRIVER_NOPROMPT the driver shows no dialog, so a string that lacks needed details
    // fails here.
    const SQLRETURN rc =
        SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(odbcString.data()), SQLSMALLINT(odbcString.size()),
                         out, sizeof out, &outLen, SQL_DRIVER_NOPROMPT);
    Wipe(odbcString);
    for (SQLCHAR& c : out) c = 0;  // the completed string may repeat the password
    if (!SQL_SUCCEEDED(rc)) {
        // Diagnostic records belong to the handle, so they are read before it is freed.
        const std::string diag = odbc::Diagnostics(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        throw ComError(E_FAIL, "cannot open the database: " + diag);
    }
    m_dbc = dbc;
}

std::int32_t AdoConnection::State() const { return m_dbc ? adStateOpen : adStateClosed; }

// The caller owns the returned handle and must either free it or pass it to a record set.
void* AdoConnection::NewStatement()
{
    if (!m_dbc) throw ComError(ADO_E_OBJECTCLOSED, "Operation is not allowed when the object is closed");
    SQLHSTMT stmt = nullptr;
    odbc::Check(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt), E_FAIL, SQL_HANDLE_DBC, m_dbc, "allocating a statement");
    return stmt;
}

ComPtr<AdoRecordset> AdoConnection::Execute(const std::string& sql, std::int32_t* recordsAffected,
                                            std::int32_t options)
{
    SQLHSTMT stmt = NewStatement();
    const SQLRETURN rc =
        SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQLINTEGER(sql.size()));
    // ODBC 3 returns SQL_NO_DATA for a searched UPDATE or DELETE that touched no rows, so that
    // counts as success.
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
        const std::string diag = odbc::Diagnostics(SQL_HANDLE_STMT, stmt);
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        throw ComError(DB_E_ERRORSINCOMMAND, diag);
    }
    if (recordsAffected) {
        // Stays -1 when the driver gives no count. The count must be taken before the statement is
        // freed below.
        SQLLEN rows = -1;
        SQLRowCount(stmt, &rows);
        *recordsAffected = std::int32_t(rows);
    }
    // Callers that ask for no records get an empty pointer, so they must not dereference the
    // result.
    if (options & adExecuteNoRecords) {
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return {};
    }
    // From here the record set owns the statement. FromStatement also disposes of it when it
    // throws, so there is nothing to free here.
    return ComPtr<AdoRecordset>::Attach(AdoRecordset::FromStatement(this, stmt));
}

ComPtr<AdoRecordset> AdoConnection::OpenSchema(std::int32_t schema, const std::vector<Variant>& restrictions)
{
    if (schema != adSchemaColumns) throw ComError(E_NOTIMPL, "schema query not supported");
    SQLHSTMT stmt = NewStatement();
    // Restrictions are names, not patterns: escape the pattern characters so "A_B" matches only itself.
    std::string escape = "\\";
    {
        SQLCHAR esc[8] = {};
        SQLSMALLINT len = 0;
        if (SQL_SUCCEEDED(SQLGetInfo(m_dbc, SQL_SEARCH_PATTERN_ESCAPE, esc, sizeof esc, &len)) && len > 0)
            escape = reinterpret_cast<const char*>(esc);
    }
    // Fills `out` from restriction i and returns false when that entry is absent or not text. An
    // empty text still counts as given. With the escape "\", the pattern T%_1 becomes T\%\_1, and
    // a backslash in the name is doubled.
    auto text = [&](std::size_t i, bool pattern, std::string& out) -> bool {
        if (i >= restrictions.size() || restrictions[i].vt != VT_BSTR) return false;
        out.clear();
        for (char c : restrictions[i].text) {
            if (pattern && (c == '_' || c == '%' || escape.find(c) == 0)) out += escape;
            out += c;
        }
        return true;
    };
    // SQLColumns takes the catalog as a plain name but the other three as search patterns, so only
    // those three are escaped.
    std::string catalog, schemaName, table, column;
    const bool hasCatalog = text(0, false, catalog);
    const bool hasSchema = text(1, true, schemaName);
    const bool hasTable = text(2, true, table);
    const bool hasColumn = text(3, true, column);
    // A restriction that was not given becomes a null pointer with length 0, which leaves that
    // column unrestricted.
    auto arg = [](bool has, std::string& s) { return has ? reinterpret_cast<SQLCHAR*>(s.data()) : nullptr; };
    auto len = [](bool has, std::string& s) { return has ? SQLSMALLINT(s.size()) : SQLSMALLINT(0); };
    const SQLRETURN rc = SQLColumns(stmt, arg(hasCatalog, catalog), len(hasCatalog, catalog), arg(hasSchema, schemaName),
                                    len(hasSchema, schemaName), arg(hasTable, table), len(hasTable, table),
                                    arg(hasColumn, column), len(hasColumn, column));
    if (!SQL_SUCCEEDED(rc)) {
        const std::string diag = odbc::Diagnostics(SQL_HANDLE_STMT, stmt);
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        throw ComError(E_FAIL, diag);
    }

    // Gather every row, so the record set knows its count.
    std::vector<AdoField> fields;
    using T = DataTypeEnum;
    // The order of these fields must match the order of the push_back calls below, because values
    // are paired with fields by index.
    fields.emplace_back("TABLE_CATALOG", T::adVarWChar, 128);
    fields.emplace_back("TABLE_SCHEMA", T::adVarWChar, 128);
    fields.emplace_back("TABLE_NAME", T::adVarWChar, 128);
    fields.emplace_back("COLUMN_NAME", T::adVarWChar, 128);
    fields.emplace_back("ORDINAL_POSITION", T::adUnsignedInt, 4);
    fields.emplace_back("IS_NULLABLE", T::adBoolean, 2);
    fields.emplace_back("DATA_TYPE", T::adUnsignedSmallInt, 2);
    std::vector<std::vector<Variant>> rows;
    try {
        for (;;) {
            const SQLRETURN f = SQLFetch(stmt);
            if (f == SQL_NO_DATA) break;
            odbc::Check(f, E_FAIL, SQL_HANDLE_STMT, stmt, "reading the column list");
            HRESULT err = S_OK;
            std::vector<Variant> row;
            // The numbers are positions in the SQLColumns result set. They are read in rising
            // order (1 to 5, 11, 17) because ODBC drivers may refuse to go back to an earlier
            // unbound column.
            row.push_back(odbc::ReadColumn(stmt, 1, T::adVarChar, err));
            row.push_back(odbc::ReadColumn(stmt, 2, T::adVarChar, err));
            row.push_back(odbc::ReadColumn(stmt, 3, T::adVarChar, err));
            row.push_back(odbc::ReadColumn(stmt, 4, T::adVarChar, err));
            const Variant sqlType = odbc::ReadColumn(stmt, 5, T::adBigInt, err);
            const Variant nullable = odbc::ReadColumn(stmt, 11, T::adBigInt, err);
            const Variant ordinal = odbc::ReadColumn(stmt, 17, T::adBigInt, err);
            // A null ordinal is passed on as null instead of turning into 0.
            row.push_back(ordinal.vt == VT_NULL ? ordinal : Variant::Unsigned(VT_UI4, std::uint64_t(ordinal.i)));
            // SQL_NO_NULLS gives false, and so does a null answer. SQL_NULLABLE and
            // SQL_NULLABLE_UNKNOWN both give true.
            row.push_back(Variant::Bool(nullable.vt != VT_NULL && nullable.i != SQL_NO_NULLS));
            row.push_back(Variant::Unsigned(
                VT_UI2, std::uint64_t(odbc::ToAdoType(SQLSMALLINT(sqlType.vt == VT_NULL ? 0 : sqlType.i), false))));
            rows.push_back(std::move(row));
        }
    } catch (...) {
        // No record set owns the statement yet, so it has to be freed by hand before the error
        // travels on.
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        throw;
    }
    // The rows are copies, so the record set built from them needs neither the statement nor the
    // connection and survives Close.
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return ComPtr<AdoRecordset>::Attach(AdoRecordset::FromRows(std::move(fields), std::move(rows)));
}

// Each record set frees its statement in Detach while the connection still exists. After
// SQLDisconnect those handles would already be invalid, and freeing them later would touch dead
// handles.
void AdoConnection::Close()
{
    if (!m_dbc) throw ComError(ADO_E_OBJECTCLOSED, "Operation is not allowed when the object is closed");
    // Statements die with the connection; their record sets are left at their end.
    const std::set<AdoRecordset*> open = m_recordsets;
    for (AdoRecordset* rs : open) rs->Detach();
    SQLDisconnect(m_dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
    m_dbc = nullptr;
}

}  // namespace plat
