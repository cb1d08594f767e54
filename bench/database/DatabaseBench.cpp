// The model loaders' path: one query over a table, reading ids and class-id text row by row; and the
// cached class-factory lookup that creating one model per unit repeats.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/ClassManager.h"
#include "database/IDatabase.h"
#include "tests/database/SqliteFixture.h"
#include "tests/support/TempFolder.h"

namespace {

struct Fixture {
    TempFolder dir;
    SmartPointer<IDatabase> db;
    Fixture()
    {
        std::vector<std::string> sql = {"CREATE TABLE Models (Id INTEGER, Clsid TEXT, Range DOUBLE)", "BEGIN"};
        for (int i = 0; i < 1000; ++i)
            sql.push_back("INSERT INTO Models VALUES (" + std::to_string(i) +
                          ", '{307B6E01-EDF5-11DB-9EDF-001676B09DDB}', " + std::to_string(i * 0.5) + ")");
        sql.push_back("COMMIT");
        fixture::MakeDatabase(dir.File("bench.db"), sql);
        DatabaseSpecification spec;
        spec.SetName("Bench");
        spec.SetProvider("Data Source=" + dir.File("bench.db"));
        db = IDatabase::GetDatabase(spec);
    }
};

void BM_QueryAndReadRows(benchmark::State& state)
{
    Fixture f;
    for (auto _ : state) {
        SmartPointer<IRecordSet> rs;
        f.db->Query("SELECT Id, Clsid, Range FROM Models", rs);
        std::uint32_t id = 0;
        std::string clsid;
        double range = 0;
        std::int64_t rows = 0;
        if (rs->HasRecord()) {
            do {
                rs->GetULong("Id", id);
                rs->GetString("Clsid", clsid);
                rs->GetDouble("Range", range);
                ++rows;
            } while (rs->MoveNext());
        }
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    f.db.Release();
    IDatabase::Shutdown();
}
BENCHMARK(BM_QueryAndReadRows)->Unit(benchmark::kMillisecond);

void BM_CachedClassFactoryMiss(benchmark::State& state)
{
    // An empty registry of its own: the run never reads, or loads from, the user's registrations.
    TempFolder dir;
    ::setenv("ORVANEL_COM_REGISTRY", dir.File("com-registry").c_str(), 1);
    plat::CoInitializeEx(nullptr, plat::COINIT_APARTMENTTHREADED);
    plat::GUID id{};
    ParseGuid("{307B6E01-EDF5-11DB-9EDF-001676B09DDB}", id);
    for (auto _ : state) {
        plat::ComPtr<plat::IClassFactory> f;
        benchmark::DoNotOptimize(ClassManager::GetClassFactory(id, f));  // cached failure after the first
    }
    ClassManager::Shutdown();
    plat::CoUninitialize();
    ::unsetenv("ORVANEL_COM_REGISTRY");
}
BENCHMARK(BM_CachedClassFactoryMiss);

void BM_ParseGuid(benchmark::State& state)
{
    plat::GUID id{};
    for (auto _ : state) benchmark::DoNotOptimize(ParseGuid("{73A5B9F2-31D8-43C6-8F4E-B98177CC0D39}", id));
}
BENCHMARK(BM_ParseGuid);

}  // namespace
