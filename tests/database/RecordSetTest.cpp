/*
 * Checks reading of query results through IRecordSet against a SQLite table with one column per
 * supported kind of value. The database is built once for the suite, and each test fetches it from
 * the factory's cache and runs its own queries. A large table of cases runs the typed getters over
 * columns and rows, and the remaining tests cover field information, empty results, moving through
 * rows, long values and lifetimes. Getters report most misfits by returning false, but some raise
 * a ComError, and the tests keep the two apart.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "SqliteFixture.h"
#include "support/TempFolder.h"
#include "database/IDatabase.h"
#include "platform/ComError.h"

namespace {

// One row of values and one row of NULLs; each column's declared type decides the value's kind.
class RecordSetTest : public ::testing::Test {
protected:
    // Runs once, because the tests read the tables and do not change them. Row 1 holds mostly
    // values near or beyond the limits of a narrower or differently signed type, row 2 a second
    // set, and row 3 is NULL except for its number.
    static void SetUpTestSuite()
    {
        s_dir = new TempFolder;
        fixture::MakeDatabase(
            s_dir->File("values.db"),
            {"CREATE TABLE V (Row INTEGER, I1 TINYINT, U1 TINYINT UNSIGNED, I2 SMALLINT, U2 SMALLINT UNSIGNED, "
             "I4 INTEGER, U4 INTEGER UNSIGNED, I8 BIGINT, R8 DOUBLE, Txt TEXT, Flag BOOLEAN, Day DATE, Raw BLOB)",
             "INSERT INTO V VALUES (1, -1, 200, -2, 40000, 5, 3000000000, 9000000000, 2.5, 'abc', 1, "
             "'2020-01-02', x'0102')",
             "INSERT INTO V VALUES (2, 100, 100, 300, 300, -7, 70000, -9000000000, -0.5, '', 0, NULL, NULL)",
             "INSERT INTO V VALUES (3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)",
             "CREATE TABLE Wide (S SMALLINT)", "INSERT INTO Wide VALUES (100000)"});
        s_dir->Write("values.udl", fixture::Utf16Udl("Data Source=values.db"));
    }
    static void TearDownTestSuite()
    {
        // The cached database is let go before its folder is deleted.
        IDatabase::Shutdown();
        delete s_dir;
    }
    void SetUp() override
    {
        DatabaseSpecification spec;
        spec.SetName("ZNT_Values");
        spec.SetProvider("File Name=" + s_dir->File("values.udl"));
        // Usually answered from the cache. A test that calls Shutdown itself costs no more than a
        // new open here for the next test.
        db = IDatabase::GetDatabase(spec);
        ASSERT_TRUE(db && db->IsOpen());
    }

    // The result stands on its first record at once, so getters can be used without a MoveNext.
    SmartPointer<IRecordSet> Row(int row)
    {
        SmartPointer<IRecordSet> rs;
        db->Query("SELECT * FROM V WHERE Row = " + std::to_string(row), rs);
        return rs;
    }

    // Static because SetUpTestSuite and TearDownTestSuite have no test object, and a pointer so
    // that the folder lives exactly from one to the other.
    static TempFolder* s_dir;
    SmartPointer<IDatabase> db;
};
TempFolder* RecordSetTest::s_dir = nullptr;

// Runs one getter and reports its result and output as text ("-" when it failed).
using Getter = std::function<std::string(IRecordSet&, const std::string&)>;

// Turns a getter of any output type into one common form, so that a single table can hold them
// all. T is named by the caller and must match the getter's output parameter; Fn is deduced from
// the member pointer.
template <class T, class Fn>
Getter Make(Fn fn)
{
    return [fn](IRecordSet& rs, const std::string& field) -> std::string {
        T out{};
        // Kept so that a failed call can be checked to have left the caller's value alone.
        const T before = out;
        if (!(rs.*fn)(field, out)) {
            EXPECT_EQ(out, before) << "output touched on failure: " << field;
            return "-";
        }
        // Text is returned as it is, and floating values print with six decimals, so 2.5 becomes
        // "2.500000". The rest is widened to long long first; a signed 8-bit -1 then prints as
        // "-1" and not as a character.
        if constexpr (std::is_same_v<T, std::string>)
            return out;
        else if constexpr (std::is_floating_point_v<T>)
            return std::to_string(out);
        else
            return std::to_string(static_cast<long long>(out));
    };
}

// The cases store pointers to these objects, which therefore live at namespace scope.
const Getter kBool = Make<bool>(&IRecordSet::GetBool);
const Getter kString = Make<std::string>(&IRecordSet::GetString);
const Getter kDouble = Make<double>(&IRecordSet::GetDouble);
const Getter kFloat = Make<float>(&IRecordSet::GetFloat);
const Getter kUChar = Make<std::uint8_t>(&IRecordSet::GetUChar);
const Getter kChar = Make<std::int8_t>(&IRecordSet::GetChar);
const Getter kUShort = Make<std::uint16_t>(&IRecordSet::GetUShort);
const Getter kShort = Make<std::int16_t>(&IRecordSet::GetShort);
const Getter kULong = Make<std::uint32_t>(&IRecordSet::GetULong);
const Getter kLong = Make<std::int32_t>(&IRecordSet::GetLong);
const Getter kInt64 = Make<std::int64_t>(&IRecordSet::GetInt64);

// One read: which row and field, through which getter, and the text expected from it. The getter's
// name is there for the failure message, as a std::function cannot tell it.
struct GetterCase {
    int row;
    const char* field;
    const Getter* getter;
    const char* getterName;
    std::string expected;  // "-" for a failed read
};

TEST_F(RecordSetTest, GetterTable)
{
    // Narrow signed values are sign-extended into wider unsigned ones: -1 in 8 bits gives 65535 as
    // UShort and 4294967295 as ULong. At equal width a negative is refused instead, as with -1 for
    // UChar, -2 for UShort and -7 for ULong. Int64 9000000000 lies exactly between two floats 1024
    // apart, and the tie goes to the even one, 8999999488. GetFloat takes integers but not the
    // 64-bit real column.
    const GetterCase cases[] = {
        // signed 8-bit -1
        {1, "I1", &kUChar, "UChar", "-"},
        {1, "I1", &kChar, "Char", "-1"},
        {1, "I1", &kUShort, "UShort", "65535"},  // sign-extended, wraps
        {1, "I1", &kULong, "ULong", "4294967295"},
        {1, "I1", &kLong, "Long", "-1"},
        {1, "I1", &kBool, "Bool", "1"},
        {1, "I1", &kShort, "Short", "-"},  // only small-integer columns
        {2, "I1", &kUChar, "UChar", "100"},
        // unsigned 8-bit
        {1, "U1", &kChar, "Char", "-"},
        {2, "U1", &kChar, "Char", "100"},
        {1, "U1", &kUChar, "UChar", "200"},
        {1, "U1", &kFloat, "Float", "200.000000"},
        {1, "U1", &kUShort, "UShort", "200"},
        {1, "U1", &kInt64, "Int64", "200"},
        {1, "U1", &kString, "String", "-"},
        // signed 16-bit
        {1, "I2", &kShort, "Short", "-2"},
        {1, "I2", &kUShort, "UShort", "-"},
        {2, "I2", &kUShort, "UShort", "300"},
        {1, "I2", &kULong, "ULong", "4294967294"},
        {1, "I2", &kUChar, "UChar", "-"},
        // unsigned 16-bit: not a small-integer column for GetShort
        {1, "U2", &kShort, "Short", "-"},
        {1, "U2", &kUShort, "UShort", "40000"},
        {1, "U2", &kLong, "Long", "40000"},
        // signed 32-bit
        {1, "I4", &kShort, "Short", "-"},
        {1, "I4", &kLong, "Long", "5"},
        {2, "I4", &kULong, "ULong", "-"},
        {2, "I4", &kInt64, "Int64", "-7"},
        {1, "I4", &kDouble, "Double", "5.000000"},
        {1, "I4", &kString, "String", "-"},
        {2, "I4", &kBool, "Bool", "1"},
        // unsigned 32-bit
        {1, "U4", &kLong, "Long", "-"},
        {1, "U4", &kInt64, "Int64", "3000000000"},
        {1, "U4", &kULong, "ULong", "3000000000"},
        {1, "U4", &kUShort, "UShort", "-"},
        {1, "U4", &kBool, "Bool", "1"},
        {1, "U4", &kDouble, "Double", "3000000000.000000"},  // unsigned, not wrapped negative
        {1, "U4", &kFloat, "Float", "3000000000.000000"},
        {2, "U4", &kLong, "Long", "70000"},
        // signed 64-bit
        {1, "I8", &kInt64, "Int64", "9000000000"},
        {2, "I8", &kInt64, "Int64", "-9000000000"},
        {1, "I8", &kLong, "Long", "-"},
        {1, "I8", &kULong, "ULong", "-"},
        {1, "I8", &kDouble, "Double", "9000000000.000000"},
        {1, "I8", &kFloat, "Float", "8999999488.000000"},  // nearest float
        {2, "I8", &kBool, "Bool", "1"},
        // floating point: SQLite's driver reports every real column as 64-bit
        {1, "R8", &kDouble, "Double", "2.500000"},
        {1, "R8", &kFloat, "Float", "-"},
        {1, "R8", &kLong, "Long", "-"},
        {1, "R8", &kBool, "Bool", "-"},
        // text
        {1, "Txt", &kString, "String", "abc"},
        {2, "Txt", &kString, "String", ""},
        {1, "Txt", &kLong, "Long", "-"},
        {1, "Txt", &kDouble, "Double", "-"},
        // boolean
        {1, "Flag", &kBool, "Bool", "1"},
        {2, "Flag", &kBool, "Bool", "0"},
        {1, "Flag", &kDouble, "Double", "-"},
        {1, "Flag", &kLong, "Long", "-"},
        // dates and bytes are read by no getter
        {1, "Day", &kString, "String", "-"},
        {1, "Raw", &kString, "String", "-"},
        // NULLs: the getters that store zero succeed, the others fail
        {3, "I4", &kLong, "Long", "0"},
        {3, "I4", &kInt64, "Int64", "0"},
        {3, "I4", &kULong, "ULong", "0"},
        {3, "I4", &kDouble, "Double", "0.000000"},
        {3, "I4", &kFloat, "Float", "-"},
        {3, "I4", &kBool, "Bool", "-"},
        {3, "I1", &kUChar, "UChar", "-"},
        {3, "I1", &kChar, "Char", "-"},
        {3, "I2", &kShort, "Short", "0"},
        {3, "I2", &kUShort, "UShort", "0"},
        {3, "Txt", &kString, "String", "-"},
        // case of field names does not matter
        {1, "txt", &kString, "String", "abc"},
        // unknown names: these getters fail quietly
        {1, "Nope", &kBool, "Bool", "-"},
        {1, "Nope", &kString, "String", "-"},
        {1, "Nope", &kDouble, "Double", "-"},
        {1, "Nope", &kShort, "Short", "-"},
        {1, "Nope", &kULong, "ULong", "-"},
    };
    for (const GetterCase& c : cases) {
        // Queried anew for each case, so no case depends on what an earlier getter did to the
        // record set.
        SmartPointer<IRecordSet> rs = Row(c.row);
        ASSERT_TRUE(rs && rs->HasRecord());
        // The getter is stored by pointer, hence the dereference before the call.
        EXPECT_EQ((*c.getter)(*rs, c.field), c.expected) << "row " << c.row << " " << c.field << " Get" << c.getterName;
    }
}

// These two getters raise for an unknown field, while the ones tried with "Nope" in the getter
// table return false. Callers that probe for optional columns must allow for both.
TEST_F(RecordSetTest, UnknownNameRaisesFromLongAndInt64)
{
    SmartPointer<IRecordSet> rs = Row(1);
    std::int32_t l = 0;
    std::int64_t q = 0;
    EXPECT_THROW(rs->GetLong("Nope", l), plat::ComError);
    EXPECT_THROW(rs->GetInt64("Nope", q), plat::ComError);
}

TEST_F(RecordSetTest, ValueTooWideForItsColumnRaises)
{
    // SQLite stores whatever it is given; a SMALLINT column can hold 100000.
    SmartPointer<IRecordSet> rs;
    db->Query("SELECT S FROM Wide", rs);
    ASSERT_TRUE(rs && rs->HasRecord());
    // The largest 16-bit signed value is 32767, so 100000 cannot be delivered. This raises, unlike
    // a column of the wrong type, for which GetShort returns false.
    std::int16_t s = 0;
    EXPECT_THROW(rs->GetShort("S", s), plat::ComError);
}

TEST_F(RecordSetTest, FieldInfoLetters)
{
    SmartPointer<IRecordSet> rs = Row(1);
    struct {
        const char* field;
        // Empty where the call is expected to fail.
        std::optional<std::pair<char, std::uint32_t>> info;
    } cases[] = {
        {"I1", {{'I', 1}}},  {"U1", {{'U', 1}}},  {"I2", {{'I', 2}}},  {"U2", {{'U', 2}}},
        {"I4", {{'I', 4}}},  {"U4", {{'U', 4}}},  {"I8", {{'I', 8}}},  {"R8", {{'R', 8}}},
        {"Txt", {{'C', 0}}}, {"Flag", {{'B', 1}}}, {"Raw", {{'N', 0}}}, {"Day", std::nullopt},
        {"Nope", std::nullopt},
    };
    for (const auto& c : cases) {
        // Marker values that no case expects, so the failure branch can tell that both outputs
        // were left untouched.
        std::int32_t letter = '?';
        std::uint32_t size = 99;
        const bool ok = rs->GetFieldInfo(c.field, letter, size);
        // An ASSERT, because the branch below reads c.info and that needs a value whenever ok is
        // true.
        ASSERT_EQ(ok, c.info.has_value()) << c.field;
        if (ok) {
            EXPECT_EQ(letter, c.info->first) << c.field;
            EXPECT_EQ(size, c.info->second) << c.field;
        } else {
            EXPECT_EQ(letter, '?');
            EXPECT_EQ(size, 99u);
        }
    }
}

TEST_F(RecordSetTest, EmptyResult)
{
    SmartPointer<IRecordSet> rs;
    db->Query("SELECT I4, Txt FROM V WHERE Row = 99", rs);
    // A query without rows still yields a record set; an empty holder would mean that no query
    // ran.
    ASSERT_TRUE(rs);
    EXPECT_FALSE(rs->HasRecord());
    // With no rows the count is -1 and not 0, so it cannot be used as a loop limit.
    EXPECT_EQ(rs->GetRecordCount(), -1);
    EXPECT_FALSE(rs->MoveNext());
    // Recognisable starting values, compared again after the failed reads.
    std::int32_t l = 42;
    std::string s = "keep";
    double d = 1.5;
    EXPECT_FALSE(rs->GetLong("I4", l));
    EXPECT_FALSE(rs->GetLong("Nope", l));  // no row: fails before looking the name up
    EXPECT_FALSE(rs->GetString("Txt", s));
    EXPECT_FALSE(rs->GetDouble("I4", d));
    EXPECT_EQ(l, 42);
    EXPECT_EQ(s, "keep");
    std::int32_t letter = 0;
    std::uint32_t size = 0;
    // The columns are known even without a row, so field information and field names still work.
    EXPECT_TRUE(rs->GetFieldInfo("Txt", letter, size));
    EXPECT_EQ(letter, 'C');
    std::vector<std::string> names;
    std::int32_t count = 0;
    rs->GetFieldNames(names, count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(names, (std::vector<std::string>{"I4", "Txt"}));
}

TEST_F(RecordSetTest, LongFieldNamesStayWhole)
{
    const std::string longName(300, 'n');
    SmartPointer<IRecordSet> rs;
    // The 300-character name goes through QuoteSqlIdentifier to serve as a column alias. It must
    // come back uncut and also work as a lookup key, since a shortened name would no longer match.
    db->Query("SELECT 7 AS " + QuoteSqlIdentifier(longName), rs);
    std::vector<std::string> names;
    std::int32_t count = 0;
    rs->GetFieldNames(names, count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(names[0], longName);
    std::int32_t v = 0;
    EXPECT_TRUE(rs->GetLong(longName, v));
    EXPECT_EQ(v, 7);
}

TEST_F(RecordSetTest, LongTextAndBytesArriveWhole)
{
    SmartPointer<IRecordSet> rs;
    // 2500 zero bytes written as hex make 5000 characters. The "end" behind them shows that the
    // tail arrives too, and not just the right kind of filler.
    db->Query("SELECT hex(zeroblob(2500)) || 'end' AS L", rs);
    std::string text;
    ASSERT_TRUE(rs->GetString("L", text));
    EXPECT_EQ(text, std::string(5000, '0') + "end");
}

TEST_F(RecordSetTest, FieldNamesAppend)
{
    SmartPointer<IRecordSet> rs;
    db->Query("SELECT Row, Txt FROM V", rs);
    std::vector<std::string> names = {"already"};
    std::int32_t count = 0;
    rs->GetFieldNames(names, count);
    // The count covers the names added by this call, so it is 2 although the vector now holds 3.
    // The vector is not cleared first.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(names, (std::vector<std::string>{"already", "Row", "Txt"}));
}

TEST_F(RecordSetTest, MoveNextWalksEveryRowOnce)
{
    SmartPointer<IRecordSet> rs;
    db->Query("SELECT Row FROM V ORDER BY Row", rs);
    ASSERT_TRUE(rs->HasRecord());
    std::vector<std::uint32_t> seen;
    // A do-while, because the record set already stands on the first row; calling MoveNext before
    // the first read would skip it.
    do {
        std::uint32_t r = 0;
        ASSERT_TRUE(rs->GetULong("Row", r));
        seen.push_back(r);
    } while (rs->MoveNext());
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{1, 2, 3}));
    // The MoveNext that ended the loop also left the last row, so there is no current record and
    // another move fails quietly.
    EXPECT_FALSE(rs->HasRecord());
    EXPECT_FALSE(rs->MoveNext());
    EXPECT_EQ(rs->GetRecordCount(), -1);
}

TEST_F(RecordSetTest, SecondQueryReplacesTheFirstAndErrorsRaise)
{
    SmartPointer<IRecordSet> rs;
    db->Query("SELECT Row FROM V WHERE Row = 1", rs);
    IRecordSet* first = rs.Get();
    // Without this extra reference the object could be destroyed by the second query, and the
    // pointer would dangle. Release returning 0 then proves that this was the last one left.
    first->AddRef();  // watch it: the second query must drop the holder's reference
    db->Query("SELECT Row FROM V WHERE Row = 2", rs);
    EXPECT_EQ(first->Release(), 0u);
    std::uint32_t r = 0;
    ASSERT_TRUE(rs->GetULong("Row", r));
    EXPECT_EQ(r, 2u);

    try {
        db->Query("SELECT * FROM NoSuchTable", rs);
        // Reached if the query does not raise; FAIL ends the test, so the checks in the handler
        // cannot be skipped unnoticed.
        FAIL() << "expected an error";
    } catch (const plat::ComError& e) {
        // Failure codes are negative, as usual for an HRESULT, and the description has to carry
        // the driver's text with the table name.
        EXPECT_LT(e.Error(), 0);
        EXPECT_NE(e.Description().find("NoSuchTable"), std::string::npos) << e.Description();
    }
    EXPECT_FALSE(rs);  // emptied before the statement ran
    EXPECT_THROW(db->ExecuteCommand("NOT SQL"), plat::ComError);
}

TEST_F(RecordSetTest, RecordSetOutlivesItsDatabase)
{
    SmartPointer<IRecordSet> rs;
    db->Query("SELECT Row FROM V ORDER BY Row", rs);
    // Drops the test's own reference; the cache still holds one until Shutdown.
    db.Release();
    IDatabase::Shutdown();  // closes the connection under the record set
    // The record set is still a valid object, but its rows went with the connection. It reports no
    // record and refuses to move instead of raising, though the query had three rows.
    EXPECT_FALSE(rs->HasRecord());
    EXPECT_FALSE(rs->MoveNext());
}

}  // namespace
