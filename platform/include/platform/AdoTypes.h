/*
 * Gives the connection, record set and field classes one set of numbers for column types, states,
 * options and failures. All are compile-time constants, so there is no shared state or call order.
 */
#pragma once
// ADO codes: field data types, object states, execute options, schema queries and error results.
#include <cstdint>

#include "platform/ComTypes.h"

namespace plat {

// Values up to adGUID match the VARTYPE codes of the same kinds (adBSTR = 8 = VT_BSTR); those from
// 128 up are database types with no variant tag of that number.
enum class DataTypeEnum : std::int32_t {
    adEmpty = 0,
    adSmallInt = 2,
    adInteger = 3,
    adSingle = 4,
    adDouble = 5,
    adCurrency = 6,
    adDate = 7,
    adBSTR = 8,
    adIDispatch = 9,
    adError = 10,
    adBoolean = 11,
    adVariant = 12,
    adIUnknown = 13,
    adDecimal = 14,
    adTinyInt = 16,
    adUnsignedTinyInt = 17,
    adUnsignedSmallInt = 18,
    adUnsignedInt = 19,
    adBigInt = 20,
    adUnsignedBigInt = 21,
    adFileTime = 64,
    adGUID = 72,
    adBinary = 128,
    adChar = 129,
    adWChar = 130,
    adNumeric = 131,
    adUserDefined = 132,
    adDBDate = 133,
    adDBTime = 134,
    adDBTimeStamp = 135,
    adChapter = 136,
    adVarNumeric = 139,
    adVarChar = 200,
    adLongVarChar = 201,
    adVarWChar = 202,
    adLongVarWChar = 203,
    adVarBinary = 204,
    adLongVarBinary = 205,
};

constexpr std::int32_t adStateClosed = 0;
constexpr std::int32_t adStateOpen = 1;
// As -1 this has every bit set, so a test such as `options & adExecuteNoRecords` is true for it;
// compare for equality first.
constexpr std::int32_t adOptionUnspecified = -1;
constexpr std::int32_t adCmdText = 1;
constexpr std::int32_t adExecuteNoRecords = 128;
constexpr std::int32_t adSchemaColumns = 4;

constexpr HRESULT DB_E_ERRORSINCOMMAND = MakeResult(0x80040E14u);
constexpr HRESULT DB_E_DATAOVERFLOW = MakeResult(0x80040E57u);
constexpr HRESULT DB_E_CANTCONVERTVALUE = MakeResult(0x80040E07u);
constexpr HRESULT ADO_E_ITEMNOTFOUND = MakeResult(0x800A0CC1u);   // no field of that name
constexpr HRESULT ADO_E_NOCURRENTRECORD = MakeResult(0x800A0BCDu);  // BOF or EOF is set
constexpr HRESULT ADO_E_OBJECTCLOSED = MakeResult(0x800A0E78u);
// Same bits as E_FAIL, so the code alone cannot tell the two apart.
constexpr HRESULT ADO_E_CONNECTIONFAILED = MakeResult(0x80004005u);

}  // namespace plat
