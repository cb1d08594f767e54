#pragma once
// The scenario editor's batch runs over many scenarios after the platform database changed: the
// scenarios scenlist.ini lists (with their rebuild parameter files, logged in Q7RebuildingLog.txt),
// and those of a battleset (dataset), rebuilt or with their unit weapon edits written out. Every
// scenario is loaded as the current session, backed up, worked on, saved and closed again.
#include <functional>
#include <memory>
#include <string>

struct DialogSpec;

inline constexpr const char* kScenlistFileName = "scenlist.ini";
inline constexpr const char* kScenlistLogName = "Q7RebuildingLog.txt";
/// Longest scenario or parameter path scenlist.ini may give.
inline constexpr std::size_t kScenlistMaxPath = 100;

/// The scenario path with the last component's extension replaced by `extension` (appended when
/// that component has none): "Baltic.scn" gives "Baltic.sem".
std::string ScenarioSidePath(const std::string& path, const std::string& extension);
/// The backup a batch writes before it rebuilds: ".sbk", or when that exists ".1.sbk", ".2.sbk" ...;
/// empty when a thousand are taken.
std::string BackupPath(const std::string& path);

/// What the battleset batches do with the unit weapon edits: write the open scenario's edits to a .sem
/// file (true when written), apply a .sem file to the open scenario.
struct UnitWeaponEditsFiles {
    std::function<bool(const std::string& semPath)> write;
    std::function<void(const std::string& semPath)> apply;
};
/// Replaces them (tests); an empty one of the two puts back WriteUnitWeaponEdits / ApplyUnitWeaponEdits.
void SetUnitWeaponEditsFiles(UnitWeaponEditsFiles files);

/// Rebuilds the scenarios of the scenario folder's scenlist.ini ("Scenlist": "TotalScenarioNumber",
/// "Scenario<i>", optional "RebuildP<i>"), logging each step in Q7RebuildingLog.txt there.
void RebuildScenariosFromScenlist();
/// The same as the menu runs it, and the battleset choices' OK callbacks below: one scenario a main-loop
/// pass (PostMainLoopStep), a modal window showing which of how many is under way (its Cancel stops
/// after that one), each step and the end posted to the message log.
void StartScenlistRebuild();
/// True while a batch runs in steps.
bool BatchRunning();

/// The choice of a battleset of the scenario folder, by title ("Select Battleset to Rebuild" /
/// "Select Battleset to Export Weapon Edits From"); nothing opens without one. Each member carries its
/// file's path. With a scenario open they ask first, as the batch closes it.
void ChooseBattlesetToRebuild();
void ChooseBattlesetToExportWeaponEdits();
/// The choice lists' specs, as the two above open them (null when the folder has no battleset).
std::unique_ptr<DialogSpec> BattlesetChoice(bool rebuild);

/// The OK callbacks (in steps, as StartScenlistRebuild): the first selected member's battleset.
/// Entries with an empty title are skipped,
/// names outside the scenario folder refused ("Unable to load " and the name).
/// Rebuild: load, backup, (a scenario without a .sem first writes its edits), rebuild with
/// magazines, the .sem applied, save, close.
void RebuildDatasetScenarios(DialogSpec& spec);
/// Export: load, write the .sem, close.
void ExportDatasetWeaponEdits(DialogSpec& spec);
/// The same given the battleset's path, all at once.
void RebuildDatasetScenarios(const std::string& datasetPath);
void ExportDatasetWeaponEdits(const std::string& datasetPath);

/// Menu command ids of the batches.
enum BatchCommand : int { kCommandRebuildFromScenlist = 1061, kCommandRebuildFromBattleset = 1063, kCommandExportWeaponEditsFromBattleset = 1065 };
/// Runs one of the three commands (asking first with a scenario open); false for any other id.
bool RunBatchCommand(int command);
