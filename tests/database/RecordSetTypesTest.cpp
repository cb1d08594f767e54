/*
 * Reads single-row record sets held in memory through RecordSetADO and checks what the IRecordSet
 * getters accept, refuse and convert. OneRow turns a list of column type and value pairs into such
 * a record set, and both tests work on what it returns. The first test asks only for column
 * descriptions, so its values are null; the second fixes one row of mixed values and reads each
 * column with several getters. A getter's answer is its bool result, and the output variables are
 * compared only where that result gives them a meaning.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../../database/src/RecordSetADO.h"
#include "database/SmartPointer.h"
#include "platform/AdoRecordset.h"

// Column types and value kinds the SQLite driver never produces (currency, GUID, 32-bit floats,
// unsigned 64-bit values above the signed range ...), read from record sets held in memory.
namespace {

using plat::AdoField;
using plat::DataTypeEnum;
using plat::Variant;

// Columns are named by position, "F0", "F1" and so on, so inserting a pair in the middle of a
// caller's list renumbers every later column and the expectations that name them.
SmartPointer<IRecordSet> OneRow(std::vector<std::pair<DataTypeEnum, Variant>> columns)
{
    std::vector<AdoField> fields;
    std::vector<Variant> row;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        fields.emplace_back("F" + std::to_string(i), columns[i].first, 0);
        row.push_back(columns[i].second);
    }
    auto rows = plat::ComPtr<plat::AdoRecordset>::Attach(plat::AdoRecordset::FromRows(std::move(fields), {row}));
    SmartPointer<IRecordSet> result;
    AdoptNew(result, new RecordSetADO(std::move(rows)));
    return result;
}

TEST(RecordSetTypes, FieldInfoForEveryAdoType)
{
    using T = DataTypeEnum;
    // Each entry pairs a column type with the letter and size GetFieldInfo must report; nullopt
    // means the call must return false. Text and binary kinds report size 0. Note that adNumeric
    // is described like adSingle, as 'R' 4, while adDecimal has no description at all.
    const struct {
        T type;
        std::optional<std::pair<char, std::uint32_t>> info;
    } cases[] = {
        {T::adTinyInt, {{'I', 1}}},          {T::adSmallInt, {{'I', 2}}},
        {T::adInteger, {{'I', 4}}},          {T::adBigInt, {{'I', 8}}},
        {T::adUnsignedTinyInt, {{'U', 1}}},  {T::adUnsignedSmallInt, {{'U', 2}}},
        {T::adUnsignedInt, {{'U', 4}}},      {T::adUnsignedBigInt, {{'U', 8}}},
        {T::adSingle, {{'R', 4}}},           {T::adNumeric, {{'R', 4}}},
        {T::adDouble, {{'R', 8}}},           {T::adBoolean, {{'B', 1}}},
        {T::adBSTR, {{'C', 0}}},             {T::adChar, {{'C', 0}}},
        {T::adWChar, {{'C', 0}}},            {T::adVarChar, {{'C', 0}}},
        {T::adLongVarChar, {{'C', 0}}},      {T::adVarWChar, {{'C', 0}}},
        {T::adLongVarWChar, {{'C', 0}}},     {T::adEmpty, std::nullopt},
        {T::adCurrency, std::nullopt},       {T::adDate, std::nullopt},
        {T::adDBDate, std::nullopt},         {T::adDBTime, std::nullopt},
        {T::adDBTimeStamp, std::nullopt},    {T::adIDispatch, std::nullopt},
        {T::adError, std::nullopt},          {T::adVariant, std::nullopt},
        {T::adIUnknown, std::nullopt},       {T::adDecimal, std::nullopt},
        {T::adFileTime, std::nullopt},       {T::adUserDefined, std::nullopt},
        {T::adGUID, {{'N', 0}}},             {T::adBinary, {{'N', 0}}},
        {T::adVarBinary, {{'N', 0}}},        {T::adLongVarBinary, {{'N', 0}}},
        {T::adChapter, {{'N', 0}}},          {T::adVarNumeric, {{'N', 0}}},
    };
    for (const auto& c : cases) {
        // The only value is null, so the description has to come from the column's type and not
        // from what the row holds.
        SmartPointer<IRecordSet> rs = OneRow({{c.type, Variant::Null()}});
        // No case expects '?' or 99, so a successful call must overwrite both. After a refused
        // call only the letter is checked to be untouched.
        std::int32_t letter = '?';
        std::uint32_t size = 99;
        const bool ok = rs->GetFieldInfo("F0", letter, size);
        // This has to be an ASSERT: the branch below dereferences c.info whenever ok is true,
        // which is valid only if the case holds a value.
        ASSERT_EQ(ok, c.info.has_value()) << int(c.type);
        if (ok) {
            EXPECT_EQ(letter, c.info->first) << int(c.type);
            EXPECT_EQ(size, c.info->second) << int(c.type);
        } else {
            EXPECT_EQ(letter, '?') << int(c.type);
        }
    }
}

TEST(RecordSetTypes, ValueKindsBeyondSqlite)
{
    using T = DataTypeEnum;
    // 2^63 is 9223372036854775808, one more than the largest signed 64-bit value and exactly
    // representable as a double, so the equality check on F2 further down needs no tolerance.
    constexpr std::uint64_t kAboveInt64 = std::uint64_t{1} << 63;
    // Column type and value kind are chosen separately for each field. F4, F5 and F9 share the
    // column type adSmallInt but carry different kinds, which shows that the getters look at the
    // value itself.
    SmartPointer<IRecordSet> rs = OneRow({
        {T::adSingle, Variant::Real(plat::VT_R4, 1.5)},                       // F0
        {T::adBoolean, Variant::Bool(true)},                                   // F1
        {T::adUnsignedBigInt, Variant::Unsigned(plat::VT_UI8, kAboveInt64)},   // F2
        {T::adUnsignedBigInt, Variant::Unsigned(plat::VT_UI8, 5)},            // F3
        {T::adSmallInt, Variant::Unsigned(plat::VT_UI2, 40000)},              // F4: small-int column, wide value
        {T::adSmallInt, Variant::Unsigned(plat::VT_UI1, 200)},                // F5
        {T::adInteger, Variant::Signed(plat::VT_INT, -3)},                    // F6: machine int
        {T::adUnsignedInt, Variant::Unsigned(plat::VT_UINT, 4000000000u)},    // F7: machine unsigned
        {T::adCurrency, Variant::Signed(plat::VT_CY, 12345)},                 // F8
        {T::adSmallInt, Variant::Signed(plat::VT_I1, -4)},                    // F9
    });
    ASSERT_TRUE(rs->HasRecord());
    float f = 0;
    double d = 0;
    bool b = false;
    std::int64_t q = 0;
    std::int16_t s = 0;
    std::uint32_t ul = 0;
    std::int32_t l = 0;

    // 1.5 is exact in both float and double, so plain equality is enough here.
    EXPECT_TRUE(rs->GetFloat("F0", f));
    EXPECT_EQ(f, 1.5f);
    EXPECT_TRUE(rs->GetDouble("F0", d));
    EXPECT_EQ(d, 1.5);
    EXPECT_FALSE(rs->GetBool("F0", b));

    EXPECT_TRUE(rs->GetBool("F1", b));
    EXPECT_TRUE(b);
    EXPECT_FALSE(rs->GetDouble("F1", d));  // the boolean is no number to GetDouble

    // F2 and F3 have the same kind and differ only in value: 2^63 does not fit a signed 64-bit
    // result and is refused, while 5 is read.
    EXPECT_FALSE(rs->GetInt64("F2", q));
    EXPECT_TRUE(rs->GetDouble("F2", d));
    EXPECT_EQ(d, 9223372036854775808.0);  // converted as unsigned
    EXPECT_TRUE(rs->GetInt64("F3", q));
    EXPECT_EQ(q, 5);
    EXPECT_FALSE(rs->GetULong("F3", ul));  // 64-bit values are not narrowed

    // 40000 is above 32767, the most a 16-bit signed result can hold. The check that s is still 0
    // must stay ahead of the F5 read, which overwrites s with 200.
    EXPECT_FALSE(rs->GetShort("F4", s));
    EXPECT_EQ(s, 0);
    EXPECT_TRUE(rs->GetShort("F5", s));
    EXPECT_EQ(s, 200);
    EXPECT_TRUE(rs->GetShort("F9", s));
    EXPECT_EQ(s, -4);

    EXPECT_TRUE(rs->GetLong("F6", l));
    EXPECT_EQ(l, -3);
    EXPECT_TRUE(rs->GetInt64("F6", q));
    EXPECT_EQ(q, -3);
    // A negative value has no unsigned reading, so -3 is refused here. F7 is the opposite case:
    // 4000000000 fits 32 unsigned bits and 64 signed bits but exceeds 2147483647, so GetLong
    // refuses it.
    EXPECT_FALSE(rs->GetULong("F6", ul));
    EXPECT_TRUE(rs->GetULong("F7", ul));
    EXPECT_EQ(ul, 4000000000u);
    EXPECT_TRUE(rs->GetInt64("F7", q));
    EXPECT_EQ(q, 4000000000);
    EXPECT_FALSE(rs->GetLong("F7", l));

    EXPECT_FALSE(rs->GetDouble("F8", d));  // currency is read by no getter
    EXPECT_FALSE(rs->GetInt64("F8", q));
    EXPECT_EQ(rs->GetRecordCount(), 1);
    // Kept last because it tries to leave the only row, and the reads above need a current record.
    EXPECT_FALSE(rs->MoveNext());
}

}  // namespace
