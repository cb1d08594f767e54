/*
 * Holds one static hint buffer that readers and SetHintText share.
 */
#include "gameui/HintText.h"

#include <cstring>

char* HintText()
{
    static char buffer[kHintTextLength + 1] = {};
    return buffer;
}

void SetHintText(const char* text)
{
    char* hint = HintText();
    std::strncpy(hint, text ? text : "", kHintTextLength);
    // strncpy writes no terminator when the text fills all 80 characters.
    hint[kHintTextLength] = 0;
}
