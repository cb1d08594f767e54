/*
 * Loads one unit at a time through DiskAnnex and checks, list by list, which records come along
 * with it. An AnnexFileSource reads .dat files from the test's folder, CountingSource wraps it to
 * count the reads, and DiskAnnex pulls from the wrapper. SetUp builds a tiny database, writes it
 * out and clears it again, so the records seen must come from the files. Some records are kept
 * from one load to the next, so the order of loads within a test matters.
 */
#include "annex/DiskAnnex.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "support/TempFolder.h"
#include "TinyDatabase.h"
#include "annex/AnnexDatabaseSource.h"
#include "annex/DatabaseSignature.h"

namespace {

// Counts the lists read per file.
class CountingSource : public AnnexDatabaseSource {
public:
    // Keeps only a reference, so the wrapped source must outlive this object.
    explicit CountingSource(AnnexDatabaseSource& inner) : inner_(inner) {}
    bool ReadList(AnnexFileIndex which, const ListReader& read) override
    {
        // Counted before the call is passed on, so a read that fails counts too.
        ++reads[which];
        return inner_.ReadList(which, read);
    }
    // Indexing a list that was never read inserts a zero, which lets the tests compare directly
    // with 0.
    std::map<AnnexFileIndex, int> reads;

private:
    AnnexDatabaseSource& inner_;
};

// A null list and an empty one both give no ids, so a test that needs to tell them apart compares
// the pointer itself.
template <class T>
std::vector<std::uint16_t> Ids(const AnnexList<T>* list)
{
    return list ? list->Ids() : std::vector<std::uint16_t>{};
}
using IdVec = std::vector<std::uint16_t>;

class DiskAnnexTest : public ::testing::Test {
protected:
    TempFolder dir;
    // The order of these three matters: members are destroyed in reverse, so annex goes before the
    // wrapper it reads from, and the wrapper before the file source.
    std::unique_ptr<AnnexFileSource> files;
    std::unique_ptr<CountingSource> counting;
    std::unique_ptr<DiskAnnex> annex;

    void SetUp() override
    {
        AnnexProgressSink = nullptr;
        tiny::Build();
        // Must run between Build and Clear, since the files are written from the lists that Build
        // fills.
        tiny::WriteDatFiles(dir);
        tiny::Clear();  // the main lists do not take part
        // No signature is passed, so the tests are free to delete or damage files without signing
        // them again.
        files = std::make_unique<AnnexFileSource>(dir.Dir(), nullptr);
        counting = std::make_unique<CountingSource>(*files);
        annex = std::make_unique<DiskAnnex>(counting.get());
    }
};

TEST_F(DiskAnnexTest, ShipBringsItsWholeChain)
{
    annex->Load(DiskAnnex::Kind::Ship, 1);
    EXPECT_EQ(Ids(annex->Ships()), IdVec{1});
    EXPECT_EQ(Ids(annex->Sensors()), (IdVec{10, 13, 14})) << "own sensor, mount director, weapon seeker";
    EXPECT_EQ(Ids(annex->Mounts()), IdVec{20});
    EXPECT_EQ(Ids(annex->Magazines()), IdVec{21});
    EXPECT_EQ(Ids(annex->WeaponRecs()), (IdVec{50, 51}));
    // 63 is carried by warhead 71; 64, carried by 63's own warhead, is one level too deep.
    EXPECT_EQ(Ids(annex->Weapons()), (IdVec{60, 61, 63}));
    EXPECT_EQ(Ids(annex->Warheads()), (IdVec{70, 71, 72}));
    EXPECT_EQ(Ids(annex->Propulsion()), (IdVec{30, 32}));
    EXPECT_EQ(Ids(annex->Comms()), IdVec{40});
    EXPECT_EQ(annex->Loadouts(), nullptr);
    // One read serves weapons 60 and 61, the second the carried weapon 63. Warheads are read twice
    // for the same reason, and with no third round 64 stays out.
    EXPECT_EQ(counting->reads[AnnexFileIndex::Weapon], 2);
    EXPECT_EQ(counting->reads[AnnexFileIndex::Warhead], 2);
}

TEST_F(DiskAnnexTest, SameShipTwiceReadsNothing)
{
    annex->Load(DiskAnnex::Kind::Ship, 1);
    const auto reads = annex->ListReads();
    annex->Load(DiskAnnex::Kind::Ship, 1);
    EXPECT_EQ(annex->ListReads(), reads);
    EXPECT_EQ(Ids(annex->Ships()), IdVec{1});
}

TEST_F(DiskAnnexTest, ShipThenSubThenShipAgain)
{
    annex->Load(DiskAnnex::Kind::Ship, 1);
    annex->Load(DiskAnnex::Kind::Sub, 2);
    // Loading the sub drops the ship that was loaded before it.
    EXPECT_TRUE(Ids(annex->Ships()).empty());
    EXPECT_EQ(Ids(annex->Subs()), IdVec{2});
    EXPECT_EQ(Ids(annex->Weapons()), IdVec{62});
    EXPECT_EQ(Ids(annex->Propulsion()), (IdVec{30, 31, 32})) << "propulsion is kept across loads";
    EXPECT_EQ(Ids(annex->Warheads()), (IdVec{70, 71, 72})) << "so are warheads";
    // The kept warheads 71 and 72 do not bring their payload weapons into the sub's load.
    counting->reads.clear();
    annex->Load(DiskAnnex::Kind::Ship, 1);
    EXPECT_EQ(Ids(annex->Ships()), IdVec{1});
    EXPECT_TRUE(Ids(annex->Subs()).empty());
    EXPECT_EQ(counting->reads[AnnexFileIndex::Ship], 1);
    EXPECT_EQ(counting->reads[AnnexFileIndex::Propulsion], 0) << "every propulsion record is still there";
    EXPECT_EQ(counting->reads[AnnexFileIndex::Warhead], 0);
    // No warhead was read this time, yet 63 must return, brought in by the kept warhead 71.
    EXPECT_EQ(Ids(annex->Weapons()), (IdVec{60, 61, 63}));
}

TEST_F(DiskAnnexTest, WeaponBroughtInByAShipGetsItsOwnDependents)
{
    annex->Load(DiskAnnex::Kind::Ship, 1);
    // Weapon 60 is already in memory as part of the ship. That must not count as having been
    // loaded itself, or its own comm 42 would be missing.
    ASSERT_NE(annex->Weapons()->Find(60), nullptr);
    annex->Load(DiskAnnex::Kind::Weapon, 60);
    EXPECT_EQ(Ids(annex->Weapons()), IdVec{60});
    EXPECT_EQ(Ids(annex->Comms()), IdVec{42}) << "the weapon's own comm, not the ship's";
    EXPECT_EQ(Ids(annex->Sensors()), IdVec{14});
    EXPECT_TRUE(Ids(annex->Ships()).empty());
}

TEST_F(DiskAnnexTest, UnknownShipLoadsNothingElse)
{
    annex->Load(DiskAnnex::Kind::Ship, 999);
    EXPECT_TRUE(Ids(annex->Ships()).empty());
    // The one read is the ship list; with no record found there is nothing to follow.
    EXPECT_EQ(annex->ListReads(), 1u);
    EXPECT_EQ(annex->Sensors(), nullptr);
}

TEST_F(DiskAnnexTest, MissingSensorFileStillLoadsTheRest)
{
    std::filesystem::remove(dir.File("sensor.dat"));
    annex->Load(DiskAnnex::Kind::Ship, 1);
    EXPECT_TRUE(Ids(annex->Sensors()).empty());
    EXPECT_EQ(Ids(annex->Mounts()), IdVec{20});
    EXPECT_EQ(Ids(annex->Weapons()), (IdVec{60, 61, 63}));
    EXPECT_EQ(Ids(annex->Comms()), IdVec{40});
}

TEST_F(DiskAnnexTest, PlaneUsesLoadoutsAndFacilityAddsNoPropulsion)
{
    annex->Load(DiskAnnex::Kind::Plane, 3);
    EXPECT_EQ(Ids(annex->Loadouts()), IdVec{80});
    EXPECT_EQ(Ids(annex->WeaponRecs()), (IdVec{50, 51}));
    EXPECT_EQ(Ids(annex->Propulsion()), (IdVec{32, 33}));

    // A new DiskAnnex is needed because propulsion survives between loads: the plane's 32 and 33
    // would still be in the first one and hide whether a facility asks for any.
    DiskAnnex fresh(counting.get());
    fresh.Load(DiskAnnex::Kind::Facility, 4);
    EXPECT_EQ(Ids(fresh.Facilities()), IdVec{4});
    EXPECT_EQ(Ids(fresh.AirFacilities()), IdVec{90});
    EXPECT_EQ(Ids(fresh.Comms()), IdVec{43});
    EXPECT_EQ(fresh.Propulsion(), nullptr);
}

TEST_F(DiskAnnexTest, DamagedFileLeavesItsStepEmpty)
{
    auto bytes = dir.ReadBytes("mount.dat");
    // Only the end of the file is cut, but the whole mount list must come out empty, not just its
    // last record.
    bytes.resize(bytes.size() - 3);
    dir.Write("mount.dat", bytes);
    annex->Load(DiskAnnex::Kind::Ship, 1);
    EXPECT_TRUE(Ids(annex->Mounts()).empty());
    EXPECT_EQ(Ids(annex->Magazines()), IdVec{21});
    EXPECT_EQ(Ids(annex->WeaponRecs()), (IdVec{50, 51}));
}

TEST_F(DiskAnnexTest, ContainerSourceGivesTheSameRecords)
{
    // SetUp has already cleared the lists, so they are filled again for Payload to use.
    tiny::Build();
    const std::string payload = tiny::Payload();
    std::array<std::size_t, kAnnexFileCount> offsets{};
    AnnexFormat format;
    std::string error;
    ASSERT_TRUE(ReadContainerPayload(payload, error, &offsets, &format)) << error;
    // Cleared before loading, so the container source has only the payload to draw on.
    tiny::Clear();
    AnnexContainerSource source(payload, offsets, format);
    DiskAnnex fromContainer(&source);
    fromContainer.Load(DiskAnnex::Kind::Ship, 1);
    annex->Load(DiskAnnex::Kind::Ship, 1);
    EXPECT_EQ(Ids(fromContainer.Weapons()), Ids(annex->Weapons()));
    EXPECT_EQ(Ids(fromContainer.Sensors()), Ids(annex->Sensors()));
    EXPECT_EQ(Ids(fromContainer.Comms()), Ids(annex->Comms()));
    EXPECT_EQ(Ids(fromContainer.Propulsion()), Ids(annex->Propulsion()));
}

TEST_F(DiskAnnexTest, FileChangedSinceTheCheckIsNotRead)
{
    // Sign the .dat files (version 2), verify, then change one.
    std::vector<unsigned char> sig;
    for (std::size_t i = 0; i < 17; ++i) {
        std::string lower = SignatureFileTable[i].name;
        for (auto& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const auto b = dir.ReadBytes(lower);
        const auto s = DatabaseSignature::Compute(b.data(), b.size());
        // Version 2 with its low byte first, then a zero reserved byte; count and sum follow.
        sig.insert(sig.end(), {2, 0, 0});
        for (std::uint32_t v : {s.byteCount, s.wordSum})
            for (int k = 0; k < 4; ++k)
                sig.push_back(static_cast<unsigned char>(v >> (8 * k)));
    }
    dir.Write("signature.bin", sig);
    DatabaseSignature signature(dir.Dir());
    ASSERT_TRUE(signature.Verify());
    auto comm = dir.ReadBytes("comm.dat");
    // One more byte raises the file's count by one, so it no longer matches its record. Verify has
    // already succeeded, so the change has to be caught when the file is read.
    comm.push_back(0);
    dir.Write("comm.dat", comm);

    AnnexFileSource checked(dir.Dir(), &signature);
    DiskAnnex da(&checked);
    da.Load(DiskAnnex::Kind::Ship, 1);
    // The ship file is unchanged and still loads; only the altered list is held back.
    EXPECT_EQ(Ids(da.Ships()), IdVec{1});
    EXPECT_TRUE(Ids(da.Comms()).empty());
}

TEST(DiskAnnexProgram, WithoutALoadedDatabaseNothingIsRead)
{
    // The object is shared by the program, so whatever earlier tests loaded is dropped first.
    ResetDiskAnnex();
    LoadDiskAnnexShip(1);
    ASSERT_NE(ProgramDiskAnnex().Ships(), nullptr);
    EXPECT_EQ(ProgramDiskAnnex().Ships()->Find(1), nullptr);
}

}  // namespace
