/*
 * Runs a rebuild or a weapon edit export over a list of scenarios, each loaded as the current
 * session, worked on and closed before the next. ScenlistRebuild and BattlesetWork only prepare a
 * BatchWork: names, a step that takes an index, and perhaps an end. The caller picks how it runs:
 * RunAtOnce loops through the steps before it returns, while RunInSteps does one per main-loop
 * pass behind a modal window with a Cancel button. The menu commands go through AskThen, because
 * preparing the work closes the open scenario.
 */
#include "editor/scenario/BatchRebuild.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "Arena/AfterActionLog.h"
#include "Arena/CurrentSession.h"
#include "Arena/GameFile.h"
#include "Arena/GameSettings.h"
#include "Arena/MainLoop.h"
#include "Arena/SaveGame.h"
#include "Arena/Session.h"
#include "common/IniFile.h"
#include "editor/database/Datasets.h"
#include "editor/scenario/UnitMaintenance.h"
#include "editor/scenario/UnitRebuild.h"
#include "editor/scenario/UnitWeaponEdits.h"
#include "common/DialogSpec.h"
#include "common/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/MenuBar.h"
#include "gameui/ResetScenarioUI.h"
#include "gameui/SideSelection.h"
#include "gameui/UserEventQueue.h"
#include "platform/Paths.h"
#include "uikit/GlobalUILock.h"
#include "uikit/RedrawNow.h"
#include "uikit/ScreenRefresh.h"
#include "uikit/UIButton.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIString.h"
#include "uikit/UIWindowManager.h"

namespace {

// The pair of functions in use. Empty members are filled in on every call, not just the first, so
// after SetUnitWeaponEditsFiles stores a pair with an empty member the next call puts the standard
// function back in its place.
UnitWeaponEditsFiles& EditsFiles()
{
    static UnitWeaponEditsFiles files;
    if (!files.write) files.write = [](const std::string& sem) { return WriteUnitWeaponEdits(sem); };
    if (!files.apply) files.apply = [](const std::string& sem) { ApplyUnitWeaponEdits(sem); };
    return files;
}

bool Exists(const std::string& path)
{
    // With an error_code a query that fails returns false instead of throwing, so a path that
    // cannot be examined counts as not existing.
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
    // The backup is saved from the session just loaded, not copied from the file, so it has to be
    // written before the rebuild changes any unit.
    const std::string backup = BackupPath(path);
    // An empty path means every backup name is taken; it ends the same way as a save that returns
    // false.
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
    // The first selected member decides. The cast relies on BattlesetChoice having stored a
    // std::string in data, so a list built elsewhere must carry the same type.
    for (const dialog_list_member& m : spec.lists.front())
        if (m.Selected()) return m.data ? *static_cast<const std::string*>(m.data.get()) : std::string{};
    return {};
}

/// A batch in pieces: one step per scenario, then the end.
struct BatchWork {
    std::string title;                          ///< "Batch Rebuild": the progress window's caption
    // Its size is also the number of steps, so a scenario that its step will skip still needs an
    // entry here.
    std::vector<std::string> names;             ///< what each step works on, for the progress line
    std::function<void(std::size_t)> step;      ///< the scenario of that index
    // May be left empty; otherwise it runs once after the last step, also when the batch was
    // cancelled.
    std::function<void()> end;
};

void RunAtOnce(BatchWork& work)
{
    for (std::size_t i = 0; i < work.names.size(); ++i) work.step(i);
    if (work.end) work.end();
}

/// What a running batch shows: its caption, the scenario under way and how far it is; Cancel stops it
/// after that scenario. Modal, so nothing else changes the open scenario between the steps.
class BatchProgressWindow : public UIW_WINDOW {
public:
    explicit BatchProgressWindow(const std::string& title)
        : UIW_WINDOW(0, 0, kWidth, kHeight, 0, 0)
    {
        statusFlags |= WOS_GRAPHICS;
        advancedFlags |= WOAF_MODAL;
        const int columns = Kit().display ? Kit().display->columns : 640, lines = Kit().display ? Kit().display->lines : 480;
        // Centred, with inclusive right and bottom edges: on 640 by 480 the window spans 80 to 559
        // and 185 to 294, which is 480 by 110.
        relativeRegion = {(columns - kWidth) / 2, (lines - kHeight) / 2, (columns + kWidth) / 2 - 1, (lines + kHeight) / 2 - 1};
        // The rows follow the cell height: at 16 the progress line lies from 22 to 38 and the
        // button from 48 to 66. A much taller cell would need a larger kHeight.
        const int ch = Kit().display ? Kit().display->cellHeight : 16;
        AddObject(new UIW_BORDER);
        AddObject(new UIW_TITLE(title.c_str()));
        m_line = new UIW_PROMPT(0, 0, kWidth - 24, "", 0);
        m_line->relativeRegion = {10, ch + 6, kWidth - 14, 2 * ch + 6};
        m_line->statusFlags |= WOS_GRAPHICS;
        AddObject(m_line);
        auto* cancel = new UIW_BUTTON(0, 0, 16, "&Cancel", BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER, Pressed, 0);
        cancel->relativeRegion = {kWidth / 2 - 64, 3 * ch, kWidth / 2 + 63, 4 * ch + 2};
        cancel->statusFlags |= WOS_GRAPHICS;
        AddObject(cancel);
    }
    void Show(const std::string& line)
    {
        m_text = line;
        m_line->SetText(line.c_str());
        // The scenario's step runs in the same main-loop pass right after this, so the line is
        // drawn now rather than left for a later pass. A prompt without a screen id is not drawn.
        if (m_line->screenId) RedrawNow(m_line);
    }
    const std::string& Shown() const { return m_text; }
    bool Cancelled() const { return m_cancelled; }
    static constexpr int kWidth = 480, kHeight = 110;

private:
    static int Pressed(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
    {
        if (code != 1002) return code;
        // Climbs from the button to the progress window and only sets its flag. The window stays
        // up until the next main-loop pass reads the flag and ends the batch, so nothing is
        // deleted from within its own button callback.
        for (UI_WINDOW_OBJECT* o = object; o; o = o->parent)
            if (auto* w = dynamic_cast<BatchProgressWindow*>(o)) w->m_cancelled = true;
        return code;
    }
    UIW_PROMPT* m_line = nullptr;
    std::string m_text;
    bool m_cancelled = false;
};

// Non-null also means that a stepped batch is running: RunInSteps and BatchRunning both test it.
// It stays null when there is no window manager, so its users check it first.
BatchProgressWindow* g_progress = nullptr;  // the running batch's window (UI thread only)

/// The batch one scenario a main-loop pass, its progress in its window and the message log.
void RunInSteps(BatchWork work)
{
    if (g_progress) return;  // one batch at a time
    if (UI_WINDOW_MANAGER* windows = InterfaceWindowManager()) {
        ThreadSafe guard(GlobalUILock());
        g_progress = new BatchProgressWindow(work.title);
        windows->AddWindow(g_progress);
    }
    // The work and the counter outlive this call, which returns before the first step has run. The
    // posted function shares ownership of both, so the count carries over from one pass to the
    // next.
    auto shared = std::make_shared<BatchWork>(std::move(work));
    auto next = std::make_shared<std::size_t>(0);
    PostMainLoopStep([shared, next] {
        BatchWork& w = *shared;
        const std::size_t total = w.names.size();
        // Read once at the start of a pass, so a scenario that was under way when Cancel was
        // pressed is still finished, saved and closed.
        const bool cancelled = g_progress && g_progress->Cancelled();
        if (*next < total && !cancelled) {
            const std::string line = w.title + ": " + std::to_string(*next + 1) + " of " + std::to_string(total) + ", " + w.names[*next];
            if (g_progress) g_progress->Show(line);
            PostGameMessage(line);
            RefreshScreen();
            // The counter moves on as the index is handed over, so afterwards it equals the number
            // of scenarios worked through, which the closing message reports. Returning true keeps
            // the function posted for another pass.
            w.step((*next)++);
            return true;
        }
        // Reached after a cancel too, as the end restores settings that the preparation changed.
        if (w.end) w.end();
        // Cancelled after two of five scenarios this reads "Batch Rebuild: cancelled after 2 of 5
        // scenarios."
        PostGameMessage(w.title + (cancelled ? ": cancelled after " : ": done, ") + std::to_string(*next) + " of " + std::to_string(total) +
                        (total == 1 ? " scenario" : " scenarios") + ".");
        if (g_progress) {
            ThreadSafe guard(GlobalUILock());
            // Taken out of the manager before it is deleted, so that the manager is not left with
            // a dangling pointer. Setting g_progress to null afterwards lets the next batch start.
            if (UI_WINDOW_MANAGER* windows = InterfaceWindowManager()) windows->RemoveWindow(g_progress);
            delete g_progress;
            g_progress = nullptr;
        }
        return false;
    });
}

// With a scenario open this returns as soon as the question is shown, and `run` is left to the
// dialog; without one `run` is called directly.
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
    // A dot in front of the last component belongs to a folder name and is no extension:
    // "my.set/Baltic" with "sem" becomes "my.set/Baltic.sem", not "my.sem".
    if (dot == std::string::npos || dot < nameStart) return path + "." + extension;
    return path.substr(0, dot + 1) + extension;
}

std::string BackupPath(const std::string& path)
{
    const std::string first = ScenarioSidePath(path, "sbk");
    if (!Exists(first)) return first;
    // An older backup is the only copy of an earlier state: never written over.
    for (int n = 1; n < 1000; ++n) {
        // The number goes in as part of the extension: with "Baltic.sbk" and "Baltic.1.sbk"
        // present the result is "Baltic.2.sbk". The name is only looked up, not reserved, so the
        // caller should write to it straight away.
        const std::string next = ScenarioSidePath(path, std::to_string(n) + ".sbk");
        if (!Exists(next)) return next;
    }
    return {};
}

void SetUnitWeaponEditsFiles(UnitWeaponEditsFiles files) { EditsFiles() = std::move(files); }

namespace {
/// The scenlist batch's work, or nothing when its list cannot be read (reported).
std::optional<BatchWork> ScenlistRebuild()
{
    CloseScenario();
    const std::string folder = Game().scenarioDir;
    // Shared with the step, which may run long after this function has returned. The log is
    // emptied on each run, even when the list then proves unreadable.
    auto log = std::make_shared<std::ofstream>(plat::ResolveCaseInsensitive(folder + kScenlistLogName), std::ios::trunc);
    const std::string iniPath = plat::ResolveCaseInsensitive(folder + kScenlistFileName);
    auto ini = std::make_shared<IniFile>(iniPath);
    if (!ini->is_open()) {
        ReportNonfatalError(iniPath + " could not be found");
        return std::nullopt;
    }
    const std::int32_t n = ini->GetLong("Scenlist", "TotalScenarioNumber");
    if (n == IniFile::kMissingInteger) {
        std::cout << "ScenList.ini could not be found!" << std::endl;
        PostGameMessage("ScenList.ini could not be found!");
        return std::nullopt;
    }
    // Checked before the loop below, which builds a name for each number. Zero is accepted and
    // gives a batch without steps.
    if (n < 0 || n > 65535) {
        ReportNonfatalError(iniPath + ": TotalScenarioNumber " + std::to_string(n) + " is not a count from 0 to 65535");
        return std::nullopt;
    }
    *log << "The total number of scenarios is: " << n << "\n\n" << kStars << "\n\n";
    BatchWork work;
    work.title = "Batch Rebuild";
    for (std::int32_t i = 1; i <= n; ++i) {
        std::string path;
        ini->GetString("Scenlist", "Scenario" + std::to_string(i), path, 1024);
        // The cut to 100 characters affects only the progress line, since the step reads the path
        // from the list again. An entry without a path keeps its place, so names and scenario
        // numbers stay aligned.
        work.names.push_back(path.empty() ? "scenario " + std::to_string(i) : path.substr(0, 100));
    }
    work.step = [log, ini](std::size_t step) {
        std::ofstream& out = *log;
        // Steps count from 0 but the list's keys from 1, so step 0 reads "Scenario1" and
        // "RebuildP1".
        const std::string index = std::to_string(step + 1);
        SetShowAllView(false);
        ResetScenarioUI();
        // Read a little longer than allowed, so a long value is refused rather than cut.
        std::string path, params;
        const bool found = ini->GetString("Scenlist", "Scenario" + index, path, 1024);
        out << (found ? "Scenario # " + index + " is loaded: " : "Scenario # " + index + " could NOT be found: ") << path << '\n';
        const bool withParams = ini->GetString("Scenlist", "RebuildP" + index, params, 1024) && !params.empty();
        if (withParams)
            out << "Scenario # " << index << " rebuild parameters found: " << params << '\n';
        else
            out << "Scenario # " << index << " rebuild parameters NOT found\n";
        // A path of 130 characters arrives whole and is refused here, while one of exactly 100
        // passes. No scenario is open yet, so there is nothing to close.
        if (path.size() > kScenlistMaxPath || params.size() > kScenlistMaxPath) {
            out << "\nScenario # " << index << ": a path longer than " << kScenlistMaxPath << " characters is not used\n";
            out << "\nSCENARIO " << path << " COULD NOT BE LOADED!!\n\n";
            return;
        }
        const std::string native = plat::ToNativePath(path);
        if (path.empty() || !LoadScenarioFile(native)) {
            out << "\nSCENARIO " << path << " COULD NOT BE LOADED!!\n\n";
            // A failed load can leave a partly filled session behind, which must not reach the
            // next scenario.
            CloseScenario();
            return;
        }
        // BackUp has already reported the failure and closed the scenario, so only the log entry
        // remains to be written.
        if (!BackUp(native)) {
            out << "\nSCENARIO " << path << " COULD NOT BE BACKED UP!! Not rebuilt.\n\n";
            return;
        }
        out << "\nRebuilding scenario...\n\n";
        // Flushed before the long part, so that the log on disk already names this scenario while
        // the rebuild runs.
        out.flush();
        RebuildUnitsFromDatabase(true);
        // The parameter file is applied to the rebuilt units and before the save, so that the
        // saved scenario includes its settings.
        if (withParams) {
            const std::string nativeParams = plat::ToNativePath(params);
            ApplyRebuildEmconSettings(nativeParams);
            ApplyRebuildParentSettings(nativeParams);
            WriteRebuildNameReport();
        }
        // This writes over the scenario's own file, after which its earlier state is found only in
        // the backup. The result is kept because the session is closed before it is logged.
        const bool saved = SaveGame(native);
        CloseScenario();
        if (saved)
            out << "\nScenario # " << index << " is saved: " << path << "\n\n" << kStars << "\n\n";
        else
            out << "SCENARIO " << path << " COULD NOT BE SAVED!!\n";
        out.flush();
    };
    return work;
}

/// A battleset batch's work (rebuild, or the weapon edits written out), or nothing without one.
std::optional<BatchWork> BattlesetWork(const std::string& datasetPath, bool rebuild)
{
    auto scenarios = std::make_shared<std::vector<DatasetScenario>>();
    if (datasetPath.empty() || !BattlesetScenarios(datasetPath, *scenarios)) return std::nullopt;
    // Done only once the battleset has been read: with no choice made or an unreadable file, the
    // scenario that is open stays open.
    CloseScenario();
    BatchWork work;
    work.title = rebuild ? "Batch Rebuild" : "Batch Export Weapon Edits";
    // Untitled entries are listed as well, though their step returns at once, because the index of
    // a name must match the index in the scenario list.
    for (const DatasetScenario& s : *scenarios) work.names.push_back(s.title.empty() ? s.name : s.title);
    if (rebuild) {
        // The window scheme is switched off here, during preparation, and comes back only in the
        // work's end. Work returned from here therefore has to be run through to that end.
        const bool schemeWas = WindowSchemeEnabled();
        SetWindowSchemeEnabled(false);
        work.step = [scenarios](std::size_t i) {
            const DatasetScenario& s = (*scenarios)[i];
            if (s.title.empty()) return;
            // An entry refused by the battleset reader has no path, so the message falls back on
            // its name.
            if (s.path.empty() || !LoadScenarioFile(s.path)) {
                ReportNonfatalError("Unable to load " + (s.path.empty() ? s.name : s.path));
                CloseScenario();
                return;
            }
            OpenAfterActionLog();
            if (!BackUp(s.path)) return;
            const std::string sem = WeaponEditsPath(s.path);
            // Without a .sem the edits exist only in the units the rebuild replaces: written out first.
            if (!Exists(sem) && !EditsFiles().write(sem)) {
                ReportNonfatalError("Unable to save the weapon edits of " + s.path + ", rebuild aborted");
                CloseScenario();
                return;
            }
            RebuildUnitsFromDatabase(true);
            EditsFiles().apply(sem);
            // A failed save is reported and the batch goes on with the next scenario.
            if (!SaveGame(s.path)) ReportNonfatalError("Unable to save " + s.path);
            CloseScenario();
        };
        work.end = [schemeWas] { SetWindowSchemeEnabled(schemeWas); };
    } else {
        work.step = [scenarios](std::size_t i) {
            const DatasetScenario& s = (*scenarios)[i];
            if (s.title.empty()) return;
            if (s.path.empty() || !LoadScenarioFile(s.path)) {
                ReportNonfatalError("Unable to load " + (s.path.empty() ? s.name : s.path) + "\n");
                CloseScenario();
                return;
            }
            // The scenario itself is not saved on an export, which is why this step makes no
            // backup.
            EditsFiles().write(WeaponEditsPath(s.path));  // a failure is reported by the writer
            CloseScenario();
        };
    }
    return work;
}
}  // namespace

void RebuildScenariosFromScenlist()
{
    if (std::optional<BatchWork> work = ScenlistRebuild()) RunAtOnce(*work);
}

void StartScenlistRebuild()
{
    if (std::optional<BatchWork> work = ScenlistRebuild()) RunInSteps(std::move(*work));
}

void RebuildDatasetScenarios(const std::string& datasetPath)
{
    if (std::optional<BatchWork> work = BattlesetWork(datasetPath, true)) RunAtOnce(*work);
}

void ExportDatasetWeaponEdits(const std::string& datasetPath)
{
    if (std::optional<BatchWork> work = BattlesetWork(datasetPath, false)) RunAtOnce(*work);
}

void RebuildDatasetScenarios(DialogSpec& spec)
{
    // Without a selected member the path is empty, BattlesetWork returns nothing and no batch
    // starts.
    if (std::optional<BatchWork> work = BattlesetWork(ChosenBattleset(spec), true)) RunInSteps(std::move(*work));
}
void ExportDatasetWeaponEdits(DialogSpec& spec)
{
    if (std::optional<BatchWork> work = BattlesetWork(ChosenBattleset(spec), false)) RunInSteps(std::move(*work));
}

// The second test covers a batch that runs without a window. It is also true while a main-loop
// step from elsewhere is waiting.
bool BatchRunning() { return g_progress != nullptr || MainLoopStepWaiting(); }

std::unique_ptr<DialogSpec> BattlesetChoice(bool rebuild)
{
    const std::vector<std::string> files = DatasetFiles(Game().scenarioDir);
    if (files.empty()) return nullptr;
    // The DialogSpec argument selects the overloads that run in steps, not those taking a path,
    // which block until the whole batch is done.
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
    // For a battleset the question comes before the choice list, yet the scenario closes only when
    // the work is prepared, so leaving the list without OK keeps it open. True means that the id
    // was recognised, not that a batch ran.
    switch (command) {
    case kCommandRebuildFromScenlist: AskThen(StartScenlistRebuild); return true;
    case kCommandRebuildFromBattleset: AskThen(ChooseBattlesetToRebuild); return true;
    case kCommandExportWeaponEditsFromBattleset: AskThen(ChooseBattlesetToExportWeaponEdits); return true;
    default: return false;
    }
}
