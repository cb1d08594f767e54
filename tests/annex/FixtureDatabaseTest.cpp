// The shared fixture database through the container and the on-demand loader.
#include <gtest/gtest.h>

#include <sstream>

#include "annex/AnnexDatabaseLoad.h"
#include "annex/AnnexSecureFile.h"
#include "annex/DatabaseSignature.h"
#include "annex/DiskAnnex.h"
#include "common/ByteWriter.h"
#include "support/AnnexTestData.h"

namespace {

// Every test works on the program-wide annex lists, so each one starts with them filled from the
// fixture data and its own empty folder, and ends with lists, hooks and folder put back for the
// next test.
class FixtureDatabaseTest : public ::testing::Test {
protected:
    std::string folder = annexdata::MakeTempFolder("secure");

    void SetUp() override
    {
        AnnexProgressSink = nullptr;
        // A do-nothing hook keeps an expected load failure quiet; the tests read the outcome from
        // the return value.
        AnnexFatalErrorHook = [](const std::string&) {};
        annexdata::FillFixtureAnnexes();
    }
    void TearDown() override
    {
        AnnexFatalErrorHook = nullptr;
        annexdata::ResetAnnexes();
        // The program's signature object outlives the test and must not keep pointing at the
        // folder removed next.
        ProgramDatabaseSignature().SetFolder({});
        annexdata::RemoveFolder(folder);
    }
};

TEST_F(FixtureDatabaseTest, ContainerOnlyDeliveryLoadsAndServesOnDemandLoads)
{
    // Taken before the reset below, because these counts are the only record of what the container
    // has to bring back.
    const std::size_t ships = ShipAnnex->Count(), weapons = WeaponAnnex->Count(), sensors = SensorAnnex->Count();
    ByteWriter payload;
    WriteContainerPayload(payload);
    ASSERT_TRUE(payload.ok());
    AnnexSecureFile container(folder + "annex.vkb");
    std::istringstream in(payload.Data());
    ASSERT_TRUE(container.Save(in)) << container.LastError();
    DatabaseSignature signature(folder);
    ASSERT_TRUE(signature.Write());
    // With the lists emptied, any record found later can only have come from the container.
    annexdata::ResetAnnexes();

    std::string error;
    ASSERT_TRUE(LoadAllAnnexesSecure(folder, AnnexLoaderBuild::Game, &error)) << error;
    EXPECT_EQ(ShipAnnex->Count(), ships);
    EXPECT_EQ(WeaponAnnex->Count(), weapons);
    EXPECT_EQ(SensorAnnex->Count(), sensors);

    // The platform display's fallback reads the same container: no .dat file exists here.
    DiskAnnex onDemand;
    onDemand.Load(DiskAnnex::Kind::Ship, annexdata::id::kDestroyer);
    const AnnexShip* shown = onDemand.Ships() ? onDemand.Ships()->Find(annexdata::id::kDestroyer) : nullptr;
    ASSERT_NE(shown, nullptr);
    const AnnexShip* main = FindAnnexShip(annexdata::id::kDestroyer);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(shown->name, main->name);
    // Follows each reference of the ship down to the weapon, mount to weapon record to weapon,
    // since a display needs the whole chain and not just the ship.
    for (const auto& s : main->sensors)
        EXPECT_NE(onDemand.Sensors()->Find(s.id), nullptr) << "sensor " << s.id;
    for (const auto& m : main->mounts) {
        const AnnexMount* mount = onDemand.Mounts()->Find(m.id);
        ASSERT_NE(mount, nullptr) << "mount " << m.id;
        for (auto rec : mount->weaponRecs) {
            const WeaponRec* wr = onDemand.WeaponRecs()->Find(rec);
            ASSERT_NE(wr, nullptr) << "weapon record " << rec;
            EXPECT_NE(onDemand.Weapons()->Find(wr->weaponId), nullptr) << "weapon " << wr->weaponId;
        }
    }
    for (auto p : main->propulsion)
        EXPECT_NE(onDemand.Propulsion()->Find(p), nullptr) << "propulsion " << p;
    // Strictly fewer weapons than the full database, so an on-demand load that simply read
    // everything would fail here.
    EXPECT_LT(onDemand.Weapons()->Count(), weapons) << "only what the class needs";

    // A reload drops what the program's disk annex read from the database before.
    LoadDiskAnnexShip(annexdata::id::kDestroyer);
    // Proves there is something to drop; otherwise the zero counts after the reload would show
    // nothing.
    ASSERT_NE(ProgramDiskAnnex().Propulsion(), nullptr);
    EXPECT_GT(ProgramDiskAnnex().Propulsion()->Count(), 0u);
    ASSERT_TRUE(LoadAllAnnexesSecure(folder, AnnexLoaderBuild::Game, &error)) << error;
    EXPECT_EQ(ProgramDiskAnnex().Propulsion()->Count(), 0u);
    EXPECT_EQ(ProgramDiskAnnex().Ships()->Count(), 0u);
}

TEST_F(FixtureDatabaseTest, PlainFilesUnderAVersionThreeSignatureAreRefused)
{
    ASSERT_TRUE(annexdata::WriteAnnexFolder(folder));
    DatabaseSignature signature(folder);
    ASSERT_TRUE(signature.Write());  // no container: nothing covered
    annexdata::ResetAnnexes();
    std::string error;
    // The .dat files are complete and readable, so the refusal comes from the signature alone.
    EXPECT_FALSE(LoadAllAnnexesSecure(folder, AnnexLoaderBuild::Game, &error));
    EXPECT_EQ(ShipAnnex->Count(), 0u);
}

}  // namespace
