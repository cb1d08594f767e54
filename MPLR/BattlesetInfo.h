#pragma once
// The lobby catalogue: categories ("battlesets") of playable files. Keys 0, 1 and 2 are the scenarios,
// saved games and recordings of the scenario folder; every battleset file adds one from 3 on.
#include <cstdint>
#include <map>
#include <string>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"

struct ScenarioInfo {
    std::string fileName;  ///< without folder
    std::string displayName;
    std::string description;
    bool operator==(const ScenarioInfo&) const = default;
};

/// u32 count, then per entry: u16 key, file name, display name, description (u16 length each).
struct ScenarioInfoList {
    std::map<std::uint32_t, ScenarioInfo> entries;
    void Write(ByteWriter& w) const;
    /// Replaces every entry; a text over 8095 bytes, a repeated key or a short stream fails the reader.
    void Read(ByteReader& r);
    bool operator==(const ScenarioInfoList&) const = default;
};

struct BattlesetInfo {
    std::string fileName;
    std::string displayName;
    std::string description;
    ScenarioInfoList scenarios;
    bool operator==(const BattlesetInfo&) const = default;
};

/// u32 count, then per entry: u16 key, the three texts, its ScenarioInfoList.
struct BattlesetInfoList {
    static constexpr std::uint32_t kScenarios = 0, kSavedGames = 1, kRecordings = 2, kFirstBattleset = 3;
    std::map<std::uint32_t, BattlesetInfo> entries;
    void Write(ByteWriter& w) const;
    void Read(ByteReader& r);
    bool operator==(const BattlesetInfoList&) const = default;
};
