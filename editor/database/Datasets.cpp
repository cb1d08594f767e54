/*
 * Lists dataset files, reads the scenario names in one and loads those scenarios in turn, merging
 * usage sets into the export after each. The names come from the file, so each is turned into a
 * path below the scenario folder or into an empty path that the loading loop reports and skips. A
 * dataset that cannot be read or parsed stops the command before any scenario is loaded.
 */
#include "editor/database/Datasets.h"

#include <fstream>
#include <iterator>

#include "Arena/CurrentSession.h"
#include "Arena/GameFile.h"
#include "Arena/GameSettings.h"
#include "Arena/Session.h"
#include "MPLR/Catalogue.h"
#include "editor/database/MakeAnnexes.h"
#include "gameui/FileRequester.h"
#include "common/GameErrors.h"
#include "gameui/MenuBar.h"
#include "platform/Paths.h"

namespace {

// A dataset is at most 29 + 65535 + 65535 * 291 bytes; anything longer is not one.
constexpr std::size_t kMaxDatasetBytes = 29 + 65535 + std::size_t{65535} * 291;

bool ReadFile(const std::string& path, std::string& bytes, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "the file cannot be opened";
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The limit works out at 19,136,249 bytes; a file of just that size still passes.
    if (bytes.size() > kMaxDatasetBytes) {
        error = "the file is longer than any dataset";
        return false;
    }
    return true;
}

void Post(const std::string& a, const std::string& b)
{
    PostGameMessage(a);
    PostGameMessage(b);
}

}  // namespace

// Gives an empty path for a name that is empty, absolute, has a drive letter or holds a ".."
// component. The tests look for '/' alone, so separators are normalised first. The folder is
// joined as it stands and must end with its own separator.
std::string DatasetScenarioPath(const std::string& scenarioDir, const std::string& name)
{
    const std::string relative = plat::NormalizeSeparators(name);
    if (relative.empty() || relative.front() == '/' || plat::HasDriveLetter(relative)) return {};
    for (std::size_t start = 0; start <= relative.size();) {
        // Takes one component per turn: "a/../b" yields "a", then ".." and is refused, while
        // "a..b" is a single component and passes. Without a further slash the end of the string
        // closes the last component, and start then moves past the size to end the loop.
        const std::size_t slash = std::min(relative.find('/', start), relative.size());
        if (relative.compare(start, slash - start, "..") == 0 && slash - start == 2) return {};
        start = slash + 1;
    }
    return plat::ResolveCaseInsensitive(scenarioDir + relative);
}

bool ReadDatasetScenarios(const std::string& path, const std::string& scenarioDir, std::vector<DatasetScenario>& out,
                          std::string& error)
{
    out.clear();
    std::string bytes;
    return ReadFile(path, bytes, error) && ParseDatasetScenarios(bytes, scenarioDir, out, error);
}

bool ParseDatasetScenarios(const std::string& bytes, const std::string& scenarioDir, std::vector<DatasetScenario>& out,
                           std::string& error)
{
    out.clear();
    BattlesetFile set;
    if (!set.Read(bytes, error)) return false;
    out.reserve(set.entries.size());
    for (BattlesetFile::Entry& e : set.entries) {
        // Resolved before the push, which moves the file name away. An entry with a refused name
        // is kept, its path empty.
        std::string resolved = DatasetScenarioPath(scenarioDir, e.fileName);
        out.push_back({std::move(e.label), std::move(e.fileName), std::move(resolved)});
    }
    return true;
}

std::string DatasetTitle(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char title[BattlesetFile::kNameBytes] = {};
    in.read(title, sizeof title);
    const std::string text(title, static_cast<std::size_t>(in.gcount()));
    // Cuts at the first NUL or, without one, one byte short of the field. A file that cannot be
    // opened reads zero bytes and gives an empty title.
    return text.substr(0, std::min(text.find('\0'), BattlesetFile::kNameBytes - 1));
}

std::vector<std::string> DatasetFiles(const std::string& scenarioDir)
{
    std::vector<std::string> paths;
    // An empty folder is searched as "." but the paths returned stay bare names.
    for (const std::string& name : MatchingFiles(scenarioDir.empty() ? "." : scenarioDir, "*.dsd"))
        paths.push_back(plat::ResolveCaseInsensitive(scenarioDir + name));
    return paths;
}

void LoadDataset(const std::string& path)
{
    std::vector<DatasetScenario> entries;
    std::string error;
    if (!ReadDatasetScenarios(path, Game().scenarioDir, entries, error)) {
        Post("Can't open dataset selected!", path);
        PostGameMessage(error);
        return;
    }
    for (const DatasetScenario& e : entries) Post("found file:", e.name);
    for (const DatasetScenario& e : entries) {
        Post("loading file:", e.name);
        if (e.path.empty()) {
            ReportNonfatalError("Unable to load " + e.name);
            // One bad entry does not stop the rest of the dataset.
            continue;
        }
        // A file that does not load leaves the sets of the scenario read last; merging them again adds nothing.
        LoadScenarioFile(e.path);
        MergeUsageSetsIntoExport();
    }
}

void ChooseDataset()
{
    // Captures nothing, so the unary plus below can turn it into a plain function pointer; the
    // scenario folder is looked up when the requester opens.
    static constexpr auto open = [] { OpenFileRequester(kRequestLoadGame, "*.DSD", Game().scenarioDir, LoadDataset); };
    if (CurrentSession())
        ShowConfirmDialog("The open scenario will be closed. Load the dataset's scenarios?", +open);
    else
        open();
}
