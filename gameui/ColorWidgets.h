#pragma once
// The prompt and integer field of the colour dialogs.
#include "uikit/UIDataField.h"
#include "uikit/UIString.h"

class ColorPrompt : public UIW_PROMPT {
public:
    using UIW_PROMPT::UIW_PROMPT;
};

/// A colour number field (0..255 unless given another range).
class ColorInteger : public UIW_INTEGER {
public:
    ColorInteger(int left, int top, int width, int* value, const char* range = "0..255", std::uint16_t objectFlags = WOF_BORDER | WOF_AUTO_CLEAR)
        : UIW_INTEGER(left, top, width, value, range, objectFlags)
    {
    }
};
