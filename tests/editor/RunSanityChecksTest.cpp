#include "editor/SanityFixture.h"

#include "annex/AnnexSettings.h"

namespace {

using namespace editortest;
using namespace sanitytest;

TEST_F(SanityChecks, EmptyDatabaseLeavesEightEmptyReportsAndARunReplacesTheLast)
{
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
    annexdata::ResetAnnexes();
    AddLoadout(1, {});
    AddPlane(2, {}, {1});
    PlaneAnnex->Find(2)->planeFlags = 0x10000 | 0x1000000;
    r = RunSanityChecks();
    EXPECT_TRUE(r.AllWritten());
    for (const char* name : kReports) EXPECT_EQ(Report(name), "") << name;
    EXPECT_TRUE(messages.empty());
}

TEST_F(SanityChecks, UnwritableFolderReportsEachReportOnceAndStillRunsEveryCheck)
{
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
