// Formation windows travel with saved games: until the map window exists they stay records, restored
// with fresh ids and written again by the next save; they close with the session.
#include <gtest/gtest.h>

#include "Arena/SaveGame.h"
#include "gameui/FormWindowState.h"
#include "support/ScenarioFixtureTest.h"

namespace {
class FormWindowGameFileTest : public ScenarioFileTest {
protected:
    void TearDown() override
    {
        CloseFormWindows();
        ResetFormWindowIds();
        ScenarioFileTest::TearDown();
    }
};
}  // namespace

TEST_F(FormWindowGameFileTest, ASavedGameReopensItsFormationWindows)
{
    ASSERT_TRUE(LoadScenarioFile(scenario));
    EXPECT_TRUE(OpenFormWindows().empty());
    for (int i = 0; i < 4; ++i) TakeFormWindowId();
    FormWindowState form(3, 0x1000, 0x5);
    EXPECT_EQ(form.windowId, 30004);
    form.window = {0, 22, 320, 240};
    form.rangeRings = {40960, 0, 0, 0};
    form.currentAxis = 2;
    form.title = "Escort";
    OpenFormWindows().push_back(form);
    ASSERT_TRUE(SaveGame(dir.Dir() + "F.SAV"));

    ASSERT_TRUE(LoadScenarioFile(dir.Dir() + "F.SAV")) << (errors.empty() ? "" : errors.back());
    ASSERT_EQ(OpenFormWindows().size(), 1u);
    const FormWindowState& back = OpenFormWindows()[0];
    EXPECT_EQ(back.windowId, 30000);
    EXPECT_GE(NextFormWindowId(), 30005);
    EXPECT_EQ(back.groupId, 3);
    EXPECT_EQ(back.windowFlags, 0x1000u);
    EXPECT_EQ(back.window, form.window);
    EXPECT_EQ(back.rangeRings, form.rangeRings);
    EXPECT_EQ(back.currentAxis, 2);
    EXPECT_EQ(back.title, "Escort");

    CloseCurrentSession();
    EXPECT_TRUE(OpenFormWindows().empty());
}
