#pragma once
// A seeded world of two sides for the pairwise sensing pass (the culling proof and the pass benchmark):
// an eight-degree box of sea with an island (coast and relief), a sea mount and an ice pack; ships,
// submarines on both sides of the layer, aircraft, facilities and a few weapons, each carrying every
// sensor kind (radar, eye, infra-red, active and passive sonars, ESM, jammer, MAD, laser) and a radio,
// spread at random so some pairs are close and many far apart. Header-only: the benchmark compiles
// MapTestData.cpp into itself.
#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/ScenarioHeader.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Session.h"
#include "Map/Map.h"
#include "sensors/Comm.h"
#include "sensors/Contact.h"
#include "sensors/DetectionAttempt.h"
#include "sensors/Network.h"
#include "sensors/SensorKinds.h"
#include "support/MapTestData.h"

namespace sensingworld {

/// The benchmarks' bare world, made current: a projection centred at 10° N 20° E and no map data,
/// sides 1 and 2, one hour in.
inline std::unique_ptr<Session> OpenPlainSession()
{
    constexpr std::int32_t kDegree = 245760;
    auto session = std::make_unique<Session>();
    SetCurrentSession(session.get());
    session->fileVersion = ScenarioHeader::GameFormatVersion();
    session->map = std::make_unique<Map>();
    session->map->SetProjection(Map::CreateProjection(1, LatLonPoint(10 * kDegree, 20 * kDegree)));
    session->arena->Sides().AddSide(1);
    session->arena->Sides().AddSide(2);
    session->arena->SetGameTime(3600);
    return session;
}

inline constexpr double kNorth = 14, kWest = 0, kSouth = 6, kEast = 8;

/// Detection attempts the world's units made (a unit's sensors offered one target), for rates.
inline std::uint64_t& AttemptCount()
{
    static std::uint64_t count = 0;
    return count;
}

class SensingUnit : public Unit {
public:
    SensingUnit(std::uint16_t id, char letter, double height) : Unit(id, letter), m_height(height) {}
    double GetSensorHeight() const override { return m_height; }
    /// A usable installation: identified by any unit's step at any range once its contact has aged.
    bool IsFacilityUsable() const override { return usable; }
    bool usable = false;
    std::unique_ptr<Contact> AttemptDetection(DetectionAttempt& attempt) override
    {
        ++AttemptCount();
        return Unit::AttemptDetection(attempt);
    }

private:
    double m_height;
};

inline Sensor& Fit(Unit& u, std::uint32_t code, std::uint32_t state, std::uint16_t range, std::uint32_t caps, std::uint32_t band)
{
    auto s = CreateSensor(code);
    s->SetId(u.sensors.NextFreeId());
    s->owner = &u;
    s->state.SetRaw(state);
    s->maxRange = range;
    s->capabilities = caps;
    s->searchFrequency = band;
    s->illuminateFrequency = band;
    s->searchSignal = 200;
    s->illuminateSignal = 200;
    s->activeRD = -400;
    s->passiveRD = -300;
    if (auto* sonar = dynamic_cast<Sonar*>(s.get())) sonar->DeriveBand();
    return *u.sensors.Insert(std::move(s));
}

/// Motion, signatures and one sensor of every kind for the `i`th unit; its jammer active when `jams`.
inline void Equip(Unit& u, int i, bool jams)
{
    u.speed = static_cast<std::uint16_t>(5 + i % 20);
    u.course = (i % 360) * 245760;
    u.radarSignature = {200, 260, 220};
    u.visualSignature = {100, 150, 120};
    u.infraredSignature = {80, 90, 120};
    Fit(u, 1, sensor::kActive, 120, 0x1 | 0x2 | 0x40 | 0x80 | 0x100, 0x300);
    Fit(u, 2, sensor::kPassive, 20, 0x133, 0x400000);
    Fit(u, 3, sensor::kPassive, 25, 0x2 | 0x100, 0x200000);
    Fit(u, 5, i % 3 ? sensor::kPassive : sensor::kActive, 30, 0x8 | 0x20, 0x2000000);
    Fit(u, 15, sensor::kPassive, 60, 0x8 | 0x20 | 0x800, 0x1000000);
    Fit(u, 6, sensor::kPassive, 150, 0x1 | 0x2, 0xFFF);
    Fit(u, 7, jams ? sensor::kActive : sensor::kPassive, 80, 0x7FF, 0x300);
    Fit(u, 9, sensor::kPassive, 1, 0x8, 0);
    Fit(u, 16, sensor::kActive, 10, 0x1 | 0x2, 0x800000);
    u.jammerOn = jams ? 1 : 0;
}

/// Loads the map (files written into `folder`, ending with its separator) into the session.
inline bool LoadMap(Session& session, const std::string& folder)
{
    MapTestData d(kNorth, kWest, kSouth, kEast, 1, -300);
    d.Add(MapKind::Coast, 11, 3, MapTestData::Outline({{10.8, 3.2}, {10.8, 3.8}, {10.2, 3.8}, {10.2, 3.2}, {10.8, 3.2}}));
    d.FillElevation(10.5, 3.5, 10.5, 3.5, 40);  // the island's hill
    d.FillElevation(8.5, 5.5, 8.0, 6.0, -10);       // a sea mount: shallow water
    d.Add(MapKind::Ice, 14, 6, MapTestData::Outline({{13.9, 6.1}, {13.9, 6.9}, {13.1, 6.9}, {13.1, 6.1}, {13.9, 6.1}}));
    d.FillElevation(13.5, 6.5, 13.5, 6.5, -300, 0x1);
    session.map = std::make_unique<Map>();
    return d.Load(*session.map, folder);
}

/// `count` units of sides 1 and 2 placed from `seed`; four networks (1 and 3 for side 1, 2 and 4 for
/// side 2) so friendly units on different networks may link.
inline void Populate(Arena& world, int count, std::uint32_t seed)
{
    world.Sides().AddSide(1);
    world.Sides().AddSide(2);
    for (std::uint16_t n = 1; n <= 4; ++n) world.Networks().Insert(std::make_unique<Network>(n));
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> lat(kSouth + 0.1, kNorth - 0.1), lon(kWest + 0.1, kEast - 0.1);
    for (int i = 0; i < count; ++i) {
        const std::uint16_t id = static_cast<std::uint16_t>(i + 1);
        const char letter = "SUPSUPSPFW"[i % 10];
        double altitude = 0;
        if (letter == 'U') altitude = i % 3 ? -80.0 : -30.0;
        else if (letter == 'P') altitude = 3000.0;
        else if (letter == 'W') altitude = 30.0;
        auto u = std::make_unique<SensingUnit>(id, letter, altitude < 0 ? altitude : altitude + 20);
        const std::uint16_t side = i % 2 ? 2 : 1;
        u->sideId = side;
        u->name.assign(1, letter);
        u->name += std::to_string(id);
        u->SetLocation(DegPoint(lat(gen), lon(gen)));
        u->SetAltitude(altitude);
        u->flags = letter == 'F' ? Unit::kFlagDetectable | Unit::kFlagMutual
                 : letter == 'W' ? Unit::kFlagSenses
                                 : Unit::kFlagSenses | Unit::kFlagDetectable | Unit::kFlagMutual;
        const bool jams = i % 7 == 0;
        Equip(*u, i, jams);
        u->flags = u->flags | sensor::kUnitRadarEmitting | (jams ? sensor::kUnitJammerEmitting : 0) | Unit::kFlagCommsOn;
        auto radio = std::make_unique<Comm>(1);
        radio->commType = Comm::kRadio;
        radio->range = 60;
        radio->channels = 4;
        radio->state = 3;
        radio->flags = 0x1000;  // one radio band for all
        u->comms.Insert(std::move(radio));
        u->maxCommRange = 60;
        u->maxCommRangeFree = 60;
        u->UpdateEmissionLevels();
        const std::uint16_t net = static_cast<std::uint16_t>(side + (i % 5 == 0 ? 2 : 0));
        Unit* placed = world.Units().Insert(std::move(u));
        placed->networkId = net;
        world.Networks().Find(net)->AddMember(id);
        placed->SensorsChanged();  // horizon and the range summaries the detection gate reads
    }
}

}  // namespace sensingworld
