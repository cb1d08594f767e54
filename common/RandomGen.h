#pragma once
// The game's MT19937 generator (2002 seeding); its state travels in saved games so a run can repeat.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/FormatVersion.h"
#include "common/IRandomNumber.h"

class RandomGen : public IRandomNumber {
public:
    static constexpr std::uint32_t kWords = 624;
    static constexpr std::size_t kBlockBytes = 8 + 4 * kWords;  ///< 2504: seed, index, words
    using Block = std::array<std::uint8_t, kBlockBytes>;

    /// Seeded from the calendar time (low 32 bits of seconds since 1970).
    RandomGen();
    ~RandomGen();
    RandomGen(const RandomGen&) = delete;
    RandomGen& operator=(const RandomGen&) = delete;

    void Seed(std::uint32_t s);
    std::uint32_t NextRaw();
    double Uniform(double x) override;

    std::uint32_t GetSeed() const { return seed_; }

    /// The saved-game block: u32 seed, u32 index (0..624), 624 u32 words, little-endian.
    Block SaveBlock() const;
    /// Applies a block read from a file. A block that is short or whose index is above 624 is
    /// rejected (false) and the generator keeps its state.
    bool LoadBlock(std::span<const std::uint8_t> bytes);

    /// First file version whose saved games carry the generator block.
    static FormatVersion BlockVersion() { return FormatVersion(3, 7, 2, 4); }
    /// Writes the block when the running game's header (the default header when no game runs) marks a
    /// saved game; a scenario gets nothing.
    void Write(ByteWriter& w) const;
    /// Writes the block into a saved game (`savedGame`); a scenario gets nothing.
    void Write(ByteWriter& w, bool savedGame) const;
    /// Reads the block from a saved game of version 3.7.2.4 or later; anything else holds none. The block
    /// replaces the state only in a repeatable run, otherwise it is read and dropped. False when the
    /// block is cut short or its index is out of range (the reader is then failed).
    bool Read(ByteReader& r, bool savedGame, const FormatVersion& fileVersion, bool repeatableRun);
    /// As above, with the saved-game flag and file version of the running game's header (the default
    /// header when no game runs) and the process-wide repeatable-run setting.
    bool Read(ByteReader& r);

private:
    void Regenerate();

    std::uint32_t seed_ = 0;                          ///< last value given to Seed; saved
    std::unique_ptr<std::uint32_t[]> state_;          ///< kWords words, allocated once
    std::uint32_t index_ = 0;                         ///< next word to temper; kWords = regenerate first
};
