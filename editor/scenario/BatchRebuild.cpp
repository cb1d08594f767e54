#include "editor/scenario/BatchRebuild.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>
#include <vector>

#include "Arena/AfterActionLog.h"
#include "Arena/CurrentSession.h"
#include "Arena/GameFile.h"
#include "Arena/GameSettings.h"
#include "Arena/SaveGame.h"
#include "Arena/Session.h"
#include "common/IniFile.h"
#include "editor/database/Datasets.h"
#include "editor/scenario/UnitMaintenance.h"
#include "editor/scenario/UnitRebuild.h"
#include "editor/scenario/UnitWeaponEdits.h"
#include "common/DialogSpec.h"
#include "common/GameErrors.h"
#include "gameui/MenuBar.h"
#include "gameui/ResetScenarioUI.h"
#include "gameui/SideSelection.h"
#include "gameui/UserEventQueue.h"
#include "platform/Paths.h"

namespace {

UnitWeaponEditsFiles& EditsFiles()
{
    static UnitWeaponEditsFiles files;
    if (!files.write) files.write = [](const std::string& sem) { return WriteUnitWeaponEdits(sem); };
    if (!files.apply) files.apply = [](const std::string& sem) { ApplyUnitWeaponEdits(sem); };
    return files;
}

bool Exists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::exists(plat::ToNativePath(path), ec);
}

const std::string kStars(58, '*');

// Ends the open scenario, loaded or left by a failed load, so the next starts from nothing.
void CloseScenario()
{
    if (CurrentSession()) CloseCurrentSession();
}

// The backup before anything changes; false (reported, the scenario closed) when it cannot be written.
bool BackUp(const std::string& path)
{
    const std::string backup = BackupPath(path);
    if (!backup.empty() && SaveGame(backup)) return true;
    ReportNonfatalError("Unable to save backup of " + path + ", rebuild aborted");
    CloseScenario();
    return false;
}

// The scenarios of a battleset worth loading; false (reported) when the battleset cannot be read.
bool BattlesetScenarios(const std::string& datasetPath, std::vector<DatasetScenario>& scenarios)
{
    std::string error;
    if (!ReadDatasetScenarios(datasetPath, Game().scenarioDir, scenarios, error)) {
        ReportNonfatalError("Unable to read battleset " + datasetPath + ": " + error);
        return false;
    }
    return true;
}

// The path a choice list member carries.
std::string ChosenBattleset(DialogSpec& spec)
{
    if (spec.lists.empty()) return {};
    for (const dialog_list_member& m : spec.lists.front())
        if (m.Selected()) return m.data ? *static_cast<const std::string*>(m.data.get()) : std::string{};
    return {};
}

void AskThen(void (*run)())
{
    if (CurrentSession())
        ShowConfirmDialog("The open scenario will be closed. Run the batch?", run);
    else
        run();
}

}  // namespace

std::string ScenarioSidePath(const std::string& path, const std::string& extension)
{
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart) return path + "." + extension;
    return path.substr(0, dot + 1) + extension;
}

std::string BackupPath(const std::string& path)
{
    const std::string first = ScenarioSidePath(path, "sbk");
    if (!Exists(first)) return first;
    // An older backup is the only copy of an earlier state: never written over.
    for (int n = 1; n < 1000; ++n) {
        const std::string next = ScenarioSidePath(path, std::to_string(n) + ".sbk");
        if (!Exists(next)) return next;
    }
    return {};
}

void SetUnitWeaponEditsFiles(UnitWeaponEditsFiles files) { EditsFiles() = std::move(files); }

void RebuildScenariosFromScenlist()
{
    CloseScenario();
    const std::string folder = Game().scenarioDir;
    std::ofstream log(plat::ResolveCaseInsensitive(folder + kScenlistLogName), std::ios::trunc);
    const std::string iniPath = plat::ResolveCaseInsensitive(folder + kScenlistFileName);
    IniFile ini(iniPath);
    if (!ini.is_open()) {
        ReportNonfatalError(iniPath + " could not be found");
        return;
    }
    const std::int32_t n = ini.GetLong("Scenlist", "TotalScenarioNumber");
    if (n == IniFile::kMissingInteger) {
        std::cout << "ScenList.ini could not be found!" << std::endl;
        PostGameMessage("ScenList.ini could not be found!");
        return;
    }
    if (n < 0 || n > 65535) {
        ReportNonfatalError(iniPath + ": TotalScenarioNumber " + std::to_string(n) + " is not a count from 0 to 65535");
        return;
    }
    log << "The total number of scenarios is: " << n << "\n\n" << kStars << "\n\n";
    for (std::int32_t i = 1; i <= n; ++i) {
        const std::string index = std::to_string(i);
        SetShowAllView(false);
        ResetScenarioUI();
        // Read a little longer than allowed, so a long value is refused rather than cut.
        std::string path, params;
        const bool found = ini.GetString("Scenlist", "Scenario" + index, path, 1024);
        log << (found ? "Scenario # " + index + " is loaded: " : "Scenario # " + index + " could NOT be found: ") << path << '\n';
        const bool withParams = ini.GetString("Scenlist", "RebuildP" + index, params, 1024) && !params.empty();
        if (withParams)
            log << "Scenario # " << index << " rebuild parameters found: " << params << '\n';
        else
            log << "Scenario # " << index << " rebuild parameters NOT found\n";
        if (path.size() > kScenlistMaxPath || params.size() > kScenlistMaxPath) {
            log << "\nScenario # " << index << ": a path longer than " << kScenlistMaxPath << " characters is not used\n";
            log << "\nSCENARIO " << path << " COULD NOT BE LOADED!!\n\n";
            continue;
        }
        const std::string native = plat::ToNativePath(path);
        if (path.empty() || !LoadScenarioFile(native)) {
            log << "\nSCENARIO " << path << " COULD NOT BE LOADED!!\n\n";
            CloseScenario();
            continue;
        }
        if (!BackUp(native)) {
            log << "\nSCENARIO " << path << " COULD NOT BE BACKED UP!! Not rebuilt.\n\n";
            continue;
        }
        log << "\nRebuilding scenario...\n\n";
        log.flush();
        RebuildUnitsFromDatabase(true);
        if (withParams) {
            const std::string nativeParams = plat::ToNativePath(params);
            ApplyRebuildEmconSettings(nativeParams);
            ApplyRebuildParentSettings(nativeParams);
            WriteRebuildNameReport();
        }
        const bool saved = SaveGame(native);
        CloseScenario();
        if (saved)
            log << "\nScenario # " << index << " is saved: " << path << "\n\n" << kStars << "\n\n";
        else
            log << "SCENARIO " << path << " COULD NOT BE SAVED!!\n";
    }
}

void RebuildDatasetScenarios(const std::string& datasetPath)
{
    std::vector<DatasetScenario> scenarios;
    if (datasetPath.empty() || !BattlesetScenarios(datasetPath, scenarios)) return;
    CloseScenario();
    const bool schemeWas = WindowSchemeEnabled();
    SetWindowSchemeEnabled(false);
    for (const DatasetScenario& s : scenarios) {
        if (s.title.empty()) continue;
        if (s.path.empty() || !LoadScenarioFile(s.path)) {
            ReportNonfatalError("Unable to load " + (s.path.empty() ? s.name : s.path));
            CloseScenario();
            continue;
        }
        OpenAfterActionLog();
        if (!BackUp(s.path)) continue;
        const std::string sem = WeaponEditsPath(s.path);
        // Without a .sem the edits exist only in the units the rebuild replaces: written out first.
        if (!Exists(sem) && !EditsFiles().write(sem)) {
            ReportNonfatalError("Unable to save the weapon edits of " + s.path + ", rebuild aborted");
            CloseScenario();
            continue;
        }
        RebuildUnitsFromDatabase(true);
        EditsFiles().apply(sem);
        if (!SaveGame(s.path)) ReportNonfatalError("Unable to save " + s.path);
        CloseScenario();
    }
    SetWindowSchemeEnabled(schemeWas);
}

void ExportDatasetWeaponEdits(const std::string& datasetPath)
{
    std::vector<DatasetScenario> scenarios;
    if (datasetPath.empty() || !BattlesetScenarios(datasetPath, scenarios)) return;
    CloseScenario();
    for (const DatasetScenario& s : scenarios) {
        if (s.title.empty()) continue;
        if (s.path.empty() || !LoadScenarioFile(s.path)) {
            ReportNonfatalError("Unable to load " + (s.path.empty() ? s.name : s.path) + "\n");
            CloseScenario();
            continue;
        }
        EditsFiles().write(WeaponEditsPath(s.path));  // a failure is reported by the writer
        CloseScenario();
    }
}

void RebuildDatasetScenarios(DialogSpec& spec) { RebuildDatasetScenarios(ChosenBattleset(spec)); }
void ExportDatasetWeaponEdits(DialogSpec& spec) { ExportDatasetWeaponEdits(ChosenBattleset(spec)); }

std::unique_ptr<DialogSpec> BattlesetChoice(bool rebuild)
{
    const std::vector<std::string> files = DatasetFiles(Game().scenarioDir);
    if (files.empty()) return nullptr;
    auto spec = NewDialogSpec(0, rebuild ? DialogSpec::Callback([](DialogSpec& s) { RebuildDatasetScenarios(s); })
                                         : DialogSpec::Callback([](DialogSpec& s) { ExportDatasetWeaponEdits(s); }));
    DialogList list;
    for (const std::string& file : files) {
        dialog_list_member m;
        m.SetText(DatasetTitle(file));
        // The path itself: two battlesets of one title stay two choices.
        m.data = std::make_shared<std::string>(file);
        list.push_back(std::move(m));
    }
    AddListDialData(*spec, std::move(list));
    return spec;
}

void ChooseBattlesetToRebuild()
{
    if (auto spec = BattlesetChoice(true)) OpenSelectList(std::move(spec), "Select Battleset to Rebuild");
}

void ChooseBattlesetToExportWeaponEdits()
{
    if (auto spec = BattlesetChoice(false)) OpenSelectList(std::move(spec), "Select Battleset to Export Weapon Edits From");
}

bool RunBatchCommand(int command)
{
    switch (command) {
    case kCommandRebuildFromScenlist: AskThen(RebuildScenariosFromScenlist); return true;
    case kCommandRebuildFromBattleset: AskThen(ChooseBattlesetToRebuild); return true;
    case kCommandExportWeaponEditsFromBattleset: AskThen(ChooseBattlesetToExportWeaponEdits); return true;
    default: return false;
    }
}
