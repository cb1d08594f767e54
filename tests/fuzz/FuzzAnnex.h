#pragma once
// The platform database targets start from the fixture database of tests/support, written as the
// seventeen .dat files and the container into the target's folder; progress lines and reports are dropped.
#include <filesystem>
#include <sstream>
#include <string>

#include "FuzzTarget.h"
#include "annex/AnnexDatabaseLoad.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexSecureFile.h"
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
        annexdata::FillFixtureAnnexes();
        std::filesystem::create_directories(dir);
        annexdata::WriteAnnexFolder(dir);
        ByteWriter payload;
        WriteContainerPayload(payload);
        AnnexSecureFile container(dir + AnnexSecureFile::kFileName);
        std::istringstream in(payload.Data());
        container.Save(in);
        annexdata::ResetAnnexes();
        return dir;
    }();
    return folder;
}
