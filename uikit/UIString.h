#pragma once
// The one-line text field (the editing engine of the multi-line text, the combo box and the data
// fields), the static label before a field, and the range-list parser of the data fields.
#include <cstdint>
#include <string>

#include "uikit/UIWindowObject.h"

// String flags.
enum : std::uint16_t {
    STF_UNDERSCORE = 0x0001,
    STF_LOWER_CASE = 0x0002,
    STF_UPPER_CASE = 0x0004,
    STF_PASSWORD = 0x0008,
    STF_BORROWED = 0x8000,
};
/// Status bits of fields.
constexpr std::uint16_t kFieldChanged = 0x0004, kFieldUnanswered = 0x0010, kFieldMarkDone = 0x8000;

/// The paste buffer every string and text shares.
std::string& KitPasteBuffer();

class UIW_STRING : public UI_WINDOW_OBJECT {
public:
    UIW_STRING(int left, int top, int width, const char* text, int maxLength = -1, std::uint16_t stringFlags = 0,
               std::uint16_t objectFlags = WOF_BORDER | WOF_AUTO_CLEAR, UI_CALLBACK callback = nullptr);
    ~UIW_STRING() override;

    void* Request(int code, void* data, int kind) override;
    int HandleEvent(UI_EVENT& event) override;
    int Draw(const UI_EVENT& event, int code) override;

    void SetText(int newMaxLength, const char* text);
    const char* Text() const { return text ? text : ""; }
    bool HasMark() const { return markBegin >= 0; }
    /// One logical code: the editing switch and the common tail (the multi-line text drives its editor so).
    int Edit(UI_EVENT& event, int code);
    /// Character index under screen column x.
    int IndexAt(int x);
    void ClearMark() { markBegin = markEnd = -1; }

    std::uint16_t stringFlags = 0;
    int insertMode = 1;
    int maxLength = 0;
    char* text = nullptr;
    int length = 0;
    int leftmost = 0;
    int textExtent = 0;
    UI_REGION active{};
    int cursor = 0;
    int markBegin = -1, markEnd = -1;
    int scrollStep = 5;

protected:
    int CursorUpdate(int newCursor, int shift, bool show);
    void RedrawText(int deleted, int inserted, int shift);
    bool Shown() const { return screenId != 0; }
    bool OwnsText() const { return !(objectFlags & WOF_NO_ALLOCATE_DATA); }
    int FilterCharacter(int c) const;
    void RemoveRange(int begin, int end);

private:
    int TypeKeys(UI_EVENT& event);
    int DeleteKeys(UI_EVENT& event, int code);
    void DrawActive(int code);
};

class UIW_PROMPT : public UI_WINDOW_OBJECT {
public:
    UIW_PROMPT(int left, int top, const char* text, std::uint16_t objectFlags = 0);
    UIW_PROMPT(int left, int top, int width, const char* text, std::uint16_t objectFlags = WOF_JUSTIFY_RIGHT);
    ~UIW_PROMPT() override;

    void* Request(int code, void* data, int kind) override;
    int HandleEvent(UI_EVENT& event) override;
    int Draw(const UI_EVENT& event, int code) override;
    void SetText(const char* text);
    const char* Text() const { return text ? text : ""; }

    char* text = nullptr;
};

/// Splits the first entry off a range list ("1..10/20"): minimum and maximum of it; the rest after its
/// '/', or null at the end. A single '.' belongs to the value.
const char* ParseRange(const char* range, std::string& minimum, std::string& maximum);
