#pragma once
// The one-line hint the status area shows: windows fill it with a resource text when they become current.
#include <cstddef>

constexpr std::size_t kHintTextLength = 80;
/// 80 characters and a terminator.
char* HintText();
/// Copies at most 80 characters of text (null empties it).
void SetHintText(const char* text);
