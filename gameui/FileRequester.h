#pragma once
// The game's own file dialog: drive, folder and file lists, a name field holding the patterns and a
// folder field. It keeps its folder to itself (never the process's working directory: other threads
// open relative paths meanwhile) and hands the chosen path to its opener.
#include <functional>
#include <string>
#include <vector>

#include "uikit/UIButton.h"
#include "uikit/UIWindow.h"

class UIW_STRING;
class UIW_VT_LIST;

/// A list entry showing a text and holding a file name and the folder it lies in.
class FileButton : public UIW_BUTTON {
public:
    FileButton(const std::string& text, const std::string& fileName, UI_CALLBACK callback, const std::string& folder);
    /// Folder + file name, cut to 255 characters.
    std::string GetPath() const;
    const std::string& FileName() const { return m_fileName; }

private:
    std::string m_fileName, m_folder;
};

/// Requester modes (the title and the extension a name typed without one gets).
enum RequesterMode : int {
    kRequestLoadGame = 0,
    kRequestSave = 1,
    kRequestSaveAs = 2,
    kRequestLoadPalette = 3,
    kRequestSavePalette = 4,
    kRequestLoadInfo = 5,
    kRequestSaveInfo = 6,
    kRequestReplay = 7,
    kRequestLoadScheme = 8,
    kRequestSaveScheme = 9,
};

using RequesterAnswer = std::function<void(const std::string& path)>;

class File_Requester : public UIW_WINDOW {
public:
    static constexpr int kWidth = 470, kHeight = 300;
    /// Private codes its entries and fields queue.
    static constexpr int kFolderChosen = 10001, kNameEntered = 10002, kDriveChosen = 10003, kConfirm = 10004,
                         kFileClicked = 10005, kFolderTyped = 10006;

    File_Requester(int mode, const std::string& pattern, const std::string& folder, RequesterAnswer answer);
    ~File_Requester() override;
    int HandleEvent(UI_EVENT& event) override;

    /// The folder shown (no trailing separator except for a root).
    const std::string& Folder() const { return m_folder; }
    int Mode() const { return m_mode; }
    std::string TypedName() const;
    void SetTypedName(const std::string& name);
    /// The file names listed, in order.
    std::vector<std::string> ListedFiles() const;
    std::vector<std::string> ListedFolders() const;
    /// Enters a folder (".." its parent; a relative name inside the current one).
    void EnterFolder(const std::string& name);
    /// OK: with a name free of wild cards, closes and answers.
    void Confirm();
    /// Cancel: back to the start screen when it was opened from there and nothing is loaded (never in
    /// the editors, which have no start screen to go back to).
    void Cancel();
    /// The editors' rules (set by their start-up choice).
    static void SetEditorRules(bool editor);
    /// Enter in the name field: save modes answer and close as Ok does, others list the typed patterns.
    void NameEntered();

    static int EntryPressed(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);
    static int ButtonPressed(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);

private:
    void Refill(bool redraw);
    /// Where a typed name without an extension takes its extension from (RequesterDefaultExtension).
    std::string SaveExtensionList() const;
    void Queue(int code, const std::string& text);

    int m_mode;
    std::string m_pattern, m_folder, m_pending;
    RequesterAnswer m_answer;
    UIW_VT_LIST *m_drives = nullptr, *m_folders = nullptr, *m_files = nullptr;
    UIW_STRING *m_name = nullptr, *m_folderField = nullptr;
    bool m_answered = false;
};

/// The requester's title of a mode.
std::string RequesterTitle(int mode);
/// As above; a save requester over the scenario list ("SaveScenarioList") is titled for a scenario.
std::string RequesterTitle(int mode, const std::string& pattern);
/// The extension a name typed without one gets: none, PAL, SCT, SCH, or that of "SaveGameList" (the
/// text after its last '.' up to the first ',').
std::string RequesterDefaultExtension(int mode, const std::string& saveGameList);
/// The chosen path: folder, '\' when the folder is longer than 3 characters, the name up to its last
/// '.', '.', and the typed extension or the default. A name ending in a bare '.' loses it.
std::string BuildRequesterPath(const std::string& folder, const std::string& typed, int mode, const std::string& saveGameList);
/// Plain files of the folder matching any of the comma-separated patterns (any letter case), sorted.
std::vector<std::string> MatchingFiles(const std::string& folder, const std::string& patterns);
/// The drive letters offered: C and every letter the paths layer maps elsewhere.
std::vector<char> RequesterDrives();

/// Creates the requester and puts it on the screen; null without a window manager.
File_Requester* OpenFileRequester(int mode, const std::string& pattern, const std::string& folder, RequesterAnswer answer);
