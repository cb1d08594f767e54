/*
 * Runs the window that browses the platform database: classes of a category, then a class's
 * sensors, mounts and weapons, each with a text sheet. Build fills the list from the mode,
 * category, unit and saved ids, selects a row, has ShowEntry write title and sheet, and attaches
 * the buttons. ButtonPressed turns clicks into Press, which changes that state and, for another
 * view, runs ClearChildren, Build and Redisplay in that order. m_currentSelection holds a
 * different kind of id in each mode, so Press saves class and mount ids first. ShowPicture opens a
 * picture window or asks an outside viewer through RequestServer.
 */
#include "gameui/PlatformDisplay.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "Arena/Entities/Group.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/ProgramSettings.h"
#include "annex/AnnexLists.h"
#include "annex/DiskAnnexLists.h"
#include "gameui/ActionButton.h"
#include "gameui/Game2UIAccess.h"
#include "gameui/Game2UIQueries.h"
#include "gameui/GameBook.h"
#include "gameui/GameErrors.h"
#include "gameui/InfoWindows.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/ListWidgets.h"
#include "common/ResourceLoader.h"
#include "gameui/SideSelection.h"
#include "gameui/Game2UI.h"
#include "gameui/TextSheets.h"
#include "mediawidget/IMediaWidget.h"
#include "platform/OutsideWindow.h"
#include "platform/WindowTarget.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "uikit/GlobalUILock.h"
#include "zephlib/IPublisher.h"
#include "zephlib/ISubscriber.h"
#include "zephlib/Logger.h"
#include "uikit/RedrawNow.h"
#include "uikit/UIButton.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIVtList.h"
#include "uikit/UIWindowManager.h"

namespace {
// Key codes are compared with the low 16 bits of rawCode, so higher bits do not disturb the match.
constexpr std::int32_t kEsc = 0x011B;
constexpr std::int32_t kHelpKey = 0x8500;
constexpr std::uint32_t kRightOrMiddle = 0x6600;
constexpr int kWidth = 600, kHeight = 300;

// Guards g_opened, which counts every call of OpenPlatformDisplay, even those that open nothing.
std::mutex g_countMutex;
int g_opened = 0;

// At least 1, and 16 without a display, so layouts worked out from it never collapse to zero
// height.
int CellHeight() { return Kit().display ? std::max(Kit().display->cellHeight, 1) : 16; }

// Queues the close behind the events already waiting instead of closing at once: the callers are
// handlers of the window or its children and must return first.
void PutClose(UI_WINDOW_OBJECT* window)
{
    if (!Kit().eventManager || !window) return;
    UI_EVENT close(UIEventCode::CloseFront);
    close.data = window;
    Kit().eventManager->Put(close, kQueueTail);
}

// Climbs the parent links; an object without a parent is its own outermost, and null gives null.
UI_WINDOW_OBJECT* Outermost(UI_WINDOW_OBJECT* o)
{
    while (o && o->parent) o = o->parent;
    return o;
}

// Replaces the region given by the constructor. Right and bottom are inclusive: left 3 with width
// 120 gives right 122.
template <class T>
T* AtPixel(T* o, int left, int top, int width, int height)
{
    o->relativeRegion = {left, top, left + width - 1, top + height - 1};
    o->statusFlags |= WOS_GRAPHICS;
    return o;
}

/// The class id of a unit the player may name: one of the player's network, or a contact of the
/// current network, that exists and has the builder's letter; 0 otherwise.
std::uint16_t ClassOfUnit(std::uint16_t id, char letter)
{
    if (id == 0) return 0;
    Network* net = GetCurrentNetwork();
    // Without a current network only units of the player's own network pass. This test comes
    // before the lookup, so a unit the player has no contact with gives 0 like one that does not
    // exist.
    if (!IsInPlayerNetwork(id) && !(net && net->FindContact(id))) return 0;
    Unit* u = FindUnit(id);
    if (!u || u->TypeLetter() != letter) return 0;
    return u->databaseId;
}

// With unit id 0 and no id list, the whole category is copied through all. Otherwise only the
// classes of unitId and of the listed units are looked up, so a list that is present but empty
// gives no rows.
template <class Find>
DialogList ClassItems(std::uint16_t unitId, const UnitIdList& units, char letter, bool (*all)(DialogList&, std::string*),
                      Find find)
{
    DialogList items;
    if (unitId == 0 && !units) {
        all(items, nullptr);
        return items;
    }
    // The row carries the class id, not the unit's. Two units of one class give two entries here;
    // a class without a record yields an empty text from find and is skipped.
    auto add = [&](std::uint16_t id) {
        const std::uint16_t cls = ClassOfUnit(id, letter);
        if (cls == 0) return;
        if (std::string text = find(cls); !text.empty()) {
            dialog_list_member m;
            m.text = text;
            m.id = cls;
            items.push_back(std::move(m));
        }
    };
    add(unitId);
    if (units)
        for (std::uint16_t id : *units) add(id);
    return items;
}

dialog_list_member Item(const std::string& text, std::uint32_t id)
{
    dialog_list_member m;
    m.text = text;
    m.id = id;
    return m;
}

std::string Cut31(const std::string& s) { return s.size() > 31 ? s.substr(0, 31) : s; }

// Goes from weapon record to weapon, and gives the row the weapon's id, because WeaponSheet is
// later called with it. A record or weapon that cannot be found is left out.
void AddWeaponItems(DialogList& items, const AnnexIdList& recs)
{
    for (std::uint16_t rid : recs) {
        const WeaponRec* e = FindWeaponRec(rid);
        const AnnexWeapon* w = e ? FindAnnexWeapon(e->weaponId) : nullptr;
        if (w) items.push_back(Item(EntryDisplayName(w->modelNumber, w->name), w->id));
    }
}

// Each category letter has its own copier; an unknown letter gives an empty list.
DialogList AllClasses(char category)
{
    DialogList items;
    switch (category) {
    case 'S': CopyShipButtonList(items); break;
    case 'U': CopySubButtonList(items); break;
    case 'P': CopyPlaneButtonList(items); break;
    case 'F': CopyFacilityButtonList(items); break;
    case 'W': CopyWeaponButtonList(items); break;
    default: break;
    }
    return items;
}

// The restricted counterpart of AllClasses. Units whose type letter differs from category are
// dropped in ClassOfUnit, so a mixed selection shows just one kind.
DialogList ClassesByCategory(char category, std::uint16_t unitId, const UnitIdList& units)
{
    switch (category) {
    case 'S': return ListShipClasses(unitId, units);
    case 'U': return ListSubClasses(unitId, units);
    case 'P': return ListPlaneClasses(unitId, units);
    case 'F': return ListFacilityClasses(unitId, units);
    case 'W': return ListWeaponClasses(unitId, units);
    default: return {};
    }
}
}  // namespace

// --- list builders -----------------------------------------------------------------------------------

DialogList ListShipClasses(std::uint16_t unitId, const UnitIdList& units)
{
    return ClassItems(unitId, units, 'S', CopyShipButtonList, [](std::uint16_t id) {
        const AnnexShip* c = FindAnnexShip(id);
        return c ? EntryDisplayName(c->modelNumber, c->name) : std::string();
    });
}

DialogList ListSubClasses(std::uint16_t unitId, const UnitIdList& units)
{
    return ClassItems(unitId, units, 'U', CopySubButtonList, [](std::uint16_t id) {
        const AnnexSub* c = FindAnnexSub(id);
        return c ? EntryDisplayName(c->modelNumber, c->name) : std::string();
    });
}

DialogList ListPlaneClasses(std::uint16_t unitId, const UnitIdList& units)
{
    return ClassItems(unitId, units, 'P', CopyPlaneButtonList, [](std::uint16_t id) {
        const AnnexPlane* c = FindAnnexPlane(id);
        return c ? EntryDisplayName(c->modelNumber, c->name) : std::string();
    });
}

DialogList ListFacilityClasses(std::uint16_t unitId, const UnitIdList& units)
{
    // Facilities show the bare name cut to 31 characters; the other four class lists build their
    // texts with EntryDisplayName.
    return ClassItems(unitId, units, 'F', CopyFacilityButtonList, [](std::uint16_t id) {
        const AnnexFacility* c = FindAnnexFacility(id);
        return c ? Cut31(c->name) : std::string();
    });
}

DialogList ListWeaponClasses(std::uint16_t unitId, const UnitIdList& units)
{
    return ClassItems(unitId, units, 'W', CopyWeaponButtonList, [](std::uint16_t id) {
        const AnnexWeapon* c = FindAnnexWeapon(id);
        return c ? EntryDisplayName(c->modelNumber, c->name) : std::string();
    });
}

// The pointer stays null for an unknown class or for a category without sensors, such as 'W', and
// the list is then empty. Sensor ids without a record are skipped.
DialogList ListClassSensors(std::uint16_t classId, char category)
{
    const AnnexArcList* sensors = nullptr;
    switch (category) {
    case 'F': if (const AnnexFacility* c = FindAnnexFacility(classId)) sensors = &c->sensors; break;
    case 'P': if (const AnnexPlane* c = FindAnnexPlane(classId)) sensors = &c->sensors; break;
    case 'S': if (const AnnexShip* c = FindAnnexShip(classId)) sensors = &c->sensors; break;
    case 'U': if (const AnnexSub* c = FindAnnexSub(classId)) sensors = &c->sensors; break;
    default: break;
    }
    DialogList items;
    if (sensors)
        for (const AnnexArcEntry& e : *sensors)
            if (const AnnexSensor* s = FindAnnexSensor(e.id)) items.push_back(Item(Cut31(s->name), s->id));
    return items;
}

// For aircraft the rows are loadouts and carry loadout ids. The same category must therefore go
// along when such an id is passed to ListMountWeapons or used in ShowEntry, or it would be looked
// up as a mount.
DialogList ListClassMounts(std::uint16_t classId, char category)
{
    DialogList items;
    if (category == 'P') {
        if (const AnnexPlane* c = FindAnnexPlane(classId))
            for (const LoadoutRange& l : c->loadouts)
                if (const AnnexLoadout* rec = FindAnnexLoadout(l.id)) items.push_back(Item(rec->name, rec->id));
        return items;
    }
    const AnnexArcList* mounts = nullptr;
    switch (category) {
    case 'F': if (const AnnexFacility* c = FindAnnexFacility(classId)) mounts = &c->mounts; break;
    case 'S': if (const AnnexShip* c = FindAnnexShip(classId)) mounts = &c->mounts; break;
    case 'U': if (const AnnexSub* c = FindAnnexSub(classId)) mounts = &c->mounts; break;
    default: break;
    }
    if (mounts)
        for (const AnnexArcEntry& e : *mounts)
            if (const AnnexMount* m = FindAnnexMount(e.id)) items.push_back(Item(m->name, m->id));
    return items;
}

// mountId is a loadout id for 'P' and a mount id for every other category.
DialogList ListMountWeapons(char category, std::uint16_t mountId)
{
    DialogList items;
    if (category == 'P') {
        if (const AnnexLoadout* l = FindAnnexLoadout(mountId)) AddWeaponItems(items, l->weaponRecs);
    } else if (const AnnexMount* m = FindAnnexMount(mountId)) {
        AddWeaponItems(items, m->weaponRecs);
    }
    return items;
}

// Adds the picture index to a base for the category: index 5 of a ship gives 0xC0005. ShowPicture
// takes the index back with the low 16 bits. 0 means the class was not found or the category has
// no pictures.
std::uint32_t GetMediaKey(std::uint16_t classId, char category)
{
    switch (category) {
    case 'P': if (const AnnexPlane* c = FindAnnexPlane(classId)) return c->pictureIndex + 0xD0000u; break;
    case 'S': if (const AnnexShip* c = FindAnnexShip(classId)) return c->pictureIndex + 0xC0000u; break;
    case 'U': if (const AnnexSub* c = FindAnnexSub(classId)) return c->pictureIndex + 0xE0000u; break;
    default: break;
    }
    return 0;
}

// --- the media request -------------------------------------------------------------------------------

plat::WindowHandle& ViewerWindow()
{
    // Returned by reference because ShowPicture hands its address to the media widget to be filled
    // in. RequestServer works with its own copy, taken in Connect.
    static plat::WindowHandle viewer = 0;
    return viewer;
}

// Selects the route in ShowPicture: false opens a picture window inside the interface, true sends
// a request to the viewer.
bool& MediaWidgetInUse()
{
    static bool inUse = false;
    return inUse;
}

// May be null while the viewer route is on; ShowPicture then relies on whatever handle
// ViewerWindow already holds.
IMediaWidget*& TheMediaWidget()
{
    static IMediaWidget* widget = nullptr;
    return widget;
}

RequestServer& RequestServer::Instance()
{
    static RequestServer server;
    return server;
}

// Without a publisher or subscriber m_subscriber stays null, and Connect then only records the
// viewer's window. Requests still work, as they are sent straight to that window.
RequestServer::RequestServer()
{
    if (IPublisher* publisher = IPublisher::Create(m_channel)) m_subscriber = publisher->CreateSubscriber();
    // A publication is a bare block that means nothing to the viewer: it stops here, with a line in the log.
    m_gate = plat::CreateWindowTarget([this](const plat::Message& m) -> std::intptr_t {
        // The gate owns the block it is sent and frees it as a char array, so a publication must
        // have been allocated that way.
        delete[] reinterpret_cast<char*>(m.lParam);
        ++m_dropped;
        if (!DebugLogName().empty())
            *Logger::GetInstance(DebugLogName()) << "Media request publication of type " << std::to_string(m.wParam)
                                                 << " dropped: the viewer takes only its request record.\n";
        return 0;
    });
}

// Copies the viewer's handle, so it has to run again whenever ViewerWindow changes; until then
// requests and closes go to the old handle.
void RequestServer::Connect()
{
    m_viewer = ViewerWindow();
    if (!m_subscriber) return;
    // The subscriber is held while its target window and types are being set, and released once
    // both are in place.
    m_subscriber->Hold(true);
    m_subscriber->SetSendWindow(m_gate, kMessage);
    // Connect may run many times, but the four types are subscribed only once.
    if (!m_subscribed) {
        for (std::uint32_t type : {554456u, 554455u, 554458u, 554457u}) m_subscriber->Subscribe(type);
        m_subscribed = true;
    }
    m_subscriber->Release(false);
}

// Returns false without a viewer or when the send does not succeed, which ShowPicture reports to
// the user.
bool RequestServer::SendRequest(const MediaRequestRecord& record)
{
    if (m_viewer == 0) return false;
    // The record and the copy-data block live in static storage for the time of the send.
    static std::uint8_t bytes[8];
    static MediaCopyData block;
    // Lays the two numbers out low byte first, whatever the machine's own order: picture index
    // 0x0102 becomes 02 01 00 00, and category 'S' (0x53) becomes 53 00 00 00.
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<std::uint8_t>(record.pictureIndex >> (8 * i));
        bytes[4 + i] = static_cast<std::uint8_t>(record.category >> (8 * i));
    }
    block = {reinterpret_cast<std::uintptr_t>(&record), sizeof bytes, bytes};
    bool ok = false;
    plat::SendMessage(m_viewer, kMessage, kRequestWParam, reinterpret_cast<std::intptr_t>(&block), &ok);
    return ok;
}

// Posted rather than sent, so the window does not wait for the viewer. m_viewer keeps its value,
// and a later request still goes to that handle until Connect renews it.
void RequestServer::CloseViewer()
{
    if (m_viewer != 0) plat::PostMessage(m_viewer, 0x0010, 0, 0);
}

// --- the text view -----------------------------------------------------------------------------------

int UIW_PLATDISP_TEXT::HandleEvent(UI_EVENT& event)
{
    // Esc closes the whole window even when the text view receives the key. The close is only
    // queued, so the event can still go on to the base class.
    if (event.type == UIEventCode::Keyboard && (event.rawCode & 0xFFFF) == kEsc) PutClose(Outermost(this));
    return UIW_TEXT::HandleEvent(event);
}

// --- Display_Window ----------------------------------------------------------------------------------

Display_Window::Display_Window(UnitIdList units, std::uint16_t unitId)
    : UIW_WINDOW(20, 40, kWidth, kHeight, 0, 64), m_unitId(unitId), m_units(std::move(units))
{
    numberId = kId;
    statusFlags |= WOS_GRAPHICS;
    ThreadSafe guard(GlobalUILock());
    // The first category follows the unit's type letter; without a unit m_category keeps its
    // initial value. Build may still change it, for instance for a group.
    if (Unit* u = unitId ? FindUnit(unitId) : nullptr) m_category = static_cast<std::uint8_t>(u->TypeLetter());
    // The frame first, its buttons, then the title between them: each strip is cut from what the one
    // before left of the client area.
    AddObject(new UIW_BORDER);
    AddObject(new UIW_SYSTEM_BUTTON);
    m_titleBar = new UIW_TITLE(m_title.c_str());
    AddObject(m_titleBar);
    Build();
    if (UI_WINDOW_MANAGER* windows = InterfaceWindowManager()) windows->AddWindow(this);
    numberId = kId;  // the kit numbers the children from the window's id and moves it on
    m_clock.Begin();
}

// ClearChildren has to come first: it detaches the buttons from the window, so that the base class
// does not delete them a second time after the loop below. Buttons that were never created are
// null, which delete accepts.
Display_Window::~Display_Window()
{
    ClearChildren();  // asks the viewer to close
    ClosePictureWindow();
    // The text view and the list stay on the window and go with it; the buttons are ours.
    UIW_BUTTON* buttons[] = {m_categoryButtons[0], m_categoryButtons[1], m_categoryButtons[2], m_categoryButtons[3],
                             m_categoryButtons[4], m_showAllButton, m_sensorsButton, m_mountsButton, m_pictureButton,
                             m_weaponsButton, m_mountButton, m_platformsButton};
    for (UIW_BUTTON* b : buttons) delete b;
    // Rows set aside by ClearChildren are freed here, when no row callback can need them any more.
    for (UI_WINDOW_OBJECT* o : m_retired) delete o;
    ResourceLoader::ReleaseUnused(1);
    m_clock.End();
}

// Takes over the current selection but keeps the mode and the show-all flag. The new units
// therefore shape the list only in Platforms mode with show-all off; otherwise the former class or
// category is listed again.
void Display_Window::Reopen()
{
    ThreadSafe guard(GlobalUILock());
    m_unitId = SelectedUnitId();
    m_units = SelectedUnitIds();
    ReleaseUnusedResources();
    ClearChildren();
    Build();
    Redisplay();
    if (UI_WINDOW_MANAGER* windows = InterfaceWindowManager()) windows->AddWindow(this);
}

// Empties the list and detaches the buttons, but deletes nothing and leaves the text view and the
// list in place for the next Build. It must run before each rebuild, or old rows would mix with
// new ones.
void Display_Window::ClearChildren()
{
    RequestServer::Instance().CloseViewer();
    // Rows are let go, never deleted here: the one pressed may be running its callback.
    if (m_list)
        while (auto* row = dynamic_cast<DataButton*>(m_list->First())) {
            m_list->RemoveObject(row);
            m_retired.push_back(row);
        }
    UIW_BUTTON* buttons[] = {m_categoryButtons[0], m_categoryButtons[1], m_categoryButtons[2], m_categoryButtons[3],
                             m_categoryButtons[4], m_showAllButton, m_sensorsButton, m_mountsButton, m_pictureButton,
                             m_weaponsButton, m_mountButton, m_platformsButton};
    // Only the buttons of the last mode are attached; the owner test passes over those not yet
    // created or already detached.
    for (UIW_BUTTON* b : buttons)
        if (b && b->Owner() == this) RemoveObject(b);
}

// Creates the button on first use and afterwards only attaches it again, so text, value and
// position count just once. That is why Press changes the show-all caption through SetText.
void Display_Window::AddModeButton(UIW_BUTTON*& slot, int value, const char* text, int left)
{
    const int ch = CellHeight();
    // With a cell height of 16 the row starts at 305 - 48 = 257 and ends at 272.
    if (!slot) slot = AtPixel(new UIW_BUTTON(0, 0, 15, text, BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER, &ButtonPressed, value), left,
                              305 - 3 * ch, 120, ch);
    AddObject(slot);
}

// Expects an empty list and detached buttons, as in a new window or after ClearChildren.
void Display_Window::Build()
{
    SetAttackPointerState();
    const int ch = CellHeight();
    // The text view and the list are made once and kept for the life of the window. With a cell
    // height of 16 they are 300 - 64 = 236 and 300 - 80 = 220 pixels high.
    if (!m_text) {
        m_text = AtPixel(new UIW_PLATDISP_TEXT(228, ch / 2, 355, kHeight - 4 * ch, " ", 2, WOF_BORDER | WOF_VIEW_ONLY), 228,
                         ch / 2, 355, kHeight - 4 * ch);
        m_text->AddObject(new UIW_SCROLL_BAR(0, 0, SBF_VERTICAL, WOF_BORDER | WOF_SUPPORT_OBJECT));
        m_list = AtPixel(new ScanList(ch / 2, kHeight - 5 * ch), 3, ch / 2, ScanList::kWidth, kHeight - 5 * ch);
        m_list->AddObject(new UIW_SCROLL_BAR(0, 0, SBF_VERTICAL, WOF_BORDER | WOF_SUPPORT_OBJECT));
        AddObject(m_list);
        AddObject(m_text);
    }

    DialogList items;
    // The id of the row to select again; 0 asks for the top row.
    std::int32_t wanted = 0;
    // A copy taken before the switch. The Platforms case may change m_category, so the code after
    // the switch reads the member again.
    const char category = static_cast<char>(m_category);
    switch (m_mode) {
    case PlatformDisplayMode::Platforms: {
        Unit* u = m_unitId ? FindUnit(m_unitId) : nullptr;
        // Show-all, no unit and a unit that no longer exists all lead to the full list of the
        // category.
        if (m_showAll || !u) {
            items = AllClasses(category);
        } else if (IsKnownToPlayer(m_unitId)) {
            const char letter = u->TypeLetter();
            // A group has no class of its own: it is shown as the class of its first aircraft,
            // with the other selected units ignored. If it has no aircraft the list stays empty.
            if (letter == 'A') {
                m_category = 'P';
                auto* g = dynamic_cast<Group*>(u);
                Unit* first = nullptr;
                if (g)
                    for (Unit* m : g->MemberUnits())
                        if (m->TypeLetter() == 'P') {
                            first = m;
                            break;
                        }
                if (first) items = ListPlaneClasses(first->GetId(), std::nullopt);
            } else if (letter == 'B') {
                m_category = 'F';
                items = AllClasses('F');
            } else if (std::strchr("FPSUW", letter)) {
                m_category = static_cast<std::uint8_t>(letter);
                items = ClassesByCategory(letter, m_unitId, m_units);
            }
        } else {
            // The contact's class is not identified: every class of the category.
            items = AllClasses(category);
        }
        // Selects the class the user came from when returning from its sensors, mounts or weapons.
        wanted = m_savedPlatform;
        break;
    }
    // On entry m_currentSelection is still the id chosen one level up: a class for sensors and
    // mounts, a mount or loadout for weapons.
    case PlatformDisplayMode::Sensors: items = ListClassSensors(static_cast<std::uint16_t>(m_currentSelection), category); break;
    case PlatformDisplayMode::Mounts:
        items = ListClassMounts(static_cast<std::uint16_t>(m_currentSelection), category);
        wanted = m_savedMount;
        break;
    case PlatformDisplayMode::Weapons: items = ListMountWeapons(category, static_cast<std::uint16_t>(m_currentSelection)); break;
    }

    for (const dialog_list_member& m : items) AddListRow(*m_list, &ButtonPressed, m.text, m.id, kItem);
    // The list keeps its rows in order of their texts: the wanted row, else the top one.
    DataButton *shown = nullptr, *top = nullptr;
    // Children that are not rows are passed over. The first row is remembered in case the wanted
    // id is no longer listed.
    for (UI_WINDOW_OBJECT* o = m_list->First(); o && !shown; o = UIW_WINDOW::Next(o))
        if (auto* row = dynamic_cast<DataButton*>(o)) {
            if (!top) top = row;
            if (wanted != 0 && static_cast<std::int32_t>(RowData(o)) == wanted) shown = row;
        }
    if (!shown) shown = top;
    if (shown) {
        shown->statusFlags |= WOS_CURRENT;
        // From here on the selection is an id of the new list. Going from class 12 to a mount row
        // 40, for example, leaves 40 here, and 12 survives only in m_savedPlatform.
        m_currentSelection = static_cast<std::int32_t>(RowData(shown));
        ShowEntry(shown->GetText(), m_mode, static_cast<char>(m_category), false);
    } else {
        // Without this the class id would still stand here, and the Weapons button would look it
        // up as a mount.
        if (m_mode == PlatformDisplayMode::Mounts) m_currentSelection = 0;
        ShowEntry({}, m_mode, static_cast<char>(m_category), true);
    }

    // Category buttons: ship, weapon, submarine, aircraft, facility from the left.
    static const struct { int value; int left; const char* text; } kCategories[] = {
        {kShipButton, 3, "Ship"}, {kWeaponButton, 37, "Wpn"}, {kSubButton, 71, "Sub"}, {kPlaneButton, 105, "Air"},
        {kFacilityButton, 139, "Fac"},
    };
    for (int i = 0; i < 5; ++i) {
        UIW_BUTTON*& b = m_categoryButtons[i];
        if (!b) {
            b = new UIW_BUTTON(0, 0, 4, kCategories[i].text, BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER, &ButtonPressed, kCategories[i].value);
            // Category icons 0x10036 (ship) .. 0x1003A (facility), in the order of the action types; the
            // button takes the picture's size, else a caption's.
            int width = 32, height = ch + 8;
            if (UseButtonPicture(*b, 0x10036u + static_cast<std::uint32_t>(kCategories[i].value - kShipButton))) {
                width = b->relativeRegion.right - b->relativeRegion.left + 1;
                height = b->relativeRegion.bottom - b->relativeRegion.top + 1;
            }
            // The icons sit above the mode buttons: with a cell height of 16 the top is 293 - 64 =
            // 229, and a caption 24 pixels high ends at 252, short of the next row at 257.
            AtPixel(b, kCategories[i].left, 293 - 4 * ch, width, height);
        }
        AddObject(b);
    }
    // Read again because the Platforms case may have switched the category, as it does to 'P' for
    // a group.
    const char shownCategory = static_cast<char>(m_category);
    switch (m_mode) {
    case PlatformDisplayMode::Platforms:
        AddModeButton(m_showAllButton, kShowAll, m_showAll ? "Show Selected" : "Show All", 3);
        // ListClassSensors and ListClassMounts have nothing for weapons, so the category gets no
        // buttons for them.
        if (shownCategory != 'W') {
            AddModeButton(m_sensorsButton, kSensors, "Sensors", 153);
            AddModeButton(m_mountsButton, kMounts, "Mounts", 303);
        }
        // The same three categories for which GetMediaKey can build a key.
        if (shownCategory == 'S' || shownCategory == 'U' || shownCategory == 'P') AddModeButton(m_pictureButton, kPicture, "Picture", 453);
        break;
    case PlatformDisplayMode::Sensors: AddModeButton(m_platformsButton, kPlatforms, "Platforms", 3); break;
    case PlatformDisplayMode::Mounts:
        AddModeButton(m_platformsButton, kPlatforms, "Platforms", 3);
        AddModeButton(m_weaponsButton, kWeapons, "Weapons", 153);
        break;
    case PlatformDisplayMode::Weapons:
        AddModeButton(m_platformsButton, kPlatforms, "Platforms", 3);
        AddModeButton(m_mountButton, kMount, "Mount", 303);
        break;
    }
    m_hasChildren = true;
    ResetUIState();
}

// Takes the id from m_currentSelection, so callers set that first. With empty true the id is not
// used and the text view is blanked.
void Display_Window::ShowEntry(const std::string& name, PlatformDisplayMode mode, char category, bool empty)
{
    SetAttackPointerState();
    static const char* const kKinds[] = {"", " platform", " sensor", " mount", " weapon"};
    // The mode's value indexes kKinds, so the table must follow the enumerators. An empty weapon
    // list gives "No entries in database for weapon".
    std::string title = (empty ? std::string("No entries in database for") : "Data for " + name) + kKinds[static_cast<int>(mode)];
    if (title.size() > 80) title.resize(80);
    // Kept in the member because the title bar is handed a pointer to the characters, which must
    // outlast this call.
    m_title = title;
    if (m_titleBar) {
        m_titleBar->SetTitle(m_title.c_str());
        RedrawNow(m_titleBar);
    }
    TextSheet sheet;
    if (!empty) {
        const auto id = static_cast<std::uint16_t>(m_currentSelection);
        switch (mode) {
        case PlatformDisplayMode::Platforms:
            switch (category) {
            case 'F': sheet = FacilitySheet(id); break;
            case 'P': sheet = PlaneSheet(id); break;
            case 'U': sheet = SubSheet(id); break;
            case 'W': sheet = WeaponSheet(id); break;
            default: sheet = ShipSheet(id); break;
            }
            break;
        case PlatformDisplayMode::Sensors: sheet = SensorSheet(id); break;
        // For aircraft the selected id names a loadout, matching the rows of ListClassMounts.
        case PlatformDisplayMode::Mounts: sheet = category == 'P' ? LoadoutSheet(id) : MountSheet(id); break;
        case PlatformDisplayMode::Weapons: sheet = WeaponSheet(id); break;
        }
    }
    // A missing or empty sheet becomes one blank, which replaces the text of the former entry.
    const std::string text = sheet && !sheet->empty() ? *sheet : std::string(" ");
    if (m_text) {
        // The length passed includes the terminating zero.
        m_text->SetText(static_cast<int>(text.size() + 1), text.c_str());
        RedrawNow(m_text);
    }
    ResetUIState();
}

std::string Display_Window::Text() const { return m_text ? m_text->Text() : std::string(); }

std::vector<std::string> Display_Window::ListTexts() const
{
    std::vector<std::string> texts;
    if (m_list)
        for (UI_WINDOW_OBJECT* o = m_list->First(); o; o = UIW_WINDOW::Next(o))
            if (auto* b = dynamic_cast<DataButton*>(o)) texts.push_back(b->GetText());
    return texts;
}

// Gives the action values of the attached mode buttons from left to right, sorted by left edge. In
// Weapons mode that is kPlatforms at 3, then kMount at 303. The value range keeps out category
// buttons.
std::vector<int> Display_Window::ShownButtons() const
{
    std::vector<std::pair<int, int>> placed;
    for (UI_WINDOW_OBJECT* o = First(); o; o = UIW_WINDOW::Next(o))
        if (auto* b = dynamic_cast<UIW_BUTTON*>(o); b && o->parent == this && b->value >= kShowAll && b->value <= kMount)
            placed.emplace_back(o->relativeRegion.left, b->value);
    std::sort(placed.begin(), placed.end());
    std::vector<int> values;
    for (const auto& p : placed) values.push_back(p.second);
    return values;
}

// Finds only buttons attached at present, since the others are not children of the window. The
// title bar is passed over because it could get through the button cast as well.
UIW_BUTTON* Display_Window::ButtonOf(int value) const
{
    for (UI_WINDOW_OBJECT* o = First(); o; o = UIW_WINDOW::Next(o))
        if (auto* b = dynamic_cast<UIW_BUTTON*>(o); b && !dynamic_cast<UIW_TITLE*>(o) && b->value == value) return b;
    return nullptr;
}

UI_WINDOW_OBJECT* Display_Window::ItemOf(std::uint32_t id) const
{
    if (m_list)
        for (UI_WINDOW_OBJECT* o = m_list->First(); o; o = UIW_WINDOW::Next(o))
            if (dynamic_cast<DataButton*>(o) && RowData(o) == id) return o;
    return nullptr;
}

// Does nothing until the window has a screen. The list is laid out again first, because its rows
// have changed since the last drawing.
void Display_Window::Redisplay()
{
    if (!screenId) return;
    if (m_list) RelayoutList(*m_list);
    UI_EVENT redisplay(UIEventCode::Redisplay);
    HandleEvent(redisplay);
    RedrawNow(this);
}

// The one callback behind the rows, the category buttons and the mode buttons. The window is found
// through the parents, and only a row hands over its text and id as well.
int Display_Window::ButtonPressed(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    if (code != static_cast<int>(UIEventCode::Select) || !object) return 0;
    auto* window = dynamic_cast<Display_Window*>(Outermost(object));
    auto* button = dynamic_cast<UIW_BUTTON*>(object);
    if (!window || !button) return 0;
    if (button->value == kItem)
        window->Press(kItem, button->GetText(), static_cast<std::uint32_t>(RowData(object)));
    else
        window->Press(button->value);
    return 0;
}

// Each case stores what the next Build needs before it runs, since Build overwrites
// m_currentSelection with the id of the row it selects.
void Display_Window::Press(int value, const std::string& itemText, std::uint32_t itemData)
{
    // The mode changes between clearing and building: Build reads it to decide on the list, the
    // row to select and the buttons.
    auto rebuild = [&](PlatformDisplayMode mode) {
        ReleaseUnusedResources();
        ClearChildren();
        m_mode = mode;
        Build();
        Redisplay();
    };
    switch (value) {
    // Choosing a row changes only title and sheet; list and buttons stay, so the pressed row is
    // not touched while its callback runs.
    case kItem:
        m_currentSelection = static_cast<std::int32_t>(itemData);
        ShowEntry(itemText, m_mode, static_cast<char>(m_category), false);
        break;
    case kShowAll:
        ReleaseUnusedResources();
        ClearChildren();
        m_showAll = m_showAll ? 0 : 1;
        // An existing button keeps its old caption when attached again, so it is changed here; a
        // missing one gets the right text when Build creates it.
        if (m_showAllButton) m_showAllButton->SetText(m_showAll ? "Show Selected" : "Show All");
        Build();
        Redisplay();
        break;
    case kSensors:
    case kMounts:
        // Kept for two uses: selecting the class again on the way back, and listing its mounts
        // again from the Weapons view.
        m_savedPlatform = m_currentSelection;
        rebuild(value == kSensors ? PlatformDisplayMode::Sensors : PlatformDisplayMode::Mounts);
        break;
    case kWeapons:
        // Lets the Mount button return to the same mount or loadout.
        m_savedMount = m_currentSelection;
        rebuild(PlatformDisplayMode::Weapons);
        break;
    case kPlatforms:
        // The next class opened may have other mounts, so the remembered one is dropped.
        m_savedMount = 0;
        rebuild(PlatformDisplayMode::Platforms);
        break;
    case kMount:
        // The selection now holds a weapon id, while the mounts are listed by class id. With class
        // 12 saved and weapon 7 selected, 12 has to be put back before Build runs.
        m_currentSelection = m_savedPlatform;
        rebuild(PlatformDisplayMode::Mounts);
        break;
    case kShipButton: case kSubButton: case kPlaneButton: case kWeaponButton: case kFacilityButton: {
        // Pressing the same category twice in a row does nothing. After any other handled press,
        // even on a row, it rebuilds the full list.
        if (value == m_lastPressed) return;
        // Indexed by the distance from kShipButton, so the five action values must run without
        // gaps in the order ship, submarine, aircraft, weapon, facility.
        static const char kLetters[] = {'S', 'U', 'P', 'W', 'F'};
        ReleaseUnusedResources();
        ClearChildren();
        m_category = static_cast<std::uint8_t>(kLetters[value - kShipButton]);
        // Ids of the old category would name unrelated records in the new one.
        m_savedPlatform = m_savedMount = m_currentSelection = 0;
        // Without show-all, Build would go by the selected unit and could set the category back to
        // the unit's own.
        m_showAll = 1;
        if (m_showAllButton) m_showAllButton->SetText("Show Selected");
        m_mode = PlatformDisplayMode::Platforms;
        Build();
        Redisplay();
        break;
    }
    case kPicture: ShowPicture(); break;
    default: return;
    }
    // Not reached by unknown values or by a repeated category press, which return earlier.
    m_lastPressed = value;
}

// The picture window is removed and deleted only if IsPictureWindowOpen still finds it for this
// opener; otherwise the pointer is merely dropped without being used.
void Display_Window::ClosePictureWindow()
{
    if (m_pictureWindow && IsPictureWindowOpen(m_pictureWindow, this)) {
        if (UI_WINDOW_MANAGER* windows = InterfaceWindowManager()) windows->RemoveWindow(m_pictureWindow);
        delete m_pictureWindow;
    }
    m_pictureWindow = nullptr;
}

void Display_Window::ShowPicture()
{
    ReleaseUnusedResources();
    const std::uint32_t key = GetMediaKey(static_cast<std::uint16_t>(m_currentSelection), static_cast<char>(m_category));
    if (!MediaWidgetInUse()) {
        UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
        ClosePictureWindow();
        // A key of 0 opens no window, though the former picture has been closed by then.
        if (key != 0 && windows) {
            // The window takes the key less one: 0xC0005 is passed as 0xC0004.
            m_pictureWindow = new DemoWinB(static_cast<std::int32_t>(key) - 1);
            m_pictureWindow->opener = this;
            windows->AddWindow(m_pictureWindow);
        }
        return;
    }
    SetAttackPointerState();
    RequestServer& server = RequestServer::Instance();
    bool sent = false;
    try {
        if (IMediaWidget* widget = TheMediaWidget()) {
            // A viewer that does not answer the check is started again. Connect follows because
            // the start may have written a new handle into ViewerWindow.
            if (plat::FAILED(widget->CheckAlive())) {
                widget->Start(Program().programFolder + "Zelmar", &ViewerWindow());
                server.Connect();
            }
            // The viewer is running but its window is not known yet: ask for it, then let
            // RequestServer copy it.
            if (ViewerWindow() == 0) {
                widget->GetWindow(&ViewerWindow());
                server.Connect();
            }
            widget->Show();
            if (ViewerWindow() != 0) plat::PostMessage(ViewerWindow(), plat::kBringToTopMessage, 0, 0);
        } else {
            server.Connect();
        }
        // Sends the bare index and the category letter separately: key 0xC0005 of a ship goes out
        // as 5 and 'S'.
        sent = server.SendRequest({key & 0xFFFF, static_cast<std::uint32_t>(m_category)});
    } catch (const std::exception&) {
        // An exception from the widget or the send ends in the same message as a failed send.
        sent = false;
    }
    // A viewer that is gone or does not answer within two seconds gets the same report.
    if (!sent) ReportNonfatalError("There was an error while requesting media from the Orvanel Media Viewer.");
    ResetUIState();
}

int Display_Window::HandleEvent(UI_EVENT& event)
{
    if (event.type == UIEventCode::Keyboard) {
        const std::int32_t raw = event.rawCode & 0xFFFF;
        // The close is only queued, so the key still passes through the routing below.
        if (raw == kEsc) PutClose(this);
        if (raw == kHelpKey) OpenHelpBook(ResourceLoader::Load(kHelpText).c_str());
        const int routed = RouteKeyToMenuBar(event);
        // Results 10 and 1010 let the key go on to the window itself; any other result ends its
        // handling here.
        if (routed != 10 && routed != 1010) return routed;
    }
    // Events of type 30 with one of these bits set stop here and do not reach the base class.
    if (static_cast<int>(event.type) == 30 && (static_cast<std::uint32_t>(event.rawCode) & kRightOrMiddle))
        return static_cast<int>(event.type);
    return UIW_WINDOW::HandleEvent(event);
}

// --- opening -----------------------------------------------------------------------------------------

Display_Window* FindPlatformDisplay()
{
    // Returns the first match in the manager's order. The number is compared before the cast,
    // which is why the constructor sets numberId again after adding the window.
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (!windows) return nullptr;
    for (UI_WINDOW_OBJECT* o = windows->First(); o; o = UIW_WINDOW::Next(o))
        if (o->numberId == Display_Window::kId)
            if (auto* w = dynamic_cast<Display_Window*>(o)) return w;
    return nullptr;
}

// Null without a window manager. Otherwise the constructor adds the window to the manager itself,
// so the caller must not add it again.
Display_Window* OpenPlatformDisplay(UnitIdList units, std::uint16_t unitId)
{
    {
        // The lock covers only the counter and is released before the constructor takes the
        // interface lock, so the two are not held together.
        std::lock_guard<std::mutex> lock(g_countMutex);
        ++g_opened;
    }
    if (!InterfaceWindowManager()) return nullptr;
    return new Display_Window(std::move(units), unitId);
}

// Counts requests, not open windows: closing a window does not lower it.
int PlatformDisplayRequests()
{
    std::lock_guard<std::mutex> lock(g_countMutex);
    return g_opened;
}
