#pragma once
// "Sonar Conditions": ocean, season and convergence-zone band of the scenario, written into the world's
// sonar data on OK. One dialog at a time; both buttons close it from the main loop.
#include "uikit/UIWindow.h"

class UIW_BUTTON;
class UIW_COMBO_BOX;

class SonarConditionsDialog : public UIW_WINDOW {
public:
    static constexpr int kColumns = 30, kRows = 9;

    SonarConditionsDialog();
    ~SonarConditionsDialog() override;

    UIW_COMBO_BOX* OceanList() const { return m_ocean; }
    UIW_COMBO_BOX* SeasonList() const { return m_season; }
    UIW_COMBO_BOX* BandList() const { return m_band; }
    UIW_BUTTON* OkButton() const { return m_ok; }
    UIW_BUTTON* CancelButton() const { return m_cancel; }
    /// True once a button posted the dialog's shutdown.
    bool Closing() const { return m_closing; }
    /// The selected entry's index of a list; -1 without one.
    static int Selected(UIW_COMBO_BOX* list);
    /// Makes entry `index` the list's selected one.
    static void Select(UIW_COMBO_BOX* list, int index);

    static int OnOK(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);
    static int OnCancel(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);

private:
    /// Posts the shutdown once; false when it was posted already (a second press is ignored).
    bool PostShutdown();
    UIW_COMBO_BOX* m_ocean = nullptr;
    UIW_COMBO_BOX* m_season = nullptr;
    UIW_COMBO_BOX* m_band = nullptr;
    UIW_BUTTON* m_ok = nullptr;
    UIW_BUTTON* m_cancel = nullptr;
    bool m_closing = false;
};

/// Command 1077: a new dialog on the window manager (one left open before is closed first); null
/// without a window manager.
SonarConditionsDialog* OpenSonarConditionsDialog();
SonarConditionsDialog* ActiveSonarConditionsDialog();
