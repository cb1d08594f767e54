// Every label of the editors' windows can be read: each menu, pull-down, entry and select window and
// dialog of the database editor and the scenario editor, shown on the memory display at the editors'
// 1024 x 768 with the compiled resources and the sample database, draws every text inside its box; the
// kit's label check opens each pull-down, sub-menu and drop-down list on the way. The scenario editor's
// windows stand over the sample scenario, the carrier selected. Screens go to screens/labels/editor-*.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Arena/EditorBuild.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Map/Map_Window.h"
#include "annex/AnnexDatabaseLoad.h"
#include "editor/database/CountryWindows.h"
#include "editor/database/DatabasePassword.h"
#include "editor/database/EditorProgram.h"
#include "editor/database/EditorTools.h"
#include "editor/database/EditorWindows.h"
#include "editor/scenario/AddUnit.h"
#include "editor/scenario/AircraftEditing.h"
#include "editor/scenario/BatchRebuild.h"
#include "editor/scenario/EditorMapCommands.h"
#include "editor/scenario/Link16Setup.h"
#include "editor/scenario/ScenarioEditorProgram.h"
#include "editor/scenario/ScenarioMenu.h"
#include "editor/scenario/ScenarioSettings.h"
#include "editor/scenario/SonarConditionsDialog.h"
#include "editor/scenario/UnitMaintenance.h"
#include "editor/scenario/VictoryEditor.h"
#include "common/DialogSpec.h"
#include "gameui/DialogWindow.h"
#include "gameui/GameErrors.h"
#include "gameui/MenuBar.h"
#include "gameui/MessageWindow.h"
#include "gameui/ResetScenarioUI.h"
#include "gameui/SideSelection.h"
#include "support/EditorRules.h"
#include "support/LabelCheckWorld.h"
#include "uikit/UIMenu.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;

class EditorLabels : public LabelCheckWorld {
protected:
    EditorLabels() : LabelCheckWorld(kWidth, kHeight) {}
    void TearDown() override
    {
        while (CancelOpenDialog()) {}
        ResetScenarioUI();
        SetSelectedUnitId(0);
        LabelCheckWorld::TearDown();
        ResetEditorRules();
    }
    /// The menu bar with every pull-down and sub-menu opened, and the message log.
    void ExpectBarAndLogFit(const std::string& editor)
    {
        ExpectLabelsFit(Menu_Bar::Current(), editor + "-menu-bar");
        ExpectLabelsFit(FindWindowById(InterfaceWindowManager(), Message_Window::kId), editor + "-message-log");
        // Each pull-down once more as the user opens it, for the eye.
        Menu_Bar* bar = Menu_Bar::Current();
        for (UI_WINDOW_OBJECT* o = bar->PullDowns()->First(); o; o = UIW_WINDOW::Next(o)) {
            auto* item = dynamic_cast<UIW_PULL_DOWN_ITEM*>(o);
            if (!item || !item->menu.First()) continue;
            item->menu.Open(item, item->screenRegion.left, item->screenRegion.bottom + 1);
            std::string name = item->GetText() ? item->GetText() : "";
            name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return c == '&' || c == '~'; }), name.end());
            SaveScreen("labels/" + editor + "-pull-down-" + name);
            InterfaceWindowManager()->RemoveWindow(&item->menu);
        }
    }
};

class DatabaseEditorLabels : public EditorLabels {
protected:
    void SelectProgram() override { SelectDatabaseEditorBuild(); }
    /// The id of the first record the code's select window offers (after " Add New Entry").
    static std::uint16_t FirstRecord(int editCode)
    {
        DBAnnexElementSelectWindow* select = OpenAnnexSelectWindow(editCode);
        if (!select) return 0;
        const DialogList& list = select->Spec().lists.at(0);
        const std::uint16_t id = list.size() > 1 ? static_cast<std::uint16_t>(list[1].id) : 0;
        Close(select);
        return id;
    }
};

class ScenarioEditorLabels : public EditorLabels {
protected:
    void SelectProgram() override { SelectScenarioEditorBuild(); }
    /// The sample loaded as the editor loads it, its windows open and the carrier selected.
    void OpenSample()
    {
        Game().scenarioDir = folder.Dir();
        LoadSample();
        if (HasFatalFailure()) return;
        SetShowAllView(true);
        OpenGameWindows();
        SetSelectedUnitId(sample::kCarrier);
        Settle();
        ASSERT_TRUE(IsWindowOpen(Map_Window::kMainMapId));
    }
};

const std::vector<int> kEditCodes{kEditSensor, kEditComm,        kEditPropulsion, kEditWeapon,      kEditWarhead, kEditWeaponRec,
                                  kEditMount,  kEditFuel,        kEditPlane,      kEditSub,         kEditAirFacility, kEditShip,
                                  kEditFacility, kEditInstallation, kEditLoadout, kEditMagazine};

}  // namespace

TEST_F(DatabaseEditorLabels, MenuBarPullDownsAndMessageLog) { ExpectBarAndLogFit("editor-database"); }

TEST_F(DatabaseEditorLabels, SelectWindowsOfEveryCommand)
{
    std::vector<Opened> windows;
    for (int code = 1401; code <= 11003; ++code)
        if (!SelectWindowTitle(code).empty())
            windows.push_back({"editor-select-" + std::to_string(code), [code] { OpenAnnexSelectWindow(code); }});
    ASSERT_GT(windows.size(), 50u);
    CheckEach(windows);
}

TEST_F(DatabaseEditorLabels, EntryWindowsOfASampleRecordAndANewOne)
{
    std::vector<Opened> windows;
    for (int code : kEditCodes) {
        const std::uint16_t id = FirstRecord(code);
        const std::string name = EditCodeTypeName(code);
        // The window is made, not shown: the select window's Ok shows it.
        if (id) windows.push_back({"editor-entry-" + name, [code, id] { CheckedWindow() = OpenEntryWindow(code, id); }});
        windows.push_back({"editor-entry-new-" + name, [code] { CheckedWindow() = OpenEntryWindow(code, 0); }});
    }
    CheckEach(windows);
}

TEST_F(DatabaseEditorLabels, CountriesMakeAnnexesAndPassPhrases)
{
    CheckEach({
        {"editor-add-country", [] { InterfaceWindowManager()->AddWindow(new AddCountryWindow); }},
        {"editor-make-annexes", [] { OpenMakeAnnexesWindow(); }},
        {"editor-unlock-pass-phrase", [] { OpenPassPhraseDialog(NameEntryMode::UnlockPassPhrase); }},
        {"editor-new-pass-phrase", [] { OpenPassPhraseDialog(NameEntryMode::NewPassPhrase); }},
    });
    DBAnnexElementSelectWindow* countries = OpenCountrySelectWindow();
    ASSERT_NE(countries, nullptr);
    const DialogList list = countries->Spec().lists.at(0);
    Close(countries);
    ASSERT_FALSE(list.empty());
    const auto country = static_cast<std::uint16_t>(list.front().id);
    CheckEach({{"editor-country", [country] { EditCountry(country); }}});
}

TEST_F(ScenarioEditorLabels, MenuBarPullDownsAndMessageLog)
{
    ExpectBarAndLogFit("editor-scenario-empty");
    OpenSample();
    if (HasFatalFailure()) return;
    ExpectBarAndLogFit("editor-scenario");
}

TEST_F(ScenarioEditorLabels, ScenarioDialogs)
{
    // The creator's form, asked for with no scenario open.
    CheckEach({{"editor-scenario-creator", [] { OpenScenarioCreator(); }}});
    OpenSample();
    if (HasFatalFailure()) return;
    CheckEach({
        {"editor-scenario-duration", [] { MakeDurationDialog(); }},
        {"editor-start-date", [] { ShowResetStartDateDialog(); }},
        {"editor-sonar-conditions", [] { OpenSonarConditionsDialog(); }},
        {"editor-staff-note", [] { MakeNewStaffNote(); }},
        {"editor-export-text-data", [] { OpenExportTextDataRequester(); }},
        {"editor-save-as", [] { EditorSaveAs(); }},
        {"editor-edit-sides", [] { OpenSidesEditor(); }},
        {"editor-victory-conditions", [] { OpenVictoryConditionsEditor(); }},
        {"editor-link-16", [] { OpenLink16SettingsDlg(); }},
        {"editor-edit-aircraft", [] { EditUnitAircraft(sample::kCarrier); }},
        {"editor-set-side", [] { SetUnitSide(sample::kCarrier); }},
        {"editor-batch-question", [] { RunBatchCommand(kCommandRebuildFromBattleset); }},
    });
}

TEST_F(ScenarioEditorLabels, PlacingAUnit)
{
    OpenSample();
    if (HasFatalFailure()) return;
    const Unit* carrier = FindUnit(sample::kCarrier);
    ASSERT_NE(carrier, nullptr);
    const LatLonPoint sea = carrier->location;
    CheckEach({
        {"editor-unit-type", [sea] { PlaceUnitAtPosition(sea.latitude, sea.longitude); }},
        {"editor-ship-class", [sea] { StartAddUnit(sample::kBlue, 'S', sea); }},
        {"editor-aircraft-class", [sea] { StartAddUnit(sample::kBlue, 'P', sea); }},
    });
}
