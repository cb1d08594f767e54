// The database editor's pull-downs on the menu bar: the items' ids, the dispatcher and the lock item.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "editor/EntryWindowFixture.h"
#include "editor/WorkingFolder.h"
#include "editor/database/DatabasePassword.h"
#include "editor/database/EditorTools.h"
#include "editor/database/EditorWindows.h"
#include "gameui/FrontEnd.h"
#include "common/GameErrors.h"
#include "gameui/MenuBar.h"
#include "uikit/UIMenu.h"

namespace {

// Fixture that rebuilds the interface around the database pull-downs, so a test can read the live
// bar and collect the game messages in `messages`. It replaces the interface that stood after the
// base set-up.
class DatabaseMenu : public EntryWindows {
protected:
    void SetUp() override
    {
        EntryWindows::SetUp();
        annexdata::FillFixtureAnnexes();
        DestroyInterface();
        // The builder is registered between destroying the old interface and creating the new one;
        // registered later, it would miss the bar that is fetched below.
        Menu_Bar::UseEditorPullDowns(BuildDatabaseMenu);
        InterfaceSettings settings;
        settings.width = 1024;
        settings.height = 768;
        ASSERT_TRUE(CreateDisplayAndDevices(library, input, settings).displayReady);
        bar = Menu_Bar::Current();
        ASSERT_NE(bar, nullptr);
        SetGameMessageListener([this](const std::string& t) { messages.push_back(t); });
    }
    void TearDown() override
    {
        // The listener captures this fixture, so it goes first, before the base tear-down can post
        // into an object on its way out.
        SetGameMessageListener(nullptr);
        EntryWindows::TearDown();
        Menu_Bar::UseEditorPullDowns(nullptr);
    }
    UIW_PULL_DOWN_ITEM* PullDown(const std::string& title) const
    {
        // The title is compared with its ampersand, as in "&Database". Entries of another type
        // fail the cast and are skipped, and an unknown title gives null.
        for (UI_WINDOW_OBJECT* o = bar->PullDowns()->First(); o; o = UIW_WINDOW::Next(o))
            if (auto* p = dynamic_cast<UIW_PULL_DOWN_ITEM*>(o); p && title == p->GetText()) return p;
        return nullptr;
    }
    // Every command item under a pull-down, sub-menus walked.
    static void Commands(UIW_POP_UP_MENU& menu, std::vector<UIW_POP_UP_ITEM*>& out)
    {
        for (UI_WINDOW_OBJECT* o = menu.First(); o; o = UIW_WINDOW::Next(o))
            if (auto* item = dynamic_cast<UIW_POP_UP_ITEM*>(o)) {
                // An item with a sub-menu is replaced by that sub-menu's commands at the same
                // place and is not listed itself, so `out` keeps the order of the menu. Results
                // are appended; the caller passes an empty vector.
                if (item->menu.First()) Commands(item->menu, out);
                else out.push_back(item);
            }
    }
    // Counts the windows directly under the manager by walking its list. Comparing two counts
    // shows whether a command opened or closed something.
    static std::size_t WindowCount()
    {
        std::size_t n = 0;
        for (UI_WINDOW_OBJECT* o = InterfaceWindowManager()->First(); o; o = UIW_WINDOW::Next(o)) ++n;
        return n;
    }
    Menu_Bar* bar = nullptr;
    std::vector<std::string> messages;
};

TEST_F(DatabaseMenu, PullDownsHoldEveryCommandAndTheStateItemComesLast)
{
    UIW_PULL_DOWN_ITEM* database = PullDown("&Database");
    UIW_PULL_DOWN_ITEM* countries = PullDown("&Countries");
    ASSERT_TRUE(database && countries);
    std::vector<UIW_POP_UP_ITEM*> items;
    Commands(database->menu, items);
    std::vector<int> ids;
    for (UIW_POP_UP_ITEM* i : items) ids.push_back(i->value);
    // The comparison covers order as well as content, so adding, removing or moving a menu item
    // means changing this list too.
    const std::vector<int> expected{
        10012, 10003, 10014, 10009, 10015, 10031, 10008, 10033, 10010, 10004, 10002, 10013, 10011, 10006, 10005, 10007,
        10076, 10075, 10079, 10080, 10082, 10081, 10077, 10074, 10078,
        10047, 10043, 10035, 10046, 10044, 10038,
        10065, 10061, 10053, 10064, 10062, 10056,
        10027, 10018, 10029, 10024, 10030, 10032, 10023, 10034, 10025, 10019, 10017, 10028, 10026, 10021, 10020, 10022,
        1068, 10083, 10084, 10085, 10087, 1071, 1072, 1073, 10086, 10069, 10051, 10052, 10073, 10070,
        1070, 10071, 10072};
    EXPECT_EQ(ids, expected);
    std::vector<UIW_POP_UP_ITEM*> countryItems;
    Commands(countries->menu, countryItems);
    ids.clear();
    for (UIW_POP_UP_ITEM* i : countryItems) ids.push_back(i->value);
    EXPECT_EQ(ids, (std::vector<int>{11001, 11002, 11003, 11004}));
    // Every item runs through the one dispatcher, and only on a selection.
    items.insert(items.end(), countryItems.begin(), countryItems.end());
    for (UIW_POP_UP_ITEM* i : items) {
        EXPECT_EQ(i->callback, &DatabaseMenuCommand) << i->value;
        // The third argument is 0 and not 1002, the code the next test uses for a selection, so
        // the dispatcher has to return 0 for each item.
        UI_EVENT e(UIEventCode::Select);
        EXPECT_EQ(i->callback(i, e, 0), 0) << i->value;
    }
    // The state item is the bar's last entry, showing the flag the load set.
    UI_WINDOW_OBJECT* last = nullptr;
    for (UI_WINDOW_OBJECT* o = bar->PullDowns()->First(); o; o = UIW_WINDOW::Next(o)) last = o;
    EXPECT_EQ(last, bar->DatabaseStateItem());
    ASSERT_NE(bar->DatabaseStateItem(), nullptr);
    EXPECT_STREQ(bar->DatabaseStateItem()->GetText(), DatabaseStateText(MenuBarDatabaseLocked()));
    // False, true, false takes the text through both changes, so an item that could only go to
    // locked would fail on the third round.
    for (bool locked : {false, true, false}) {
        SetMenuBarDatabaseState(locked);
        EXPECT_STREQ(bar->DatabaseStateItem()->GetText(), locked ? "Database *LOCKED*" : "Database Unlocked");
    }
}

TEST_F(DatabaseMenu, DispatcherRunsTheCommandsOfItsTableAndNothingElse)
{
    ExportWorkingFolder here("db-menu");
    ASSERT_TRUE(here.Entered());
    // Calls the dispatcher with a throwaway item that carries nothing but the id, which allows ids
    // that no menu holds. The default code 1002 stands for a selection.
    auto run = [](int value, int code = 1002) {
        UIW_POP_UP_ITEM item("x", 0, BTF_NO_TOGGLE, DatabaseMenuCommand, value);
        UI_EVENT e(UIEventCode::Select);
        return DatabaseMenuCommand(&item, e, code);
    };
    // Ids without an action: 1002 and nothing done.
    const std::size_t windows = WindowCount();
    // None of these ids is in the menu list of the test above. The window count is checked after
    // each one, so a failure names the id that did something.
    for (int id : {1069, 10016, 10036, 10045, 10054, 10068, 0, 99999}) {
        EXPECT_EQ(run(id), 1002) << id;
        EXPECT_EQ(WindowCount(), windows) << id;
    }
    EXPECT_TRUE(messages.empty());
    // 10013 is a real menu command, yet with code 1001 it returns 0 and opens no window.
    EXPECT_EQ(run(10013, 1001), 0);
    EXPECT_EQ(WindowCount(), windows);
    // A select window per edit and delete command, titled for the command.
    EXPECT_EQ(run(10012), 1002);
    ASSERT_NE(Open<DBAnnexElementSelectWindow>(), nullptr);
    EXPECT_EQ(Open<DBAnnexElementSelectWindow>()->Caption(), "Air Facility Select");
    // Verify without a signature written fails and says so; the checks and cross references write
    // their files into the working folder.
    messages.clear();
    EXPECT_EQ(run(kCommandVerifySignature), 1002);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Database Signature Verification Failed!");
    EXPECT_EQ(run(kCommandRebuildCrossReferences), 1002);
    EXPECT_TRUE(std::filesystem::exists(here.File("sensor.num")));
    messages.clear();
    EXPECT_EQ(run(kCommandSanityCheck), 1002);
    // Its findings reach the message log, their count last.
    ASSERT_FALSE(messages.empty());
    // A search backwards from position 0 can match only at the start, so this is a prefix test;
    // the count that follows the prefix is left open.
    EXPECT_EQ(messages.back().rfind("Sanity Check: ", 0), 0u) << messages.back();
    std::size_t reports = 0;
    // Each regular file adds 1. sensor.num is one of them, so a total above 1 needs at least one
    // more written file.
    for (const auto& e : std::filesystem::directory_iterator(here.Path())) reports += e.is_regular_file();
    EXPECT_GT(reports, 1u);
}

}  // namespace
