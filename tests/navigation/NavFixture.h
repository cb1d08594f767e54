#pragma once
// A world with a loaded map (an island and open water), sides 1 and 2 (1 the player's), threat zones
// of side 1 and units of a chosen movement type, for the planner's tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Map/Threat_Poly.h"
#include "scenario/Side.h"
#include "scenario/ThreatManager.h"
#include "common/GameErrors.h"
#include "navigation/NavThreats.h"
#include "navigation/Navigator.h"
#include "scenario/SideManager.h"
#include "support/MapTestData.h"
#include "support/TempFolder.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace navtest {

/// A test unit that plans as a ship, submarine or aircraft.
class NavUnit : public testunit::TestUnit {
public:
    NavUnit(char letter, std::uint16_t id, int domain) : TestUnit(letter, id), domain(domain) {}
    int GetNavigationDomain() const override { return domain; }
    char GroupType() const override { return groupType; }
    void UpdateFormation(int flag) override { formationUpdates.push_back(flag); }
    StationRecord* FindMemberStation(std::uint16_t memberId) override
    {
        stationQueries.push_back(memberId);
        return station;
    }

    int domain;
    char groupType = 0;
    StationRecord* station = nullptr;
    std::vector<int> formationUpdates;
    std::vector<std::uint16_t> stationQueries;
};

/// The island: a square of 0.6 degrees in the tile (11N, 3E); open water elsewhere on the map.
inline constexpr double kIslandNorth = 10.8, kIslandSouth = 10.2, kIslandWest = 3.2, kIslandEast = 3.8;

class NavFixture : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        MakeSession();
        MapTestData d(14, 0, 6, 8, 1, -10);
        d.Add(MapKind::Coast, 11, 3,
              MapTestData::Outline({{kIslandNorth, kIslandWest}, {kIslandNorth, kIslandEast}, {kIslandSouth, kIslandEast},
                                    {kIslandSouth, kIslandWest}, {kIslandNorth, kIslandWest}}));
        d.SetElevation(10.5, 3.5, 12);
        session->map = std::make_unique<Map>();
        ASSERT_TRUE(d.Load(*session->map, dir.Dir()));
        World().Sides().AddSide(1);
        World().Sides().AddSide(2);
        World().Sides().SetCurrentSide(1);
        SetGameMessageListener([this](const std::string& text) { messages.push_back(text); });
    }
    void TearDown() override
    {
        SetGameMessageListener({});
        WorldFixture::TearDown();
    }

    NavUnit& AddUnit(std::uint16_t id, double lat, double lon, int domain = 2, std::uint16_t side = 1, char letter = 'S')
    {
        auto* u = static_cast<NavUnit*>(World().Units().Insert(std::make_unique<NavUnit>(letter, id, domain)));
        u->sideId = side;
        u->SetLocation(DegPoint(lat, lon));
        u->navigationFlags = 0xF0000FFF;
        return *u;
    }
    /// A zone of side 1 from (lat, lon) corners in degrees.
    Threat_Poly& AddZone(std::uint16_t id, double north, double west, double south, double east, std::uint32_t typeMask = 1)
    {
        const LatLonPoint pts[] = {DegPoint(north, west), DegPoint(north, east), DegPoint(south, east), DegPoint(south, west),
                                   DegPoint(north, west)};
        return *Zones().Insert(std::make_unique<Threat_Poly>(pts, 5, typeMask, "zone", id));
    }
    Navigator& Nav() { return *session->navigator; }
    /// Runs the navigator and the event queue until both are idle (or `limit` passes).
    int RunUntilIdle(int limit = 200000)
    {
        int n = 0;
        for (; n < limit; ++n) {
            const bool idle = Nav().Step();
            const bool noEvents = World().Events().ProcessNext(World().GameTime());
            if (idle && noEvents) break;
        }
        return n;
    }

    /// Side 1's threat manager and its zones.
    ThreatManager& Threats() { return World().Sides().Find(1)->threats; }
    ThreatZoneList& Zones() { return Threats().Zones(); }

    TempFolder dir{"nav"};
    std::vector<std::string> messages;
};

/// A request of side 1 for a ship from a to b (degrees), after state 0.
inline std::unique_ptr<Nav_Path> MakeRequest(LatLonPoint a, LatLonPoint b, std::uint32_t movement = 2, std::uint16_t unit = 1,
                                             std::uint32_t mask = 1)
{
    auto p = std::make_unique<Nav_Path>();
    p->unitId.SetRaw(unit);
    p->sideId.SetRaw(1);
    p->movementType = movement;
    p->threatMask.SetRaw(mask);
    p->waypoints.Append(new WayPoint(a));
    p->waypoints.Append(new WayPoint(b));
    return p;
}

inline std::vector<LatLonPoint> Points(const WayPointList& list)
{
    std::vector<LatLonPoint> out;
    for (const WayPoint* w = list.First(); w; w = w->Next()) out.push_back(w->position);
    return out;
}

}  // namespace navtest
