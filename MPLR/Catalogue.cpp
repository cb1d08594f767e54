/*
 * Scans the scenario folder and sorts what it finds into the lobby's categories, reading names and
 * descriptions from the file headers. BuildCatalogue lists the folder by pattern, reads the head
 * of each match and files it by kind; a recording is first followed to the file it was made from,
 * whose header then describes it. Battleset files are parsed whole, and the files they name are
 * looked up in the same folder. Nothing is kept between calls, so each build reads the disk again.
 */
#include "MPLR/Catalogue.h"

#include <fnmatch.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "Arena/ReplayRecorder.h"
#include "Arena/ScenarioHeader.h"
#include "Arena/VcrFileSource.h"
#include "MPLR/MessageBase.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"

namespace {

// Headers sit at the start of a file; no more is read of it.
constexpr std::size_t kHeadBytes = 64 * 1024;
// Counts the listed recording too: A.VCR over B.VCR, C.VCR and D.VCR down to a scenario passes
// with three between, but a fifth recording is refused.
constexpr int kMaxRecordingDepth = 4;

// A file shorter than the limit gives just its own bytes; one that cannot be opened gives an empty
// string, which ReadHeader takes as no header.
std::string Head(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string bytes(kHeadBytes, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// Cuts a fixed-width field at its first zero byte; a field filled to the end has none and is kept
// whole.
std::string Fixed(std::string_view bytes) { return std::string(bytes.substr(0, bytes.find('\0'))); }

bool EndsWithNoCase(const std::string& s, const std::string& tail)
{
    if (s.size() < tail.size()) return false;
    return std::equal(tail.begin(), tail.end(), s.end() - static_cast<std::ptrdiff_t>(tail.size()),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
}

std::string FilePart(const std::string& name)
{
    const auto cut = name.find_last_of("/\\");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

/// Plain files of the folder matching the pattern (any case), in name order.
std::vector<std::string> List(const std::string& folder, const std::string& pattern)
{
    std::vector<std::string> out;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->file_size(ec) == 0) continue;
        const std::string name = it->path().filename().string();
        if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) out.push_back(name);
    }
    // Directory order is unspecified, and BuildCatalogue numbers files as they come, so sorting
    // keeps the keys the same from run to run for an unchanged folder.
    std::sort(out.begin(), out.end());
    return out;
}

struct Header {
    bool ok = false;
    bool scenario = false;
    std::string name;
    std::string description;
};

// The result keeps ok false when the file is missing, empty or has no readable header; callers
// must test it before using the other fields.
Header ReadHeader(const std::string& path)
{
    Header h;
    const std::string bytes = Head(path);
    if (bytes.empty()) return h;
    ByteReader r(bytes);
    ScenarioHeader header;
    std::string error, notes;
    if (!header.Read(r, error, notes)) return h;
    h.ok = true;
    h.scenario = !header.IsSavedGame();
    h.name = header.Name();
    h.description = header.Description();
    return h;
}

std::string DisplayName(const Header& h, const std::string& fallback)
{
    return h.name.empty() || h.name == "Untitled" ? fallback : h.name;
}

/// The base file a recording chain ends in (a plain name in the folder) and how many recordings lie
/// between; empty when the chain cannot be followed.
std::string FollowRecording(const std::string& folder, const std::string& file, int& between,
                            std::vector<std::string>* problems)
{
    std::set<std::string> seen{file};
    std::string current = file;
    for (int depth = 0;; ++depth) {
        between = depth;
        const std::string bytes = Head(folder + current);
        ByteReader r(bytes);
        VcrHeader h;
        // A version that cannot be read is replaced by a default one, so the check below decides
        // on that and not on a half-read value.
        if (!h.version.Read(r)) h.version = FormatVersion();
        const std::string versionProblem = CheckReplayVersion(h.version);
        if (!versionProblem.empty()) {
            if (problems != nullptr)
                problems->push_back(current + " has an invalid version number or a version number greater than this evecutable.\n");
            return {};
        }
        // The first reader has already moved past the version, and the header is read from the
        // start of the file.
        ByteReader again(bytes);
        if (!VcrFileSource::ReadHeader(again, false, h)) return {};
        // The stored base may carry a folder; only its last part is kept and looked for in the
        // scenario folder.
        const std::string base = FilePart(h.baseFile);
        if (!IsPlainFileName(base)) return {};
        if (!EndsWithNoCase(base, ".VCR")) return base;
        // The set catches a recording that leads back to one already visited; the depth limit ends
        // long chains without a repeat.
        if (depth + 1 >= kMaxRecordingDepth || !seen.insert(base).second) {
            if (problems != nullptr) problems->push_back(file + ": its recordings nest too deep or in a cycle\n");
            return {};
        }
        current = base;
    }
}

}  // namespace

bool IsPlainFileName(const std::string& name)
{
    // The colon is refused along with the slashes because it can introduce a drive or stream name
    // on Windows.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\:") != std::string::npos) return false;
    return std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

std::string BattlesetFile::Write() const
{
    ByteWriter w;
    // The name may fill all 25 bytes with no zero after it, while labels and file names below are
    // cut one byte short (35 and 254) so that a zero always ends them.
    std::string n = name.substr(0, kNameBytes);
    n.resize(kNameBytes, '\0');
    w.bytes(n);
    w.str16(description);
    w.u16(static_cast<std::uint16_t>(entries.size()));
    for (const Entry& e : entries) {
        std::string label = e.label.substr(0, kLabelBytes - 1), file = e.fileName.substr(0, kFileBytes - 1);
        label.resize(kLabelBytes, '\0');
        file.resize(kFileBytes, '\0');
        w.bytes(label);
        w.bytes(file);
    }
    return w.Data();
}

bool BattlesetFile::Read(const std::string& bytes, std::string& error)
{
    ByteReader r(bytes);
    name = Fixed(r.bytes(kNameBytes));
    description = r.str16(MessageBase::kMaxText);
    const std::uint16_t count = r.u16();
    entries.clear();
    // Each entry takes 36 + 255 = 291 bytes, so the count is checked against that size before the
    // loop starts.
    if (r.CheckCount(count, kLabelBytes + kFileBytes, "battleset entries")) {
        for (std::uint16_t i = 0; i < count; ++i) {
            Entry e;
            e.label = Fixed(r.bytes(kLabelBytes));
            e.fileName = Fixed(r.bytes(kFileBytes));
            entries.push_back(std::move(e));
        }
    }
    if (!r.ok()) error = r.Error();
    return r.ok();
}

BattlesetInfoList BuildCatalogue(const std::string& scenarioDir, const std::string& loadList,
                                 std::vector<std::string>* problems)
{
    BattlesetInfoList list;
    list.entries[BattlesetInfoList::kScenarios] = {scenarioDir, "Scenarios", "Standalone Scenarios", {}};
    list.entries[BattlesetInfoList::kSavedGames] = {scenarioDir, "Saved Games", "In-Progress Saved Games", {}};
    list.entries[BattlesetInfoList::kRecordings] = {scenarioDir, "VCR Files", "Saved Playback Files", {}};

    // The listed patterns find scenarios and saved games; recordings and battleset files only ever
    // come from their own patterns.
    std::vector<std::string> patterns;
    // Splits at commas and drops leading spaces: "*.A, *.B" gives "*.A" and "*.B". A piece that is
    // empty or all spaces is skipped, and without a further comma the rest of the text is the last
    // piece.
    for (std::size_t start = 0; start < loadList.size();) {
        const std::size_t comma = std::min(loadList.find(',', start), loadList.size());
        std::string p = loadList.substr(start, comma - start);
        p.erase(0, p.find_first_not_of(' '));
        if (!p.empty()) patterns.push_back(p);
        start = comma + 1;
    }
    // One counter serves all three folder categories, so a key never occurs in two of them. It
    // moves on only when a file is really added.
    std::uint32_t key = 0;
    std::set<std::string> listed;
    const auto add = [&](const std::string& file, bool recording) {
        // A file matching several patterns is listed once, at its first match. It is noted before
        // its header is read, so an unreadable one is not tried again.
        if (!listed.insert(file).second) return;
        std::string description = file + "\n\n";
        std::string headerFile = file;
        int between = 0;
        if (recording) {
            headerFile = FollowRecording(scenarioDir, file, between, problems);
            if (headerFile.empty()) return;
        }
        // For a recording this is the header at the end of its chain, so it shows the title and
        // description of the scenario or saved game it began from.
        const Header h = ReadHeader(scenarioDir + headerFile);
        if (!h.ok) return;
        // A recording made from a recording names the file the chain started from.
        if (between > 0) description += headerFile + "\n\n";
        const std::uint32_t category = recording ? BattlesetInfoList::kRecordings
                                                 : (h.scenario ? BattlesetInfoList::kScenarios : BattlesetInfoList::kSavedGames);
        list.entries[category].scenarios.entries[key++] = {file, DisplayName(h, file), description + h.description};
    };
    // A broad pattern such as "*" would also match recordings and battleset files, which need the
    // separate handling below.
    for (const std::string& pattern : patterns)
        for (const std::string& file : List(scenarioDir, pattern))
            if (!EndsWithNoCase(file, ".VCR") && !EndsWithNoCase(file, ".DSD")) add(file, false);
    for (const std::string& file : List(scenarioDir, "*.VCR")) add(file, true);

    std::uint32_t battleset = BattlesetInfoList::kFirstBattleset;
    for (const std::string& file : List(scenarioDir, "*.DSD")) {
        BattlesetFile dsd;
        std::string error;
        std::ifstream in(scenarioDir + file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!dsd.Read(bytes, error)) {
            if (problems != nullptr) problems->push_back(file + ": " + error + "\n");
            continue;
        }
        BattlesetInfo b{file, dsd.name, dsd.description, {}};
        for (std::size_t i = 0; i < dsd.entries.size(); ++i) {
            const auto& e = dsd.entries[i];
            if (e.label.empty() || !IsPlainFileName(e.fileName)) continue;
            const Header h = ReadHeader(scenarioDir + e.fileName);
            if (!h.ok) continue;
            // The key is the entry's place in the file, so skipped entries leave gaps: with the
            // second of three unusable, the keys are 0 and 2.
            b.scenarios.entries[static_cast<std::uint32_t>(i)] = {e.fileName, DisplayName(h, file), h.description};
        }
        // Keys are given only to files that could be read, so a damaged one leaves no gap; a
        // battleset whose entries were all skipped is still listed.
        list.entries[battleset++] = std::move(b);
    }
    return list;
}

bool SavedGameEntry(const std::string& path, ScenarioInfo& entry)
{
    const Header h = ReadHeader(path);
    if (!h.ok) return false;
    const std::string file = FilePart(path);
    // The description is laid out as BuildCatalogue does it, file name and blank line first, but
    // the name is taken as it stands, even when empty or "Untitled". On failure the entry is left
    // untouched.
    entry = {file, h.name, file + "\n\n" + h.description};
    return true;
}
