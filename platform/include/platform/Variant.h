#pragma once
// A typed value as the ADO layer hands field values around. Text is held as UTF-8 (the code page the
// programs use on this platform).
#include <cstdint>
#include <string>

#include "platform/ComTypes.h"

namespace plat {

using VARTYPE = std::uint16_t;
constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_NULL = 1;
constexpr VARTYPE VT_I2 = 2;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_R4 = 4;
constexpr VARTYPE VT_R8 = 5;
constexpr VARTYPE VT_CY = 6;
constexpr VARTYPE VT_DATE = 7;
constexpr VARTYPE VT_BSTR = 8;
constexpr VARTYPE VT_DISPATCH = 9;
constexpr VARTYPE VT_ERROR = 10;
constexpr VARTYPE VT_BOOL = 11;
constexpr VARTYPE VT_VARIANT = 12;
constexpr VARTYPE VT_UNKNOWN = 13;
constexpr VARTYPE VT_DECIMAL = 14;
constexpr VARTYPE VT_I1 = 16;
constexpr VARTYPE VT_UI1 = 17;
constexpr VARTYPE VT_UI2 = 18;
constexpr VARTYPE VT_UI4 = 19;
constexpr VARTYPE VT_I8 = 20;
constexpr VARTYPE VT_UI8 = 21;
constexpr VARTYPE VT_INT = 22;
constexpr VARTYPE VT_UINT = 23;
constexpr VARTYPE VT_FILETIME = 64;
constexpr VARTYPE VT_ARRAY = 0x2000;

/// The error code an omitted optional argument carries.
constexpr HRESULT DISP_E_PARAMNOTFOUND = MakeResult(0x80020004u);

struct Variant {
    Variant() = default;
    explicit Variant(VARTYPE type) : vt(type) {}

    VARTYPE vt = VT_EMPTY;
    std::int64_t i = 0;   // signed integers, VT_BOOL (0 or 1), VT_ERROR
    std::uint64_t u = 0;  // unsigned integers
    double d = 0;         // VT_R4, VT_R8, VT_DECIMAL, VT_DATE
    std::string text;     // VT_BSTR (UTF-8); bytes of VT_ARRAY|VT_UI1

    static Variant Null() { return Variant{VT_NULL}; }
    static Variant Signed(VARTYPE type, std::int64_t v)
    {
        Variant r{type};
        r.i = v;
        return r;
    }
    static Variant Unsigned(VARTYPE type, std::uint64_t v)
    {
        Variant r{type};
        r.u = v;
        return r;
    }
    static Variant Real(VARTYPE type, double v)
    {
        Variant r{type};
        r.d = v;
        return r;
    }
    static Variant Text(std::string s)
    {
        Variant r{VT_BSTR};
        r.text = std::move(s);
        return r;
    }
    static Variant Bool(bool b) { return Signed(VT_BOOL, b ? 1 : 0); }
    /// Marks an optional argument left out.
    static Variant Missing() { return Signed(VT_ERROR, DISP_E_PARAMNOTFOUND); }
};

}  // namespace plat
