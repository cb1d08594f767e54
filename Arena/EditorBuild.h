#pragma once
// The one start-up choice of the editor programs: it sets every place where the editors' files and rules
// differ from the game's at once (the save form, the fuel storages' scenario form, the scenario header's
// signature rule, the threat zones' editing rules, worlds that stand still until their clock is started),
// so no build can take one without the others.

/// True: the editors' forms and rules; false: the game's (the start value).
void SelectEditorBuild(bool editor);
bool EditorBuildSelected();

/// Selects the editor build for the scope (the test and sample writers save as the editors do), then
/// puts back what was selected.
class EditorBuildScope {
public:
    EditorBuildScope() : m_previous(EditorBuildSelected()) { SelectEditorBuild(true); }
    ~EditorBuildScope() { SelectEditorBuild(m_previous); }
    EditorBuildScope(const EditorBuildScope&) = delete;
    EditorBuildScope& operator=(const EditorBuildScope&) = delete;

private:
    bool m_previous;
};
