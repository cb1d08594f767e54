#pragma once
// Which classes of one kind carry a given sensor: one entry per sensor id, holding the ids of
// the classes (ascending, each once). Built once after loading; the platform display narrows a
// contact's sensors down to the classes that carry all of them.
#include <cstdint>
#include <vector>

#include "annex/AnnexFields.h"
#include "annex/AnnexFormat.h"
#include "annex/AnnexList.h"
#include "annex/DiskAnnexLists.h"

class CrossReference {
public:
    void Read(ByteReader& r, const AnnexFormat& f);
    void Write(ByteWriter& w) const;
    const char* Check() const { return nullptr; }

    std::uint16_t id = 0;      ///< sensor id
    AnnexIdList classIds;      ///< classes carrying it
};

using CrossReferenceList = AnnexList<CrossReference>;

// Null until built; a second build of a kind does nothing.
extern CrossReferenceList* ShipCrossReference;
extern CrossReferenceList* SubCrossReference;
extern CrossReferenceList* PlaneCrossReference;
extern CrossReferenceList* FacilityCrossReference;

void BuildShipCrossReferences();
void BuildSubCrossReferences();
void BuildPlaneCrossReferences();
void BuildFacilityCrossReferences();
/// Frees the four lists (the editor's reload rebuilds them).
void DeleteCrossReferences();

/// Classes of the kind that carry every sensor of `sensorIds`, in button-list order, with the
/// button texts. `result` is emptied first. Empty when the lists were never built.
void FindShipClassesBySensors(const std::vector<std::uint16_t>& sensorIds, DialogList& result);
void FindSubClassesBySensors(const std::vector<std::uint16_t>& sensorIds, DialogList& result);
void FindPlaneClassesBySensors(const std::vector<std::uint16_t>& sensorIds, DialogList& result);
void FindFacilityClassesBySensors(const std::vector<std::uint16_t>& sensorIds, DialogList& result);
