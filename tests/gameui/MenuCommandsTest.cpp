// The menu bar's commands on the sample, Blue chosen, its main map open, on the memory display: the
// mouseover readout's item and key, the selected unit made the side's current one, the waypoint window
// of the path point being edited, the reference point commands arming the map's click, the palette
// file requesters, keypad 7 on the map naming the selected group, and the word a save gives.
#include <gtest/gtest.h>

#include "Arena/Arena.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Session.h"
#include "Map/MapKeyCommand.h"
#include "Map/Map_Window.h"
#include "gameui/DialogWindow.h"
#include "gameui/FileRequester.h"
#include "gameui/FrontEnd.h"
#include "gameui/GameErrors.h"
#include "gameui/Game2UIQueries.h"
#include "gameui/GameWindows.h"
#include "gameui/MenuBar.h"
#include "navigation/PathOrders.h"
#include "gameui/ResetScenarioUI.h"
#include "gameui/SideSelection.h"
#include "gameui/SidesWindow.h"
#include "gameui/UserEventQueue.h"
#include "gameui/WaypointEditWindow.h"
#include "scenario/Side.h"
#include "support/LabelCheckWorld.h"
#include "uikit/UIMenu.h"

namespace {
class MenuCommands : public LabelCheckWorld {
protected:
    void SetUp() override
    {
        LabelCheckWorld::SetUp();
        if (HasFatalFailure()) return;
        StartSampleAsBlue();
        if (HasFatalFailure()) return;
        map = dynamic_cast<Map_Window*>(FindWindowById(InterfaceWindowManager(), 10));
        ASSERT_NE(map, nullptr);
        SetGameMessageListener([this](const std::string& t) { messages.push_back(t); });
    }
    void TearDown() override
    {
        SetGameMessageListener(nullptr);
        SetMouseoverMode(1);
        MapClickMode() = 0;
        ResetScenarioUI();
        LabelCheckWorld::TearDown();
    }
    /// The item of the bar's pull-downs whose label, hot-key marker taken out, begins with `text`.
    static UIW_POP_UP_ITEM* Item(const std::string& text)
    {
        for (UI_WINDOW_OBJECT* p = Menu_Bar::Current()->PullDowns()->First(); p; p = UIW_WINDOW::Next(p))
            if (auto* pullDown = dynamic_cast<UIW_PULL_DOWN_ITEM*>(p))
                for (UI_WINDOW_OBJECT* o = pullDown->menu.First(); o; o = UIW_WINDOW::Next(o))
                    if (auto* item = dynamic_cast<UIW_POP_UP_ITEM*>(o); item && item->GetText(true).rfind(text, 0) == 0) return item;
        return nullptr;
    }
    static void Choose(UIW_POP_UP_ITEM* item)
    {
        ASSERT_NE(item, nullptr);
        UI_EVENT select(UIEventCode::Select);
        item->callback(item, select, 1002);
    }
    static UI_EVENT Key(int raw, int character = 0)
    {
        UI_EVENT e(UIEventCode::Keyboard, raw);
        e.key = {0, character};
        return e;
    }
    static UIW_WINDOW* Front() { return InterfaceWindowManager()->Front(); }

    Map_Window* map = nullptr;
    std::vector<std::string> messages;
};
}  // namespace

TEST_F(MenuCommands, MouseoverDisplayItemAndKeyToggleTheReadout)
{
    UIW_POP_UP_ITEM* item = Item("Mouseover Display");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetText(true), "Mouseover Display [OFF]");
    Choose(item);
    EXPECT_EQ(MouseoverMode(), 2u);
    EXPECT_EQ(item->GetText(true), "Mouseover Display [Lat/Lon]");
    EXPECT_EQ(messages.back(), "Mouseover Text Displaying Lat/Lon");
    UI_EVENT n = Key(0x3174, 'n');
    Menu_Bar::Current()->HandleEvent(n);
    EXPECT_EQ(MouseoverMode(), 1u);
    EXPECT_EQ(item->GetText(true), "Mouseover Display [OFF]");
    EXPECT_EQ(messages.back(), "Mouseover Text Disabled");
}

TEST_F(MenuCommands, MakeSelectedCurrentAndEditWaypoint)
{
    Side* blue = CurrentWorld()->Sides().Find(sample::kBlue);
    ASSERT_NE(blue, nullptr);
    // Red's boat: not of the player's network (the side choice offers every Blue unit to it, the picket too).
    SetSelectedUnitId(sample::kSubmarine);
    const std::uint16_t before = blue->operations.CurrentUnit();
    Menu_Bar::RunCommand(1022);
    EXPECT_EQ(blue->operations.CurrentUnit(), before);
    // A unit of the player's network on a mission, not the current one yet.
    std::uint16_t other = 0;
    for (Unit* u = CurrentWorld()->Units().First(); u && !other; u = IDListOf<Unit>::Next(u))
        if (u->sideId == sample::kBlue && u->GetId() != before && IsInPlayerNetwork(u->GetId()) && blue->operations.MissionOf(u->GetId()))
            other = u->GetId();
    ASSERT_NE(other, 0);
    SetSelectedUnitId(other);
    Menu_Bar::RunCommand(1022);
    EXPECT_EQ(blue->operations.CurrentUnit(), other);

    // Edit Waypoint: only with a path point of the selected unit being edited.
    SetSelectedUnitId(sample::kSurfaceGroup);
    Menu_Bar::RunCommand(1031);
    EXPECT_EQ(ActiveWaypointEditWindow(), nullptr);
    PathPoint* copy = GetUnitPathCopy(*FindUnit(sample::kSurfaceGroup));
    ASSERT_NE(copy, nullptr) << "the group has its path east";
    SetEditedPath(copy, copy);
    Menu_Bar::RunCommand(1031);
    ASSERT_NE(ActiveWaypointEditWindow(), nullptr);
    ExpectLabelsFit(ActiveWaypointEditWindow(), "waypoint orders");
}

TEST_F(MenuCommands, ReferencePointCommandsArmTheMapsClick)
{
    Menu_Bar::RunCommand(1037);
    EXPECT_EQ(MapClickMode(), 19);
    EXPECT_EQ(messages.back(), "Now click on spot to place this object.");
    MapClickMode() = 0;
    SetSelectedRefPointId(0);
    Menu_Bar::RunCommand(1038);
    EXPECT_EQ(MapClickMode(), 0) << "moving needs a chosen reference point";
    const ReferencePoint* first = CurrentWorld()->Sides().Find(sample::kBlue)->referencePoints.First();
    ASSERT_NE(first, nullptr);
    SetSelectedRefPointId(first->GetId());
    Menu_Bar::RunCommand(1038);
    EXPECT_EQ(MapClickMode(), 21);
    Menu_Bar::RunCommand(1039);
    EXPECT_EQ(MapClickMode(), 20);
}

TEST_F(MenuCommands, PaletteCommandsOpenTheirRequesters)
{
    Menu_Bar::RunCommand(10);
    auto* save = dynamic_cast<File_Requester*>(Front());
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->Mode(), kRequestSavePalette);
    Close(save);
    Menu_Bar::RunCommand(1008);
    auto* load = dynamic_cast<File_Requester*>(Front());
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->Mode(), kRequestLoadPalette);
}

TEST_F(MenuCommands, KeypadSevenOnTheMapNamesTheSelectedGroup)
{
    SetSelectedUnitId(sample::kSurfaceGroup);
    UI_EVENT seven = Key(0x4700);
    map->HandleEvent(seven);
    auto* dialog = dynamic_cast<Dialog_Window*>(Front());
    ASSERT_NE(dialog, nullptr) << "the name entry opens";
    ExpectLabelsFit(dialog, "rename group");
}

// File > Save writes the game beside its scenario as .SAV, Save As under the name chosen in its
// requester; each tells the player so in the message log.
TEST_F(MenuCommands, SaveAndSaveAsSayTheGameWasSaved)
{
    const std::filesystem::path scenario = CurrentSession()->filePath;
    const std::filesystem::path saved = std::filesystem::path(scenario).replace_extension(".SAV");
    std::filesystem::remove(saved);
    Choose(Item("Save Game"));
    EXPECT_TRUE(std::filesystem::exists(saved)) << saved;
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "Game saved as " + saved.filename().string());
    const std::filesystem::path chosen = scenario.parent_path() / "Chosen.SAV";
    EXPECT_TRUE(SaveGameFromRequester(chosen.string()));
    EXPECT_TRUE(std::filesystem::exists(chosen)) << chosen;
    EXPECT_EQ(messages.back(), "Game saved as Chosen.SAV");
}
