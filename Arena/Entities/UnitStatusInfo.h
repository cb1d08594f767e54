#pragma once
// The sheet behind the unit status board and the report window: 38 labelled rows of at most 32
// characters (an empty row is not shown), a damage report of at most 132 and a flags word. Units and
// contacts fill it by row index through their GetStatus; the board presets the flags to 15 and the
// filler replaces them.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

struct UnitStatusInfo {
    static constexpr int kRows = 38;
    static constexpr int kRowBytes = 33;
    static constexpr int kReportBytes = 133;
    static constexpr std::uint16_t kPreset = 15;
    // flags
    static constexpr std::uint16_t kDamageReport = 0x10, kGroup = 0x20, kContact = 0x40, kBase = 0x80;

    enum Row : int {
        kName, kTag, kType, kSide, kClass, kCourse, kSpeed, kEngine, kAltitude, kDepth,
        kDamage, kFacilityCount, kShipCount, kSubCount, kPlaneCount, kDamagedUnits, kNote, kFuel, kAipTime, kBattery,
        kEta, kDetectTime, kEmcon, kIncomingMissiles, kMission, kTarget, kTask, kBda, kRunway, kReadyAircraft,
        kStrength, kLoadout, kSeaState, kClouds, kPrecipitation, kActiveComm, kPassiveComm, kLight,
    };

    char rows[kRows][kRowBytes] = {};
    char damageReport[kReportBytes] = {};
    std::set<std::uint16_t> ids;  ///< kept with the sheet for the fillers
    std::uint16_t flags = kPreset;

    /// The row's text, cut at 32 characters; rows outside 0..37 are ignored.
    void Set(int row, std::string_view text);
    std::string Text(int row) const;
    bool Empty(int row) const { return row < 0 || row >= kRows || rows[row][0] == '\0'; }
    void SetDamageReport(std::string_view text);
    std::string DamageReport() const { return damageReport; }
    /// Every row and the report empty, flags back to the preset.
    void Clear();
    /// Byte offset o of the rows block (rows laid end to end), as some fields are placed by offset.
    char* At(std::size_t offset) { return &rows[0][0] + offset; }

    /// The label shown before row i ("Name:" ... "Light:"); "" outside the rows.
    static const char* Label(int row);
    static constexpr const char* kDamageReportLabel = "Damage Report:";
};

/// hours ":" minutes ":" seconds, minutes and seconds in two digits (3725 gives "1:02:05").
std::string FormatDurationHMS(std::uint32_t seconds);
/// The status fillers' name for it.
inline std::string StatusTimeText(std::uint32_t seconds) { return FormatDurationHMS(seconds); }
