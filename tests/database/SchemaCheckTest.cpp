/*
 * Checks how a database's real tables are compared with an expected DatabaseSchema, and the exact
 * log text that comparison writes. SetUp makes a small SQLite file and a data-link file naming it;
 * Open connects through such a link, and Check runs the comparison and hands back the log. One
 * test calls the pure compatibility rule directly, the others go through CheckSchema on an opened
 * or unopened database. Tables and fields are logged in key order, so expected logs do not follow
 * the order in which a schema is written down.
 */
#include <gtest/gtest.h>

#include "../../database/src/DatabaseADO.h"
#include "SqliteFixture.h"
#include "support/TempFolder.h"
#include "database/IDatabase.h"
#include "platform/ComError.h"
#include "zephlib/Logger.h"

namespace {

class SchemaCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The columns cover the cases the tests need: Tiny is unsigned, Big is wider than the
        // 4-byte kinds, and Made has a date type, for which no field description is available.
        fixture::MakeDatabase(dir.File("schema.db"),
                              {"CREATE TABLE Weapons (Id INTEGER, Class TEXT, Small SMALLINT, Tiny TINYINT UNSIGNED, "
                               "Big BIGINT, Range DOUBLE, Made DATE)",
                               "CREATE TABLE \"Odd Name\" (Id INTEGER)",
                               "CREATE TABLE OtherX (Id INTEGER)", "CREATE TABLE Empty (A TEXT)"});
        dir.Write("schema.udl", fixture::Utf8Udl("Data Source=schema.db"));
    }
    // Runs after the test body's own database pointers are gone and before dir is destroyed, so
    // the shutdown happens while the database file still exists.
    void TearDown() override { IDatabase::Shutdown(); }

    // The link file need not exist: the caller then gets a database object whose IsOpen is false.
    // The password is a recognisable text that a later test searches for in the log.
    SmartPointer<IDatabase> Open(const std::string& udl)
    {
        DatabaseSpecification spec;
        spec.SetName(udl);
        spec.SetProvider("File Name=" + dir.File(udl));
        spec.SetUser("analyst");
        spec.SetPassword("s3cret-pass");
        return IDatabase::GetDatabase(spec);
    }

    // Runs the check with a log in the test folder and returns what the log holds.
    std::string Check(IDatabase& db, const DatabaseSchema& schema, bool& result)
    {
        const std::string log = dir.File("schema.log");
        result = db.CheckSchema(schema, log);
        // The log is released before it is read back, so the returned text is what the finished
        // log holds.
        Logger::Release(log);
        return dir.Read("schema.log");
    }

    TempFolder dir;
};

TEST_F(SchemaCheckTest, CompatibilityRule)
{
    // Within one letter the expected size must be at least the actual one: 'I' 4 takes 'I' 2, but
    // 'I' 2 does not take 'I' 4. Across signed and unsigned it must be strictly larger, so 'I' 4
    // takes 'U' 2 and refuses 'U' 4. 'R' and 'B' accept the listed integers whatever their width,
    // while 'C' and 'N' accept only their own letter.
    struct {
        char expected;
        std::uint32_t expectedSize;
        char actual;
        std::uint32_t actualSize;
        bool ok;
    } cases[] = {
        {'I', 2, 'I', 4, false}, {'I', 4, 'I', 2, true},  {'I', 4, 'U', 4, false}, {'I', 4, 'U', 2, true},
        {'U', 4, 'I', 2, true},  {'U', 2, 'I', 2, false}, {'R', 8, 'I', 8, true},  {'R', 4, 'R', 8, false},
        {'R', 4, 'U', 8, true},  {'B', 1, 'U', 1, true},  {'B', 1, 'I', 8, true},  {'B', 1, 'C', 0, false},
        {'C', 0, 'C', 0, true},  {'C', 0, 'I', 1, false}, {'N', 0, 'N', 0, true},  {'N', 0, 'I', 4, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DatabaseADO::IsSchemaCompatible({c.expected, c.expectedSize}, c.actual, c.actualSize), c.ok)
            << c.expected << c.expectedSize << " vs " << c.actual << c.actualSize;
}

TEST_F(SchemaCheckTest, MatchingSchemaLogsOnlyTableLines)
{
    SmartPointer<IDatabase> db = Open("schema.udl");
    ASSERT_TRUE(db->IsOpen());
    // Made is left out on purpose of the Weapons entry: a table column the schema does not mention
    // causes no error. Tiny passes as 'B' and the 64-bit Big as 'R' 4, because those letters
    // accept integers.
    const DatabaseSchema schema = {
        {"Weapons",
         {{"Id", {'I', 4}}, {"Class", {'C', 0}}, {"Small", {'I', 2}}, {"Tiny", {'B', 1}}, {"Range", {'R', 8}},
          {"Big", {'R', 4}}}},
        {"Odd Name", {{"Id", {'I', 8}}}},  // needs quoting in the query
        {"Empty", {{"A", {'C', 0}}}},      // no rows is fine
    };
    bool ok = false;
    const std::string log = Check(*db, schema, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(log, "\nChecking Table  Empty\n\nChecking Table  Odd Name\n\nChecking Table  Weapons\n");
}

TEST_F(SchemaCheckTest, MismatchesAreAllReportedInKeyOrder)
{
    SmartPointer<IDatabase> db = Open("schema.udl");
    const DatabaseSchema schema = {
        {"Weapons",
         {{"Id", {'I', 2}}, {"Made", {'C', 0}}, {"Missing", {'I', 4}}, {"Tiny", {'I', 1}}, {"Class", {'C', 0}}}},
        {"Absent", {{"Id", {'I', 4}}}},
        {"Other_", {{"Id", {'I', 4}}}},  // only "OtherX" exists: '_' is no wildcard here
    };
    bool ok = true;
    const std::string log = Check(*db, schema, ok);
    EXPECT_FALSE(ok);
    // A missing table ends the work on that table, so no field lines follow it, yet the remaining
    // tables are still checked. Id fails because the column is wider than 2 bytes, and Tiny
    // because an unsigned byte does not fit a signed one. Made exists but gets the same message as
    // the absent column Missing. Class matches and leaves no line.
    EXPECT_EQ(log,
              "\nChecking Table  Absent\n"
              "Error finding table \n"
              "\nChecking Table  Other_\n"
              "Error finding table \n"
              "\nChecking Table  Weapons\n"
              "Field in table does not match schema :  Id\n"
              "Error fetching data for field  Made\n"
              "Error fetching data for field  Missing\n"
              "Field in table does not match schema :  Tiny\n");
    EXPECT_EQ(log.find("s3cret"), std::string::npos);
}

TEST_F(SchemaCheckTest, EmptySchemaAndEmptyLogName)
{
    SmartPointer<IDatabase> db = Open("schema.udl");
    // With nothing to check the result is true and the log file is not even created.
    EXPECT_TRUE(db->CheckSchema({}, dir.File("never.log")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("never.log")));
    // The two calls differ only in what they expect of Id: text does not match the INTEGER column,
    // a 4-byte integer does.
    EXPECT_FALSE(db->CheckSchema({{"Weapons", {{"Id", {'C', 0}}}}}, ""));
    EXPECT_TRUE(db->CheckSchema({{"Weapons", {{"Id", {'I', 4}}}}}, ""));
}

TEST_F(SchemaCheckTest, HostileTableNameStaysAName)
{
    SmartPointer<IDatabase> db = Open("schema.udl");
    bool ok = true;
    // The quote inside the name is doubled when the name is quoted, so the whole text stays one
    // identifier. No such table exists, the check fails, and the query below shows that Empty is
    // still there.
    Check(*db, {{"Weapons\"; DROP TABLE Empty; --", {{"Id", {'I', 4}}}}}, ok);
    EXPECT_FALSE(ok);
    SmartPointer<IRecordSet> rs;
    EXPECT_NO_THROW(db->Query("SELECT * FROM Empty", rs));
    EXPECT_EQ(QuoteSqlIdentifier("a\"b"), "\"a\"\"b\"");
}

TEST_F(SchemaCheckTest, ClosedDatabaseRaisesAfterFirstLine)
{
    SmartPointer<IDatabase> db = Open("missing.udl");
    ASSERT_FALSE(db->IsOpen());
    const std::string log = dir.File("schema.log");
    // CheckSchema is called directly because a throw inside Check would skip its Logger::Release.
    // The heading for Weapons is written before the database is used, and the exception ends the
    // run before Z is reached.
    EXPECT_THROW(db->CheckSchema({{"Weapons", {}}, {"Z", {}}}, log), plat::ComError);
    Logger::Release(log);
    EXPECT_EQ(dir.Read("schema.log"), "\nChecking Table  Weapons\n");
}

}  // namespace
