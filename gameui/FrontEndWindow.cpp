/*
 * Builds the start screen and carries out what the player does on it. Choosing a battle set reads
 * its file and refills the scenario list; choosing a scenario reads the start of its file and
 * shows its description. Starting a scenario loads nothing here: the window queues user events for
 * the scheme tick, the scenario path and its own closing, in that order. The two remembered paths
 * say what was read last, so a repeated press does not read the file again, and Start refuses
 * while the scenario path is empty.
 */
#include "gameui/FrontEndWindow.h"

#include <algorithm>
#include <fstream>

#include "Arena/GameSettings.h"
#include "Arena/ScenarioHeader.h"
#include "MPLR/Catalogue.h"
#include "common/ByteReader.h"
#include "gameui/FileRequester.h"
#include "gameui/FrontEnd.h"
#include "gameui/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/UserEventQueue.h"
#include "platform/Paths.h"
#include "uikit/RedrawNow.h"
#include "uikit/UIButton.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIString.h"
#include "uikit/UIText.h"
#include "uikit/UIVtList.h"
#include "uikit/UIWindowManager.h"
#include "zephlib/Logger.h"

namespace {
// Scan code in the high byte and character in the low one; Alt+X has no character, so its low byte
// is 0. Compared with the low 16 bits of an event's rawCode.
constexpr std::int32_t kEsc = 0x011B, kEnter = 0x1C0D, kAltX = 0x2D00;
// A battle set holds at most 65535 entries of 291 bytes after its 8095-byte description.
constexpr std::size_t kMostBattleSetBytes = 25 + 2 + 8095 + 2 + 65535u * 291;
// Set near the end of the constructor and cleared by the destructor; null while no start screen
// exists.
FrontEndWindow* g_frontEnd = nullptr;

// Without a display the sizes fall back to 8 x 16 cells on 640 x 480. The floor of 1 keeps a cell
// from having no size.
int CellWidth() { return Kit().display ? std::max(Kit().display->cellWidth, 1) : 8; }
int CellHeight() { return Kit().display ? std::max(Kit().display->cellHeight, 1) : 16; }
int DisplayWidth() { return Kit().display ? Kit().display->columns : 640; }
int DisplayHeight() { return Kit().display ? Kit().display->lines : 480; }

// One body for every kind of object, through their base: a copy per kind, each folded into one by the
// optimiser, read as stores past the end of the smaller objects.
void PlaceAtCell(UI_WINDOW_OBJECT* o, int column, int row, int cells, int rows)
{
    // Regions include their last pixel, hence the -1. With 8 x 16 cells, column 2, row 1, 20 cells
    // by 1 row gives left 16, top 16, right 175, bottom 31. WOS_GRAPHICS marks these numbers as
    // pixels, not cells.
    const int cw = CellWidth(), ch = CellHeight();
    o->relativeRegion = {column * cw, row * ch, (column + cells) * cw - 1, (row + rows) * ch - 1};
    o->statusFlags |= WOS_GRAPHICS;
}

// Hands the object back with its own type, so a call can sit inside AddObject or be assigned to a
// member.
template <class T>
T* AtCell(T* o, int column, int row, int cells, int rows = 1)
{
    PlaceAtCell(o, column, row, cells, rows);
    return o;
}

// The scroll bar is added to the list as an object of its own, which is why EmptyList has to step
// round it.
UIW_VT_LIST* MakeList(int column, int row, int cells, int rows)
{
    auto* list = AtCell(new UIW_VT_LIST(0, 0, cells, rows, nullptr, WNF_NO_WRAP, 0), column, row, cells, rows);
    list->AddObject(new UIW_SCROLL_BAR(0, 0, SBF_VERTICAL, WOF_BORDER | WOF_SUPPORT_OBJECT));
    return list;
}

void EmptyList(UIW_VT_LIST* list)
{
    // The next pointer is taken before the entry is deleted, and the entry leaves the list before
    // its memory goes.
    for (UI_WINDOW_OBJECT* o = list->First(); o;) {
        UI_WINDOW_OBJECT* next = UIW_WINDOW::Next(o);
        if (o != list->verticalScrollBar) {
            list->RemoveObject(o);
            delete o;
        }
        o = next;
    }
    // The current entry may be one of those just deleted.
    list->SetCurrent(nullptr);
}

// The press handlers are static, so they find their window by climbing from the pressed object
// through its parents; null when none of them is a start screen.
FrontEndWindow* FrontEndOf(UI_WINDOW_OBJECT* object)
{
    for (UI_WINDOW_OBJECT* o = object; o; o = o->parent)
        if (auto* w = dynamic_cast<FrontEndWindow*>(o)) return w;
    return nullptr;
}

void LogLine(const std::string& line)
{
    if (!DebugLogName().empty()) *Logger::GetInstance(DebugLogName()) << line << "\n";
}

// The fill function runs before the event is queued, so the event holds the values of this moment,
// not those when it is handled. It is a plain function pointer that can capture nothing, so the
// window is passed in. When no event can be created, nothing is posted.
void PostEvent(int kind, void (*fill)(UserEvent&, FrontEndWindow*), FrontEndWindow* window)
{
    auto event = CreateUserEvent(kind);
    if (!event) return;
    fill(*event, window);
    QueueUserEvent(std::move(event));
}

// Ends in a separator so that a file name can be appended directly. An empty setting stays empty,
// which leaves the names relative to the working directory.
std::string ScenarioFolder()
{
    std::string folder = Game().scenarioDir;
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    return folder;
}

/// The battle-set files of the folder (plain files, "*.dsd" in any letter case), by name.
std::vector<std::string> BattleSetFiles(const std::string& folder) { return MatchingFiles(folder.empty() ? "." : folder, "*.dsd"); }
}  // namespace

FrontEndWindow* CurrentFrontEnd() { return g_frontEnd; }

FrontEndWindow::FrontEndWindow()
    : UIW_WINDOW((DisplayWidth() - kColumns * CellWidth()) / 2, (DisplayHeight() - kLines * CellHeight()) / 2, kColumns * CellWidth(),
                 kLines * CellHeight(), 0, WOAF_NO_SIZE)
{
    statusFlags |= WOS_GRAPHICS;
    AddObject(new UIW_BORDER);
    AddObject(new UIW_TITLE("Scenario Selection"));
    AddObject(AtCell(new UIW_PROMPT(0, 0, 10, "BattleSet", 0), 2, 1, 20));
    AddObject(AtCell(new UIW_PROMPT(0, 0, 13, "Scenario Name", 0), 34, 1, 20));
    AddObject(m_battleSets = MakeList(2, 2, 30, 6));
    AddObject(m_scenarios = MakeList(34, 2, 30, 6));
    AddObject(AtCell(new UIW_PROMPT(0, 0, 30, "BattleSet/Scenario Description", 0), 2, 8, 40));
    AddObject(m_description = AtCell(new UIW_TEXT(0, 0, 62, 5, "", kDescriptionBytes - 1, WOF_BORDER | WOF_VIEW_ONLY), 2, 9, 62, 5));
    m_scheme = AtCell(new UIW_BUTTON(0, 0, 36, "~Apply Default Window Scheme", BTF_CHECK_BOX, 0, nullptr), 2, 14, 36);
    // Without a scheme file named there is nothing to apply.
    if (Game().windowScheme.empty()) m_scheme->objectFlags |= WOF_NON_SELECTABLE;
    else if (WindowSchemeEnabled()) m_scheme->statusFlags |= WOS_SELECTED;
    AddObject(m_scheme);
    struct ButtonText {
        const char* text;
        int value;
    };
    // Buttons 14 cells wide at steps of 16 start at columns 2, 18, 34 and 50, so the last ends
    // level with the scenario list. The value travels through ButtonPressed to Press.
    const ButtonText buttons[] = {{"~Ok", kOk}, {"~Load File", kLoadFile}, {"~VCR Playback", kReplay}, {"~Exit", kExit}};
    int column = 2;
    for (const ButtonText& b : buttons) {
        AddObject(AtCell(new UIW_BUTTON(0, 0, 14, b.text, BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER, ButtonPressed, b.value), column, 16, 14, 2));
        column += 16;
    }
    const std::string folder = ScenarioFolder();
    // A battle set is listed under the name in its first bytes, cut at the first zero. A file that
    // is empty or cannot be opened gives no bytes and is listed under its file name.
    for (const std::string& file : BattleSetFiles(folder)) {
        std::ifstream in(plat::ToNativePath(folder + file), std::ios::binary);
        std::string name(BattlesetFile::kNameBytes, '\0');
        in.read(name.data(), static_cast<std::streamsize>(name.size()));
        name.resize(static_cast<std::size_t>(in.gcount()));
        name = name.substr(0, name.find('\0'));
        if (name.empty()) name = file;
        m_battleSets->AddObject(new FileButton(name, file, BattleSetPressed, folder));
    }
    g_frontEnd = this;
    // With no battle sets nothing is chosen and Start keeps refusing. Otherwise the first entry is
    // added again to make it current, because Start compares the list's current entry with the
    // chosen one.
    if (auto* first = dynamic_cast<FileButton*>(m_battleSets->First())) {
        m_battleSets->AddObject(first);
        ChooseBattleSet(first);
    }
}

FrontEndWindow::~FrontEndWindow()
{
    if (g_frontEnd == this) g_frontEnd = nullptr;
}

std::string FrontEndWindow::Description() const { return m_description ? m_description->Text() : std::string(); }

bool FrontEndWindow::SchemeChecked() const { return m_scheme && (m_scheme->statusFlags & WOS_SELECTED) && !Game().windowScheme.empty(); }

// The text is cut to the limit the text field was created with. During construction the field has
// no screen id yet, so there is nothing to redraw.
void FrontEndWindow::ShowDescription(const std::string& text)
{
    m_description->SetText(kDescriptionBytes - 1, text.substr(0, kDescriptionBytes - 1).c_str());
    if (m_description->screenId) RedrawNow(m_description);
}

void FrontEndWindow::ChooseBattleSet(FileButton* entry)
{
    if (!entry) return;
    const std::string path = entry->GetPath();
    if (path == m_battleSetPath) return;
    // Remembered before the file is read, so a refused battle set is not read again until another
    // one has been chosen.
    m_battleSetPath = path;
    ++m_reads;
    EmptyList(m_scenarios);
    m_scenarioPath.clear();
    m_chosenBattleSet = entry;
    // EmptyList has deleted the entry this pointed to.
    m_chosenScenario = nullptr;
    std::ifstream in(plat::ToNativePath(path), std::ios::binary);
    std::string bytes;
    if (in) {
        // One byte more than the largest valid battle set, so an oversized file still arrives too
        // long instead of being cut to a valid length. The buffer then shrinks to what was read.
        bytes.resize(kMostBattleSetBytes + 1);
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        bytes.resize(static_cast<std::size_t>(in.gcount()));
    }
    BattlesetFile set;
    std::string error;
    // A file shorter than the buffer leaves the stream in a failed state, so the test is whether
    // it was opened, not whether the read succeeded.
    if (!in.is_open() && bytes.empty()) error = "the file cannot be opened";
    if (error.empty() && !set.Read(bytes, error) && error.empty()) error = "the file is damaged";
    if (!error.empty()) {
        // A refused battle set lists nothing: the player sees why in the log.
        LogLine("Battle set " + path + " not read: " + error);
        ShowDescription("");
    } else {
        ShowDescription(set.description);
        const std::string folder = ScenarioFolder();
        for (const BattlesetFile::Entry& e : set.entries) m_scenarios->AddObject(new FileButton(e.label, e.fileName, ScenarioPressed, folder));
    }
    // No scenario is preselected: the marks that adding may have left on the entries are cleared,
    // and the player has to pick one.
    m_scenarios->SetCurrent(nullptr);
    for (UI_WINDOW_OBJECT* o = m_scenarios->First(); o; o = UIW_WINDOW::Next(o)) o->statusFlags &= ~(WOS_CURRENT | WOS_SELECTED);
    if (m_scenarios->screenId) {
        m_scenarios->Request(6, nullptr, 0);
        RedrawNow(m_scenarios);
    }
}

void FrontEndWindow::ChooseScenario(FileButton* entry, bool start)
{
    if (!entry) return;
    m_chosenScenario = entry;
    const std::string path = entry->GetPath();
    if (path != m_scenarioPath) {
        std::ifstream in(plat::ToNativePath(path), std::ios::binary);
        // An entry without a file name counts as not found. Clearing the path makes Start refuse
        // and lets the next press try the file again.
        if (!in || entry->FileName().empty()) {
            ShowDescription("This scenario could not be found.");
            m_scenarioPath.clear();
            return;
        }
        m_scenarioPath = path;
        // The header is read from at most the first 65536 bytes, so a large scenario is not loaded
        // just to show its description.
        std::string head(64 * 1024, '\0');
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        head.resize(static_cast<std::size_t>(in.gcount()));
        ByteReader r(head);
        ScenarioHeader header;
        std::string error, notes;
        if (header.Read(r, error, notes)) ShowDescription(header.Description());
        else ShowDescription("This scenario cannot be read: " + error);
    }
    // Also reached when the path is unchanged: if a first press has read the header, a following
    // code 1012 starts the scenario without reading it again.
    if (start) Start();
}

bool FrontEndWindow::Start()
{
    if (m_scenarioPath.empty() || !m_chosenBattleSet || !m_chosenScenario) return false;
    // The highlight can move without a press being handled; the scenario starts only while both
    // lists still stand on the chosen entries.
    if (m_battleSets->Current() != m_chosenBattleSet || m_scenarios->Current() != m_chosenScenario) return false;
    PostEvent(kUserEventWindowScheme, [](UserEvent& e, FrontEndWindow* w) { e.SetFlagParam(2, w->SchemeChecked() ? 1 : 0); }, this);
    PostEvent(kUserEventScenarioSelect, [](UserEvent& e, FrontEndWindow* w) { e.SetStringParam(1, plat::ToNativePath(w->ScenarioPath())); },
              this);
    // Queued last, because the events before it are filled from this window and belong ahead of
    // its closing.
    PostEvent(kUserEventWindowClose, [](UserEvent& e, FrontEndWindow* w) { e.SetPointerParam(3, w); }, this);
    return true;
}

// The way out for the two file requesters: as in Start, but with no scenario event, since the path
// comes from the requester.
void FrontEndWindow::PostSchemeAndClose()
{
    PostEvent(kUserEventWindowScheme, [](UserEvent& e, FrontEndWindow* w) { e.SetFlagParam(2, w->SchemeChecked() ? 1 : 0); }, this);
    PostEvent(kUserEventWindowClose, [](UserEvent& e, FrontEndWindow* w) { e.SetPointerParam(3, w); }, this);
}

void FrontEndWindow::Press(int button)
{
    switch (button) {
    case kOk: Start(); break;
    case kLoadFile:
        PostSchemeAndClose();
        // The callback captures nothing of this window, so it can run after the window has closed.
        // A cancelled request passes an empty name, which opens the start screen again.
        OpenFileRequester(kRequestLoadGame, Game().loadList, ScenarioFolder(),
                          [](const std::string& path) { LoadScenarioFromRequester(plat::ToNativePath(path)); });
        break;
    case kReplay:
        PostSchemeAndClose();
        OpenFileRequester(kRequestReplay, "*.VCR", ScenarioFolder(),
                          [](const std::string& path) { LoadReplayFromRequester(plat::ToNativePath(path)); });
        break;
    case kExit:
        // Exit is queued as a typed Alt+X. Shift state 0x8 is the bit HandleEvent tests before it
        // offers a key to the menu bar.
        if (UI_EVENT_MANAGER* events = InterfaceEventManager()) {
            UI_EVENT key(UIEventCode::Keyboard, kAltX);
            key.key.shiftState = 0x8;
            events->Put(key, kQueueTail);
        }
        break;
    default: break;
    }
}

int FrontEndWindow::BattleSetPressed(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    if (code != 1002) return code;
    if (FrontEndWindow* w = FrontEndOf(object)) w->ChooseBattleSet(dynamic_cast<FileButton*>(object));
    return code;
}

int FrontEndWindow::ScenarioPressed(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code)
{
    // Enter on an entry chooses it as code 1002 does; code 1012 alone also asks for the start.
    const bool enter = event.type == UIEventCode::Keyboard && (event.rawCode & 0xFFFF) == kEnter;
    if (code != 1002 && code != 1012 && !enter) return code;
    if (FrontEndWindow* w = FrontEndOf(object)) w->ChooseScenario(dynamic_cast<FileButton*>(object), code == 1012);
    return code;
}

int FrontEndWindow::ButtonPressed(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    if (code != 1002) return code;
    auto* button = dynamic_cast<UIW_BUTTON*>(object);
    if (FrontEndWindow* w = FrontEndOf(object); w && button) w->Press(button->value);
    return code;
}

int FrontEndWindow::HandleEvent(UI_EVENT& event)
{
    const int code = static_cast<int>(event.type);
    if (code == kSwallowed) return code;
    if (event.type == UIEventCode::Keyboard) {
        const std::int32_t key = event.rawCode & 0xFFFF;
        if (key == kEsc) {
            // Esc must not close the start screen: its code comes back and is dropped.
            if (UI_EVENT_MANAGER* events = InterfaceEventManager()) events->Put(UI_EVENT(static_cast<UIEventCode>(kSwallowed)), kQueueTail);
            return code;
        }
        // Enter is used up here even when Start refuses, so it does not reach the base window.
        if (key == kEnter) {
            Start();
            return code;
        }
        // The menu bar gets Alt keys first. Results 10 and 1010 let the key go on to the base
        // window; any other result ends the handling here.
        if (key == kAltX || (event.key.shiftState & 0x8)) {
            const int routed = RouteKeyToMenuBar(event);
            if (routed != 10 && routed != 1010) return routed;
        }
    }
    return UIW_WINDOW::HandleEvent(event);
}
