/*
 * Reads typed values from the current row of an ADO record set and describes its columns. A typed
 * getter finds its field through CurrentField, which yields null when there is no current row, and
 * then converts the Variant by its actual type, mostly through ReadInteger or ReadReal. A getter
 * that returns false leaves the caller's value as it was. GetFieldInfo takes a separate path: it
 * needs no row and maps the column's declared type to a letter and a byte size.
 */
#include "RecordSetADO.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "platform/ComError.h"

using namespace plat;

IRecordSet::IRecordSet() = default;
IRecordSet::IRecordSet(const IRecordSet&) {}
IRecordSet& IRecordSet::operator=(const IRecordSet&) { return *this; }

namespace {

// Decides which member of a Variant is read: `i` for these types, `u` for those of IsUnsigned.
// VT_BOOL is in neither group, so ReadReal rejects it.
bool IsSigned(VARTYPE vt) { return vt == VT_I1 || vt == VT_I2 || vt == VT_I4 || vt == VT_I8 || vt == VT_INT; }
bool IsUnsigned(VARTYPE vt)
{
    return vt == VT_UI1 || vt == VT_UI2 || vt == VT_UI4 || vt == VT_UI8 || vt == VT_UINT;
}

bool Among(VARTYPE vt, std::initializer_list<VARTYPE> types)
{
    return std::find(types.begin(), types.end(), vt) != types.end();
}

// What a database NULL does to a numeric getter: make it return false, or store 0 and return true.
enum class Null : std::uint8_t { Fails, ReadsZero };

// Stores the integer in `v` as T when its type is among `fits` and T can hold the value, or among `wraps`
// (small signed types read into an unsigned T sign-extended: -1 is all ones). `value` is kept on failure.
template <class T>
bool ReadInteger(const Variant& v, std::initializer_list<VARTYPE> fits, std::initializer_list<VARTYPE> wraps,
                 Null null, T& value)
{
    if (v.vt == VT_NULL) {
        if (null == Null::Fails) return false;
        value = 0;
        return true;
    }
    // Tested before `fits` and without a range check: a VT_I1 of -1 read into 16 bits gives 65535.
    if (Among(v.vt, wraps)) {
        value = static_cast<T>(v.i);
        return true;
    }
    if (!Among(v.vt, fits)) return false;
    // std::in_range compares by value across signedness, so a VT_I2 of -1 is refused for an
    // unsigned T and a VT_UI1 of 200 is refused for an int8_t.
    if (IsSigned(v.vt) ? !std::in_range<T>(v.i) : !std::in_range<T>(v.u)) return false;
    value = IsSigned(v.vt) ? static_cast<T>(v.i) : static_cast<T>(v.u);
    return true;
}

// Stores any integer in `v`, or a real whose type is among `reals`, as the floating-point T.
template <class T>
bool ReadReal(const Variant& v, std::initializer_list<VARTYPE> reals, Null null, T& value)
{
    // With Null::Fails a NULL matches none of the branches and ends in the final return false.
    // Integers are converted without a precision check: 16777217 read as a float becomes 16777216.
    if (v.vt == VT_NULL && null == Null::ReadsZero) value = 0;
    else if (IsSigned(v.vt)) value = static_cast<T>(v.i);
    else if (IsUnsigned(v.vt)) value = static_cast<T>(v.u);
    else if (Among(v.vt, reals)) value = static_cast<T>(v.d);
    else return false;
    return true;
}

}  // namespace

RecordSetADO::RecordSetADO(ComPtr<AdoRecordset> recordset) : m_recordset(std::move(recordset)) {}

RecordSetADO::~RecordSetADO() = default;

bool RecordSetADO::HasRecord()
{
    if (!m_recordset) return false;
    return !m_recordset->BOF() && !m_recordset->IsEOF();
}

// Gives -1 when there is no current row, so an empty set, or one moved past its end, reports -1
// and not 0.
std::int32_t RecordSetADO::GetRecordCount()
{
    if (!HasRecord()) return -1;
    return m_recordset->RecordCount();
}

// True when the move landed on a row. ADO opens a non-empty set on its first row, so read that row
// before the first call; otherwise it is skipped.
bool RecordSetADO::MoveNext()
{
    if (!HasRecord()) return false;
    m_recordset->MoveNext();
    return !m_recordset->BOF() && !m_recordset->IsEOF();
}

// Appends to `names` without clearing it, while `count` covers this record set only: two names
// already present and three fields give five names and a count of 3.
void RecordSetADO::GetFieldNames(std::vector<std::string>& names, std::int32_t& count)
{
    if (!m_recordset) throw ComError(E_POINTER, "no record set");
    count = m_recordset->FieldCount();
    for (std::int32_t i = 0; i < count; ++i) names.push_back(m_recordset->Field(i).Name());
}

// Needs a non-null m_recordset, which both callers check beforehand. The pointer refers to a field
// of the record set, so the caller must not delete it.
const AdoField* RecordSetADO::FindQuietly(const std::string& name) const
{
    try {
        return &m_recordset->Field(name);
    } catch (...) {
        return nullptr;
    }
}

const AdoField* RecordSetADO::CurrentField(const std::string& name, UnknownName unknown)
{
    // Comes before the lookup, so without a row even UnknownName::Raises gives null instead of
    // throwing.
    if (!HasRecord()) return nullptr;
    if (unknown == UnknownName::Raises) return &m_recordset->Field(name);
    return FindQuietly(name);
}

bool RecordSetADO::GetBool(std::string field, bool& value)
{
    const AdoField* f = CurrentField(field, UnknownName::Fails);
    if (!f) return false;
    const Variant v = f->Value();
    if (IsSigned(v.vt) || v.vt == VT_BOOL) {
        // Tested against zero, not one, because COM represents true as -1.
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
    const AdoField* f = CurrentField(field, UnknownName::Fails);
    if (!f) return false;
    const Variant v = f->Value();
    // No conversion to text: numbers, dates and NULL make the call fail.
    if (v.vt != VT_BSTR) return false;
    value = v.text;
    return true;
}

bool RecordSetADO::GetDouble(std::string field, double& value)
{
    const AdoField* f = CurrentField(field, UnknownName::Fails);
    return f && ReadReal(f->Value(), {VT_R4, VT_R8}, Null::ReadsZero, value);
}

// Stricter than GetDouble: VT_R8 is not narrowed to a float, and NULL fails instead of reading as
// zero.
bool RecordSetADO::GetFloat(std::string field, float& value)
{
    const AdoField* f = CurrentField(field, UnknownName::Fails);
    return f && ReadReal(f->Value(), {VT_R4}, Null::Fails, value);
}

bool RecordSetADO::GetUChar(std::string field, std::uint8_t& value)
{
    const AdoField* f = CurrentField(field, UnknownName::Fails);
    return f && ReadInteger(f->Value(), {VT_UI1, VT_I1}, {}, Null::Fails, value);
}

bool RecordSetADO::GetChar(std::string field, std::int8_t& value)
{
    const AdoField* f = CurrentField(field, UnknownName::Fails);
    return f && ReadInteger(f->Value(), {VT_I1, VT_UI1}, {}, Null::Fails, value);
}

bool RecordSetADO::GetUShort(std::string field, std::uint16_t& value)
{
    const AdoField* f = CurrentField(field, UnknownName::Fails);
    return f && ReadInteger(f->Value(), {VT_UI1, VT_UI2, VT_I2}, {VT_I1}, Null::ReadsZero, value);
}

bool RecordSetADO::GetShort(std::string field, std::int16_t& value)
{
    const AdoField* f = CurrentField(field, UnknownName::Fails);
    // Judges the declared column type, not the value: a 1-byte column fails although its values
    // would fit, while a NULL in a small-integer column reads as 0.
    if (!f || f->Type() != DataTypeEnum::adSmallInt) return false;  // small-integer columns only
    return ReadInteger(f->Value(), {VT_I1, VT_I2, VT_UI1, VT_UI2}, {}, Null::ReadsZero, value);
}

// The narrow signed types wrap but VT_I4 is range-checked: a VT_I2 of -1 reads as 4294967295, a
// VT_I4 of -1 fails.
bool RecordSetADO::GetULong(std::string field, std::uint32_t& value)
{
    const AdoField* f = CurrentField(field, UnknownName::Fails);
    return f && ReadInteger(f->Value(), {VT_UI1, VT_UI2, VT_UI4, VT_UINT, VT_I4}, {VT_I1, VT_I2}, Null::ReadsZero,
                            value);
}

// Unlike the narrower getters, this one and GetInt64 let the lookup error for an unknown name
// reach the caller; false is left for a missing row or an unsuitable value.
bool RecordSetADO::GetLong(std::string field, std::int32_t& value)
{
    const AdoField* f = CurrentField(field, UnknownName::Raises);
    return f && ReadInteger(f->Value(), {VT_I1, VT_I2, VT_I4, VT_INT, VT_UI1, VT_UI2, VT_UI4}, {}, Null::ReadsZero,
                            value);
}

bool RecordSetADO::GetInt64(std::string field, std::int64_t& value)
{
    const AdoField* f = CurrentField(field, UnknownName::Raises);
    return f && ReadInteger(f->Value(), {VT_I1, VT_I2, VT_I4, VT_INT, VT_I8, VT_UI1, VT_UI2, VT_UI4, VT_UINT, VT_UI8},
                            {}, Null::ReadsZero, value);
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

// CheckSchema compares these results with the expected fields, so a changed letter or size here
// changes which tables pass. The outputs are written only on success.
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
    // Text has no fixed width; size 0 passes the size test of IsSchemaCompatible for any expected
    // 'C' field.
    case VT_BSTR: letter = 'C'; bytes = 0; break;
    // Types without a letter, such as dates and currency, fail here just as an unknown column
    // does.
    case VT_EMPTY: return false;
    default: letter = 'N'; bytes = 0; break;
    }
    type = letter;
    size = bytes;
    return true;
}
