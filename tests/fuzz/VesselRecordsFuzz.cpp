// Ship and submarine records and change records, and the damage events that act on a vessel. Byte 0:
// bit 0 plays the change record backwards; bit 1 reads the rest as one event (type byte first) and
// handles it against a ship (unit 5) and a submarine (unit 6) of the world; bits 2-3 choose the file
// version (current, 3.9, 3.7.1, 3.6) for the records.
#include "Arena/Components/DamageModel.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/Sub.h"
#include "Event/CreateEvent.h"
#include "Event/DamageEffectEvents.h"
#include "Event/SpeedEvents.h"
#include "FuzzWorld.h"
#include "FuzzTarget.h"
#include "FuzzUnits.h"
#include "annex/AnnexLists.h"
#include "support/AnnexTestData.h"

namespace {

namespace id = annexdata::id;

const FormatVersion kVersions[4] = {FormatVersion(3, 10, 0, 29), FormatVersion(3, 9, 0, 0), FormatVersion(3, 7, 1, 0),
                                    FormatVersion(3, 6, 0, 0)};

void Prepare(int version)
{
    static const bool ready = [] {
        FuzzWorldSession();
        annexdata::FillFixtureAnnexes();
        annexdata::AddShipFixtureRecords();
        RegisterVesselClasses();
        Vessel::SetSpeedOrderSink([](Unit&, std::uint16_t) {});
        Sub::SetSensorStateSink([](Unit&, std::uint16_t, std::uint8_t) {});
        return true;
    }();
    (void)ready;
    FuzzWorldSession(kVersions[version & 3]);
}

void HandleEvent(ByteReader& r)
{
    Arena* world = CurrentSession()->arena.get();
    if (!world) return;
    world->Units().RemoveAll();
    world->Units().Insert(std::make_unique<Ship>(5, id::kTestFrigate));
    world->Units().Insert(std::make_unique<Sub>(6, id::kDieselSub));
    const std::uint8_t type = r.u8();
    if (!r.ok() || (type != 94 && type != 95 && type != 102 && type != 104)) return;
    auto e = CreateEvent(type);
    if (!e) return;
    e->Read(r, FormatVersion(3, 10, 0, 16));
    if (!r.ok()) return;
    e->HandleEvent();
    world->Units().RemoveAll();
}

}  // namespace

ORVANEL_FUZZ_TARGET(data, size)
{
    if (size == 0) return 0;
    Prepare((data[0] >> 2) & 3);
    ByteReader r(FuzzBytes(data + 1, size - 1));
    if (data[0] & 2) {
        HandleEvent(r);
        return 0;
    }
    auto unit = IDListTraits<Unit>::ReadNew(r);
    if (!unit) return 0;
    Prepare(0);
    CheckUnitReadsBack(*unit, "a written vessel reads back");
    Prepare((data[0] >> 2) & 3);
    PlayRemainingChanges(*unit, r, (data[0] & 1) == 0);
    CheckClientDelta(*unit, &unit->changeTracker);
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    Prepare(0);
    std::vector<FuzzSeed> seeds;
    Ship ship(5, id::kDestroyer);
    Sub sub(6, id::kDieselSub);
    const std::string shipBytes = RecordBytes(ship), subBytes = RecordBytes(sub);
    seeds.push_back({"destroyer", std::string(1, '\0') + shipBytes});
    seeds.push_back({"submarine", std::string(1, '\0') + subBytes});
    seeds.push_back({"submarine-3.9", std::string(1, '\4') + subBytes});
    // The same records holding an external model's block (class id, length, its own bytes) instead of
    // the built-in one: no plug-in answers here, so the reader reports it and takes the class's model.
    seeds.push_back({"destroyer-external-model", std::string(1, '\0') + WithExternalDamageModel(ship, shipBytes)});
    seeds.push_back({"submarine-external-model", std::string(1, '\0') + WithExternalDamageModel(sub, subBytes)});
    {
        ByteReader r(shipBytes);
        auto live = IDListTraits<Unit>::ReadNew(r);
        if (live) {
            live->BindTracker(1);
            auto& s = static_cast<Ship&>(*live);
            s.speedHits = 2;
            s.interferenceLevel = 9;
            s.freeAircraftSpace = 3;
            ByteWriter frame;
            live->RecordChanges(frame);
            seeds.push_back({"destroyer-changes", std::string(1, '\0') + shipBytes + frame.Data()});
            seeds.push_back({"destroyer-changes-backward", std::string(1, '\1') + shipBytes + frame.Data()});
        }
    }
    auto event = [&](const char* name, const GameEvent& e) {
        ByteWriter w;
        e.Write(w);
        seeds.push_back({name, std::string(1, '\2') + w.Data()});
    };
    event("speed-hit", SpeedHitEvent(5, 3));
    event("speed-repair", SpeedRepairEvent(5, 2));
    event("sensor-out-count", SensorOutEvent(5, 2, false));
    event("sensor-out-percent", SensorOutEvent(5, 50, true));
    event("speed-modifier", SpeedModifierEvent(6, 30, true));
    return seeds;
}
