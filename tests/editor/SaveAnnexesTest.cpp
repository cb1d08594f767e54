/*
 * Saves fixture lists into a temporary folder and checks that the game's loader accepts the
 * result, that a refused or failing save leaves the files as they were, and that one editor at a
 * time may write a folder. The SavedDatabase tests go through the whole save and compare snapshots
 * of the folder; the StagedFileSet and DatabaseEditLock tests exercise the replacing and the
 * locking on their own. The lists, the container, the program's edit lock and StagedFileRenameHook
 * outlive a single step, so a test that bends one of them has to put it back before the next save.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <set>
#include <thread>

#include "annex/AnnexDatabaseSource.h"
#include "annex/AnnexLists.h"
#include "annex/FileReplace.h"
#include "common/ByteWriter.h"
#include "editor/SaveFixture.h"
#include "editor/database/DatabasePassword.h"
#include "editor/database/SaveAnnexes.h"
#include "annex/AnnexTypes.h"
#include "annex/PassPhraseProtection.h"

// POSIX leaves this declaration to the program. The spawned shell gets the environment from it,
// and with that the PATH on which it finds flock.
extern char** environ;

namespace {

using namespace savetest;

// Gives a list in the form that ReadList is expected to hand back; the files on disk are compared
// with the output of WriteAnnexFile instead.
std::string ListBytes(AnnexFileIndex which)
{
    ByteWriter w;
    WriteAnnexList(which, w);
    return w.Data();
}

// Entry i belongs to the AnnexFileIndex of value i. Entry 0 is kept for that reason, although the
// loop over the container's lists starts at 1.
std::vector<std::string> AllListBytes()
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < kAnnexFileCount; ++i) out.push_back(ListBytes(static_cast<AnnexFileIndex>(i)));
    return out;
}

// Another process holding the folder's edit lock: the shell writes its pid into the lock file, then
// becomes flock(1), which holds the lock until it is ended. Runs in its own process group.
class LockHolder {
public:
    explicit LockHolder(const std::string& lockFile)
    {
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        // With process group 0 the child leads a new group whose id is its own pid, so End can
        // reach flock and the sleep it started with a single kill.
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attr, 0);
        // After -c the first extra argument becomes $0, here the lock file. The exec keeps the
        // shell's pid, so the pid written to the file, pid_ and the holder of the lock are one and
        // the same. The -o makes flock close the lock's descriptor before it runs sleep, so the
        // sleep does not hold the lock as well.
        const char* argv[] = {"sh", "-c", "echo $$ > \"$0\"; exec flock -o \"$0\" sleep 60", lockFile.c_str(), nullptr};
        if (posix_spawnp(&pid_, "sh", nullptr, &attr, const_cast<char* const*>(argv), environ) != 0) pid_ = -1;
        posix_spawnattr_destroy(&attr);
    }
    ~LockHolder() { End(); }
    pid_t Pid() const { return pid_; }
    void End()
    {
        // pid_ is -1 after a failed spawn and after an earlier End, which makes a second call
        // harmless. Without this test, kill(-pid_) would turn -1 into a signal to process 1.
        if (pid_ <= 0) return;
        ::kill(-pid_, SIGKILL);
        // Waiting reaps the child and makes sure that flock has ended, and its lock with it,
        // before the caller goes on.
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

// Waits until the other process has written its pid and holds the lock. The probe only tries
// the lock (it never writes the file, as an editor that got it would).
bool WaitForHolder(const std::string& lockFile, pid_t pid)
{
    // At most 500 tries with 10 ms between them, so the wait gives up after about five seconds.
    for (int i = 0; i < 500; ++i) {
        if (annexdata::ReadBytes(lockFile) == std::to_string(pid) + "\n") {
            // The pid alone is not enough, as the shell writes it before flock takes the lock. A
            // probe that gets the lock gives it back on close, and flock, started without its
            // non-blocking option, merely waits that long.
            const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
                ::close(fd);
                if (held) return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A rename that fails for the file of that name (as a full disk or a vanished folder would make it).
std::function<int(const std::string&, const std::string&)> FailRenameOf(const std::string& name)
{
    // The target is matched by its ending, so the folder does not matter: "weaprec.dat" stops a
    // rename to that file, while one to "weaprec.dat.old.tmp" goes through. The name is captured
    // by value because the function outlives this call.
    return [name](const std::string& from, const std::string& to) {
        if (to.size() >= name.size() && to.compare(to.size() - name.size(), name.size(), name) == 0) {
            errno = EIO;
            return -1;
        }
        return std::rename(from.c_str(), to.c_str());
    };
}

TEST_F(SavedDatabase, SaveWritesEveryFileAndTheGameLoadsTheSameLists)
{
    // Taken while the lists are still in memory; they are reset further down and the loaded lists
    // are compared with these bytes.
    const std::vector<std::string> before = AllListBytes();
    const std::size_t ships = ShipAnnex->Count();
    const SaveAnnexesResult r = SaveAnnexesReport();
    ASSERT_TRUE(r.saved) << r.error;
    EXPECT_TRUE(r.checks.AllWritten());
    // Other messages may come between the two, so just the first and the last are fixed.
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages.front(), kWritingEncodedDatabaseText);
    EXPECT_EQ(messages.back(), kEncodedDatabaseWrittenText);

    // The .DAT files and "country.dat" hold the lists as the plain writer gives them.
    for (std::size_t i = 0; i < kAnnexFileCount; ++i) {
        ByteWriter w;
        WriteAnnexFile(static_cast<AnnexFileIndex>(i), w);
        const std::string bytes = folder.Read(kAnnexFileNames[i]);
        EXPECT_EQ(bytes, w.Data()) << kAnnexFileNames[i];
        // The header's mark: annex version, header format, then 9.
        if (i > 0) { EXPECT_TRUE(bytes.size() > 8 && bytes[8] == 9) << kAnnexFileNames[i]; }
    }
    // The password file is written even when it is empty, and only its owner may read or write it.
    EXPECT_EQ(folder.Read("password"), "");
    EXPECT_EQ(ModeOf(folder.File("password")), 0600u);
    for (const char* leftover : {"annex.vkb.tmp", "weaprec.dat.tmp", "password.tmp", "signature.bin.tmp",
                                 "annex.vkb.old.tmp", "weaprec.dat.old.tmp"})
        EXPECT_FALSE(std::filesystem::exists(folder.File(leftover))) << leftover;
    EXPECT_TRUE(DatabaseSignature(folder.Dir()).Verify());
    // Made from the bytes in memory, the signature is the one the files on disk give.
    const std::string signature = folder.Read("signature.bin");
    ASSERT_TRUE(DatabaseSignature(folder.Dir()).Write());
    EXPECT_EQ(folder.Read("signature.bin"), signature);

    // The game's loader: the signature covers the container, which carries every list byte-equal.
    annexdata::ResetAnnexes();
    std::string error;
    ASSERT_TRUE(LoadAllAnnexesSecure(folder.Dir(), AnnexLoaderBuild::Game, &error)) << error;
    EXPECT_EQ(ProgramDatabaseSignature().VerifiedSource(), SignedSource::Container);
    ASSERT_NE(AnnexSourceInUse(), nullptr);
    for (std::size_t i = 1; i < kAnnexFileCount; ++i) {
        // The read stops at the length of the expected list, so bytes that follow the list in the
        // source do not count. If the source holds fewer, the shorter string fails the comparison
        // and nothing is read past the end.
        std::string read;
        EXPECT_TRUE(AnnexSourceInUse()->ReadList(static_cast<AnnexFileIndex>(i), [&](ByteReader& r, const AnnexFormat&) {
            read = std::string(r.bytes(std::min(r.Left(), before[i].size())));
            return true;
        }));
        EXPECT_TRUE(read == before[i]) << kAnnexFileNames[i];
    }
    EXPECT_EQ(CountryAnnex.Count(), 2u);
    EXPECT_EQ(ShipAnnex->Count(), ships);
    EXPECT_TRUE(fatal.empty());

    // One flipped byte in the container: the game refuses the database.
    std::string bytes = folder.Read("annex.vkb");
    // XOR with 0x10 flips exactly one bit whatever the byte was, so the container is sure to
    // differ from the signed one while its size stays the same.
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x10);
    folder.Write("annex.vkb", bytes);
    annexdata::ResetAnnexes();
    ProgramDatabaseSignature().SetFolder({});  // as a fresh start of the game knows nothing yet
    EXPECT_FALSE(LoadAllAnnexesSecure(folder.Dir(), AnnexLoaderBuild::Game, &error));
    // The list of fatal messages was still empty after the good load, so this one entry comes from
    // the refusal.
    ASSERT_EQ(fatal.size(), 1u);
    EXPECT_EQ(fatal[0], "Database missing signature information or does not match signature, unable to load");
}

TEST_F(SavedDatabase, ASecondSaveOfTheSameListsIsByteEqualAndOnDemandReadsTheSavedPayload)
{
    ASSERT_TRUE(SaveAnnexes());
    const Files first = Snapshot();
    ASSERT_TRUE(SaveAnnexes());
    // Equal bytes mean that a save carries nothing that changes from one run to the next, such as
    // the time of writing.
    EXPECT_EQ(Snapshot(), first);
    ASSERT_NE(AnnexSourceInUse(), nullptr);
    std::string shipList;
    EXPECT_TRUE(AnnexSourceInUse()->ReadList(AnnexFileIndex::Ship, [&](ByteReader& r, const AnnexFormat&) {
        shipList = std::string(r.bytes(r.Left()));
        return true;
    }));
    // The callback reads all that is left, and only the front part, as long as the plain list, is
    // compared; what follows the list is left open.
    EXPECT_EQ(shipList.substr(0, ListBytes(AnnexFileIndex::Ship).size()), ListBytes(AnnexFileIndex::Ship));
}

// One way to make a save fail. The expected message is a function because it can hold the other
// process's pid, a ship id or the folder, which are known only once the test runs; it is called
// after arrange.
struct RefusalCase {
    const char* name;
    std::function<void(SavedDatabase&, std::unique_ptr<LockHolder>&)> arrange;
    std::function<std::string(SavedDatabase&, const LockHolder*)> message;
};

TEST_F(SavedDatabase, RefusedAndFailedSavesChangeNoFile)
{
    const RefusalCase cases[] = {
        {"locked container",
         [](SavedDatabase& t, auto&) {
             // Setting a pass phrase and then offering a wrong one leaves the container locked for
             // the save. The cleanup after the case opens it with "right".
             ASSERT_TRUE(t.Container().SetPassPhrase(PassPhraseProtection::Protect("right", 1000)));
             EXPECT_FALSE(t.Container().Unlock("wrong"));
         },
         [](SavedDatabase&, auto) {
             return std::string("Database save refused: the database is locked; unlock it with its edit password first");
         }},
        {"lock held by another process",
         [](SavedDatabase& t, auto& holder) {
             // This process must let go first, or the other one would wait for the lock and
             // WaitForHolder would run out of tries.
             ProgramDatabaseEditLock().Release();
             holder = std::make_unique<LockHolder>(t.folder.File(DatabaseEditLock::kFileName));
             ASSERT_GT(holder->Pid(), 0);
             ASSERT_TRUE(WaitForHolder(t.folder.File(DatabaseEditLock::kFileName), holder->Pid()));
         },
         [](SavedDatabase& t, const LockHolder* holder) {
             return "Database " + t.folder.Dir() + " is open in another editor (process " +
                    std::to_string(holder->Pid()) + "): saving is disabled";
         }},
        {"record its own check refuses",
         [](SavedDatabase&, auto&) { ShipAnnex->Find(ShipAnnex->Ids().back())->shipType = kMaxShipType + 1; },
         [](SavedDatabase&, auto) {
             return "Database save refused: ship " + std::to_string(ShipAnnex->Ids().back()) + ": unknown ship type";
         }},
        {"read-only container",
         [](SavedDatabase& t, auto&) { ASSERT_EQ(::chmod(t.folder.File("annex.vkb").c_str(), 0444), 0); },
         [](SavedDatabase& t, auto) { return "Database save refused: " + t.folder.File("annex.vkb") + " is read-only"; }},
        {"a temporary that cannot be made",
         [](SavedDatabase& t, auto&) { std::filesystem::create_directory(t.folder.File("weaprec.dat.tmp")); },
         [](SavedDatabase&, auto) { return std::string("Error writing to WEAPREC.DAT"); }},
        // The container and the lists before it are renamed already when this one fails.
        {"a rename failing midway",
         [](SavedDatabase&, auto&) { StagedFileRenameHook = FailRenameOf("weaprec.dat"); },
         [](SavedDatabase&, auto) { return std::string("Error writing to WEAPREC.DAT"); }},
    };
    const auto plainRename = StagedFileRenameHook;
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from fresh lists and a complete save, since the case before may have
        // left a changed record in memory.
        annexdata::FillFixtureAnnexes();
        ProgramDatabaseEditLock().Release();
        ASSERT_TRUE(Container().Unlock({}) || Container().SetPassPhrase({}) || true);
        ASSERT_TRUE(SaveAnnexes());
        // Older lists on disk than in memory: a save that went through would be seen.
        WeaponAnnex->Find(WeaponAnnex->Ids().front())->name = "Changed";
        std::unique_ptr<LockHolder> holder;
        c.arrange(*this, holder);
        // Taken after arrange, because an arrangement may itself add to the folder, as the lock
        // file does. Only what the save changes can then make a difference.
        const Files before = Snapshot();
        messages.clear();

        const SaveAnnexesResult r = SaveAnnexesReport();
        EXPECT_FALSE(r.saved);
        const std::string expected = c.message(*this, holder.get());
        EXPECT_EQ(r.error, expected);
        EXPECT_EQ(messages.back(), expected);
        EXPECT_FALSE(Posted(kEncodedDatabaseWrittenText));
        EXPECT_EQ(Snapshot(), before);
        // The files left behind must also still belong together, so the signature is checked
        // against them.
        EXPECT_TRUE(DatabaseSignature(folder.Dir()).Verify());

        // Undo the arrangement for the next case.
        StagedFileRenameHook = plainRename;
        if (holder) holder->End();
        ::chmod(folder.File("annex.vkb").c_str(), 0644);
        // Removing a path that does not exist just returns false, so this can run after every
        // case, including those that made no such directory.
        std::filesystem::remove(folder.File("weaprec.dat.tmp"));
        Container().Unlock({});
        if (Container().IsLocked()) {
            // Once opened, the container gets the empty pass phrase back, so that the cases that
            // follow do not meet a locked database.
            ASSERT_TRUE(Container().Unlock("right"));
            ASSERT_TRUE(Container().SetPassPhrase({}));
        }
    }
    // The lock of a process that ended is free again.
    EXPECT_EQ(ProgramDatabaseEditLock().Acquire(folder.Dir()), DatabaseEditLock::State::Held);
}

TEST_F(SavedDatabase, ASecondEditorLoadsTheDatabaseButCannotWriteIt)
{
    ASSERT_TRUE(SaveAnnexes());
    // The program's own lock would keep firstEditor out, so it goes first. Both editors live in
    // this process, which is why the refusal names getpid().
    ProgramDatabaseEditLock().Release();
    DatabaseEditLock firstEditor;
    ASSERT_EQ(firstEditor.Acquire(folder.Dir()), DatabaseEditLock::State::Held);
    annexdata::ResetAnnexes();
    messages.clear();
    std::string error;
    ASSERT_TRUE(LoadAllAnnexesSecure(folder.Dir(), AnnexLoaderBuild::Editor, &error)) << error;
    const std::string refusal = "Database " + folder.Dir() + " is open in another editor (process " +
                                std::to_string(::getpid()) + "): saving is disabled";
    // Loading succeeds without the lock and tells the user once that saving is off; the vector
    // comparison rules out a second message.
    ASSERT_EQ(messages, std::vector<std::string>{refusal});
    EXPECT_GT(ShipAnnex->Count(), 0u);
    const Files before = Snapshot();
    EXPECT_FALSE(SaveAnnexes());
    EXPECT_FALSE(WriteAnnexDatFiles());
    EXPECT_EQ(messages.back(), refusal);
    EXPECT_EQ(Snapshot(), before);
    firstEditor.Release();
    // The refusal does not last: nothing here acquires the lock for the program again, yet the
    // save goes through once the other holder is gone.
    EXPECT_TRUE(SaveAnnexes());
}

TEST_F(SavedDatabase, WriteAnnexDatFilesReplacesAllOrNothing)
{
    ASSERT_TRUE(SaveAnnexes());
    WeaponAnnex->Find(WeaponAnnex->Ids().front())->name = "Changed";
    // A directory in the place of the temporary makes the staging of warhead.dat fail. The changed
    // weapon.dat must not be replaced either, although its own content could be written.
    std::filesystem::create_directory(folder.File("warhead.dat.tmp"));
    const Files before = Snapshot();
    EXPECT_FALSE(WriteAnnexDatFiles());
    EXPECT_EQ(messages.back(), "Error writing to WARHEAD.DAT");
    EXPECT_EQ(Snapshot(), before);
    std::filesystem::remove(folder.File("warhead.dat.tmp"));
    EXPECT_TRUE(WriteAnnexDatFiles());
    // Only a weapon name was changed, so weapon.dat differs from the snapshot while comm.dat comes
    // out with the same bytes.
    EXPECT_NE(folder.Read("weapon.dat"), before.at("weapon.dat"));
    EXPECT_EQ(folder.Read("comm.dat"), before.at("comm.dat"));
}

TEST(StagedFileSet, NothingChangesUntilCommitAndAbortRemovesTemporaries)
{
    TempFolder dir{"stage"};
    dir.Write("a", "old a");
    dir.Write("b", "old b");
    {
        // Leaving this block without a Commit is the abort: the set is destroyed and its temporary
        // a.tmp has to go with it, while the directory b.tmp, which it did not make, has to stay.
        StagedFileSet set;
        ASSERT_TRUE(set.Stage(dir.File("a"), "new a", 5));
        std::filesystem::create_directory(dir.File("b.tmp"));
        std::string why;
        EXPECT_FALSE(set.Stage(dir.File("b"), "new b", 5, &why));
        EXPECT_NE(why.find(dir.File("b.tmp")), std::string::npos) << why;
        EXPECT_EQ(dir.Read("a"), "old a");
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("a.tmp")));
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("b.tmp")));  // not ours to remove
    std::filesystem::remove(dir.File("b.tmp"));

    StagedFileSet set;
    ASSERT_TRUE(set.Stage(dir.File("a"), "new a", 5));
    // The last argument is the mode the file has after the commit. Until then b keeps its old
    // content, as everything staged sits in temporaries.
    ASSERT_TRUE(set.Stage(dir.File("b"), "new b", 5, nullptr, 0600));
    EXPECT_EQ(dir.Read("b"), "old b");
    ASSERT_TRUE(set.Commit());
    EXPECT_EQ(dir.Read("a"), "new a");
    EXPECT_EQ(dir.Read("b"), "new b");
    EXPECT_EQ(SavedDatabase::ModeOf(dir.File("b")) & 0777, 0600u);
}

// A rename failing after others went through: those get their old contents back, a file that
// was new goes again, and nothing of the set is left beside them.
TEST(StagedFileSet, ARenameFailingMidwayPutsBackTheFilesAlreadyReplaced)
{
    TempFolder dir{"stage"};
    dir.Write("a", "old a");
    dir.Write("c", "old c");
    dir.Write("d", "old d");
    const auto plainRename = StagedFileRenameHook;
    // The slash makes the match cover the whole file name, so only the rename onto d fails.
    StagedFileRenameHook = FailRenameOf("/d");
    StagedFileSet set;
    for (const char* name : {"a", "b", "c", "d", "e"}) {
        const std::string bytes = std::string("new ") + name;
        ASSERT_TRUE(set.Stage(dir.File(name), bytes.data(), bytes.size()));
    }
    std::string why;
    EXPECT_FALSE(set.Commit(&why));
    StagedFileRenameHook = plainRename;
    EXPECT_NE(why.find("cannot replace " + dir.File("d")), std::string::npos) << why;
    // The path reported is the final file's, not that of its temporary.
    EXPECT_EQ(set.FailedPath(), dir.File("d"));
    std::set<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) left.insert(e.path().filename().string());
    // Of five staged names three remain: a, c and d existed before and keep their old contents,
    // while b and e were new and must be gone. The same comparison shows that no .tmp file is
    // left.
    EXPECT_EQ(left, (std::set<std::string>{"a", "c", "d"}));
    EXPECT_EQ(dir.Read("a"), "old a");
    EXPECT_EQ(dir.Read("c"), "old c");
    EXPECT_EQ(dir.Read("d"), "old d");

    // An old copy left by a commit that ended midway does not stand in the way.
    dir.Write("a.old.tmp", "stale");
    StagedFileSet again;
    ASSERT_TRUE(again.Stage(dir.File("a"), "new a", 5));
    ASSERT_TRUE(again.Commit());
    EXPECT_EQ(dir.Read("a"), "new a");
    EXPECT_FALSE(std::filesystem::exists(dir.File("a.old.tmp")));
}

TEST(DatabaseEditLock, OneHolderPerFolderNamedToTheOthers)
{
    TempFolder dir{"lock"};
    // Two lock objects in one process shut each other out as two editors would, so the pid named
    // to the second is this process's own.
    DatabaseEditLock first, second;
    ASSERT_EQ(first.Acquire(dir.Dir()), DatabaseEditLock::State::Held);
    EXPECT_EQ(dir.Read(DatabaseEditLock::kFileName), std::to_string(::getpid()) + "\n");
    EXPECT_EQ(second.Acquire(dir.Dir()), DatabaseEditLock::State::HeldElsewhere);
    EXPECT_EQ(second.Message(), "Database " + dir.Dir() + " is open in another editor (process " +
                                    std::to_string(::getpid()) + "): saving is disabled");
    first.Release();
    EXPECT_FALSE(std::filesystem::exists(dir.File(DatabaseEditLock::kFileName))) << "an editor that closed leaves none";
    EXPECT_EQ(second.Acquire(dir.Dir()), DatabaseEditLock::State::Held);
    // The roles are now swapped: having held the lock before gives the first object no claim to
    // it.
    EXPECT_EQ(first.Acquire(dir.Dir()), DatabaseEditLock::State::HeldElsewhere);
    DatabaseEditLock missing;
    // A folder that does not exist is reported as Failed, kept apart from HeldElsewhere, which
    // means that another holder has the lock.
    EXPECT_EQ(missing.Acquire(dir.Dir() + "no/such/"), DatabaseEditLock::State::Failed);
}

}  // namespace
