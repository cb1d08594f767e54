/*
 * Gathers the aircraft entries of player units into a list of working references and lets the
 * player mark, split, reload or edit them in a single window. The opening functions filter the
 * hosts' entries and hand the list over; every button goes through one static callback, which
 * reaches the window through g_open. Marks and loadout choices are kept on the references, and
 * Continue turns them into launches, mission or station assignments, or an edited unit. How many
 * aircraft an action covers is asked in a dialog, whose answer looks the window up again. Launch
 * and station orders first bring the live entries in line with the references.
 */
#include "gameui/LaunchACWindow.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "Arena/Arena.h"
#include "Arena/Components/Attacks.h"
#include "Arena/CurrentSession.h"
#include "Arena/Session.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Formation/StationRecord.h"
#include "MISSION/AirFacility.h"
#include "MISSION/LaunchAircraftEvent.h"
#include "MISSION/OperationsManager.h"
#include "MISSION/ReadyAircraftEvent.h"
#include "MISSION/PlaneRecRef.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexLoadout.h"
#include "annex/AnnexPlane.h"
#include "annex/AnnexWeapon.h"
#include "annex/WeaponRec.h"
#include "MISSION/AircraftLaunchOrders.h"
#include "gameui/FormWindow.h"
#include "gameui/Game2Nav.h"
#include "gameui/Game2UICommands.h"
#include "common/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/ListWidgets.h"
#include "gameui/NameEntry.h"
#include "gameui/PlayerMessages.h"
#include "common/ResourceLoader.h"
#include "gameui/SideSelection.h"
#include "gameui/SoundManager.h"
#include "gameui/UI2SIDE.h"
#include "uikit/RedrawNow.h"
#include "uikit/GlobalUILock.h"
#include "uikit/UIButton.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIText.h"
#include "uikit/UIString.h"
#include "uikit/UIVtList.h"
#include "uikit/UIWindowManager.h"
#include "uikit/UIWindowObject.h"

namespace {
constexpr const char* kNoneSelected = "No entry selected.";
constexpr const char* kHeader = "#   Aircraft                  Loadout              Status  Assignment";
// Set by the window's constructor and cleared by its destructor. Button callbacks and count
// dialogs go through it rather than keep a pointer, so an answer that comes after the window has
// closed finds null.
LaunchACWindow* g_open = nullptr;
// The unit editor's callbacks. Any of them may be empty, so each is tested before it is called.
EditAircraftHooks g_editHooks;

// Size class index (small, medium, large, very large) of an aircraft class; -1 when it is not listed.
int SizeIndex(std::uint16_t classId)
{
    switch (PlaneRec::SizeOfClass(classId)) {
        case 2: return 0;
        case 3: return 1;
        case 4: return 2;
        case 8: return 3;
        // The index addresses the capacity and used-places arrays, so callers must test for -1
        // before using it.
        default: return -1;
    }
}
// Entries the window shows are working copies: their "removed" byte marks them for the window's order.
bool Ordered(const PlaneRecRef& r) { return r.removed != 0; }
void SetOrdered(PlaneRecRef& r, bool on) { r.removed = on ? 1 : 0; }

// Looks the host and entry up afresh by id on each call, so an entry that has gone in the meantime
// gives null instead of a stale pointer. hostOut is filled even when the entry is missing, and a
// non-null entry means the host is non-null too; callers dereference the host on that strength.
PlaneRec* EntryOf(const PlaneRecRef& ref, Unit** hostOut = nullptr)
{
    Unit* host = FindUnit(ref.hostId);
    if (hostOut) *hostOut = host;
    PlaneRecList* entries = host ? AircraftListOf(*host) : nullptr;
    return entries ? entries->Find(ref.entryId) : nullptr;
}

std::string Cut(const std::string& s, std::size_t n) { return s.size() > n ? s.substr(0, n) : s; }

// Never shortens: a longer text is returned whole, so callers that need a fixed column cut it
// first.
std::string Padded(const std::string& s, std::size_t width)
{
    return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

// Both forms fill a seven character column: 95 minutes gives " 1:35  ".
std::string ReadyText(std::uint16_t minutes)
{
    if (minutes == PlaneRecRef::kCustomReady) return "CUSTOM ";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%2d:%02d  ", minutes / 60, minutes % 60);
    return buf;
}

// The result is at least 1, and 16 before there is a display, so layout sums never work with a
// zero height.
int CellHeight() { return Kit().display ? std::max(Kit().display->cellHeight, 1) : 16; }

// An entry passes when the largest runway class the host can launch from is equal to or above the
// class it needs.
bool HostLaunchesClass(Unit& host, const PlaneRec& entry) { return LargestLaunchRunwayClass(host) >= entry.GetRunwayClass(); }

// Refreshes a reference from its entry before it is shown: class, loadout and the minutes to ready.
void Refresh(PlaneRecRef& ref)
{
    PlaneRec* entry = EntryOf(ref);
    if (!entry) return;
    if (ref.classId == 0) ref.classId = entry->classId;
    // The reference starts from the load the entry really has; a later choice in the window makes
    // the two differ, and that difference is what SyncAircraftEntries acts on.
    if (ref.loadoutId != entry->loadoutId) ref.loadoutId = entry->loadoutId.Get();
    const Arena* world = CurrentWorld();
    const std::uint32_t now = world ? world->GameTime() : 0;
    // Times are in seconds and the result is whole minutes rounded down: 150 seconds left gives 2,
    // and under a minute gives 0. The cap keeps a distant time from wrapping round in 16 bits.
    // Ready entries and those with a launch pending have no time left to show.
    if (!(entry->status & PlaneRec::kReadyBits) && !(entry->status & PlaneRec::kLaunchPending))
        ref.minutesToReady = entry->readyTime > now ? static_cast<std::uint16_t>(std::min<std::uint32_t>((entry->readyTime - now) / 60, 0xFFFE)) : 0;
    else
        ref.minutesToReady = 0;
}

// The no-aircraft notice: a staff window when aircraft alerts are shown, the sound and the message log.
void TellNoAircraft(bool station)
{
    ThreadSafe guard(GlobalUILock());
    // Without an interface there is nowhere to show the notice, so it is dropped.
    if (!InterfaceWindowManager()) return;
    ShowUnitMessage(station ? "No aircraft available that are appropriate for the station" : "No aircraft available to launch", 0, 0,
                    staffcat::kAircraftState);
}
}  // namespace

// Builds one row of the entry list. False means the aircraft class is not in the database, and
// Rebuild then erases the reference. This is more than formatting: it can fill in the reference's
// class and reset an unknown loadout on both the reference and the live entry.
bool FormatLaunchEntryLine(PlaneRecRef& ref, int mode, std::string& line)
{
    Unit* host = nullptr;
    PlaneRec* entry = EntryOf(ref, &host);
    if (ref.classId == 0 && entry) ref.classId = entry->classId;
    const AnnexPlane* cls = FindAnnexPlane(ref.classId);
    if (!cls) {
        ThreadSafe guard(GlobalUILock());
        PostGameMessage("Deleting Invalid PlaneRec (probable missing annex entry)!");
        return false;
    }
    char count[8];
    std::snprintf(count, sizeof count, "%-4d", static_cast<int>(ref.count));
    line = count;
    line += Padded(Cut((cls->modelNumber.empty() ? "" : cls->modelNumber + " ") + cls->name, 26), 22);
    line += "   ";
    if (const AnnexLoadout* l = FindAnnexLoadout(ref.loadoutId)) {
        line += Padded(Cut(l->name, 20), 22);
    } else {
        line += "Minimal ";
        // Id 0 is the Minimal load. It is written to the entry as well so that the two still agree
        // and no change of loadout is seen later; with no minutes left to wait, the entry is also
        // set ready.
        ref.loadoutId = 0;
        if (entry) {
            entry->loadoutId = 0;
            if (ref.minutesToReady == 0) entry->SetStatusFlags(PlaneRec::kReadyBits);
        }
    }
    // With no live entry to ask, the row relies on the reference's own status and minutes.
    if (!entry) {
        line += ref.status == PlaneRec::kReadyBits ? "READY  " : ReadyText(ref.minutesToReady);
        line += Padded("Unassigned", 20);
        return true;
    }
    // READY needs a ready entry, no minutes left and an unchanged loadout, so choosing another
    // load shows a time instead. The editor ignores the loadout difference. In launch mode a ready
    // entry that the host's runways cannot take reads UNABLE.
    if (entry->IsReady() && (entry->loadoutId == ref.loadoutId || mode == LaunchACWindow::kEditUnit) && ref.minutesToReady == 0)
        line += mode == LaunchACWindow::kLaunch && !HostLaunchesClass(*host, *entry) ? "UNABLE " : "READY  ";
    else
        line += ReadyText(ref.minutesToReady);
    std::string assignment;
    if (Ordered(ref)) {
        // Indexed by mode less one, so the texts must keep the order of the mode constants; the
        // clamp keeps an odd mode inside the table.
        static const char* const kOrdered[] = {"O/T Launch", "O/T Mission", "O/T Station", "O/T Standby", "O/T Standby"};
        assignment = kOrdered[std::clamp(mode, 1, 5) - 1];
    } else if (entry->missionId > 1) {
        // Mission ids 0 and 1 count as no mission. The tests run in order of precedence: a mark
        // made in this window hides the mission, which in turn hides a station or a launch under
        // way.
        assignment = GetMissionNameForUnit(entry->missionId).value_or("A Mission");
    } else if (entry->Station()) {
        assignment = "Station";
    } else if (entry->IsLaunching()) {
        assignment = "Launching";
    } else {
        assignment = "Unassigned";
    }
    line += Padded(Cut(assignment, 20), 20);
    line = Cut(line, 131);
    return true;
}

// Makes a row of three columns, 35, 10 and 10 characters wide, to match the header the chooser
// sets. An available count of 0xFFFF stands for no limit.
std::string FormatLoadoutLine(const std::string& name, std::uint16_t available, std::uint16_t range)
{
    std::string line = Padded(Cut(name, 31), 35);
    char buf[32];
    if (available == 0xFFFF) {
        line += Padded("Unlimited", 10);
    } else {
        std::snprintf(buf, sizeof buf, "( %5u ) ", static_cast<unsigned>(available));
        line += Padded(buf, 10);
    }
    // The list shows half the range in whole numbers, so 901 is printed as 450.
    std::snprintf(buf, sizeof buf, "%-10u", static_cast<unsigned>(range / 2));
    return line + buf;
}

// Describes the entry as it would be with loadoutId, which need not be the load it carries; that
// is how the chooser previews a loadout before anything is changed.
std::string DescribeAircraftEntry(std::uint16_t hostId, std::uint16_t entryId, std::uint16_t loadoutId,
                                  IDNumRecList* substitutions)
{
    const Session* session = CurrentSession();
    // Clearing the pointer here switches weapon substitution off for the whole text when logistics
    // are not in play.
    if (!session || !session->aircraftLogistics) substitutions = nullptr;
    std::string out;
    Unit* host = FindUnit(hostId);
    if (host) {
        // Hosts of type 'F' also name their group when it is of type 'B'. Hosts that are neither
        // 'F' nor 'S' get no place line.
        if (host->TypeLetter() == 'F') {
            out += ResourceLoader::LoadOr(0x7B01F2, "Based at ") + host->name;
            if (const Unit* base = host->groupId ? FindUnit(host->groupId) : nullptr; base && base->GroupType() == 'B')
                out += " at " + base->name;
            out += ".\n";
        } else if (host->TypeLetter() == 'S') {
            out += ResourceLoader::LoadOr(0x7B01F1, "Aboard ") + host->name + ".\n";
        }
    }
    PlaneRecList* entries = host ? AircraftListOf(*host) : nullptr;
    const PlaneRec* entry = entries ? entries->Find(entryId) : nullptr;
    const AnnexPlane* cls = entry ? FindAnnexPlane(entry->classId) : nullptr;
    if (entry && g_editHooks.attackLine) out += g_editHooks.attackLine(*entry);
    if (const AnnexLoadout* l = FindAnnexLoadout(loadoutId)) {
        out += ResourceLoader::LoadOr(0x7B01F3, "Loadout: ") + l->name + "\n";
        for (const std::uint16_t recId : l->weaponRecs) {
            const WeaponRec* rec = FindWeaponRec(recId);
            // A missing record leaves the id at 0 and is reported by its own message below, before
            // the weapon lookup result is considered.
            std::uint16_t weaponId = rec ? rec->weaponId : 0;
            // With aircraft logistics the hosts' stocks may have given another weapon in its place.
            if (const IDNumRec* sub = rec && substitutions ? substitutions->Find(weaponId) : nullptr) weaponId = sub->number;
            const AnnexWeapon* w = rec ? FindAnnexWeapon(weaponId) : nullptr;
            if (!rec) {
                out += ResourceLoader::LoadOr(0x7B0259, "Weapon record missing") + "\n";
            } else if (!w) {
                out += ResourceLoader::LoadOr(0x7B0258, "Weapon not in the database") + "\n";
            } else {
                const std::string shortName = Cut(w->modelNumber.empty() ? w->name : w->modelNumber, 31) + " ";
                // A weapon without a model number already has its name as the short name, so the
                // name is not added a second time.
                const std::string names = shortName + (w->modelNumber.empty() ? std::string() : w->name);
                char count[8];
                std::snprintf(count, sizeof count, "%3u", static_cast<unsigned>(rec->count));
                out += Padded(Cut(names, 36), 36) + " : " + count + "\n";
            }
        }
        if (l->readyTime_min) out += " Ready Time: " + std::to_string(l->readyTime_min) + " Minutes\n";
        // The radius is a third of the range listed for this class and loadout: 900 gives 300. A
        // listed range of zero prints no line.
        if (cls)
            for (const LoadoutRange& r : cls->loadouts)
                if (r.id == loadoutId && r.range_nm)
                    out += ResourceLoader::LoadOr(0x7B01F4, "Combat Radius: ") + std::to_string(r.range_nm / 3) + " " + ResourceLoader::LoadOr(0x7B01F5, "nm") + "\n";
    } else {
        out += ResourceLoader::LoadOr(0x7B01F6, "No weapons loaded.") + "\n";
        // Without a loadout the radius is half the class's own range, so 1200 gives 600.
        if (cls) out += ResourceLoader::LoadOr(0x7B01F7, "Ferry Radius: ") + std::to_string(cls->range_nm / 2) + " " + ResourceLoader::LoadOr(0x7B01F5, "nm") + "\n";
    }
    // The information box is given a length of 2048, which leaves room for the terminator.
    return Cut(out, 2047);
}

const char* LaunchACWindow::TitleOf(int mode)
{
    switch (mode) {
        case kLaunch: return "Launch/Ready Aircraft";
        case kAssignMission: return "Assign Aircraft To Mission";
        case kAssignStation: return "Assign Aircraft To Station";
        case kRemoveMission: return "Remove Aircraft From Mission";
        default: return "Edit Unit Aircraft";
    }
}

// Takes over the list, which must not be null because it is walked at once; OpenLaunchWindow
// checks this. The mode is clamped to 1 to 5.
LaunchACWindow::LaunchACWindow(std::unique_ptr<PlaneRecRefList> list, int mode)
    : ListPickWindow(20, 20, kWidth, kHeight), m_list(std::move(list)), m_mode(std::clamp(mode, 1, 5))
{
    g_open = this;
    numberId = kId;
    statusFlags |= WOS_GRAPHICS;
    // Must come before Rebuild, which prints the minutes to ready but does not work them out.
    for (PlaneRecRef* r = m_list->First(); r; r = PlaneRecRefList::Next(r)) Refresh(*r);
    // Matched by End in the destructor.
    m_clock.Begin();
    AddObject(new UIW_BORDER);
    AddObject(new UIW_MINIMIZE_BUTTON);
    AddObject(new UIW_TITLE(TitleOf(m_mode)));
    const int ch = CellHeight();
    auto* header = new UIW_PROMPT(3, 0, kHeader, 0);
    header->relativeRegion = {3, 0, kWidth - 12, ch - 1};
    header->statusFlags |= WOS_GRAPHICS;
    AddObject(header);
    m_header = header;
    // Rows are measured in cell heights from the bottom: the list ends at 11, the prompt takes
    // one, the text box seven, and the buttons start at 3. With a height of 16 the list starts at
    // 16 and is kHeight - 192 high, so it ends at kHeight - 176, where the prompt begins.
    m_entries = MakeRowList(3, ch, 580, kHeight - 12 * ch);
    AddObject(m_entries);
    auto* infoPrompt = new UIW_PROMPT(3, kHeight - 11 * ch, "                         Aircraft Information", 0);
    infoPrompt->relativeRegion = {3, kHeight - 11 * ch, kWidth - 12, kHeight - 10 * ch - 1};
    infoPrompt->statusFlags |= WOS_GRAPHICS;
    AddObject(infoPrompt);
    m_info = new UIW_TEXT(3, kHeight - 10 * ch, 580, 7 * ch, kNoneSelected, 2048, WOF_BORDER | WOF_VIEW_ONLY);
    m_info->relativeRegion = {3, kHeight - 10 * ch, 3 + 580 - 1, kHeight - 3 * ch - 1};
    m_info->statusFlags |= WOS_GRAPHICS;
    AddObject(m_info);
    struct Spec {
        int x;
        const char* text;
        int code;
    };
    const char* order = m_mode == kLaunch ? "L~aunch" : m_mode == kRemoveMission ? "Un~assign" : "~Assign";
    // The code is what ButtonPressed switches on. The editor gets kAdd in the place of kOrder, so
    // just one of the two exists in a window, and kClear stays the code of the button labelled
    // Delete.
    const Spec buttons[] = {{3, "C~ontinue", kContinue},
                            {123, m_mode == kEditUnit ? "~Delete" : "Cl~ear", kClear},
                            {243, m_mode == kEditUnit ? "~Add" : order, m_mode == kEditUnit ? kAdd : kOrder},
                            {363, "~Ready", kReady},
                            {483, "~Cancel", kCancel}};
    for (const Spec& s : buttons) {
        auto* b = new UIW_BUTTON(s.x, kHeight + 5 - 3 * ch, 100, s.text, BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER, &ButtonPressed, s.code);
        b->relativeRegion = {s.x, kHeight + 5 - 3 * ch, s.x + 99, kHeight + 5 - 2 * ch};
        b->statusFlags |= WOS_GRAPHICS;
        AddObject(b);
    }
    Rebuild();
    // Asked for only after Rebuild, which may have erased the list's first reference.
    if (PlaneRecRef* first = m_list->First()) Select(first->GetId());
}

LaunchACWindow::~LaunchACWindow()
{
    if (g_open == this) g_open = nullptr;
    m_clock.End();
    for (UI_WINDOW_OBJECT* o : m_setAside) delete o;  // taken off while the chooser showed
}

// Turns the same window into a loadout list for the selected reference: builds the choices, takes
// the entry list and its buttons away and shows the new rows. Continue accepts the choice and
// Cancel drops it; both restore the window through CloseLoadoutChooser. Nothing happens without a
// selection, with an unknown class, or when the list is already showing.
void LaunchACWindow::OpenLoadoutChooser()
{
    PlaneRecRef* ref = Selected();
    const AnnexPlane* cls = ref ? FindAnnexPlane(ref->classId) : nullptr;
    if (m_choosing || !cls) return;
    // The hosts' stocks limit the loads only with aircraft logistics.
    const Session* session = CurrentSession();
    std::vector<VirtualMount> stocks;
    if (session && session->aircraftLogistics)
        if (Unit* host = FindUnit(ref->hostId)) host->CollectVirtualMounts(stocks);
    // Adds up the weapon over all the host's mounts: two mounts with 4 and 6 of it count as 10.
    const auto held = [&stocks](std::uint16_t weaponId) {
        std::uint32_t n = 0;
        for (const VirtualMount& m : stocks)
            if (m.weaponId == weaponId) n += m.count;
        return n;
    };
    m_choices.clear();
    for (const LoadoutRange& r : cls->loadouts) {
        const AnnexLoadout* l = FindAnnexLoadout(r.id);
        // Loadouts the class lists but the database lacks are left out, so a row's index is its
        // place in m_choices, not in the class's list.
        if (!l) continue;
        const std::uint16_t available = session && session->aircraftLogistics ? l->CountAvailableLoads(held) : 0xFFFF;
        m_choices.push_back({r.id, available, FormatLoadoutLine(l->name, available, r.range_nm)});
    }
    // Minimal is added in every case, so m_choices is never empty and its last index is a valid
    // default when the reference's loadout matches no row.
    m_choices.push_back({0, 0xFFFF, FormatLoadoutLine("Minimal", 0xFFFF, cls->range_nm)});
    // Must be set before ChooseLoadout below, which ignores calls while no choice is under way.
    m_choosing = true;
    // The entry list and the buttons that act on entries step aside for the loadout list.
    for (UI_WINDOW_OBJECT* o : {static_cast<UI_WINDOW_OBJECT*>(m_entries), static_cast<UI_WINDOW_OBJECT*>(ButtonOf(kClear)),
                                static_cast<UI_WINDOW_OBJECT*>(ButtonOf(kOrder)), static_cast<UI_WINDOW_OBJECT*>(ButtonOf(kReady)),
                                static_cast<UI_WINDOW_OBJECT*>(ButtonOf(kAdd))})
        if (o) {
            // Removed objects are not deleted. m_setAside holds them until the chooser closes, or
            // until the destructor if the window goes first.
            RemoveObject(o);
            m_setAside.push_back(o);
        }
    const int ch = CellHeight();
    m_loadoutList = MakeRowList(43, ch, 500, kHeight - 12 * ch);
    std::size_t current = m_choices.size() - 1;
    for (std::size_t i = 0; i < m_choices.size(); ++i) {
        // These rows carry an index into m_choices, whereas entry rows carry a reference id; the
        // kLoadout and kEntry codes tell ButtonPressed which one it is reading.
        AddListRow(*m_loadoutList, &ButtonPressed, m_choices[i].line, i, kLoadout);
        if (m_choices[i].id == ref->loadoutId) current = i;
    }
    AddObject(m_loadoutList);
    if (auto* header = dynamic_cast<UIW_PROMPT*>(m_header))
        header->SetText("     Available Loadouts                  Number    Range (nm)");
    ChooseLoadout(current);
    // A window not yet on the screen has nothing to redraw.
    if (screenId) {
        UI_EVENT redisplay(UIEventCode::Redisplay);
        HandleEvent(redisplay);
        RedrawNow(this);
    }
}

// Only remembers the load and how many are available, and previews it in the information box. The
// reference keeps its old loadout until the count is answered and ApplyCount runs.
void LaunchACWindow::ChooseLoadout(std::size_t index)
{
    PlaneRecRef* ref = Selected();
    if (!m_choosing || !ref || index >= m_choices.size()) return;
    m_chosenLoadout = m_choices[index].id;
    m_chosenAvailable = m_choices[index].available;
    m_infoText = DescribeAircraftEntry(ref->hostId, ref->entryId, m_chosenLoadout, &ref->substitutions);
    if (m_info) {
        m_info->SetText(2048, m_infoText.c_str());
        RedrawNow(m_info);
    }
}

// Empty when the chooser is closed, even though m_choices still holds the rows of the last one.
std::vector<std::string> LaunchACWindow::LoadoutLines() const
{
    std::vector<std::string> lines;
    if (m_choosing)
        for (const LoadoutChoice& c : m_choices) lines.push_back(c.line);
    return lines;
}

// Undoes OpenLoadoutChooser and leaves the selection alone, so the caller can go on with the same
// reference.
void LaunchACWindow::CloseLoadoutChooser()
{
    if (!m_choosing) return;
    m_choosing = false;
    if (m_loadoutList) {
        RemoveObject(m_loadoutList);
        m_retired.emplace_back(m_loadoutList);  // its button may be running its callback
        m_loadoutList = nullptr;
    }
    for (UI_WINDOW_OBJECT* o : m_setAside) AddObject(o);
    m_setAside.clear();
    if (auto* header = dynamic_cast<UIW_PROMPT*>(m_header)) header->SetText(kHeader);
    if (screenId) {
        UI_EVENT redisplay(UIEventCode::Redisplay);
        HandleEvent(redisplay);
        RedrawNow(this);
    }
}

// Keeps an id rather than a pointer, so a reference that Rebuild or a merge has erased gives null.
// Id 0 means nothing is selected.
PlaneRecRef* LaunchACWindow::Selected() const { return m_selected ? m_list->Find(m_selected) : nullptr; }

// An id that is not in the list clears the selection, and Select(0) is the usual way to do so. The
// text describes the loadout planned on the reference, not the one on the entry.
void LaunchACWindow::Select(std::uint16_t refId)
{
    PlaneRecRef* r = refId ? m_list->Find(refId) : nullptr;
    m_selected = r ? refId : 0;
    m_infoText = r ? DescribeAircraftEntry(r->hostId, r->entryId, r->loadoutId, &r->substitutions) : kNoneSelected;
    if (m_infoText.empty()) m_infoText = kNoneSelected;
    if (m_info) {
        m_info->SetText(2048, m_infoText.c_str());
        RedrawNow(m_info);
    }
}

// Makes the rows and m_lines anew from m_list, and must be called after any change to the
// references. It drops references whose class is unknown and clears the selection if one of those
// was selected, but leaves the information text to the caller.
void LaunchACWindow::Rebuild()
{
    // Buttons are let go, never deleted here: the one pressed may be running its callback.
    if (m_entries)
        while (auto* o = dynamic_cast<DataButton*>(m_entries->First())) {
            m_entries->RemoveObject(o);
            m_retired.emplace_back(o);
        }
    m_lines.clear();
    for (PlaneRecRef* r = m_list->First(); r;) {
        // Taken now because r may be erased below.
        PlaneRecRef* next = PlaneRecRefList::Next(r);
        std::string line;
        if (!FormatLaunchEntryLine(*r, m_mode, line)) {
            if (m_selected == r->GetId()) m_selected = 0;
            m_list->Erase(r);
        } else {
            m_lines.push_back(line);
            if (m_entries) AddListRow(*m_entries, &ButtonPressed, line, r->GetId(), kEntry);
        }
        r = next;
    }
    // False during the constructor's call, when the list is not on the screen yet.
    if (m_entries && m_entries->screenId) {
        RelayoutList(*m_entries);
        RedrawNow(this);
    }
}

std::vector<std::string> LaunchACWindow::Lines() const { return m_lines; }

std::string LaunchACWindow::InformationText() const { return m_infoText; }

// Searches the window's own children and passes over list rows. It gives null for a button this
// mode does not have or one that is set aside, so callers must test the result.
UIW_BUTTON* LaunchACWindow::ButtonOf(int code) const
{
    for (UI_WINDOW_OBJECT* o = First(); o; o = UIW_WINDOW::Next(o))
        if (auto* b = dynamic_cast<UIW_BUTTON*>(o); b && b->value == code && !dynamic_cast<DataButton*>(b) && code >= kContinue)
            return b;
    return nullptr;
}

// Carries out the answer to a count dialog on the selected reference. Taking fewer than all splits
// it: 2 out of 6 makes a new reference with 2 and leaves 4 on the old one. The part taken is then
// either given the new loadout or marked for the order.
void LaunchACWindow::ApplyCount(int count, std::uint16_t loadoutId, bool changeLoadout)
{
    PlaneRecRef* ref = Selected();
    if (!ref) return;
    count = std::min({count, m_limit, static_cast<int>(ref->count)});
    // A limit of zero, as when the stocks hold none of the chosen load, ends here with nothing
    // changed.
    if (count < 1) return;
    PlaneRecRef* taken = ref;
    if (count < ref->count) {
        auto split = std::make_unique<PlaneRecRef>(*ref);
        // The copy carries the original's id too, and selection and rows find references by id, so
        // it needs its own before it goes into the list.
        split->SetId(m_list->NextFreeId());
        split->count = static_cast<std::uint8_t>(count);
        if (m_mode != kEditUnit) split->missionId = 0;
        ref->count = static_cast<std::uint8_t>(ref->count - count);
        taken = m_list->Insert(std::move(split));
        if (!taken) return;
    }
    if (changeLoadout) {
        if (m_mode == kEditUnit) taken->loadoutId = loadoutId;
        else taken->ChangeLoadout(loadoutId);
    } else {
        SetOrdered(*taken, true);
    }
    Rebuild();
    // After a split the new part is the one selected, not the remainder.
    m_selected = taken->GetId();
    m_infoText = kNoneSelected;
    if (m_info) m_info->SetText(2048, m_infoText.c_str());
    // The editor then asks when the reloaded aircraft are ready.
    if (changeLoadout && m_mode == kEditUnit && g_editHooks.loadoutChanged) g_editHooks.loadoutChanged(*this);
}

// Takes back a mark. When an unmarked reference to the same entry with the same loadout exists,
// the two merge: a marked 2 and an unmarked 4 become one of 6. Otherwise the reference stays,
// unmarked and back on the entry's own loadout. An unmarked reference is left alone while its
// entry exists.
void LaunchACWindow::ClearSelected()
{
    PlaneRecRef* ref = Selected();
    if (!ref || m_mode == kEditUnit) return;
    if (!Ordered(*ref) && EntryOf(*ref)) return;
    for (PlaneRecRef* o = m_list->First(); o; o = PlaneRecRefList::Next(o)) {
        if (o == ref || Ordered(*o) || o->hostId != ref->hostId || o->entryId != ref->entryId || o->loadoutId != ref->loadoutId)
            continue;
        o->count = static_cast<std::uint8_t>(o->count + ref->count);
        m_list->Erase(ref);
        // The selected reference has just been erased, so its id must not linger.
        m_selected = 0;
        Rebuild();
        Select(0);
        return;
    }
    if (PlaneRec* entry = EntryOf(*ref)) ref->loadoutId = entry->loadoutId.Get();
    SetOrdered(*ref, false);
    Rebuild();
}

// Checks that the entry exists and the host's runways can take it before asking for a count; the
// marking itself is done by ApplyCount when the dialog is answered.
void LaunchACWindow::OrderSelected()
{
    PlaneRecRef* ref = Selected();
    Unit* host = nullptr;
    PlaneRec* entry = ref ? EntryOf(*ref, &host) : nullptr;
    if (!entry) return;
    if (!HostLaunchesClass(*host, *entry)) {
        ReportNonfatalError("Cannot launch from the availabel runways.");
        return;
    }
    // Kept in the window because ApplyCount checks the answer against it.
    m_limit = ref->count;
    OpenCountDialog(3, m_limit, [](int n) {
        LaunchACWindow* w = FindLaunchWindow();
        if (!w) return false;
        w->ApplyCount(n, 0, false);
        return true;
    });
}

// Has two jobs. With the loadout list showing it accepts the choice and asks how many aircraft get
// it; otherwise it gives the order for the window's mode and closes.
void LaunchACWindow::Continue()
{
    if (m_choosing) {
        // Copied so that the lambda holds the value itself when the dialog is answered later.
        const std::uint16_t loadout = m_chosenLoadout;
        const int available = m_chosenAvailable;
        CloseLoadoutChooser();
        PlaneRecRef* ref = Selected();
        if (!ref) return;
        // Outside the editor the stocks limit the count: 6 aircraft with 4 loads available can be
        // changed 4 at a time. An unlimited load leaves the reference's own count as the limit.
        m_limit = m_mode == kEditUnit ? static_cast<int>(ref->count) : std::min<int>(ref->count, available);
        OpenCountDialog(4, m_limit, [loadout](int n) {
            LaunchACWindow* w = FindLaunchWindow();
            if (!w) return false;
            w->ApplyCount(n, loadout, true);
            return true;
        });
        return;
    }
    if ((m_mode == kAssignMission || m_mode == kRemoveMission) && MissionEditCopiesOpen()) {
        // The edit takes the whole list back: the marked references move, the others settle counts.
        SettleEditedAircraft(std::move(m_list), m_mode == kAssignMission);
        // The move left m_list null, and the other methods use it without a test, so an empty list
        // stands in until the window is gone.
        m_list = std::make_unique<PlaneRecRefList>();
        m_selected = 0;
        Close();
        return;
    }
    // The marked references leave the window's list for the order; the rest are dropped with the window.
    auto ordered = std::make_unique<PlaneRecRefList>();
    std::vector<MissionAircraftLine> lines;
    for (PlaneRecRef* r = m_list->First(); r;) {
        PlaneRecRef* next = PlaneRecRefList::Next(r);
        if (Ordered(*r)) {
            lines.push_back({r->hostId, r->entryId, r->classId, r->count, r->loadoutId});
            // Remove unlinks the reference without destroying it, and Insert then passes it to the
            // order's list. Erase here would leave a dangling pointer.
            m_list->Remove(r);
            ordered->Insert(r);
        }
        r = next;
    }
    switch (m_mode) {
        case kLaunch:
            // The entries must carry the chosen loadouts before they are launched.
            // AssignAircraftToStation makes the same call itself.
            SyncAircraftEntries(*ordered);
            LaunchAircraftFromList(*ordered, nullptr);
            break;
        case kAssignMission: AssignAircraftToSelectedMission(lines); break;
        case kRemoveMission: RemoveAircraftFromSelectedMission(lines); break;
        case kAssignStation: AssignAircraftToStation(*ordered); break;
        default:
            // Edit mode has no order button to mark references with, so the hook gets the window's
            // own list.
            if (g_editHooks.apply) g_editHooks.apply(*m_list, m_editUnit);
            break;
    }
    Close();
}

// Steps back from the loadout list to the entries, restoring the selected entry's text. From the
// entries it throws the references away, and with them any marks and loadouts chosen on them.
void LaunchACWindow::Cancel()
{
    if (m_choosing) {
        CloseLoadoutChooser();
        Select(m_selected);
        return;
    }
    m_list->RemoveAll();
    Close();
}

int LaunchACWindow::ButtonPressed(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    // Other events, and presses that arrive when no window is open, are handed back unhandled; a
    // handled press returns 0.
    if (code != 1002 || !g_open) return code;
    auto* b = dynamic_cast<UIW_BUTTON*>(object);
    if (!b) return code;
    LaunchACWindow* w = g_open;
    switch (b->value) {
        case kEntry:
            w->Select(static_cast<std::uint16_t>(RowData(b)));
            break;
        case kLoadout:
            w->ChooseLoadout(RowData(b));
            break;
        case kReady: w->OpenLoadoutChooser(); break;
        case kContinue: w->Continue(); break;
        case kCancel: w->Cancel(); break;
        case kClear:
            // The editor shares this button code for its Delete.
            if (w->Mode() == kEditUnit) w->DeleteSelected();
            else w->ClearSelected();
            break;
        case kOrder: w->OrderSelected(); break;
        case kAdd: w->AddAircraft(); break;
        default: break;
    }
    return 0;
}


// Gives the room left for each size in the order small, medium, large, very large. Too many of one
// size use up places of the next, and free larger places count towards the smaller sizes. Capacity
// {6,4,2,1} with {10,1,0,0} used is 4 small over, which takes all 3 free medium places; the result
// is {8,5,4,1}.
std::array<int, 4> FreeAircraftCapacity(const std::array<int, 4>& capacity, const std::array<int, 4>& used)
{
    int s = capacity[0] - used[0], m = capacity[1] - used[1], l = capacity[2] - used[2], vl = capacity[3] - used[3];
    // The excess is rounded up to whole places of the next size: 4 small take 3 medium, 5 medium
    // take 4 large, and 3 large take 2 very large.
    if (s < 0) m -= (2 * -s + 2) / 3, s = 0;
    if (m < 0) l -= (3 * -m + 3) / 4, m = 0;
    if (l < 0) vl -= (-l + 1) / 2, l = 0;
    // There is no larger size to borrow from, so an excess here is dropped and no result is
    // negative.
    vl = std::max(vl, 0);
    return {s + (3 * m) / 2 + 2 * l + 4 * vl, m + (4 * (l + 2 * vl)) / 3, l + 2 * vl, vl};
}

void SetEditAircraftHooks(EditAircraftHooks hooks) { g_editHooks = std::move(hooks); }

// Counts the unit's aircraft by size from the list. DeleteSelected and AddEditedReference then
// keep m_used up to date using the same test on size and host; all three must agree or the free
// room in the title drifts. Splitting a reference leaves the total unchanged.
void LaunchACWindow::SetEditUnit(std::uint16_t unitId, const std::array<int, 4>& capacity)
{
    m_editUnit = unitId;
    m_capacity = capacity;
    m_used = {};
    for (PlaneRecRef* r = m_list->First(); r; r = PlaneRecRefList::Next(r))
        if (const int k = SizeIndex(r->classId); k >= 0 && r->hostId == unitId) m_used[k] += r->count;
    ShowTitle();
}

void LaunchACWindow::ShowTitle()
{
    for (UI_WINDOW_OBJECT* o = First(); o; o = UIW_WINDOW::Next(o))
        if (auto* title = dynamic_cast<UIW_TITLE*>(o)) {
            title->SetTitle(Title().c_str());
            if (title->screenId) RedrawNow(title);
        }
}

// The four numbers are alternatives, not a sum: each tells how many of that size would fit if only
// that size were added. Until SetEditUnit has named a unit the fixed title is used.
std::string LaunchACWindow::Title() const
{
    if (m_mode != kEditUnit || !m_editUnit) return TitleOf(m_mode);
    const Unit* unit = FindUnit(m_editUnit);
    const std::array<int, 4> free = FreeAircraftCapacity(m_capacity, m_used);
    return "Edit Aircraft - " + (unit ? unit->name : std::string()) + " : Free Cap = " + std::to_string(free[0]) + "S, " +
           std::to_string(free[1]) + "M, " + std::to_string(free[2]) + "L, " + std::to_string(free[3]) + "VL";
}

void LaunchACWindow::DeleteSelected()
{
    PlaneRecRef* ref = Selected();
    if (!ref || m_mode != kEditUnit) return;
    // Done before Erase, as the reference is gone afterwards.
    if (const int k = SizeIndex(ref->classId); k >= 0 && ref->hostId == m_editUnit) m_used[k] -= ref->count;
    m_list->Erase(ref);
    m_selected = 0;
    Rebuild();
    Select(0);
    ShowTitle();
}

// Adds nothing itself. The hook is told the unit and its free room, and a new reference enters the
// window through AddEditedReference.
void LaunchACWindow::AddAircraft()
{
    if (m_mode != kEditUnit || !g_editHooks.add) return;
    g_editHooks.add(m_editUnit, FreeAircraftCapacity(m_capacity, m_used));
}

void LaunchACWindow::AddEditedReference(std::unique_ptr<PlaneRecRef> ref)
{
    if (m_mode != kEditUnit || !ref) return;
    // Counted before the move below, which leaves ref empty.
    if (const int k = SizeIndex(ref->classId); k >= 0 && ref->hostId == m_editUnit) m_used[k] += ref->count;
    m_list->Insert(std::move(ref));
    Rebuild();
    ShowTitle();
}

LaunchACWindow* FindLaunchWindow() { return g_open; }

// Expands groups into their members, recursively, and adds each unit once even if it is reached by
// several ways. Groups of type 'B' or 0 are listed themselves instead of being expanded. Anything
// that is not the player's is skipped along with its members.
void CollectPlayerUnitIds(std::uint16_t unitId, std::vector<std::uint16_t>& ids)
{
    Unit* u = unitId ? FindUnit(unitId) : nullptr;
    if (!u || !IsPlayerUnit(*u)) return;
    if (auto* g = dynamic_cast<Group*>(u); g && g->GroupType() != 'B' && g->GroupType() != 0) {
        for (const std::uint16_t m : g->GroupMemberIds()) CollectPlayerUnitIds(m, ids);
        return;
    }
    if (std::find(ids.begin(), ids.end(), unitId) == ids.end()) ids.push_back(unitId);
}

namespace {
int g_stationKind = 0, g_stationWindow = 0;
}  // namespace

int PendingStationKind() { return g_stationKind; }
int PendingStationWindow() { return g_stationWindow; }
// Must be called before OpenAircraftSelection in station mode, which filters entries by the kind.
// AssignAircraftToStation later reads both values.
void SetPendingStation(int formationWindowId, int stationKind)
{
    g_stationWindow = formationWindowId;
    g_stationKind = stationKind;
}

// Decides whether an entry is offered for a station: the two CAP kinds need an attack weapon that
// counts for them, the sonar and sonobuoy kinds the matching capability. Any other kind takes
// every entry.
bool EntrySuitsStation(const PlaneRec& entry, int stationKind)
{
    switch (stationKind) {
        case StationRecord::kCap: return entry.CountAttackWeapons(0x200C) != 0;
        case StationRecord::kCapSurface: return entry.CountAttackWeapons(1) != 0;
        case StationRecord::kDippingSonar: return (entry.GetAswCapabilities() & PlaneRec::kAswSonar) != 0;
        case StationRecord::kSonoBuoy: return (entry.GetAswCapabilities() & PlaneRec::kAswSonobuoys) != 0;
        default: return true;
    }
}

// Collects the entries of the given unit and the selection, one reference per entry, and opens the
// window on them. Hosts without a launch runway are passed over.
bool OpenAircraftSelection(std::uint16_t unitId, const std::vector<std::uint16_t>& selection, int mode)
{
    std::vector<std::uint16_t> hosts;
    CollectPlayerUnitIds(unitId, hosts);
    for (const std::uint16_t s : selection) CollectPlayerUnitIds(s, hosts);
    std::unique_ptr<PlaneRecRefList> list;
    for (const std::uint16_t id : hosts) {
        Unit* host = FindUnit(id);
        PlaneRecList* entries = host ? AircraftListOf(*host) : nullptr;
        if (!entries || LargestLaunchRunwayClass(*host) == 0) continue;
        for (PlaneRec* e = entries->First(); e; e = PlaneRecList::Next(e)) {
            // Entries already launching are left out unless they are still being readied.
            if (e->IsLaunching() && !(e->status & PlaneRec::kReadying)) continue;
            if (!FindAnnexPlane(e->classId)) continue;
            if (mode == LaunchACWindow::kAssignStation && !EntrySuitsStation(*e, g_stationKind)) continue;
            // Made on the first suitable entry, so a null list after the loops means there was
            // none.
            if (!list) list = std::make_unique<PlaneRecRefList>();
            list->Insert(std::make_unique<PlaneRecRef>(list->NextFreeId(), *e));
        }
    }
    if (!list) {
        TellNoAircraft(mode == LaunchACWindow::kAssignStation);
        return false;
    }
    OpenLaunchWindow(std::move(list), mode);
    // Tells whether a window is open, which is also true when an earlier one was there and this
    // list was dropped.
    return FindLaunchWindow() != nullptr;
}

// With add set it offers aircraft that have no mission, otherwise those of the given mission. The
// mission is selected first because the later assign and remove calls act on the selected mission
// and are not given its id.
bool OpenMissionAircraftSelection(std::uint16_t missionId, bool add)
{
    SetSelectedAircraftMission(missionId);
    if (MissionEditCopiesOpen()) {
        // The mission windows' edit: the window works on the edited references themselves.
        std::unique_ptr<PlaneRecRefList> edited = GetEditedMissionAircraft(add ? OperationsManager::kNoMission : missionId);
        if (!edited) {
            TellNoAircraft(false);
            return false;
        }
        OpenLaunchWindow(std::move(edited), add ? LaunchACWindow::kAssignMission : LaunchACWindow::kRemoveMission);
        return FindLaunchWindow() != nullptr;
    }
    const auto lines = GetMissionAircraftList(add ? OperationsManager::kNoMission : missionId);
    std::unique_ptr<PlaneRecRefList> list;
    // No result from the mission list is treated as an empty one and ends in the no-aircraft
    // notice.
    for (const MissionAircraftLine& line : lines.value_or(std::vector<MissionAircraftLine>{})) {
        Unit* host = FindUnit(line.hostId);
        PlaneRecList* entries = host ? AircraftListOf(*host) : nullptr;
        PlaneRec* e = entries ? entries->Find(line.entryId) : nullptr;
        if (!e || !FindAnnexPlane(e->classId)) continue;
        if (!list) list = std::make_unique<PlaneRecRefList>();
        auto ref = std::make_unique<PlaneRecRef>(list->NextFreeId(), *e);
        // The reference was built from the whole entry but should show the count on the mission's
        // line, held to 255 because the field has 8 bits: 300 becomes 255.
        ref->count = static_cast<std::uint8_t>(std::min<std::uint16_t>(line.count, 255));
        list->Insert(std::move(ref));
    }
    if (!list) {
        TellNoAircraft(false);
        return false;
    }
    OpenLaunchWindow(std::move(list), add ? LaunchACWindow::kAssignMission : LaunchACWindow::kRemoveMission);
    return FindLaunchWindow() != nullptr;
}

void OpenLaunchWindow(std::unique_ptr<PlaneRecRefList> list, int mode)
{
    if (!list || g_open) return;  // a second window: the list handed over goes
    ThreadSafe guard(GlobalUILock());
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    // The list is destroyed here too; callers learn of it from FindLaunchWindow returning null.
    if (!windows) return;
    auto* w = new LaunchACWindow(std::move(list), mode);
    windows->AddWindow(w);
    w->numberId = LaunchACWindow::kId;  // the kit numbered the window's children from it
}

namespace {
// Whether a readying of the host's entry waits in the queue (it readies the entry itself).
bool ReadyingQueued(std::uint16_t hostId, std::uint16_t entryId)
{
    Session* session = CurrentSession();
    // Holds the world lock while the event queue is walked, and is left empty when there is no
    // session to lock.
    std::optional<ThreadSafe> hold;
    if (session) hold.emplace(session->WorldLock());
    for (GameEvent* e = FindNextUnitEvent(Code(EventType::ReadyAircraft), nullptr, hostId); e;
         e = FindNextUnitEvent(Code(EventType::ReadyAircraft), e, hostId))
        if (static_cast<ReadyAircraftEvent*>(e)->entryId == entryId) return true;
    return false;
}
}  // namespace

// Carries the loadouts chosen on the references over to the live entries. References whose entry
// has gone are skipped.
void SyncAircraftEntries(PlaneRecRefList& list)
{
    const Arena* world = CurrentWorld();
    const std::uint32_t now = world ? world->GameTime() : 0;
    for (PlaneRecRef* r = list.First(); r; r = PlaneRecRefList::Next(r)) {
        Unit* host = nullptr;
        PlaneRec* entry = EntryOf(*r, &host);
        if (!entry) continue;
        if (r->loadoutId != entry->loadoutId) {
            // A reference to part of an entry, say 2 of 6, splits that part off with the new
            // loadout; one that covers it all changes the entry itself.
            if (r->count < entry->count) AircraftListOf(*host)->SplitPlaneRec(*r, true, r->minutesToReady);
            else entry->ChangeLoadout(r->loadoutId, true, 0xFFFF, false);
        } else if (!entry->IsReady() && !ReadyingQueued(host->GetId(), entry->GetId()) && entry->readyingStart + 1800 < now) {
            // The entry is not ready, no queued event will make it so, and its readying began more
            // than 1800 seconds ago: begun at 1000, this happens from 2801 on. It is set ready
            // here so that it does not stay waiting.
            entry->ClearStatusFlags(PlaneRec::kReadyingGroup);
            entry->SetStatusFlags(PlaneRec::kReadyBits);
        }
    }
}

// Builds a station from the shape drawn in the formation window and sends the listed aircraft to
// it. If the unit or the station cannot be found or made, the list is emptied and the result is
// false.
bool AssignAircraftToStation(PlaneRecRefList& list)
{
    SyncAircraftEntries(list);
    int axisIndex = -1;
    Form_Window::StationEdit drawn{};
    const bool laidOut = GetFormationEditData(axisIndex, drawn);
    const std::uint16_t groupId = laidOut ? GetFormationWindowUnit(static_cast<std::uint16_t>(PendingStationWindow())) : 0;
    const int kind = PendingStationKind();
    // Clears the window id but keeps the kind. The id has already been used above to find the
    // unit, so this must stay after that lookup.
    if (laidOut) SetPendingStation(0, kind);
    Unit* unit = groupId ? FindUnit(groupId) : nullptr;
    if (!unit) {
        list.RemoveAll();
        return false;
    }
    auto* group = dynamic_cast<Group*>(unit);
    // The bearings below are measured from the group's axis, so a unit that is not a group cannot
    // be used.
    if (!group) RaiseFatalError(ResourceLoader::LoadOr(0x7B025A, "The station's unit is not a group."));
    constexpr std::int64_t kTurn = 88473600;
    const std::int64_t axis = group->StationAxisBearing(static_cast<std::uint16_t>(axisIndex));
    const auto relative = [&](std::int32_t bearing) {
        // Adding a turn and taking the remainder again keeps the result from 0 up to one turn:
        // bearing 10 with axis 30 gives -20, which becomes 88473580.
        return static_cast<std::int32_t>(((bearing - axis) % kTurn + kTurn) % kTurn);
    };
    std::unique_ptr<StationRecord> station = StationRecord::Create(static_cast<std::uint16_t>(kind));
    if (!station) {
        list.RemoveAll();
        return false;
    }
    // The two ranges may be drawn in either order, so they are sorted here.
    station->outerRange = std::max(drawn[0], drawn[1]);
    station->innerRange = std::min(drawn[0], drawn[1]);
    station->rightBearing = relative(drawn[2]);
    station->leftBearing = relative(drawn[3]);
    station->axisIndex = static_cast<std::uint16_t>(axisIndex);
    // Ownership of each order passes to the station. The pending list then holds only empty
    // pointers and is cleared so that the next station starts without them.
    for (std::unique_ptr<GameEvent>& order : PendingStationOrders()) station->AddStationEvent(order.release());
    PendingStationOrders().clear();
    // The station is still owned here and is destroyed on return.
    return LaunchAircraftFromList(list, station.get());
}
