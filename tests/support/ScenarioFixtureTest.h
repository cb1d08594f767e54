#pragma once
// A test with the fixture scenario written into its own folder, the unit classes registered, the
// repeatable run on; the current session closed and the settings put back afterwards.
#include <string>

#include "Arena/GameFile.h"
#include "Arena/RepeatableRun.h"
#include "Arena/Session.h"
#include "support/ScenarioFixture.h"
#include "support/TempFolder.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

class ScenarioFileTest : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        RegisterUnits();
        SetRepeatableRun(true);
        scenario = WriteFixtureScenario(dir.Dir());
        ASSERT_FALSE(scenario.empty());
    }
    void TearDown() override
    {
        CloseCurrentSession();
        SetRepeatableRun(false);
        SetAutosaveEnabled(false);
        SelectGameFileVariant(GameGameFiles());
        testunit::UnregisterTestUnits();
        WorldFixture::TearDown();
    }
    /// The unit classes the fixture's units are read with (the test unit by default).
    virtual void RegisterUnits() { testunit::RegisterTestUnits(); }

    TempFolder dir{"scenariofile"};
    std::string scenario;
};
