#pragma once
// English texts for database codes, as messages, logs and status lines print them.
// Each value-to-text function takes an exact value (not a bit test) and leaves an empty
// string when the value has no name.
#include <cstddef>
#include <cstdint>
#include <span>

/// One row of a code table: its text and its value (or bit).
struct EnumRow {
    const char* text;
    std::uint32_t value;
};

/// The tables behind the names below, in display order; the editor's selection lists walk them.
std::span<const EnumRow> DamageKindRows();  ///< warhead kinds, 23 rows
std::span<const EnumRow> AirFacilityTypeRows();
std::span<const EnumRow> AircraftSizeRows();
std::span<const EnumRow> FrequencyBandRows();
std::span<const EnumRow> FuelTypeRows();

constexpr std::size_t kEnumNameBufferSize = 32;       ///< DamageTypeName and its 32-byte siblings
constexpr std::size_t kAircraftSizeNameBufferSize = 132;
constexpr std::size_t kHitModifierTextBufferSize = 132;

/// buffer: 32 bytes.
void DamageTypeName(char* buffer, std::int32_t value);
/// buffer: 32 bytes.
void AirFacilityTypeName(char* buffer, std::int32_t value);
/// buffer: 132 bytes.
void AircraftSizeName(char* buffer, std::int32_t value);
/// buffer: 32 bytes. Several names share bits; the first exact match wins (0x18 is "D Band").
void FrequencyBandName(char* buffer, std::int32_t value);
/// buffer: 32 bytes.
void FuelTypeName(char* buffer, std::int32_t value);
/// buffer: 132 bytes. One line per set modifier bit, in table order, cut to fit the buffer.
void HitModifierText(std::uint32_t bits, char* buffer);
