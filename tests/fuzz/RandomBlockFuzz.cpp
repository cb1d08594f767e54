// The random generator's saved-game block: applied alone (byte 0 even), or read from a saved game of
// the version the next eight bytes give, in a repeatable run (byte 0 odd). An applied block saves back
// as it was read.
#include <algorithm>

#include "FuzzTarget.h"
#include "common/ByteReader.h"
#include "common/FormatVersion.h"
#include "common/RandomGen.h"

ORVANEL_FUZZ_TARGET(data, size)
{
    if (size == 0) return 0;
    const std::string_view rest = FuzzBytes(data + 1, size - 1);
    RandomGen gen;
    gen.Seed(5489);
    if ((data[0] & 1) == 0) {
        const std::span<const std::uint8_t> block(data + 1, size - 1);
        if (gen.LoadBlock(block)) {
            const RandomGen::Block saved = gen.SaveBlock();
            FuzzCheck(std::equal(saved.begin(), saved.end(), block.begin()), "an applied block saves back unchanged");
            for (int i = 0; i < 700; ++i) gen.NextRaw();
        }
        return 0;
    }
    ByteReader r(rest);
    FormatVersion version;
    if (!version.Read(r)) return 0;
    if (gen.Read(r, true, version, true))
        for (int i = 0; i < 700; ++i) gen.NextRaw();
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    RandomGen gen;
    gen.Seed(20260401);
    for (int i = 0; i < 1000; ++i) gen.NextRaw();
    const RandomGen::Block block = gen.SaveBlock();
    const std::string bytes(block.begin(), block.end());
    ByteWriter w;
    RandomGen::BlockVersion().Write(w);
    gen.Write(w, true);
    return {{"block", std::string(1, '\0') + bytes}, {"saved-game", std::string(1, '\1') + w.Data()}};
}
