/*
 * Turns numeric codes into English text from constant tables. A name function hands its table and
 * buffer size to LookUp, which clears the buffer and copies the first row whose value equals the
 * code. HitModifierText instead tests each row's bit and joins the matching texts. The row
 * accessors expose the lookup tables themselves, so lists and printed names agree.
 */
#include "annex/EnumerationNames.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace {

using NamePair = EnumRow;

// Rows keep display order, not numeric order: Torpedo (0x10) stands before Depth Charge (0x4). The
// nonzero values are single bits, yet lookup is exact, so 0x3 (Sensor plus Weapon) yields an empty
// string.
constexpr NamePair kDamageTypes[] = {
    {"None", 0x0},
    {"Sensor", 0x1},
    {"Weapon", 0x2},
    {"Torpedo", 0x10},
    {"Depth Charge", 0x4},
    {"High Explosive", 0x20},
    {"Armor-Piercing", 0x40},
    {"HEAT", 0x80},
    {"Fragmentation", 0x8},
    {"Fire (NAPALM, WP)", 0x200},
    {"Nuclear Airburst", 0x1000},
    {"Nuclear Surface Burst", 0x2000},
    {"Nuclear Sub Burst", 0x4000},
    {"Enhanced Conventional", 0x8000},
    {"Cluster", 0x800},
    {"Gun up to 15mm", 0x10000},
    {"Gun up to 24mm", 0x20000},
    {"Gun up to 60mm", 0x40000},
    {"Gun up to 80mm", 0x80000},
    {"Gun up to 150mm", 0x100000},
    {"Gun up tp 200mm", 0x200000},  // text as shipped; logs and reports are compared against it
    {"Gun up to 350mm", 0x400000},
    {"Gun over 350mm", 0x800000},
};

constexpr NamePair kAirFacilityTypes[] = {
    {"None", 0},     {"Runway", 1},   {"Runway with Arrest", 2}, {"Pad", 3},          {"Pad with Haul-Down", 4},
    {"Hangar", 5},   {"Catapult", 6}, {"Elevator", 7},           {"Open Parking", 8},
};

constexpr NamePair kAircraftSizes[] = {
    {"None", 0x0},           {"Small Helo", 0x1},     {"Medium Helo", 0x2},
    {"Large Helo & VTOL Aircraft", 0x4},              {"STOL Aircraft", 0x8},
    {"Small Aircraft", 0x10}, {"Medium Aircraft", 0x20}, {"Large Aircraft", 0x40},
    {"Very Large Aircraft", 0x80},
};

// Bands overlap, as B Band (0xC) contains C Band (0x8), so a bit test could not tell them apart.
// Moving UHF Radio ahead of D Band would change the name returned for 0x18.
constexpr NamePair kFrequencyBands[] = {
    {"None", 0x0},          {"VLF Sonar", 0x8000000}, {"LF Sonar", 0x1000000}, {"MF-LF Sonar", 0x10000000},
    {"MF Sonar", 0x2000000}, {"HF Sonar", 0x4000000},  {"A Band", 0x3},         {"B Band", 0xC},
    {"C Band", 0x8},        {"D Band", 0x18},         {"E Band", 0x10},        {"F Band", 0x30},
    {"G Band", 0x20},       {"H Band", 0x60},         {"I Band", 0x40},        {"J Band", 0xC0},
    {"K Band", 0x300},      {"L Band", 0xE00},        {"M Band", 0x800},       {"ELF Radio", 0x1000},
    {"VLF Radio", 0x2000},  {"LF Radio", 0x4000},     {"MF Radio", 0x8000},    {"HF Radio", 0x10000},
    {"VHF Radio", 0x7},     {"UHF Radio", 0x18},      {"SHF Radio", 0xE0},     {"Near IR", 0x100000},
    {"Far IR", 0x200000},   {"Visual Light", 0x400000},
};

constexpr NamePair kFuelTypes[] = {
    {"No Fuel", 0},         {"Diesel Fuel", 1},  {"Gas Fuel", 2},      {"Oil Fuel", 3},
    {"Battery", 4},         {"Air-Independent", 5}, {"Rocket Fuel", 6}, {"Aviation Fuel", 7},
    {"Weapon Coast Time", 8}, {"Torpedo Fuel", 9},
};

// Each text brings its own line break, because HitModifierText joins rows without adding
// separators.
constexpr NamePair kHitModifiers[] = {
    {">Fast (1000+kt) Target : +1.0\n", 0x1},
    {">Capable Weapon vs Seaskimmer : +1.0\n", 0x2},
    {">Non-Capable Weapon vs Seaskimmer : +4.0\n", 0x4},
    {">VSmall Target : +1.0\n", 0x8},
    {">Stealthy Target : +2.0\n", 0x10},
};

void LookUp(std::span<const NamePair> table, char* buffer, std::size_t size, std::int32_t value)
{
    // Clearing everything first supplies both the empty result for an unknown code and the final
    // zero, since strncpy may fill at most size - 1 bytes. The caller's buffer must really hold
    // size bytes.
    std::memset(buffer, 0, size);
    for (const NamePair& p : table) {
        if (p.value == static_cast<std::uint32_t>(value)) {
            std::strncpy(buffer, p.text, size - 1);
            return;
        }
    }
}

}  // namespace

// The spans view static arrays, so they stay valid for the whole run.
std::span<const EnumRow> DamageKindRows() { return kDamageTypes; }
std::span<const EnumRow> AirFacilityTypeRows() { return kAirFacilityTypes; }
std::span<const EnumRow> AircraftSizeRows() { return kAircraftSizes; }
std::span<const EnumRow> FrequencyBandRows() { return kFrequencyBands; }
std::span<const EnumRow> FuelTypeRows() { return kFuelTypes; }

void DamageTypeName(char* buffer, std::int32_t value) { LookUp(kDamageTypes, buffer, kEnumNameBufferSize, value); }
void AirFacilityTypeName(char* buffer, std::int32_t value) { LookUp(kAirFacilityTypes, buffer, kEnumNameBufferSize, value); }
void AircraftSizeName(char* buffer, std::int32_t value) { LookUp(kAircraftSizes, buffer, kAircraftSizeNameBufferSize, value); }
void FrequencyBandName(char* buffer, std::int32_t value) { LookUp(kFrequencyBands, buffer, kEnumNameBufferSize, value); }
void FuelTypeName(char* buffer, std::int32_t value) { LookUp(kFuelTypes, buffer, kEnumNameBufferSize, value); }

void HitModifierText(std::uint32_t bits, char* buffer)
{
    std::memset(buffer, 0, kHitModifierTextBufferSize);
    std::size_t room = kHitModifierTextBufferSize;
    std::size_t used = 0;
    for (const NamePair& p : kHitModifiers) {
        if ((bits & p.value) == 0) continue;
        // Two bytes are held back for a closing line break and the final zero. With bits 0x17 the
        // first three texts use 30 + 37 + 41 = 108 bytes, leaving room at 24; the next text has 24
        // bytes, 22 are copied, and the break lands at index 130. Since room never drops below 2,
        // the subtraction cannot wrap.
        const std::size_t take = std::min(std::strlen(p.text), room - 2);
        std::memcpy(buffer + used, p.text, take);
        used += take;
        room -= take;
        if (room == 2) {
            buffer[used] = '\n';  // a cut line still ends its line; the last byte stays zero
            break;
        }
    }
}
