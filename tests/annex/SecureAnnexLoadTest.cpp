/*
 * Checks which source the secure loader picks and in what order it drives its steps, with
 * recording callbacks in place of the real annex lists. Container, signature and pass phrase file
 * are real files in a temporary folder, so those checks run in full. For the game build the
 * signature decides: a current one leads to the container, a version 2 one to the .dat files. The
 * editor build tries the plain files and falls back to the container, but goes straight to a
 * container that has a pass phrase. Comparing the recorded calls as a whole also catches a step
 * too many.
 */
#include "annex/SecureAnnexLoad.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/TempFolder.h"
#include "annex/AnnexSecureFile.h"
#include "annex/DatabaseSignature.h"
#include "annex/PassPhraseProtection.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Records what the loader asks of the lists.
struct FakeLists {
    // Only steps that touch the lists are recorded here; lock state and log lines are kept apart
    // so that they cannot upset the exact comparisons.
    std::vector<std::string> calls;
    bool plainResult = true;
    bool payloadResult = true;
    std::string payloadSeen;
    // Stays empty when the loader never reports a state, which a plain bool could not show.
    std::optional<bool> lockState;
    std::vector<std::string> logLines;

    // The callbacks refer back to this object, so it must outlive them. They read the result flags
    // when called, so a test may set a flag at any time before the run.
    AnnexLoadSteps Steps()
    {
        AnnexLoadSteps s;
        s.loadPlainFiles = [this] {
            calls.push_back("plain");
            return plainResult;
        };
        s.emptyLists = [this] { calls.push_back("empty"); };
        s.readContainerPayload = [this](std::string_view p, std::string& error) {
            calls.push_back("payload");
            // Copied because the view is only lent for the length of the call.
            payloadSeen = std::string(p);
            if (!payloadResult)
                error = "bad payload";
            return payloadResult;
        };
        s.postProcess = [this] { calls.push_back("post"); };
        s.setDatabaseLockState = [this](bool locked) { lockState = locked; };
        s.log = [this](const std::string& t) { logLines.push_back(t); };
        return s;
    }
};

class SecureAnnexLoadTest : public ::testing::Test {
protected:
    TempFolder dir;
    // Declared after the folder, since members are initialised in order and this one needs the
    // folder's path.
    DatabaseSignature signature{dir.Dir()};
    FakeLists lists;
    std::string error;

    void SaveContainer(const std::string& payload, const std::string& protectedForm = {})
    {
        // Written through an object of its own, so the container a test runs with has to learn
        // everything from the file.
        AnnexSecureFile f(dir.File("annex.vkb"));
        ASSERT_TRUE(f.SetPassPhrase(protectedForm));
        std::istringstream in(payload);
        ASSERT_TRUE(f.Save(in));
    }
    void WriteDatFiles()
    {
        // Three bytes each are enough: the plain loader is a fake, and the contents matter only to
        // the signature.
        for (const char* n : {"airfacil.dat", "comm.dat", "country.dat", "facility.dat", "fuel.dat", "installa.dat",
                              "loadout.dat", "magazine.dat", "mount.dat", "plane.dat", "propuls.dat", "sensor.dat",
                              "ship.dat", "sub.dat", "warhead.dat", "weapon.dat", "weaprec.dat"})
            dir.Write(n, Bytes{1, 2, 3});
    }
    // A version 2 signature over the .DAT files written by WriteDatFiles.
    void SignDatFiles()
    {
        Bytes b;
        const std::uint8_t data[3] = {1, 2, 3};
        // All seventeen files hold the same bytes, so one computed signature serves for every
        // entry.
        const auto s = DatabaseSignature::Compute(data, 3);
        for (int i = 0; i < 17; ++i) {
            b.insert(b.end(), {2, 0, 0});
            for (std::uint32_t v : {s.byteCount, s.wordSum})
                for (int k = 0; k < 4; ++k)
                    b.push_back(static_cast<unsigned char>(v >> (8 * k)));
        }
        dir.Write("signature.bin", b);
    }
    SecureLoadResult Run(AnnexSecureFile& container, AnnexLoaderBuild build)
    {
        // Uses the fixture's own signature object; a test that needs another one calls the loader
        // directly.
        return RunSecureAnnexLoad(lists.Steps(), signature, container, build, dir.File("password"), error);
    }
};

TEST_F(SecureAnnexLoadTest, CurrentSignatureLoadsTheContainerNotTheDatFiles)
{
    WriteDatFiles();
    SaveContainer("PAYLOAD");
    ASSERT_TRUE(signature.Write());
    AnnexSecureFile container(dir.File("annex.vkb"));
    ASSERT_EQ(Run(container, AnnexLoaderBuild::Game), SecureLoadResult::Loaded) << error;
    // The .dat files are present, yet no plain load is tried, because the current signature covers
    // only the container.
    EXPECT_EQ(lists.calls, (std::vector<std::string>{"payload", "post"}));
    // Compares the start only, so the payload may come back with further bytes after it.
    EXPECT_EQ(lists.payloadSeen.substr(0, 7), "PAYLOAD");
    EXPECT_EQ(lists.lockState, false);
}

TEST_F(SecureAnnexLoadTest, OldSignatureLoadsTheDatFilesAndTakesThePassPhraseFile)
{
    WriteDatFiles();
    SignDatFiles();
    const auto form = PassPhraseProtection::Protect("harbour", PassPhraseProtection::kMinIterations);
    dir.Write("password", Bytes(form.begin(), form.end()));
    AnnexSecureFile container(dir.File("annex.vkb"));
    ASSERT_EQ(Run(container, AnnexLoaderBuild::Game), SecureLoadResult::Loaded) << error;
    EXPECT_EQ(lists.calls, (std::vector<std::string>{"plain", "post"}));
    EXPECT_EQ(lists.lockState, false);
    // No container file exists here, so the protected form can only have come from the password
    // file.
    EXPECT_EQ(container.PassPhrase().GetText(), form);
}

TEST_F(SecureAnnexLoadTest, MissingSignatureStopsBeforeAnyLoad)
{
    WriteDatFiles();
    SaveContainer("P");
    AnnexSecureFile container(dir.File("annex.vkb"));
    EXPECT_EQ(Run(container, AnnexLoaderBuild::Server), SecureLoadResult::SignatureMismatch);
    EXPECT_EQ(error, "Database missing signature information or does not match signature, unable to load");
    // Both sources are on disk, and not even an emptying step may run before the signature has
    // passed.
    EXPECT_TRUE(lists.calls.empty());
}

TEST_F(SecureAnnexLoadTest, DatFilesSignedButUnreadableDoNotFallBackToAnUncheckedContainer)
{
    WriteDatFiles();
    SignDatFiles();
    SaveContainer("P");
    lists.plainResult = false;
    AnnexSecureFile container(dir.File("annex.vkb"));
    EXPECT_EQ(Run(container, AnnexLoaderBuild::Game), SecureLoadResult::NotLoaded);
    // The version 2 signature says nothing about the container, so the loader clears what was read
    // and stops instead of trying it.
    EXPECT_EQ(lists.calls, (std::vector<std::string>{"plain", "empty"}));
    EXPECT_FALSE(error.empty());
}

TEST_F(SecureAnnexLoadTest, EditorEmptiesAPartialPlainLoadBeforeTheContainer)
{
    SaveContainer("EDIT");
    lists.plainResult = false;
    AnnexSecureFile container(dir.File("annex.vkb"));
    ASSERT_EQ(Run(container, AnnexLoaderBuild::Editor), SecureLoadResult::Loaded) << error;
    // The order matters: a plain load that failed may have left records, and reading the payload
    // on top of them would give duplicates.
    EXPECT_EQ(lists.calls, (std::vector<std::string>{"plain", "empty", "payload", "post"}));
    EXPECT_EQ(lists.lockState, false);
}

TEST_F(SecureAnnexLoadTest, EditorWithLockedContainerStartsLockedEvenWithThePassPhraseFile)
{
    const auto form = PassPhraseProtection::Protect("keel", PassPhraseProtection::kMinIterations);
    SaveContainer("EDIT", form);
    // The file holds the very form stored in the container, and still it must not unlock it; only
    // the typed pass phrase does.
    dir.Write("password", Bytes(form.begin(), form.end()));
    lists.plainResult = false;
    AnnexSecureFile container(dir.File("annex.vkb"));
    ASSERT_EQ(Run(container, AnnexLoaderBuild::Editor), SecureLoadResult::Loaded) << error;
    EXPECT_EQ(lists.lockState, true);
    EXPECT_TRUE(container.IsLocked());
    EXPECT_TRUE(container.Unlock("keel"));
}

TEST_F(SecureAnnexLoadTest, EditorEditsAContainerWithAPassPhraseLockedWhateverThePlainFilesHold)
{
    const auto form = PassPhraseProtection::Protect("keel", PassPhraseProtection::kMinIterations);
    WriteDatFiles();
    SaveContainer("EDIT", form);
    dir.Write("password", Bytes(form.begin(), form.end()));
    AnnexSecureFile container(dir.File("annex.vkb"));
    ASSERT_EQ(Run(container, AnnexLoaderBuild::Editor), SecureLoadResult::Loaded) << error;
    // The plain files would have loaded, since the fake answers true, but they are not tried:
    // otherwise removing the lock would be as easy as placing .dat files beside the container.
    EXPECT_EQ(lists.calls, (std::vector<std::string>{"payload", "post"}));
    EXPECT_EQ(lists.lockState, true);
    EXPECT_TRUE(container.IsLocked());
}

TEST_F(SecureAnnexLoadTest, ContainerChangedAfterTheCheckIsRefused)
{
    SaveContainer("FIRST");
    ASSERT_TRUE(signature.Write());
    // Passes for the first container, so the refusal below depends on the loader looking again at
    // the file it actually opens.
    ASSERT_TRUE(signature.Verify());
    SaveContainer("SECOND, swapped in after the check");
    AnnexSecureFile container(dir.File("annex.vkb"));
    EXPECT_EQ(Run(container, AnnexLoaderBuild::Game), SecureLoadResult::NotLoaded);
    // Only the payload step is ruled out; whether the lists are emptied as well is left open.
    EXPECT_EQ(std::count(lists.calls.begin(), lists.calls.end(), "payload"), 0);
}

TEST_F(SecureAnnexLoadTest, BadPayloadOrDamagedContainerIsNotLoaded)
{
    SaveContainer("P");
    ASSERT_TRUE(signature.Write());
    lists.payloadResult = false;
    AnnexSecureFile container(dir.File("annex.vkb"));
    EXPECT_EQ(Run(container, AnnexLoaderBuild::Game), SecureLoadResult::NotLoaded);
    EXPECT_EQ(error, "bad payload");
    // The payload reader may have stored records before it failed, so emptying has to be the last
    // step.
    EXPECT_EQ(lists.calls.back(), "empty");

    dir.Write("annex.vkb", Bytes(16, 0xEE));
    // The damaged file is signed as it stands, so the signature agrees and the failure must come
    // from opening the container.
    DatabaseSignature fresh(dir.Dir());
    ASSERT_TRUE(fresh.Write());
    lists.calls.clear();
    EXPECT_EQ(RunSecureAnnexLoad(lists.Steps(), fresh, container, AnnexLoaderBuild::Game, dir.File("password"), error),
              SecureLoadResult::NotLoaded);
    EXPECT_FALSE(error.empty());
}

TEST_F(SecureAnnexLoadTest, SavedPassPhraseFileIsTakenBack)
{
    const auto form = PassPhraseProtection::Protect("tide", PassPhraseProtection::kMinIterations);
    // Only a protected form or an empty text is accepted. A refusal must also leave no file
    // behind.
    EXPECT_FALSE(SavePassPhraseFile(dir.File("password"), "tide")) << "never in clear";
    EXPECT_FALSE(std::filesystem::exists(dir.File("password")));
    ASSERT_TRUE(SavePassPhraseFile(dir.File("password"), form));
    AnnexSecureFile container(dir.File("annex.vkb"));
    EXPECT_TRUE(ApplyPassPhraseFile(container, dir.File("password"), nullptr));
    EXPECT_EQ(container.PassPhrase().GetText(), form);
    // Saving an empty text takes back the earlier pass phrase, so a new container finds nothing to
    // apply.
    ASSERT_TRUE(SavePassPhraseFile(dir.File("password"), ""));
    AnnexSecureFile none(dir.File("annex.vkb"));
    EXPECT_FALSE(ApplyPassPhraseFile(none, dir.File("password"), nullptr));
    EXPECT_TRUE(none.PassPhrase().IsNone());
}

TEST_F(SecureAnnexLoadTest, PassPhraseFileLines)
{
    const auto form = PassPhraseProtection::Protect("x", PassPhraseProtection::kMinIterations);
    struct Case {
        const char* what;
        std::optional<std::string> content;
        bool taken;
    };
    // Only the first line counts, and it must be a protected form. The last case shows that the CR
    // before the line end is dropped and the text after it ignored.
    const Case cases[] = {
        {"no file", std::nullopt, false},
        {"empty first line", std::string("\n") + form, false},
        {"clear text left by an old installation", "my secret", false},
        {"over-long line", std::string(200, 'a'), false},
        {"protected form with CR LF", form + "\r\nrest", true},
    };
    for (const auto& c : cases) {
        // Removes the file of the previous case, so that the case without content really runs
        // without one.
        std::filesystem::remove(dir.File("password"));
        if (c.content)
            dir.Write("password", Bytes(c.content->begin(), c.content->end()));
        AnnexSecureFile container(dir.File("annex.vkb"));
        std::vector<std::string> log;
        EXPECT_EQ(ApplyPassPhraseFile(container, dir.File("password"), [&](const std::string& t) { log.push_back(t); }),
                  c.taken)
            << c.what;
        EXPECT_EQ(container.PassPhrase().IsNone(), !c.taken) << c.what;
        // The clear text case contains this word, so a log line that quoted the file would be
        // caught.
        for (const auto& line : log)
            EXPECT_EQ(line.find("secret"), std::string::npos) << "the line is never logged";
    }
}

}  // namespace
