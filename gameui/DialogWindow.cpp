/*
 * Turns a layout id into a dialog window and carries values between a DialogSpec and the window's
 * controls. Layout texts are parsed into item arrays, LayOutDialog creates and places controls
 * from them, and BindSpec fills the controls from the spec. Buttons and Esc post a code; the
 * window notes the outcome in its state and asks to be closed, and its destructor reads the values
 * back and runs the OK callback, or just the cancel callback. Controls and spec items are matched
 * by order alone. Where no window can be made, the spec waits in g_open.
 */
#include "gameui/DialogWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

#include "gameui/ColorWidgets.h"
#include "gameui/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/MenuBar.h"
#include "common/ResourceLoader.h"
#include "uikit/GlobalUILock.h"
#include "uikit/RedrawNow.h"
#include "uikit/UIBigNum.h"
#include "uikit/UIDataField.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIString.h"
#include "uikit/UIVtList.h"
#include "uikit/UIWindowManager.h"
#include "zephlib/Logger.h"

namespace {

template <class... A>
void LogDiagnostic(const char* format, A... args)
{
    // A longer message is cut to 255 characters and still terminated. The arguments go through C
    // varargs, so texts must be passed as c_str() and their types must match the format.
    char line[256];
    std::snprintf(line, sizeof line, format, args...);
    if (!DebugLogName().empty()) *Logger::GetInstance(DebugLogName()) << line << "\n";
}

// Layouts by id, in the layout notation: P prompt, R radio /group, C check box, I integer field
// "low..high"/width, S text field (width, length), L1 / Lm single / multiple list (width, height),
// OK / CANCEL buttons /width, PAL palette box, ^k k half-line gaps, N* repeats, | next column,
// [colint], [enter], [swatch] modes on and [... end] off; P{t,b} a swatch prompt.
const std::map<int, const char*>& LayoutNotations()
{
    // The order of the controls here is the order in which a spec's items are bound, and it runs
    // down each column before moving to the next. Layout 40 therefore takes its numbers as month,
    // hour, day, minute, year, second, not date first. Moving a control means changing the order
    // in which callers add items. The raw strings need their L delimiter because a text such as
    // "(0,0)" followed by a quote would end a plain raw string.
    static const std::map<int, const char*> notations = {
    {2, R"L(P"Start Date       (dd/mm/yyyy):", P"Start Time         (hh:mm:ss):", P"Scenario Duration  (dd:hh:mm):", ^2, P"Northern Latitude(-89..90)   :", P"Southern Latitude(-90..89)   :", P"Eastern Longitude(-179..180) :", P"Western Longitude(-180..179) :", ^, R"Miller Cylindrical  (0,0)"/10, R"Miller Cylindrical  (0,180)"/10, R"Cassini/North Polar (90,0)"/10, R"Cassini/South Polar (-90,0)"/10, ^, C"Computer Generated Weather", ^, OK"&Ok"/10 | I"0..31"/7, I"0..23"/7, I"0..1000"/7, ^2, I"-89..90"/7, I"-90..89"/7, I"-179..180"/7, I"-180..179"/7 | P"/", 2*P":" | I"1..12"/7, 2*I"0..59"/7 | P"/", 2*P":" | I"1900..2154"/7, 2*I"0..59"/7, ^22, CANCEL"&Cancel"/10)L"},
    {4, R"L(P"              Window Name:", C"Water Depths", C"Land Elevations", C"Ice Pack Borders", C"Polar Ice Data", C"National Borders", C"Map Scale", ^, P" Latitude/Longitude Lines: ", R"No Lines "/10, R"1  Degree Intervals"/10, R"5  Degree Intervals"/10, R"10 Degree Intervals"/10, ^6, OK"&Ok"/10 | S"Name"(20,50), P" Weather Data:", R"No Weather"/15, R"Wind/Sea State"/15, R"Cloud Cover"/15, R"Precipitation"/15, ^, P" Nav Zones:", C"Surface Threat", C"Sub Threat", C"Aircraft Threat", C"General Exclusion", C"Neutral" | ^2, P" Weapon Ranges:", C"Anti-Air", C"Anti-Surface", C"Anti-Submarine", ^, P" Sensor Ranges:", C"Air Search", C"Surface Search", C"Sonar", ^, P" Misc:", C"Endurance Range", C"Show Data Links", C"Show Sonobouys", ^, CANCEL"&Cancel"/10)L"},
    {5, R"L(P" " | P" ", [colint], P"Background    ", P"Coastlines    ", P"Borders       ", P"Lat Lon lines ", P"Ice Packs     ", P"Ice           ", P" ", P"10   m. Depth ", P"100  m. Depth ", P"1000 m. Depth ", P"0    m. Elev. ", P"500  m. Elev. ", P"1000 m. Elev. ", P"1500 m. Elev. ", P"2000 m. Elev. ", P"2500 m. Elev. ", P" ", OK"&Ok"/10 | P" " | P" ", 6*I"0..255"/5, P" ", 9*I"0..255"/5 | P" " | P" ", P"Threat Zones   ", P"  all          ", P"  ship threat  ", P"  ship sensor  ", P"  air threat   ", P"  air sensor   ", P"  sub threat   ", P"  sub sensor   ", P"  neutral zone " | 2*P" ", 8*I"0..255"/5, 9*P" ", CANCEL"&Cancel"/10 | P" " | PAL | P" ")L"},
    {6, R"L(R"1  Second"/10, R"5  Seconds"/10, R"15 Seconds"/10, R"30 Seconds"/10, ^2, OK"&Ok"/10 | R"1  Minute"/10, R"5  Minutes"/10, R"15 Minutes"/10, R"30 Minutes"/10, ^2, CANCEL"&Cancel"/10)L"},
    {7, R"L([colint], P" " | P"     Changable Items      ", ^2, P"Main Background           ", P"Window Borders (Active)   ", P"Window Borders (InActive) ", P"Window Objects (Active)   ", P"Window Objects (InActive) ", P"Buttons (Active)          ", P"Buttons (InActive)        ", P"Menu Items (Active)       ", P"Menu Items (InActive)     ", P"Menu Items (Non_Select)   ", ^12, OK"&Ok"/10 | P"Foreground  ", ^4, 9*I"0..255"/5 | P"Background  ", ^2, 10*I"0..255"/5, ^12, CANCEL"&Cancel"/10 | PAL | P" ")L"},
    {8, R"L([colint], P" " | ^, P"Icon Color    ", P" Friendly Unit ", P" Hostile  Unit ", P" Unknown Unit  ", P" Neutral Unit  ", ^, P"Drag Box      ", P"Path Color    ", P"Waypoint      ", P"Midpoint      ", P"Active Waypt. ", P"Active Unit   ", P"Secure Comm   ", P"Broadcast Comm", P"Selected Path ", ^6, OK"&Ok"/10 | ^, P"Track", 4*I"0..255"/5, ^, 9*I"0..255"/5 | ^, P"Lost", 4*I"0..255"/5 | P" " | ^, P"Reference Point ", P"Alt. Ref. Point ", P"Uncert. Color 1 ", P"Uncert. Color 2 ", P"Uncert. Color 3 ", P"Uncert. Color 4 ", P"Active AS Radar ", P"Active Surf Rad.", P"Active Sonar    ", P"Passive Sonar   ", P"Airborne Color  ", P"Surface Color   ", P"Sub-Surf. Color " | ^, 13*I"0..255"/5, ^9, CANCEL"&Cancel"/10 | PAL | P" ")L"},
    {9, R"L([colint], P" " | P" Changeable Items", ^2, P"Window Background    ", P"Lists                ", P"Groups               ", P"Static Text          ", P"Text                 ", P"Scroll Bars          ", P"Tool Bars            ", P"Menu                 ", P"Titles (Active)      ", P"Titles (InActive)    ", P"Outline              ", P"   On-Line Help", P"Active Keyword", P"Inactive Keyword", P"Text", P(empty), ^2, OK"&Ok"/10 | P"Foreground  ", ^4, 10*I"0..255"/5, P(empty), 3*I"0..255"/5 | P"Background  ", ^2, 3*I"0..255"/5, ^2, 7*I"0..255"/5, 5*P(empty), ^2, CANCEL"&Cancel"/10 | PAL | P" ")L"},
    {12, R"L(P" " | P"Choose one:", ^, L1(32,10), ^, OK"&Ok"/10 | ^23, P" ", CANCEL"&Cancel"/10, ^ | P" ")L"},
    {15, R"L(P(empty), P"   Radars: ", P"   Sonars: ", P"      ECM: ", P"Comm Link: ", ^, OK"&Ok"/10 | P"Pas ", R(no label)/14, R(no label)/15, R(no label)/16, R(no label)/17 | P"Act ", R(no label)/14, R(no label)/15, R(no label)/16, R(no label)/17, ^, CANCEL"&Cancel"/10 | P"Int ", R(no label)/14, R(no label)/15, R(no label)/16, R(no label)/17 | P"act", 4*I"1..30"/5 | P" % ", 4*I"0..100"/5 | P"pas", 4*I"1..30"/5 | P" % ", 4*I"0..100"/5)L"},
    {16, R"L(P" Active Duration", P"     %  Variance", P"Passive Duration", P"     %  Variance", ^, OK"&Ok"/10 | I"1..30"/5, I"0..99"/5, I"1..30"/5, I"0..99"/5, ^, CANCEL"&Cancel"/10)L"},
    {18, R"L(^, P"Staff Handles:", C"Navigations", C"Weapon Allocation", C"Threat Axes", C"Formations", C"Formation Air Patrols", ^2, P"Use Staff Message Box:", P"Platform Hit/Destroyed", P"          New Contacts", P"        Contact Change", P"          General Info", 2*P(empty), ^, OK"&Ok"/10 | ^, P"Weapon State:", R"Weapons Tight"/20, R"Weapons Free"/20, ^2, 2*P(empty), ^2, P(empty), 4*C(no label) | ^2, P"Video Options:", C"Show Video", C"Video Persist", ^2, P"Sound Options:", C"Sounds/Music", C"Voices", 6*P(empty), ^2, CANCEL"&Cancel"/10 | (empty))L"},
    {19, R"L(P"General Exclusion", P" ", P"Ship Threat", P"Ship Detection", P"Sub Threat", P"Sub Detection", P"Air Threat", P"Air Detection", OK"&Ok"/10 | C"A", C"E", 6*C"A" | C"B", C"F", 6*C"B" | C"C", C"G", 6*C"C" | C"D", C"NZ", 6*C"D", CANCEL"&Cancel"/10)L"},
    {21, R"L(P" " | [colint], ^, P"Scattered Clouds ", P"Partly Cloudy    ", P"Overcast         ", P"Light Fog        ", P"Fog              ", P"Heavy Fog        ", P"Light Rain       ", P"Rain             ", P"Heavy Rain       ", P"Light Snow       ", P"Snow             ", P"Heavy Snow       ", ^11, OK"&Ok"/10 | ^, 12*I"0..255"/5 | P" " | ^, P"Wind/Sea State 1 ", P"Wind/Sea State 2 ", P"Wind/Sea State 3 ", P"Wind/Sea State 4 ", P"Wind/Sea State 5 ", P"Wind/Sea State 6 ", P"Wind/Sea State 7 ", P"Wind/Sea State 8 ", P"Wind/Sea State 9 " | ^, 9*I"0..255"/5, ^17, CANCEL"&Cancel"/10 | PAL | P" ")L"},
    {25, R"L(P"Scenario Duration  (dd:hh:mm):", ^, C"Reset Elapsed Time" | I"0..365"/7, ^2, CANCEL"&Cancel"/10 | I"0..23"/7, ^ | I"0..59"/7, ^2, OK"&Ok"/10)L"},
    {14, R"L(P" " | [enter], ^, S(20,32), ^, OK"&Ok"/10 | ^4, CANCEL"&Cancel"/10 | P" ")L"},
    {26, R"L(P" " | [enter], ^, S(20,32), ^, OK"&Ok"/10 | ^4, CANCEL"&Cancel"/10 | P" ")L"},
    {27, R"L(P"Detection Settings:", R"Show All"/10, R"Auto ID"/10, R"Auto Side ID"/10, R"Auto Datalink"/10, R"Full Reality"/10, ^2, C"Enforce Real Time", P" ", OK"&Ok"/10 | P"Staff Handles:", C"Navigations", C"Weapon Allocation", C"Threat Axes", C"Formations", C"Form Air Patrol", ^2, C"Aircraft Logistics", P" ", CANCEL"&Cancel"/10)L"},
    {28, R"L(P"  " | ^7, OK"&Ok"/10 | ^2, P"Are you sure?" | ^7, CANCEL"&Cancel"/10 | P"  ")L"},
    {29, R"L(P" " | P"        Operation:", ^, P"  Transit Mission:", R"Transit"/20, R"Ferry"/20, ^, P"  Strike Mission:", R"Air Intercept"/20, R"Ground Strike"/20, R"Ship Strike"/20, R"Sub Strike"/20, ^, P"  Area Mission:", R"Patrol AAW"/20, R"Patrol ASu"/20, R"Patrol ASW"/20, R"Support"/20, R"Recon Ground"/20, R"Recon Ship"/20, ^, OK"&Ok"/10 | S(20,40), ^, P"     Delay Time:", P"  ", ^, P"      Emissions:", P"            RAD ", P"            SON ", P"            ECM ", ^, P"  Settings:", C"Edit now", C"1/3 Rule", C"Weapons Free", C"Focused Strike", P"Pursuit Radius:", ^4, 2*P" ", CANCEL"&Cancel"/10 | P" ", ^, P"D", P" " | P" ", ^, I"0..1000"/4, P" ", ^, P"Pas", R(no label)/21, R(no label)/22, R(no label)/23, ^5, 3*P" ", I"0..1000"/5 | P" ", ^, P"H", P" " | P" ", ^, I"0..59"/4, P" ", ^, P"Int", R(no label)/21, R(no label)/22, R(no label)/23 | P" ", ^, P"M", P" " | P" ", ^, I"0..59"/4, P" ", ^, P"Act", R(no label)/21, R(no label)/22, R(no label)/23 | P" ")L"},
    {30, R"L(R"Sprint-Drift"/14, R"Station Keep"/14, ^, OK"&Ok"/14 | R"Random"/14, ^3, CANCEL"&Cancel"/14)L"},
    {31, R"L(R"CAP"/14, R"AEW"/14, R"Dipping Sonar"/14, ^, OK"&Ok"/14 | R"Sonobuoy"/14, R"SUCAP"/14, ^3, CANCEL"&Cancel"/14)L"},
    {32, R"L(R"CAP"/14, R"AEW"/14, ^, OK"&Ok"/14 | R"SUCAP"/14, ^, CANCEL"&Cancel"/14)L"},
    {33, R"L(R"AEW"/14, R"Dipping Sonar"/14, ^, OK"&Ok"/14 | R"Sonobuoy"/14, R"SUCAP"/14, ^, CANCEL"&Cancel"/14)L"},
    {34, R"L(C"Land Boundaries", C"Borders", ^, C"Range Rings", C"Reference Lines", C"Threat Axes", C"Threat Axes Labels", C"Current Station", ^3, P"   Individual Stations", C"Sprint Stations", C"Cruise Stations", C"CAP Stations", C"Random Stations", ^, OK"&Ok"/10 | P"   Weapon Ranges", C"AAW", C"ASuW", C"ASW", ^, P"   Sensor Ranges", C"AS", C"SS", C"ASW", ^, P" by Type", C"Heli Sonar Sta.", C"AEW Stations", C"Sonobouy Stations", C"Anti-Ship Stations", ^, CANCEL"&Cancel"/10)L"},
    {35, R"L(^, S(20,1024), P"Showtime (dd:hh:mm):", ^, OK"&Ok"/10 | ^3, I"0..23"/7 | ^3, P":" | ^3, I"0..59"/7 | ^3, P":" | ^3, I"0..59"/7, ^, CANCEL"&Cancel"/10)L"},
    {37, R"L(^, P"Coastlines    ", P"Borders       ", P"Lat Lon lines ", P"Ice Packs     ", P"Ice           ", ^, P"10   m. Depth ", P"100  m. Depth ", P"1000 m. Depth ", P"0    m. Elev. ", P"500  m. Elev. ", P"1000 m. Elev. ", P"1500 m. Elev. ", P"2000 m. Elev. ", P"2500 m. Elev. ", ^, CANCEL"&Close"/10 | [swatch], ^, P{0,1}, P{0,2}, P{0,3}, P{0,4}, P{0,5}, ^, P{0,10}, P{0,11}, P{0,12}, P{0,13}, P{0,14}, P{0,15}, P{0,16}, P{0,17}, P{0,18} | P" " | ^, [swatch end], P"Threat Zones   ", P"  all          ", P"  ship threat  ", P"  ship sensor  ", P"  air threat   ", P"  air sensor   ", P"  sub threat   ", P"  sub sensor   ", P"  neutral zone ", ^ | [swatch], ^3, P{0,48}, P{0,49}, P{0,50}, P{0,51}, P{0,52}, P{0,53}, P{0,54}, P{0,55} | [swatch end], P" ")L"},
    {38, R"L(^, P"Icon Color    ", P" Friendly Unit ", P" Hostile  Unit ", P" Unknown Unit  ", P" Neutral Unit  ", ^, P"Drag Box      ", P"Path Color    ", P"Waypoint      ", P"Midpoint      ", P"Active Waypt. ", P"Active Unit   ", P"Secure Comm   ", P"Broadcast Comm", P"Selected Path ", ^8 | ^, [swatch end], P"Track", [swatch], P{0,6}, P{0,7}, P{0,8}, P{0,9}, ^, P{0,19}, P{0,20}, P{0,21}, P{0,22}, P{0,23}, P{0,24}, P{0,25}, P{0,47}, P{0,26}, ^3 | [swatch end], P" " | ^, [swatch end], P"Lost", [swatch], P{0,33}, P{0,34}, P{0,35}, P{0,36}, ^2 | [swatch end], P" " | ^, P"Reference Point ", P"Alt. Ref. Point ", P"Uncert. Color 1 ", P"Uncert. Color 2 ", P"Uncert. Color 3 ", P"Uncert. Color 4 ", P"Active AA Radar ", P"Active Surf Rad.", P"Active Sonar    ", P"Passive Sonar   ", P"Airborne Color  ", P"Surface Color   ", P"Sub-Surf. Color ", ^, CANCEL"&Close"/10 | ^, [swatch], P{0,37}, P{0,38}, P{0,43}, P{0,44}, P{0,45}, P{0,46}, P{0,40}, P{0,39}, P{0,41}, P{0,42}, P{0,27}, P{0,28}, P{0,29} | [swatch end], P" ")L"},
    {39, R"L(^, P"Scattered Clouds ", P"Partly Cloudy    ", P"Overcast         ", P"Light Fog        ", P"Fog              ", P"Heavy Fog        ", P"Light Rain       ", P"Rain             ", P"Heavy Rain       ", P"Light Snow       ", P"Snow             ", P"Heavy Snow       ", ^, CANCEL"&Close"/10 | ^, [swatch], P{0,56}, P{0,57}, P{0,58}, P{0,59}, P{0,60}, P{0,61}, P{0,62}, P{0,63}, P{0,64}, P{0,65}, P{0,66}, P{0,67} | [swatch end], P" " | ^, P"Wind/Sea State 1 ", P"Wind/Sea State 2 ", P"Wind/Sea State 3 ", P"Wind/Sea State 4 ", P"Wind/Sea State 5 ", P"Wind/Sea State 6 ", P"Wind/Sea State 7 ", P"Wind/Sea State 8 ", P"Wind/Sea State 9 " | ^, [swatch], P{0,68}, P{0,69}, P{0,70}, P{0,71}, P{0,72}, P{0,73}, P{0,74}, P{0,75}, P{0,76} | [swatch end], P" ")L"},
    {40, R"L(^2, P"Date", ^, P"Time", ^2, OK"&Ok"/10 | P"Month", I"1..12"/4, P"Hour", I"0..23"/4 | P"Day", I"1..31"/4, P"Min", I"0..59"/4 | P"Year", I"1900..2154"/6, P"Second", I"0..59"/4, ^, CANCEL"&Cancel"/10)L"},
    {41, R"L(P"Detection Settings:", R"Show All"/10, R"Auto ID"/10, R"Auto Side ID"/10, R"Auto Datalink"/10, R"Full Reality"/10, ^3, P" ", OK"&Ok"/10 | P"Staff Handles:", C"Navigations", C"Weapon Allocation", C"Threat Axes", C"Formations", C"Form Air Patrol", ^2, C"Aircraft Logistics", P" ", CANCEL"&Cancel"/10)L"},
    };
    return notations;
}

// Guards g_texts, g_described and g_parsed. Keep and the parsing functions touch g_texts without
// locking, so the public functions take the lock before they call Parse. The mutex is not
// recursive: locking again further down would hang.
std::mutex g_tableLock;
std::deque<std::string> g_texts;  // stable storage of the parsed texts
// Map nodes stay where they are when others are added, so the item pointers handed out by
// GetDialogLayout remain valid.
std::map<int, std::vector<DialogLayoutItem>> g_described;
std::deque<std::vector<DialogLayoutItem>> g_parsed;

// Returns a pointer that layout items can hold for good. A deque does not move its elements when
// it grows at the end, whereas a growing vector would move short texts with their inline buffers
// and leave the pointers dangling.
const char* Keep(std::string text)
{
    g_texts.push_back(std::move(text));
    return g_texts.back().c_str();
}

// Cuts a notation at commas and bars that stand outside quotes and brackets, and makes each such
// bar a token of its own. For example, P"a,b", 2*C"x" | S(20,32) gives P"a,b" then 2*C"x" then |
// then S(20,32).
std::vector<std::string> SplitTokens(const std::string& notation)
{
    std::vector<std::string> tokens;
    std::string current;
    bool quoted = false;
    int depth = 0;
    auto flush = [&] {
        const auto b = current.find_first_not_of(' ');
        const auto e = current.find_last_not_of(' ');
        // Only the ends of a token are trimmed, so the padding inside quotes that aligns the
        // prompts is kept. A blank piece, as after a trailing comma, gives no token.
        if (b != std::string::npos) tokens.push_back(current.substr(b, e - b + 1));
        current.clear();
    };
    for (char c : notation) {
        // The quote state changes before the brackets are counted, so brackets inside a text, as
        // in "(dd/mm/yyyy):", leave the depth alone and the next comma outside the quotes still
        // separates.
        if (c == '"') quoted = !quoted;
        if (!quoted && (c == '(' || c == '{')) ++depth;
        if (!quoted && (c == ')' || c == '}')) --depth;
        if (!quoted && depth == 0 && (c == ',' || c == '|')) {
            flush();
            if (c == '|') tokens.push_back("|");
            continue;
        }
        current += c;
    }
    flush();
    return tokens;
}

// The quoted text of a token from `from`, or "" (and `from` past it).
std::string Quoted(const std::string& token, std::size_t& from)
{
    const auto open = token.find('"', from);
    if (open == std::string::npos) return {};
    // Without a closing quote the rest of the token is the text: the length computed from npos is
    // huge and substr clips it to the end.
    const auto close = token.find('"', open + 1);
    from = close == std::string::npos ? token.size() : close + 1;
    return token.substr(open + 1, close - open - 1);
}

// Reads the digits right after the first `mark` found at or after `from`, stopping at the first
// character that is no digit. S(20,32) gives 20 for '(' and 32 for ','. A missing mark gives 0.
// Callers pass the end of the quoted text as `from` so that a mark inside a caption is not taken
// for the real one.
std::int16_t NumberAfter(const std::string& token, char mark, std::size_t from = 0)
{
    const auto at = token.find(mark, from);
    return at == std::string::npos ? 0 : static_cast<std::int16_t>(std::atoi(token.c_str() + at + 1));
}

// Turns one token into layout items, appending as many as its repeat count asks for. The fixed
// words are compared before the switch on the first letter, and that order matters: PAL would
// otherwise be read as a prompt, and CANCEL as a check box.
void ParseToken(const std::string& whole, std::vector<DialogLayoutItem>& items)
{
    std::string token = whole;
    int repeat = 1;
    // A star counts as a repeat mark when it comes before any quote or bracket; find gives npos,
    // which is larger than any position, when there is none. So 12*I"0..255"/5 makes twelve
    // integer fields, while a star inside a caption stays part of the caption.
    if (const auto star = token.find('*'); star != std::string::npos && token.find('"') > star && token.find('(') > star &&
                                           token.find('{') > star) {
        repeat = std::atoi(token.c_str());
        token = token.substr(star + 1);
    }
    // Repeated items share one kept text: 4*I"1..30"/5 stores "1..30" once and points four items
    // at it. A count of 0 adds nothing.
    auto add = [&](std::int16_t kind, const char* text, std::int16_t first, std::int16_t second) {
        for (int i = 0; i < repeat; ++i) items.push_back({kind, text, first, second});
    };
    std::size_t at = 0;
    if (token == "|") return add(kDlNextColumn, nullptr, 0, 0);
    if (token[0] == '^') {
        // A lone ^ is one half line and ^22 is twenty-two of them, each its own item. The number
        // after the mark replaces any count set above.
        repeat = token.size() > 1 ? std::atoi(token.c_str() + 1) : 1;
        return add(kDlHalfLine, nullptr, 0, 0);
    }
    if (token == "[colint]") return add(kDlColorIntegerOn, nullptr, 0, 0);
    if (token == "[colint end]") return add(kDlColorIntegerOff, nullptr, 0, 0);
    if (token == "[enter]") return add(kDlEnterOn, nullptr, 0, 0);
    if (token == "[enter end]") return add(kDlEnterOff, nullptr, 0, 0);
    if (token == "[swatch]") return add(kDlSwatchOn, nullptr, 0, 0);
    if (token == "[swatch end]") return add(kDlSwatchOff, nullptr, 0, 0);
    if (token == "PAL") return add(kDlPaletteBox, nullptr, 0, 0);
    // A column without controls, as at the end of layout 18. P(empty) is something else: it makes
    // a prompt without text, which still takes up a line.
    if (token == "(empty)") return;
    if (token.rfind("OK", 0) == 0 || token.rfind("CANCEL", 0) == 0) {
        const std::int16_t kind = token[0] == 'O' ? kDlAccept : kDlCancel;
        const std::string caption = Quoted(token, at);
        // The search starts after the caption, so a slash inside the caption is not read as the
        // width. OK"&Ok"/10 gives a button ten cells wide.
        return add(kind, Keep(caption), NumberAfter(token, '/', at), 0);
    }
    if (token.rfind("L1", 0) == 0 || token.rfind("Lm", 0) == 0) {
        const std::int16_t kind = token[1] == '1' ? kDlSingleList : kDlMultiList;
        return add(kind, nullptr, NumberAfter(token, '('), NumberAfter(token, ','));
    }
    switch (token[0]) {
    case 'P':
        // P{0,1} keeps three blanks as its text and the numbers 0 and 1 as first and second.
        // LayOutDialog hands these to a ColorPrompt while swatch mode is on.
        if (token.size() > 1 && token[1] == '{') return add(kDlPrompt, Keep("   "), NumberAfter(token, '{'), NumberAfter(token, ','));
        return add(kDlPrompt, Keep(token.find('"') == std::string::npos ? "" : Quoted(token, at)), 0, 0);
    case 'R': {
        const std::string label = token.find("(no label)") != std::string::npos ? "" : Quoted(token, at);
        // The group follows the last slash, because a label may hold one itself: in
        // R"Cassini/North Polar (90,0)"/10 the first slash would give group 0 instead of 10.
        const auto slash = token.rfind('/');
        return add(kDlRadio, Keep(label), static_cast<std::int16_t>(slash == std::string::npos ? 0 : std::atoi(token.c_str() + slash + 1)), 0);
    }
    case 'C': return add(kDlCheck, Keep(token.find("(no label)") != std::string::npos ? "" : Quoted(token, at)), 0, 0);
    case 'I':
    case 'B': {
        // The range goes along as the item's text and the number after the slash as its width in
        // cells. The second number stays 0, and LayOutDialog uses it as the field's starting
        // value.
        const std::string range = Quoted(token, at);
        return add(token[0] == 'I' ? kDlInteger : kDlBigNumber, Keep(range), NumberAfter(token, '/', at), 0);
    }
    case 'S': {
        // S"Name"(20,50) starts with a text, S(20,32) without one. Looking for the bracket from
        // `at` skips one inside the starting text. Without a bracket there is no size, so the
        // token drops to the diagnostic below and makes no control.
        const std::string initial = token.size() > 1 && token[1] == '"' ? Quoted(token, at) : "";
        const auto open = token.find('(', at);
        if (open == std::string::npos) break;
        return add(kDlString, Keep(initial), NumberAfter(token, '(', open), NumberAfter(token, ',', open));
    }
    default: break;
    }
    LogDiagnostic("Dialog layout: unknown control '%s'", whole.c_str());
}

std::vector<DialogLayoutItem> Parse(const std::string& notation)
{
    std::vector<DialogLayoutItem> items;
    for (const std::string& t : SplitTokens(notation)) ParseToken(t, items);
    // Callers get a bare pointer without a length, so this closing item is what stops
    // LayOutDialog.
    items.push_back({kDlEnd, nullptr, 0, 0});
    return items;
}

// The cell size in pixels that layout positions are computed from. Without a display it falls back
// to 8 by 16, so a dialog can still be laid out, and the lower bound of 1 keeps widths from
// collapsing to 0.
int CellWidth() { return Kit().display ? std::max(Kit().display->cellWidth, 1) : 8; }
int CellHeight() { return Kit().display ? std::max(Kit().display->cellHeight, 1) : 16; }

// Queues a code for later instead of acting on it at once. The button callbacks run inside the
// dialog's own event handling, so the dialog must not be closed from there. Without an event
// manager the code is dropped.
void PutCode(int code, UI_WINDOW_OBJECT* target)
{
    if (!Kit().eventManager) return;
    UI_EVENT e(static_cast<UIEventCode>(code));
    e.data = target;
    Kit().eventManager->Put(e, 0);
}

// Walks up from the object, itself included, to the nearest dialog. It gives null when there is
// none, or when the object is null.
Dialog_Window* DialogOf(UI_WINDOW_OBJECT* object)
{
    for (UI_WINDOW_OBJECT* o = object; o; o = o->parent)
        if (auto* d = dynamic_cast<Dialog_Window*>(o)) return d;
    return nullptr;
}

void SetSelected(UI_WINDOW_OBJECT& o, bool on)
{
    if (on) o.statusFlags |= WOS_SELECTED;
    else o.statusFlags &= ~WOS_SELECTED;
}

// Check boxes keep no toggle of their own in the kit: the dialog's do it on the select code.
int ToggleCheck(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    if (code == 1002) object->statusFlags ^= WOS_SELECTED;
    return code;
}

UI_WINDOW_MANAGER* Windows() { return InterfaceWindowManager(); }

void WipeField(UIW_STRING& field)
{
    // Clears the kit's own buffer over its full length and leaves pointer and length as they were,
    // so the field still owns its buffer.
    if (field.text && field.length > 0) explicit_bzero(field.text, static_cast<std::size_t>(field.length));
}

}  // namespace

// Parses a layout on first use and returns the kept array afterwards. The array is not changed or
// dropped later, so callers may hold the pointer without the lock. Null means the id has no
// notation, which ShowDialogWindow uses to decide that it cannot make a window.
const DialogLayoutItem* GetDialogLayout(int layoutId)
{
    std::lock_guard<std::mutex> lock(g_tableLock);
    if (auto it = g_described.find(layoutId); it != g_described.end()) return it->second.data();
    const auto& notations = LayoutNotations();
    const auto n = notations.find(layoutId);
    if (n == notations.end()) return nullptr;
    return g_described.emplace(layoutId, Parse(n->second)).first->second.data();
}

const std::vector<int>& DescribedDialogLayouts()
{
    // Built once, in ascending order because the map is sorted by id. It needs no lock of its own:
    // the language makes the first initialisation of a local static thread-safe.
    static const std::vector<int> ids = [] {
        std::vector<int> v;
        for (const auto& [id, text] : LayoutNotations()) v.push_back(id);
        return v;
    }();
    return ids;
}

const DialogLayoutItem* ParseDialogLayout(const std::string& notation)
{
    std::lock_guard<std::mutex> lock(g_tableLock);
    // Each call keeps a new array for the life of the program, even for a notation parsed before,
    // so this is not meant for calling in a loop.
    g_parsed.push_back(Parse(notation));
    return g_parsed.back().data();
}

std::uint32_t DialogHelpResource(int id)
{
    // Ids 1 to 4 have consecutive topics: 1 gives 0x4000C and 4 gives 0x4000F. The cases below
    // give related dialogs a common topic, and an id without a case gets 0x4001B.
    if (id >= 1 && id <= 4) return 0x4000B + static_cast<std::uint32_t>(id);
    switch (id) {
    case 5: case 7: case 8: case 9: return 0x40010;
    case 6: return 0x40011;
    case 10: return 0x40012;
    case 11: return 0x40013;
    case 12: return 0x40014;
    case 14: return 0x40016;
    case 15: case 16: case 17: return 0x40017;
    case 18: return 0x40018;
    case 19: return 0x40019;
    case 20: return 0x4001A;
    case 30: case 31: case 32: case 33: return 0x40015;
    default: return 0x4001B;
    }
}

// --- Quillo_Radio_Button -----------------------------------------------------------------------------

Quillo_Radio_Button::Quillo_Radio_Button(UI_CALLBACK callback, const char* text, int left, int top, int width, int group_, int value)
    : UIW_BUTTON(left, top, width, text, BTF_RADIO_BUTTON, 0, callback, value), group(group_)
{
    numberId = static_cast<std::uint16_t>(group_);
}

// Clears the selected radios of the same group under the same parent, then selects this one. The
// group number links them, not their position: in layout 15 the three radios of group 14 stand in
// three different columns and still exclude each other. Just the radios that change are redrawn.
void Quillo_Radio_Button::Select()
{
    if (parent) {
        for (UI_WINDOW_OBJECT* o = parent->First(); o; o = UIW_WINDOW::Next(o)) {
            auto* other = dynamic_cast<Quillo_Radio_Button*>(o);
            if (!other || other == this || other->group != group || !(other->statusFlags & WOS_SELECTED)) continue;
            other->statusFlags &= ~WOS_SELECTED;
            other->Redraw();
        }
    }
    // This test comes after the loop, so the others in the group are cleared even if this one was
    // already selected.
    if (statusFlags & WOS_SELECTED) return;
    statusFlags |= WOS_SELECTED;
    // A click has made the button current (and drawn it) before it reaches here: its mark shows now.
    Redraw();
}

void Quillo_Radio_Button::Redraw()
{
    if (!screenId || !Display()) return;
    // Only the window's current object is drawn highlighted.
    auto* window = dynamic_cast<UIW_WINDOW*>(parent);
    // The palette is looked up for the same code that Draw receives, so the two must be changed
    // together.
    const int code = window && window->Current() == this ? -204 : -202;
    UI_EVENT redraw(static_cast<UIEventCode>(code));
    lastPalette = LookupPalette(0, code);
    Display()->BeginDraw(screenId, screenRegion.left, screenRegion.top, screenRegion.right, screenRegion.bottom);
    Draw(redraw, code);
    Display()->EndDraw(screenId);
}

int Quillo_Radio_Button::HandleEvent(UI_EVENT& event)
{
    const int code = MapLogicalEvent(2, event);
    // Select runs before the base class sees the event, so the rest of the group is already
    // cleared by then.
    if (code == 1002 || code == 1003) Select();
    const int result = UIW_BUTTON::HandleEvent(event);
    // Set again after the base call, so the id equals the group whatever the base handler did to
    // it.
    numberId = static_cast<std::uint16_t>(group);
    return result;
}

// --- Dialog_Window -----------------------------------------------------------------------------------

Dialog_Window::Dialog_Window(int layoutId, int left, int top, const std::string& title)
    : UIW_WINDOW(left, top, 200, 100), m_layout(layoutId)
{
    // The 200 by 100 size given to the base is provisional: LayOutDialog sets the right and bottom
    // edges once the controls are known. Border and title go in through AddObject rather than
    // AddControl, so they are not counted when items are bound.
    numberId = kId;
    windowFlags |= WNF_SELECT_MULTIPLE;
    statusFlags |= WOS_GRAPHICS;
    AddObject(new UIW_BORDER);
    AddObject(new UIW_TITLE(title.c_str()));
}

// Adds a control to the window and notes it in m_controls, whose order BindSpec and ReadBack rely
// on. The tag must fit the object's real class, because both cast by tag with static_cast. Tag 0
// marks prompts and the palette box, which take no spec item.
void Dialog_Window::AddControl(std::uint16_t tag, UI_WINDOW_OBJECT* object)
{
    object->statusFlags |= WOS_GRAPHICS;
    AddObject(object);
    m_controls.push_back({tag, object});
}

// Lists the tags in exactly the order in which BindSpec consumes spec items, so a caller can
// compare it with the order in which items were added.
std::vector<std::uint16_t> Dialog_Window::BindableTags() const
{
    std::vector<std::uint16_t> tags;
    for (const Control& c : m_controls)
        if (IsBindableTag(c.tag)) tags.push_back(c.tag);
    return tags;
}

void Dialog_Window::BindSpec(std::unique_ptr<DialogSpec> spec)
{
    m_spec = std::move(spec);
    if (!m_spec) return;
    m_immediate = m_spec->immediate;
    DialogSpec& s = *m_spec;
    s.cursor = 0;
    bool currentSet = false;
    for (const Control& c : m_controls) {
        if (!IsBindableTag(c.tag)) continue;
        // With fewer items than controls, the remaining controls keep what the layout gave them.
        if (s.cursor >= s.order.size()) {
            LogDiagnostic("Dialog layout %d: %zu items for more controls", m_layout, s.order.size());
            break;
        }
        // The cursor moves on even when the kind does not fit the control, so a mismatch leaves
        // that one control unset and does not shift the ones after it.
        const auto [kind, i] = s.order[s.cursor++];
        switch (c.tag) {
        case kTagRadio:
        case kTagCheck: {
            bool on = false;
            // The item's kind decides, not the control's tag, so a radio control can take a check
            // item and the other way round.
            if (kind == DialogItemKind::Radio && i < s.radios.size()) on = s.radios[i];
            if (kind == DialogItemKind::Check && i < s.checks.size()) on = s.checks[i];
            SetSelected(*c.object, on);
            break;
        }
        case kTagList: {
            if (kind != DialogItemKind::List || i >= s.lists.size()) break;
            auto* list = static_cast<UIW_VT_LIST*>(c.object);
            const int width = list->relativeRegion.right - list->relativeRegion.left;
            for (const dialog_list_member& m : s.lists[i]) {
                // Flat rows with a mark: a click picks the row, a double click or Enter accepts as Ok does.
                const auto flags = static_cast<std::uint16_t>(m_immediate ? 0 : BTF_NO_3D | BTF_RADIO_BUTTON | BTF_DOUBLE_CLICK);
                // In an immediate dialog a pick runs the OK callback straight away and the dialog
                // stays open; otherwise the pick just marks the row. Rows are added in the order
                // of the list's members, which ReadBack needs to match them up again.
                auto* entry = new UIW_BUTTON(0, 0, width, m.text.c_str(), flags, 0, m_immediate ? RunAcceptCallbackNow : PickDialogRow);
                entry->statusFlags |= WOS_GRAPHICS;
                SetSelected(*entry, m.Selected());
                list->AddObject(entry);
            }
            break;
        }
        case kTagString: {
            if (kind != DialogItemKind::String || i >= s.strings.size()) break;
            auto* field = static_cast<UIW_STRING*>(c.object);
            const DialogStringItem& item = s.strings[i];
            // A caller's longer buffer (a pass phrase) widens the field rather than cutting what is typed.
            const int length = std::max(field->maxLength, item.size > 0 ? static_cast<int>(item.size) - 1 : 0);
            // The destructor finds the fields it has to wipe on cancel by this flag.
            if (item.masked) field->stringFlags |= STF_PASSWORD;
            field->SetText(length, item.text.c_str());
            break;
        }
        case kTagInteger: {
            if (kind != DialogItemKind::Number || i >= s.numbers.size()) break;
            // SetValue takes the address of an int and the items are 16 bits wide, so the value is
            // copied first.
            int v = s.numbers[i];
            static_cast<UIW_INTEGER*>(c.object)->SetValue(&v);
            break;
        }
        case kTagBigNumber: {
            if (kind != DialogItemKind::Number || i >= s.numbers.size()) break;
            UI_BIGNUM v;
            v.Import(std::to_string(s.numbers[i]));
            static_cast<UIW_BIGNUM*>(c.object)->SetValue(&v);
            break;
        }
        default: break;
        }
        // The tags are single bits, so one mask tests for the three kinds of typing field. Only
        // the first such field gets the event; radios, check boxes and lists are passed over. The
        // base handler is called directly, so the event does not go through the dialog's own
        // Handle.
        if (!currentSet && (c.tag & (kTagString | kTagInteger | kTagBigNumber))) {
            currentSet = true;
            UI_EVENT make(UIEventCode::AddObject);
            make.data = c.object;
            UIW_WINDOW::HandleEvent(make);
        }
    }
    s.cursor = 0;
}

// The reverse of BindSpec: it walks controls and items with the same filter and the same cursor,
// so a change to the matching in one must be made in the other. It runs when a dialog is accepted,
// and on each pick in an immediate list. A control whose kind does not fit leaves the spec's value
// alone.
void Dialog_Window::ReadBack()
{
    if (!m_spec) return;
    DialogSpec& s = *m_spec;
    s.cursor = 0;
    for (const Control& c : m_controls) {
        if (!IsBindableTag(c.tag)) continue;
        if (s.cursor >= s.order.size()) {
            LogDiagnostic("Dialog layout %d: read back stops after %zu items", m_layout, s.order.size());
            break;
        }
        const auto [kind, i] = s.order[s.cursor++];
        const bool selected = c.object->statusFlags & WOS_SELECTED;
        switch (c.tag) {
        case kTagRadio:
        case kTagCheck:
            if (kind == DialogItemKind::Radio && i < s.radios.size()) s.radios[i] = selected;
            if (kind == DialogItemKind::Check && i < s.checks.size()) s.checks[i] = selected;
            break;
        case kTagList: {
            if (kind != DialogItemKind::List || i >= s.lists.size()) break;
            auto* list = static_cast<UIW_VT_LIST*>(c.object);
            UI_WINDOW_OBJECT* entry = list->First();
            // Rows and members are stepped through together, and the shorter of the two ends the
            // walk. The state becomes 1 for a selected row and 0 for another.
            for (dialog_list_member& m : s.lists[i]) {
                if (!entry) break;
                m.state = (entry->statusFlags & WOS_SELECTED) ? 1 : 0;
                entry = UIW_WINDOW::Next(entry);
            }
            break;
        }
        case kTagString:
            if (kind == DialogItemKind::String && i < s.strings.size()) {
                std::string text = static_cast<UIW_STRING*>(c.object)->Text();
                // An item of 20 bytes keeps at most 19 characters, leaving one for the terminator.
                // A size of 0 means no limit.
                const std::size_t room = s.strings[i].size ? s.strings[i].size - 1 : text.size();
                if (text.size() > room) text.resize(room);
                // Wiped before the new text moves in, since a move assignment would free the old
                // buffer with its contents still in it.
                s.strings[i].Wipe();
                s.strings[i].text = std::move(text);
                if (s.strings[i].masked) WipeField(*static_cast<UIW_STRING*>(c.object));
            }
            break;
        case kTagInteger:
            if (kind == DialogItemKind::Number && i < s.numbers.size()) {
                auto* field = static_cast<UIW_INTEGER*>(c.object);
                // An empty or non-numeric field reads as 0, and digits followed by something else
                // read up to that point. Writing the value back makes the field agree with what
                // was read.
                int v = std::atoi(field->Text());
                field->SetValue(&v);
                s.numbers[i] = static_cast<std::int16_t>(v);
            }
            break;
        case kTagBigNumber:
            if (kind == DialogItemKind::Number && i < s.numbers.size()) {
                auto* field = static_cast<UIW_BIGNUM*>(c.object);
                UI_BIGNUM v;
                // A text that does not import leaves the item with the number it had.
                if (v.Import(field->Text()) != 0) break;
                const double d = v.ToDouble();
                // Beyond 16 bits the item keeps its value: a wrapped number would be another one.
                if (d >= -32768.0 && d <= 32767.0) s.numbers[i] = static_cast<std::int16_t>(d);
                else LogDiagnostic("Dialog layout %d: %s is beyond a 16-bit number", m_layout, field->Text());
            }
            break;
        default: break;
        }
    }
    s.cursor = 0;
}

// The dialog's result is delivered here, however the window came to be destroyed. Any state
// without the kCancelled bit counts as accepted. The controls can still be read because the base
// class destructor runs after this body. A window without a spec goes quietly.
Dialog_Window::~Dialog_Window()
{
    if (!m_spec) return;
    if (state & kCancelled) {
        // A masked field's text leaves no copy behind in the field's freed buffer.
        for (const Control& c : m_controls)
            if (c.tag == kTagString && (static_cast<UIW_STRING*>(c.object)->stringFlags & STF_PASSWORD))
                WipeField(*static_cast<UIW_STRING*>(c.object));
        // Moved out before the callback runs, so the window no longer holds a spec while outside
        // code is running.
        std::unique_ptr<DialogSpec> spec = std::move(m_spec);
        if (spec->cancel) spec->cancel(*spec);
        FreeDialogSpec(std::move(spec));
        return;
    }
    // Must come before the spec is moved out, because ReadBack returns at once when m_spec is
    // null.
    ReadBack();
    std::unique_ptr<DialogSpec> spec = std::move(m_spec);
    spec->cursor = 0;
    if (spec->ok) spec->ok(*spec);
    FreeDialogSpec(std::move(spec));
}

int Dialog_Window::HandleEvent(UI_EVENT& event)
{
    // The kit numbers new children from their window's own id: the window keeps its id.
    const int result = Handle(event);
    // Done here, around Handle, because Handle has many return points and the id must be put back
    // after each of them.
    numberId = kId;
    return result;
}

// In these layouts typed keys stay with the dialog, while in others the menu bar is offered each
// key first. Layouts 4, 14, 26, 29 and 35 have an S field in their notation; a new layout with one
// belongs in this list too.
bool IsTextEntryLayout(int layoutId)
{
    static constexpr int kTextEntry[] = {4, 10, 14, 26, 29, 35, 36};
    return std::find(std::begin(kTextEntry), std::end(kTextEntry), layoutId) != std::end(kTextEntry);
}

int Dialog_Window::Handle(UI_EVENT& event)
{
    constexpr std::int32_t kEsc = 283, kF12 = 0x8600;
    constexpr std::uint32_t kRightOrMiddle = 0x6600;
    int code = static_cast<int>(event.type);
    if (event.type == UIEventCode::Keyboard) {
        // Esc just queues the cancel code and then carries on as an ordinary key. The dialog
        // closes later, when the code comes back as an event.
        if ((event.rawCode & 0xFFFF) == kEsc) PutCode(kDialogCancelCode, this);
        if (IsTextEntryLayout(m_layout)) {
            // F12 is used up here even when there is no menu bar to pause from, so it does not
            // reach the text field.
            if ((event.rawCode & 0xFFFF) == kF12) {
                if (Menu_Bar::Current()) TogglePause();
                return kF12;
            }
        } else {
            // A result of 10 or 1010 lets the key go on to the base window; with any other the
            // dialog is done with it and returns that result.
            code = RouteKeyToMenuBar(event);
            if (code != 10 && code != 1010) return code;
            code = 10;
        }
    }
    if (code == 30 || event.type == UIEventCode::BecomeCurrent) {
        // Set before the button test below, so a right or middle click still switches the help
        // topic although it does nothing more.
        SetHelpTopic(ResourceLoader::Load(DialogHelpResource(m_layout)).c_str());
        // Right and middle buttons do nothing else in a dialog.
        if (code == 30 && (static_cast<std::uint32_t>(event.rawCode) & kRightOrMiddle)) return code;
    }
    if (code == kDialogCancelCode || code == kDialogAcceptCode) {
        // Records the outcome for the destructor and queues a close request naming this window.
        // Deleting the window here would pull it away from under its own event handler.
        state = code == kDialogCancelCode ? kCancelled : kAccepted;
        UI_EVENT close(UIEventCode::CloseFront);
        close.data = this;
        if (Kit().eventManager) Kit().eventManager->Put(close, 0);
        return code;
    }
    return UIW_WINDOW::HandleEvent(event);
}

// --- building ----------------------------------------------------------------------------------------

void LayOutDialog(Dialog_Window& window, const DialogLayoutItem* layout, int startY)
{
    // x is the left edge of the current column and y the line of the next control. `right` and
    // `bottom` grow to the furthest edges reached so far and set the window's size at the end.
    const int cw = CellWidth(), ch = CellHeight();
    int x = 2, y = startY, right = 0, bottom = 0;
    bool colorInteger = false, enter = false, swatch = false;
    auto oneCell = [ch](UI_WINDOW_OBJECT* o) {
        // Keeps the bottom edge and moves the top to one cell above it, so radios, check boxes and
        // buttons fit the line spacing whatever height the kit gave them.
        o->relativeRegion.top = o->relativeRegion.bottom - ch;
        return o;
    };
    for (const DialogLayoutItem* item = layout; item && item->kind != kDlEnd; ++item) {
        const char* text = item->text ? item->text : "";
        const int len = static_cast<int>(std::string_view(text).size());
        // Fields and prompts sit higher than buttons on the same line. With 16-pixel cells and y
        // at 16, fy is 16 - 12 - 1 = 3.
        const int fx = x + 2, fy = y - (4 * ch) / 5 - 1;
        UI_WINDOW_OBJECT* made = nullptr;  // a control whose right edge and bottom count as they are
        switch (item->kind) {
        case kDlRadio:
            // The four extra cells leave room beside the label: "Transit" with 8-pixel cells is (7
            // + 4) * 8 = 88 pixels wide. No callback is needed because the class does its own
            // selecting.
            made = oneCell(new Quillo_Radio_Button(nullptr, text, x, y, (len + 4) * cw, item->first, 0));
            window.AddControl(kTagRadio, made);
            y += ch;
            break;
        case kDlCheck:
            made = oneCell(new UIW_BUTTON(x, y, (len + 4) * cw, text, BTF_CHECK_BOX, 0, ToggleCheck));
            window.AddControl(kTagCheck, made);
            y += ch;
            break;
        case kDlAccept:
        case kDlCancel: {
            const bool accept = item->kind == kDlAccept;
            made = oneCell(new UIW_BUTTON(x, y, item->first * cw, text, BTF_NO_TOGGLE | BTF_AUTO_SIZE, WOF_JUSTIFY_CENTER,
                                          accept ? PostDialogAccept : PostDialogCancel));
            window.AddControl(accept ? kTagAccept : kTagCancel, made);
            y += ch;
            break;
        }
        case kDlString:
            // In enter mode the field gets the OK button's callback, so a select code from the
            // field accepts the dialog.
            made = new UIW_STRING(fx, fy, item->first * cw, text, item->second, 0, WOF_BORDER | WOF_AUTO_CLEAR, enter ? PostDialogAccept : nullptr);
            window.AddControl(kTagString, made);
            y += ch;
            break;
        case kDlInteger: {
            int initial = item->second;
            UIW_INTEGER* f = colorInteger ? new ColorInteger(fx, fy, item->first * cw, &initial, text)
                                          : new UIW_INTEGER(fx, fy, item->first * cw, &initial, text);
            window.AddControl(kTagInteger, f);
            made = f;
            // Room for the colour beside a colour integer.
            if (colorInteger) right = std::max(right, f->relativeRegion.right + cw + 4);
            y += ch;
            break;
        }
        case kDlBigNumber: {
            UI_BIGNUM v;
            v.Import(std::to_string(item->second));
            made = new UIW_BIGNUM(fx, fy, item->first * cw, &v, text);
            window.AddControl(kTagBigNumber, made);
            y += ch;
            break;
        }
        case kDlPrompt: {
            // A prompt without text still gets a control one cell wide, but its text adds no width
            // to the column below.
            const int width = std::max(len, 1) * cw;
            UIW_PROMPT* p = swatch ? new ColorPrompt(fx, fy, width, text, item->first, item->second) : new UIW_PROMPT(fx, fy, width, text, 0);
            window.AddControl(0, p);
            right = std::max(right, fx + len * cw);
            y += ch;
            bottom = std::max(bottom, y);
            break;
        }
        case kDlSingleList:
        case kDlMultiList: {
            const auto flags = static_cast<std::uint16_t>(item->kind == kDlMultiList ? WNF_NO_WRAP | WNF_SELECT_MULTIPLE : WNF_NO_WRAP);
            // L1(32,10) with 8 by 16 cells makes a list of 256 by 160 pixels.
            auto* list = new UIW_VT_LIST(fx, fy, item->first * cw, item->second * ch, nullptr, flags, 0);
            // Marked as a support object, so that PickDialogRow does not take the scroll bar for a
            // row.
            list->AddObject(new UIW_SCROLL_BAR(0, 0, SBF_VERTICAL, WOF_BORDER | WOF_SUPPORT_OBJECT | WOF_NON_FIELD_REGION));
            window.AddControl(kTagList, list);
            right = std::max(right, list->relativeRegion.right + 8);
            // A list spans many lines, so the next control is placed from the list's bottom edge
            // instead of one cell down.
            y = list->relativeRegion.bottom + ch;
            bottom = std::max(bottom, list->relativeRegion.bottom + 5);
            break;
        }
        case kDlPaletteBox:
            made = new PaletteBox(fx, fy);
            window.AddControl(0, made);
            y += PaletteBox::kHeight;
            break;
        // The next column starts at the furthest right edge reached so far, by whichever column,
        // and goes back to the top line. A wide control early on therefore pushes the later
        // columns out.
        case kDlNextColumn: x = right; y = startY; break;
        // The division drops a pixel for odd cells: with a height of 15, two half lines give 14.
        // Gaps at the end of a column count towards the window's height.
        case kDlHalfLine: y += ch / 2; bottom = std::max(bottom, y); break;
        // The modes outlast a column break and hold until switched off. Layout 5 turns this one on
        // in its second column, and the integer fields of later columns are colour integers too.
        case kDlColorIntegerOn: colorInteger = true; break;
        case kDlColorIntegerOff: colorInteger = false; break;
        case kDlEnterOn: enter = true; break;
        case kDlEnterOff: enter = false; break;
        case kDlSwatchOn: swatch = true; break;
        case kDlSwatchOff: swatch = false; break;
        default: break;
        }
        if (made) {
            right = std::max(right, made->relativeRegion.right);
            bottom = std::max(bottom, y);
        }
    }
    // The client area sits inside the border and below the title.
    const int frame = ch + 10;
    // With 8 by 16 cells, right at 200 and bottom at 100, the window becomes 200 + 8 + 8 = 216
    // wide and 100 + 8 + 26 = 134 high.
    window.relativeRegion.right = window.relativeRegion.left + right + cw + 8;
    window.relativeRegion.bottom = window.relativeRegion.top + bottom + ch / 2 + frame;
}

Dialog_Window* CreateDialogWindow(int layoutId, int left, int top, const std::string& title)
{
    auto* window = new Dialog_Window(layoutId, left, top, title);
    LayOutDialog(*window, GetDialogLayout(layoutId), CellHeight());
    // A title longer than the controls widens the window (up to the screen) so it reads whole.
    UI_REGION& r = window->relativeRegion;
    // The length is capped before it is multiplied, so a very long title cannot overflow the int.
    // Twenty characters at 8 pixels need (20 + 4) * 8 + 8 = 200. The controls' width is kept when
    // it is larger.
    int need = (static_cast<int>(std::min<std::size_t>(title.size(), 1024)) + 4) * CellWidth() + 8;
    if (Kit().display) need = std::min(need, Kit().display->columns - 1);
    if (r.right - r.left < need) r.right = r.left + need;
    return window;
}

// The callback of the OK button, and of text fields in enter mode. It acts on the select code 1002
// alone and answers others with 0. The window is closed later, when it handles the queued code.
int PostDialogAccept(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    if (code != 1002) return 0;
    PutCode(kDialogAcceptCode, DialogOf(object));
    return 1002;
}

// Marks one row and unmarks its neighbours, then queues the accept code for a double click or
// Enter. The marking comes first, so ReadBack finds the new row selected when the dialog closes.
int PickDialogRow(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code)
{
    constexpr std::int32_t kEnter = 0x1C0D;
    const bool enter = event.type == UIEventCode::Keyboard && (event.rawCode & 0xFFFF) == kEnter;
    if (code != 1002 && code != 1012) return 0;
    // One row of the list stands picked; a row gets no toggle of its own.
    if (auto* list = object ? dynamic_cast<UIW_WINDOW*>(object->parent) : nullptr)
        for (UI_WINDOW_OBJECT* o = list->First(); o; o = UIW_WINDOW::Next(o))
            if (o != object && (o->statusFlags & WOS_SELECTED) && !(o->objectFlags & WOF_SUPPORT_OBJECT)) {
                o->statusFlags &= ~WOS_SELECTED;
                if (o->screenId) RedrawNow(o);
            }
    if (object) {
        // Set rather than toggled, so picking a selected row again leaves it picked.
        object->statusFlags |= WOS_SELECTED;
        if (object->screenId) RedrawNow(object);
    }
    // The select code 1002 also arrives for a plain click, so the event itself is checked to tell
    // Enter from it.
    if (code == 1012 || enter) PutCode(kDialogAcceptCode, DialogOf(object));
    return 1002;
}

// The counterpart of PostDialogAccept. The queued code makes the destructor run the cancel
// callback and skip reading the controls back.
int PostDialogCancel(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    if (code != 1002) return 0;
    PutCode(kDialogCancelCode, DialogOf(object));
    return 1002;
}

// The row callback of immediate lists. It runs the OK callback on the spec while the window stays
// open and keeps owning it, so that callback can run once for each pick and again when the dialog
// is accepted.
int RunAcceptCallbackNow(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    if (code != 1002) return 0;
    Dialog_Window* window = DialogOf(object);
    if (!window || !window->Spec()) return 1002;
    DialogSpec& spec = *window->Spec();
    // The callback reads the entry just picked.
    window->ReadBack();
    // The callback reads its items from the first one on.
    spec.cursor = 0;
    if (spec.ok) spec.ok(spec);
    return 1002;
}

// Makes a window for the spec and gives it to the window manager. On false nothing has been moved
// and the caller still has its spec, which is how both ShowDialog overloads fall back to g_open.
// On true the caller's pointer is empty.
bool ShowDialogWindow(std::unique_ptr<DialogSpec>& spec, int left, int top, bool centre)
{
    UI_WINDOW_MANAGER* windows = Windows();
    if (!spec || !windows || !GetDialogLayout(static_cast<int>(spec->layout))) return false;
    ThreadSafe guard(GlobalUILock());
    Dialog_Window* window = CreateDialogWindow(static_cast<int>(spec->layout), left, top, spec->title);
    // Copied now because the next line moves the spec away; the title was read above for the same
    // reason.
    const bool modal = spec->modal;
    window->BindSpec(std::move(spec));
    if (modal) window->advancedFlags |= WOAF_MODAL;
    UI_REGION& r = window->relativeRegion;
    if (Kit().display) {
        const int w = r.right - r.left, h = r.bottom - r.top;
        if (centre) {
            // Working with halves makes the size even: a width of 217 on 640 columns gives hw =
            // 108, left = 212 and right = 428, so an odd pixel is lost.
            const int hw = w / 2, hh = h / 2;
            r.left = Kit().display->columns / 2 - hw;
            r.top = Kit().display->lines / 2 - hh;
            r.right = r.left + 2 * hw;
            r.bottom = r.top + 2 * hh;
        } else {
            // A dialog placed past the screen's edge moves in whole.
            r.left = std::clamp(r.left, 0, std::max(0, Kit().display->columns - 1 - w));
            // For a window larger than the screen the upper limit would be negative; max keeps it
            // at 0, since std::clamp needs its limits in order, and the window then starts at the
            // edge.
            r.top = std::clamp(r.top, 0, std::max(0, Kit().display->lines - 1 - h));
            r.right = r.left + w;
            r.bottom = r.top + h;
        }
    }
    windows->AddWindow(window);
    return true;
}

// Finds the first dialog with a spec in the manager's list. The window still owns the spec, so the
// pointer lasts only until that window closes.
DialogSpec* FrontDialogWindowSpec()
{
    UI_WINDOW_MANAGER* windows = Windows();
    if (!windows) return nullptr;
    for (UI_WINDOW_OBJECT* o = windows->First(); o; o = UIW_WINDOW::Next(o))
        if (auto* d = dynamic_cast<Dialog_Window*>(o); d && d->Spec()) return d->Spec();
    return nullptr;
}

// Closes the first dialog at once instead of queueing a code. The state must be set before the
// delete, because the destructor picks the callback from it and runs it before this function
// returns, with the interface lock held.
bool CloseFrontDialogWindow(bool accept)
{
    UI_WINDOW_MANAGER* windows = Windows();
    if (!windows) return false;
    for (UI_WINDOW_OBJECT* o = windows->First(); o; o = UIW_WINDOW::Next(o)) {
        auto* d = dynamic_cast<Dialog_Window*>(o);
        if (!d || !d->Spec()) continue;
        ThreadSafe guard(GlobalUILock());
        d->state = accept ? Dialog_Window::kAccepted : Dialog_Window::kCancelled;
        windows->RemoveWindow(d);
        delete d;
        // Returns straight after the delete, since `o` points to the window just destroyed and the
        // loop could not go on from it.
        return true;
    }
    return false;
}

namespace {
// The dialog shown without a window (no interface, or a layout without a description).
std::unique_ptr<DialogSpec> g_open;
}  // namespace

void ShowDialog(const std::string& prompt, std::uint32_t layout, std::unique_ptr<DialogSpec> spec, bool modal)
{
    spec->prompt = prompt;
    spec->layout = layout;
    spec->modal = modal;
    // A caller that set no title gets the prompt in the title bar; a title already in the spec is
    // kept.
    if (spec->title.empty()) spec->title = prompt;
    if (ShowDialogWindow(spec, 0, 0, true)) return;
    g_open = std::move(spec);
}

void ShowDialog(std::unique_ptr<DialogSpec> spec, int left, int top, const std::string& title)
{
    spec->left = left;
    spec->top = top;
    spec->title = title;
    // When this succeeds the spec belongs to the window and must not be touched here again.
    if (ShowDialogWindow(spec, left, top, false)) return;
    g_open = std::move(spec);
}

DialogSpec* OpenDialog()
{
    // A dialog in a window comes before the one kept without a window, and confirming and
    // cancelling follow the same order.
    if (DialogSpec* shown = FrontDialogWindowSpec()) return shown;
    return g_open.get();
}

bool ConfirmOpenDialog()
{
    if (CloseFrontDialogWindow(true)) return true;
    // There are no controls to read back here, so the callback gets whatever was written into the
    // spec through OpenDialog. Moving it out first leaves g_open free for a dialog that the
    // callback shows.
    std::unique_ptr<DialogSpec> spec = std::move(g_open);
    if (!spec) return false;
    spec->cursor = 0;
    if (spec->ok) spec->ok(*spec);
    FreeDialogSpec(std::move(spec));
    return true;
}

bool CancelOpenDialog()
{
    if (CloseFrontDialogWindow(false)) return true;
    std::unique_ptr<DialogSpec> spec = std::move(g_open);
    if (!spec) return false;
    // Changes made to the spec are still in it when the cancel callback runs, because nothing
    // restores the earlier values.
    if (spec->cancel) spec->cancel(*spec);
    FreeDialogSpec(std::move(spec));
    return true;
}
