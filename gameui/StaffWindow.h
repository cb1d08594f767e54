#pragma once
// The staff alert pop-up (window id 21): the alert text, "C~ontinue" (or "~Yes"/"~No" with a callback)
// and "Keep 1-1". While one is open the game runs in real time; "Keep 1-1" keeps it so after closing.
// Each new alert opens 15 pixels right of and 10 below the last.
#include <cstdint>
#include <string>

#include "uikit/UIWindow.h"

class UIW_BUTTON;
class UIW_TEXT;

class Staff_Window : public UIW_WINDOW {
public:
    static constexpr std::uint16_t kId = 21;
    static constexpr int kWidth = 300, kHeight = 230, kMaxText = 8096;
    using Callback = void (*)(std::int32_t userValue, bool answer);

    Staff_Window(const std::string& text, std::int32_t userValue, Callback callback);
    ~Staff_Window() override;
    int HandleEvent(UI_EVENT& event) override;

    const char* Text() const;
    UIW_BUTTON* KeepButton() const { return m_keep; }
    std::uint16_t answer = 0;

private:
    int Handle(UI_EVENT& event);
    static int ButtonPressed(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);
    UIW_TEXT* m_text = nullptr;
    UIW_BUTTON* m_keep = nullptr;
    UIW_BUTTON* m_affirmative = nullptr;  ///< "C~ontinue", or "~Yes" with a callback
    std::int32_t m_userValue;
    Callback m_callback;
};

/// Where the next alert opens (100, 100 at start) and whether "Keep 1-1" was left ticked.
struct StaffWindowPlacement {
    int left = 100, top = 100;
    bool keepRealTime = false;
};
StaffWindowPlacement& StaffPlacement();
/// Under the global UI lock: a staff window with the text, added to the window manager (null without one).
Staff_Window* ShowStaffWindow(const std::string& text, std::int32_t userValue = 0, Staff_Window::Callback callback = nullptr);
