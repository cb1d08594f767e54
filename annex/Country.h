#pragma once
// A country of the database ("country.dat") with the classes it operates and when.
// Unlike the other records, a country and a class in service end with their id.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "annex/AnnexFormat.h"

class ByteReader;
class ByteWriter;

/// One unit of a class in service.
struct UnitServiceRecord {
    std::string unitName;
    std::string pennant;
    std::uint16_t startYear = 0;
    std::uint16_t endYear = 0;  ///< 0: still in service

    bool InService(std::uint16_t year) const;
};

/// One class in service with a country.
struct ClassServiceRecord {
    std::uint16_t id = 0;  ///< record id in the matching class list
    std::string className;
    std::uint16_t startYear = 0;
    std::uint16_t endYear = 0;
    std::vector<UnitServiceRecord> units;

    bool InService(std::uint16_t year) const;
};

/// True when `year` is 0 (any year), or start <= year and (end is 0 or year <= end).
bool InServiceYears(std::uint16_t start, std::uint16_t end, std::uint16_t year);

enum class CountryClassKind : std::uint8_t { Ship = 0, Sub = 1, Plane = 2, Facility = 3, Installation = 4 };

class Country {
public:
    void Read(ByteReader& r, const AnnexFormat& f);
    void Write(ByteWriter& w) const;
    const char* Check() const { return nullptr; }
    const std::vector<ClassServiceRecord>& Classes(CountryClassKind k) const { return classes[static_cast<int>(k)]; }

    std::uint16_t id = 0;
    std::uint32_t versionNumber = 0;
    std::string name;
    /// Ship, sub, plane, facility and installation classes, in this order.
    std::array<std::vector<ClassServiceRecord>, 5> classes;
};
