// The battleset rebuild end to end: the sample battle set's two scenarios (the sample and the victory
// scenario) with a weapon edit, the program folder's database changed and saved (every ship class loses
// its last sensor), the batch run as the scenario editor runs it; then the game program runs each
// rebuilt scenario in auto-run under a private Xvfb to its end. The rebuilt units carry the changed
// equipment and the edited count, each backup the old equipment.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/FuelStorage.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/GameFile.h"
#include "Arena/GameSettings.h"
#include "Arena/SaveGame.h"
#include "Arena/ScenarioHeader.h"
#include "Arena/Session.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexSettings.h"
#include "editor/database/DatabaseEditLock.h"
#include "editor/database/SaveAnnexes.h"
#include "editor/scenario/BatchRebuild.h"
#include "common/GameErrors.h"
#include "programs/ProgramRun.h"
#include "support/AnnexTestData.h"
#include "support/ProgramTestData.h"
#include "support/SampleWorld.h"
#include "support/TempFolder.h"
#include "support/WorldFixture.h"
#include "uikit/XvfbServer.h"

namespace {

using Sensors = std::map<std::uint16_t, std::size_t>;

class BatchRebuildRun : public WorldFixture {
protected:
    void TearDown() override
    {
        CloseCurrentSession();
        SetGameMessageListener(nullptr);
        FuelStorage::SetEditorBuild(false);
        ScenarioHeader::SetEditorRules(false);
        SelectGameFileVariant(GameGameFiles());
        SetAnnexDir(annexBefore);
        Game().scenarioDir = scenarioBefore;
        RegisterUnitClass('S', {});
        RegisterUnitClass('U', {});
        RegisterUnitClass('P', {});
        RegisterUnitClass('W', {});
        annexdata::ResetAnnexes();
        WorldFixture::TearDown();
    }
    // Each ship unit's sensor count in a scenario file.
    Sensors ShipSensors(const std::string& path)
    {
        Sensors out;
        if (!LoadScenarioFile(path)) {
            ADD_FAILURE() << path << ": " << (errors.empty() ? "" : errors.back());
            return out;
        }
        for (Unit* u = CurrentWorld()->Units().First(); u; u = IDListOfFileMgr<Unit>::Next(u))
            if (dynamic_cast<Ship*>(u)) out[u->GetId()] = u->sensors.Count();
        CloseCurrentSession();
        return out;
    }
    TempFolder folder{"batchrun"};
    std::string annexBefore = AnnexDir(), scenarioBefore = Game().scenarioDir;
};

TEST_F(BatchRebuildRun, RebuiltScenariosCarryTheChangedDatabaseAndRunToTheirEnd)
{
    ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir()));
    const std::string scenarios = folder.Dir() + "SCENARIO/";
    std::string error;
    annexdata::FillFixtureAnnexes();
    annexdata::AddSampleFixtureRecords();
    const std::string sampleScn = sample::WriteSampleScenario(scenarios, sample::DefaultMapDataFolder(), error);
    ASSERT_FALSE(sampleScn.empty()) << error;
    const std::string victoryScn = sample::WriteVictoryScenario(scenarios, sample::DefaultMapDataFolder(), error);
    ASSERT_FALSE(victoryScn.empty()) << error;
    ASSERT_TRUE(sample::WriteSampleBattleSet(scenarios));

    // The scenario editor's start: the database of the folder, every unit class, its saves.
    SetGameMessageListener([](const std::string&) {});
    annexdata::FillFixtureAnnexes();
    annexdata::AddSampleFixtureRecords();
    RegisterVesselClasses();
    InstallAircraftAndWeaponModels();
    SelectGameFileVariant(EditorGameFiles());
    FuelStorage::SetEditorBuild(true);
    ScenarioHeader::SetEditorRules(true);  // the editors load a scenario of another database to rebuild it
    SetAnnexDir(folder.Dir() + "ANNEX/");
    Game().scenarioDir = scenarios;

    // A weapon edit in the sample: the carrier's first launcher holds one round.
    ASSERT_TRUE(LoadScenarioFile(sampleScn));
    Unit* carrier = FindUnit(sample::kCarrier);
    ASSERT_NE(carrier, nullptr);
    ASSERT_NE(carrier->mounts.First(), nullptr);
    ASSERT_GT(carrier->mounts.First()->weapons.front().count, 1);
    carrier->mounts.First()->weapons.front().count = 1;
    ASSERT_TRUE(SaveGame(sampleScn));
    CloseCurrentSession();
    const Sensors sampleBefore = ShipSensors(sampleScn), victoryBefore = ShipSensors(victoryScn);

    // The database changes and is saved: every ship class loses its last sensor.
    ShipAnnex->ForEach([](AnnexShip& s) {
        if (!s.sensors.empty()) s.sensors.pop_back();
    });
    ASSERT_EQ(ProgramDatabaseEditLock().Acquire(AnnexDir()), DatabaseEditLock::State::Held);
    ASSERT_TRUE(SaveAnnexesReport().saved);
    ProgramDatabaseEditLock().Release();

    RebuildDatasetScenarios(scenarios + "Sample.dsd");
    EXPECT_EQ(CurrentSession(), nullptr);
    for (const auto& [path, before] : {std::pair{sampleScn, sampleBefore}, std::pair{victoryScn, victoryBefore}}) {
        SCOPED_TRACE(path);
        const Sensors after = ShipSensors(path);
        ASSERT_EQ(after.size(), before.size());
        bool fewer = false;
        for (const auto& [id, n] : after) {
            EXPECT_LE(n, before.at(id)) << id;
            fewer = fewer || n < before.at(id);
        }
        EXPECT_TRUE(fewer);
        const std::string backup = path.substr(0, path.rfind('.')) + ".sbk";
        EXPECT_EQ(ShipSensors(backup), before);
    }
    ASSERT_TRUE(LoadScenarioFile(sampleScn));
    EXPECT_EQ(FindUnit(sample::kCarrier)->mounts.First()->weapons.front().count, 1);
    CloseCurrentSession();

    // The game on the saved database runs each rebuilt scenario to its end.
    XvfbServer server;
    for (const char* name : {"Sample.SCN", "Victory.SCN"}) {
        SCOPED_TRACE(name);
        const std::string out = folder.Dir() + "out/" + name + "/";
        ProgramRun game(folder.Dir(), {"-T", "-R", "-C1800", "-O" + out, name});
        EXPECT_EQ(game.Wait(std::chrono::seconds(300)), 0) << folder.Read("stderr.txt");
        const std::string stem = std::string(name).substr(0, std::string(name).find('.'));
        EXPECT_TRUE(std::filesystem::exists(out + stem + "001-Results.TXT")) << out;
    }
}

}  // namespace
