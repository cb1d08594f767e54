/*
 * Provides editor operations on a world's sides: default mission parameters, a threat zone copied
 * to the other sides, locking of reference points, a unit's alternate start positions, and attack
 * values counted from a PlaneRec. The functions keep no state of their own and work from their
 * arguments, the current side and the map selection. Missing input makes CopyThreatPoly report an
 * error, while the two setters return silently.
 */
#include "editor/scenario/EditorVariants.h"

#include <algorithm>
#include <memory>
#include <vector>
#include <optional>
#include <string>

#include "Arena/Arena.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Session.h"
#include "MISSION/AirFacility.h"
#include "MISSION/MissionRec.h"
#include "common/IDPosRec.h"
#include "gameui/Game2UIThreats.h"
#include "common/GameErrors.h"
#include "gameui/SideSelection.h"
#include "navigation/PathPoint.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"

void RefreshMissionDefaults(MissionRecList& missions)
{
    for (MissionRec* m = missions.First(); m; m = MissionRecList::Next(m)) {
        // Missing parameters give an empty name and are treated like the three standard ones. A
        // mission whose parameters carry another name keeps them.
        const std::string name = m->parameters ? m->parameters->GetName() : std::string();
        if (name.empty() || name == "MissionDefault_Standard" || name == "MissionDefault_NoMission" ||
            name == "MissionDefault_Plotted")
            m->AttachDefaultParameters();
    }
}

void CopyThreatPoly()
{
    if (!IsMapLoaded()) return;
    Arena* world = CurrentWorld();
    Side* current = world ? world->Sides().GetCurrentSide() : nullptr;
    if (!current) {
        ReportNonfatalError("CopyThreatPoly::No Side");
        return;
    }
    const std::uint16_t zone = SelectedPolyId();
    // Zone 0 means that nothing is selected, so no lookup is made and the same error is reported
    // as for an unknown zone.
    const std::optional<ThreatPolyView> poly = zone ? GetThreatPoly(current->GetId(), zone) : std::nullopt;
    if (!poly) {
        ReportNonfatalError("CopyThreatPoly::No Threat Poly Selected");
        return;
    }
    const std::uint32_t mask = GetThreatPolyTypeMask(current->GetId(), zone);
    for (Side* s = world->Sides().Sides().First(); s; s = SideList::Next(s)) {
        if (s == current) continue;
        // A chain of the same points for the other side's new zone (the zone keeps its own copy).
        std::vector<std::unique_ptr<PathPoint>> chain;
        for (const LatLonPoint& p : poly->points) {
            auto point = std::make_unique<PathPoint>();
            point->SetLocation(p);
            point->UpdateProjection();
            // The vector owns the points and this only links each to the one before, so the vector
            // has to live until SetThreatPoly has read the chain.
            if (!chain.empty()) PathPoint::AppendChain(point.get(), chain.back().get());
            chain.push_back(std::move(point));
        }
        if (!chain.empty()) Game2UI::SetThreatPoly(mask, 0, chain.front().get(), s->GetId());
    }
}

void SetReferencePointsLocked(std::uint16_t sideId, bool locked)
{
    Side* side = FindSide(sideId);
    if (!side) return;
    // The selection may hold ids that are not reference points of this side; those are skipped.
    for (std::uint16_t id : ObjectSelection())
        if (ReferencePoint* p = side->referencePoints.Find(id)) p->locked = locked ? 1 : 0;
}

void SetAlternateStartLocations(std::uint16_t unitId, std::uint16_t sideId)
{
    Unit* u = FindUnit(unitId);
    Side* side = FindSide(sideId);
    if (!u || !side || u->groupId != 0 || u->sideId != sideId) return;
    // The old record goes first, whatever is selected: with no reference point of this side in the
    // selection, the call just removes the unit's alternate locations.
    if (StartLocRec* old = side->startLocations.Find(unitId)) side->startLocations.Erase(old);
    auto rec = std::make_unique<StartLocRec>(unitId);
    for (std::uint16_t id : ObjectSelection())
        if (ReferencePoint* p = side->referencePoints.Find(id))
            rec->positions.Insert(std::make_unique<IDPosRec>(rec->positions.NextFreeId(), p->location));
    if (rec->positions.Count() != 0) side->startLocations.Insert(std::move(rec));
}

std::array<std::uint16_t, 4> GetAttackValues(const PlaneRec& entry)
{
    auto count = [&entry](std::uint32_t mask) {
        // Capped before narrowing: 70000 becomes 65535, where a plain cast would wrap to 4464.
        return static_cast<std::uint16_t>(std::min<std::uint32_t>(entry.CountAttackWeapons(mask), 0xFFFF));
    };
    // AttackValuesLine labels these by position as AA, ASuW, ASW and AG, so the order must stay
    // the same in both.
    return {count(0x200C), count(0x0001), count(0x0002), count(0x07E0)};
}

std::string AttackValuesLine(const PlaneRec& entry)
{
    const std::array<std::uint16_t, 4> v = GetAttackValues(entry);
    return "Attack Value vs.    AA:" + std::to_string(v[0]) + "  ASuW:" + std::to_string(v[1]) + "  ASW:" +
           std::to_string(v[2]) + "  AG:" + std::to_string(v[3]) + "\n";
}
