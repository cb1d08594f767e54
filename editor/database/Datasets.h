#pragma once
// Datasets (the start screen's battle sets, "*.dsd"): a title, a description and a list of scenario
// files of the scenario folder. The editors load every scenario of one to merge what they use into
// the reduced export's selection, or to rebuild them all.
#include <string>
#include <vector>

/// The path a dataset's scenario file name stands for in the scenario folder, found ignoring case;
/// empty for a name that is empty, absolute, on a drive, or climbs out of the folder with "..".
std::string DatasetScenarioPath(const std::string& scenarioDir, const std::string& name);

struct DatasetScenario {
    std::string title;  ///< the start screen's caption; empty: the entry is not shown there
    std::string name;   ///< the file name as the dataset holds it
    std::string path;   ///< DatasetScenarioPath of the name; empty when refused
};
/// The entries of the dataset at `path`, in file order. False, with the reason in `error`, for a file
/// that cannot be read or is damaged (a count or description past its end): then nothing is listed.
bool ReadDatasetScenarios(const std::string& path, const std::string& scenarioDir, std::vector<DatasetScenario>& out,
                          std::string& error);
/// The same over a dataset's bytes.
bool ParseDatasetScenarios(const std::string& bytes, const std::string& scenarioDir, std::vector<DatasetScenario>& out,
                           std::string& error);
/// The title of the dataset at `path` (its first 25 bytes up to the first NUL); empty when unreadable.
std::string DatasetTitle(const std::string& path);
/// The datasets of the scenario folder ("*.dsd" in any letter case), as paths, sorted by file name.
std::vector<std::string> DatasetFiles(const std::string& scenarioDir);

/// Every scenario of the dataset opened in turn (the last stays open) and the scenario's usage sets
/// merged into the export's selection. Posts "found file:" and each name, then "loading file:" and
/// each name as it loads; a name outside the scenario folder is refused with "Unable to load " and
/// the name. An unreadable dataset posts "Can't open dataset selected!", the path and why.
void LoadDataset(const std::string& path);
/// The dataset requester on the scenario folder ("*.DSD"), LoadDataset its answer. With a scenario
/// open it asks first, as loading closes it.
void ChooseDataset();
