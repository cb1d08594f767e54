#pragma once
// The platform database targets start from the fixture database of tests/support, saved into the
// target's folder as the editor saves it (container, seventeen .dat files, signature); progress
// lines and reports are dropped.
#include <filesystem>
#include <sstream>
#include <string>

#include "FuzzTarget.h"
#include "annex/AnnexDatabaseLoad.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexSecureFile.h"
#include "annex/AnnexSettings.h"
#include "editor/database/DatabaseEditLock.h"
#include "editor/database/SaveAnnexes.h"
#include "common/GameErrors.h"
#include "common/ByteWriter.h"
#include "common/DiagnosticHandlers.h"
#include "support/AnnexTestData.h"

/// The folder (ending with '/') holding the fixture database's files; the lists are left empty.
inline const std::string& FuzzAnnexFolder()
{
    static const std::string folder = [] {
        AnnexProgressSink = [](const std::string&) {};
        AnnexNonfatalErrorHook = [](const std::string&) {};
        SetErrorHandler([](const std::string&) {});
        const std::string dir = FuzzFolder() + "/annex/";
        SetGameMessageListener([](const std::string&) {});
        annexdata::FillFixtureAnnexes();
        std::filesystem::create_directories(dir);
        SetAnnexDir(dir);
        ProgramDatabaseEditLock().Acquire(dir);
        SaveAnnexes();
        annexdata::ResetAnnexes();
        return dir;
    }();
    return folder;
}
