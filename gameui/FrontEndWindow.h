#pragma once
// The start screen, "Scenario Selection": the battle sets of the scenario folder, the chosen set's
// scenarios with their descriptions, and the ways on from there (start, load a file, replay, exit).
#include <string>

#include "uikit/UIWindow.h"

class FileButton;
class UIW_BUTTON;
class UIW_TEXT;
class UIW_VT_LIST;

class FrontEndWindow : public UIW_WINDOW {
public:
    static constexpr int kColumns = 66, kLines = 20;
    static constexpr int kDescriptionBytes = 8096;
    enum Button : int { kLoadFile = 0, kOk = 1, kReplay = 2, kExit = 3 };
    /// Private codes: Esc's (ignored) and the about window's (put back at the queue's tail).
    static constexpr int kSwallowed = 10004, kAboutCode = 10008;

    FrontEndWindow();
    ~FrontEndWindow() override;
    int HandleEvent(UI_EVENT& event) override;

    /// A battle-set entry chosen: reads its file unless it is the one shown.
    void ChooseBattleSet(FileButton* entry);
    /// A scenario entry chosen: its header's description, or the not-found text; `start` then starts it.
    void ChooseScenario(FileButton* entry, bool start);
    /// Posts the scheme flag, the scenario and the close, when a scenario of the shown set is chosen.
    bool Start();
    void Press(int button);

    const std::string& ScenarioPath() const { return m_scenarioPath; }
    const std::string& BattleSetPath() const { return m_battleSetPath; }
    std::string Description() const;
    UIW_VT_LIST* BattleSets() const { return m_battleSets; }
    UIW_VT_LIST* Scenarios() const { return m_scenarios; }
    bool SchemeChecked() const;
    /// How many battle-set files were read (the shown one is not read again).
    int BattleSetReads() const { return m_reads; }

    static int BattleSetPressed(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);
    static int ScenarioPressed(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);
    static int ButtonPressed(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);

private:
    void ShowDescription(const std::string& text);
    void PostSchemeAndClose();

    UIW_VT_LIST *m_battleSets = nullptr, *m_scenarios = nullptr;
    UIW_TEXT* m_description = nullptr;
    UIW_BUTTON* m_scheme = nullptr;
    std::string m_scenarioPath, m_battleSetPath;
    FileButton *m_chosenBattleSet = nullptr, *m_chosenScenario = nullptr;
    int m_reads = 0;
};

/// The open start screen, or null.
FrontEndWindow* CurrentFrontEnd();
