/*
 * Runs a modeless file dialog whose list entries and text fields don't change it directly: their
 * handlers store a text, put a private code at the tail of the event queue, and HandleEvent acts
 * on it later. That delay matters because changing folder deletes the very entries whose callbacks
 * are running. Refill rebuilds the folder and file lists from the current folder and the name
 * field, while the drive list is filled once. Confirm and Cancel share one flag, so a requester
 * answers or cancels at most once, and both queue the window's closing instead of deleting it. The
 * path building, pattern matching and drive functions don't depend on an open requester.
 */
#include "gameui/FileRequester.h"

#include <fnmatch.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Arena/GameSettings.h"
#include "Arena/Session.h"
#include "Arena/VcrFileSource.h"
#include "gameui/FrontEnd.h"
#include "common/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/UserEventQueue.h"
#include "platform/Paths.h"
#include "uikit/GlobalUILock.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIEventManager.h"
#include "uikit/RedrawNow.h"
#include "uikit/UIString.h"
#include "uikit/UIVtList.h"
#include "uikit/UIWindowManager.h"

namespace {
// Compared with the low 16 bits of a keyboard event's rawCode; higher bits are masked off first.
constexpr std::int32_t kEsc = 0x011B, kEnter = 0x1C0D;
constexpr std::uint32_t kRightOrMiddle = 0x6600;
// Limit for names and patterns; the folder field has its own limit of 1023.
constexpr std::size_t kFieldLength = 255;
// Carried in a bottom button's value and read back in ButtonPressed.
enum : int { kCancelValue = 0, kOkValue = 1, kExitValue = 2 };
// Carried in a list entry's value, from which EntryPressed tells a folder from a drive. File
// entries are recognised by their FileButton type instead.
enum : int { kDriveEntry = 1, kFolderEntry = 2, kFileEntry = 3 };

// Without a display the layout assumes cells of 8 x 16 and a screen of 640 x 480. With one, a cell
// is at least 1 pixel, so sizes derived from it never become zero.
int CellWidth() { return Kit().display ? std::max(Kit().display->cellWidth, 1) : 8; }
int CellHeight() { return Kit().display ? std::max(Kit().display->cellHeight, 1) : 16; }
int DisplayWidth() { return Kit().display ? Kit().display->columns : 640; }
int DisplayHeight() { return Kit().display ? Kit().display->lines : 480; }

// Replaces the placeholder size given to the constructor with a pixel region. Right and bottom are
// inclusive: left 8 with width 10 covers 8 to 17.
template <class T>
T* AtPixel(T* o, int left, int top, int width, int height)
{
    o->relativeRegion = {left, top, left + width - 1, top + height - 1};
    o->statusFlags |= WOS_GRAPHICS;
    return o;
}

// The scroll bar is added as an object of the list itself, so code that walks the entries has to
// leave it out, as EmptyList and ListedFolders do.
UIW_VT_LIST* MakeList(int left, int top, int width, int height)
{
    auto* list = AtPixel(new UIW_VT_LIST(0, 0, 1, 1, nullptr, WNF_NO_WRAP, 0), left, top, width, height);
    // Beside the rows, not over them: the bar takes the list's side (a non-field region).
    list->AddObject(new UIW_SCROLL_BAR(0, 0, SBF_VERTICAL, WOF_BORDER | WOF_SUPPORT_OBJECT | WOF_NON_FIELD_REGION));
    return list;
}

// Removes and deletes every entry but keeps the scroll bar, which serves the list for its whole
// life.
void EmptyList(UIW_VT_LIST* list)
{
    for (UI_WINDOW_OBJECT* o = list->First(); o;) {
        // Fetched before the delete, since o can't be asked for its successor afterwards.
        UI_WINDOW_OBJECT* next = UIW_WINDOW::Next(o);
        if (o != list->verticalScrollBar) {
            list->RemoveObject(o);
            delete o;
        }
        o = next;
    }
}

// Callbacks get only the pressed object, so the requester is found by climbing its parents. Null
// when the object isn't inside one.
File_Requester* RequesterOf(UI_WINDOW_OBJECT* object)
{
    for (UI_WINDOW_OBJECT* o = object; o; o = o->parent)
        if (auto* r = dynamic_cast<File_Requester*>(o)) return r;
    return nullptr;
}

/// A recording whose first header reads back (the first 4 KiB are plenty for it).
bool ReadableRecording(const std::string& path)
{
    std::ifstream in(plat::ToNativePath(path), std::ios::binary);
    if (!in) return false;
    std::string bytes(4096, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file shorter than 4096 bytes is cut to what was read; otherwise the reader would take the
    // zero filling for header data.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    ByteReader r(bytes);
    VcrHeader header;
    return VcrFileSource::ReadHeader(r, false, header) && r.ok();
}

bool HasWildCards(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

// Stops at one character, so "/" stays the root while "/games//" becomes "/games".
std::string WithoutTrailingSeparator(std::string folder)
{
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    return folder;
}

// Strips spaces only, not tabs; a text of nothing but spaces becomes empty.
std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}
}  // namespace

// The width is at least one cell even for an empty text. The file name is cut here, the folder
// only when GetPath joins the two.
FileButton::FileButton(const std::string& text, const std::string& fileName, UI_CALLBACK callback, const std::string& folder)
    : UIW_BUTTON(0, 0, static_cast<int>(std::max<std::size_t>(text.size(), 1)), text.c_str(), BTF_NO_3D, 0, callback),
      m_fileName(fileName.substr(0, kFieldLength)), m_folder(folder)
{
}

std::string FileButton::GetPath() const { return (m_folder + m_fileName).substr(0, kFieldLength); }

std::string RequesterTitle(int mode)
{
    switch (mode) {
    case kRequestLoadGame: return "Load Scenario or Saved Game";
    case kRequestSave: return "Save Game";
    case kRequestSaveAs: return "Save Game As";
    case kRequestLoadPalette: return "Load Palette";
    case kRequestSavePalette: return "Save Palette";
    case kRequestLoadInfo: return "Load Scenario Information";
    case kRequestSaveInfo: return "Save Scenario Information";
    case kRequestReplay: return "Select VCR File for Playback";
    case kRequestLoadScheme: return "Load Window Scheme";
    case kRequestSaveScheme: return "Save Window Scheme";
    default: return "Select File";
    }
}

// Compares the end of the pattern with the scenario list in any letter case: with a list of
// "*.abc", the pattern "*.ABC" counts. An empty list is ruled out first, because every pattern
// ends with an empty text.
std::string RequesterTitle(int mode, const std::string& pattern)
{
    // A save requester listing scenarios saves a scenario (the editors' Save As).
    const std::string& scenarios = Game().saveScenarioList;
    const bool save = mode == kRequestSave || mode == kRequestSaveAs;
    if (save && !scenarios.empty() && pattern.size() >= scenarios.size() &&
        strcasecmp(pattern.c_str() + pattern.size() - scenarios.size(), scenarios.c_str()) == 0)
        return mode == kRequestSave ? "Save Scenario" : "Save Scenario As";
    return RequesterTitle(mode);
}

std::string RequesterDefaultExtension(int mode, const std::string& saveGameList)
{
    switch (mode) {
    case kRequestSavePalette: return "PAL";
    case kRequestSaveInfo: return "SCT";
    case kRequestLoadScheme:
    case kRequestSaveScheme: return "SCH";
    case kRequestSave:
    case kRequestSaveAs:
    case kRequestReplay: {
        // Only the first pattern counts: "*.sav,*.old" is cut to "*.sav" and gives "sav". Without
        // a comma the whole list is taken, and a first pattern without a dot gives no extension.
        const std::string first = saveGameList.substr(0, saveGameList.find(','));
        const auto dot = first.find_last_of('.');
        return dot == std::string::npos ? std::string() : Trimmed(first.substr(dot + 1));
    }
    default: return {};
    }
}

std::string BuildRequesterPath(const std::string& folder, const std::string& typed, int mode, const std::string& saveGameList)
{
    std::string path = folder;
    if (path.size() > 3 && path.back() != '\\' && path.back() != '/') path += '\\';
    const std::string name = Trimmed(typed);
    const auto dot = name.find_last_of('.');
    const auto separator = name.find_last_of("/\\");
    // A dot belongs to the extension only after the last separator. In "v1.2\duel" the dot is at 2
    // and the separator at 4, so the name has none and gets the default.
    const bool hasDot = dot != std::string::npos && (separator == std::string::npos || dot > separator);
    std::string base = hasDot ? name.substr(0, dot) : name;
    std::string extension = hasDot ? name.substr(dot + 1) : std::string();
    // Covers a name without a dot as well as one ending in a dot. With the default "sav", both
    // "duel" and "duel." become "duel.sav"; a typed "duel.old" keeps "old".
    if (extension.empty()) extension = RequesterDefaultExtension(mode, saveGameList);
    path += base;
    // A bare final '.' names the file without it, as the file system of the saved names does.
    if (!extension.empty()) path += "." + extension;
    return path.substr(0, 1023);
}

// Splits the patterns first, then tests each directory entry against them. Empty patterns are
// dropped, so a list with nothing but commas and spaces matches no file.
std::vector<std::string> MatchingFiles(const std::string& folder, const std::string& patterns)
{
    std::vector<std::string> out;
    std::vector<std::string> masks;
    // For "*.a, *.b" (8 characters) the first comma is at 3 and the next start is 4; the second
    // search finds none and is held to 8, so start becomes 9 and ends the loop.
    for (std::size_t start = 0; start <= patterns.size();) {
        const std::size_t comma = std::min(patterns.find(',', start), patterns.size());
        const std::string mask = Trimmed(patterns.substr(start, comma - start));
        if (!mask.empty()) masks.push_back(mask);
        start = comma + 1;
    }
    // The error code forms don't throw: a folder that can't be read gives an empty result, and a
    // failure midway ends the walk with the names found so far.
    std::error_code ec;
    for (std::filesystem::directory_iterator it(plat::ToNativePath(folder), ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string name = it->path().filename().string();
        for (const std::string& mask : masks)
            if (fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD) == 0) {
                out.push_back(name);
                // One match is enough; going on would list a file twice when two patterns fit it.
                break;
            }
    }
    // The directory walk has no defined order. The sort is by character value, so capitals come
    // before small letters.
    std::sort(out.begin(), out.end());
    return out;
}

// C is offered unconditionally. Another letter needs both a non-empty environment variable of its
// own and a root that the paths layer returns for it.
std::vector<char> RequesterDrives()
{
    std::vector<char> drives;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const std::string variable = std::string("ORVANEL_DRIVE_") + letter;
        const char* set = std::getenv(variable.c_str());
        if (letter == 'C' || (set && *set && !plat::DriveRoot(letter).empty())) drives.push_back(letter);
    }
    return drives;
}

namespace {
// One setting for all requesters, read when one is built and again when it is cancelled. Being
// atomic, it can be set from another thread without the UI lock.
std::atomic<bool> g_editorRequesters{false};
}  // namespace

// Lays the controls out in pixels, centred on the display, and fills the lists. The folder is made
// absolute before its field is created, as the field copies the text shown.
File_Requester::File_Requester(int mode, const std::string& pattern, const std::string& folder, RequesterAnswer answer)
    : UIW_WINDOW((DisplayWidth() - kWidth) / 2, (DisplayHeight() - kHeight) / 2, kWidth, kHeight, 0, WOAF_NO_SIZE),
      m_mode(mode), m_pattern(pattern.substr(0, kFieldLength)), m_folder(WithoutTrailingSeparator(folder)), m_answer(std::move(answer))
{
    statusFlags |= WOS_GRAPHICS;
    // Shown and kept absolute: the process's working directory is never the requester's.
    std::error_code ec;
    // An empty folder becomes the working directory at this moment, and a relative one is resolved
    // against it, so a later change of that directory doesn't move the requester. Paths with a
    // drive letter or a leading separator are kept as given.
    if (m_folder.empty()) m_folder = std::filesystem::current_path(ec).string();
    else if (!plat::HasDriveLetter(m_folder) && m_folder.front() != '/' && m_folder.front() != '\\')
        m_folder = WithoutTrailingSeparator(std::filesystem::absolute(plat::ToNativePath(m_folder), ec).lexically_normal().string());
    const int ch = CellHeight(), cw = CellWidth();
    AddObject(new UIW_BORDER);
    AddObject(new UIW_TITLE(RequesterTitle(mode, m_pattern).c_str()));
    // With 16 pixel cells the lists are 300 - 112 - 44 = 144 high.
    const int top = 6, lists = kHeight - 7 * ch - 44;
    AddObject(AtPixel(new UIW_PROMPT(0, 0, 10, "File Name:", 0), 8, top, 12 * cw, ch));
    AddObject(m_name = AtPixel(new UIW_STRING(0, 0, 30, m_pattern.c_str(), static_cast<int>(kFieldLength), 0, WOF_BORDER),
                               8 + 12 * cw, top, kWidth - 24 - 12 * cw, ch + 2));
    AddObject(AtPixel(new UIW_PROMPT(0, 0, 10, "Directory:", 0), 8, top + ch + 6, 12 * cw, ch));
    AddObject(m_folderField = AtPixel(new UIW_STRING(0, 0, 30, m_folder.c_str(), 1023, 0, WOF_BORDER),
                                      8 + 12 * cw, top + ch + 6, kWidth - 24 - 12 * cw, ch + 2));
    // The width is shared out in quarters, two of them for the files. With 16 pixel cells the
    // lists start at 6 + 48 + 12 = 66; each quarter is (470 - 40) / 4 = 107, so the files start at
    // 8, the folders at 230 and the drives at 345.
    const int listTop = top + 3 * ch + 12, width = (kWidth - 40) / 4;
    AddObject(AtPixel(new UIW_PROMPT(0, 0, 8, "Files", 0), 8, listTop - ch - 2, 2 * width, ch));
    AddObject(AtPixel(new UIW_PROMPT(0, 0, 8, "Directories", 0), 16 + 2 * width, listTop - ch - 2, width, ch));
    AddObject(AtPixel(new UIW_PROMPT(0, 0, 8, "Drives", 0), 24 + 3 * width, listTop - ch - 2, width, ch));
    AddObject(m_files = MakeList(8, listTop, 2 * width, lists));
    AddObject(m_folders = MakeList(16 + 2 * width, listTop, width, lists));
    AddObject(m_drives = MakeList(24 + 3 * width, listTop, width, lists));
    // Buttons along the bottom.
    // The editors have no start screen to go back to.
    const bool fromStart = (mode == kRequestLoadGame || mode == kRequestReplay) && !IsMapLoaded() && !g_editorRequesters;
    struct Button {
        const char* text;
        int value;
    };
    // The second button has the cancel value under either label. Cancel tests the same condition
    // again to decide whether to open the front end, so the two tests must stay alike or the label
    // will promise the wrong thing.
    std::vector<Button> buttons = {{"~Ok", kOkValue}, {fromStart ? "Load Battleset" : "~Cancel", kCancelValue}};
    if (mode == kRequestLoadGame) buttons.push_back({"~Exit", kExitValue});
    // With 16 pixel cells the buttons start at 300 - 48 - 16 = 236, below the lists, which end at
    // 209.
    const int buttonTop = kHeight - 3 * ch - 16, buttonWidth = 16 * cw;
    for (std::size_t i = 0; i < buttons.size(); ++i)
        AddObject(AtPixel(new UIW_BUTTON(0, 0, 16, buttons[i].text, BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER, ButtonPressed, buttons[i].value),
                          8 + static_cast<int>(i) * (buttonWidth + 16), buttonTop, buttonWidth, ch + 8));
    // Refill doesn't touch these entries. The letter must stay the first character of the label,
    // since HandleEvent takes the drive from there.
    for (char letter : RequesterDrives()) {
        const std::string label = std::string(1, letter) + ":";
        auto* entry = new UIW_BUTTON(0, 0, 3, label.c_str(), BTF_NO_3D, 0, EntryPressed, kDriveEntry);
        m_drives->AddObject(entry);
    }
    // Has to come after the fields and lists exist, because it reads the name field and fills both
    // lists. Nothing is on the screen yet, so no redraw is asked for.
    Refill(false);
}

File_Requester::~File_Requester() = default;

std::string File_Requester::TypedName() const { return m_name ? Trimmed(m_name->Text()) : std::string(); }

// Cuts the name to the field's length and redraws the field only once it has a screen id, so it
// can also be called before the window is shown.
void File_Requester::SetTypedName(const std::string& name)
{
    if (!m_name) return;
    m_name->SetText(static_cast<int>(kFieldLength), name.substr(0, kFieldLength).c_str());
    if (m_name->screenId) RedrawNow(m_name);
}

// The scroll bar needs no test of its own here: it isn't a FileButton, so the cast drops it.
std::vector<std::string> File_Requester::ListedFiles() const
{
    std::vector<std::string> out;
    for (UI_WINDOW_OBJECT* o = m_files->First(); o; o = UIW_WINDOW::Next(o))
        if (auto* b = dynamic_cast<FileButton*>(o)) out.push_back(b->FileName());
    return out;
}

// The result starts with "..", which Refill puts first.
std::vector<std::string> File_Requester::ListedFolders() const
{
    std::vector<std::string> out;
    for (UI_WINDOW_OBJECT* o = m_folders->First(); o; o = UIW_WINDOW::Next(o))
        if (auto* b = dynamic_cast<UIW_BUTTON*>(o); b && o != m_folders->verticalScrollBar) out.push_back(b->GetText(true));
    return out;
}

// Throws away all folder and file entries and reads the folder again. This must not run inside a
// callback of one of those entries, which is why EntryPressed only queues its request.
void File_Requester::Refill(bool redraw)
{
    EmptyList(m_folders);
    EmptyList(m_files);
    // Added ahead of the sorted names so that it stays on top, and present even when the folder
    // can't be read, which leaves a way out.
    m_folders->AddObject(new UIW_BUTTON(0, 0, 2, "..", BTF_NO_3D, 0, EntryPressed, kFolderEntry));
    std::vector<std::string> folders;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(plat::ToNativePath(m_folder), ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec)) folders.push_back(it->path().filename().string());
    std::sort(folders.begin(), folders.end());
    for (const std::string& f : folders)
        m_folders->AddObject(new UIW_BUTTON(0, 0, static_cast<int>(f.size()), f.c_str(), BTF_NO_3D, 0, EntryPressed, kFolderEntry));
    // Whatever stands in the name field filters the files, so a plain name typed there lists just
    // that file. An empty field falls back to the pattern given at opening.
    std::string patterns = TypedName();
    if (patterns.empty()) patterns = m_pattern;
    std::string folder = m_folder;
    // The file names are appended directly to this text, so it must end in a separator; a root
    // already does.
    if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) folder += '/';
    for (const std::string& file : MatchingFiles(m_folder, patterns)) {
        // A recording is offered only when its header can be read back.
        if (m_mode == kRequestReplay && !ReadableRecording(folder + file)) continue;
        m_files->AddObject(new FileButton(file, file, EntryPressed, folder));
    }
    if (m_folderField) m_folderField->SetText(1023, m_folder.c_str());
    if (redraw && screenId) {
        m_folders->Request(6, nullptr, 0);
        m_files->Request(6, nullptr, 0);
        RedrawNow(m_folders);
        RedrawNow(m_files);
        RedrawNow(m_folderField);
    }
}

// Works out the target first and changes nothing until it proves to be a folder. Then the folder,
// the name field and the lists change together.
void File_Requester::EnterFolder(const std::string& name)
{
    namespace fs = std::filesystem;
    if (name.empty()) return;
    std::string next;
    if (name == "..") {
        // A path without a parent stays where it is; the parent of "/" is "/" itself.
        const fs::path parent = fs::path(plat::ToNativePath(m_folder)).parent_path();
        next = parent.empty() ? m_folder : parent.string();
    } else if (plat::HasDriveLetter(name) || name.front() == '/' || name.front() == '\\') {
        next = plat::ToNativePath(name);
    } else {
        next = plat::ToNativePath(m_folder + "/" + name);
    }
    std::error_code ec;
    // A folder that cannot be entered leaves the lists as they are.
    if (!fs::is_directory(next, ec)) return;
    m_folder = WithoutTrailingSeparator(next);
    // Must precede Refill, which filters by this field: a name typed for the old folder would
    // otherwise hide the files of the new one.
    SetTypedName(m_pattern);
    Refill(true);
}

std::string File_Requester::SaveExtensionList() const
{
    // A save requester listing one kind of file names it by that kind's extension (the editors save
    // scenarios); the game's lists its saved games.
    const bool save = m_mode == kRequestSave || m_mode == kRequestSaveAs;
    // In a save mode "*.abc" is used itself and gives "abc"; a pattern without a dot, such as "*",
    // falls back to the saved game list.
    return save && m_pattern.find('.') != std::string::npos ? m_pattern : Game().saveGameList;
}

// Does nothing for an empty name or one with wild cards, leaving the requester open.
void File_Requester::Confirm()
{
    const std::string name = TypedName();
    if (name.empty() || name.front() == '*' || HasWildCards(name) || m_answered) return;
    // Set before the answer runs, so a second Ok or Enter arriving meanwhile can't answer again.
    m_answered = true;
    // The closing is queued, not carried out here, because the members are still needed below to
    // build the path and call the opener.
    auto close = CreateUserEvent(kUserEventWindowClose);
    close->SetPointerParam(3, this);
    QueueUserEvent(std::move(close));
    if (m_answer) m_answer(BuildRequesterPath(m_folder, name, m_mode, SaveExtensionList()));
}

void File_Requester::SetEditorRules(bool editor) { g_editorRequesters = editor; }

// The opener's callback isn't called, so it learns nothing of a cancel. Esc and the cancel button
// both end here.
void File_Requester::Cancel()
{
    if (m_answered) return;
    m_answered = true;
    if ((m_mode == kRequestLoadGame || m_mode == kRequestReplay) && !IsMapLoaded() && !g_editorRequesters) OpenFrontEnd();
    auto close = CreateUserEvent(kUserEventWindowClose);
    close->SetPointerParam(3, this);
    QueueUserEvent(std::move(close));
}

// In the save modes a name that is empty, or holds a wild card or an inner space, stays in the
// field without effect. In the other modes the typed text becomes the filter for the file list.
void File_Requester::NameEntered()
{
    const std::string name = TypedName();
    if (m_mode == kRequestSave || m_mode == kRequestSaveAs) {
        // Enter answers as Ok does, once, and closes: a requester left open would answer again.
        if (name.empty() || name.find_first_of("*? ") != std::string::npos) return;
        Confirm();
        return;
    }
    Refill(true);
}

// There is a single slot for the text: a second call before the first code is handled replaces it.
// Without an event manager the text is stored but nothing follows.
void File_Requester::Queue(int code, const std::string& text)
{
    m_pending = text;
    if (UI_EVENT_MANAGER* events = InterfaceEventManager()) {
        UI_EVENT e(static_cast<UIEventCode>(code));
        e.data = this;
        events->Put(e, kQueueTail);
    }
}

// Static, as the kit calls it with only the object. Codes 1002 and 1012 are acted on, the latter
// as a double click; the code is returned unchanged in every case.
int File_Requester::EntryPressed(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code)
{
    File_Requester* r = RequesterOf(object);
    if (!r) return code;
    auto* button = dynamic_cast<UIW_BUTTON*>(object);
    if (!button || (code != 1002 && code != 1012)) return code;
    const bool enter = event.type == UIEventCode::Keyboard && (event.rawCode & 0xFFFF) == kEnter;
    // A single click only copies the name into the field; a double click or Enter also confirms.
    if (auto* file = dynamic_cast<FileButton*>(object)) {
        r->Queue(kFileClicked, file->FileName());
        if (code == 1012 || enter) {
            // Put in the queue directly and not through Queue, which would overwrite the file name
            // still waiting in m_pending. It lands behind kFileClicked, so the name is in the
            // field by the time Confirm reads it.
            UI_EVENT ok(static_cast<UIEventCode>(kConfirm));
            ok.data = r;
            if (UI_EVENT_MANAGER* events = InterfaceEventManager()) events->Put(ok, kQueueTail);
        }
        return code;
    }
    // Folders and drives change on a double click or Enter, not on every move through the list.
    if (code != 1012 && !enter) return code;
    if (button->value == kFolderEntry) r->Queue(kFolderChosen, button->GetText(true));
    else if (button->value == kDriveEntry) r->Queue(kDriveChosen, button->GetText(true));
    return code;
}

// Calls Confirm and Cancel at once: they only queue the closing, so the pressed button still
// exists when this returns.
int File_Requester::ButtonPressed(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    if (code != 1002) return code;
    File_Requester* r = RequesterOf(object);
    auto* button = dynamic_cast<UIW_BUTTON*>(object);
    if (!r || !button) return code;
    switch (button->value) {
    case kOkValue: r->Confirm(); break;
    case kCancelValue: r->Cancel(); break;
    case kExitValue:
        if (UI_EVENT_MANAGER* events = InterfaceEventManager()) events->Put(UI_EVENT(UIEventCode::Exit), kQueueTail);
        break;
    default: break;
    }
    return code;
}

// Takes keys before the private codes: Esc cancels wherever the focus is, Enter is caught only in
// the two fields. Whatever isn't handled goes on to the base window.
int File_Requester::HandleEvent(UI_EVENT& event)
{
    const int code = static_cast<int>(event.type);
    if (event.type == UIEventCode::Keyboard && (event.rawCode & 0xFFFF) == kEsc) {
        Cancel();
        return code;
    }
    if (event.type == UIEventCode::Keyboard && (event.rawCode & 0xFFFF) == kEnter) {
        // Enter in one of the two fields acts on it; elsewhere the lists and buttons take it.
        if (Current() == m_name) {
            Queue(kNameEntered, {});
            return code;
        }
        if (Current() == m_folderField) {
            // Travels as kFolderTyped and is handled just like a folder chosen from the list.
            Queue(kFolderTyped, m_folderField->Text());
            return code;
        }
    }
    // Swallowed here, so the base window doesn't see these button events.
    if (code == 30 && (static_cast<std::uint32_t>(event.rawCode) & kRightOrMiddle)) return code;
    switch (code) {
    case kFolderChosen:
    case kFolderTyped: EnterFolder(m_pending); return code;
    case kDriveChosen: {
        // An entry "D:" is looked up by its first character. A drive without a root leaves folder
        // and lists unchanged.
        const std::string root = m_pending.empty() ? std::string() : plat::DriveRoot(m_pending.front());
        if (!root.empty()) EnterFolder(root);
        return code;
    }
    case kNameEntered: NameEntered(); return code;
    case kConfirm: Confirm(); return code;
    case kFileClicked: SetTypedName(m_pending); return code;
    default: break;
    }
    return UIW_WINDOW::HandleEvent(event);
}

File_Requester* OpenFileRequester(int mode, const std::string& pattern, const std::string& folder, RequesterAnswer answer)
{
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (!windows) return nullptr;
    // Held over both creating and adding the window, so other threads that take this lock don't
    // meet it half built.
    ThreadSafe guard(GlobalUILock());
    auto* requester = new File_Requester(mode, pattern, folder, std::move(answer));
    windows->AddWindow(requester);
    return requester;
}
