#pragma once
// The scenario's texts: its name and description (window id 6), the current side's orders (id 16),
// or, in the editors, the name and description entered before the scenario is saved (mode 1).
#include <string>

#include "uikit/UIWindow.h"

class UIW_STRING;
class UIW_TEXT;

class ScenarioText_Window : public UIW_WINDOW {
public:
    enum Mode : int { kEdit = 1, kDescription = 2, kOrders = 4 };
    static constexpr int kDescriptionId = 6, kOrdersId = 16, kWidth = 450, kHeight = 300;
    static constexpr int kTextBytes = 8096, kNameBytes = 36;
    static constexpr int kContinueCode = 10004;

    ScenarioText_Window(const std::string& text, int mode);
    int HandleEvent(UI_EVENT& event) override;

    int Mode() const { return m_mode; }
    std::string Title() const { return m_title; }
    std::string Text() const;
    /// Mode 1: the entered name ("Untitled" when empty) and description go to the scenario header, and
    /// the scenario is saved under the caller's file name when there is one; then the window closes.
    void Continue();
    void Cancel();
    void SetEnteredName(const std::string& name);
    void SetEnteredText(const std::string& text);

private:
    void QueueClose();
    int m_mode;
    std::string m_callerText, m_title;
    UIW_TEXT* m_text = nullptr;
    UIW_STRING* m_name = nullptr;
    bool m_closing = false;
};

/// Opens the window of that mode, or brings the open one (same id) to the front; null without a
/// window manager.
ScenarioText_Window* OpenScenarioText(int mode, const std::string& text = {});
