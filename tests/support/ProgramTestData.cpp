/*
 * Builds a start folder for the game out of generated texts, copied build output and a database
 * saved through the editor's own code. WriteProgramFolder drives it: it writes the small files,
 * copies the compiled folders, then fills the program-wide annex tables, saves them under the edit
 * lock and clears them again. UseCompiledResources is separate and points the resource loader
 * straight at the build's files, without a program folder. Failures are gathered into a bool
 * rather than thrown by the file helpers.
 */
#include "support/ProgramTestData.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "annex/AnnexDatabaseLoad.h"
#include "annex/AnnexSecureFile.h"
#include "annex/AnnexSettings.h"
#include "annex/DatabaseSignature.h"
#include "common/ByteWriter.h"
#include "common/IniFile.h"
#include "editor/database/DatabaseEditLock.h"
#include "editor/database/SaveAnnexes.h"
#include "editor/database/SignatureExport.h"
#include "common/ResourceLoader.h"
#include "support/AnnexTestData.h"
#include "tools/rescomp/ResFile.h"

namespace programdata {
namespace {
// Replaces an existing file. If the file cannot be opened the stream stays failed, the write does
// nothing and the result is false.
bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

/// Copies every file of the compiled folder sub into folder + sub.
bool CopyCompiled(const std::string& folder, const char* sub)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path from = fs::path(CompiledDataDir()) / sub;
    fs::create_directories(folder + sub, ec);
    // Stays false when the source folder is missing or has no regular files, so an empty copy
    // counts as a failure. Subfolders are not entered.
    bool any = false;
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        fs::copy_file(it->path(), fs::path(folder + sub) / it->path().filename(), fs::copy_options::overwrite_existing, ec);
        if (ec) return false;
        any = true;
    }
    return any && !ec;
}
}  // namespace

// ORVANEL_DATA_DIR has to be defined at compile time as a string. Callers add the '/' after it
// themselves.
std::string CompiledDataDir() { return ORVANEL_DATA_DIR; }

bool UseCompiledResources()
{
    namespace fs = std::filesystem;
    // The loader reads its folders from an ini file: a private one, gone again once read.
    const fs::path ini = fs::temp_directory_path() / ("orvanel-compiled-" + std::to_string(::getpid()) + ".ini");
    // The process id in the file name keeps test programs running at the same time from
    // overwriting each other's file.
    if (!WriteFile(ini.string(), "[Orvanel3]\nResDirCount=1\nResDir1=" + CompiledDataDir() + "/RESOURCE/\n")) return false;
    IniFile file(ini.string());
    const std::uint16_t status = ResourceLoader::Initialize(file, "Orvanel3", CompiledDataDir() + "/", "");
    std::error_code ec;
    // A failed removal lands in ec and is ignored; only the loader's status decides the result.
    fs::remove(ini, ec);
    return status == ResourceLoader::kUsable;
}

// Shuts the loader down even when Usable() was false.
CompiledResources::~CompiledResources() { ResourceLoader::Shutdown(); }

std::string ResourceFileBytes(std::uint16_t fileId, const std::vector<std::string>& entries)
{
    return rescomp::ResFileBytes(fileId, entries);
}

std::string IniText(const IniKeys& keys)
{
    std::string t = "; Orvanel 3 configuration\n[Orvanel3]\n";
    t += "VideoWidth=" + std::to_string(keys.videoWidth) + "\n";
    t += "VideoHeight=" + std::to_string(keys.videoHeight) + "\n";
    t += std::string("RunInWindow=") + (keys.runInWindow ? "on" : "off") + "\n";
    t += "Sound=" + std::to_string(keys.sound) + "\n";
    t += "ResDirCount=1\nResDir1=" + keys.resDir + "\n";
    t += "AnimDir=" + keys.animDir + "\nIntroDir=" + keys.introDir + "\n";
    t += "AnnexDir=" + keys.annexDir + "\n";
    t += "ScenarioDir=" + keys.scenarioDir + "\n";
    // Comes last so that its lines fall into the [Orvanel3] section. It is added unchanged and has
    // to bring its own line ends.
    t += keys.extra;
    return t;
}

std::string TemplateText()
{
    // '@' stands for the folder the program was started in, so the folder keys become absolute.
    return "Orvanel 3 configuration template.  # Everything up to the double hash is left out.\n##\n"
           "[Orvanel3]\nVideoWidth=640\nVideoHeight=480\nRunInWindow=on\nSound=0\n"
           "ResDirCount=1\nResDir1=@RESOURCE\nAnnexDir=@ANNEX\nScenarioDir=@SCENARIO\n";
}

namespace {
// The mission-name word files: our own words.
const char* const kMissionNouns = "Anchor Beacon Cutlass Dolphin Ember\r\nFalcon Gannet Harbour Inlet Jetty\n";
// Both lists hold several words to a line and mix \r\n with \n, so whatever reads them meets both
// line ends.
const char* const kMissionAdjectives = "Amber Bold Crimson Distant\r\nEastern Frozen Grey Hidden\n";
}  // namespace

// Names are appended directly to `folder`, so without its final '/' a folder "/tmp/t" would give
// "/tmp/tRESOURCE".
bool WriteProgramFolder(const std::string& folder, const IniKeys& keys, bool withIni, SanityChecksResult* checks)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const char* sub : {"RESOURCE", "ANNEX", "SCENARIO"}) fs::create_directories(folder + sub, ec);
    bool ok = true;
    // The call stands left of `&& ok` here and in the lines below, so an earlier failure does not
    // stop the later files from being written.
    if (withIni) ok = WriteFile(folder + "orvanel3.ini", IniText(keys)) && ok;
    ok = WriteFile(folder + "RESOURCE/default.ini", TemplateText()) && ok;
    ok = WriteFile(folder + "missnoun.txt", kMissionNouns) && ok;
    ok = WriteFile(folder + "missadj.txt", kMissionAdjectives) && ok;
    for (const char* sub : {"RESOURCE", "ANIM", "INTRO"}) ok = CopyCompiled(folder, sub) && ok;
    // The database as the editor saves it: container, .DAT files, signature, check reports and
    // ID lists, under the folder's edit lock (dropped again, so an editor may open the folder).
    annexdata::FillFixtureAnnexes();
    annexdata::AddSampleFixtureRecords();  // the sample's oiler, the destroyer it refuels and its nuclear boat
    const std::string annex = folder + "ANNEX/";
    // The annex folder is a program-wide setting; the caller's value is put back once the save is
    // done.
    const std::string previousDir = AnnexDir();
    SetAnnexDir(annex);
    DatabaseEditLock& lock = ProgramDatabaseEditLock();
    const bool locked = lock.Acquire(annex) == DatabaseEditLock::State::Held;
    // Without the lock nothing is saved, and the default result stands in for the report.
    const SaveAnnexesResult saved = locked ? SaveAnnexesReport() : SaveAnnexesResult{};
    // The ID lists are written only after a successful save, and while the tables are still filled
    // and the annex folder still points here.
    ok = locked && saved.saved && DumpIdLists() && ok;
    lock.Release();
    SetAnnexDir(previousDir);
    annexdata::ResetAnnexes();
    // Filled in on failure too, so the counts mean something only when the save went through.
    if (checks) *checks = saved.checks;
    return ok;
}

}  // namespace programdata
