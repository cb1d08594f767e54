#pragma once
// Tests over the sample as the game loads it: the sample scenario written into the test's own folder,
// the sample database and every unit class and model installed as the game's start installs them; the
// tear-down closes the session and takes them out again.
#include <gtest/gtest.h>

#include <string>

#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Session.h"
#include "support/AnnexTestData.h"
#include "support/SampleWorld.h"
#include "support/TempFolder.h"
#include "support/WorldFixture.h"

class SampleFixture : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        std::string error;
        path = sample::WriteSampleScenario(dir.Dir(), sample::DefaultMapDataFolder(), error);
        ASSERT_FALSE(path.empty()) << error;
        annexdata::FillFixtureAnnexes();
        annexdata::AddSampleFixtureRecords();
        RegisterVesselClasses();
        InstallAircraftAndWeaponModels();
    }
    void TearDown() override
    {
        CloseCurrentSession();
        for (const char letter : {'S', 'U', 'P', 'W'}) RegisterUnitClass(letter, {});
        annexdata::ResetAnnexes();
        WorldFixture::TearDown();
    }
    TempFolder dir{"sample"};
    std::string path;
};
