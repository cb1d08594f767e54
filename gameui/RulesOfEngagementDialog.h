#pragma once
// "Rules of Engagement": whether missions defend themselves automatically with weapons free and with
// weapons tight. Opened from the view menu on the player's side's rule set; "Save" makes the two boxes
// the side's new rule set. Both buttons close the dialog from the main loop.
#include "uikit/UIWindow.h"

class UIW_BUTTON;

class RulesOfEngagementDialog : public UIW_WINDOW {
public:
    static constexpr int kColumns = 80, kRows = 8;
    static constexpr int kSave = 10001, kCancel = 10000;
    static constexpr const char* kFreeProperty = "MissionAutoDefenseWeaponsFree";
    static constexpr const char* kTightProperty = "MissionAutoDefenseWeaponsTight";

    RulesOfEngagementDialog();
    ~RulesOfEngagementDialog() override;

    UIW_BUTTON* FreeBox() const { return m_free; }
    UIW_BUTTON* TightBox() const { return m_tight; }
    /// The two boxes become the current side's rule set.
    void Save();

private:
    static int ButtonPressed(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);
    UIW_BUTTON* m_free = nullptr;
    UIW_BUTTON* m_tight = nullptr;
};

/// Opens the dialog (one at a time) on the window manager; null without one.
RulesOfEngagementDialog* OpenRulesOfEngagementDialog();
RulesOfEngagementDialog* ActiveRulesOfEngagementDialog();
