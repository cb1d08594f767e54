/*
 * Turns the sensor lists of ship, sub, plane and facility classes around into one entry per sensor
 * id, then finds the classes that carry a whole set of sensors. The Build functions fill four
 * global lists, and each Find function intersects the class ids from the list of its kind. Build
 * after the class lists are loaded: a list made too early stays as it is until
 * DeleteCrossReferences frees it. Queries take no lock, so they must not overlap with a deletion.
 */
#include "annex/CrossReference.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "annex/AnnexLists.h"

CrossReferenceList* ShipCrossReference = nullptr;
CrossReferenceList* SubCrossReference = nullptr;
CrossReferenceList* PlaneCrossReference = nullptr;
CrossReferenceList* FacilityCrossReference = nullptr;

void CrossReference::Read(ByteReader& r, const AnnexFormat&)
{
    id = r.u16();
    ReadIdList(r, classIds);
}

void CrossReference::Write(ByteWriter& w) const
{
    w.u16(id);
    WriteIdList(w, classIds);
}

namespace {

std::mutex g_buildLock;  // builds run once; keep two callers from racing on the pointer

template <class T>
void Build(CrossReferenceList*& target, const AnnexList<T>* source)
{
    std::lock_guard hold(g_buildLock);
    if (target) return;
    // Without a source the list stays empty but is still published, so the kind counts as built.
    auto list = std::make_unique<CrossReferenceList>();
    if (source)
        source->ForEach([&](const T& rec) {
            for (const AnnexArcEntry& s : rec.sensors) {
                CrossReference* entry = list->Find(s.id);
                if (!entry) {
                    auto fresh = std::make_unique<CrossReference>();
                    fresh->id = s.id;
                    entry = fresh.get();
                    list->Insert(std::move(fresh));
                }
                // Sources come in ascending id order: a repeat can only be the last entry.
                if (entry->classIds.empty() || entry->classIds.back() != rec.id) entry->classIds.push_back(rec.id);
            }
        });
    target = list.release();
}

void Query(const CrossReferenceList* refs, ButtonListKind kind, const std::vector<std::uint16_t>& sensorIds,
           DialogList& result)
{
    result.clear();
    if (!refs || !IsButtonListBuilt(kind)) return;
    std::set<std::uint16_t> kept;
    // The first sensor seeds the set and later ones only narrow it: classes {1, 2, 3} for one
    // sensor and {2, 3, 7} for the next leave {2, 3}. A sensor without an entry empties the set
    // for good, and an empty sensor list finds nothing.
    bool first = true;
    for (auto s : sensorIds) {
        std::set<std::uint16_t> next;
        if (const CrossReference* entry = refs->Find(s))
            for (auto c : entry->classIds)
                if (first || kept.count(c)) next.insert(c);
        kept = std::move(next);
        first = false;
    }
    if (kept.empty()) return;
    for (const dialog_list_member& m : GetButtonList(kind)) {
        // Erasing both tests and removes the id, so a class is listed once and the walk can stop
        // when none are left.
        if (kept.erase(static_cast<std::uint16_t>(m.id))) result.push_back(m);
        if (kept.empty()) break;
    }
}

}  // namespace

void BuildShipCrossReferences() { Build(ShipCrossReference, ShipAnnex); }
void BuildSubCrossReferences() { Build(SubCrossReference, SubAnnex); }
void BuildPlaneCrossReferences() { Build(PlaneCrossReference, PlaneAnnex); }
void BuildFacilityCrossReferences() { Build(FacilityCrossReference, FacilityAnnex); }

void DeleteCrossReferences()
{
    std::lock_guard hold(g_buildLock);
    // Resetting each pointer to null lets the next build run again and makes queries return
    // nothing until then.
    for (auto* p : {&ShipCrossReference, &SubCrossReference, &PlaneCrossReference, &FacilityCrossReference}) {
        delete *p;
        *p = nullptr;
    }
}

void FindShipClassesBySensors(const std::vector<std::uint16_t>& ids, DialogList& r) { Query(ShipCrossReference, ButtonListKind::Ship, ids, r); }
void FindSubClassesBySensors(const std::vector<std::uint16_t>& ids, DialogList& r) { Query(SubCrossReference, ButtonListKind::Sub, ids, r); }
void FindPlaneClassesBySensors(const std::vector<std::uint16_t>& ids, DialogList& r) { Query(PlaneCrossReference, ButtonListKind::Plane, ids, r); }
void FindFacilityClassesBySensors(const std::vector<std::uint16_t>& ids, DialogList& r) { Query(FacilityCrossReference, ButtonListKind::Facility, ids, r); }
