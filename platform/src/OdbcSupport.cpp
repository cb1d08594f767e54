/*
 * Turns ODBC return codes, column types and column data into the ADO and COM forms used by
 * callers. Check is the common gate: a failing call is thrown as a ComError whose text comes from
 * Diagnostics. ReadColumn fetches each field with SQLGetData, going through ReadLong for text,
 * dates and bytes and through the 64-bit integer or double readers for numbers, and then builds
 * the Variant. Failed reads throw, while a number outside its type's range is reported through the
 * error argument.
 */
#include "OdbcSupport.h"

#include <limits>

#include "platform/ComError.h"

namespace plat::odbc {

// Records are numbered from 1 and read until the driver has no more, with a cap of eight to bound
// the message. A text too long for the buffer still counts as success and is added in its cut
// form. The result is never empty, so callers can append it without a test.
std::string Diagnostics(SQLSMALLINT handleType, SQLHANDLE handle)
{
    std::string out;
    for (SQLSMALLINT rec = 1; rec <= 8; ++rec) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR text[1024] = {};
        SQLSMALLINT len = 0;
        const SQLRETURN rc = SQLGetDiagRec(handleType, handle, rec, state, &native, text, sizeof text, &len);
        if (!SQL_SUCCEEDED(rc)) break;
        if (!out.empty()) out += "; ";
        out += "[";
        out += reinterpret_cast<const char*>(state);
        out += "] ";
        out += reinterpret_cast<const char*>(text);
    }
    return out.empty() ? std::string("unknown ODBC error") : out;
}

// SQL_NO_DATA passes as a non-error, so a caller that cares about the end of data must look at rc
// itself. An invalid handle gets a fixed text because no diagnostic records can be read from it.
// Call this right after the ODBC call, since another call on the same handle replaces its records.
void Check(SQLRETURN rc, HRESULT code, SQLSMALLINT handleType, SQLHANDLE handle, const char* what)
{
    if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA) return;
    if (rc == SQL_INVALID_HANDLE) throw ComError(code, std::string(what) + ": invalid handle");
    throw ComError(code, std::string(what) + ": " + Diagnostics(handleType, handle));
}

// The unsigned flag matters only for the four integer sizes. Dates and times are listed under both
// the ODBC 3 codes (SQL_TYPE_DATE) and the ODBC 2 codes (SQL_DATE), because a driver may report
// either.
DataTypeEnum ToAdoType(SQLSMALLINT sqlType, bool isUnsigned)
{
    using T = DataTypeEnum;
    switch (sqlType) {
    case SQL_CHAR: return T::adChar;
    case SQL_VARCHAR: return T::adVarChar;
    case SQL_LONGVARCHAR: return T::adLongVarChar;
    case SQL_WCHAR: return T::adWChar;
    case SQL_WVARCHAR: return T::adVarWChar;
    case SQL_WLONGVARCHAR: return T::adLongVarWChar;
    case SQL_BIT: return T::adBoolean;
    case SQL_TINYINT: return isUnsigned ? T::adUnsignedTinyInt : T::adTinyInt;
    case SQL_SMALLINT: return isUnsigned ? T::adUnsignedSmallInt : T::adSmallInt;
    case SQL_INTEGER: return isUnsigned ? T::adUnsignedInt : T::adInteger;
    case SQL_BIGINT: return isUnsigned ? T::adUnsignedBigInt : T::adBigInt;
    case SQL_REAL: return T::adSingle;
    case SQL_FLOAT:
    case SQL_DOUBLE: return T::adDouble;
    case SQL_NUMERIC:
    case SQL_DECIMAL: return T::adNumeric;
    case SQL_TYPE_DATE:
    case SQL_DATE: return T::adDBDate;
    case SQL_TYPE_TIME:
    case SQL_TIME: return T::adDBTime;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP: return T::adDBTimeStamp;
    case SQL_GUID: return T::adGUID;
    case SQL_BINARY: return T::adBinary;
    case SQL_VARBINARY: return T::adVarBinary;
    case SQL_LONGVARBINARY: return T::adLongVarBinary;
    default: return T::adVarBinary;  // unknown kinds travel as bytes
    }
}

namespace {

// Reads a character or binary column in pieces; false for NULL.
bool ReadLong(SQLHSTMT stmt, SQLUSMALLINT col, SQLSMALLINT cType, std::string& out)
{
    out.clear();
    char buf[1024];
    // SQLGetData ends character data with a null byte inside the buffer, so a full text piece
    // carries 1023 bytes and a full binary piece 1024.
    const SQLLEN terminator = cType == SQL_C_CHAR ? 1 : 0;
    for (;;) {
        SQLLEN ind = 0;
        const SQLRETURN rc = SQLGetData(stmt, col, cType, buf, sizeof buf, &ind);
        if (rc == SQL_NO_DATA) return true;
        Check(rc, DB_E_CANTCONVERTVALUE, SQL_HANDLE_STMT, stmt, "reading a field");
        if (ind == SQL_NULL_DATA) return false;
        // The indicator holds the length left before this call, or SQL_NO_TOTAL. A text of 2500
        // bytes reports 2500, 1477 and 454, and is appended as 1023 + 1023 + 454. Testing the
        // length as well as the return code keeps an unrelated warning on a short value from being
        // taken for truncation.
        if (rc == SQL_SUCCESS_WITH_INFO && (ind == SQL_NO_TOTAL || ind >= SQLLEN(sizeof buf) - terminator)) {
            out.append(buf, sizeof buf - std::size_t(terminator));  // more to come
            continue;
        }
        out.append(buf, std::size_t(ind));
        return true;
    }
}

// The lower bound is compared signed and the upper one unsigned, so no comparison mixes signs. For
// uint8_t, 255 passes, 300 fails the upper bound and -1 fails the lower one.
template <class Int>
bool Fits(std::int64_t v)
{
    return v >= std::int64_t(std::numeric_limits<Int>::min()) &&
           (v < 0 || std::uint64_t(v) <= std::uint64_t(std::numeric_limits<Int>::max()));
}

}  // namespace

// Both SQL NULL and an overflow return a null Variant; only the error argument tells them apart,
// so callers must test it before trusting a null.
Variant ReadColumn(SQLHSTMT stmt, SQLUSMALLINT col, DataTypeEnum type, HRESULT& error)
{
    using T = DataTypeEnum;
    error = S_OK;
    // Integers of every width are fetched as 64 bits, which leaves the range check to Fits here.
    // With a smaller C type the driver would do the narrowing.
    auto readInt = [&](std::int64_t& v) {
        SQLLEN ind = 0;
        Check(SQLGetData(stmt, col, SQL_C_SBIGINT, &v, sizeof v, &ind), DB_E_CANTCONVERTVALUE, SQL_HANDLE_STMT,
              stmt, "reading a field");
        return ind != SQL_NULL_DATA;
    };
    auto readReal = [&](double& v) {
        SQLLEN ind = 0;
        Check(SQLGetData(stmt, col, SQL_C_DOUBLE, &v, sizeof v, &ind), DB_E_CANTCONVERTVALUE, SQL_HANDLE_STMT,
              stmt, "reading a field");
        return ind != SQL_NULL_DATA;
    };
    auto overflow = [&]() {
        error = DB_E_DATAOVERFLOW;
        return Variant::Null();
    };

    std::int64_t i = 0;
    double d = 0;
    std::string s;
    switch (type) {
    case T::adTinyInt:
        if (!readInt(i)) return Variant::Null();
        return Fits<std::int8_t>(i) ? Variant::Signed(VT_I1, i) : overflow();
    case T::adSmallInt:
        if (!readInt(i)) return Variant::Null();
        return Fits<std::int16_t>(i) ? Variant::Signed(VT_I2, i) : overflow();
    case T::adInteger:
        if (!readInt(i)) return Variant::Null();
        return Fits<std::int32_t>(i) ? Variant::Signed(VT_I4, i) : overflow();
    case T::adBigInt:
        if (!readInt(i)) return Variant::Null();
        return Variant::Signed(VT_I8, i);
    case T::adUnsignedTinyInt:
        if (!readInt(i)) return Variant::Null();
        return Fits<std::uint8_t>(i) ? Variant::Unsigned(VT_UI1, std::uint64_t(i)) : overflow();
    case T::adUnsignedSmallInt:
        if (!readInt(i)) return Variant::Null();
        return Fits<std::uint16_t>(i) ? Variant::Unsigned(VT_UI2, std::uint64_t(i)) : overflow();
    case T::adUnsignedInt:
        if (!readInt(i)) return Variant::Null();
        return Fits<std::uint32_t>(i) ? Variant::Unsigned(VT_UI4, std::uint64_t(i)) : overflow();
    case T::adUnsignedBigInt:
        // SQLite holds at most a signed 64-bit integer, so larger values cannot arrive here.
        if (!readInt(i)) return Variant::Null();
        // The value arrived signed, so a negative one has no unsigned form and is reported as
        // overflow.
        return i >= 0 ? Variant::Unsigned(VT_UI8, std::uint64_t(i)) : overflow();
    case T::adBoolean:
        if (!readInt(i)) return Variant::Null();
        return Variant::Bool(i != 0);
    case T::adSingle:
        if (!readReal(d)) return Variant::Null();
        // The trip through float rounds to what a four-byte real can hold: 0.1 becomes about
        // 0.10000000149.
        return Variant::Real(VT_R4, double(float(d)));
    case T::adDouble:
        if (!readReal(d)) return Variant::Null();
        return Variant::Real(VT_R8, d);
    case T::adNumeric:
        if (!readReal(d)) return Variant::Null();
        return Variant::Real(VT_DECIMAL, d);
    case T::adChar:
    case T::adWChar:
    case T::adVarChar:
    case T::adLongVarChar:
    case T::adVarWChar:
    case T::adLongVarWChar:
        if (!ReadLong(stmt, col, SQL_C_CHAR, s)) return Variant::Null();
        return Variant::Text(std::move(s));
    case T::adDBDate:
    case T::adDBTime:
    case T::adDBTimeStamp: {
        if (!ReadLong(stmt, col, SQL_C_CHAR, s)) return Variant::Null();
        Variant v{VT_DATE};
        v.text = std::move(s);  // kept as written; nothing here converts dates
        return v;
    }
    // Takes the binary types and any type without a case above, adGUID included. The raw bytes
    // travel in the text member, where embedded zero bytes survive because the string keeps its
    // own length.
    default: {
        if (!ReadLong(stmt, col, SQL_C_BINARY, s)) return Variant::Null();
        Variant v{VARTYPE(VT_ARRAY | VT_UI1)};
        v.text = std::move(s);
        return v;
    }
    }
}

}  // namespace plat::odbc
