/*
 * Builds the positions, path chains and filled side manager that side tests start from. Deg makes
 * the fixed-point positions used for the reference points, zones and start record. BuildThreeSides
 * adds its sides first, because the later steps fill them through the returned pointers, and picks
 * the current side last.
 */
#include "support/SideTestData.h"

#include <cmath>

#include "Math/FixedPoint.h"
#include "navigation/PathPoint.h"
#include "scenario/SideManager.h"

namespace sidetest {
LatLonPoint Deg(double lat, double lon)
{
    // Rounds to the nearest unit, so a product a hair below a whole number is not cut down by one.
    return LatLonPoint(static_cast<std::int32_t>(std::llround(lat * fixedpoint::kDegree)),
                       static_cast<std::int32_t>(std::llround(lon * fixedpoint::kDegree)));
}

// Links new nodes in the order given; an empty list gives null.
PathPoint* Chain(const std::vector<LatLonPoint>& at)
{
    PathPoint* head = nullptr;
    PathPoint* last = nullptr;
    for (const LatLonPoint& p : at) {
        auto* n = new PathPoint;
        n->SetLocation(p);
        if (last) LinkedList<PathPoint>::AppendChain(n, last);
        else head = n;
        last = n;
    }
    return head;
}

void BuildThreeSides(SideManager& m)
{
    Side* a = m.AddSide(1, "Blue");
    Side* b = m.AddSide(2, "Red");
    Side* c = m.AddSide(3, "Green");
    a->SetBriefing("Blue briefing");
    m.SetPosture(1, 2, Posture::Hostile);
    m.SetPosture(2, 1, Posture::Friendly);
    m.SetPosture(3, 1, Posture::Hostile);
    a->AddReferencePoint(Deg(1, 1))->SetName("Harbour");
    a->AddReferencePoint(Deg(2, 2))->locked.SetRaw(1);
    b->AddReferencePoint(Deg(3, 3));
    const LatLonPoint z[] = {Deg(0, 0), Deg(1, 0), Deg(1, 1), Deg(0, 1)};
    a->threats.Zones().Insert(std::make_unique<Threat_Poly>(z, 4, 1, 0x10u));
    // The first 4 counts the corners of z, the second is the zone's id.
    c->threats.Zones().Insert(std::make_unique<Threat_Poly>(z, 4, 4, 0x80000000u));
    auto start = std::make_unique<StartLocRec>(7);
    start->positions.Insert(std::make_unique<IDPosRec>(1, Deg(5, 5)));
    start->positions.Insert(std::make_unique<IDPosRec>(2, Deg(6, 6)));
    b->startLocations.Insert(std::move(start));
    a->operations.AssignUnit(9, OperationsManager::kPlotted);
    a->operations.RestoreCurrentUnit(9);
    c->humanPlayable = 0;
    c->stepPhase.SetRaw(1);
    m.SetCurrentSide(2);
}
}  // namespace sidetest
