/*
 * Checks the preparation of folder paths and the naming of numbered files. FixPath expands a
 * leading dot against a base folder, maps the drive letter to a real folder, creates what is
 * missing and hands back a native path that ends in a separator. Drive roots and the fatal handler
 * are global, so they are set for a test and reset after it. Real folders under a temporary root
 * stand in for the drives, which lets the tests look at what was made on disk.
 */
#include "common/fixpath.h"

#include "common/DiagnosticHandlers.h"
#include "platform/Paths.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace fs = std::filesystem;

namespace {

// Thrown by the fatal handler to get out of FixPath with the report's text, since a fatal report
// would otherwise end the process.
struct FatalReport {
    std::string text;
};

// Fatal reports become exceptions so a test can look at them; drive C: is a temp folder.
class FixPathTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetFatalErrorHandler([](const std::string& text) { throw FatalReport{text}; });
        plat::SetDriveRoot('C', drive_.Path().string());
        // Remembered so that TearDown can tell whether the working folder was changed.
        cwd_ = fs::current_path();
    }
    void TearDown() override
    {
        EXPECT_EQ(fs::current_path(), cwd_);  // never left in another folder
        plat::ResetDriveRoots();
        SetFatalErrorHandler(nullptr);
    }

    // The fatal report FixPath makes for `path`, or "" when it succeeds.
    static std::string FixPathReport(std::string path, const std::string& base = "")
    {
        // The path is a copy, so callers see only the report and not the rewritten path.
        try {
            FixPath(path, base);
        } catch (const FatalReport& report) {
            return report.text;
        }
        return "";
    }

    TempFolder drive_{"drive_c"};
    fs::path cwd_;
};

// The dot and its separator are replaced by the base, which brings its own separator. A path that
// does not start that way is left as it is and still counts as success, even a lone dot.
TEST(ExpandDotPath, ReplacesOnlyALeadingDotSeparator)
{
    const struct {
        const char* path;
        const char* base;
        bool ok;
        const char* result;
    } cases[] = {
        {".\\data", "C:\\Game\\", true, "C:\\Game\\data"},
        {"./data", "/srv/game/", true, "/srv/game/data"},
        {".\\", "C:\\Game\\", true, "C:\\Game\\"},
        {"data", "C:\\Game\\", true, "data"},
        {".data", "C:\\Game\\", true, ".data"},
        {"..\\data", "C:\\Game\\", true, "..\\data"},
        {".", "C:\\Game\\", true, "."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string path = c.path;
        EXPECT_EQ(ExpandDotPath(path, c.base), c.ok);
        EXPECT_EQ(path, c.result);
    }
}

TEST(ExpandDotPath, RefusesResultsLongerThanTheLimit)
{
    const std::string base = "C:\\" + std::string(200, 'b') + "\\";  // 204 characters
    // The leading two characters are dropped and the 204 of the base added, so the result is
    // exactly kMaxPathLength long. One more character below is refused and the path keeps its old
    // text.
    std::string fits = ".\\" + std::string(kMaxPathLength - base.size(), 'x');
    ASSERT_TRUE(ExpandDotPath(fits, base));
    EXPECT_EQ(fits.size(), kMaxPathLength);
    const std::string tooLong = ".\\" + std::string(kMaxPathLength - base.size() + 1, 'x');
    std::string path = tooLong;
    EXPECT_FALSE(ExpandDotPath(path, base));
    EXPECT_EQ(path, tooLong);
}

TEST_F(FixPathTest, CreatesADotPathUnderTheBaseFolder)
{
    std::string path = ".\\data";
    ASSERT_TRUE(FixPath(path, "C:\\Game\\"));
    EXPECT_EQ(path, drive_.Dir() + "Game/data/");
    EXPECT_TRUE(fs::is_directory(drive_.Path() / "Game" / "data"));

    // Asked again in another case: the existing folders are found, nothing new is made.
    std::string again = "c:\\GAME\\Data";
    ASSERT_TRUE(FixPath(again, ""));
    EXPECT_EQ(again, drive_.Dir() + "Game/data/");
    // The drive's root must hold one entry, Game; a second folder named GAME would make it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(drive_.Path()), fs::directory_iterator()), 1);
}

TEST_F(FixPathTest, PreparesLinuxAbsolutePaths)
{
    std::string path = drive_.Dir() + "out/logs";
    ASSERT_TRUE(FixPath(path, ""));
    EXPECT_EQ(path, drive_.Dir() + "out/logs/");
    EXPECT_TRUE(fs::is_directory(drive_.Path() / "out" / "logs"));

    // The single dot and the doubled separator vanish, and the two dots cancel x, leaving
    // out/y/z/.
    std::string dots = drive_.Dir() + "out/./x/../y//z/";
    ASSERT_TRUE(FixPath(dots, ""));
    EXPECT_EQ(dots, drive_.Dir() + "out/y/z/");
}

// Relative, rooted and server paths name no drive, so they only get native separators and a
// closing one, and no folder is made.
TEST_F(FixPathTest, LeavesPathsWithoutDriveUntouched)
{
    const std::string name = "orvanel_fixpath_never_made";
    for (const std::string& given : {name, "\\" + name, "\\\\server\\" + name}) {
        SCOPED_TRACE(given);
        std::string path = given;
        ASSERT_TRUE(FixPath(path, ""));
        EXPECT_EQ(path, plat::NormalizeSeparators(given) + "/");
    }
    EXPECT_FALSE(fs::exists(name));
    // An empty path stays empty. A separator added here would turn it into the root folder.
    std::string empty;
    EXPECT_TRUE(FixPath(empty, ""));
    EXPECT_EQ(empty, "");
}

TEST_F(FixPathTest, ReportsInvalidDrives)
{
    plat::SetDriveRoot('Q', "");                                  // no such drive
    plat::SetDriveRoot('R', (drive_.Path() / "absent").string());  // its folder is missing
    for (const char* path : {"1:\\data", "Q:\\data\\", "R:\\data", "::\\data"}) {
        SCOPED_TRACE(path);
        std::string expected = path;
        // The report quotes the path after its closing separator was added, but before the drive
        // was mapped.
        if (expected.back() != '\\') expected += '\\';
        EXPECT_EQ(FixPathReport(path), "Error Checking Path " + expected + ", invalid drive specification");
    }
}

TEST_F(FixPathTest, ReportsTheRestAfterAFolderThatCannotBeMade)
{
    drive_.Write("blocker", "a file where a folder should be");
    // The file blocks the first folder, so the report names what was still to be made after it:
    // sub\deeper\.
    EXPECT_EQ(FixPathReport("C:\\blocker\\sub\\deeper"),
              "Error Checking Path C:\\blocker\\sub\\deeper\\, invalid path specification at sub\\deeper\\");
    // Succeeds, and also creates the folder ok that holds the file for the next case.
    EXPECT_EQ(FixPathReport("C:\\ok\\blocker2"), "");
    drive_.Write("ok/file", "x");
    // The folder that fails is the last one, so nothing is left to name and the report ends after
    // "at ".
    EXPECT_EQ(FixPathReport("C:\\ok\\file"), "Error Checking Path C:\\ok\\file\\, invalid path specification at ");
}

TEST_F(FixPathTest, LongPathsGetTheirSeparatorOrFail)
{
    // 253 characters: the separator fits and every folder is made.
    std::string path = "C:\\" + std::string(125, 'a') + "\\" + std::string(124, 'b');
    ASSERT_EQ(path.size(), 253u);
    ASSERT_EQ(FixPathReport(path), "");
    EXPECT_TRUE(fs::is_directory(drive_.Path() / std::string(125, 'a') / std::string(124, 'b')));

    // 254: no room for the separator, so later file names would run into the last folder's name.
    const std::string tooLong = "C:\\" + std::string(125, 'a') + "\\" + std::string(125, 'c');
    ASSERT_EQ(tooLong.size(), 254u);
    EXPECT_EQ(FixPathReport(tooLong), "Error Checking Path " + tooLong + ", path too long");
    // The parent of a's exists from the first case, so only the last folder can show that nothing
    // was made.
    EXPECT_FALSE(fs::exists(drive_.Path() / std::string(125, 'a') / std::string(125, 'c')));

    // 254 with its separator already there is fine.
    std::string withSeparator = tooLong.substr(0, 253) + "\\";
    // Cutting one c makes room for the separator, so nothing has to be added.
    EXPECT_EQ(FixPathReport(withSeparator), "");

    // The base is 254 characters, so it is the four of "more" that push the expanded path over the
    // limit.
    const std::string base = "C:\\" + std::string(250, 'd') + "\\";
    EXPECT_NE(FixPathReport(".\\more", base).find(", path too long"), std::string::npos);
}

TEST(NativePath, MapsDrivesAndMatchesExistingNamesIgnoringCase)
{
    TempFolder root("native");
    fs::create_directories(root.Path() / "Scen" / "Saved");
    plat::SetDriveRoot('d', root.Dir());
    // Existing folders take the case they have on disk, while new.sav matches nothing and keeps
    // the case it was given.
    EXPECT_EQ(plat::ToNativePath("D:\\scen\\SAVED\\new.sav"), root.Dir() + "Scen/Saved/new.sav");
    // A drive letter without a separator after it is still read from the drive's root.
    EXPECT_EQ(plat::ToNativePath("d:scen"), root.Dir() + "Scen");
    EXPECT_EQ(plat::ToNativePath("relative\\name.txt"), "relative/name.txt");
    plat::SetDriveRoot('D', "");
    EXPECT_EQ(plat::ToNativePath("D:\\scen"), "D:/scen");  // no such drive: only normalised
    // This test has no fixture to clean up after it, and a root set by call has to go before the
    // next tests run.
    plat::ResetDriveRoots();

    ::setenv("ORVANEL_DRIVE_E", root.Path().c_str(), 1);
    EXPECT_EQ(plat::DriveRoot('e'), root.Dir());
    EXPECT_EQ(plat::ToNativePath("E:\\SCEN"), root.Dir() + "Scen");
    ::unsetenv("ORVANEL_DRIVE_E");
    // Once the variable is gone the root falls back to "/" at once, so the earlier value was not
    // kept. A character that is no letter has no root at all.
    EXPECT_EQ(plat::DriveRoot('E'), "/");
    EXPECT_EQ(plat::DriveRoot('1'), "");
}

class NumberedFileName : public testing::Test {
protected:
    void Touch(const std::string& name) { dir_.Write(name, ""); }
    // The folder plus the start of the name; the number and the extension are added by
    // MakeNumberedFileName.
    std::string Base() const { return dir_.Dir() + "X"; }
    TempFolder dir_{"numbered"};
};

TEST_F(NumberedFileName, TakesTheFirstFreeNumber)
{
    std::string out = "untouched";
    ASSERT_TRUE(MakeNumberedFileName(Base(), ".VCR", 3, out));
    EXPECT_EQ(out, Base() + "001.VCR");

    Touch("X001.VCR");
    Touch("X002.VCR");
    ASSERT_TRUE(MakeNumberedFileName(Base(), ".VCR", 3, out));
    EXPECT_EQ(out, Base() + "003.VCR");

    fs::remove(dir_.Path() / "X001.VCR");  // a gap is filled
    ASSERT_TRUE(MakeNumberedFileName(Base(), ".VCR", 3, out));
    EXPECT_EQ(out, Base() + "001.VCR");

    Touch("x001.vcr");  // another letter case names the same file
    // X002.VCR is still there from above, so with 001 taken again the first free number is 003.
    ASSERT_TRUE(MakeNumberedFileName(Base(), ".VCR", 3, out));
    EXPECT_EQ(out, Base() + "003.VCR");
}

TEST_F(NumberedFileName, FailsWhenEveryNumberIsTaken)
{
    // One digit allows only 1 to 9, so nine files use up the series.
    for (int k = 1; k <= 9; ++k) Touch("X" + std::to_string(k) + ".txt");
    std::string out = "untouched";
    EXPECT_FALSE(MakeNumberedFileName(Base(), ".txt", 1, out));
    EXPECT_EQ(out, "untouched");

    for (int k = 1; k <= 999; ++k) {
        char name[24];  // room for any int: -Og does not see k stay under 1000
        std::snprintf(name, sizeof name, "X%03d.VCR", k);
        Touch(name);
    }
    EXPECT_FALSE(MakeNumberedFileName(Base(), ".VCR", 3, out));
    // A failed call must leave the caller's name as it was.
    EXPECT_EQ(out, "untouched");
    ASSERT_TRUE(MakeNumberedFileName(Base(), ".VCR", 4, out));
    EXPECT_EQ(out, Base() + "0001.VCR");  // four digits: another series
}

TEST_F(NumberedFileName, FailsWhenTheNameWouldNotFit)
{
    std::string out = "untouched";
    // Six letters, three digits and four for the extension make 13 characters, and the ending zero
    // needs one byte more than the limit.
    EXPECT_FALSE(MakeNumberedFileName("abcdef", ".txt", 3, out, 13));  // 13 characters need 14 bytes
    EXPECT_EQ(out, "untouched");
    // Exactly enough: three digits, four for the extension and one byte for the ending zero.
    EXPECT_TRUE(MakeNumberedFileName(Base(), ".txt", 3, out, Base().size() + 8));
    // A number of no digits is refused, whatever room there is.
    EXPECT_FALSE(MakeNumberedFileName(Base(), ".txt", 0, out));
}

}  // namespace
