/*
 * Runs four radio lists for patrol types from one table of shapes. Opening a list puts the
 * formation window's id into the dialog and preselects the member's current kind; the matching OK
 * handler turns the selected item back into a kind. Three of the handlers then apply axis, sector
 * and kind, or send them when this is a client, while the aircraft handler passes the kind on to
 * the emission dialog. The dialog holds only the window's id, so each handler looks the window up
 * again before it acts.
 */
#include "gameui/PatrolTypeLists.h"

#include <algorithm>
#include <string>

#include "Arena/Entities/GroupServices.h"
#include "MISSION/MissionBuild.h"
#include "MPLR/GameEventSender.h"
#include "common/DialogSpec.h"
#include "gameui/FormWindow.h"
#include "gameui/FormWindowState.h"
#include "common/GameErrors.h"
#include "common/ResourceLoader.h"
#include "gameui/Game2UI.h"
#include "gameui/SensorDialog.h"

namespace {
// One list: the first count entries of kinds are the station kinds in the order of the radio
// items, and noneKind is the answer when no item is selected.
struct ListShape {
    std::uint32_t type;
    const char* name;
    std::uint8_t kinds[5];
    int count;
    std::uint8_t noneKind;
};
// The order of kinds must agree with the item numbers in PreselectedItem. Kind 8 is the third
// entry of the helicopter row, and PreselectedItem returns 3 for it.
constexpr ListShape kLists[] = {
    {patroltypes::kShipList, "ShipPatrolType", {2, 3, 5}, 3, 3},
    {patroltypes::kAircraftList, "ACPatrolType", {4, 7, 6, 8, 11}, 5, 4},
    {patroltypes::kPlaneList, "PlanePatrolType", {4, 7, 11}, 3, 4},
    {patroltypes::kHelicopterList, "HeloPatrolType", {7, 6, 8, 11}, 4, 6},
};

const ListShape* Shape(std::uint32_t list)
{
    for (const ListShape& s : kLists)
        if (s.type == list) return &s;
    return nullptr;
}

FormWindowState* FindFormWindow(std::uint16_t windowId)
{
    auto& windows = OpenFormWindows();
    const auto it = std::find_if(windows.begin(), windows.end(), [&](const FormWindowState& w) { return w.windowId == windowId; });
    return it == windows.end() ? nullptr : &*it;
}

bool OpenList(std::uint32_t list, std::uint16_t windowId, void (*done)(DialogSpec&))
{
    // Found for each of the four list constants the openers pass; a further list needs its own row
    // in kLists.
    const ListShape* shape = Shape(list);
    if (!FindFormWindow(windowId)) {
        // The window went before its list could open: the request is dropped.
        ReportNonfatalError(std::string("patrltyp.cpp::") + shape->name + ": no window");
        return false;
    }
    auto spec = NewDialogSpec(list, nullptr, 0, [done](DialogSpec& s) { done(s); }, nullptr);
    // The OK handler reads this id back to find the window again.
    spec->data = windowId;
    const int preselected = patroltypes::PreselectedItem(list, GetCurrentMemberStationKind());
    // Items count from 1 to match PreselectedItem, while the radios that ChosenKind reads count
    // from 0.
    for (int i = 1; i <= shape->count; ++i) AddRadioItem(*spec, i == preselected);
    std::string caption = ResourceLoader::Load(patroltypes::kCaptionText);
    if (caption.empty()) caption = "Select Patrol Type";
    ShowDialog(caption, list, std::move(spec), true);
    return true;
}

/// The ship, plane and helicopter lists' common OK: the window's axis, the sector and the kind.
void ApplyStationChoice(std::uint32_t list, DialogSpec& spec)
{
    // The window may have been closed while the list was open; the choice is then dropped without
    // a message.
    const FormWindowState* window = FindFormWindow(static_cast<std::uint16_t>(spec.data));
    if (!window) return;
    const std::uint8_t kind = patroltypes::ChosenKind(list, spec);
    RangeBearingPair inner, outer;
    // The sector drawn in the window; the member's own when none was.
    if (!GetFormationWindowSector(window->windowId, inner, outer)) GetCurrentMemberStationSector(inner, outer);
    // A client sends the whole choice in one message and returns before any of its own station
    // data is changed.
    if (missions::GetBuild() == missions::Build::Client) {
        SendShipPatrolSet({window->currentAxis, inner.bearing, outer.bearing, kind, inner.range, outer.range});
        return;
    }
    SetCurrentMemberStationType(window->currentAxis);
    SetCurrentMemberStationSector(inner, outer);
    SetCurrentMemberStationMode(kind);
}
}  // namespace

int patroltypes::PreselectedItem(std::uint32_t list, std::uint16_t kind)
{
    // A kind the list does not offer selects the item that stands for the row's noneKind. Kind 6
    // in the plane list gives item 1, which is kind 4.
    switch (list) {
    case kShipList: return kind == 2 ? 1 : kind == 5 ? 3 : 2;
    case kAircraftList: return kind == 6 ? 3 : kind == 7 ? 2 : kind == 8 ? 4 : kind == 11 ? 5 : 1;
    case kPlaneList: return kind == 7 ? 2 : kind == 11 ? 3 : 1;
    case kHelicopterList: return kind == 7 ? 1 : kind == 8 ? 3 : kind == 11 ? 4 : 2;
    default: return 0;
    }
}

std::uint8_t patroltypes::ChosenKind(std::uint32_t list, const DialogSpec& spec)
{
    const ListShape* shape = Shape(list);
    if (!shape) return 0;
    std::uint8_t kind = shape->noneKind;
    // Bounded by both counts, so surplus radios are ignored. In the ship list, selecting only the
    // second item gives kind 3.
    for (std::size_t i = 0; i < spec.radios.size() && i < static_cast<std::size_t>(shape->count); ++i)
        if (spec.radios[i]) kind = shape->kinds[i];
    return kind;
}

bool ShipPatrolType(std::uint16_t windowId) { return OpenList(patroltypes::kShipList, windowId, &ShipPatrolTypeDone); }
bool ACPatrolType(std::uint16_t windowId) { return OpenList(patroltypes::kAircraftList, windowId, &ACPatrolTypeDone); }
bool PlanePatrolType(std::uint16_t windowId) { return OpenList(patroltypes::kPlaneList, windowId, &PlanePatrolTypeDone); }
bool HeloPatrolType(std::uint16_t windowId) { return OpenList(patroltypes::kHelicopterList, windowId, &HeloPatrolTypeDone); }

void ShipPatrolTypeDone(DialogSpec& spec) { ApplyStationChoice(patroltypes::kShipList, spec); }
void PlanePatrolTypeDone(DialogSpec& spec) { ApplyStationChoice(patroltypes::kPlaneList, spec); }
void HeloPatrolTypeDone(DialogSpec& spec) { ApplyStationChoice(patroltypes::kHelicopterList, spec); }

void ACPatrolTypeDone(DialogSpec& spec)
{
    // Nothing about the station is changed here; the chosen kind travels on as an argument.
    if (!FindFormWindow(static_cast<std::uint16_t>(spec.data))) return;
    // The emission dialog completes the station change.
    OpenSensorDialog(kSensorForStation, static_cast<int>(spec.data), patroltypes::ChosenKind(patroltypes::kAircraftList, spec));
}
