#include "editor/scenario/ScenarioMenu.h"

#include <cstdint>
#include <string>

#include "editor/scenario/BatchRebuild.h"
#include "editor/scenario/ScenarioSettings.h"
#include "editor/scenario/Link16Setup.h"
#include "editor/scenario/SonarConditionsDialog.h"
#include "editor/scenario/VictoryEditor.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Session.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/MenuBar.h"
#include "gameui/SidesWindow.h"
#include "uikit/GlobalUILock.h"
#include "uikit/UIWindowManager.h"
#include "gameui/ResourceLoader.h"
#include "uikit/UIButton.h"
#include "uikit/UIMenu.h"

namespace {
constexpr std::uint32_t kMenuTitle = 0x7B003B, kNewScenarioText = 0x7B003C, kDurationText = 0x7B000C, kVictoryText = 0x7B000A, kSidesText = 0x7B003D;
constexpr int kCtrlF10 = 0x6700;

UIW_POP_UP_ITEM* Item(const std::string& text, int command)
{
    return new UIW_POP_UP_ITEM(text.c_str(), 0, BTF_NO_TOGGLE, &Menu_Bar::OnEditorCommand, command);
}
}  // namespace

SidesWindow* OpenSidesEditor()
{
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (!windows || !CurrentWorld()) return nullptr;
    ThreadSafe guard(GlobalUILock());
    auto* w = new SidesWindow(1);
    windows->AddWindow(w);
    w->numberId = SidesWindow::kId;  // the children's numbering counts on the window's id
    return w;
}

void RunScenarioEditorCommand(int command)
{
    if (RunBatchCommand(command)) return;
    switch (command) {
    case kCommandNewScenario: OpenScenarioCreator(); return;
    case kCommandScenarioDuration: MakeDurationDialog(); return;
    case kCommandExportTextData: OpenExportTextDataRequester(); return;
    case kCommandChangeStartDate: ShowResetStartDateDialog(); return;
    case kCommandSonarConditions: OpenSonarConditionsDialog(); return;
    case kCommandEditSides:
        if (IsMapLoaded()) OpenSidesEditor();
        return;
    case kCommandVictoryConditions:
        if (IsMapLoaded()) OpenVictoryConditionsEditor();
        return;
    case kCommandLink16Setup:
        if (IsMapLoaded()) OpenLink16SettingsDlg();
        return;
    default: return;
    }
}

bool ScenarioEditorKey(int code)
{
    if (code != kCtrlF10) return false;
    MakeNewStaffNote();
    return true;
}

int Menu_Bar::OnEditorCommand(UI_WINDOW_OBJECT* item, UI_EVENT&, int code)
{
    if (code != 1002) return 0;
    if (auto* button = dynamic_cast<UIW_BUTTON*>(item)) RunScenarioEditorCommand(button->value);
    return 1002;
}

void Menu_Bar::BuildScenarioMenu(UIW_PULL_DOWN_MENU& pullDowns)
{
    auto* scenario = new UIW_PULL_DOWN_ITEM(ResourceLoader::Load(kMenuTitle).c_str());
    scenario->menu.AddObject(Item(ResourceLoader::Load(kNewScenarioText), kCommandNewScenario));
    scenario->menu.AddObject(new UIW_POP_UP_ITEM);
    scenario->menu.AddObject(Item(ResourceLoader::Load(kDurationText), kCommandScenarioDuration));
    scenario->menu.AddObject(Item("&Export Text Data ", kCommandExportTextData));
    scenario->menu.AddObject(Item("&Change Start Date and Time ", kCommandChangeStartDate));
    scenario->menu.AddObject(Item("Edit Sona&r Conditions", kCommandSonarConditions));
    scenario->menu.AddObject(Item(ResourceLoader::Load(kSidesText), kCommandEditSides));
    scenario->menu.AddObject(Item(ResourceLoader::Load(kVictoryText), kCommandVictoryConditions));
    auto* rebuild = new UIW_POP_UP_ITEM("Batch Rebuild", 64);
    rebuild->menu.AddObject(Item("From Scenlist.ini", kCommandRebuildFromScenlist));
    rebuild->menu.AddObject(Item("From Battleset", kCommandRebuildFromBattleset));
    scenario->menu.AddObject(rebuild);
    auto* exportEdits = new UIW_POP_UP_ITEM("Batch Export Weapon Edits", 64);
    exportEdits->menu.AddObject(Item("From Battleset", kCommandExportWeaponEditsFromBattleset));
    scenario->menu.AddObject(exportEdits);
    pullDowns.AddObject(scenario);
}
