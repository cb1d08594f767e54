/*
 * Stores a text and tells a bound change tracker when it changes. Assignments go through Set,
 * which marks before it stores. Bind starts a new baseline in m_previous, Write sends the pair and
 * moves the baseline, and Read applies one side of such a pair.
 */
#include "common/NameString.h"

#include <algorithm>
#include <cstring>

#include "common/DiagnosticHandlers.h"
#include "common/StreamHelpers.h"

NameString::NameString(const char* text)
{
    if (!text) ReportFatalError("NameString::Set: newString is NULL");
    m_value = text;
}

NameString::NameString(const std::string& text) : m_value(text) {}

NameString& NameString::operator=(const NameString& other)
{
    Set(other.m_value);
    return *this;
}

NameString& NameString::operator=(const char* text)
{
    Set(text);
    return *this;
}

NameString& NameString::operator=(const std::string& text)
{
    Set(text);
    return *this;
}

void NameString::Set(const char* text)
{
    if (!text) ReportFatalError("NameString::Set: newString is NULL");
    // The comparison must come before the store, or no change would be seen.
    if (m_tracker && m_value != text) m_tracker->MarkChanged(m_mask, m_index);
    m_value = text;
}

void NameString::Set(const std::string& text)
{
    if (m_tracker && m_value != text) m_tracker->MarkChanged(m_mask, m_index);
    m_value = text;
}

void NameString::Get(std::size_t length, char* buffer) const
{
    if (!buffer) ReportFatalError("NameString::Get: copyString is NULL");
    if (length == 0) return;
    std::memset(buffer, 0, length);
    // Stopping at length - 1 leaves a terminating zero: length 4 turns "Alpha" into "Alp".
    std::memcpy(buffer, m_value.data(), std::min(length - 1, m_value.size()));
}

void NameString::Bind(MemberChangeTracker* tracker, TrackSet mask, std::uint32_t index)
{
    m_tracker = tracker;
    m_mask |= mask;
    m_index = index;
    m_previous = m_value;
}

bool NameString::Write(ByteWriter& w)
{
    const bool ok = WriteString(m_value, w) && WriteString(m_previous, w);
    m_previous = m_value;
    return ok;
}

// Both texts are read before either is used, so a failed read changes nothing. Applying goes
// through Set and so marks a bound tracker.
bool NameString::Read(ByteReader& r, bool forward)
{
    std::string newText, oldText;
    ReadStringUncut(newText, r);
    ReadStringUncut(oldText, r);
    if (!r.ok()) return false;
    Set(forward ? newText : oldText);
    return true;
}
