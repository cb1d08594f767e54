/*
 * Builds a record of a unit's speed and altitude or depth choices, lets the player edit it in a
 * modal window, and applies the result. MakeSpeedAltOrder fills the record: slot 0 of its speeds
 * and altitudes is the value being ordered, and the slots from 1 up are the bands offered as radio
 * buttons. In the window, pressing a radio fills the number field, and confirming the field
 * selects the matching radio. Closing only sets the window's state and queues an event; the
 * destructor then reads the fields and, if the window was accepted, hands the record to its apply
 * function. File-level variables track the one open window.
 */
#include "gameui/SpeedAltDialog.h"

#include <algorithm>
#include <cmath>

#include "Arena/Entities/Plane.h"
#include "Arena/Entities/Propulsion.h"
#include "Arena/Entities/Sub.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/UnitContactFacts.h"
#include "Arena/Entities/WorldAccessors.h"
#include "gameui/DialogWindow.h"
#include "gameui/Game2Nav.h"
#include "gameui/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "common/ResourceLoader.h"
#include "gameui/SideSelection.h"
#include "navigation/PathPoint.h"
#include "uikit/GlobalUILock.h"
#include "uikit/UIButton.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIWindowManager.h"

namespace {
constexpr std::uint32_t kSpeedDialogHelp = 0x40004;
constexpr int kSpeedGroup = 1, kAltitudeGroup = 2;

// Raised by the window's constructor and set back to 0 by its destructor; OpenSpeedAltDialog
// refuses a new window while it is not 0.
int g_open = 0;
SpeedAlt_Window* g_window = nullptr;

// The name tables are indexed by band - 1, because slot 0 of the record holds the ordered value
// and not a band.
constexpr const char* kShipSpeeds[5] = {"~Stop", "~Creep", "C~ruise", "~Full", "Flan~k"};
constexpr const char* kPlaneSpeeds[5] = {"~Hover", "~Loiter", "~Cruise", "~Full", "~Re-Heat"};
constexpr const char* kAltitudeBands[6] = {"V-Lo~w", "~Low", "~Med", "~High", "~V-High", "~Sub-Orbit"};
constexpr const char* kDepthBands[6] = {"~Surf", "~Peri", "S~hal", "~Inter", "~Deep", "~V-Deep"};

int CellWidth() { return Kit().display ? std::max(Kit().display->cellWidth, 1) : 8; }
int CellHeight() { return Kit().display ? std::max(Kit().display->cellHeight, 1) : 16; }

template <class T>
T* Place(T* o, int x, int y, int width)
{
    // The region's right and bottom ends are inclusive: x 7 with width 90 covers 7 to 96.
    o->relativeRegion = {x, y, x + width - 1, y + CellHeight() - 1};
    o->statusFlags |= WOS_GRAPHICS;
    return o;
}

// Climbs from a control through its parents to the dialog, so the static callbacks can reach the
// window's members. Null when the control sits in no such window.
SpeedAlt_Window* WindowOf(UI_WINDOW_OBJECT* object)
{
    for (UI_WINDOW_OBJECT* o = object; o; o = o->parent)
        if (auto* w = dynamic_cast<SpeedAlt_Window*>(o)) return w;
    return nullptr;
}

int FieldValue(UIW_INTEGER& field)
{
    int v = 0;
    ParseIntegerPrefix(field.Text(), v);
    return v;
}

void SetField(UIW_INTEGER& field, int value)
{
    field.SetValue(&value);
}

// Queues the close at the tail instead of closing on the spot, so the window is still there when
// the button or key handler that asked for it returns. Without an event manager nothing is queued.
void QueueClose(UIW_WINDOW* window)
{
    if (!Kit().eventManager) return;
    UI_EVENT close(UIEventCode::CloseFront);
    close.data = window;
    Kit().eventManager->Put(close, kQueueTail);
}

// Keeps at most size - 1 characters, as a text buffer with a terminator would: size 32 leaves 31.
// The size must be at least 1.
std::string Cut(std::string text, std::size_t size)
{
    if (text.size() >= size) text.resize(size - 1);
    return text;
}

// The navigation domain decides first and the type letter is the fallback. A result of 0 means the
// unit gets no dialog, and MakeSpeedAltOrder returns null for it.
std::int32_t SpeedAltKind(Unit& u)
{
    switch (u.GetNavigationDomain()) {
    case 1: return 'P';
    case 2: return 'S';
    case 4: return 'U';
    default: break;
    }
    // Units without a movement model of their own go by their letter.
    switch (u.TypeLetter()) {
    case 'P': return 'P';
    case 'S': return 'S';
    case 'U': return 'U';
    default: return 0;
    }
}
}  // namespace

SpeedAltOrder::SpeedAltOrder() = default;
SpeedAltOrder::~SpeedAltOrder() = default;

std::unique_ptr<SpeedAltOrder> MakeSpeedAltOrder(std::uint16_t unitId, const PathPoint* point)
{
    Unit* u = FindUnit(unitId);
    if (!u) return nullptr;
    const std::int32_t kind = SpeedAltKind(*u);
    if (kind == 0) return nullptr;
    auto order = std::make_unique<SpeedAltOrder>();
    order->kind = kind;
    order->unitId = unitId;
    const char* prefix = kind == 'P' ? "Set Speed/Alt For " : kind == 'S' ? "Set Speed For " : "Set Speed/Depth For ";
    order->title = Cut(prefix + ContactFacts().ClassName(*u), 32);

    // Speed bands: the throttle settings' speeds where the unit is, each above the one before.
    order->speeds[0] = u->orderedSpeed.Get();
    // A setting that is no faster than an earlier one gets 0, which later hides its radio.
    // Settings of 5, 12, 12 and 20 give bands 2 to 5 the speeds 5, 12, 0 and 20, and the range
    // text "0..20".
    std::uint16_t before = 0, highest = 0;
    for (int s = 0; s < 4; ++s) {
        const std::uint16_t v = u->GetMaxSpeedAtAltitude(s, u->altitude, true);
        order->speeds[2 + s] = v > before ? v : 0;
        before = std::max(before, v);
        highest = std::max(highest, v);
    }
    order->speedRange = Cut("0.." + std::to_string(highest), 16);

    std::int32_t low = 0, high = 0;
    // Tells whether low and high hold real limits yet, so that their starting 0 is not mistaken
    // for one. Bands of 500..10000 and 2000..30000 join to 500..30000; without the flag the low
    // end would be 0.
    bool any = false;
    for (const Propulsion* p = u->propulsion.First(); p; p = IDListOf<Propulsion>::Next(p))
        for (const PropulsionBand& b : p->performance) {
            if (b.Degenerate()) continue;
            const auto lo = static_cast<std::int32_t>(std::floor(b.minAltitude.Get()));
            const auto hi = static_cast<std::int32_t>(std::floor(b.maxAltitude.Get()));
            low = any ? std::min(low, lo) : lo;
            high = any ? std::max(high, hi) : hi;
            any = true;
        }
    if (kind == 'P') {
        auto* plane = dynamic_cast<Plane*>(u);
        // No usable propulsion band: a fixed range stands in.
        if (!any) low = 0, high = 50001;
        const auto minimum = plane ? static_cast<std::int32_t>(plane->MinimumAltitude()) : low;
        const auto presets = AircraftAltitudePresets(low, high, minimum, false);
        // Copied from slot 1 on, since slot 0 takes the ordered altitude on the next line.
        std::copy(presets.begin(), presets.end(), order->altitudes.begin() + 1);
        order->altitudes[0] = static_cast<std::int32_t>(std::lround(plane ? plane->GetOrderedAltitude() : u->altitude.Get()));
        order->canHover = plane && plane->CanHover() ? 1 : 0;
        // The range starts at the higher of the two lower limits: low 0 with a minimum of 200
        // gives a text starting "200..".
        order->altitudeRange = Cut(std::to_string(std::max(low, minimum)) + ".." + std::to_string(high), 16);
    } else if (kind == 'U') {
        auto* sub = dynamic_cast<Sub*>(u);
        // Depths are negative altitudes. Taking the magnitude and negating it gives -300 for a
        // maximum depth stored as either 300 or -300. Without a Sub object the lowest propulsion
        // altitude serves, held at 0 or below.
        const std::int32_t deepest = sub ? -static_cast<std::int32_t>(std::fabs(sub->maxDepth.Get())) : std::min(low, 0);
        const auto presets = SubmarineDepthPresets(deepest, false);
        std::copy(presets.begin(), presets.end(), order->altitudes.begin() + 1);
        order->altitudes[0] = static_cast<std::int32_t>(std::lround(u->altitude));
        order->altitudeRange = Cut(std::to_string(deepest) + "..0", 16);
    } else {
        order->altitudes[0] = static_cast<std::int32_t>(std::lround(u->altitude));
    }
    // The record gets its own copy of the point, because it stays in the open window after this
    // call has returned. A null point means the order goes to the unit itself.
    if (point) order->point = std::make_unique<PathPoint>(point);
    order->apply = ApplySpeedAltOrder;
    return order;
}

void BuildSpeedAltOrder(const PathPoint* point)
{
    if (auto order = MakeSpeedAltOrder(SelectedUnitId(), point)) OpenSpeedAltDialog(std::move(order));
}

// Takes the record over, so it is freed on return. A point sends both values to that path point,
// otherwise they go to the unit directly; a kind without a second column leaves the altitude
// alone.
void ApplySpeedAltOrder(std::unique_ptr<SpeedAltOrder> order)
{
    if (!order) return;
    const PathPoint* at = order->point.get();
    if (order->HasSecondColumn()) {
        if (at) SetUnitAltitudeAtPoint(order->unitId, at, order->altitudes[0]);
        else SetUnitAltitude(order->unitId, order->altitudes[0]);
    }
    if (at) SetUnitSpeedAtPoint(order->unitId, at, order->speeds[0]);
    else SetUnitSpeed(order->unitId, order->speeds[0]);
}

// --- the window --------------------------------------------------------------------------------------

SpeedAlt_Window::SpeedAlt_Window(std::unique_ptr<SpeedAltOrder> order)
    : UIW_WINDOW(50, 50, kWidth, kHeight, 0, WOAF_MODAL), m_order(std::move(order))
{
    statusFlags |= WOS_GRAPHICS;
    windowFlags |= WNF_SELECT_MULTIPLE;
    AddObject(new UIW_BORDER);
    AddObject(new UIW_TITLE(m_order->title.c_str()));
    const int cw = CellWidth(), ch = CellHeight();
    const SpeedAltOrder& r = *m_order;
    const bool aircraft = r.TakesAltitude();

    // Speed bands.
    const int x = r.kind == 'S' ? 2 * ch + 7 : 7;
    const char* const* names = aircraft ? kPlaneSpeeds : kShipSpeeds;
    // Aircraft that can't hover start at band 2. The first band is shown even when its speed is 0;
    // later ones are skipped then.
    const int first = aircraft && !r.canHover ? 2 : 1;
    int y = 4;
    for (int band = first; band <= 5; ++band) {
        if (band != first && r.speeds[band] == 0) continue;
        auto* radio = Place(new Quillo_Radio_Button(SpeedBandPressed, names[band - 1], 0, 0, 12 * cw, kSpeedGroup, band), x, y, 90);
        AddObject(radio);
        m_speedRadios.push_back(radio);
        // Kept in step with m_speedRadios: entry i is the band behind radio i. Skipped bands make
        // the two numbers differ, so a radio's index must be turned into a band through this list.
        m_speedBand.push_back(band);
        y += ch;
    }
    const int speed = r.speeds[0];
    for (std::size_t i = 0; i < m_speedRadios.size(); ++i) {
        const int band = m_speedBand[i];
        if (aircraft && band == 1) continue;  // hover is never where a dialog starts
        // A band holds speeds above the previous band's and up to its own: with 5 and 12 in bands
        // 2 and 3, a speed of 8 selects band 3. If the previous band was skipped its limit reads
        // 0, but the bands rise and the loop stops at the first match, so the slower band still
        // wins. A speed above the top band selects nothing.
        const bool holds = (!aircraft && band == 1 && speed == 0) ||
                           (speed > (band > 1 ? r.speeds[band - 1] : 0) && speed <= r.speeds[band]);
        if (holds) {
            m_speedRadios[i]->statusFlags |= WOS_SELECTED;
            break;
        }
    }
    int value = speed;
    m_speedField = Place(new UIW_INTEGER(0, 0, 8 * cw, &value, r.speedRange.c_str(), WOF_BORDER | WOF_AUTO_CLEAR, SpeedFieldConfirmed),
                         x, 6 * ch + 4, 8 * cw);
    AddObject(m_speedField);

    // Altitude or depth bands.
    if (r.HasSecondColumn()) {
        const char* const* bandNames = aircraft ? kAltitudeBands : kDepthBands;
        const int bands = aircraft ? 5 : 6;
        const std::int32_t none = aircraft ? kNoAltitudeBand : kNoDepthBand;
        y = 4;
        for (int band = 1; band <= bands; ++band) {
            // Bands marked as absent get no radio, so m_altBand maps radio index to band as
            // m_speedBand does.
            if (r.altitudes[band] == none) continue;
            auto* radio = Place(new Quillo_Radio_Button(AltitudeBandPressed, bandNames[band - 1], 0, 0, 11 * cw, kAltitudeGroup, band), 100, y, 90);
            AddObject(radio);
            m_altRadios.push_back(radio);
            m_altBand.push_back(band);
            y += ch;
        }
        // Needs m_altBand filled by the loop above. The result is an index into the shown radios,
        // or -1 when the value lies below the lowest limit, and then no radio starts selected.
        const int shown = AltitudeBandOf(r.altitudes[0]);
        if (shown >= 0) m_altRadios[static_cast<std::size_t>(shown)]->statusFlags |= WOS_SELECTED;
        int altitude = r.altitudes[0];
        m_altField = Place(new UIW_INTEGER(0, 0, 8 * cw, &altitude, r.altitudeRange.c_str(), WOF_BORDER | WOF_AUTO_CLEAR, AltitudeFieldConfirmed),
                           100, 6 * ch + 4, 8 * cw);
        AddObject(m_altField);
    }

    const int buttonY = 7 * ch + 4 + ch / 2;
    m_ok = Place(new UIW_BUTTON(0, 0, 8 * cw, "&Ok", BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER, ClosePressed, kAccepted), cw, buttonY, 8 * cw);
    m_cancel = Place(new UIW_BUTTON(0, 0, 8 * cw, "&Cancel", BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER, ClosePressed, kCancelled), kWidth - 9 * cw,
                     buttonY, 8 * cw);
    AddObject(m_ok);
    AddObject(m_cancel);
    ++g_open;
    g_window = this;
}

// Ends the dialog's work. The fields can still be read here because the base class destructor runs
// after this body.
SpeedAlt_Window::~SpeedAlt_Window()
{
    // Cleared before apply is called, so the apply function finds no dialog marked as open.
    g_open = 0;
    if (g_window == this) g_window = nullptr;
    // The record stores the speed in 16 bits: -5 becomes 0 and 70000 becomes 65535 instead of
    // wrapping round.
    m_order->speeds[0] = static_cast<std::uint16_t>(std::clamp(FieldValue(*m_speedField), 0, 0xFFFF));
    if (m_altField) m_order->altitudes[0] = FieldValue(*m_altField);
    if (state != kAccepted) return;  // the record goes with the window
    // Copied out first, since the record that holds the pointer is given away in the call.
    auto apply = m_order->apply;
    if (apply) apply(std::move(m_order));
}

// Returns the index of the first shown radio whose speed reaches the value. With shown limits 5,
// 12 and 20, a speed of 12 gives 1 and 13 gives 2; 25 is past them all and gives the last, 2. -1
// only when no band is shown.
int SpeedAlt_Window::SpeedBandOf(int speed) const
{
    for (std::size_t i = 0; i < m_speedBand.size(); ++i)
        if (m_order->speeds[static_cast<std::size_t>(m_speedBand[i])] >= speed) return static_cast<int>(i);
    return m_speedBand.empty() ? -1 : static_cast<int>(m_speedBand.size()) - 1;
}

// Returns the shown radio whose range holds the value, lower limit included and upper excluded.
// Aircraft limits 100, 1000 and 5000 put 999 in radio 0, 1000 in radio 1 and 9000 in radio 2; 50
// gives -1. Depth limits run downward: with 0, -60 and -200, a value of -30 falls in radio 1.
int SpeedAlt_Window::AltitudeBandOf(int value) const
{
    const auto& a = m_order->altitudes;
    const bool aircraft = m_order->TakesAltitude();
    for (std::size_t i = 0; i < m_altBand.size(); ++i) {
        const std::int32_t low = a[static_cast<std::size_t>(m_altBand[i])];
        // The upper end: the next band's limit up (aircraft) or the one before it (depths); the last
        // existing band that way has none.
        const bool top = aircraft ? i + 1 == m_altBand.size() : i == 0;
        const std::int32_t high = top ? 0 : a[static_cast<std::size_t>(m_altBand[aircraft ? i + 1 : i - 1])];
        if (value >= low && (top || value < high)) return static_cast<int>(i);
    }
    return -1;
}

// An index of -1 matches no radio and so clears the whole group.
void SpeedAlt_Window::SelectOnly(const std::vector<Quillo_Radio_Button*>& radios, int index)
{
    for (std::size_t i = 0; i < radios.size(); ++i) {
        if (static_cast<int>(i) == index) {
            radios[i]->Select();
        } else if (radios[i]->statusFlags & WOS_SELECTED) {
            radios[i]->statusFlags &= ~WOS_SELECTED;
        }
        radios[i]->Redraw();
    }
}

int SpeedAlt_Window::SpeedBandPressed(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    if (code != 1002) return code;
    SpeedAlt_Window* w = WindowOf(object);
    if (!w) return code;
    // A radio's value is its band number, which indexes the record directly without going through
    // m_speedBand. The field receives the band's top speed.
    SetField(*w->m_speedField, w->m_order->speeds[static_cast<std::size_t>(static_cast<UIW_BUTTON*>(object)->value)]);
    return code;
}

int SpeedAlt_Window::AltitudeBandPressed(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    if (code != 1002) return code;
    SpeedAlt_Window* w = WindowOf(object);
    // Ships have no altitude field.
    if (!w || !w->m_altField) return code;
    SetField(*w->m_altField, w->m_order->altitudes[static_cast<std::size_t>(static_cast<UIW_BUTTON*>(object)->value)]);
    return code;
}

int SpeedAlt_Window::SpeedFieldConfirmed(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    // Runs on either of two codes; others pass through untouched.
    if (code != 1002 && code != -13) return code;
    auto* field = static_cast<UIW_INTEGER*>(object);
    SpeedAlt_Window* w = WindowOf(object);
    if (!w) return code;
    if (field->Validate(1) != 0) return -1;  // refused: the radios stay as they are
    const int v = FieldValue(*field);
    w->SelectOnly(w->m_speedRadios, w->SpeedBandOf(v));
    // Written after the radios, so the field ends up showing the confirmed number even if
    // selecting a radio changed it.
    SetField(*field, v);
    return code;
}

int SpeedAlt_Window::AltitudeFieldConfirmed(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    if (code != 1002 && code != -13) return code;
    auto* field = static_cast<UIW_INTEGER*>(object);
    SpeedAlt_Window* w = WindowOf(object);
    if (!w) return code;
    if (field->Validate(1) != 0) return -1;
    const int v = FieldValue(*field);
    // Unlike the speed bands, a value below the lowest limit leaves no altitude radio selected.
    w->SelectOnly(w->m_altRadios, w->AltitudeBandOf(v));
    SetField(*field, v);
    return code;
}

int SpeedAlt_Window::ClosePressed(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    if (code != 1002) return code;
    SpeedAlt_Window* w = WindowOf(object);
    if (!w) return code;
    const bool ok = static_cast<UIW_BUTTON*>(object)->value == kAccepted;
    if (ok) {
        // A typed value out of range falls back to the last one accepted.
        w->m_speedField->Validate(1);
        if (w->m_altField) w->m_altField->Validate(1);
    }
    // Set before the close is queued, because the destructor reads it to choose between applying
    // and dropping the record.
    w->state = ok ? kAccepted : kCancelled;
    QueueClose(w);
    return code;
}

int SpeedAlt_Window::HandleEvent(UI_EVENT& event)
{
    constexpr std::int32_t kEsc = 283;
    constexpr std::uint32_t kRightOrMiddle = 0x6600;
    int code = static_cast<int>(event.type);
    if (event.type == UIEventCode::Keyboard) {
        // Only the low 16 bits are compared, so higher bits in the raw code don't stop Esc from
        // cancelling.
        if ((event.rawCode & 0xFFFF) == kEsc) {
            state = kCancelled;
            QueueClose(this);
            return code;
        }
        // Other keys are offered to the menu bar first; only a result of 10 or 1010 lets the key
        // go on to the window.
        code = RouteKeyToMenuBar(event);
        if (code != 10 && code != 1010) return code;
    }
    if (code == 30 || event.type == UIEventCode::BecomeCurrent) {
        SetHelpTopic(ResourceLoader::Load(kSpeedDialogHelp).c_str());
        // With one of these bits set, code 30 updates the help topic and goes no further; the base
        // class doesn't see it.
        if (code == 30 && (static_cast<std::uint32_t>(event.rawCode) & kRightOrMiddle)) return code;
    }
    return UIW_WINDOW::HandleEvent(event);
}

int SpeedDialogOpen() { return g_open; }

SpeedAlt_Window* OpenSpeedAltWindow() { return g_window; }

// Owns the record from the start: on each refusal it is freed without being applied.
bool OpenSpeedAltDialog(std::unique_ptr<SpeedAltOrder> order)
{
    if (!order) return false;
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (!windows) return false;
    // Only one dialog at a time, since g_window can point to just one and a closing window sets
    // g_open to 0 instead of counting down.
    if (g_open != 0) {
        PostGameMessage("A Speed dialog is already on the screen.");
        return false;
    }
    // Held until the function returns, so the window is both constructed and added under the lock.
    ThreadSafe guard(GlobalUILock());
    windows->AddWindow(new SpeedAlt_Window(std::move(order)));
    return true;
}
