#pragma once
// Tests over the sample as the game loads it: the sample scenario written into the test's own folder,
// the sample database and every unit class and model installed as the game's start installs them; the
// tear-down closes the session and takes them out again. Fixtures with a base of their own (a program
// folder, a display) use the same steps through InstallSample and RemoveSample.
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

namespace sample {
/// The sample database and every unit class and model, installed as the game's start installs them.
inline void InstallSampleDatabase()
{
    annexdata::FillFixtureAnnexes();
    annexdata::AddSampleFixtureRecords();
    RegisterVesselClasses();
    InstallAircraftAndWeaponModels();
}

/// The sample scenario written into `dir` and the sample database installed: the scenario's path, or
/// empty with `error` saying why (nothing is installed then).
inline std::string InstallSample(const std::string& dir, std::string& error)
{
    std::string path = WriteSampleScenario(dir, DefaultMapDataFolder(), error);
    if (!path.empty()) InstallSampleDatabase();
    return path;
}

/// The session closed, the unit classes and the database taken out again.
inline void RemoveSample()
{
    CloseCurrentSession();
    for (const char letter : {'S', 'U', 'P', 'W'}) RegisterUnitClass(letter, {});
    annexdata::ResetAnnexes();
}
}  // namespace sample

class SampleFixture : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        std::string error;
        path = sample::InstallSample(dir.Dir(), error);
        ASSERT_FALSE(path.empty()) << error;
    }
    void TearDown() override
    {
        sample::RemoveSample();
        WorldFixture::TearDown();
    }
    TempFolder dir{"sample"};
    std::string path;
};
