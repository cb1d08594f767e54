/*
 * Runs the whole database load against real files in a temporary folder, with each test choosing
 * which mix of container, .dat files and signature it finds there. The usual path is to build a
 * tiny database in the global lists, write it out, clear the lists and load, so that the counts
 * checked afterwards come from disk. Signing comes after the files are written, because the
 * signature describes their bytes at that moment. Hooks, cipher key and configured folder are
 * global and are put back before the next test. The last tests skip the folder and feed the
 * payload reader directly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "support/TempFolder.h"
#include "TinyDatabase.h"
#include "annex/AnnexDatabaseLoad.h"
#include "annex/AnnexSecureFile.h"
#include "annex/AnnexSettings.h"
#include "annex/DatabaseSignature.h"
#include "annex/PassPhraseProtection.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"

namespace {

class LoadAllAnnexesSecureTest : public ::testing::Test {
protected:
    TempFolder dir;
    // Texts passed to the fatal error hook, in order; tests check both that a refusal is reported
    // once and that ordinary failures stay out of it.
    std::vector<std::string> fatal;
    // Empty until the load reports a lock state, so comparing it with false also fails when the
    // menu bar was never told.
    std::optional<bool> menuLocked;

    void SetUp() override
    {
        AnnexFatalErrorHook = [this](const std::string& t) { fatal.push_back(t); };
        SetMenuBarDatabaseStateHook = [this](bool locked) { menuLocked = locked; };
        AnnexProgressSink = nullptr;
        tiny::Build();
    }
    void TearDown() override
    {
        // Both hooks capture this fixture, so they must be gone before it is destroyed.
        AnnexFatalErrorHook = nullptr;
        SetMenuBarDatabaseStateHook = nullptr;
        tiny::Clear();
        ProgramDatabaseSignature().SetFolder({});
    }

    void SaveContainer(const std::string& protectedForm = {})
    {
        AnnexSecureFile f(dir.File("annex.vkb"));
        // Set before Save so that the protected form goes into the file; the default empty form
        // leaves the container without a pass phrase.
        ASSERT_TRUE(f.SetPassPhrase(protectedForm));
        std::istringstream payload(tiny::Payload());
        ASSERT_TRUE(f.Save(payload));
    }
    void SignContainer()
    {
        DatabaseSignature s(dir.Dir());
        ASSERT_TRUE(s.Write());
    }
    // A version 2 signature over the .dat files as they are.
    void SignDatFiles()
    {
        // Seventeen entries of 11 bytes, 187 in all: the version byte 2, two zero bytes, then byte
        // count and word sum as four bytes each, lowest first. A byte count of 258 is written as
        // 2, 1, 0, 0.
        std::vector<unsigned char> b;
        for (std::size_t i = 0; i < 17; ++i) {
            // The files on disk have lower-case names, which matters where file names are
            // case-sensitive. The cast to unsigned char is needed because tolower is undefined for
            // negative values.
            std::string lower = SignatureFileTable[i].name;
            for (auto& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const auto bytes = dir.ReadBytes(lower);
            const auto s = DatabaseSignature::Compute(bytes.data(), bytes.size());
            b.insert(b.end(), {2, 0, 0});
            for (std::uint32_t v : {s.byteCount, s.wordSum})
                for (int k = 0; k < 4; ++k)
                    b.push_back(static_cast<unsigned char>(v >> (8 * k)));
        }
        dir.Write("signature.bin", b);
    }
    // A list that does not exist counts as empty, so tests can ask this after a refused load too.
    std::size_t ShipCount() const { return ShipAnnex ? ShipAnnex->Count() : 0; }
};

TEST_F(LoadAllAnnexesSecureTest, ContainerOnlyDatabaseLoads)
{
    SaveContainer();
    SignContainer();
    tiny::Clear();
    std::string error;
    ASSERT_TRUE(LoadAllAnnexesSecure(dir.Dir(), AnnexLoaderBuild::Game, &error)) << error;
    EXPECT_TRUE(fatal.empty());
    EXPECT_EQ(ShipCount(), 2u);
    EXPECT_NE(FindAnnexWeapon(64), nullptr);
    EXPECT_NE(FindCountry(1), nullptr);
    EXPECT_EQ(menuLocked, false);
    EXPECT_FALSE(AnnexDatabaseLocked());
    EXPECT_NE(AnnexSourceInUse(), nullptr);
    EXPECT_FALSE(AnnexesLoading);

    // Scenarios saved against this database carry its signature and pass the check.
    EXPECT_TRUE(VerifyDatabaseSignature());
    // The scenario signature is written and read back through memory, so the check compares it
    // with the database just loaded.
    ByteWriter scenario;
    ASSERT_TRUE(WriteScenarioSignature(scenario));
    ByteReader back{std::string_view(scenario.Data())};
    EXPECT_TRUE(CheckScenarioSignature(back));
}

TEST_F(LoadAllAnnexesSecureTest, VersionThreeSignatureWithOnlyDatFilesIsFatal)
{
    tiny::WriteDatFiles(dir);
    SignContainer();  // no container: a signature that covers nothing present
    tiny::Clear();
    EXPECT_FALSE(LoadAllAnnexesSecure(dir.Dir()));
    // Exactly one report: the refusal must not be repeated by a later step of the same load.
    ASSERT_EQ(fatal.size(), 1u);
    EXPECT_EQ(fatal[0], "Database missing signature information or does not match signature, unable to load");
    EXPECT_EQ(ShipCount(), 0u);
}

TEST_F(LoadAllAnnexesSecureTest, OldSignatureLoadsTheDatFilesOnly)
{
    tiny::WriteDatFiles(dir);
    SignDatFiles();
    // These bytes are no valid container, so a successful load shows that the version 2 signature
    // led to the .dat files alone.
    dir.Write("annex.vkb", std::vector<unsigned char>(16, 0xAB));  // never read
    tiny::Clear();
    std::string error;
    ASSERT_TRUE(LoadAllAnnexesSecure(dir.Dir(), AnnexLoaderBuild::Server, &error)) << error;
    EXPECT_EQ(ShipCount(), 2u);
    EXPECT_EQ(menuLocked, false);
}

TEST_F(LoadAllAnnexesSecureTest, DatFileReplacedDuringTheLoadIsRefused)
{
    tiny::WriteDatFiles(dir);
    SignDatFiles();
    tiny::Clear();
    // Runs after "plane.dat", before "weapon.dat" is read.
    LoadExternalPlaneModelsHook = [this] {
        auto bytes = dir.ReadBytes("weapon.dat");
        bytes.push_back(0);
        dir.Write("weapon.dat", bytes);
    };
    std::string error;
    EXPECT_FALSE(LoadAllAnnexesSecure(dir.Dir(), AnnexLoaderBuild::Game, &error));
    // Cleared at once because the hook captures this fixture and would damage the files of later
    // loads.
    LoadExternalPlaneModelsHook = nullptr;
    EXPECT_EQ(ShipCount(), 0u) << "nothing of the unchecked load stays";
}

TEST_F(LoadAllAnnexesSecureTest, EditorFallsBackToTheContainerWithoutDuplicates)
{
    tiny::WriteDatFiles(dir);
    SaveContainer();
    // Without this file the plain load fails after other lists may already hold records. They have
    // to be emptied before the container is read, or the counts below would come out too high. No
    // signature is written here; the editor build loads without one.
    std::filesystem::remove(dir.File("sub.dat"));
    tiny::Clear();
    std::string error;
    ASSERT_TRUE(LoadAllAnnexesSecure(dir.Dir(), AnnexLoaderBuild::Editor, &error)) << error;
    EXPECT_EQ(ShipCount(), 2u);
    EXPECT_EQ(SubAnnex->Count(), 1u);
    EXPECT_EQ(CountryAnnex.Count(), 1u);
}

TEST_F(LoadAllAnnexesSecureTest, LockedContainerIsHandedToTheMenuBarLocked)
{
    SaveContainer(PassPhraseProtection::Protect("anchor", PassPhraseProtection::kMinIterations));
    SignContainer();
    tiny::Clear();
    // A pass phrase does not stop the load: the records are read, and the lock is reported
    // separately as state.
    ASSERT_TRUE(LoadAllAnnexesSecure(dir.Dir()));
    EXPECT_EQ(menuLocked, true);
    EXPECT_TRUE(AnnexDatabaseLocked());
    // Asking by folder gives the container object the load worked with, still locked. Unlock takes
    // the typed pass phrase, not the protected form that was saved.
    EXPECT_TRUE(GetAnnexSecureFile(dir.Dir()).IsLocked());
    EXPECT_TRUE(GetAnnexSecureFile(dir.Dir()).Unlock("anchor"));
}

TEST_F(LoadAllAnnexesSecureTest, DamagedPayloadIsNotLoadedAndLeavesNoRecords)
{
    std::string payload = tiny::Payload();
    // Half a payload is saved as a proper container and then signed, so signature and container
    // both pass and only the payload reader can find the cut.
    payload.resize(payload.size() / 2);
    AnnexSecureFile f(dir.File("annex.vkb"));
    std::istringstream in(payload);
    ASSERT_TRUE(f.Save(in));
    SignContainer();
    tiny::Clear();
    std::string error;
    EXPECT_FALSE(LoadAllAnnexesSecure(dir.Dir(), AnnexLoaderBuild::Game, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ShipCount(), 0u);
    EXPECT_EQ(CountryAnnex.Count(), 0u);
    // The failure is handed back through the error text; the fatal hook is used for signature
    // trouble, not for this.
    EXPECT_TRUE(fatal.empty());
}

TEST_F(LoadAllAnnexesSecureTest, ConfiguredCipherKeyIsTheOneUsed)
{
    // Configured before the container object is fetched, so that Save encrypts with this key.
    SetAnnexCipherKey("installation key 7");
    AnnexSecureFile& program = GetAnnexSecureFile(dir.Dir());
    std::istringstream payload(tiny::Payload());
    ASSERT_TRUE(program.Save(payload));
    SignContainer();
    // An object constructed directly from a path uses the built-in key, which makes it the
    // counter-check for the configured one.
    AnnexSecureFile builtIn(dir.File("annex.vkb"));
    std::ostringstream out;
    bool ok = true;
    builtIn.Open(out, ok);
    EXPECT_FALSE(ok) << "the built-in key does not open it";
    tiny::Clear();
    std::string error;
    EXPECT_TRUE(LoadAllAnnexesSecure(dir.Dir(), AnnexLoaderBuild::Game, &error)) << error;
    SetAnnexCipherKey({});
    EXPECT_EQ(AnnexCipherKey(), "");
}

TEST_F(LoadAllAnnexesSecureTest, ArgumentFreeLoadersUseTheConfiguredFolder)
{
    SaveContainer();
    SignContainer();
    tiny::Clear();
    SetAnnexDir(dir.Dir());
    // The plain loader has no fallback to the container, even when the container is valid and
    // signed.
    EXPECT_FALSE(LoadAllAnnexes()) << "the folder holds only the container";
    EXPECT_EQ(&GetAnnexSecureFile(), &GetAnnexSecureFile(dir.Dir()));
    std::string error;
    const bool loaded = LoadAllAnnexesSecure(AnnexLoaderBuild::Game, &error);
    // The folder is put back before the assertion, because a failed ASSERT leaves the test at once
    // and later tests would then run with this folder.
    SetAnnexDir({});
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(ShipCount(), 2u);
    EXPECT_TRUE(fatal.empty());
    EXPECT_EQ(AnnexDir(), "");
}

TEST_F(LoadAllAnnexesSecureTest, ConfiguredFolderIsWhereSignaturesAreChecked)
{
    // A scenario can be checked before (or without) a load of the database.
    SaveContainer();
    SignContainer();
    SetAnnexDir(dir.Dir());
    const bool verified = VerifyDatabaseSignature();
    ByteWriter scenario;
    const bool written = WriteScenarioSignature(scenario);
    SetAnnexDir({});
    EXPECT_TRUE(verified);
    ASSERT_TRUE(written);
    EXPECT_EQ(scenario.Data()[0], 1) << "the signature is present";
    EXPECT_FALSE(VerifyDatabaseSignature()) << "no signature in the default folder";
}

TEST_F(LoadAllAnnexesSecureTest, ArgumentFreePlainLoadReadsTheConfiguredFolder)
{
    tiny::WriteDatFiles(dir);
    tiny::Clear();
    SetAnnexDir(dir.Dir());
    const bool loaded = LoadAllAnnexes();
    SetAnnexDir({});
    ASSERT_TRUE(loaded);
    EXPECT_EQ(ShipCount(), 2u);
}

TEST_F(LoadAllAnnexesSecureTest, ChangedCipherKeyIsTakenForTheSameFolder)
{
    // A container object made before the key was configured must not keep the old key.
    AnnexSecureFile& before = GetAnnexSecureFile(dir.Dir());
    std::istringstream first(tiny::Payload());
    ASSERT_TRUE(before.Save(first));
    SetAnnexCipherKey("installation key 9");
    // Same folder, new key: the lookup must compare the key as well as the path. The earlier
    // reference is not used after this call.
    AnnexSecureFile& after = GetAnnexSecureFile(dir.Dir());
    std::istringstream second(tiny::Payload());
    const bool saved = after.Save(second);
    SetAnnexCipherKey({});
    ASSERT_TRUE(saved);
    AnnexSecureFile builtIn(dir.File("annex.vkb"));
    std::ostringstream out;
    bool ok = true;
    // The first save used the built-in key, so if this opened, the second save would have kept the
    // old key.
    builtIn.Open(out, ok);
    EXPECT_FALSE(ok) << "saved with the configured key, not the built-in one";
}

TEST(ContainerPayload, RoundTripsTheLists)
{
    tiny::Build();
    const std::string payload = tiny::Payload();
    tiny::Clear();
    // The reader fills existing lists, so they have to be created again after the clear.
    CreateAllAnnexes();
    std::string error;
    std::array<std::size_t, kAnnexFileCount> offsets{};
    ASSERT_TRUE(ReadContainerPayload(payload, error, &offsets)) << error;
    EXPECT_EQ(WeaponAnnex->Count(), 6u);
    EXPECT_EQ(MagazineAnnex->Find(21)->weaponRecs, (AnnexIdList{50, 51}));
    // Each section must start after the one before it; equal offsets would mean a list that took
    // no bytes.
    for (std::size_t i = 1; i < offsets.size(); ++i)
        EXPECT_LT(offsets[i - 1], offsets[i]);
    tiny::Clear();
}

TEST(ContainerPayload, HeaderFormsAsInTheDatFiles)
{
    tiny::Build();
    const std::string current = tiny::Payload();
    tiny::Clear();
    // Same bytes with another annex version or header format word.
    auto with = [&](std::size_t at, unsigned char value) {
        std::string p = current;
        p[at] = static_cast<char>(value);
        return p;
    };
    struct Case {
        const char* what;
        std::string payload;
        bool loads;
        std::size_t olderReports;
        std::string error;
    };
    // Only the first header is changed, hence one report for version 2 even though the payload
    // holds many lists. An older version still loads with a notice, while a later version or
    // another format word is refused with its own text.
    const Case cases[] = {
        {"current", current, true, 0, ""},
        {"annex version 2", with(0, 2), true, 1, ""},
        {"annex version 4", with(0, 4), false, 0, kAnnexLaterText},
        {"header format 3", with(4, 3), false, 0, kAnnexBadHeaderText},
        {"cut inside the header", current.substr(0, 11), false, 0, "container: header cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t older = 0;
        // The comparison adds 1 only for the older-version text, so other notices do not disturb
        // the count.
        AnnexNonfatalErrorHook = [&](const std::string& text) { older += text == kAnnexOlderText; };
        CreateAllAnnexes();
        std::string error;
        EXPECT_EQ(ReadContainerPayload(c.payload, error), c.loads) << error;
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(older, c.olderReports);
        AnnexNonfatalErrorHook = nullptr;
        tiny::Clear();
    }
}

}  // namespace
