#pragma once
// The scenario header's notes: every message the header posts while it is read (the old-version
// message, the signature match), each ended by kHeaderNoteEnd, so the reader's callers post them as the
// separate messages they are.
#include <string>
#include <vector>

constexpr char kHeaderNoteEnd = '\f';

/// Appends one message to the notes.
void AddHeaderNote(std::string& notes, const std::string& message);
/// The messages of the notes, in order.
std::vector<std::string> HeaderNoteMessages(const std::string& notes);
/// Posts each message of the notes to the message log.
void PostHeaderNotes(const std::string& notes);
