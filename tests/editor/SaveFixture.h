/*
 * Points process-wide state (annex folder, message listener, fatal hook, edit lock) at one test
 * and puts it back afterwards. SetUp fills the annexes and redirects the folder before the lock is
 * installed; posted texts then gather in two vectors. TearDown has to clear both callbacks,
 * because they hold a pointer to a fixture object that dies with its test.
 */
#pragma once
// The fixture database in its own database folder, the editor's edit lock installed, messages
// collected: the ground of the save, lock and export tests.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "annex/AnnexDatabaseLoad.h"
#include "annex/AnnexSecureFile.h"
#include "annex/AnnexSettings.h"
#include "annex/DatabaseSignature.h"
#include "editor/database/DatabaseEditLock.h"
#include "common/GameErrors.h"
#include "support/AnnexTestData.h"
#include "support/TempFolder.h"

namespace savetest {

using Files = std::map<std::string, std::string>;

class SavedDatabase : public ::testing::Test {
public:  // the refusal table's arrangements reach in
    TempFolder folder{"save"};
    std::vector<std::string> messages;
    std::vector<std::string> fatal;
    std::string previousDir;

    void SetUp() override
    {
        annexdata::FillFixtureAnnexes();
        previousDir = AnnexDir();
        SetAnnexDir(folder.Dir());
        SetGameMessageListener([this](const std::string& t) { messages.push_back(t); });
        AnnexFatalErrorHook = [this](const std::string& t) { fatal.push_back(t); };
        InstallDatabaseEditLock();
    }
    void TearDown() override
    {
        // The hook goes before the release, so that no later call can take the lock again through
        // it.
        TakeDatabaseEditLockHook = nullptr;
        ProgramDatabaseEditLock().Release();
        AnnexFatalErrorHook = nullptr;
        SetGameMessageListener(nullptr);
        SetAnnexDir(previousDir);
        ProgramDatabaseSignature().SetFolder({});
        annexdata::ResetAnnexes();
    }

    AnnexSecureFile& Container() { return GetAnnexSecureFile(folder.Dir()); }

    /// Every regular file of the folder, by name.
    Files Snapshot() const
    {
        Files files;
        // Subfolders are neither entered nor listed, so two snapshots stay equal when only a
        // directory was added.
        for (const auto& e : std::filesystem::directory_iterator(folder.Path()))
            if (e.is_regular_file()) files[e.path().filename().string()] = folder.Read(e.path().filename().string());
        return files;
    }
    bool Posted(const std::string& text) const
    {
        return std::find(messages.begin(), messages.end(), text) != messages.end();
    }
    // Permission bits with setuid, setgid and sticky, without the file type. A failed stat also
    // gives 0, so a missing file looks like one of mode 0.
    static unsigned ModeOf(const std::string& path)
    {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
    }
};

}  // namespace savetest
