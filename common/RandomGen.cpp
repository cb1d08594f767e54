/*
 * Generates Mersenne Twister numbers and carries the generator's state through saved games. Seed
 * fills the word table and marks it used up, so the next NextRaw call runs Regenerate before
 * drawing; each draw then tempers one word until the table is spent. Write and Read must agree on
 * when a block is present, or the fields after it would be read from the wrong place.
 */
#include "common/RandomGen.h"

#include <ctime>

#include "Arena/CurrentSession.h"
#include "Arena/RepeatableRun.h"

namespace {
constexpr std::uint32_t kShiftM = 397;
constexpr std::uint32_t kMatrixA = 0x9908B0DFu;
constexpr std::uint32_t kUpper = 0x80000000u;
constexpr std::uint32_t kLower = 0x7FFFFFFFu;

void PutU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t GetU32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
}  // namespace

RandomGen::RandomGen() : state_(new std::uint32_t[kWords]()) {
    Seed(static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::time(nullptr))));
}

RandomGen::~RandomGen() = default;

void RandomGen::Seed(std::uint32_t s) {
    seed_ = s;
    state_[0] = s;
    for (std::uint32_t i = 1; i < kWords; ++i)
        state_[i] = 1812433253u * (state_[i - 1] ^ (state_[i - 1] >> 30)) + i;
    index_ = kWords;
}

// Works in place and must run upwards: from i = 227 on, (i + 397) % 624 reaches words already
// renewed in this pass, starting with word 0.
void RandomGen::Regenerate() {
    for (std::uint32_t i = 0; i < kWords; ++i) {
        const std::uint32_t y = (state_[i] & kUpper) | (state_[(i + 1) % kWords] & kLower);
        state_[i] = state_[(i + kShiftM) % kWords] ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
    }
    index_ = 0;
}

// Tempering changes only the returned value; the stored word stays as it is for the next
// regeneration.
std::uint32_t RandomGen::NextRaw() {
    if (index_ >= kWords) Regenerate();
    std::uint32_t y = state_[index_++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

// For positive x the result lies in [0, x), since the raw value stays below 2^32: raw 0x80000000
// with x = 10 gives 5.
double RandomGen::Uniform(double x) {
    return static_cast<double>(NextRaw()) * (1.0 / 4294967296.0) * x;
}

RandomGen::Block RandomGen::SaveBlock() const {
    Block b{};
    PutU32(&b[0], seed_);
    PutU32(&b[4], index_);
    for (std::uint32_t i = 0; i < kWords; ++i) PutU32(&b[8 + 4 * i], state_[i]);
    return b;
}

void RandomGen::Write(ByteWriter& w, bool savedGame) const {
    if (!savedGame) return;
    const Block b = SaveBlock();
    w.bytes(b.data(), b.size());
}

void RandomGen::Write(ByteWriter& w) const {
    Write(w, GetSessionScenarioHeader().IsSavedGame());
}

bool RandomGen::Read(ByteReader& r) {
    const ScenarioHeader& header = GetSessionScenarioHeader();
    return Read(r, header.IsSavedGame(), header.GetFileVersion(), RepeatableRun());
}

bool RandomGen::Read(ByteReader& r, bool savedGame, const FormatVersion& fileVersion, bool repeatableRun) {
    if (!savedGame || fileVersion < BlockVersion()) return true;
    const std::string_view raw = r.bytes(kBlockBytes);
    if (!r.ok()) return false;
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size());
    // Checked before the repeatable-run test, so a damaged block fails the read even when its
    // contents would be dropped. Index 624 is valid and means the table is used up.
    if (GetU32(&bytes[4]) > kWords) {
        r.Fail("random generator block: index out of range");
        return false;
    }
    if (!repeatableRun) return true;  // read and dropped: the run goes on with its own sequence
    return LoadBlock(bytes);
}

bool RandomGen::LoadBlock(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kBlockBytes) return false;
    const std::uint32_t index = GetU32(&bytes[4]);
    if (index > kWords) return false;  // an index past the table would read outside the state
    seed_ = GetU32(&bytes[0]);
    index_ = index;
    for (std::uint32_t i = 0; i < kWords; ++i) state_[i] = GetU32(&bytes[8 + 4 * i]);
    return true;
}
