#pragma once
// The prompt, integer field and palette box of the colour dialogs and legends. A swatch prompt fills its
// box with one map colour table entry (and writes its caption in another); a colour integer shows the
// colour its number names beside it; the palette box shows the whole display palette.
#include "uikit/UIDataField.h"
#include "uikit/UIString.h"

class ColorPrompt : public UIW_PROMPT {
public:
    using UIW_PROMPT::UIW_PROMPT;
    /// A swatch: caption in map colour `textSlot`, box filled with map colour `backgroundSlot`.
    ColorPrompt(int left, int top, int width, const char* text, int textSlot, int backgroundSlot);
    int Draw(const UI_EVENT& event, int code) override;
    int textSlot = -1, backgroundSlot = -1;
};

/// A colour number field (0..255 unless given another range).
class ColorInteger : public UIW_INTEGER {
public:
    ColorInteger(int left, int top, int width, int* value, const char* range = "0..255", std::uint16_t objectFlags = WOF_BORDER | WOF_AUTO_CLEAR)
        : UIW_INTEGER(left, top, width, value, range, objectFlags)
    {
    }
};

/// The 256 display colours in a 16 x 16 grid.
/// The 256 palette colours: a header of the digits 0 to 9, then rows of ten 8-pixel cells a text line
/// high, each row labelled with its tens at its left; labels in colour 15.
class PaletteBox : public UI_WINDOW_OBJECT {
public:
    static constexpr int kCell = 8, kWidth = 116, kHeight = 398, kRows = 26, kLabelWidth = 2 * kCell + 4;
    PaletteBox(int left, int top);
    int Draw(const UI_EVENT& event, int code) override;
    int HandleEvent(UI_EVENT& event) override;
};
