// Id-keyed lists of the core record types: whole-list stream form and change-record playback.
// Byte 0 bits 1-3 pick the list (modulo 5): plain ids, numbered ids, positions, arcs, or the world's
// sixteen id sets read in a row.
#include "FuzzLists.h"
#include "common/IDArcRecList.h"
#include "common/IDNumRecList.h"
#include "common/IDPosRecList.h"
#include "common/IDRecList.h"
#include "common/WorldIdSets.h"

namespace {

// Sends one input to one of five readers of id-keyed data, chosen by bits 1 to 3 of its first
// byte. The four record lists share a common read and playback routine, while the world's id sets
// are read, written and read again here. Seeds are built without a list choice and get it at the
// end by name, through an OR that can set bits but not clear them, so those bits must still be
// zero.
std::string WithList(std::string bytes, int list)
{
    bytes[0] = static_cast<char>(bytes[0] | (list << 1));
    return bytes;
}

}  // namespace

ORVANEL_FUZZ_TARGET(data, size)
{
    const std::string_view bytes = FuzzBytes(data, size);
    if (bytes.empty()) return 0;
    // Masking gives 0 to 7 and the modulo folds 5, 6 and 7 onto the first three lists. A first
    // byte of 8 gives 4, the id sets.
    switch (((bytes[0] >> 1) & 7) % 5) {
    case 0: FuzzListAndPlayback<IDRecList>(bytes); break;
    case 1: FuzzListAndPlayback<IDNumRecList>(bytes); break;
    case 2: FuzzListAndPlayback<IDPosRecList>(bytes); break;
    case 3: FuzzListAndPlayback<IDArcRecList>(bytes); break;
    default: {
        FuzzReplaySession();
        // The first byte is only the selector, so the sets start at the second.
        ByteReader r(bytes.substr(1));
        WorldIdSets sets;
        if (sets.Read(r)) {
            ByteWriter once;
            sets.Write(once);
            WorldIdSets again;
            ByteReader back(once.Data());
            FuzzCheck(again.Read(back) && back.Left() == 0, "written id sets read back");
        }
        break;
    }
    }
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    std::vector<FuzzSeed> seeds;
    // The first function fills the list and the second edits it; here 3, 9, 12 becomes 3, 12, 20.
    AddListSeeds<IDRecList>(seeds, "ids", [](IDRecList& l) {
        for (std::uint16_t id : {3, 9, 12}) l.Insert(new IDRec(id));
    }, [](IDRecList& l) {
        l.Insert(new IDRec(20));
        l.Erase(l.Find(9));
    });
    AddListSeeds<IDNumRecList>(seeds, "numbers", [](IDNumRecList& l) {
        for (std::uint16_t id : {1, 2, 5}) l.Insert(new IDNumRec(static_cast<std::uint16_t>(id * 7), id));
    }, [](IDNumRecList& l) {
        // The result is used without a null test, so the filling function above must keep
        // inserting id 2.
        l.Find(2)->number = 99;
        l.Insert(new IDNumRec(4, 8));
        l.Erase(l.Find(1));
    });
    AddListSeeds<IDPosRecList>(seeds, "positions", [](IDPosRecList& l) {
        l.Insert(new IDPosRec(1, LatLonPoint(1000, -2000)));
        l.Insert(new IDPosRec(4, LatLonPoint(-5000, 7000)));
    }, [](IDPosRecList& l) {
        l.Insert(new IDPosRec(6, LatLonPoint(3, 4)));
        l.Erase(l.Find(1));
    });
    AddListSeeds<IDArcRecList>(seeds, "arcs", [](IDArcRecList& l) {
        l.Insert(new IDArcRec(2, 0x11));
        l.Insert(new IDArcRec(3, 0xFF));
    }, [](IDArcRecList& l) {
        l.Insert(new IDArcRec(7, 0x80));
        l.Erase(l.Find(2));
    });
    WorldIdSets sets;
    // Fills every fifth set and leaves the others empty: with sixteen sets, 0, 5, 10 and 15 get
    // the ids 100, 105, 110 and 115.
    for (int i = 0; i < WorldIdSets::kCount; i += 5) sets.Set(i).Insert(new IDRec(static_cast<std::uint16_t>(100 + i)));
    ByteWriter world;
    sets.Write(world);
    seeds.push_back({"world-sets", std::string(1, 4 << 1) + world.Data()});
    // Copies the first seed, so the plain id list has to stay the first one added.
    seeds.push_back({"ids-filtered", WithList(seeds[0].bytes, 0)});
    seeds.back().bytes[0] = static_cast<char>(seeds.back().bytes[0] | 0x10);
    const char* kinds[] = {"ids", "numbers", "positions", "arcs"};
    for (auto& s : seeds)
        for (int k = 0; k < 4; ++k)
            if (s.name.rfind(kinds[k], 0) == 0) s.bytes = WithList(s.bytes, k);
    return seeds;
}
