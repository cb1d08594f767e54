// The demo-database tool: the sample folder is the fixture database saved as the editor saves it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "annex/DatabaseSignature.h"
#include "editor/database/DatabaseEditLock.h"
#include "editor/database/SanityChecks.h"
#include "editor/database/SignatureExport.h"
#include "support/RunCommand.h"
#include "support/TempFolder.h"

namespace {

std::map<std::string, std::string> DatabaseFiles(const TempFolder& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(folder.Path() / "ANNEX")) {
        const std::string name = e.path().filename().string();
        if (e.is_regular_file()) files[name] = folder.Read("ANNEX/" + name);
    }
    return files;
}

TEST(SampleData, TheFolderVerifiesWithItsReportsAndIdListsAndASecondRunIsByteEqual)
{
    TempFolder folder{"sample"};
    ASSERT_EQ(RunCommand({ORVANEL_SAMPLE_DATA_BINARY, folder.Dir()}), 0);
    EXPECT_TRUE(DatabaseSignature(folder.Dir() + "ANNEX/").Verify());
    const auto first = DatabaseFiles(folder);
    for (const char* name : {kLoadoutCheckFile, kMagazineCheckFile, kMountCheckFile, kPlaneCheckFile, kSensorCheckFile,
                             kShipCheckFile, kSubmarineCheckFile, kWeaponCheckFile, "annex.vkb", "signature.bin",
                             "weaprec.dat", "country.dat", "password"})
        EXPECT_TRUE(first.count(name)) << name;
    // The sample database passes its own sanity checks: every report is empty.
    for (const char* name : {kLoadoutCheckFile, kMagazineCheckFile, kMountCheckFile, kPlaneCheckFile, kSensorCheckFile,
                             kShipCheckFile, kSubmarineCheckFile, kWeaponCheckFile})
        if (first.count(name)) {
            EXPECT_EQ(first.at(name), "") << name;
        }
    for (const char* name : kIdListFiles) {
        ASSERT_TRUE(first.count(name)) << name;
        EXPECT_GT(first.at(name).size(), 1u) << name;
    }
    // Nothing of the save's own is left: no temporaries, no old copies, no lock file.
    for (const auto& [name, bytes] : first) {
        EXPECT_NE(name, DatabaseEditLock::kFileName);
        EXPECT_FALSE(name.ends_with(".tmp")) << name;
    }

    ASSERT_EQ(RunCommand({ORVANEL_SAMPLE_DATA_BINARY, folder.Dir()}), 0);
    EXPECT_EQ(DatabaseFiles(folder), first);
    // The tool let go of the edit lock: an editor may open the folder, and leaves it as it was.
    DatabaseEditLock lock;
    EXPECT_EQ(lock.Acquire(folder.Dir() + "ANNEX/"), DatabaseEditLock::State::Held);
    lock.Release();
    EXPECT_EQ(DatabaseFiles(folder), first);
}

}  // namespace
