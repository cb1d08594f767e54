/*
 * Runs the eight sanity checks in one go over planted annex lists, then compares the finding
 * counts, the report files and the messages built from both. The fixture sends the reports to a
 * temporary folder and collects game messages, so a test fills the lists, calls RunSanityChecks
 * and reads back what landed on disk.
 */
#include "editor/SanityFixture.h"

#include "annex/AnnexSettings.h"

namespace {

using namespace editortest;
using namespace sanitytest;

TEST_F(SanityChecks, EmptyDatabaseLeavesEightEmptyReportsAndARunReplacesTheLast)
{
    // Stale text goes in first, so an empty report afterwards shows that the run rewrote the file
    // even though its check had nothing to say.
    for (const char* name : kReports) folder.Write(name, "old finding\n");
    SanityChecksResult r = RunSanityChecks();
    EXPECT_TRUE(r.AllWritten());
    for (const char* name : kReports) EXPECT_EQ(Report(name), "") << name;
    EXPECT_EQ(r.loadouts.findings + r.magazines.findings + r.mounts.findings + r.planes.findings +
                  r.sensors.findings + r.ships.findings + r.submarines.findings + r.weapons.findings,
              0u);

    AddLoadout(1, {});
    AddPlane(2);
    r = RunSanityChecks();
    EXPECT_EQ(r.loadouts.findings, 1u);
    EXPECT_EQ(r.planes.findings, 2u);
    EXPECT_FALSE(Report(kLoadoutCheckFile).empty());
    // Loadout 1 is added again exactly as before, yet gives no finding once the plane is added
    // with {1}: what it is judged by lies partly outside its own record.
    annexdata::ResetAnnexes();
    AddLoadout(1, {});
    AddPlane(2, {}, {1});
    PlaneAnnex->Find(2)->planeFlags = 0x10000 | 0x1000000;
    r = RunSanityChecks();
    EXPECT_TRUE(r.AllWritten());
    for (const char* name : kReports) EXPECT_EQ(Report(name), "") << name;
    EXPECT_TRUE(messages.empty());
}

// What the command shows: the findings as the reports hold them, then the count line naming each
// report with findings; without findings one line that says so.
TEST_F(SanityChecks, TheMessagesGiveTheFindingsAndTheirCount)
{
    std::vector<std::string> shown = SanityCheckMessages(RunSanityChecks(), folder.Dir());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Sanity Check: no findings (the eight reports in " + folder.Dir() + " are empty).");

    AddLoadout(1, {});
    AddPlane(2);
    shown = SanityCheckMessages(RunSanityChecks(), folder.Dir());
    ASSERT_EQ(shown.size(), 4u);
    // The line break is part of the search, so a shown finding must match through to the end of a
    // report line.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NE((Report(kLoadoutCheckFile) + Report(kPlaneCheckFile)).find(shown[i] + "\n"), std::string::npos) << shown[i];
    EXPECT_EQ(shown[3], "Sanity Check: 3 findings (loadoutcheck.txt 1, planecheck.txt 2) in " + folder.Dir() + ", below.");
    // At most the number asked for, the count line last.
    shown = SanityCheckMessages(RunSanityChecks(), folder.Dir(), 1);
    // A limit of 1 gives one finding plus the count line, 1 + 1 = 2 messages; a limit of 0 leaves
    // the count line alone, with another ending.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], "Sanity Check: 3 findings (loadoutcheck.txt 1, planecheck.txt 2) in " + folder.Dir() + ", the first 1 below.");
    shown = SanityCheckMessages(RunSanityChecks(), folder.Dir(), 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Sanity Check: 3 findings (loadoutcheck.txt 1, planecheck.txt 2) in " + folder.Dir() + "; Database > Sanity Check shows them.");
}

TEST_F(SanityChecks, UnwritableFolderReportsEachReportOnceAndStillRunsEveryCheck)
{
    // Nothing creates this subfolder, so each of the eight reports fails to be written.
    SetAnnexDir(folder.Dir() + "missing/");
    AddLoadout(1, {});
    const SanityChecksResult r = RunSanityChecks();
    EXPECT_FALSE(r.AllWritten());
    EXPECT_EQ(r.loadouts.findings, 1u);
    ASSERT_EQ(messages.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(messages[i], "Cannot write " + folder.Dir() + "missing/" + kReports[i]);
    EXPECT_TRUE(LoadoutAnnex->Find(1));
}

}  // namespace
