#pragma once
// The hypertext compiler: a help book's @-marked source into the entries of a .RES file the book
// window pages through. A header is "@name@attachment@keyword@...@@" (attachment and keywords may be
// empty); the text up to the next header is the topic's. There is no escape for a literal '@'.
// Topics are numbered from 9 ("Table of Contents" is 7, "Index" 8); every id the file carries is
// (file id << 16) + topic number.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace rescomp {

/// Reads an attachment named in a header; false when it cannot be read.
using AttachmentReader = std::function<bool(const std::string& name, std::string& bytes)>;

/// The entries of the compiled book; false with the fault ("<where>:<line>: <what>") on a malformed
/// header or an unreadable attachment.
bool CompileHypertext(const std::string& where, const std::string& source, std::uint16_t fileId,
                      const AttachmentReader& attachments, std::vector<std::string>& entries, std::string& fault);

}  // namespace rescomp
