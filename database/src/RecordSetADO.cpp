#include "RecordSetADO.h"

#include <cstdint>
#include <limits>

#include "platform/ComError.h"

using namespace plat;

IRecordSet::IRecordSet() = default;
IRecordSet::IRecordSet(const IRecordSet&) {}
IRecordSet& IRecordSet::operator=(const IRecordSet&) { return *this; }

namespace {

bool IsSigned(VARTYPE vt) { return vt == VT_I1 || vt == VT_I2 || vt == VT_I4 || vt == VT_I8 || vt == VT_INT; }
bool IsUnsigned(VARTYPE vt)
{
    return vt == VT_UI1 || vt == VT_UI2 || vt == VT_UI4 || vt == VT_UI8 || vt == VT_UINT;
}

}  // namespace

RecordSetADO::RecordSetADO(ComPtr<AdoRecordset> recordset) : m_recordset(std::move(recordset)) {}

RecordSetADO::~RecordSetADO() = default;

bool RecordSetADO::HasRecord()
{
    if (!m_recordset) return false;
    return !m_recordset->BOF() && !m_recordset->IsEOF();
}

std::int32_t RecordSetADO::GetRecordCount()
{
    if (!HasRecord()) return -1;
    return m_recordset->RecordCount();
}

bool RecordSetADO::MoveNext()
{
    if (!HasRecord()) return false;
    m_recordset->MoveNext();
    return !m_recordset->BOF() && !m_recordset->IsEOF();
}

void RecordSetADO::GetFieldNames(std::vector<std::string>& names, std::int32_t& count)
{
    if (!m_recordset) throw ComError(E_POINTER, "no record set");
    count = m_recordset->FieldCount();
    for (std::int32_t i = 0; i < count; ++i) names.push_back(m_recordset->Field(i).Name());
}

const AdoField* RecordSetADO::FindQuietly(const std::string& name) const
{
    try {
        return &m_recordset->Field(name);
    } catch (...) {
        return nullptr;
    }
}

bool RecordSetADO::GetBool(std::string field, bool& value)
{
    if (!HasRecord()) return false;
    const AdoField* f = FindQuietly(field);
    if (!f) return false;
    const Variant v = f->Value();
    if (IsSigned(v.vt) || v.vt == VT_BOOL) {
        value = v.i != 0;
        return true;
    }
    if (IsUnsigned(v.vt)) {
        value = v.u != 0;
        return true;
    }
    return false;
}

bool RecordSetADO::GetString(std::string field, std::string& value)
{
    if (!HasRecord()) return false;
    const AdoField* f = FindQuietly(field);
    if (!f) return false;
    const Variant v = f->Value();
    if (v.vt != VT_BSTR) return false;
    value = v.text;
    return true;
}

bool RecordSetADO::GetDouble(std::string field, double& value)
{
    if (!HasRecord()) return false;
    const AdoField* f = FindQuietly(field);
    if (!f) return false;
    const Variant v = f->Value();
    if (v.vt == VT_NULL) {
        value = 0.0;
        return true;
    }
    if (IsSigned(v.vt)) {
        value = static_cast<double>(v.i);
        return true;
    }
    if (IsUnsigned(v.vt)) {
        value = static_cast<double>(v.u);
        return true;
    }
    if (v.vt == VT_R4 || v.vt == VT_R8) {
        value = v.d;
        return true;
    }
    return false;
}

bool RecordSetADO::GetFloat(std::string field, float& value)
{
    if (!HasRecord()) return false;
    const AdoField* f = FindQuietly(field);
    if (!f) return false;
    const Variant v = f->Value();
    if (IsSigned(v.vt)) {
        value = static_cast<float>(v.i);
        return true;
    }
    if (IsUnsigned(v.vt)) {
        value = static_cast<float>(v.u);
        return true;
    }
    if (v.vt == VT_R4) {
        value = static_cast<float>(v.d);
        return true;
    }
    return false;
}

bool RecordSetADO::GetUChar(std::string field, std::uint8_t& value)
{
    if (!HasRecord()) return false;
    const AdoField* f = FindQuietly(field);
    if (!f) return false;
    const Variant v = f->Value();
    if (v.vt == VT_UI1) {
        value = static_cast<std::uint8_t>(v.u);
        return true;
    }
    if (v.vt == VT_I1 && v.i >= 0) {
        value = static_cast<std::uint8_t>(v.i);
        return true;
    }
    return false;
}

bool RecordSetADO::GetChar(std::string field, std::int8_t& value)
{
    if (!HasRecord()) return false;
    const AdoField* f = FindQuietly(field);
    if (!f) return false;
    const Variant v = f->Value();
    if (v.vt == VT_I1) {
        value = static_cast<std::int8_t>(v.i);
        return true;
    }
    if (v.vt == VT_UI1 && v.u <= 127) {
        value = static_cast<std::int8_t>(v.u);
        return true;
    }
    return false;
}

bool RecordSetADO::GetUShort(std::string field, std::uint16_t& value)
{
    if (!HasRecord()) return false;
    const AdoField* f = FindQuietly(field);
    if (!f) return false;
    const Variant v = f->Value();
    switch (v.vt) {
    case VT_NULL: value = 0; return true;
    case VT_UI1:
    case VT_UI2: value = static_cast<std::uint16_t>(v.u); return true;
    case VT_I2:
        if (v.i < 0) return false;
        value = static_cast<std::uint16_t>(v.i);
        return true;
    case VT_I1: value = static_cast<std::uint16_t>(static_cast<std::int16_t>(v.i)); return true;  // wraps
    default: return false;
    }
}

bool RecordSetADO::GetShort(std::string field, std::int16_t& value)
{
    if (!HasRecord()) return false;
    const AdoField* f = FindQuietly(field);
    if (!f) return false;
    if (f->Type() != DataTypeEnum::adSmallInt) return false;
    const Variant v = f->Value();
    switch (v.vt) {
    case VT_NULL: value = 0; return true;
    case VT_I2:
    case VT_I1: value = static_cast<std::int16_t>(v.i); return true;
    case VT_UI1: value = static_cast<std::int16_t>(v.u); return true;
    case VT_UI2:
        if (v.u > 32767) return false;
        value = static_cast<std::int16_t>(v.u);
        return true;
    default: return false;
    }
}

bool RecordSetADO::GetULong(std::string field, std::uint32_t& value)
{
    if (!HasRecord()) return false;
    const AdoField* f = FindQuietly(field);
    if (!f) return false;
    const Variant v = f->Value();
    switch (v.vt) {
    case VT_NULL: value = 0; return true;
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UINT: value = static_cast<std::uint32_t>(v.u); return true;
    case VT_I4:
        if (v.i < 0) return false;
        value = static_cast<std::uint32_t>(v.i);
        return true;
    case VT_I1:
    case VT_I2: value = static_cast<std::uint32_t>(static_cast<std::int32_t>(v.i)); return true;  // wraps
    default: return false;
    }
}

bool RecordSetADO::GetLong(std::string field, std::int32_t& value)
{
    if (!HasRecord()) return false;
    const Variant v = m_recordset->Field(field).Value();  // an unknown name raises ComError
    switch (v.vt) {
    case VT_NULL: value = 0; return true;
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_INT: value = static_cast<std::int32_t>(v.i); return true;
    case VT_UI1:
    case VT_UI2: value = static_cast<std::int32_t>(v.u); return true;
    case VT_UI4:
        if (v.u > 2147483647u) return false;
        value = static_cast<std::int32_t>(v.u);
        return true;
    default: return false;
    }
}

bool RecordSetADO::GetInt64(std::string field, std::int64_t& value)
{
    if (!HasRecord()) return false;
    const Variant v = m_recordset->Field(field).Value();  // an unknown name raises ComError
    switch (v.vt) {
    case VT_NULL: value = 0; return true;
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_INT:
    case VT_I8: value = v.i; return true;
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UINT: value = static_cast<std::int64_t>(v.u); return true;
    case VT_UI8:
        if (v.u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
        value = static_cast<std::int64_t>(v.u);
        return true;
    default: return false;
    }
}

VARTYPE RecordSetADO::ToVariantType(DataTypeEnum type)
{
    using T = DataTypeEnum;
    switch (type) {
    case T::adTinyInt: return VT_I1;
    case T::adSmallInt: return VT_I2;
    case T::adInteger: return VT_I4;
    case T::adBigInt: return VT_I8;
    case T::adUnsignedTinyInt: return VT_UI1;
    case T::adUnsignedSmallInt: return VT_UI2;
    case T::adUnsignedInt: return VT_UI4;
    case T::adUnsignedBigInt: return VT_UI8;
    case T::adSingle:
    case T::adNumeric: return VT_R4;  // numeric columns count as 4-byte reals
    case T::adDouble: return VT_R8;
    case T::adBoolean: return VT_BOOL;
    case T::adBSTR:
    case T::adChar:
    case T::adWChar:
    case T::adVarChar:
    case T::adLongVarChar:
    case T::adVarWChar:
    case T::adLongVarWChar: return VT_BSTR;
    case T::adEmpty:
    case T::adCurrency:
    case T::adDate:
    case T::adDBDate:
    case T::adDBTime:
    case T::adDBTimeStamp:
    case T::adIDispatch:
    case T::adError:
    case T::adVariant:
    case T::adIUnknown:
    case T::adDecimal:
    case T::adFileTime:
    case T::adUserDefined: return VT_EMPTY;
    default: return VARTYPE(VT_ARRAY | VT_UI1);  // bytes, GUIDs, chapters: 'N'
    }
}

bool RecordSetADO::GetFieldInfo(std::string field, std::int32_t& type, std::uint32_t& size)
{
    if (!m_recordset) return false;
    const AdoField* f = FindQuietly(field);
    if (!f) return false;
    std::int32_t letter = 0;
    std::uint32_t bytes = 0;
    switch (ToVariantType(f->Type())) {
    case VT_I1: letter = 'I'; bytes = 1; break;
    case VT_I2: letter = 'I'; bytes = 2; break;
    case VT_I4: letter = 'I'; bytes = 4; break;
    case VT_I8: letter = 'I'; bytes = 8; break;
    case VT_UI1: letter = 'U'; bytes = 1; break;
    case VT_UI2: letter = 'U'; bytes = 2; break;
    case VT_UI4: letter = 'U'; bytes = 4; break;
    case VT_UI8: letter = 'U'; bytes = 8; break;
    case VT_R4: letter = 'R'; bytes = 4; break;
    case VT_R8: letter = 'R'; bytes = 8; break;
    case VT_BOOL: letter = 'B'; bytes = 1; break;
    case VT_BSTR: letter = 'C'; bytes = 0; break;
    case VT_EMPTY: return false;
    default: letter = 'N'; bytes = 0; break;
    }
    type = letter;
    size = bytes;
    return true;
}
