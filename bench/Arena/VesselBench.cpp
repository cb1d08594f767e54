// A thousand ships and submarines built from a small database: one movement step each (path leg,
// fuel, battery, mount upkeep).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Arena/Entities/Ship.h"
#include "Arena/Entities/Sub.h"
#include "Arena/Entities/UnitMovement.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexTypes.h"

namespace {

constexpr int kUnits = 1000;

// The reference is taken before the move and stays good while the list keeps the record, so
// callers can fill in the fields after insertion. The id is set first, so the record already has
// it when inserted.
template <class T>
T& Add(AnnexList<T>* list, std::uint16_t id)
{
    auto rec = std::make_unique<T>();
    rec->id = id;
    T& ref = *rec;
    list->Insert(std::move(rec));
    return ref;
}

// Rebuilds the annexes from empty, so a repeated run does not insert the same ids twice.
void Database()
{
    DeleteAllAnnexes();
    CreateAllAnnexes();
    auto table = [](AnnexPropulsion& p, PropulsionKind kind, double low, double high, std::uint16_t top) {
        p.primaryKind = static_cast<std::uint32_t>(kind);
        p.fuelRates = {1.5, 0, 0, 0};
        for (int s = 0; s < 4; ++s)
            for (int b = 0; b < 4; ++b) {
                auto& e = p.performance[4 * s + b];
                e.minAltitude_10m = low;
                e.maxAltitude_10m = high;
                // Integer steps up to the top speed in band 0: top 30 gives 0, 10, 20, 30 and top
                // 12 gives 0, 4, 8, 12. The other three bands share the altitude limits but have
                // speed 0.
                e.speed_kt = b == 0 ? static_cast<std::uint16_t>(top * s / 3) : 0;
            }
    };
    table(Add(PropulsionAnnex, 1), PropulsionKind::GasTurbine, 0, 0, 30);
    // Limits are in tens of metres, so this engine covers 30 m down to the surface, which takes in
    // the submarines' -10 m.
    table(Add(PropulsionAnnex, 2), PropulsionKind::Diesel, -3, 0, 12);
    auto& tank = Add(FuelAnnex, 1);
    tank.fuelKind = static_cast<std::uint32_t>(FuelKind::Diesel);
    tank.capacity = 4000000;
    auto& battery = Add(FuelAnnex, 2);
    battery.fuelKind = static_cast<std::uint32_t>(FuelKind::Battery);
    battery.capacity = 5000;
    auto& rec = Add(WeaponRecAnnex, 1);
    rec.count = rec.maxCount = 8;
    auto& mount = Add(MountAnnex, 1);
    mount.weaponRecs = {1};
    mount.capacity = 8;
    auto& ship = Add(ShipAnnex, 1);
    ship.name = "Frigate";
    ship.damagePoints = 200;
    ship.propulsion = {1};
    ship.fuelStorage = {1, 2};
    ship.mounts = {{1, 0xFF}};
    auto& sub = Add(SubAnnex, 1);
    sub.name = "Boat";
    sub.maxDepth_10m = -30;
    sub.damagePoints = 80;
    sub.propulsion = {2};
    sub.fuelStorage = {1, 2};
    sub.mounts = {{1, 0x11}};
}

// The database comes first because each vessel is built from class record 1 of its own annex. Even
// indexes become ships and odd ones submarines, 500 of each.
std::vector<std::unique_ptr<Unit>> MakeVessels()
{
    Database();
    // Callbacks that do nothing, so whatever the step reports costs only the call.
    SetMovementSinks({[](Unit&) {}, [](Unit&, bool) {}, [](Unit&, std::uint16_t) {}});
    Sub::SetSensorStateSink([](Unit&, std::uint16_t, std::uint8_t) {});
    std::vector<std::unique_ptr<Unit>> units;
    for (int i = 0; i < kUnits; ++i) {
        const auto id = static_cast<std::uint16_t>(i + 1);
        std::unique_ptr<Unit> u;
        if (i % 2) u = std::make_unique<Sub>(id, 1);
        else u = std::make_unique<Ship>(id, 1);
        u->SetLocation(LatLonPoint(i * 4096, -i * 4096));
        // Set before SetSpeed below, which is passed the unit's altitude.
        if (i % 2) u->SetAltitude(-10);
        auto* far = new PathPoint;
        // 30 degrees on both axes. Even the nearest vessel, number 999, starts 801 arc-minutes of
        // latitude short, while 15 s at 10 knots covers 1/24 nm, so the leg lasts for thousands of
        // passes.
        far->SetLocation(LatLonPoint(4096 * 60 * 30, 4096 * 60 * 30));
        u->path.Append(far);
        u->SetSpeed(10, u->altitude, false);
        units.push_back(std::move(u));
    }
    return units;
}

// Vessels carry on from where the last pass left them; position, fuel and battery are not
// restored.
void BM_VesselMovementStep(benchmark::State& state)
{
    auto units = MakeVessels();
    for (auto _ : state)
        for (auto& u : units) u->UpdateMovement(15);
    state.SetItemsProcessed(state.iterations() * kUnits);
}
BENCHMARK(BM_VesselMovementStep)->Unit(benchmark::kMicrosecond);

}  // namespace
