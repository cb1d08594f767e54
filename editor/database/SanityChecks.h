#pragma once
// The database sanity checks: each walks the lists the editor holds and writes its findings, one per
// line, into its own report in the database folder (AnnexDir()). They never change the database and
// never stop early. A report is built whole in memory and replaces the old file in one step; a report
// that cannot be written is reported with its path and the other checks still run.
#include <cstddef>
#include <string>
#include <vector>

struct SanityCheckResult {
    std::size_t findings = 0;  ///< lines reported (a two-line finding counts once)
    bool written = false;      ///< the report file was replaced
};

// Report names, appended directly to the database folder.
inline constexpr const char* kLoadoutCheckFile = "loadoutcheck.txt";
inline constexpr const char* kMagazineCheckFile = "magazinetcheck.txt";
inline constexpr const char* kMountCheckFile = "mountcheck.txt";
inline constexpr const char* kPlaneCheckFile = "planecheck.txt";
inline constexpr const char* kSensorCheckFile = "sensorcheck.txt";
inline constexpr const char* kShipCheckFile = "shipcheck.txt";
inline constexpr const char* kSubmarineCheckFile = "submarinecheck.txt";
inline constexpr const char* kWeaponCheckFile = "weaponcheck.txt";

SanityCheckResult CheckLoadouts();
SanityCheckResult CheckMagazines();
SanityCheckResult CheckMounts();
SanityCheckResult CheckPlanes();
SanityCheckResult CheckSensors();
SanityCheckResult CheckShips();
SanityCheckResult CheckSubmarines();
SanityCheckResult CheckWeapons();

struct SanityChecksResult {
    SanityCheckResult loadouts, magazines, mounts, planes, sensors, ships, submarines, weapons;
    /// True when all eight reports were written.
    bool AllWritten() const;
};

/// The "Sanity Check" command: the eight checks in the order loadout, magazine, mount, plane, sensor,
/// ship, submarine, weapon, each to its end before the next.
SanityChecksResult RunSanityChecks();

/// What the editor shows of a run in its message log, in posting order: up to `most` findings as the
/// reports in `folder` hold them (report by report), then the count line ("Sanity Check: N findings
/// (...)" naming each report with findings, or "no findings"), which the log then shows on top.
std::vector<std::string> SanityCheckMessages(const SanityChecksResult& result, const std::string& folder, std::size_t most = 20);

// Shared by the checks.
namespace sanity {

/// One report being built.
class Report {
public:
    /// Appends one finding; the text gets its line break here.
    void Add(const std::string& line)
    {
        m_text += line;
        m_text += '\n';
        ++m_findings;
    }
    /// Appends a finding already held as text with its line breaks (the plane check's per-plane piece).
    void AddPiece(const std::string& text, std::size_t findings)
    {
        m_text += text;
        m_findings += findings;
    }
    const std::string& Text() const { return m_text; }
    /// Writes the report to the database folder under `name`.
    SanityCheckResult Write(const char* name) const;

private:
    std::string m_text;
    std::size_t m_findings = 0;
};

/// Reals in the stream's default form (six significant digits).
std::string Real(double value);
/// A launch altitude in tens of metres: the stored value and "0m".
std::string LaunchAltitude(double value_10m);

}  // namespace sanity

#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "annex/AnnexList.h"

namespace sanity {

/// Records of one list grouped by the fields a duplicate test compares, so that each record finds the
/// later records equal to it without comparing every pair. Groups keep id order.
template <class T>
class DuplicateGroups {
public:
    template <class KeyOf>
    DuplicateGroups(const AnnexList<T>& list, KeyOf keyOf)
    {
        using Key = decltype(keyOf(std::declval<const T&>()));
        std::map<Key, std::size_t> groupOf;
        list.ForEach([&](const T& rec) {
            const auto [it, added] = groupOf.try_emplace(keyOf(rec), m_groups.size());
            if (added) m_groups.emplace_back();
            auto& group = m_groups[it->second];
            m_place[rec.id] = {it->second, group.size()};
            group.push_back(&rec);
        });
    }

    /// Calls f(later) for every record after `rec` in id order that equals it.
    template <class F>
    void ForEachLater(const T& rec, F&& f) const
    {
        const auto it = m_place.find(rec.id);
        if (it == m_place.end()) return;
        const auto& group = m_groups[it->second.first];
        for (std::size_t k = it->second.second + 1; k < group.size(); ++k) f(*group[k]);
    }

private:
    std::vector<std::vector<const T*>> m_groups;
    std::unordered_map<std::uint16_t, std::pair<std::size_t, std::size_t>> m_place;
};

/// A set of 16-bit ids, one bit per id.
class IdSet {
public:
    IdSet() : m_bits(65536, false) {}
    void Add(std::uint16_t id) { m_bits[id] = true; }
    bool Has(std::uint16_t id) const { return m_bits[id]; }

private:
    std::vector<bool> m_bits;
};

}  // namespace sanity
