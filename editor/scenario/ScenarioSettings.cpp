/*
 * Shows the dialogs for the scenario's start date, duration, staff notes and creation, and applies
 * their answers; it also sets sonar conditions and exports the scenario's texts. A function that
 * opens a dialog fills a DialogSpec item by item, and the matching OK callback reads the items
 * back by position. The two must therefore change together, or values land in the wrong fields.
 * The callbacks look up the world again instead of keeping a pointer from when the dialog was
 * opened.
 */
#include "editor/scenario/ScenarioSettings.h"

#include <cmath>
#include <fstream>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/GameSettings.h"
#include "Arena/ScenarioHeader.h"
#include "Arena/Session.h"
#include "Event/EventTypes.h"
#include "Event/MessageEvents.h"
#include "Event/TimeControlEvents.h"
#include "common/RandomGen.h"
#include "editor/scenario/ScenarioCreator.h"
#include "common/DialogSpec.h"
#include "gameui/FileRequester.h"
#include "gameui/MenuBar.h"
#include "common/GameErrors.h"
#include "gameui/SideSelection.h"
#include "navigation/PathPoint.h"
#include "platform/Paths.h"
#include "sensors/SonarData.h"

namespace {
constexpr std::uint32_t kLayoutCreator = 2, kLayoutDuration = 25, kLayoutStaffNote = 35, kLayoutStartDate = 40;

// Null when there is no session or the session has no arena yet.
Arena* World()
{
    Session* s = CurrentSession();
    return s ? s->arena.get() : nullptr;
}

// The sum is made in 64 bits so that large entries do not overflow, then limited to what 32
// unsigned bits hold; a negative total becomes 0. For example, 1 day, 2 hours and 30 minutes give
// 86400 + 7200 + 1800 = 95400.
std::uint32_t DelaySeconds(int days, int hours, int minutes)
{
    const std::int64_t t = std::int64_t{days} * 86400 + std::int64_t{hours} * 3600 + std::int64_t{minutes} * 60;
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(t, 0, UINT32_MAX));
}

// Absorption per ocean and season (rows ocean x 3 + season), bands 0-4.
constexpr double kAbsorption[18][5] = {
    {0.0011, 0.0527, 0.156, 0.5016, 1.9203}, {0.0012, 0.0551, 0.1573, 0.5226, 2.0228},
    {0.0013, 0.0574, 0.1589, 0.5434, 2.1325}, {0.0006, 0.0327, 0.1222, 0.3691, 1.3573},
    {0.0007, 0.0352, 0.1244, 0.3839, 1.4717}, {0.0007, 0.0377, 0.1262, 0.4026, 1.5897},
    {0.0005, 0.0236, 0.0789, 0.3497, 1.6707}, {0.0005, 0.0249, 0.081, 0.373, 1.794},
    {0.0006, 0.0261, 0.0835, 0.3976, 1.9267}, {0.001, 0.0564, 0.2215, 0.5742, 1.5902},
    {0.0012, 0.0647, 0.2275, 0.5839, 1.7967}, {0.0014, 0.0733, 0.2301, 0.6122, 1.9985},
    {0.0007, 0.0429, 0.1762, 0.4826, 1.3691}, {0.0008, 0.0441, 0.1777, 0.4831, 1.4017},
    {0.0008, 0.0453, 0.1791, 0.484, 1.4357},  {0.0024, 0.094, 0.2346, 0.7112, 2.5383},
    {0.0025, 0.0946, 0.2349, 0.7133, 2.5616}, {0.0025, 0.0952, 0.2352, 0.7154, 2.5853},
};
// The depth is kept positive here and negated when it is stored in the sonar data.
struct ZoneBand {
    double depth;
    std::uint16_t range;
};
constexpr ZoneBand kZoneBands[4] = {{2135.0, 26}, {3050.0, 30}, {4270.0, 35}, {2440.0, 20}};
}  // namespace

// The position of a text is the index that is stored and used to find table rows, so reordering
// these lists would change the meaning of stored conditions.
const char* const kSonarOceans[6] = {"North Atlantic", "Mid Atlantic/Pacific", "North Pacific",
                                     "Mediterranean", "Indian", "Arctic"};
const char* const kSonarSeasons[3] = {"Summer", "Spring/Autumn", "Winter"};
const char* const kSonarZoneBands[4] = {"Polar Latitudes", "Mid-Latitudes", "Equatorial Latitudes", "Mediterranean"};

void ShowResetStartDateDialog()
{
    if (!IsMapLoaded()) return;
    const StartDate& d = World()->GetStartDate();
    auto spec = NewDialogSpec(kLayoutStartDate, OnResetStartDateOK);
    // The items go in as month, hour, day, minute, year, second, which is the order
    // OnResetStartDateOK reads. The stored year counts from 1900, so 94 is shown as 1994.
    for (int v : {int{d.month}, int{d.hour}, int{d.day}, int{d.minute}, d.year + 1900, int{d.second}})
        AddNumberItem(*spec, static_cast<std::int16_t>(v));
    ShowDialog(std::move(spec), 0, 0, "Reset Start Date");
}

void OnResetStartDateOK(DialogSpec& spec)
{
    Arena* world = World();
    if (!world) return;
    const int month = DialogItemValue(spec, 0), hour = DialogItemValue(spec, 1), day = DialogItemValue(spec, 2);
    const int minute = DialogItemValue(spec, 3), year = DialogItemValue(spec, 4), second = DialogItemValue(spec, 5);
    // The check comes before anything is written, so a refused date leaves the old one in force.
    if (const std::string problem = StartDateProblem(day, month, year, hour, minute, second); !problem.empty()) {
        ReportNonfatalError("Reset Start Date: " + problem);
        return;
    }
    world->SetStartDate(MakeStartDate(day, month, year, hour, minute, second));
}

void MakeDurationDialog()
{
    if (!IsMapLoaded()) return;
    Arena& world = *World();
    std::uint32_t secs = 0;
    // The first queued end supplies the time; without one the dialog shows zeros.
    if (GameEvent* end = world.Events().FindNext(nullptr, Code(EventType::TimesUp))) secs = end->GetTime();
    auto spec = NewDialogSpec(kLayoutDuration, OnDurationOK);
    AddCheckItem(*spec, false);
    // Days are capped at 32767 because the item holds 16 signed bits, while 32-bit seconds can
    // reach 49710 days. For 95400 seconds the three items show 1 day, 2 hours and 30 minutes;
    // seconds beyond a full minute are not shown.
    AddNumberItem(*spec, static_cast<std::int16_t>(std::min<std::uint32_t>(secs / 86400, 0x7FFF)));
    AddNumberItem(*spec, static_cast<std::int16_t>(secs / 3600 % 24));
    AddNumberItem(*spec, static_cast<std::int16_t>(secs / 60 % 60));
    ShowDialog(std::move(spec), 20, 20, "Scenario Duration");
}

void OnDurationOK(DialogSpec& spec)
{
    Arena* world = World();
    if (!world) return;
    // The old end has to go before the new one is queued, since this call would remove the new
    // event as well.
    world->Events().RemoveUnitEvents(0, Code(EventType::TimesUp));
    const std::uint32_t t =
        std::max<std::uint32_t>(DelaySeconds(DialogItemValue(spec, 1), DialogItemValue(spec, 2), DialogItemValue(spec, 3)), 60);
    world->Events().Schedule(new TimesUpEvent(t), true);
    if (DialogItemValue(spec, 0) != 0) world->RequestClockReset();
}

void MakeNewStaffNote()
{
    auto spec = NewDialogSpec(kLayoutStaffNote, OnNewStaffNoteOK);
    // The text is item 0, so the delay's days, hours and minutes are items 1 to 3.
    AddStringItem(*spec, 1025);
    for (int i = 0; i < 3; ++i) AddNumberItem(*spec, 0);
    spec->title = "Make New Staff Note";
    ShowDialog("", kLayoutStaffNote, std::move(spec), false);
}

void OnNewStaffNoteOK(DialogSpec& spec)
{
    Arena* world = World();
    if (!world) return;
    const std::uint32_t when = DelaySeconds(DialogItemValue(spec, 1), DialogItemValue(spec, 2), DialogItemValue(spec, 3));
    auto* note = new StaffNoteEvent(world->Sides().GetCurrentSideId(), when);
    note->SetText(spec.strings.empty() ? std::string() : spec.strings.front().text);
    // A note hung on a waypoint is not put in the world's queue as well; it goes to one place or
    // the other.
    if (PathPoint* waypoint = EditedPathCurrent()) waypoint->AddEvent(note);
    else world->Events().Schedule(note, true);
}

void OpenScenarioCreator()
{
    // The lambda captures nothing, so it converts to a plain function pointer that can be called
    // at once or handed to the confirmation dialog.
    void (*show)() = [] {
        auto spec = NewDialogSpec(kLayoutCreator, CreateScenarioFromSelection);
        // Radio buttons take items 0 to 3 with the first one set, the weather box is item 4, and
        // the numbers follow from item 5.
        for (int i = 0; i < 4; ++i) AddRadioItem(*spec, i == 0 ? 1 : 0);
        AddCheckItem(*spec, true);
        // Day, hour, duration days, north, south, east, west, month, minute, duration hours, year,
        // second, duration minutes.
        for (int v : {1, 12, 0, 0, 0, 0, 0, 1, 0, 0, 1994, 0, 0}) AddNumberItem(*spec, static_cast<std::int16_t>(v));
        ShowDialog(std::move(spec), 20, 20, "Scenario Data Selection");
    };
    if (!CurrentSession()) {
        show();
        return;
    }
    ShowConfirmDialog("The open scenario will be closed. Make a new scenario?", show);
}

void CreateScenarioFromSelection(DialogSpec& spec)
{
    ScenarioCreatorChoice c;
    c.selection.projection = 1;
    // The radio position plus one is the projection, so the third button gives 3. With no button
    // set the value stays 1.
    for (int i = 0; i < 4; ++i)
        if (DialogItemValue(spec, static_cast<std::size_t>(i)) != 0) c.selection.projection = static_cast<std::uint8_t>(i + 1);
    c.weather = DialogItemValue(spec, 4) != 0;
    // Skips the four radio buttons and the check box: n(0) is item 5, the day, and n(10) is item
    // 15, the year.
    auto n = [&](int i) { return DialogItemValue(spec, static_cast<std::size_t>(5 + i)); };
    c.day = n(0), c.hour = n(1), c.durationDays = n(2);
    c.selection.north = n(3), c.selection.south = n(4), c.selection.east = n(5), c.selection.west = n(6);
    c.month = n(7), c.minute = n(8), c.durationHours = n(9), c.year = n(10), c.second = n(11), c.durationMinutes = n(12);
    CreateScenario(c);
    OpenSideWindow();
}

bool ApplySonarConditions(SonarData& data, RandomGen& random, int ocean, int season, int band)
{
    // All three indexes are tested before the first write. This also catches the -1 the dialog
    // gives for a list without a selection.
    if (ocean < 0 || ocean > 5 || season < 0 || season > 2 || band < 0 || band > 3) return false;
    data.SetOcean(static_cast<std::uint32_t>(ocean));
    data.SetSeason(static_cast<std::uint32_t>(season));
    data.SetZoneBand(static_cast<std::uint32_t>(band));
    // Each ocean has three rows, one per season: Mediterranean (3) in Spring/Autumn (1) uses row 3
    // x 3 + 1 = 10, whose first value is 0.0012.
    for (int i = 0; i < SonarData::kBands; ++i)
        data.SetAbsorption(i, static_cast<float>(kAbsorption[ocean * 3 + season][i]));
    const ZoneBand& z = kZoneBands[band];
    data.SetConvergenceDepth(-z.depth);
    // The draw varies the spacing between otherwise equal settings. For band 0 a draw of 0 gives
    // 1822.8348 x 26 / 1000 = 47.39 and a draw of 0.1 gives 52.66; the cast drops the fraction,
    // leaving 47 and 52.
    const double range = (random.Uniform(0.2) * 2025.372 + 1822.8348) * z.range / 1000.0;
    data.SetZoneSpacing(static_cast<std::uint16_t>(range));
    // Comes last so that the tables are built from the new values.
    data.BuildLossTables();
    return true;
}

bool ExportScenarioText(const std::string& path)
{
    // Binary mode writes each "\n" as a single byte, and an existing file is emptied first.
    std::ofstream out(plat::ToNativePath(path), std::ios::binary | std::ios::trunc);
    if (!out) return false;
    Session* s = CurrentSession();
    const ScenarioHeader& header = s ? s->header : DefaultScenarioHeader();
    out << header.Name() << "\n" << header.Description() << "\n\n";
    if (s && s->arena) {
        SideList& sides = s->arena->Sides().Sides();
        for (Side* side = sides.First(); side; side = SideList::Next(side))
            out << "\n" << side->name << "\n" << side->briefing << "\n\n";
    }
    out.put('\0');
    // Flushing before the state is tested lets an error in writing the buffered text show up in
    // the result.
    out.flush();
    return static_cast<bool>(out);
}

bool ExportScenarioTextReporting(const std::string& path)
{
    if (ExportScenarioText(path)) return true;
    ReportNonfatalError("Export Text Data: " + path + " could not be written.\n");
    return false;
}

void ExportTextDataCallback(const std::string& path)
{
    if (!path.empty()) ExportScenarioTextReporting(path);
}

File_Requester* OpenExportTextDataRequester()
{
    if (!IsMapLoaded()) return nullptr;
    return OpenFileRequester(kRequestSaveInfo, "*.SCT", Game().scenarioDir, ExportTextDataCallback);
}
