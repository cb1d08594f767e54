#pragma once
// Typed one-line fields: the text is made from a value and parsed back when the field is confirmed or
// left, checked against an optional range list ("1..10/20..30", single values allowed).
#include <cstdint>
#include <string>

#include "uikit/UIBigNum.h"
#include "uikit/UIDate.h"
#include "uikit/UIString.h"
#include "uikit/UITime.h"

/// Integer text: optional spaces and sign, then the leading digits ("12abc" is 12, "abc" 0). Returns 1
/// when the number does not fit 32 bits.
int ParseIntegerPrefix(const char* text, int& value);
/// Unsigned integer text: optional spaces and '+', then the leading digits. Returns 1 when the text
/// is negative or does not fit 32 bits.
int ParseUnsignedPrefix(const char* text, std::uint32_t& value);
/// Real text with '.' as the decimal point whatever the locale: optional spaces and sign, then the
/// longest number it starts with; anything else is 0.0.
double ParseRealPrefix(const char* text);
/// A real as "%lg" (0x20: "%le"; a precision n in bits 8-15: n significant digits), '.' always.
std::string FormatReal(double value, std::uint32_t formatFlags);

/// A text field standing for a value. Object flag 0x8 works on the caller's value; otherwise the field
/// keeps its own copy. The text always lives in the field's own buffer.
template <class Traits>
class UIW_DATA_FIELD : public UIW_STRING {
public:
    using Value = typename Traits::Value;

    UIW_DATA_FIELD(int left, int top, int width, Value* value, const char* range, std::uint16_t objectFlags, std::uint32_t fieldFlags,
                   UI_CALLBACK callback)
        : UIW_STRING(left, top, width, "", 65, 0, static_cast<std::uint16_t>(objectFlags & ~WOF_NO_ALLOCATE_DATA), callback),
          fieldFlags(fieldFlags), m_external(objectFlags & WOF_NO_ALLOCATE_DATA), m_range(range ? range : "")
    {
        UIW_DATA_FIELD::Request(0, nullptr, 0);
        SetValue(value);
    }
    ~UIW_DATA_FIELD() override
    {
        if (!m_external) delete m_value;
    }

    /// Takes the pointer (0x8 field) or copies the value; null gives the type's default.
    void SetValue(Value* value)
    {
        if (m_external && value) {
            m_value = value;
        } else if (value != m_value) {
            if (!m_value || m_external) m_value = new Value{}, m_external = false;
            *m_value = value ? *value : Traits::Default();
        }
        FormatFrom(*m_value);
    }
    const Value& GetValue() const { return *m_value; }

    void* Request(int code, void* data, int kind) override
    {
        if (kind == 0) kind = Traits::kKind;
        if (code == 0) {
            void* r = UIW_STRING::Request(0, data, 13);
            SetKinds({Traits::kKind, 13, 18});
            return r;
        }
        if ((code == 3 || code == 4 || code == 5) && Traits::kOwnFlags && kind == Traits::kKind) return FlagWordRequest(code, data, fieldFlags);
        if (code == 6) {
            if (screenId) {
                UI_EVENT init(UIEventCode::Initialize), create(UIEventCode::Create);
                HandleEvent(init);
                HandleEvent(create);
            }
            return data;
        }
        return UIW_STRING::Request(code, data, kind == Traits::kKind ? 13 : kind);
    }

    int HandleEvent(UI_EVENT& event) override
    {
        const int code = MapLogicalEvent(Traits::kKind, event);
        if ((code == 1002 || code == -13) && !m_reporting) {
            const Value old = *m_value;
            Value parsed = *m_value;
            if (Traits::Parse(Text(), fieldFlags, parsed) == 0) *m_value = parsed;
            m_reporting = true;
            const int result = UIW_STRING::HandleEvent(event);
            m_reporting = false;
            if (result == -1)
                *m_value = old;
            else
                statusFlags &= ~kFieldUnanswered;
            FormatFrom(*m_value);
            return result;
        }
        if (code == -10) FormatFrom(*m_value, false);
        return UIW_STRING::HandleEvent(event);
    }

    /// 0 valid; otherwise the type's error code, and the entry is undone.
    int Validate(int) override
    {
        Value scratch = *m_value;
        int error = Traits::Parse(Text(), fieldFlags, scratch);
        if (error == 0 && !m_range.empty() && !InRange(scratch)) error = Traits::kOutOfRange;
        FormatFrom(error == 0 ? scratch : *m_value);
        return error;
    }

    /// The value a commit takes: the stored one while the text still shows it (exactly, digits the
    /// text cannot show included), else the text's value when it parses and lies in range, else the
    /// last accepted one.
    Value AcceptedValue() const
    {
        const char* shown = Text() ? Text() : "";
        if (Traits::Format(*m_value, fieldFlags) == shown) return *m_value;
        Value parsed = *m_value;
        if (Traits::Parse(shown, fieldFlags, parsed) != 0) return *m_value;
        if (!m_range.empty() && !InRange(parsed)) return *m_value;
        return parsed;
    }

    std::uint32_t fieldFlags;

private:
    bool InRange(const Value& v) const
    {
        std::string low, high;
        for (const char* rest = m_range.c_str(); rest;) {
            rest = ParseRange(rest, low, high);
            Value lo = v, hi = v;
            if (Traits::Parse(low.c_str(), fieldFlags, lo) != 0 || Traits::Parse(high.c_str(), fieldFlags, hi) != 0) continue;
            if (!Traits::Less(v, lo) && !Traits::Less(hi, v)) return true;
        }
        return false;
    }
    void FormatFrom(const Value& v, bool show = true)
    {
        const std::string formatted = Traits::Format(v, fieldFlags);
        if (show)
            SetText(-1, formatted.c_str());
        else
            UIW_STRING::SetText(-1, formatted.c_str());
    }

    Value* m_value = nullptr;
    bool m_external;
    bool m_reporting = false;
    std::string m_range;
};

struct IntegerFieldTraits {
    static bool Less(const auto& a, const auto& b) { return a < b; }
    using Value = int;
    static constexpr int kKind = 6, kOutOfRange = 1;
    static constexpr bool kOwnFlags = false;
    static Value Default() { return 0; }
    static int Parse(const char* text, std::uint32_t, Value& v) { return ParseIntegerPrefix(text, v); }
    static std::string Format(const Value& v, std::uint32_t) { return std::to_string(v); }
};
struct UnsignedFieldTraits {
    static bool Less(const auto& a, const auto& b) { return a < b; }
    using Value = std::uint32_t;
    static constexpr int kKind = 6, kOutOfRange = 1;
    static constexpr bool kOwnFlags = false;
    static Value Default() { return 0; }
    static int Parse(const char* text, std::uint32_t, Value& v) { return ParseUnsignedPrefix(text, v); }
    static std::string Format(const Value& v, std::uint32_t) { return std::to_string(v); }
};
/// Reals: type 12 (mapped as a text field), "%lg" unless the flags say otherwise.
struct RealFieldTraits {
    static bool Less(const auto& a, const auto& b) { return a < b; }
    using Value = double;
    static constexpr int kKind = 12, kOutOfRange = 1;
    static constexpr bool kOwnFlags = false;
    static Value Default() { return 0.0; }
    static int Parse(const char* text, std::uint32_t, Value& v)
    {
        v = ParseRealPrefix(text);
        return 0;
    }
    static std::string Format(const Value& v, std::uint32_t flags) { return FormatReal(v, flags); }
};
struct BigNumFieldTraits {
    static bool Less(const auto& a, const auto& b) { return a < b; }
    using Value = UI_BIGNUM;
    static constexpr int kKind = 24, kOutOfRange = 1;
    static constexpr bool kOwnFlags = true;
    static Value Default() { return {}; }
    static int Parse(const char* text, std::uint32_t, Value& v) { return v.Import(text) == 0 ? 0 : 1; }
    static std::string Format(const Value& v, std::uint32_t flags)
    {
        std::string s;
        v.Export(s, flags);
        return s;
    }
};
struct DateFieldTraits {
    static bool Less(const auto& a, const auto& b) { return a.Value() < b.Value(); }
    using Value = UI_DATE;
    static constexpr int kKind = 3, kOutOfRange = 5;
    static constexpr bool kOwnFlags = true;
    static Value Default() { return {}; }
    static int Parse(const char* text, std::uint32_t flags, Value& v) { return v.Parse(flags, text) == 0 ? 0 : 1; }
    static std::string Format(const Value& v, std::uint32_t flags)
    {
        std::string s;
        v.Format(flags, s);
        return s;
    }
};
struct TimeFieldTraits {
    static bool Less(const auto& a, const auto& b) { return a.Value() < b.Value(); }
    using Value = UI_TIME;
    static constexpr int kKind = 16, kOutOfRange = 2;
    static constexpr bool kOwnFlags = true;
    static Value Default()
    {
        UI_TIME now;
        now.SetToNow();
        return now;
    }
    static int Parse(const char* text, std::uint32_t flags, Value& v) { return v.Parse(text, flags) == 0 ? 0 : 1; }
    static std::string Format(const Value& v, std::uint32_t flags)
    {
        std::string s;
        v.Format(s, flags);
        return s;
    }
};

class UIW_INTEGER : public UIW_DATA_FIELD<IntegerFieldTraits> {
public:
    UIW_INTEGER(int left, int top, int width, int* value, const char* range = nullptr, std::uint16_t objectFlags = WOF_BORDER | WOF_AUTO_CLEAR,
                UI_CALLBACK callback = nullptr)
        : UIW_DATA_FIELD(left, top, width, value, range, objectFlags, 0, callback)
    {
    }
};
class UIW_BIGNUM : public UIW_DATA_FIELD<BigNumFieldTraits> {
public:
    UIW_BIGNUM(int left, int top, int width, UI_BIGNUM* value, const char* range = nullptr)
        : UIW_DATA_FIELD(left, top, width, value, range, 0x804, 0, nullptr)
    {
    }
};
class UIW_DATE : public UIW_DATA_FIELD<DateFieldTraits> {
public:
    UIW_DATE(int left, UI_DATE* date) : UIW_DATA_FIELD(left, 1, 20, date, nullptr, WOF_NON_SELECTABLE, 8, nullptr) {}
};
class UIW_TIME : public UIW_DATA_FIELD<TimeFieldTraits> {
public:
    UIW_TIME(int left, UI_TIME* time) : UIW_DATA_FIELD(left, 0, 10, time, nullptr, WOF_NON_SELECTABLE, 0xE1, nullptr) {}
};

/// A 32-bit unsigned value in an integer field (the editors' big numbers, shown unsigned).
class UIW_UNSIGNED : public UIW_DATA_FIELD<UnsignedFieldTraits> {
public:
    UIW_UNSIGNED(int left, int top, int width, std::uint32_t* value, const char* range = nullptr, std::uint16_t objectFlags = 0x804)
        : UIW_DATA_FIELD(left, top, width, value, range, objectFlags, 0, nullptr)
    {
    }
};
/// The editors' real-number field: 8 cells, a value refused outside every range pair shows the last
/// accepted one again.
class UIW_REAL : public UIW_DATA_FIELD<RealFieldTraits> {
public:
    UIW_REAL(int left, int top, double* value, const char* range = nullptr, std::uint16_t objectFlags = 0x804, int width = 8)
        : UIW_DATA_FIELD(left, top, width, value, range, objectFlags, 0, nullptr)
    {
    }
};
