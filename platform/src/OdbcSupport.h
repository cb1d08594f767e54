#pragma once
// Private helpers of the ADO stand-in: ODBC diagnostics and ODBC-to-ADO type mapping.
#include <sql.h>
#include <sqlext.h>

#include <string>

#include "platform/AdoTypes.h"
#include "platform/Variant.h"

namespace plat::odbc {

/// The driver's diagnostic records of `handle`, "[state] text" joined by "; ".
std::string Diagnostics(SQLSMALLINT handleType, SQLHANDLE handle);

/// Throws ComError(code, diagnostics) when `rc` is an error.
void Check(SQLRETURN rc, HRESULT code, SQLSMALLINT handleType, SQLHANDLE handle, const char* what);

DataTypeEnum ToAdoType(SQLSMALLINT sqlType, bool isUnsigned);

/// Reads column `col` (1-based) of the current row as a value of ADO type `type`. A value the type
/// cannot hold sets `error` (DB_E_DATAOVERFLOW) instead of being cut.
Variant ReadColumn(SQLHSTMT stmt, SQLUSMALLINT col, DataTypeEnum type, HRESULT& error);

}  // namespace plat::odbc
