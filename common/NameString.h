#pragma once
// Change-tracked text member of persistent records (names of units, sides, reference points, ...).
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/MemberChangeTracker.h"

class NameString {
public:
    using TrackSet = MemberChangeTracker::TrackSet;

    NameString() = default;
    NameString(const char* text);         // NOLINT: stands for the text
    NameString(const std::string& text);  // NOLINT
    /// A copy holds the text only, untracked.
    NameString(const NameString& other) : m_value(other.m_value), m_previous(other.m_value) {}
    NameString& operator=(const NameString& other);
    NameString& operator=(const char* text);
    NameString& operator=(const std::string& text);

    /// A null text is a fatal error; marks only when the text really changes.
    void Set(const char* text);
    void Set(const std::string& text);
    /// Stores without marking (full-record reads).
    void SetRaw(std::string text) { m_value = std::move(text); }
    /// Zero-fills length bytes of buffer, then copies at most length - 1 characters.
    void Get(std::size_t length, char* buffer) const;
    const std::string& Get() const { return m_value; }
    const std::string& Previous() const { return m_previous; }
    const char* c_str() const { return m_value.c_str(); }
    bool operator==(const std::string& text) const { return m_value == text; }

    void Bind(MemberChangeTracker* tracker, TrackSet mask, std::uint32_t index);

    /// The change pair: value, previous (each as a stream text); previous := value.
    bool Write(ByteWriter& w);
    /// Reads a change pair; forward applies the new text, backward the old; previous stays.
    bool Read(ByteReader& r, bool forward);

private:
    std::string m_value;
    MemberChangeTracker* m_tracker = nullptr;  // borrowed; null = untracked
    TrackSet m_mask = 0;
    std::uint32_t m_index = 0;
    std::string m_previous;
};
