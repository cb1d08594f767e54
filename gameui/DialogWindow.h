#pragma once
// The dialog builder's window (id 5): controls laid out from a constant layout description, bound to a
// DialogSpec's items in creation order, read back into them when accepted. Any close but the accept
// button counts as cancel: the spec is then freed without the accept callback.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/DialogSpec.h"
#include "gameui/Game2UI.h"
#include "uikit/UIButton.h"
#include "uikit/UIWindow.h"

/// Control kinds of a layout description.
enum DialogLayoutKind : std::int16_t {
    kDlRadio = 1,
    kDlString = 2,
    kDlInteger = 3,
    kDlPrompt = 4,
    kDlMultiList = 7,
    kDlNextColumn = 8,
    kDlEnd = 9,
    kDlAccept = 11,
    kDlCancel = 12,
    kDlHalfLine = 13,
    kDlPaletteBox = 14,
    kDlSingleList = 15,
    kDlBigNumber = 16,
    kDlColorIntegerOn = 17,
    kDlColorIntegerOff = 18,
    kDlEnterOn = 19,
    kDlEnterOff = 20,
    kDlSwatchOn = 21,
    kDlSwatchOff = 22,
    kDlCheck = 111,
};

struct DialogLayoutItem {
    std::int16_t kind = kDlEnd;
    const char* text = nullptr;
    std::int16_t first = 0;
    std::int16_t second = 0;
};

/// Kind tags of the controls a layout makes; only the bindable ones take an item.
enum DialogControlTag : std::uint16_t {
    kTagRadio = 0x1,
    kTagCheck = 0x2,
    kTagList = 0x4,
    kTagString = 0x8,
    kTagInteger = 0x10,
    kTagAccept = 0x40,
    kTagCancel = 0x80,
    kTagBigNumber = 0x100,
};
constexpr bool IsBindableTag(std::uint16_t tag) { return tag & (kTagRadio | kTagCheck | kTagList | kTagString | kTagInteger | kTagBigNumber); }

/// Codes the accept and cancel controls post to their dialog.
constexpr int kDialogCancelCode = 10010;
constexpr int kDialogAcceptCode = 10011;

/// The description of a layout id, ended by kind 9; null for ids without one (13, 17, 20, 22-24, 36,
/// the unused 1, 3, 10, 11, and ids outside 1..41). 14 and 26 share one.
const DialogLayoutItem* GetDialogLayout(int layoutId);
/// Every layout id that has a description.
const std::vector<int>& DescribedDialogLayouts();
/// A description written in the layout notation (columns split by '|', '^k' half-line gaps, 'N*'
/// repeats): for tests and callers with a layout of their own. The text stays owned by the table.
const DialogLayoutItem* ParseDialogLayout(const std::string& notation);
/// The dialogs whose letters go to their text field (F12 still pauses); menu keys work in the others.
bool IsTextEntryLayout(int layoutId);
/// The help resource of a layout id.
std::uint32_t DialogHelpResource(int layoutId);

/// A radio button whose numeric id is its group: selecting it clears the other selected radios of its
/// group in the same window.
class Quillo_Radio_Button : public UIW_BUTTON {
public:
    Quillo_Radio_Button(UI_CALLBACK callback, const char* text, int left, int top, int width, int group, int value);
    int HandleEvent(UI_EVENT& event) override;
    /// Selected, the others of its group cleared.
    void Select();
    /// Draws the button again as it now is (when it is on the screen).
    void Redraw();
    int group;
};

class Dialog_Window : public UIW_WINDOW {
public:
    static constexpr std::uint16_t kId = 5;
    static constexpr std::uint16_t kCancelled = 0x80, kAccepted = 0x40;
    struct Control {
        std::uint16_t tag;
        UI_WINDOW_OBJECT* object;
    };

    Dialog_Window(int layoutId, int left, int top, const std::string& title);
    ~Dialog_Window() override;
    int HandleEvent(UI_EVENT& event) override;

    /// Binds the items to the controls in creation order; the window owns the spec from then on.
    void BindSpec(std::unique_ptr<DialogSpec> spec);
    DialogSpec* Spec() const { return m_spec.get(); }
    /// Copies the controls' values into the items (what closing accepted does before the callback).
    /// Stops at the last item when there are fewer items than bindable controls.
    void ReadBack();
    const std::vector<Control>& Controls() const { return m_controls; }
    /// Bindable controls in creation order, by tag.
    std::vector<std::uint16_t> BindableTags() const;
    int LayoutId() const { return m_layout; }
    void AddControl(std::uint16_t tag, UI_WINDOW_OBJECT* object);

    std::uint16_t state = kCancelled;

private:
    int Handle(UI_EVENT& event);
    int m_layout;
    std::unique_ptr<DialogSpec> m_spec;
    bool m_immediate = false;
    std::vector<Control> m_controls;
};

/// Lays the description's controls out in the window from y (columns left to right, each top to bottom)
/// and sizes the window round them.
void LayOutDialog(Dialog_Window& window, const DialogLayoutItem* layout, int y);
/// The window with its border, title and controls, not yet bound nor on the screen.
Dialog_Window* CreateDialogWindow(int layoutId, int left, int top, const std::string& title);

/// User functions of the controls: on the select code they post the accept or cancel code at the head of
/// the queue. In immediate mode a list entry runs the accept callback at once, the dialog staying open.
int PostDialogAccept(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);
int PostDialogCancel(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);
int RunAcceptCallbackNow(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);
/// A list row's user function: a click picks the row (the others are let go), a double click or Enter
/// picks it and accepts.
int PickDialogRow(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);

/// Puts the spec in a dialog window on the screen (centred, or at left/top) when the interface runs and
/// its layout has a description; false leaves the spec with the caller.
bool ShowDialogWindow(std::unique_ptr<DialogSpec>& spec, int left, int top, bool centre);
/// The spec of the front-most dialog window, or null.
DialogSpec* FrontDialogWindowSpec();
/// Closes the front-most dialog window accepted or cancelled at once; false when none is open.
bool CloseFrontDialogWindow(bool accept);

/// The open dialog: the front dialog window's spec, else the one shown without a window; null when none.
DialogSpec* OpenDialog();
/// OK: the callback sees the edited items (a window's controls read back first); the dialog closes.
/// False when none is open.
bool ConfirmOpenDialog();
bool CancelOpenDialog();
