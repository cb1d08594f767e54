#pragma once
// The interceptor choice (id 20): the player's airborne aircraft that can be sent against the selected
// contact, any number of them marked; Ok makes the intercept of the marked ones, Cancel drops the list.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gameui/ListWidgets.h"
#include "uikit/UIWindow.h"

struct DialogSpec;
class DataButton;
class UIW_TEXT;
class UIW_VT_LIST;

class InterceptACWindow : public ListPickWindow {
public:
    static constexpr int kId = 20, kWidth = 590, kHeight = 350;
    enum Code : int { kCandidate = 2, kOk = 11, kCancel = 12 };
    /// Takes the candidate list built by BuildInterceptDialog; the first candidate starts marked.
    explicit InterceptACWindow(std::unique_ptr<DialogSpec> spec);
    ~InterceptACWindow() override;

    /// A click on a candidate: its mark turns over and its status shows below.
    void Toggle(std::size_t index);
    bool Marked(std::size_t index) const;
    std::size_t Candidates() const { return m_buttons.size(); }
    std::string InformationText() const { return m_infoText; }
    /// Ok: the marks go into the list, which InterceptDialogDone takes over; the window closes.
    void Ok();
    /// Cancel: the list is freed; the window closes.
    void Cancel() override;

private:
    static int ButtonPressed(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);
    void ShowInformation(std::uint16_t unitId);

    std::unique_ptr<DialogSpec> m_spec;
    UIW_VT_LIST* m_list = nullptr;
    UIW_TEXT* m_info = nullptr;
    std::string m_infoText;
    std::vector<DataButton*> m_buttons;
};

/// Opens the window over the built list (nothing for none).
void OpenInterceptWindow(std::unique_ptr<DialogSpec> spec);
