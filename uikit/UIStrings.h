#pragma once
// The kit's small text helpers, null-safe, used by every widget.
#include <cstddef>

char* ui_strdup(const char* text);  ///< null gives null; free with delete[]
int ui_strlen(const char* text);    ///< 0 for null
int ui_stricmp(const char* a, const char* b);
int ui_strnicmp(const char* a, const char* b, std::size_t n);
char* ui_strupr(char* text);
char* ui_strlwr(char* text);
/// Characters 128..254 print; the rest as the C library says.
bool ui_isprint(int character);
