/*
 * Shows a 32-bit threat mask as check boxes and, on OK, turns the ticks back into a mask for a
 * unit or a map zone. The unit or zone id is fixed when the dialog opens and travels in the OK
 * callback, so a later change of selection does not redirect the result. An installed sender takes
 * the result in place of the local change.
 */
#include "gameui/ThreatTypeDialog.h"

#include "Arena/Arena.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "common/DialogSpec.h"
#include "gameui/Game2UIThreats.h"
#include "common/GameErrors.h"
#include "navigation/PathOrders.h"
#include "gameui/RefreshView.h"
#include "common/ResourceLoader.h"
#include "gameui/SideSelection.h"
#include "scenario/SideTexts.h"
#include "navigation/PathPoint.h"
#include "scenario/SideManager.h"

// A permutation of 0-31, so a mask survives the trip to boxes and back. Box 1 stands for bit 28:
// mask 0x10000000 ticks box 1 alone.
const std::array<std::uint8_t, 32> kThreatDialogBitOrder = {
    0, 28, 4, 8, 12, 16, 20, 24, 1, 29, 5, 9, 13, 17, 21, 25,
    2, 30, 6, 10, 14, 18, 22, 26, 3, 31, 7, 11, 15, 19, 23, 27,
};

std::array<bool, 32> ThreatMaskToBoxes(std::uint32_t mask)
{
    std::array<bool, 32> boxes{};
    for (std::size_t i = 0; i < 32; ++i) boxes[i] = (mask >> kThreatDialogBitOrder[i]) & 1u;
    return boxes;
}

std::uint32_t ThreatMaskFromBoxes(const std::array<bool, 32>& boxes)
{
    std::uint32_t mask = 0;
    for (std::size_t i = 0; i < 32; ++i)
        if (boxes[i]) mask |= 1u << kThreatDialogBitOrder[i];
    return mask;
}

namespace {
constexpr int kDialogLeft = 30, kDialogTop = 30;
ThreatDialogSender g_sender;

// Check i of the spec is box i; boxes beyond the spec's checks count as unticked.
std::uint32_t MaskOf(const DialogSpec& spec)
{
    std::array<bool, 32> boxes{};
    for (std::size_t i = 0; i < 32 && i < spec.checks.size(); ++i) boxes[i] = spec.checks[i];
    return ThreatMaskFromBoxes(boxes);
}

void UnitOk(std::uint16_t unitId, DialogSpec& spec)
{
    if (g_sender.changeUnitThreats) {
        g_sender.changeUnitThreats(unitId, MaskOf(spec));
        return;
    }
    // Looked up again by id, since the unit may have gone while the dialog was open.
    Unit* u = FindUnit(unitId);
    if (!u) return;
    u->navigationFlags = MaskOf(spec);
    // Planned again round the zones it now avoids.
    if (PathPoint* copy = GetUnitPathCopy(*u)) SetUnitPath(copy, unitId);
}

void ZoneOk(std::uint16_t zoneId, DialogSpec& spec)
{
    std::uint32_t mask = MaskOf(spec);
    // Tested before the empty-mask case below: a mask of the neutral bit alone becomes 0 here and
    // then drops the outline too.
    if ((mask & threatmask::kNeutral) && !ThreatManager::EditorRules()) {
        PostGameMessage("Neutral Zones can only be created in the scenario editor.");
        mask &= ~threatmask::kNeutral;
    }
    if (mask == 0) FreeEditedThreatPoints();
    // Fetched after the possible release above, so no pointer to a freed outline is passed on.
    const PathPoint* points = EditedThreatPoints();
    if (zoneId || points) {
        Arena* world = CurrentWorld();
        const std::uint16_t side = world ? world->Sides().GetCurrentSideId() : 0;
        if (g_sender.setThreatPoly) g_sender.setThreatPoly(mask, zoneId, points, side);
        else if (Game2UI::SetThreatPoly(mask, zoneId, points, side) == 0) SetThreatEditFailed(true);
        RefreshView(0);
    }
}
}  // namespace

void SetThreatDialogSender(ThreatDialogSender sender) { g_sender = std::move(sender); }

void OpenThreatTypeDialog()
{
    const std::uint16_t unitId = SelectedUnitId();
    std::unique_ptr<DialogSpec> spec;
    std::string title;
    std::uint32_t mask = 0;
    if (unitId && IsPlayerUnit(unitId)) {
        mask = FindUnit(unitId)->navigationFlags;
        spec = NewDialogSpec(kThreatTypeDialogLayout, [unitId](DialogSpec& s) { UnitOk(unitId, s); });
        title = "Select Applicable Threat Types";
    } else {
        if (!EditedThreatPoints()) return;
        const std::uint16_t zoneId = SelectedThreatZoneId();
        mask = GetThreatPolyTypeMask(0, zoneId);
        spec = NewDialogSpec(kThreatTypeDialogLayout, [zoneId](DialogSpec& s) { ZoneOk(zoneId, s); });
        spec->cancel = [](DialogSpec&) { FreeEditedThreatPoints(); };
        title = ResourceLoader::Load(sidetext::kZoneDialogTitle);
    }
    // Added in box order, because MaskOf reads the checks back by index.
    for (bool ticked : ThreatMaskToBoxes(mask)) AddCheckItem(*spec, ticked);
    ShowDialog(std::move(spec), kDialogLeft, kDialogTop, title);
}
