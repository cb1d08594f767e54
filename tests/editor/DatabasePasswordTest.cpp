/*
 * Drives the database's pass phrase and lock from the entry dialogs down to the files on disk. A
 * test types into a dialog, then compares the container's state, the menu text, the posted
 * messages and the folder's contents. The container, the edit lock, the menu flag and the load
 * hooks are program-wide, so the cases bring them to a known state before they act. A restart of
 * the editor is imitated in a fixed order: release the edit lock, reset the annexes, then load the
 * folder again.
 */
#include <filesystem>

#include "annex/PassPhraseProtection.h"
#include "editor/SaveFixture.h"
#include "editor/database/DatabaseFileCommands.h"
#include "editor/database/DatabasePassword.h"
#include "editor/database/EditorTools.h"
#include "editor/database/SaveAnnexes.h"
#include "gameui/DialogWindow.h"
#include "gameui/FrontEnd.h"

namespace {

using namespace savetest;

// Types into the open entry dialog and confirms it, as the person at the editor does.
void Enter(NameEntryMode mode, const std::string& typed)
{
    // The assertions in here end only this helper, not the test that called it; a failed entry is
    // reported and the caller carries on.
    OpenPassPhraseDialog(mode);
    ASSERT_NE(OpenDialog(), nullptr);
    // The text is assigned straight to the field, so its size is not applied at this point. That
    // is how the length test can hand over one byte too many.
    OpenDialog()->strings.at(0).text = typed;
    ASSERT_TRUE(ConfirmOpenDialog());
}

class PassPhrase : public SavedDatabase {
protected:
    void SetUp() override
    {
        SavedDatabase::SetUp();
        // The menu flag outlives a test, so a locked state left by an earlier one is cleared here.
        SetMenuBarDatabaseState(false);
    }
    // Built from the flag and not read from a menu item, so these tests need no menu bar.
    std::string MenuText() const { return DatabaseStateText(MenuBarDatabaseLocked()); }
};

TEST_F(PassPhrase, EntryDialogsAreMaskedModalOneLineFields)
{
    for (const auto& [mode, prompt] : {std::pair{NameEntryMode::UnlockPassPhrase, kUnlockPromptText},
                                       std::pair{NameEntryMode::NewPassPhrase, kNewPassPhrasePromptText}}) {
        OpenPassPhraseDialog(mode);
        DialogSpec* spec = OpenDialog();
        ASSERT_NE(spec, nullptr);
        EXPECT_EQ(spec->prompt, prompt);
        EXPECT_EQ(spec->layout, kNameEntryLayout);
        EXPECT_TRUE(spec->modal);
        ASSERT_EQ(spec->strings.size(), 1u);
        EXPECT_EQ(spec->strings[0].size, kPassPhraseFieldBytes);
        spec->strings[0].text = "open sesame";
        // "open sesame" has 11 characters with its space, so 11 asterisks are shown: the mask
        // gives away the length but no character.
        EXPECT_EQ(spec->strings[0].Shown(), "***********");
        EXPECT_TRUE(CancelOpenDialog());
    }
}

// State and command -> state, menu text, message.
TEST_F(PassPhrase, LockStateTable)
{
    enum class Cmd { Set, UnlockRight, UnlockWrong, Save };
    // One line of the table: the state before, the command, the state after and the last message
    // expected. A null message means that nothing at all may be posted.
    struct Row {
        bool locked;
        Cmd command;
        bool lockedAfter;
        const char* message;  // the last message, or none
    };
    const Row rows[] = {
        {false, Cmd::Set, false, nullptr},
        {false, Cmd::UnlockRight, false, nullptr},
        {false, Cmd::UnlockWrong, true, kUnlockFailedText},
        {true, Cmd::UnlockRight, false, nullptr},
        {true, Cmd::UnlockWrong, true, kUnlockFailedText},
        {true, Cmd::Set, true, kSetPasswordFailedText},
        {true, Cmd::Save, true, "Database save refused: the database is locked; unlock it with its edit password first"},
    };
    // The phrase is set once for the whole table; each row then gets back to the unlocked state
    // with it.
    ASSERT_TRUE(SetDatabasePassword("right"));
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "locked " << row.locked << " command " << static_cast<int>(row.command));
        // Reach the row's state: the phrase "right" set, locked by a wrong entry when asked.
        ASSERT_TRUE(Container().Unlock("right"));
        // A wrong entry is what locks an open database, so the locked rows are reached the way a
        // user would reach them. Its message is cleared below, before the row's own command runs.
        if (row.locked) Enter(NameEntryMode::UnlockPassPhrase, "wrong");
        ASSERT_EQ(Container().IsLocked(), row.locked);
        const std::string storedBefore = Container().PassPhrase().GetText();
        messages.clear();

        switch (row.command) {
        case Cmd::Set: Enter(NameEntryMode::NewPassPhrase, "right"); break;
        case Cmd::UnlockRight: Enter(NameEntryMode::UnlockPassPhrase, "right"); break;
        case Cmd::UnlockWrong: Enter(NameEntryMode::UnlockPassPhrase, "wrong"); break;
        case Cmd::Save: EXPECT_FALSE(SaveAnnexes()); break;
        }
        EXPECT_EQ(Container().IsLocked(), row.lockedAfter);
        // The row's set-up unlocks the container directly and not through the dialog, so only the
        // two unlock commands, which do use the dialog, are held to the menu text.
        if (row.command != Cmd::Save && row.command != Cmd::Set) {
            EXPECT_EQ(MenuText(), row.lockedAfter ? "Database *LOCKED*" : "Database Unlocked");
        }
        if (row.message) {
            ASSERT_FALSE(messages.empty());
            EXPECT_EQ(messages.back(), row.message);
        } else {
            EXPECT_TRUE(messages.empty());
        }
        // Setting "right" over "right" must still change the stored form. The later rows are not
        // disturbed, since the same phrase keeps unlocking it.
        if (row.command == Cmd::Set && !row.locked) {
            EXPECT_NE(Container().PassPhrase().GetText(), storedBefore);  // a fresh salt
        }
        // Covers the three rows that begin and end locked: a wrong unlock, a refused new phrase
        // and a refused save. None of them may touch the stored phrase.
        if (row.locked && row.lockedAfter) {
            EXPECT_EQ(Container().PassPhrase().GetText(), storedBefore);
        }
    }
}

TEST_F(PassPhrase, SetThenSaveThenLoadWithoutTheFileStartsLockedAndThePhraseUnlocks)
{
    const std::string phrase = "tide and time";
    Enter(NameEntryMode::NewPassPhrase, phrase);
    const std::string firstForm = Container().PassPhrase().GetText();
    // The same phrase is entered a second time to show that two protected forms of it differ. The
    // second form replaces the first, so it is the one expected in the file below.
    Enter(NameEntryMode::NewPassPhrase, phrase);
    const std::string secondForm = Container().PassPhrase().GetText();
    EXPECT_NE(firstForm, secondForm);
    EXPECT_TRUE(PassPhraseProtection::IsProtectedForm(secondForm));
    EXPECT_FALSE(std::filesystem::exists(folder.File("password")));  // written with the save

    ASSERT_TRUE(SaveAnnexes());
    const std::string line = folder.Read("password");
    // The file holds the protected form and one line end, nothing more.
    EXPECT_EQ(line, secondForm + "\n");
    EXPECT_EQ(line.find(phrase), std::string::npos);
    // Mode 0600 lets the owner read and write and gives group and others no access.
    EXPECT_EQ(ModeOf(folder.File("password")), 0600u);
    const std::string container = folder.Read("annex.vkb");
    EXPECT_EQ(container.find(phrase), std::string::npos);

    // The editor starts on the container: locked, whatever the .DAT files and "password" hold.
    for (const bool withFile : {true, false}) {
        SCOPED_TRACE(withFile ? "password present" : "password removed");
        if (!withFile) std::filesystem::remove(folder.File("password"));
        // The lock is let go before the load, so the check further down that it is held for this
        // folder shows that the load itself took it.
        ProgramDatabaseEditLock().Release();
        annexdata::ResetAnnexes();
        // Through this hook the load passes the lock state on to the menu flag. It is
        // program-wide, so it is taken out again once the load is done.
        SetMenuBarDatabaseStateHook = [](bool locked) { SetMenuBarDatabaseState(locked); };
        std::string error;
        ASSERT_TRUE(LoadAllAnnexesSecure(folder.Dir(), AnnexLoaderBuild::Editor, &error)) << error;
        SetMenuBarDatabaseStateHook = nullptr;
        EXPECT_TRUE(Container().IsLocked());
        EXPECT_EQ(MenuText(), "Database *LOCKED*");
        EXPECT_TRUE(ProgramDatabaseEditLock().HeldFor(folder.Dir()));
        // The stored form itself is no phrase: it never unlocks.
        Enter(NameEntryMode::UnlockPassPhrase, secondForm);
        EXPECT_TRUE(Container().IsLocked());
        // The first round ends unlocked, so the second one has to find the database locked again
        // from the container alone, with no "password" file beside it.
        Enter(NameEntryMode::UnlockPassPhrase, phrase);
        EXPECT_FALSE(Container().IsLocked());
        EXPECT_EQ(MenuText(), "Database Unlocked");
    }
}

// The lock item by how the editor started: the plain files leave it unlocked and SAVE ANNEXES writes;
// a container with a pass phrase starts it locked, and SAVE ANNEXES from the menu says why it refuses
// and leaves every file of the folder as it was.
TEST_F(PassPhrase, TheLockItemTellsHowTheDatabaseStartedAndALockedSaveWritesNothing)
{
    struct Start {
        const char* what;
        bool container;  // saved with a pass phrase (the container kept), else the plain files only
        const char* item;
        bool saves;
    };
    // In this order: the second start sets the pass phrase.
    const Start starts[] = {
        {"plain files", false, "Database Unlocked", true},
        {"protected container", true, "Database *LOCKED*", false},
    };
    for (const Start& start : starts) {
        SCOPED_TRACE(start.what);
        // Each start begins with an empty folder, so files of the previous start cannot decide how
        // this one loads. The entries are removed, the folder itself stays.
        for (const auto& e : std::filesystem::directory_iterator(folder.Path())) std::filesystem::remove_all(e.path());
        if (start.container) Enter(NameEntryMode::NewPassPhrase, "harbour lights");
        ASSERT_TRUE(SaveAnnexes());
        // The save has just written the container; without it the load has only the plain files to
        // go by.
        if (!start.container) std::filesystem::remove(folder.File(AnnexSecureFile::kFileName));
        ProgramDatabaseEditLock().Release();
        annexdata::ResetAnnexes();
        SetMenuBarDatabaseState(!start.container);  // the opposite: the load must set it
        SetMenuBarDatabaseStateHook = [](bool locked) { SetMenuBarDatabaseState(locked); };
        std::string error;
        ASSERT_TRUE(LoadAllAnnexesSecure(folder.Dir(), AnnexLoaderBuild::Editor, &error)) << error;
        SetMenuBarDatabaseStateHook = nullptr;
        EXPECT_EQ(MenuText(), start.item);

        Files before = Snapshot();
        // The edit lock's own file is dropped from both snapshots, so its coming, going or
        // changing does not count as a write by the save.
        before.erase(DatabaseEditLock::kFileName);
        messages.clear();
        // Goes through the menu command and not straight to SaveAnnexes(), because the command
        // adds its own "unsuccessful" message after the refusal.
        RunDatabaseCommand(kCommandSaveAnnexes);
        Files after = Snapshot();
        after.erase(DatabaseEditLock::kFileName);
        if (start.saves) {
            EXPECT_FALSE(Posted(kSaveUnsuccessfulText));
            // The container was removed before the load, so finding it here proves that the
            // command wrote it.
            EXPECT_TRUE(after.count(AnnexSecureFile::kFileName));
        } else {
            // The whole list is compared: first the reason, then the general failure text, and no
            // third message.
            EXPECT_EQ(messages, (std::vector<std::string>{
                                    "Database save refused: the database is locked; unlock it with its edit password first",
                                    kSaveUnsuccessfulText}));
            EXPECT_TRUE(after == before) << "a refused save wrote";
        }
    }
}

TEST_F(PassPhrase, TypedPhrasesOfEveryLengthAndByte)
{
    std::string anyBytes;
    // Takes the odd values 1, 3, 5 up to 255, which is 128 different bytes, about half of them
    // above the ASCII range and none of them zero.
    for (int c = 1; c < 256; c += 2) anyBytes += static_cast<char>(c);
    struct Case {
        std::string typed;
        bool accepted;
    };
    // The cases sit on the edges: nothing typed, exactly the limit, one byte over it, unusual
    // bytes, and a zero byte in the middle. The last gives its length, 3 + 1 + 6 = 10, because a
    // plain C string would end after "nul".
    const Case cases[] = {
        {"", true},
        {std::string(kMaxPassPhraseBytes, 'x'), true},
        {std::string(kMaxPassPhraseBytes + 1, 'x'), false},
        {anyBytes.substr(0, kMaxPassPhraseBytes), true},
        {std::string("nul\0inside", 10), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.size());
        // Every case starts without a phrase. This needs an unlocked database, which the last step
        // of the loop provides for the next round.
        ASSERT_TRUE(SetDatabasePassword({}));
        messages.clear();
        Enter(NameEntryMode::NewPassPhrase, c.typed);
        // A phrase that is too long is refused whole, not cut to fit: the database still has none
        // afterwards.
        if (!c.accepted) {
            ASSERT_FALSE(messages.empty());
            EXPECT_EQ(messages.back(), kPassPhraseTooLongText);
            EXPECT_TRUE(Container().PassPhrase().IsNone());
            continue;
        }
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(Container().PassPhrase().IsNone(), c.typed.empty());
        // Only that phrase unlocks; an empty entry only a database without one.
        std::string wrong = c.typed.empty() ? std::string("?") : c.typed;
        // Flips the lowest bit of the last byte, so 'x' becomes 'y' and the length stays the same.
        // At full length this also catches a comparison that stops before the last byte. For the
        // empty phrase the wrong entry is '>', made from '?'.
        wrong.back() = static_cast<char>(wrong.back() ^ 1);
        Enter(NameEntryMode::UnlockPassPhrase, wrong);
        EXPECT_TRUE(Container().IsLocked());
        Enter(NameEntryMode::UnlockPassPhrase, c.typed);
        EXPECT_FALSE(Container().IsLocked());
        Enter(NameEntryMode::UnlockPassPhrase, {});
        // For a database with a phrase the empty entry is simply a wrong one and locks it; without
        // a phrase it is the right one.
        EXPECT_EQ(Container().IsLocked(), !c.typed.empty());
        ASSERT_TRUE(Container().Unlock(c.typed));
    }
    // A typed text over the field is refused at Unlock too, the state kept.
    Enter(NameEntryMode::UnlockPassPhrase, std::string(kMaxPassPhraseBytes + 1, 'x'));
    EXPECT_EQ(messages.back(), kPassPhraseTooLongText);
    EXPECT_FALSE(Container().IsLocked());
}

TEST_F(PassPhrase, PasswordFileLinesThatAreNoProtectedFormAreIgnoredAndNeverEchoed)
{
    // A plain-file database: the line of "password" only carries the form to the next save.
    ASSERT_TRUE(SaveAnnexes());
    // With the container gone, the load works from the plain files and reads the phrase's form
    // from "password".
    std::filesystem::remove(folder.File("annex.vkb"));
    const std::string form = PassPhraseProtection::Protect("kept", 1000);
    struct Case {
        std::string line;
        bool taken;
    };
    // Clear text, an overlong line, raw bytes and one real form. In the third, 3 raw bytes and 7
    // letters make 10, so the length of 11 takes in the literal's closing zero byte as well.
    const Case cases[] = {
        {"secret in clear\n", false},
        {std::string(400, 'g') + "\n", false},
        {std::string("\x01\xff\x80garbage", 11), false},
        {form + "\n", true},
    };
    std::vector<std::string> log;
    AnnexProgressSink = [&](const std::string& t) { log.push_back(t); };
    for (const Case& c : cases) {
        ProgramDatabaseEditLock().Release();
        annexdata::ResetAnnexes();
        // Starts the case without a phrase, so that one found after the load can only come from
        // the file. The line that is taken stands last in the table, so no later case inherits its
        // phrase.
        Container().Unlock({});
        if (!Container().IsLocked()) Container().SetPassPhrase({});
        folder.Write("password", c.line);
        log.clear();
        std::string error;
        ASSERT_TRUE(LoadAllAnnexesSecure(folder.Dir(), AnnexLoaderBuild::Editor, &error)) << error;
        EXPECT_FALSE(Container().IsLocked());
        EXPECT_EQ(Container().PassPhrase().IsNone(), !c.taken);
        // The progress texts must not quote a rejected line. Five g's in a row are enough to catch
        // even a shortened copy of the 400-letter line.
        for (const std::string& line : log) {
            EXPECT_EQ(line.find("secret"), std::string::npos) << line;
            EXPECT_EQ(line.find("ggggg"), std::string::npos) << line;
        }
    }
    AnnexProgressSink = nullptr;
}

}  // namespace
