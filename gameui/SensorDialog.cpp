/*
 * Turns the emission states of one selected unit, or of a rectangle selection, into a dialog spec
 * and turns the accepted spec back into orders. Radios and numbers are found by position alone, so
 * the order in which the builder adds them and the indexes used by the two callbacks must change
 * together. The accept callback issues an order per row and unit, and the close callback releases
 * the targets and may open the station's aircraft selection. Both reach the same targets through
 * the spec's owner pointer.
 */
#include "gameui/SensorDialog.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/RemoteUnitEvents.h"
#include "common/DialogSpec.h"
#include "gameui/Game2Nav.h"
#include "common/GameErrors.h"
#include "common/ResourceLoader.h"
#include "gameui/SideSelection.h"
#include "gameui/StationAircraftSelection.h"
#include "gameui/Game2UI.h"
#include "navigation/PathPoint.h"

namespace {
constexpr int kRows = 4, kColumns = 3;  // radar, sonar, jammer, comm; passive, active, intermittent
constexpr std::uint32_t kTitle = 0x7B006E;
constexpr std::uint32_t kCommsActiveFlag = 0x100;
constexpr std::uint16_t kRowSensorKind[3] = {1, 5, 7};

/// Who the orders are for; the dialog's callbacks share it until the spec goes.
struct SensorTargets {
    std::uint16_t unitId = 0;  ///< one unit, or 0 for the list
    std::vector<std::uint16_t> ids;
    std::unique_ptr<PathPoint> point;  ///< a copy of the edited path's selected point (one unit only)
    bool selectionOpened = false;
};

// These defaults are what a rectangle selection shows for the periods, because only the state is
// gathered from its units. Periods are in minutes, spreads in percent.
struct RowValues {
    int state = 0;
    int active = 1, activeSpread = 0, passive = 5, passiveSpread = 0;
};

int StateOf(Unit& u, int row)
{
    if (row < 3) return u.GetEmissionState(kRowSensorKind[row]);
    // Intermittent is tested before the active flag, so a unit with both reports 2.
    if (u.emissionSchedules[3].intermittent.Get()) return 2;
    return (u.Flags() & kCommsActiveFlag) ? 1 : 0;
}

// Converts to whole minutes, dropping the rest: 150 s gives 2. Less than a minute gives the
// fallback, and anything longer than 30 minutes gives 30.
int Minutes(std::uint16_t seconds, int fallback)
{
    const int m = seconds / 60;
    return m < 1 ? fallback : std::min(m, 30);
}

SensorTargets* TargetsOf(const DialogSpec& spec) { return static_cast<SensorTargets*>(spec.owner); }

OrderDelivery DeliveryOf(int mode)
{
    return mode == kSensorNow ? OrderDelivery::NowOrAtPoint : mode == kSensorWithStation ? OrderDelivery::WithStation : OrderDelivery::Pending;
}
}  // namespace

std::unique_ptr<DialogSpec> BuildSensorDialogSpec(int mode, int valueA, int valueB)
{
    // The spec's owner is a raw pointer; the copies of this shared pointer captured by both
    // callbacks keep the targets alive for as long as the spec holds them.
    auto targets = std::make_shared<SensorTargets>();
    std::array<RowValues, kRows> rows{};
    if (Unit* u = SelectedUnitId() ? FindUnit(SelectedUnitId()) : nullptr) {
        targets->unitId = u->GetId();
        // While a threat zone is edited, the edited chain is its outline and not a unit's path, so
        // no point is taken. Copying the point keeps it valid if the edited path is deleted while
        // the dialog is open.
        if (const PathPoint* p = EditedThreatPolyId() == 0 ? EditedPathCurrent() : nullptr) targets->point = std::make_unique<PathPoint>(p);
        for (int r = 0; r < kRows; ++r) {
            const auto& v = u->emissionSchedules[static_cast<std::size_t>(r)].values;
            // The schedule stores the passive time and spread first and the active pair after
            // them, while RowValues begins with the active pair; hence the indexes 2, 3, 0, 1.
            rows[static_cast<std::size_t>(r)] = {StateOf(*u, r), Minutes(v[2].Get(), 1), std::min<int>(v[3].Get(), 100), Minutes(v[0].Get(), 5),
                                                 std::min<int>(v[1].Get(), 100)};
        }
    } else {
        for (std::uint16_t id : SelectedUnitIds()) {
            Unit* unit = FindUnit(id);
            if (!unit || !IsPlayerUnit(*unit)) continue;
            targets->ids.push_back(id);
            // The highest state among the units is shown: one passive and one intermittent radar
            // give 2, intermittent.
            for (int r = 0; r < kRows; ++r) rows[static_cast<std::size_t>(r)].state = std::max(rows[static_cast<std::size_t>(r)].state, StateOf(*unit, r));
        }
        if (targets->ids.empty()) return nullptr;
    }
    auto spec = NewDialogSpec(15, targets.get(), targets->unitId, [targets](DialogSpec& s) { Sensor1::SensDial1Creator(s); },
                              [targets](DialogSpec& s) { SensorDialog1CleanUp(s); });
    // Radios go in column by column, so an item's index is column * 4 + row: intermittent jammer
    // is 2 * 4 + 2 = 10.
    for (int column = 0; column < kColumns; ++column)
        for (int r = 0; r < kRows; ++r) AddRadioItem(*spec, rows[static_cast<std::size_t>(r)].state == column);
    // The numbers fill four blocks of four rows, at indexes 0, 4, 8 and 12. The mode then lands at
    // 16 and the station values at 17 and 18.
    for (int r = 0; r < kRows; ++r) AddNumberItem(*spec, static_cast<std::int16_t>(rows[static_cast<std::size_t>(r)].active));
    for (int r = 0; r < kRows; ++r) AddNumberItem(*spec, static_cast<std::int16_t>(rows[static_cast<std::size_t>(r)].activeSpread));
    for (int r = 0; r < kRows; ++r) AddNumberItem(*spec, static_cast<std::int16_t>(rows[static_cast<std::size_t>(r)].passive));
    for (int r = 0; r < kRows; ++r) AddNumberItem(*spec, static_cast<std::int16_t>(rows[static_cast<std::size_t>(r)].passiveSpread));
    AddNumberItem(*spec, static_cast<std::int16_t>(mode));
    AddNumberItem(*spec, static_cast<std::int16_t>(valueA));
    AddNumberItem(*spec, static_cast<std::int16_t>(valueB));
    spec->modal = true;
    return spec;
}

bool OpenSensorDialog(int mode, int valueA, int valueB)
{
    auto spec = BuildSensorDialogSpec(mode, valueA, valueB);
    if (!spec) return false;
    std::string title = ResourceLoader::Load(kTitle);
    if (title.empty()) title = "Sensor Settings";
    ShowDialog(std::move(spec), 0, 0, title);
    return true;
}

void Sensor1::SensDial1Creator(DialogSpec& spec)
{
    SensorTargets* targets = TargetsOf(spec);
    if (!targets || spec.radios.size() < kRows * kColumns || spec.numbers.size() < 19) {
        ReportNonfatalError("Sensor1::SensDial1Creator: newhead is NULL");
        return;
    }
    const int mode = spec.numbers[16];
    // Orders left from an earlier station choice are dropped once, before the loop below issues
    // the new ones.
    if (mode == kSensorForStation) PendingStationOrders().clear();
    std::vector<std::uint16_t> units = targets->unitId ? std::vector<std::uint16_t>{targets->unitId} : targets->ids;
    const PathPoint* point = targets->unitId ? targets->point.get() : nullptr;
    for (int r = 0; r < kRows; ++r) {
        // The first radio set in the row wins; with none set the row counts as passive.
        int state = 0;
        for (int column = 0; column < kColumns; ++column)
            if (spec.radios[static_cast<std::size_t>(column * kRows + r)]) {
                state = column;
                break;
            }
        IntermittentTiming timing;
        // The dialog's values are limited again before the narrowing casts: 30 minutes become 1800
        // s. Zero is accepted here, although the builder fills in at least 1.
        timing.active_s = static_cast<std::uint16_t>(std::clamp<int>(spec.numbers[static_cast<std::size_t>(r)], 0, 30) * 60);
        timing.activeSpread = static_cast<std::int8_t>(std::clamp<int>(spec.numbers[static_cast<std::size_t>(4 + r)], 0, 100));
        timing.passive_s = static_cast<std::uint16_t>(std::clamp<int>(spec.numbers[static_cast<std::size_t>(8 + r)], 0, 30) * 60);
        timing.passiveSpread = static_cast<std::int8_t>(std::clamp<int>(spec.numbers[static_cast<std::size_t>(12 + r)], 0, 100));
        for (std::uint16_t id : units) {
            // Units are looked up again by id because they may have gone or changed hands since
            // the dialog was built.
            Unit* u = FindUnit(id);
            if (!u || !IsPlayerUnit(*u)) continue;  // others of a selection are left out silently
            if (r < 3) OrderSensorState(id, state, r, point, DeliveryOf(mode), timing);
            else OrderCommState(id, state, point, DeliveryOf(mode), timing);
        }
    }
    // The player set this unit's sensors by hand from that point on.
    if (targets->unitId && point && IsPlayerUnit(targets->unitId)) AddPathEvent(targets->unitId, new UserSensorSetEvent(targets->unitId), point);
}

void SensorDialog1CleanUp(DialogSpec& spec)
{
    SensorTargets* targets = TargetsOf(spec);
    if (!targets) {
        ReportNonfatalError("SensorDialog1CleanUp: data is NULL");
        return;
    }
    targets->ids.clear();
    targets->point.reset();
    if (spec.numbers.size() >= 19 && spec.numbers[16] == kSensorForStation && !targets->selectionOpened) {
        // Set before the call, so that another clean-up of the same targets does not open the
        // selection twice.
        targets->selectionOpened = true;
        OpenStationAircraftSelection(spec.numbers[17], spec.numbers[18]);
    }
}
