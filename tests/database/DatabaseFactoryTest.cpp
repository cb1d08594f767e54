/*
 * Checks the process-wide cache behind IDatabase::GetDatabase against real SQLite files. A
 * specification pairs a name with a link file; the first request under a name opens the database
 * and later ones get the same object, even if the opening failed. Shutdown empties the cache,
 * after which the same name opens afresh. The thread tests follow who started COM, since Shutdown
 * may undo the factory's own start but not the program's.
 */
#include <gtest/gtest.h>

#include <thread>

#include "SqliteFixture.h"
#include "support/TempFolder.h"
#include "database/IDatabase.h"
#include "platform/Com.h"
#include "platform/ComError.h"
#include "platform/DataLink.h"

namespace {

// Gives each test its own folder with a one-row database and a link to it. TearDown runs before
// the folder member is destroyed, so the cached databases are let go before their files are
// removed, and the next test can reuse the same names.
class DatabaseFactoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.Path().empty());
        fixture::MakeDatabase(dir.File("models.db"),
                              {"CREATE TABLE Models (Id INTEGER, Name TEXT)", "INSERT INTO Models VALUES (1, 'one')"});
        dir.Write("models.udl", fixture::Utf8Udl("Provider=SQLite;Data Source=models.db"));
    }
    void TearDown() override { IDatabase::Shutdown(); }

    // The link file need not exist; some tests rely on that to get a failed open.
    DatabaseSpecification Spec(const std::string& name, const std::string& udl)
    {
        DatabaseSpecification s;
        s.SetName(name);
        s.SetProvider("File Name=" + dir.File(udl));
        return s;
    }

    TempFolder dir;
};

TEST_F(DatabaseFactoryTest, SameNameGivesTheCachedDatabase)
{
    SmartPointer<IDatabase> a = IDatabase::GetDatabase(Spec("ZNT_Models", "models.udl"));
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->IsOpen());
    // Only the name counts: a different provider under a known name gets the cached database.
    SmartPointer<IDatabase> b = IDatabase::GetDatabase(Spec("ZNT_Models", "missing.udl"));
    // The second request names a link file that does not exist, so getting the same object shows
    // that the provider was not looked at.
    EXPECT_EQ(a.Get(), b.Get());
    SmartPointer<IDatabase> c = IDatabase::GetDatabase(Spec("ZNT_Other", "models.udl"));
    ASSERT_TRUE(c);
    EXPECT_NE(a.Get(), c.Get());
    EXPECT_TRUE(c->IsOpen());
}

TEST_F(DatabaseFactoryTest, CallerReleaseLeavesCachedDatabaseAlive)
{
    IDatabase* first = nullptr;
    {
        SmartPointer<IDatabase> a = IDatabase::GetDatabase(Spec("ZNT_Models", "models.udl"));
        // The raw pointer is kept for comparison. The holder ends with this block, and the cache's
        // own reference has to keep the database alive.
        first = a.Get();
    }
    SmartPointer<IDatabase> again = IDatabase::GetDatabase(Spec("ZNT_Models", "models.udl"));
    EXPECT_EQ(again.Get(), first);
    SmartPointer<IRecordSet> rows;
    again->Query("SELECT Name FROM Models", rows);
    std::string name;
    ASSERT_TRUE(rows);
    EXPECT_TRUE(rows->GetString("Name", name));
    EXPECT_EQ(name, "one");
}

TEST_F(DatabaseFactoryTest, FailedOpenIsCachedUntilShutdown)
{
    SmartPointer<IDatabase> broken = IDatabase::GetDatabase(Spec("ZNT_Late", "late.udl"));
    ASSERT_TRUE(broken);
    EXPECT_FALSE(broken->IsOpen());
    SmartPointer<IRecordSet> rows;
    // A database that failed to open still answers calls: a query leaves the holder empty and a
    // command does nothing, both without raising.
    EXPECT_NO_THROW(broken->Query("SELECT * FROM Models", rows));
    EXPECT_FALSE(rows);
    EXPECT_NO_THROW(broken->ExecuteCommand("DELETE FROM Models"));

    dir.Write("late.udl", fixture::Utf8Udl("Data Source=models.db"));  // fixed, but not retried
    SmartPointer<IDatabase> still = IDatabase::GetDatabase(Spec("ZNT_Late", "late.udl"));
    EXPECT_EQ(still.Get(), broken.Get());
    EXPECT_FALSE(still->IsOpen());
    // Both holders are released so that nothing in the test keeps the failed database after the
    // cache drops it.
    broken.Release();
    still.Release();

    IDatabase::Shutdown();
    SmartPointer<IDatabase> fresh = IDatabase::GetDatabase(Spec("ZNT_Late", "late.udl"));
    ASSERT_TRUE(fresh);
    // Same name and same link as before; it opens now because Shutdown removed the cached failure
    // and the link file exists.
    EXPECT_TRUE(fresh->IsOpen());
}

TEST_F(DatabaseFactoryTest, ShutdownWithoutFactoryDoesNothingAndGetWorksAfterShutdown)
{
    // SetUp asks for no database, so these calls find no factory to close, and the second shows
    // that repeating is harmless.
    IDatabase::Shutdown();
    IDatabase::Shutdown();
    SmartPointer<IDatabase> a = IDatabase::GetDatabase(Spec("ZNT_Models", "models.udl"));
    ASSERT_TRUE(a && a->IsOpen());
    IDatabase::Shutdown();
    // The caller's holder keeps its database working after the cache is gone.
    SmartPointer<IRecordSet> rows;
    a->Query("SELECT Id FROM Models", rows);
    EXPECT_TRUE(rows && rows->HasRecord());
    SmartPointer<IDatabase> b = IDatabase::GetDatabase(Spec("ZNT_Models", "models.udl"));
    ASSERT_TRUE(b);
    // Comparing addresses is meaningful because a is still held, so its memory cannot have been
    // reused for b.
    EXPECT_NE(a.Get(), b.Get());
}

TEST_F(DatabaseFactoryTest, MissingDataSourceDoesNotCreateAFile)
{
    dir.Write("ghost.udl", fixture::Utf8Udl("Data Source=ghost.db"));
    SmartPointer<IDatabase> g = IDatabase::GetDatabase(Spec("ZNT_Ghost", "ghost.udl"));
    ASSERT_TRUE(g);
    EXPECT_FALSE(g->IsOpen());
    // SQLite normally creates a file it cannot find. Here a wrong name must give a closed database
    // and leave no empty file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.File("ghost.db")));
}

TEST_F(DatabaseFactoryTest, ApartmentStartedByTheProgramSurvivesShutdown)
{
    std::string folder = dir.Path();
    bool initialisedAfter = false, openBefore = false;
    // COM is initialised per thread, so a new thread starts without it whatever the main thread
    // has done. The results are carried out in flags and checked after the join.
    std::thread t([&] {
        ASSERT_EQ(plat::CoInitializeEx(nullptr, plat::COINIT_APARTMENTTHREADED), plat::S_OK);
        DatabaseSpecification s;
        s.SetName("ZNT_Thread");
        s.SetProvider("File Name=" + folder + "/models.udl");
        openBefore = IDatabase::GetDatabase(s)->IsOpen();
        IDatabase::Shutdown();
        // The program's own initialisation is still in force here and is paired with its own
        // CoUninitialize below.
        initialisedAfter = plat::CoIsInitialized();
        plat::CoUninitialize();
    });
    t.join();
    EXPECT_TRUE(openBefore);
    EXPECT_TRUE(initialisedAfter);
}

TEST_F(DatabaseFactoryTest, ShutdownUndoesTheFactorysOwnApartment)
{
    // The starting values are the opposite of what is expected, so a thread that ended early could
    // not pass.
    bool during = false, after = true;
    std::string folder = dir.Path();
    std::thread t([&] {
        DatabaseSpecification s;
        s.SetName("ZNT_Thread");
        s.SetProvider("File Name=" + folder + "/models.udl");
        // Nothing has initialised COM on this thread, so the factory does it here and Shutdown has
        // to undo it.
        IDatabase::GetDatabase(s);
        during = plat::CoIsInitialized();
        IDatabase::Shutdown();
        after = plat::CoIsInitialized();
    });
    t.join();
    EXPECT_TRUE(during);
    EXPECT_FALSE(after);
}

TEST_F(DatabaseFactoryTest, UdlFormsAndConnectionStrings)
{
    // The blank in the file name is there for the case that puts the data source in double quotes.
    fixture::MakeDatabase(dir.File("sub dir.db"), {"CREATE TABLE T (A INTEGER)"});
    struct Case {
        const char* udl;
        std::string bytes;
        bool opens;
    } cases[] = {
        {"wide.udl", fixture::Utf16Udl("Provider=SQLite;Data Source=models.db"), true},
        {"narrow.udl", fixture::Utf8Udl("Data Source=models.db"), true},
        {"bom.udl", "\xEF\xBB\xBF" + fixture::Utf8Udl("Data Source=\"sub dir.db\""), true},
        {"driver.udl", fixture::Utf8Udl("Database=" + dir.File("models.db") + ";Driver=" +
                                        plat::DataLink::QuoteOdbcValue(plat::DataLink::SqliteDriver())),
         true},
        {"empty.udl", fixture::Utf8Udl(""), false},
        {"onlyheader.udl", "[oledb]\n; nothing\n", false},
        {"nothing.udl", fixture::Utf8Udl("Provider=Whatever"), false},
        {"odd.udl", std::string("\xFF\xFE\x41", 3), false},                        // half a character
        {"nested.udl", fixture::Utf8Udl("File Name=" + dir.File("narrow.udl")), false},  // links do not chain
    };
    for (const Case& c : cases) {
        dir.Write(c.udl, c.bytes);
        // The link's file name also serves as the database name. With one shared name, the later
        // cases would get the first case's cached database and test nothing.
        SmartPointer<IDatabase> db = IDatabase::GetDatabase(Spec(c.udl, c.udl));
        // A failed open still returns an object, so success is read from IsOpen and not from the
        // pointer.
        ASSERT_TRUE(db) << c.udl;
        EXPECT_EQ(db->IsOpen(), c.opens) << c.udl;
    }
}

}  // namespace
