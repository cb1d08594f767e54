#pragma once
// A one-line field showing one row of a drop-down list, with the button that drops it.
#include <string>

#include "uikit/UIButton.h"
#include "uikit/UIString.h"
#include "uikit/UIVtList.h"

class UIW_COMBO_STRING : public UIW_STRING {
public:
    UIW_COMBO_STRING();
    int HandleEvent(UI_EVENT& event) override;
};

class UIW_COMBO_BUTTON : public UIW_BUTTON {
public:
    UIW_COMBO_BUTTON();
    ~UIW_COMBO_BUTTON() override;
    int HandleEvent(UI_EVENT& event) override;
};

/// Combo window flag: the list's current object is shown in the field's place.
constexpr std::uint16_t kComboShowObject = 0x0004;

class UIW_COMBO_BOX : public UIW_WINDOW {
public:
    UIW_COMBO_BOX(int left, int top, int width, int height);
    ~UIW_COMBO_BOX() override;

    void* Request(int code, void* data, int kind) override;
    int HandleEvent(UI_EVENT& event) override;
    /// Rows go to the drop-down list.
    void Add(UI_WINDOW_OBJECT* row) { list.AddObject(row); }
    bool Editable() const { return !(objectFlags & WOF_VIEW_ONLY) && !(windowFlags & kComboShowObject); }
    const char* Text();

    UIW_VT_LIST list;
    UIW_COMBO_STRING* string = nullptr;
    UIW_COMBO_BUTTON* button = nullptr;

private:
    void Drop();
    void AfterSetUp(int kind);
    void ShowRow(UI_WINDOW_OBJECT* row);
    std::string m_text;
    bool m_holdText = false;
};
