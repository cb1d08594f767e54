/*
 * Checks how a connection string reaches the ODBC driver, and how a connection behaves once it has
 * one. The first tests cover DataLink alone: quoting values, reading .udl files, finding the
 * SQLite driver and turning a link or string into ODBC form. The later tests open real
 * connections; they initialise COM first and must release connections and record sets before
 * uninitialising it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "SqliteFixture.h"
#include "support/TempFolder.h"
#include "platform/AdoConnection.h"
#include "platform/AdoRecordset.h"
#include "platform/Com.h"
#include "platform/ComError.h"
#include "platform/DataLink.h"

using plat::DataLink;

namespace {

// A value with a semicolon, an equals sign, a closing brace or a leading blank is put in braces. A
// closing brace inside is doubled, so x}y becomes {x}}y}.
TEST(DataLink, QuotesOdbcValuesOnlyWhenNeeded)
{
    EXPECT_EQ(DataLink::QuoteOdbcValue("plain"), "plain");
    EXPECT_EQ(DataLink::QuoteOdbcValue("a;b"), "{a;b}");
    EXPECT_EQ(DataLink::QuoteOdbcValue("x}y"), "{x}}y}");
    EXPECT_EQ(DataLink::QuoteOdbcValue(" lead"), "{ lead}");
    EXPECT_EQ(DataLink::QuoteOdbcValue("k=v"), "{k=v}");
}

TEST(DataLink, ReadsWideAndNarrowFiles)
{
    TempFolder dir;
    // The cases differ in encoding, line ends and comments. For c.udl the header, the comment and
    // the blank line are skipped, the blanks around the value are trimmed, and the second line of
    // content is ignored.
    struct {
        const char* name;
        std::string bytes;
        const char* expected;  // null: unreadable
    } cases[] = {
        {"a.udl", fixture::Utf16Udl("Data Source=x.db"), "Data Source=x.db"},
        {"b.udl", fixture::Utf8Udl("Data Source=y.db"), "Data Source=y.db"},
        {"c.udl", "\r\n[oledb]\r\n;comment\r\n\r\n  Driver=z  \r\nsecond line\r\n", "Driver=z"},
        // "Data Source=\xF0\x9F\x98\x80" written as UTF-16 with a surrogate pair
        {"d.udl", std::string("\xFF\xFE" "D\0=\0\x3D\xD8\x00\xDE", 10), "D=\xF0\x9F\x98\x80"},
        {"e.udl", std::string("\xFF\xFE" "D\0\x00\xDC", 6), nullptr},  // lone low surrogate
        {"f.udl", "[oledb]\n;only comments\n", nullptr},
        {"g.udl", std::string(70 * 1024, 'x'), nullptr},  // far too big for a data link
    };
    for (const auto& c : cases) {
        dir.Write(c.name, c.bytes);
        std::string text, error;
        const bool ok = DataLink::ReadFile(dir.File(c.name), text, error);
        // A null expected text means the read must fail, and then a reason has to be given in
        // error.
        EXPECT_EQ(ok, c.expected != nullptr) << c.name << ": " << error;
        if (ok && c.expected) {
            EXPECT_EQ(text, c.expected) << c.name;
        }
        if (!ok) {
            EXPECT_FALSE(error.empty());
        }
    }
    std::string text, error;
    EXPECT_FALSE(DataLink::ReadFile(dir.File("absent.udl"), text, error));
}

TEST(DataLink, SqliteDriverIsFoundWithoutASetting)
{
    // The Debian package is all a machine needs: no driver name registered by hand, no setting.
    const char* set = std::getenv("ORVANEL_SQLITE_ODBC_DRIVER");
    // Copied into a string because the pointer from getenv may stop being valid once the
    // environment is changed below.
    const std::string saved = set ? set : "";
    ::unsetenv("ORVANEL_SQLITE_ODBC_DRIVER");
    const std::string driver = DataLink::SqliteDriver();
    EXPECT_EQ(driver.front(), '/') << driver;
    EXPECT_TRUE(std::filesystem::exists(driver)) << driver;
    ::setenv("ORVANEL_SQLITE_ODBC_DRIVER", "/opt/elsewhere/libsqlite3odbc.so", 1);
    // The setting wins over the search and is returned as given. The caller's environment is
    // restored afterwards for the tests that follow.
    EXPECT_EQ(DataLink::SqliteDriver(), "/opt/elsewhere/libsqlite3odbc.so");
    if (set)
        ::setenv("ORVANEL_SQLITE_ODBC_DRIVER", saved.c_str(), 1);
    else
        ::unsetenv("ORVANEL_SQLITE_ODBC_DRIVER");
}

TEST(DataLink, TranslatesConnectionStrings)
{
    TempFolder dir;
    dir.Write("link.udl", fixture::Utf8Udl("Provider=SQLite;Data Source='my data.db'"));
    std::string odbc, error;
    ASSERT_TRUE(DataLink::ToOdbc("File Name=" + dir.File("link.udl"), "", odbc, error)) << error;
    // The single quotes are removed, and the relative name is resolved against the folder of the
    // link file, not the working directory.
    EXPECT_NE(odbc.find("Database=" + dir.File("my data.db")), std::string::npos) << odbc;
    // Tells the SQLite driver not to create a missing database file.
    EXPECT_NE(odbc.find("NoCreat=1"), std::string::npos);

    // A string that already names a DSN passes through unchanged.
    ASSERT_TRUE(DataLink::ToOdbc("DSN=Models;UID=x", "", odbc, error));
    EXPECT_EQ(odbc, "DSN=Models;UID=x");
    // An absolute path ignores the base folder given as second argument.
    ASSERT_TRUE(DataLink::ToOdbc("Data Source=/abs/file.db", "/elsewhere", odbc, error));
    EXPECT_NE(odbc.find("Database=/abs/file.db"), std::string::npos);
    // With neither a data source nor a driver there is nothing to connect to, so the translation
    // fails.
    EXPECT_FALSE(DataLink::ToOdbc("Provider=Something", "", odbc, error));
    EXPECT_FALSE(DataLink::ToOdbc("", "", odbc, error));
}

TEST(AdoConnection, FailedOpenNamesTheCauseButNotThePassword)
{
    ASSERT_EQ(plat::CoInitializeEx(nullptr, plat::COINIT_APARTMENTTHREADED), plat::S_OK);
    TempFolder dir;
    plat::ComPtr<plat::AdoConnection> c;
    ASSERT_EQ(plat::AdoConnection::Create(c), plat::S_OK);
    try {
        // The driver file does not exist, so Open must raise. The password goes in as its own
        // argument, and the check below makes sure it does not come back in the message.
        c->Open("Driver=" + dir.File("no-driver.so") + ";Database=x.db", "me", "hunter2-secret", -1);
        FAIL() << "opened without a driver";
    } catch (const plat::ComError& e) {
        EXPECT_LT(e.Error(), 0);
        EXPECT_FALSE(e.Description().empty());
        EXPECT_EQ(std::string(e.what()).find("hunter2"), std::string::npos) << e.what();
    }
    EXPECT_EQ(c->State(), plat::adStateClosed);
    // After the failed open the connection counts as closed, so Close and Execute raise too.
    EXPECT_THROW(c->Close(), plat::ComError);
    EXPECT_THROW(c->Execute("SELECT 1", nullptr, 0), plat::ComError);
    // The connection is released while COM is still up. Create afterwards shows that a connection
    // cannot be made without it.
    c.Reset();
    plat::CoUninitialize();
    EXPECT_EQ(plat::AdoConnection::Create(c), plat::CO_E_NOTINITIALIZED);
}

TEST(AdoConnection, SchemaRestrictionIsANameNotAPattern)
{
    ASSERT_EQ(plat::CoInitializeEx(nullptr, plat::COINIT_APARTMENTTHREADED), plat::S_OK);
    {
        // The inner block ends the life of the connection and the record set before CoUninitialize
        // is called.
        TempFolder dir;
        // In a LIKE pattern the underscore matches any one character, so A_B would also match AxB
        // and give three columns instead of two.
        fixture::MakeDatabase(dir.File("s.db"), {"CREATE TABLE A_B (X INTEGER, Y TEXT)", "CREATE TABLE AxB (Z INTEGER)"});
        plat::ComPtr<plat::AdoConnection> c;
        plat::AdoConnection::Create(c);
        c->Open("Data Source=" + dir.File("s.db"), "", "", -1);
        // Restrictions go by position, with the table name third; the empty variants restrict
        // nothing.
        auto columns = c->OpenSchema(plat::adSchemaColumns,
                                     {plat::Variant(), plat::Variant(), plat::Variant::Text("A_B"), plat::Variant()});
        EXPECT_EQ(columns->RecordCount(), 2);
        std::vector<std::string> names;
        for (; !columns->IsEOF(); columns->MoveNext()) names.push_back(columns->Field("COLUMN_NAME").Value().text);
        EXPECT_EQ(names, (std::vector<std::string>{"X", "Y"}));
        // The loop stopped at the end, and moving on from there raises instead of being ignored.
        EXPECT_THROW(columns->MoveNext(), plat::ComError);
        EXPECT_THROW(c->OpenSchema(20, {}), plat::ComError);
        c->Close();
    }
    plat::CoUninitialize();
}

}  // namespace
