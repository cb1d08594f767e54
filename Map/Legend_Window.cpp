/*
 * Builds and paints the map's key: a window whose texts are kit prompts and whose symbols are
 * stroked directly on the display. The constructor adds the frame and labels once, but the symbols
 * belong to no field, so they have to be painted again after the base class has drawn or handled
 * an activation. Painting looks up each cell in one table and passes its symbol number to the
 * stroke routine, which uses the map's own colours and clips to the window. Events reach the menu
 * bar and the base class in an order that depends on whether the window is minimized.
 */
#include "Map/Legend_Window.h"

#include <algorithm>
#include <string>

#include "Arena/GameSettings.h"
#include "Map/Map_Window.h"
#include "gameui/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/ProgramPalettes.h"
#include "gameui/ProgramWidgets.h"
#include "common/ResourceLoader.h"
#include "gameui/SymbolSets.h"
#include "uikit/GlobalUILock.h"
#include "uikit/UIButton.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIString.h"
#include "uikit/UIWindowManager.h"

namespace {
constexpr int kEsc = 283;
constexpr std::int32_t kRightOrMiddle = 0x6600;

// Rows 1..11: hostile, unidentified, friendly of the left panel, then of the right one.
constexpr int kGrid[11][6] = {
    {0, 52, 21, 10, 61, 30},  {1, 53, 22, 11, 62, 31},  {2, 54, 23, 12, 63, 32},  {3, 55, 24, 13, 64, 33},
    {4, 56, 25, 14, 65, 34},  {5, 57, 26, 15, 66, 35},  {6, 58, 27, 16, 67, 36},  {-1, -1, 76, 17, 68, 37},
    {7, -1, 75, 18, 69, 38},  {8, 59, 28, 19, 70, 39},  {9, 60, 29, 20, 71, 40},
};
// Entry r labels grid row r + 1, so both label lists must keep the order of kGrid's rows.
const char* const kLeftLabels[11] = {"Surface Unit", "Sub",  "Plane",        "Carrier",      "Helicopter", "Missile",
                                     "Torpedo",      "Pas Sonobouy", "Act Sonobouy", "Air Base", "Base"};
const char* const kRightLabels[11] = {"Air Group", "Surface Group", "Sub Group", "SAM",       "Communications", "Mine Field",
                                      "POL",       "Port",          "Runway",    "Structure", "Target"};
// Pixels from the window's left edge; less the panel edges 7 and 240, both triples give 20, 60 and
// 100.
constexpr int kColumnOffsets[6] = {27, 67, 107, 260, 300, 340};

std::string TextOr(std::uint32_t id, const char* fallback)
{
    std::string text = ResourceLoader::Load(id);
    return text.empty() ? std::string(fallback) : text;
}

int CellWidth() { return Kit().display ? std::max(Kit().display->cellWidth, 1) : 8; }
int CellHeight() { return Kit().display ? std::max(Kit().display->cellHeight, 1) : 16; }

// Own field numbers: the kit numbers unnumbered fields from the window's id and moves the id on.
std::uint16_t g_field = 0;  // constructor only, under the global UI lock
void AddField(UIW_WINDOW& window, UI_WINDOW_OBJECT* o)
{
    if (!o->numberId) o->numberId = g_field++;
    window.AddObject(o);
}

void AddPrompt(UIW_WINDOW& window, const char* text, int column, int row)
{
    const int cw = CellWidth(), ch = CellHeight();
    const int cells = static_cast<int>(std::string(text).size());
    auto* p = new UIW_PROMPT(0, 0, cells * cw, text, 0);
    // Region edges are inclusive, hence the - 1: with 8 by 16 cells, HOST at column 30, row 0
    // covers x 240 to 271 and y 0 to 15.
    p->relativeRegion = {column * cw, row * ch, (column + cells) * cw - 1, row * ch + ch - 1};
    p->statusFlags |= WOS_GRAPHICS;
    AddField(window, p);
}

UI_REGION ClipOf(const UIW_WINDOW& window)
{
    // Only the first clip element is used; with an empty list the whole window region serves.
    const UI_REGION_ELEMENT* first = window.clipList.First();
    return first ? first->region : window.screenRegion;
}
}  // namespace

Legend_Window::Legend_Window() : UIW_WINDOW(kLeft, kTop, kWidth, kHeight, 0, WOAF_NO_SIZE)
{
    numberId = kId;
    statusFlags |= WOS_GRAPHICS;
    ThreadSafe guard(GlobalUILock());
    // Has to precede the first AddField; the lock above keeps two constructors from mixing their
    // numbers.
    g_field = 0xFE00;
    if (CurrentSymbolSet() == 0) SelectSymbolSet(Game().symbolSet);
    const std::string title = TextOr(kTitleText, "Map Legend");
    AddField(*this, new UIW_BORDER);
    AddField(*this, new UIW_MINIMIZE_BUTTON);
    AddField(*this, new UIW_SYSTEM_BUTTON);
    AddField(*this, new UIW_TITLE(title.c_str(), 5));
    for (int panel = 0; panel < 2; ++panel) {
        const int first = panel ? 30 : 1;
        AddPrompt(*this, "HOST", first, 0);
        AddPrompt(*this, "UNKN", first + 5, 0);
        AddPrompt(*this, "FRND", first + 10, 0);
    }
    for (int r = 0; r < 11; ++r) {
        AddPrompt(*this, kLeftLabels[r], 16, r + 1);
        AddPrompt(*this, kRightLabels[r], 45, r + 1);
    }
    const std::string* bytes = ResourceLoader::LoadBytes(kIconImage);
    // The size is judged before Free, after which the bytes must not be touched, and a short
    // resource never reaches the icon.
    const bool usable = bytes && bytes->size() >= kIconResourceBytes;
    if (bytes) ResourceLoader::Free(kIconImage);
    if (usable) {
        auto* icon = new Orvanel_Icon(kIconImage, title.c_str());
        AddField(*this, icon);
        UIW_WINDOW::Request(141, icon, 0);
    } else if (!ResourceLoader::Files().empty()) {
        ReportNonfatalError(TextOr(kIconFailedText, "The legend's icon could not be made."));
    }
}

int Legend_Window::SymbolAt(int row, int column)
{
    // Rows count from 1 and columns from 0: (8, 2) gives 76 and (9, 1) gives -1. Positions outside
    // the grid also give -1, so callers need only one test.
    if (row < 1 || row > 11 || column < 0 || column > 5) return -1;
    return kGrid[row - 1][column];
}

int Legend_Window::ColumnOffset(int column) { return kColumnOffsets[std::clamp(column, 0, 5)]; }
// Rows are 21 pixels apart: row 1 lies at 51 and row 11 at 261, inside the panel's 41 to 272.
// Unlike the column, the row is not clamped.
int Legend_Window::RowOffset(int row) { return 51 + 21 * (row - 1); }

int Legend_Window::HandleEvent(UI_EVENT& event)
{
    if (IsMinimized()) {
        const int result = UIW_WINDOW::HandleEvent(event);
        // Minimized, the base class goes first and the menu bar gets only keys that came back as
        // 10 or -2. Codes 10 and 1010 from the menu bar count as not taken, so the base result
        // stands.
        if ((result == 10 || result == -2) && event.type == UIEventCode::Keyboard) {
            const int routed = RouteKeyToMenuBar(event);
            if (routed != 10 && routed != 1010) return routed;
        }
        return result;
    }
    if (event.type == UIEventCode::Keyboard) {
        if ((event.rawCode & 0xFFFF) == kEsc && Kit().eventManager) {
            // Closing is queued, not done here, because the handler goes on using the window; the
            // key still goes to the menu bar afterwards.
            UI_EVENT close(UIEventCode::CloseFront);
            close.data = this;
            Kit().eventManager->Put(close, kQueueTail);
        }
        const int routed = RouteKeyToMenuBar(event);
        if (routed != 10 && routed != 1010) return routed;
    }
    // Returning before the base class sees the event is what makes these buttons do nothing.
    if (event.type == UIEventCode::Mouse && (event.rawCode & kRightOrMiddle)) return 30;
    const int result = UIW_WINDOW::HandleEvent(event);
    // Comes after the base class so that whatever it paints on activation cannot cover the
    // symbols.
    if (event.type == UIEventCode::BecomeCurrent || event.type == UIEventCode::ShowInactive) DrawSymbols();
    return result;
}

int Legend_Window::Draw(const UI_EVENT& event, int code)
{
    const int result = UIW_WINDOW::Draw(event, code);
    DrawSymbols();
    return result;
}

void Legend_Window::DrawSymbols()
{
    UI_DISPLAY* d = Display();
    if (!d || !screenId || IsMinimized()) return;
    const UI_REGION clip = ClipOf(*this);
    const int l = screenRegion.left, t = screenRegion.top;
    for (int panel : {7, 240}) {
        // The fill spans the same rectangle as the outline, so it has to come first.
        d->DrawRectangle(screenId, l + panel, t + 41, l + panel + 120, t + 272, &MapColorTable()[0], 0, true, false, &clip);
        d->DrawRectangle(screenId, l + panel, t + 41, l + panel + 120, t + 272, &MapColorTable()[1], 1, false, false, &clip);
    }
    for (int row = 1; row <= 11; ++row)
        for (int column = 0; column < 6; ++column)
            if (const int symbol = SymbolAt(row, column); symbol >= 0)
                DrawLegendSymbol(*this, symbol, 2, l + ColumnOffset(column), t + RowOffset(row));
}

void DrawLegendSymbol(UIW_WINDOW& window, int symbol, int size, int x, int y)
{
    UI_DISPLAY* d = Kit().display;
    const std::string* strokes = SymbolImage(symbol);
    if (!d || !strokes) return;
    // Scale counts quarter pixels per stroke unit: 3, 4 and 6 give 0.75, 1 and 1.5.
    const int scale = size == 3 ? 6 : size == 2 ? 4 : 3;
    const std::int32_t colour = MapIconColour(symbol);
    // Guards the table index below; a symbol whose colour is out of range is not drawn.
    if (colour < 0 || colour >= kMapColorCount) return;
    const UI_REGION clip = ClipOf(window);
    // x and y are captured by reference and act as the pen: each stroke starts where the last one
    // ended, and a raised one moves without drawing. At size 3 a step of 5 gives 30 / 4 = 7
    // pixels, and -5 gives -7.
    ForEachSymbolStroke(*strokes, [&](int dx, int dy, bool down) {
        // 16-bit steps, truncated toward zero.
        const int nx = x + static_cast<std::int16_t>(scale * dx) / 4, ny = y + static_cast<std::int16_t>(scale * dy) / 4;
        if (down) d->DrawLine(window.screenId, x, y, nx, ny, &MapColorTable()[static_cast<std::size_t>(colour)], 1, false, &clip);
        x = nx, y = ny;
    });
}

Legend_Window* OpenLegendWindow()
{
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (!windows) return nullptr;
    // The constructor takes this lock again, so it has to allow nesting on one thread.
    ThreadSafe guard(GlobalUILock());
    auto* legend = new Legend_Window;
    windows->AddWindow(legend);
    return legend;
}
