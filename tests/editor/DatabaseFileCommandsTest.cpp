// The store and export commands as the database menu runs them, by command id.
#include <algorithm>
#include <filesystem>

#include "annex/AnnexLists.h"

#include "annex/PassPhraseProtection.h"
#include "editor/SaveFixture.h"
#include "editor/database/DatabaseFileCommands.h"
#include "editor/database/DatabasePassword.h"
#include "editor/database/SaveAnnexes.h"
#include "editor/database/SignatureExport.h"
#include "common/DialogSpec.h"
#include "gameui/DialogWindow.h"

namespace {

using namespace savetest;

TEST_F(SavedDatabase, EachCommandIdRunsItsCommand)
{
    struct Row {
        std::int32_t id;
        std::function<void(SavedDatabase&)> check;
    };
    const auto prompted = [](const char* prompt) {
        return [prompt](SavedDatabase&) {
            ASSERT_NE(OpenDialog(), nullptr);
            EXPECT_EQ(OpenDialog()->prompt, prompt);
            ASSERT_EQ(OpenDialog()->strings.size(), 1u);
            EXPECT_TRUE(OpenDialog()->strings[0].masked);
            EXPECT_TRUE(CancelOpenDialog());
        };
    };
    const Row rows[] = {
        {1071,
         [](SavedDatabase& t) {
             // The save's own word, then the count of what its checks found.
             ASSERT_GE(t.messages.size(), 2u);
             EXPECT_EQ(t.messages[t.messages.size() - 2], kEncodedDatabaseWrittenText);
             EXPECT_EQ(t.messages.back().rfind("Sanity Check: ", 0), 0u) << t.messages.back();
             EXPECT_TRUE(DatabaseSignature(t.folder.Dir()).Verify());
         }},
        {1068,
         [](SavedDatabase& t) {
             for (const char* name : kIdListFiles) EXPECT_TRUE(std::filesystem::exists(t.folder.File(name))) << name;
         }},
        {10087,
         [](SavedDatabase& t) {
             EXPECT_EQ(t.folder.Read(kEmbeddedSignatureFile), EmbeddedSignatureText(t.folder.Read("signature.bin")));
             // Said, not written silently.
             ASSERT_FALSE(t.messages.empty());
             EXPECT_EQ(t.messages.back(), "Embedded signature written to " + t.folder.Dir() + kEmbeddedSignatureFile + ".");
         }},
        {1072, prompted(kUnlockPromptText)},
        {1073, prompted(kNewPassPhrasePromptText)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        messages.clear();
        EXPECT_TRUE(RunDatabaseFileCommand(row.id));
        row.check(*this);
    }
}

TEST_F(SavedDatabase, OtherIdsDoNothing)
{
    ASSERT_TRUE(SaveAnnexes());
    const Files before = Snapshot();
    const DialogSpec* open = OpenDialog();
    messages.clear();
    for (const std::int32_t id : {0, 1069, 1070, 10016, 10084, 10085, 10088, -1071})
        EXPECT_FALSE(RunDatabaseFileCommand(id)) << id;
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(OpenDialog(), open);
    EXPECT_EQ(Snapshot(), before);
}

// A save that does not go through says why, then the command's own closing report; no file changes.
TEST_F(SavedDatabase, AFailedSaveCommandReportsTheCauseThenTheCommandsText)
{
    ASSERT_TRUE(SaveAnnexes());
    const std::string form = PassPhraseProtection::Protect("right", PassPhraseProtection::kMinIterations);
    ASSERT_TRUE(Container().SetPassPhrase(form));
    EXPECT_FALSE(Container().Unlock("wrong"));
    const Files before = Snapshot();
    messages.clear();
    EXPECT_TRUE(RunDatabaseFileCommand(static_cast<std::int32_t>(DatabaseFileCommand::SaveAnnexes)));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Database save refused: the database is locked; unlock it with its edit password first");
    EXPECT_EQ(messages[1], kSaveUnsuccessfulText);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(Container().Unlock("right"));
    EXPECT_TRUE(SaveAnnexesCommand());
}

}  // namespace

namespace {

using namespace savetest;

std::size_t AllRecords()
{
    return CountryAnnex.Count() + ShipAnnex->Count() + SubAnnex->Count() + SensorAnnex->Count() + WeaponAnnex->Count() +
           MountAnnex->Count() + PlaneAnnex->Count() + WarheadAnnex->Count();
}

// Reload reads the folder into new lists: a failed load keeps the lists in use, a good one replaces them.
TEST_F(SavedDatabase, ReloadReplacesTheListsOnlyWhenTheLoadSucceeds)
{
    const std::size_t loaded = AllRecords();
    ASSERT_GT(loaded, 0u);
    const std::uint16_t ship = annexdata::id::kDestroyer;
    // An empty folder: nothing to load.
    messages.clear();
    EXPECT_FALSE(ReloadDatabaseCommand());
    EXPECT_EQ(AllRecords(), loaded);
    ASSERT_NE(ShipAnnex->Find(ship), nullptr);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), kReloadUnsuccessfulText);
    // Saved, then changed in memory: the reload brings back the saved records.
    ASSERT_TRUE(SaveAnnexes());
    ASSERT_TRUE(ShipAnnex->Remove(ship));
    CountryAnnex.RemoveAll();
    messages.clear();
    EXPECT_TRUE(ReloadDatabaseCommand());
    EXPECT_NE(ShipAnnex->Find(ship), nullptr);
    EXPECT_EQ(AllRecords(), loaded);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), std::string(kReloadUnsuccessfulText)), 0);
}

}  // namespace
