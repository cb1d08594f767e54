// scenlist.ini as the scenario editor's batch rebuild reads it, over a scenario folder of two fixture
// scenarios, the working folder while it runs. Whatever the text: no
// crash, nothing written outside the scenario folder, and each scenario still loads afterwards (a
// batch may rebuild and save it, never damage it).
#include <filesystem>
#include <fstream>
#include <set>

#include "FuzzTarget.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/FuelStorage.h"
#include "Arena/GameFile.h"
#include "Arena/GameSettings.h"
#include "Arena/RepeatableRun.h"
#include "Arena/Session.h"
#include "common/DiagnosticHandlers.h"
#include "editor/scenario/BatchRebuild.h"
#include "common/GameErrors.h"
#include "support/AnnexTestData.h"
#include "support/ScenarioFixture.h"

namespace {

// The scenario folder lies inside root, so whatever appears under root but not under scenarios
// counts as written outside. Both strings end in a slash, and paths holds what the fixture writer
// returned, to be loaded again after each batch.
struct Folder {
    std::string root, scenarios;
    std::vector<std::string> paths;
};

// Collects the path of each entry below the folder, leaving out those that begin with skip. The
// test is a plain text prefix, so skip must be spelled the way the iterator builds its paths. An
// error ends the walk early and the names gathered so far are returned.
std::set<std::string> Listing(const std::string& folder, const std::string& skip)
{
    std::set<std::string> names;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string path = it->path().string();
        if (path.compare(0, skip.size(), skip) != 0) names.insert(path);
    }
    return names;
}

const Folder& Prepare()
{
    // Built on the first input and kept for the process, so a scenario that one batch rebuilt and
    // saved is the one the next input starts from.
    static const Folder folder = [] {
        SetErrorHandler([](const std::string&) {});
        SetGameMessageListener([](const std::string&) {});
        SetRepeatableRun(true);
        annexdata::FillFixtureAnnexes();
        Folder f;
        f.root = FuzzFolder() + "/batch/";
        f.scenarios = f.root + "SCENARIO/";
        std::error_code ec;
        std::filesystem::create_directories(f.scenarios, ec);
        for (const char* name : {"One", "Two"}) {
            ScenarioFixtureOptions options;
            options.name = name;
            options.withUnitAndEvents = false;
            f.paths.push_back(WriteFixtureScenario(f.scenarios, options));
        }
        SelectGameFileVariant(EditorGameFiles());
        FuelStorage::SetEditorBuild(true);
        Game().scenarioDir = f.scenarios;
        // Relative names in the list, such as One.SCN, resolve against the working folder, so it
        // has to be the scenario folder before a batch runs.
        std::filesystem::current_path(f.scenarios, ec);
        return f;
    }();
    return folder;
}

}  // namespace

ORVANEL_FUZZ_TARGET(data, size)
{
    const Folder& f = Prepare();
    // Taken anew before each batch, as the baseline that the listing after it must equal.
    const std::set<std::string> outside = Listing(f.root, f.scenarios);
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the rebuild reads it. Binary mode keeps the input's line ends as they are, and
    // truncation drops the previous input.
    std::ofstream(f.scenarios + "scenlist.ini", std::ios::binary | std::ios::trunc) << FuzzBytes(data, size);
    RebuildScenariosFromScenlist();
    // Has to come before the loads below, which open sessions of their own.
    FuzzCheck(CurrentSession() == nullptr, "a batch leaves no scenario open");
    FuzzCheck(Listing(f.root, f.scenarios) == outside, "nothing is written outside the scenario folder");
    for (const std::string& path : f.paths) {
        FuzzCheck(LoadScenarioFile(path), "each scenario still loads");
        CloseCurrentSession();
    }
    // Backups pile up over a run; each input starts without them.
    std::error_code ec;
    for (std::filesystem::directory_iterator it(f.scenarios, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".sbk") std::filesystem::remove(it->path(), ec);
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    return {
        {"two-scenarios", "[Scenlist]\r\nTotalScenarioNumber=3\r\nScenario1=One.SCN\r\nRebuildP1=params.ini\r\nScenario2=.\\two.scn\r\n"
                          "Scenario3=One.SCN\r\n"},
        {"missing-count", "[Scenlist]\nScenario1=One.SCN\n"},
        {"huge-count", "[Scenlist]\nTotalScenarioNumber=99999999\n"},
        {"long-path", "[Scenlist]\nTotalScenarioNumber=1\nScenario1=" + std::string(140, 'a') + "\n"},
        {"outside", "[Scenlist]\nTotalScenarioNumber=2\nScenario1=..\\One.SCN\nScenario2=/nonexistent/x.scn\n"},
    };
}
