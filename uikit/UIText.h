#pragma once
// The multi-line text: one buffer with '\r'/'\n' breaks, word-wrapped into line fields that borrow the
// buffer, edited as a whole by an embedded field that is never shown.
#include <vector>

#include "uikit/UIString.h"
#include "uikit/UIWindow.h"

class UIW_TEXT : public UIW_WINDOW {
public:
    /// A wrapped line: start offset and characters, its break excluded.
    struct Line {
        int start, length;
    };

    UIW_TEXT(int left, int top, int width, int height, const char* text, int maxLength = -1, std::uint16_t objectFlags = WOF_BORDER);
    ~UIW_TEXT() override;

    void* Request(int code, void* data, int kind) override;
    int HandleEvent(UI_EVENT& event) override;

    void SetText(int newMaxLength, const char* text);
    const char* Text() const { return text ? text : ""; }
    int Cursor() const { return editor.cursor; }
    /// Length of the wrapped line starting at pos; pos moves to the next line's start.
    int NextLine(int wrap, int& pos) const;
    /// Lays the whole buffer out again and refreshes the line fields (redrawing what changed).
    void UpdateLines(bool redraw, bool relayout);
    const std::vector<Line>& Layout() const { return m_layout; }
    int TopLine() const { return m_topLine; }
    int CurrentLine() const;
    int VisibleLines() const { return static_cast<int>(m_lines.size()); }
    UIW_STRING* LineField(int visibleIndex) const { return m_lines[visibleIndex]; }

    int insertMode = 1;
    int maxLength = 0;
    char* text = nullptr;
    UIW_STRING editor;
    int wrapWidth = 4085;
    int lineHeight = 1;
    UI_REGION client{};

private:
    bool OwnsText() const { return !(objectFlags & WOF_NO_ALLOCATE_DATA); }
    bool ViewOnly() const { return objectFlags & WOF_VIEW_ONLY; }
    int Length() const { return editor.length; }
    void Relayout();
    void CreateLines();
    void MoveVertically(int lines);
    int MoveHorizontally(int code);
    int DeleteKeys(UI_EVENT& event, int code);
    int InsertBreak();
    void RemoveDoneMark();
    void ScrollToCursor();
    void SendScrollInformation();
    void Insert(int at, const char* chars, int n);

    std::vector<Line> m_layout;
    std::vector<UIW_STRING*> m_lines;
    int m_topLine = 0;
};
