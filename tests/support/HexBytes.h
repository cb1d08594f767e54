#pragma once
// Bytes as "00 01 FF", for comparing stream forms with the bytes a test states.
#include <string>

inline std::string HexBytes(const std::string& bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}
