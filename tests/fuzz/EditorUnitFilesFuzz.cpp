// The scenario editor's unit files over fuzzed text: the input is applied to the fixture scenario with
// its forces both as a ".sem" weapon-edits file and as a rebuild parameter file (emitters, parents).
// No count may end above its entry's maximum (or above what it held when it already was).
#include <filesystem>
#include <map>
#include <utility>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/GameFile.h"
#include "Arena/RepeatableRun.h"
#include "Arena/Session.h"
#include "FuzzTarget.h"
#include "common/DiagnosticHandlers.h"
#include "editor/scenario/UnitRebuild.h"
#include "editor/scenario/UnitWeaponEdits.h"
#include "common/GameErrors.h"
#include "support/AnnexTestData.h"
#include "support/ScenarioFixture.h"
#include "support/TestUnit.h"

namespace {
using Limits = std::map<std::pair<const void*, std::size_t>, std::uint16_t>;

void ForEachRecord(Arena& world, const std::function<void(const Mount&, std::size_t, const WeaponRec&)>& fn)
{
    for (Unit* u = world.Units().First(); u; u = IDListOfFileMgr<Unit>::Next(u))
        for (IDListOfFileMgr<Mount>* list : {&u->mounts, &u->magazines})
            for (Mount* m = list->First(); m; m = IDListOf<Mount>::Next(m))
                for (std::size_t i = 0; i < m->weapons.size(); ++i) fn(*m, i, m->weapons[i]);
}

/// The fixture scenario loaded once; its counts' limits taken at the load.
Limits& LoadedScenario()
{
    static Limits limits = [] {
        SetErrorHandler([](const std::string&) {});
        SetGameMessageListener([](const std::string&) {});
        annexdata::FillFixtureAnnexes();
        annexdata::AddSampleFixtureRecords();
        testunit::RegisterTestUnits();
        RegisterVesselClasses();
        SetRepeatableRun(true);
        ScenarioFixtureOptions options;
        options.name = "Forces";
        options.withForces = true;
        const std::string path = WriteFixtureScenario(FuzzFolder() + "/", options);
        Limits l;
        if (path.empty() || !LoadScenarioFile(path)) return l;
        std::filesystem::current_path(FuzzFolder());  // rebuilder_log.txt lands there
        ForEachRecord(*CurrentWorld(), [&l](const Mount& m, std::size_t i, const WeaponRec& w) {
            l[{&m, i}] = std::max(w.maxCount, w.count);
        });
        return l;
    }();
    return limits;
}
}  // namespace

ORVANEL_FUZZ_TARGET(data, size)
{
    Limits& limits = LoadedScenario();
    if (!CurrentWorld()) return 0;
    const std::string path = FuzzWriteFile("input.txt", FuzzBytes(data, size));
    ApplyUnitWeaponEdits(path);
    ApplyRebuildEmconSettings(path);
    ApplyRebuildParentSettings(path);
    ForEachRecord(*CurrentWorld(), [&limits](const Mount& m, std::size_t i, const WeaponRec& w) {
        auto it = limits.find({&m, i});
        FuzzCheck(it == limits.end() || w.count <= it->second, "a count above its entry's maximum");
    });
    std::filesystem::remove(kRebuildLogName);
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    return {
        {"sem", "\n[UNIT3]\nMount1Instance1Weapon1Count\t5\nMount1Instance1Weapon1Count\t70000\n"
                "Magazine1Instance1Weapon1Count\t9999\nLoadout2Weapon4Count\t-1\n\n[UNIT4]\nMount9Instance2Weapon3Count\t1\n"},
        {"parameters", "[RebuildUnits]\nTotalUnitNumber=3\nUnitNumber1=Alpha\nUnitNumber3=\n[Alpha_EMCON]\nRadar=on\n"
                       "Sonar=off\nECM=x\n[Alpha_Parent]\nParent=Bravo\n"},
        {"huge-count", "[RebuildUnits]\nTotalUnitNumber=2000000000\n"},
    };
}
