#pragma once
// What both kinds of track number share. Rules gives the largest value, the kind's name for messages and
// the five-character text (Decode accepts exactly the kind's texts; Encode gives the one text of a value).
// The value is the number itself; 0 means none.
#include "tadilj/TrackStream.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace TADIL_J {

inline constexpr std::size_t kTrackTextLength = 5;

namespace detail {
/// "TADIL J <kind> track number <value> above the largest, <max>".
std::string OutOfRange(const char* kind, std::uint32_t value, std::uint32_t max);
/// The value of octal digits; none when any character is not '0'-'7'.
std::optional<std::uint32_t> OctalValue(std::string_view digits);
/// The low octal digits of value into the whole of digits, leading zeros included.
void PutOctal(std::uint32_t value, std::string::iterator first, std::string::iterator last);
}  // namespace detail

template <class Rules>
class TrackID {
public:
    static constexpr std::uint32_t kMax = Rules::kMax;

    TrackID() = default;
    /// A value above the kind's largest gives none.
    explicit TrackID(unsigned value) { Set(value); }

    /// The number; 0 when none.
    unsigned Get() const { return m_value; }

    /// False, and the number unchanged, for a value above the kind's largest.
    bool Set(unsigned value)
    {
        if (value > kMax) return false;
        m_value = value;
        return true;
    }
    /// False, and the number unchanged, for a text ValidateDigits refuses.
    bool Set(std::string_view text)
    {
        const std::optional<std::uint32_t> value = Rules::Decode(text);
        if (!value) return false;
        m_value = *value;
        return true;
    }
    /// A character field: the text ends at its first zero or at the field's end, whichever comes first.
    template <std::size_t N>
    bool Set(const char (&field)[N]) { return Set(FieldText(field)); }

    /// The five-character text ("00000" for none).
    std::string Text() const { return Rules::Encode(m_value); }

    /// True exactly for the texts of this kind, "00000" included.
    static bool ValidateDigits(std::string_view text) { return Rules::Decode(text).has_value(); }
    template <std::size_t N>
    static bool ValidateDigits(const char (&field)[N]) { return ValidateDigits(FieldText(field)); }

    bool operator==(const TrackID&) const = default;

    /// Stream form: the value as u32.
    template <TrackWriter W>
    void Write(W& w) const { w.u32(m_value); }

    /// A value above the kind's largest fails the reader; on any failure the number stays as it was.
    template <TrackReader R>
    bool Read(R& r)
    {
        const std::uint32_t value = r.u32();
        if (!r.ok()) return false;
        if (value > kMax) {
            r.Fail(detail::OutOfRange(Rules::kName, value, kMax));
            return false;
        }
        m_value = value;
        return true;
    }

private:
    template <std::size_t N>
    static std::string_view FieldText(const char (&field)[N]) { return {field, ::strnlen(field, N)}; }

    std::uint32_t m_value = 0;
};

}  // namespace TADIL_J
