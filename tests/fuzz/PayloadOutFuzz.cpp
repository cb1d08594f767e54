// Payload-loss events (type 103) as event streams bring them: the event's record read through the
// event factory, then carried out against an aircraft with six stores in a world.
#include "FuzzWorld.h"
#include "FuzzTarget.h"
#include "Arena/Entities/Plane.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/CreateEvent.h"
#include "Event/DamageEffectEvents.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexLoadout.h"
#include "common/RandomGen.h"
#include "support/AnnexTestData.h"
#include "support/TestUnit.h"

namespace {

namespace id = annexdata::id;

// Every input meets the same world: the fixture data and models are installed once, then each call
// empties the unit list, inserts one aircraft with id 3 and reseeds the random generator, so a
// result can be repeated. The target reads the type byte itself and leaves the rest to the event
// the factory makes, so other types the factory knows are handled too.
void Prepare()
{
    static const bool ready = [] {
        FuzzWorldSession();
        annexdata::FillFixtureAnnexes();
        FindAnnexLoadout(id::kTanker)->weaponRecs = {id::kRecDropTanks, id::kRecBuddyStore, id::kRecDropTanks};
        InstallAircraftAndWeaponModels();
        return true;
    }();
    (void)ready;
    Session& s = FuzzWorldSession(testunit::CurrentFileVersion());
    s.arena->Units().RemoveAll();
    s.arena->Units().Insert(std::make_unique<Plane>(id::kVtol, 3, id::kTanker));
    GetArenaRandomGen()->Seed(5);
}

// The type byte is followed by 13 bytes, three 32-bit values and the percent flag, 14 in all.
std::string Record(std::uint32_t unit, std::uint32_t value, std::uint8_t percent)
{
    ByteWriter w;
    w.u8(103);
    w.u32(0);
    w.u32(unit);
    w.u32(value);
    w.u8(percent);
    return w.Data();
}

}  // namespace

ORVANEL_FUZZ_TARGET(data, size)
{
    Prepare();
    ByteReader r(FuzzBytes(data, size));
    const std::uint8_t type = r.u8();
    if (!r.ok()) return 0;
    auto event = CreateEvent(type);
    if (!event) return 0;
    event->Read(r, testunit::CurrentFileVersion());
    // Checked again after Read, so an event cut short is never carried out.
    if (!r.ok()) return 0;
    event->HandleEvent();
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    // The seeds cover a count below and one far above the six stores, percentages with flags 1 and
    // 7, and unit 44, which Prepare never inserts.
    return {{"count-3", Record(3, 3, 0)},
            {"count-all", Record(3, 40, 0)},
            {"percent-50", Record(3, 50, 1)},
            {"percent-100", Record(3, 100, 7)},
            {"no-unit", Record(44, 3, 0)}};
}
