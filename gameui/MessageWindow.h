#pragma once
// The message log's entry point and the system error box. Until the message window exists a posted
// line goes to the game-message listener; an error box writes to stderr and the debug log (the
// program never waits for a person in automatic runs, and there is no box to click yet).
#include <string>

/// Writes the text to the after-action log when the AALog option is on, then posts it to the
/// message window. True when a message window took it.
bool PostToMessageWindow(const std::string& text);
/// Caption and text to stderr and the debug log.
void ShowErrorBox(const std::string& caption, const std::string& text);
