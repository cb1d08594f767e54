/*
 * Runs the side chooser, the side editor, the posture editor and the difficulty dialogs.
 * SidesWindow serves the first three by mode: 0 chooses a side to play, 1 edits the side list, 2
 * edits one side's postures. Modes 0 and 1 work on a copy of the world's sides that Confirm
 * carries over; mode 2 edits the manager it is given, normally the copy of the mode 1 window that
 * opened it. DifficultyWindow and the custom dialog share pending values at file level, which
 * Confirm applies and the window's destructor resets. Windows close through a queued event.
 */
#include "gameui/SidesWindow.h"
#include "gameui/PlayerMessages.h"
#include "gameui/OrderOfBattleWindow.h"

#include <algorithm>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/GameFile.h"
#include "Arena/GameSettings.h"
#include "Arena/Session.h"
#include "common/DialogSpec.h"
#include "gameui/DialogWindow.h"
#include "gameui/Game2UIAccess.h"
#include "gameui/GameErrors.h"
#include "gameui/GameWindows.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/ListWidgets.h"
#include "gameui/MenuBar.h"
#include "gameui/NameEntry.h"
#include "gameui/RefreshView.h"
#include "gameui/SideSelection.h"
#include "gameui/UserEventQueue.h"
#include "scenario/SideManager.h"
#include "sensors/Network.h"
#include "uikit/GlobalUILock.h"
#include "uikit/RedrawNow.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIText.h"
#include "uikit/UIVtList.h"
#include "uikit/UIWindowManager.h"

namespace {
constexpr std::int32_t kEsc = 0x011B;
// Holds the mode 0 window only; the two editor modes don't register here.
SidesWindow* g_sideChoice = nullptr;
std::uint16_t g_lastChosen = 0;
// Choose and the custom dialog write the pending values, and DifficultyWindow::Confirm applies
// them. kUnset means no choice is waiting, which differs from 0, the value Hard sets.
std::uint16_t g_pendingDifficulty = DifficultyWindow::kUnset;
std::uint16_t g_pendingRealism = DifficultyWindow::kUnset;
// Real-time enforcement is held apart from the pending mask; Confirm turns it into the
// kRealTimeEnforced bit.
bool g_hard = false;
bool g_multiplayerCustom = false;

int CellWidth() { return Kit().display ? std::max(Kit().display->cellWidth, 1) : 8; }
int CellHeight() { return Kit().display ? std::max(Kit().display->cellHeight, 1) : 16; }
int DisplayWidth() { return Kit().display ? Kit().display->columns : 640; }
int DisplayHeight() { return Kit().display ? Kit().display->lines : 480; }

template <class T>
T* AtPixel(T* o, int left, int top, int width, int height)
{
    o->relativeRegion = {left, top, left + width - 1, top + height - 1};
    o->statusFlags |= WOS_GRAPHICS;
    return o;
}

template <class W>
W* WindowOf(UI_WINDOW_OBJECT* object)
{
    // The walk starts at the object itself and climbs through its parents, so it works both for a
    // button placed directly in the window and for a row inside its list.
    for (UI_WINDOW_OBJECT* o = object; o; o = o->parent)
        if (auto* w = dynamic_cast<W*>(o)) return w;
    return nullptr;
}

Arena* World()
{
    Session* s = CurrentSession();
    return s && s->arena ? s->arena.get() : nullptr;
}

void PostClose(UIW_WINDOW* window)
{
    // Closing goes through the queue because callers are still running inside the window's own
    // handlers, which must return before it goes away.
    auto close = CreateUserEvent(kUserEventWindowClose);
    close->SetPointerParam(3, window);
    QueueUserEvent(std::move(close));
}

int SidesButtonPressed(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    if (code != 1002) return code;
    auto* button = dynamic_cast<UIW_BUTTON*>(object);
    if (auto* w = WindowOf<SidesWindow>(object); w && button) w->Press(button->value);
    return code;
}

int DifficultyPressed(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    if (code != 1002) return code;
    auto* w = WindowOf<DifficultyWindow>(object);
    if (!w) return code;
    // Radio buttons are sorted out first because their values are difficulty choices, while the
    // switch below reads values as button codes.
    if (auto* radio = dynamic_cast<Quillo_Radio_Button*>(object)) {
        w->Choose(radio->value);
        return code;
    }
    auto* button = dynamic_cast<UIW_BUTTON*>(object);
    if (!button) return code;
    switch (button->value) {
    case DifficultyWindow::kOk: w->Confirm(); break;
    case DifficultyWindow::kCancelButton: PostClose(w); break;
    case DifficultyWindow::kCustom: OpenCustomDifficultyDialog(); break;
    default: break;
    }
    return code;
}
}  // namespace

// The side id travels as the button's value, which ListedSides and Pressed read back. An empty
// name still gets a width of 1.
SideButton::SideButton(const std::string& name, std::uint16_t sideId)
    : UIW_BUTTON(0, 0, static_cast<int>(std::max<std::size_t>(name.size(), 1)), name.c_str(), BTF_NO_3D, 0, Pressed, sideId)
{
}

int SideButton::Pressed(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    if (code != 1002 && code != 1012) return code;
    auto* button = static_cast<SideButton*>(object);
    SidesWindow* w = WindowOf<SidesWindow>(object);
    if (!w) return code;
    w->ChooseSide(static_cast<std::uint16_t>(button->value));
    // Code 1012 chooses the side and also confirms, except in the posture window, where it only
    // chooses. The confirm goes to the queue's tail, so it runs after this callback has returned.
    if (code == 1012 && w->Mode() <= 1)
        if (UI_EVENT_MANAGER* events = InterfaceEventManager()) events->Put(UI_EVENT(static_cast<UIEventCode>(SidesWindow::kConfirmCode)), kQueueTail);
    return code;
}

SidesWindow::SidesWindow(int mode, SideManager* sides)
    : UIW_WINDOW((DisplayWidth() - kWidth) / 2, (DisplayHeight() - kHeight) / 2, kWidth, kHeight, 0, WOAF_NO_SIZE), m_mode(mode)
{
    numberId = kId;
    statusFlags |= WOS_GRAPHICS;
    Arena* world = World();
    if (m_mode == 2) {
        // A manager passed in comes first, so posture edits land in the list window's copy and
        // reach the world only when that window is confirmed. Without one, the world's own sides
        // are edited directly.
        m_edited = sides ? sides : world ? &world->Sides() : nullptr;
        BuildPostures();
        // Mode 2 stops here and never gets an m_copy, so code that uses m_copy must rule out mode
        // 2 first.
        return;
    }
    if (world) {
        // A side whose current unit left the world gets its default one back before the copy.
        for (Side* s = world->Sides().Sides().First(); s; s = SideList::Next(s))
            if (s->operations.CurrentUnit() != 0 && !FindUnit(s->operations.CurrentUnit())) s->operations.SetCurrentUnit(0);
        // Choosing, adding and deleting sides in this window changes the copy; the world's side
        // list gets the result in Confirm.
        m_copy = std::make_unique<SideManager>(world->Sides());
    } else {
        m_copy = std::make_unique<SideManager>();
    }
    const int ch = CellHeight(), cw = CellWidth();
    AddObject(new UIW_BORDER);
    AddObject(new UIW_TITLE(m_mode == 1 ? "Edit Sides" : "Choose Side"));
    AddObject(m_list = AtPixel(new UIW_VT_LIST(0, 0, 1, 1, nullptr, WNF_NO_WRAP, 0), 8, ch + 8, 24 * cw, kHeight - 4 * ch - 24));
    m_list->AddObject(new UIW_SCROLL_BAR(0, 0, SBF_VERTICAL, WOF_BORDER | WOF_SUPPORT_OBJECT));
    AddObject(m_description = AtPixel(new UIW_TEXT(0, 0, 40, 8, "", kDescriptionBytes - 1, WOF_BORDER | WOF_VIEW_ONLY), 16 + 24 * cw, ch + 8,
                                      kWidth - 32 - 24 * cw, kHeight - 4 * ch - 24));
    struct ButtonText {
        const char* text;
        int value;
    };
    const ButtonText choiceButtons[] = {{"~Ok", kConfirm}, {"~Cancel", kCancel}, {"~Difficulty", kDifficulty}};
    const ButtonText editButtons[] = {{"~Ok", kConfirm}, {"~Cancel", kCancel}, {"~Add Side", kAddSide}, {"D~elete Side", kDeleteSide}, {"~Postures", kPostures}};
    std::vector<ButtonText> buttons(choiceButtons, choiceButtons + 3);
    if (m_mode == 1) buttons.assign(editButtons, editButtons + 5);
    int left = 8;
    for (const ButtonText& b : buttons) {
        AddObject(AtPixel(new UIW_BUTTON(0, 0, 14, b.text, BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER, SidesButtonPressed, b.value), left,
                          kHeight - 2 * ch - 14, (m_mode == 1 ? 13 : 14) * cw, ch + 8));
        // The step is wider than the button, to leave a gap. In the editor at cell width 8 the
        // step is 14 * 8 = 112 for buttons of 104, so they start at 8, 120, 232, 344 and 456.
        left += (m_mode == 1 ? 14 : 16) * cw;
    }
    std::uint16_t first = 0;
    bool lastStillThere = false;
    for (Side* s = m_copy->Sides().First(); s; s = SideList::Next(s)) {
        const bool playable = s->humanPlayable != 0 && s->operations.CurrentUnit() != 0;
        // Only a side with a unit to command can be played; the editors list and keep every side.
        if (!playable && m_mode == 0) s->SetHumanPlayable(0);
        if (!playable && m_mode == 0) continue;
        m_list->AddObject(new SideButton(s->name, s->GetId()));
        if (!first) first = s->GetId();
        // The side confirmed last time is offered again only if it made it into this list;
        // otherwise the first listed side is shown.
        if (s->GetId() == g_lastChosen) lastStillThere = true;
    }
    if (!first) {
        m_copy->SetCurrentSide(static_cast<Side*>(nullptr));
    } else {
        // This must follow the creation of the list and the description box, since ChooseSide
        // writes to both.
        ChooseSide(lastStillThere ? g_lastChosen : first);
    }
    if (m_mode == 0) g_sideChoice = this;
}

SidesWindow::~SidesWindow()
{
    // This has to come before the check further down, which releases the held alerts only when no
    // side choice is registered any more.
    if (g_sideChoice == this) g_sideChoice = nullptr;
    // A posture window outlives its list window's copy only as an inert window.
    if (m_child) m_child->m_edited = nullptr, m_child->m_parent = nullptr;
    // Clearing the parent's link lets it open another posture window and delete sides again, both
    // of which it refuses while m_child is set.
    if (m_parent) m_parent->m_child = nullptr;
    if (m_mode == 0) {
        UpdateAllWindows(1);
        if (!g_sideChoice) ReleaseHeldStaffAlerts();
    }
}

std::vector<std::uint16_t> SidesWindow::ListedSides() const
{
    std::vector<std::uint16_t> out;
    for (UI_WINDOW_OBJECT* o = m_list->First(); o; o = UIW_WINDOW::Next(o))
        if (auto* b = dynamic_cast<SideButton*>(o)) out.push_back(static_cast<std::uint16_t>(b->value));
    return out;
}

std::string SidesWindow::Description() const { return m_description ? m_description->Text() : std::string(); }

void SidesWindow::BuildPostures()
{
    const int ch = CellHeight(), cw = CellWidth();
    // The postures shown are those of the manager's current side toward the others. When opened
    // from the editor, that is the side selected there.
    Side* self = m_edited ? m_edited->GetCurrentSide() : nullptr;
    AddObject(new UIW_BORDER);
    AddObject(new UIW_TITLE((std::string("Side Postures: ") + (self ? self->name.c_str() : "")).c_str()));
    AddObject(m_list = AtPixel(new UIW_VT_LIST(0, 0, 1, 1, nullptr, WNF_NO_WRAP, 0), 8, ch + 8, 24 * cw, kHeight - 4 * ch - 24));
    m_list->AddObject(new UIW_SCROLL_BAR(0, 0, SBF_VERTICAL, WOF_BORDER | WOF_SUPPORT_OBJECT));
    const auto radioPressed = [](UI_WINDOW_OBJECT* object, UI_EVENT&, int code) {
        if (code == 1002)
            if (auto* w = WindowOf<SidesWindow>(object))
                if (auto* radio = dynamic_cast<Quillo_Radio_Button*>(object)) w->ChoosePosture(radio->value);
        return code;
    };
    struct Choice {
        const char* text;
        int value;
    };
    // The numbers are the posture values stored in the side, so they must stay with their texts
    // even if the order on screen changes.
    const Choice postures[] = {{"Friendly", 2}, {"Hostile", 1}, {"Neutral", 3}};
    int top = ch + 12;
    for (const Choice& c : postures) {
        AddObject(AtPixel(new Quillo_Radio_Button(radioPressed, c.text, 0, 0, 12, 2, c.value), 32 + 24 * cw, top, 16 * cw, ch + 4));
        top += ch + 10;
    }
    // The check box keeps its state in its own value, 0 or 1, which each press flips.
    // SetNotPlayable passes it to the window, and Confirm writes it to the side.
    const auto checkPressed = [](UI_WINDOW_OBJECT* object, UI_EVENT&, int code) {
        if (code == 1002)
            if (auto* w = WindowOf<SidesWindow>(object))
                if (auto* box = dynamic_cast<UIW_BUTTON*>(object)) w->SetNotPlayable((box->value = !box->value) != 0);
        return code;
    };
    m_notPlayable = self && self->humanPlayable == 0;
    AddObject(AtPixel(new UIW_BUTTON(0, 0, 30, "Side is not human playable", BTF_CHECK_BOX, 0, checkPressed, m_notPlayable ? 1 : 0),
                      32 + 24 * cw, top, 30 * cw, ch + 4));
    const Choice buttons[] = {{"~Ok", kConfirm}, {"~Cancel", kCancel}};
    int left = 8;
    for (const Choice& b : buttons) {
        AddObject(AtPixel(new UIW_BUTTON(0, 0, 14, b.text, BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER, SidesButtonPressed, b.value), left,
                          kHeight - 2 * ch - 14, 14 * cw, ch + 8));
        left += 16 * cw;
    }
    if (!self || !m_edited) return;
    std::uint16_t first = 0;
    for (Side* s = m_edited->Sides().First(); s; s = SideList::Next(s)) {
        // A posture of 0 has no radio button and StorePosture would not accept it, so such sides
        // aren't offered.
        if (s == self || self->GetPosture(s->GetId()) == 0) continue;
        m_list->AddObject(new SideButton(s->name, s->GetId()));
        if (!first) first = s->GetId();
    }
    // On this first call m_other is still 0, so the StorePosture inside ChooseSide writes nothing.
    if (first) ChooseSide(first);
}

std::uint16_t SidesWindow::AddSide(const std::string& name)
{
    if (m_mode != 1) return 0;
    const std::vector<std::uint16_t> listed = ListedSides();
    // The new id is one more than that of the last row: rows 1, 2 and 5 give 6, and an empty list
    // gives 1. After 65535 the cast wraps to 0, which the next line refuses along with an id
    // already taken. A return of 0 means nothing was added.
    const std::uint16_t id = static_cast<std::uint16_t>(listed.empty() ? 1 : listed.back() + 1);
    if (id == 0 || m_copy->Find(id)) return 0;
    Side* side = m_copy->AddSide(id, name);
    if (!side) return 0;
    m_copy->AddSidePostures(id);
    m_list->AddObject(new SideButton(name, id));
    // The open list places its rows only when laid out: a row added later would sit on the first.
    RelayoutList(*m_list);
    ChooseSide(id);
    return id;
}

void SidesWindow::DeleteShownSide()
{
    // Deleting is refused while a posture window is open, because that window works on this copy
    // and on its current side.
    if (m_mode != 1 || !m_shown || m_child) return;
    for (UI_WINDOW_OBJECT* o = m_list->First(); o; o = UIW_WINDOW::Next(o))
        if (auto* b = dynamic_cast<SideButton*>(o); b && b->value == m_shown) {
            m_list->RemoveObject(b);
            delete b;
            RelayoutList(*m_list);
            // The loop must end here: the row it stands on is deleted, so there is no valid next
            // step.
            break;
        }
    // The copy shares mission units with the world: the side leaves the copy without its units being
    // deleted; confirm removes it from the world the ordinary way.
    if (Side* gone = m_copy->Find(m_shown)) {
        // Asked before the erase, while the side still exists. The first remaining side then takes
        // over as current.
        const bool wasCurrent = m_copy->GetCurrentSideId() == m_shown;
        m_copy->Sides().Erase(gone);
        if (wasCurrent) m_copy->SetCurrentSide(m_copy->Sides().First());
    }
    // Ids can come back: after deleting side 3 from 1, 2 and 3, the next added side is 3 again.
    // Postures toward the old one must not linger for it.
    m_copy->RemovePosturesToward(m_shown);
    // With m_shown at 0, ChooseSide skips storing the box's text, which belonged to the deleted
    // side.
    m_shown = 0;
    const std::vector<std::uint16_t> listed = ListedSides();
    if (!listed.empty()) ChooseSide(listed.front());
    else m_description->SetText(kDescriptionBytes - 1, "");
}

void SidesWindow::ChoosePosture(int posture)
{
    // This only remembers the pick and moves the radio mark; the side itself changes in
    // StorePosture.
    m_posture = posture;
    for (UI_WINDOW_OBJECT* o = First(); o; o = UIW_WINDOW::Next(o))
        if (auto* radio = dynamic_cast<Quillo_Radio_Button*>(o); radio && radio->value == posture) radio->Select();
}

void SidesWindow::StorePosture()
{
    Side* self = m_edited ? m_edited->GetCurrentSide() : nullptr;
    // Both tests matter: m_other is 0 until a row has been shown, and only the postures 1 to 3
    // that the radio buttons offer may be written.
    if (self && m_other && m_posture >= 1 && m_posture <= 3) self->SetPosture(m_other, static_cast<std::uint8_t>(m_posture));
}

void SidesWindow::ChooseSide(std::uint16_t sideId)
{
    if (m_mode == 2) {
        // The posture picked for the side shown is kept before another one is shown.
        Side* self = m_edited ? m_edited->GetCurrentSide() : nullptr;
        // These checks come before StorePosture, so an unknown side id changes neither the stored
        // posture nor the row shown.
        if (!self || !m_edited->Find(sideId)) return;
        StorePosture();
        m_other = sideId;
        ChoosePosture(self->GetPosture(sideId));
        return;
    }
    Side* side = m_copy->Find(sideId);
    if (!side) return;
    // The editor puts the box's text back into the side shown until now. This must happen before
    // m_shown changes and the box is refilled, or the text would go to the wrong side.
    if (m_mode == 1 && m_shown && m_description)
        if (Side* before = m_copy->Find(m_shown)) before->briefing = m_description->Text();
    m_shown = sideId;
    for (UI_WINDOW_OBJECT* o = m_list->First(); o; o = UIW_WINDOW::Next(o))
        if (auto* b = dynamic_cast<SideButton*>(o); b && b->value == sideId && m_list->Current() != b) m_list->AddObject(b);
    const std::string text = side->briefing.substr(0, kDescriptionBytes - 1);
    m_description->SetText(kDescriptionBytes - 1, text.c_str());
    // The constructor calls this method before the window is on screen, when there is nothing to
    // redraw yet.
    if (m_description->screenId) RedrawNow(m_description);
    // The copy's current side follows the shown one. The posture window takes it as the side to
    // edit, and the editor's Confirm makes it the world's current side.
    m_copy->SetCurrentSide(side);
}

void SidesWindow::QueueClose()
{
    // One close event is enough. Confirm tests the same flag, so a confirm still waiting in the
    // queue does nothing once the window is closing.
    if (m_closing) return;
    m_closing = true;
    PostClose(this);
}

namespace {

/// Bases and usable facilities of other networks are known to the chosen side from the start.
void IdentifyFixedSites(Arena& world, Side& side)
{
    // Both the current network and the side's current unit are needed; if either is absent,
    // nothing is identified. Confirm therefore calls this after it has switched the side.
    Network* network = GetCurrentNetwork();
    Unit* current = FindUnit(side.operations.CurrentUnit());
    if (!network || !current) return;
    for (Unit* u = world.Units().First(); u; u = IDListOf<Unit>::Next(u))
        if (u->networkId != network->GetId() && (u->Flags() & Unit::kFlagDetectable) && u->IsFacilityUsable())
            Unit::IdentifyContact(*current, *u);
}

}  // namespace

void SidesWindow::Confirm()
{
    if (m_closing) return;
    Arena* world = World();
    if (m_mode == 2) {
        // Switching rows stores the posture of the row being left, so the pick for the last row
        // shown has to be stored here.
        StorePosture();
        if (Side* self = m_edited ? m_edited->GetCurrentSide() : nullptr) self->SetHumanPlayable(m_notPlayable ? 0 : 1);
        QueueClose();
        return;
    }
    if (m_mode == 1 && world) {
        // The text of the side on show is still only in the box; the others were saved when
        // ChooseSide moved on from them.
        if (m_shown)
            if (Side* shown = m_copy->Find(m_shown)) shown->briefing = m_description->Text();
        SideManager& sides = world->Sides();
        // The ids are collected first, because removing a side during the walk would destroy the
        // node that Next starts from.
        std::vector<std::uint16_t> gone;
        for (Side* s = sides.Sides().First(); s; s = SideList::Next(s))
            if (!m_copy->Find(s->GetId())) gone.push_back(s->GetId());
        for (std::uint16_t id : gone) sides.RemoveSide(id);
        // Sides are matched by id. With 1, 2 and 3 in the world and 1, 3 and 4 in the copy, 2 has
        // just been removed, 4 is added, and 1 and 3 are updated in place. Only name, briefing and
        // the playable flag are carried over here, so the existing sides keep their other data.
        for (Side* c = m_copy->Sides().First(); c; c = SideList::Next(c)) {
            Side* s = sides.Find(c->GetId());
            if (!s) {
                s = sides.AddSide(c->GetId(), c->name);
                sides.AddSidePostures(c->GetId());
            }
            s->name = c->name;
            s->briefing = c->briefing;
            s->SetHumanPlayable(c->humanPlayable);
        }
        // Postures need a pass of their own, since a side may refer to one added later in the loop
        // above. A posture of 0 in the copy is not carried over, so the world's value stays.
        for (Side* c = m_copy->Sides().First(); c; c = SideList::Next(c))
            for (Side* o = m_copy->Sides().First(); o; o = SideList::Next(o))
                if (o != c && c->GetPosture(o->GetId())) sides.Find(c->GetId())->SetPosture(o->GetId(), c->GetPosture(o->GetId()));
        sides.SetCurrentSide(m_copy->GetCurrentSideId());
        RefreshSideWindow();
    }
    if (m_mode == 0 && world && m_shown) {
        SideManager& sides = world->Sides();
        // The map selection, edited path and edited threat zone are dropped only on a real change
        // of side. The comparison must come before SetCurrentSide below, or it would never see a
        // difference.
        if (m_shown != sides.GetCurrentSideId()) {
            ClearMapSelection();
            DeleteEditedPath();
            SetEditedThreatPolyId(0);
        }
        // The side is looked up again by id in the world, because m_shown was picked from the
        // window's copy.
        if (Side* side = sides.Find(m_shown)) {
            sides.SetCurrentSide(side);
            side->SetCurrent(1, 0);
            // Every side draws its start locations, not just the chosen one.
            for (Side* s = sides.Sides().First(); s; s = SideList::Next(s)) s->RandomizeStartLocations();
            SetShowChanges(false);
            RefreshPlayerSideView();
            BuildOrderOfBattleText(m_shown);
            g_lastChosen = m_shown;
            IdentifyFixedSites(*world, *side);
        }
        RefreshView(0);
    }
    QueueClose();
}

void SidesWindow::Cancel()
{
    if (m_mode == 2) {
        QueueClose();
        return;
    }
    // Browsing changed only the copy's current side, so the world still has its earlier one, which
    // is simply set again.
    if (Arena* world = World()) world->Sides().SetCurrentSide(world->Sides().GetCurrentSideId());
    QueueClose();
}

void SidesWindow::Press(int button)
{
    switch (button) {
    case kConfirm: Confirm(); break;
    case kCancel: Cancel(); break;
    case kDifficulty: OpenDifficultyWindow(); break;
    case kAddSide:
        if (m_mode == 1)
            OpenTextEntryDialog(this, kSideNameTitle, "", [](UIW_WINDOW* owner, const std::string& typed) {
                auto* w = dynamic_cast<SidesWindow*>(owner);
                if (!w) return;
                // An empty name would leave a blank line in every side list.
                const std::vector<std::uint16_t> listed = w->ListedSides();
                // The number follows the same rule as AddSide, so name and id agree: after a last
                // row with id 4, an empty entry becomes "Side 5" with id 5.
                w->AddSide(typed.empty() ? "Side " + std::to_string(listed.empty() ? 1 : listed.back() + 1) : typed);
            });
        break;
    case kDeleteSide:
        if (m_mode == 1) DeleteShownSide();
        break;
    case kPostures:
        // The posture window needs a current side to edit, and only one such window may be open
        // for this list.
        if (m_mode == 1 && !m_child && !ListedSides().empty() && m_copy->GetCurrentSide()) {
            m_child = new SidesWindow(2, m_copy.get());
            // The link runs both ways so that whichever window is destroyed first can clear the
            // other's pointer.
            m_child->m_parent = this;
            if (UI_WINDOW_MANAGER* windows = InterfaceWindowManager()) windows->AddWindow(m_child);
        }
        break;
    default: break;
    }
}

int SidesWindow::HandleEvent(UI_EVENT& event)
{
    const int code = static_cast<int>(event.type);
    // This is the code that SideButton::Pressed puts on the queue.
    if (code == kConfirmCode) {
        Confirm();
        return code;
    }
    // Esc is swallowed in every mode, so the base class never sees it, not even where the key does
    // nothing.
    if (event.type == UIEventCode::Keyboard && (event.rawCode & 0xFFFF) == kEsc) {
        // The side choice waits for an answer; the editors' modes close on Esc.
        if (m_mode != 0) QueueClose();
        return code;
    }
    return UIW_WINDOW::HandleEvent(event);
}

SidesWindow* CurrentSideChoice() { return g_sideChoice; }

SidesWindow* OpenSideChoice()
{
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (!windows || !World()) return nullptr;
    ThreadSafe guard(GlobalUILock());
    // A side choice that already exists is handed to the window manager again instead of being
    // built a second time.
    if (g_sideChoice) {
        windows->AddWindow(g_sideChoice);
        return g_sideChoice;
    }
    auto* w = new SidesWindow(0);
    windows->AddWindow(w);
    w->numberId = SidesWindow::kId;  // the children's numbering counts on the window's id
    return w;
}

// --- DifficultyWindow --------------------------------------------------------------------------------

DifficultyWindow::DifficultyWindow()
    : UIW_WINDOW((DisplayWidth() - kWidth) / 2, (DisplayHeight() - kHeight) / 2, kWidth, kHeight, 0, WOAF_NO_SIZE)
{
    statusFlags |= WOS_GRAPHICS;
    const int ch = CellHeight(), cw = CellWidth();
    AddObject(new UIW_BORDER);
    AddObject(new UIW_TITLE("Difficulty Level"));
    struct ChoiceText {
        const char* text;
        int value;
    };
    const ChoiceText choices[] = {{"Easy", kEasy}, {"Average", kAverage}, {"Hard", kHard}, {"Default", kDefault}};
    int top = ch + 12;
    for (const ChoiceText& c : choices) {
        auto* radio = AtPixel(new Quillo_Radio_Button(DifficultyPressed, c.text, 0, 0, 12, 1, c.value), 24, top, 16 * cw, ch + 4);
        AddObject(radio);
        top += ch + 10;
    }
    const ChoiceText buttons[] = {{"~Ok", kOk}, {"~Cancel", kCancelButton}, {"C~ustom", kCustom}};
    // As wide as the longest label needs, spread evenly over the window's width.
    int width = 0;
    for (const ChoiceText& b : buttons) width = std::max(width, ButtonWidthFor(b.text));
    // Three buttons leave four equal gaps, counting both ends. A window 302 wide with buttons of
    // 80 would give (302 - 2 - 240) / 4 = 15. The lower limit of 1 keeps the buttons apart when
    // long labels use up the width.
    const int gap = std::max(1, (kWidth - 2 - 3 * width) / 4);
    int left = gap;
    for (const ChoiceText& b : buttons) {
        AddObject(AtPixel(new UIW_BUTTON(0, 0, 7, b.text, BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER, DifficultyPressed, b.value), left,
                          kHeight - 2 * ch - 14, width, ch + 8));
        left += width + gap;
    }
    // Called once the radio buttons exist, so that it can mark one. It also loads the pending
    // values from the settings in force.
    Choose(kDefault);
}

DifficultyWindow::~DifficultyWindow()
{
    // Confirm has applied the values by the time its queued close gets here. After a cancel this
    // throws them away, so the next custom dialog starts from the session's level again.
    g_pendingDifficulty = g_pendingRealism = kUnset;
    g_hard = false;
}

std::uint16_t DifficultyWindow::PendingDifficulty() { return g_pendingDifficulty; }
std::uint16_t DifficultyWindow::PendingRealism() { return g_pendingRealism; }

void DifficultyWindow::Choose(int choice)
{
    for (UI_WINDOW_OBJECT* o = First(); o; o = Next(o))
        if (auto* radio = dynamic_cast<Quillo_Radio_Button*>(o); radio && radio->value == choice) radio->Select();
    // Each choice starts without real-time enforcement, so a flag left by Hard or by the custom
    // dialog doesn't carry over; only Hard sets it again.
    g_hard = false;
    switch (choice) {
    case kEasy: g_pendingDifficulty = 15, g_pendingRealism = 127; break;
    case kAverage: g_pendingDifficulty = 3, g_pendingRealism = 55; break;
    case kHard:
        g_pendingDifficulty = 0, g_pendingRealism = 0;
        g_hard = true;
        break;
    default: {
        const Session* s = CurrentSession();
        g_pendingDifficulty = s ? static_cast<std::uint16_t>(s->realismLevel) : 0;
        g_pendingRealism = Game().realismLevel;
        break;
    }
    }
}

void DifficultyWindow::Confirm()
{
    if (m_closing) return;
    if (g_pendingRealism != kUnset) Game().realismLevel = g_pendingRealism;
    if (Session* s = CurrentSession(); s && g_pendingDifficulty != kUnset) {
        // The real-time bit is taken from g_hard alone, whatever the pending mask holds. Easy thus
        // stores 15, and Hard stores 0 plus kRealTimeEnforced.
        std::uint16_t mask = g_pendingDifficulty;
        if (g_hard) mask |= kRealTimeEnforced;
        else mask &= static_cast<std::uint16_t>(~kRealTimeEnforced);
        s->realismLevel = mask;
        // The level chosen is the one played: the block logged after the load named the file's.
        LogDifficultySettings(*s);
    }
    QueueClose();
}

void DifficultyWindow::QueueClose()
{
    if (m_closing) return;
    m_closing = true;
    PostClose(this);
}

int DifficultyWindow::HandleEvent(UI_EVENT& event)
{
    const int code = static_cast<int>(event.type);
    if (event.type == UIEventCode::Keyboard && (event.rawCode & 0xFFFF) == kEsc) {
        QueueClose();
        return code;
    }
    if (event.type == UIEventCode::BecomeCurrent) SetHelpTopic("Difficulty Level");
    return UIW_WINDOW::HandleEvent(event);
}

DifficultyWindow* OpenDifficultyWindow()
{
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (!windows) return nullptr;
    ThreadSafe guard(GlobalUILock());
    auto* w = new DifficultyWindow;
    windows->AddWindow(w);
    return w;
}

// --- Custom Difficulty Settings ----------------------------------------------------------------------

CustomDifficultyChoice CustomDifficultyFor(std::uint16_t mask, bool pendingRealTime)
{
    CustomDifficultyChoice c;
    // Undoes CustomDifficultyMask: 15, 7, 3 and 1 become 8, 4, 2 and 1, each a single bit that
    // names detection 0, 1, 2 or 3. A real-time bit of 0x100 doesn't disturb this: 0x103 gives
    // 0x82, whose low bits still select 2.
    const int m = (mask + 1) / 2;
    // The real-time bit is masked out first; otherwise a mask holding nothing else would match
    // none of the cases below.
    if ((mask & ~DifficultyWindow::kRealTimeEnforced) == 0) c.detection = 4;
    else if (m & 0x8) c.detection = 0;
    else if (m & 0x4) c.detection = 1;
    else if (m & 0x2) c.detection = 2;
    else if (m & 0x1) c.detection = 3;
    // A mask of 0 counts as real time even without the bit, in line with Hard, whose pending mask
    // is 0.
    c.realTime = pendingRealTime || mask == 0 || (mask & DifficultyWindow::kRealTimeEnforced);
    return c;
}

namespace {
/// The first of Full Reality, Auto Datalink, Auto Side ID, Auto ID, Show All that is selected (-1: none).
int SelectedDetection(DialogSpec& d)
{
    for (int k : {4, 3, 2, 1, 0})
        if (DialogItemValue(d, static_cast<std::size_t>(k)) != 0) return k;
    // CustomDifficultyMask turns -1 into 0 through its default case, the same as choice 4.
    return -1;
}
}  // namespace

// Each step toward full reality drops the highest remaining bit: 15, 7, 3, 1, 0.
// CustomDifficultyFor reads these values back, so the two must change together.
std::uint16_t CustomDifficultyMask(int detection)
{
    switch (detection) {
    case 0: return 15;
    case 1: return 7;
    case 2: return 3;
    case 3: return 1;
    default: return 0;
    }
}

void UseMultiplayerCustomDifficulty(bool multiplayer) { g_multiplayerCustom = multiplayer; }

void OpenCustomDifficultyDialog()
{
    const Session* s = CurrentSession();
    // A pending choice comes before the session's level, so the dialog opens with what was just
    // picked in the difficulty window, even before its OK.
    const std::uint16_t mask =
        g_pendingDifficulty != DifficultyWindow::kUnset ? g_pendingDifficulty : (s ? static_cast<std::uint16_t>(s->realismLevel) : 0);
    const CustomDifficultyChoice c = CustomDifficultyFor(mask, g_hard);
    if (g_multiplayerCustom) {
        // The realism flags the boxes show: bits 0, 1, 4, 5, 6.
        static constexpr std::uint16_t kFlagBits[5] = {0x01, 0x02, 0x10, 0x20, 0x40};
        const std::uint16_t flags = g_pendingRealism != DifficultyWindow::kUnset ? g_pendingRealism : Game().realismLevel;
        // The handler finds the items by position, so it depends on the order of the Add calls
        // below: 0 to 4 are the detection choices, 5 to 9 the realism flags and 10 the aircraft
        // logistics box.
        auto spec = NewDialogSpec(41, [](DialogSpec& d) {
            g_pendingDifficulty = CustomDifficultyMask(SelectedDetection(d));
            // Starting from the existing value keeps the bits that have no box. From 127, clearing
            // all five boxes removes 0x73 and leaves 0x0C.
            std::uint16_t realism = g_pendingRealism != DifficultyWindow::kUnset ? g_pendingRealism : Game().realismLevel;
            for (int k = 0; k < 5; ++k) {
                if (DialogItemValue(d, static_cast<std::size_t>(5 + k)) != 0) realism |= kFlagBits[k];
                else realism &= static_cast<std::uint16_t>(~kFlagBits[k]);
            }
            g_pendingRealism = realism;
            // Unlike the masks, this goes straight into the session and doesn't wait for the
            // difficulty window's OK.
            if (Session* session = CurrentSession()) session->aircraftLogistics = DialogItemValue(d, 10) != 0 ? 1 : 0;
            // No real-time box here: the difficulty window's OK sets 0x100 after custom settings.
            g_hard = true;
        });
        for (int k = 0; k < 5; ++k) AddRadioItem(*spec, c.detection == k ? 1 : 0);
        for (int k = 0; k < 5; ++k) AddCheckItem(*spec, (flags & kFlagBits[k]) != 0);
        AddCheckItem(*spec, s && s->aircraftLogistics != 0);
        ThreadSafe guard(GlobalUILock());
        ShowDialog(std::move(spec), 50, 50, "Custom Difficulty Settings MP");
        return;
    }
    auto spec = NewDialogSpec(27, [](DialogSpec& d) {
        g_pendingDifficulty = CustomDifficultyMask(SelectedDetection(d));
        // Item 5 is the real-time box, added right after the five detection choices at 0 to 4.
        g_hard = DialogItemValue(d, 5) != 0;
    });
    for (int k = 0; k < 5; ++k) AddRadioItem(*spec, c.detection == k ? 1 : 0);
    AddCheckItem(*spec, c.realTime);
    for (int k = 0; k < 5; ++k) AddCheckItem(*spec, false);
    AddCheckItem(*spec, s && s->aircraftLogistics != 0);
    ThreadSafe guard(GlobalUILock());
    ShowDialog(std::move(spec), 50, 50, "Custom Difficulty Settings");
}
