#pragma once
// A seeded world of three sides at scale, for the golden run and the world benchmark: a 24-degree box
// of sea with islands, ships sailing in groups of eight, submarines, aircraft, facilities and a few
// weapons, two data-link networks a side. Every unit carries the sensing world's sensors and radio, so
// most pairs are far apart and a few are close enough to detect, jam and link. Header-only.
#include <cstdint>
#include <random>
#include <string>

#include "Arena/Entities/WorldAccessors.h"
#include "navigation/PathRequestEvents.h"
#include "support/SensingWorld.h"

namespace largeworld {

inline constexpr double kNorth = 24, kWest = 0, kSouth = 0, kEast = 24;

/// The islands' centres (degrees north, east): each is a square 0.6 degrees a side.
inline constexpr double kIslands[][2] = {{4.5, 4.5}, {12.5, 9.5}, {18.5, 17.5}, {7.5, 19.5}, {20.5, 5.5}};

/// Routes asked for at game second `at_s`: `ships` ships each for a leg from the west of an island to
/// its east (the planner works round it over many states), and as many aircraft for a leg a degree
/// further on (answered at once and appended to their paths).
inline void AskForRoutes(Arena& world, std::uint32_t at_s, std::size_t ships)
{
    std::size_t s = 0, p = 0;
    for (const Unit* u = world.Units().First(); u && (s < ships || p < ships); u = IDListOf<Unit>::Next(u)) {
        RequestNavigationEvent* ask = nullptr;
        if (u->TypeLetter() == 'S' && s < ships) {
            const auto& c = kIslands[s % 3];
            ask = new RequestNavigationEvent(DegPoint(c[0] + 0.05 * (s % 4), c[1] - 0.9), DegPoint(c[0], c[1] + 0.9), u->GetId(), 2, u->sideId);
            ++s;
        } else if (u->TypeLetter() == 'P' && p < ships) {
            const LatLonPoint at = u->location;
            ask = new RequestNavigationEvent(at, LatLonPoint(at.latitude + 245760 / 2, at.longitude + 245760), u->GetId(), 1, u->sideId);
            ++p;
        }
        if (!ask) continue;
        ask->SetTime(at_s);
        ScheduleEvent(ask);
    }
}

/// Writes the map into `folder` (ending with its separator) and loads it into the session.
inline bool LoadMap(Session& session, const std::string& folder)
{
    MapTestData d(kNorth, kWest, kSouth, kEast, 1, -300);
    for (const auto& c : kIslands) {
        const double n = c[0] + 0.3, s = c[0] - 0.3, w = c[1] - 0.3, e = c[1] + 0.3;
        d.Add(MapKind::Coast, static_cast<std::int16_t>(c[0] + 1), static_cast<std::int16_t>(c[1]),
              MapTestData::Outline({{n, w}, {n, e}, {s, e}, {s, w}, {n, w}}));
        d.FillElevation(c[0], c[1], c[0], c[1], 40);
    }
    d.FillElevation(10.5, 14.5, 10.0, 15.0, -10);  // a sea mount
    session.map = std::make_unique<Map>();
    return d.Load(*session.map, folder);
}

/// `count` units of sides 1 to 3 placed from `seed`: per hundred units 36 ships (groups of eight sailing
/// together), 15 submarines, 33 aircraft, 12 facilities and 4 weapons. Networks 1..6: side s owns 2s-1
/// and 2s. Every seventh unit jams.
inline void Populate(Arena& world, int count, std::uint32_t seed)
{
    for (std::uint16_t s = 1; s <= 3; ++s) world.Sides().AddSide(s);
    for (std::uint16_t n = 1; n <= 6; ++n) world.Networks().Insert(std::make_unique<Network>(n));
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> lat(kSouth + 0.5, kNorth - 0.5), lon(kWest + 0.5, kEast - 0.5), near(-0.15, 0.15);
    double groupLat = 0, groupLon = 0;
    int shipsInGroup = 0, groupCourse = 0, groups = 0;
    for (int i = 0; i < count; ++i) {
        const std::uint16_t id = static_cast<std::uint16_t>(i + 1);
        const int k = i % 100;
        const char letter = k < 36 ? 'S' : k < 51 ? 'U' : k < 84 ? 'P' : k < 96 ? 'F' : 'W';
        double altitude = 0;
        if (letter == 'U') altitude = i % 3 ? -80.0 : -30.0;
        else if (letter == 'P') altitude = 1000.0 + 500.0 * (i % 12);
        else if (letter == 'W') altitude = 30.0;
        auto u = std::make_unique<sensingworld::SensingUnit>(id, letter, altitude < 0 ? altitude : altitude + 20);
        std::uint16_t side = static_cast<std::uint16_t>(1 + i % 3);
        double la = lat(gen), lo = lon(gen);
        if (letter == 'S') {
            if (shipsInGroup == 0) {
                groupLat = la;
                groupLon = lo;
                groupCourse = static_cast<int>(gen() % 360);
                ++groups;
            }
            side = static_cast<std::uint16_t>(1 + groups % 3);
            la = groupLat + near(gen);
            lo = groupLon + near(gen);
            shipsInGroup = (shipsInGroup + 1) % 8;
        }
        u->sideId = side;
        u->name.assign(1, letter);
        u->name += std::to_string(id);
        u->SetLocation(DegPoint(la, lo));
        u->SetAltitude(altitude);
        u->flags = letter == 'F' ? Unit::kFlagDetectable | Unit::kFlagMutual
                 : letter == 'W' ? Unit::kFlagSenses
                                 : Unit::kFlagSenses | Unit::kFlagDetectable | Unit::kFlagMutual;
        const bool jams = i % 7 == 0;
        sensingworld::Equip(*u, i, jams);
        if (letter == 'S') u->course = groupCourse * 245760;
        if (letter == 'P') u->speed = static_cast<std::uint16_t>(250 + i % 200);
        if (letter == 'F') u->speed = 0;
        u->flags = u->flags | sensor::kUnitRadarEmitting | (jams ? sensor::kUnitJammerEmitting : 0) | Unit::kFlagCommsOn;
        auto radio = std::make_unique<Comm>(1);
        radio->commType = Comm::kRadio;
        radio->range = 60;
        radio->channels = 4;
        radio->state = 3;
        radio->flags = 0x1000;
        u->comms.Insert(std::move(radio));
        u->maxCommRange = 60;
        u->maxCommRangeFree = 60;
        u->UpdateEmissionLevels();
        const std::uint16_t net = static_cast<std::uint16_t>(2 * side - (i % 5 == 0 ? 0 : 1));
        Unit* placed = world.Units().Insert(std::move(u));
        placed->networkId = net;
        world.Networks().Find(net)->AddMember(id);
        placed->SensorsChanged();
    }
}

}  // namespace largeworld
