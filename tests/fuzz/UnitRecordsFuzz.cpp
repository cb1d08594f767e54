// Unit records of saved games and replays: the type letter and the full record as the world's unit list
// reads it, then (while bytes are left) one change record played onto the unit read. Byte 0 bit 0 plays
// backwards. A unit read is written and must read back; the bytes may differ, since reading sets the
// engines and fuel for the ordered speed afresh.
#include "FuzzWorld.h"
#include "FuzzTarget.h"
#include "annex/AnnexLists.h"
#include "support/AnnexTestData.h"
#include "support/TestUnit.h"

namespace {

namespace id = annexdata::id;

void Prepare(bool playback)
{
    static const bool registered = [] {
        FuzzWorldSession();
        annexdata::FillFixtureAnnexes();
        testunit::RegisterTestUnits();
        return true;
    }();
    (void)registered;
    FuzzWorldSession(testunit::CurrentFileVersion()).replayPlayback = playback ? 1 : 0;
}

std::string Bytes(Unit& u)
{
    ByteWriter w;
    u.Write(w);
    return w.Data();
}

/// A ship with something in every list, as the unit tests build it.
std::unique_ptr<Unit> Equipped()
{
    auto u = std::make_unique<testunit::TestUnit>('S', 5);
    u->name = "Resolute";
    u->typeCode = "DDG";
    u->databaseId = id::kDestroyer;
    auto plant = Propulsion::FromDatabase(id::kGasTurbine);
    plant->SetId(1);
    u->propulsion.Insert(std::move(plant));
    u->fuelStorages.Append(new FuelStorage(id::kShipFuel));
    u->UpdateFuelAvailability();
    auto sensor = std::make_unique<Sensor>(1);
    sensor->range = 40;
    u->sensors.Insert(std::move(sensor));
    auto comm = std::make_unique<Comm>(1);
    comm->range = 300;
    u->comms.Insert(std::move(comm));
    auto mount = std::make_unique<Mount>(4);
    mount->weapons = {{7, 8, 0}, {9, 2, 0}};
    u->mounts.Insert(std::move(mount));
    auto attack = std::make_unique<PendingAttack>(33);
    attack->attacks = {{33, 4, 7, 2}, {33, 4, 9, 1}};
    u->pendingAttacks.Insert(std::move(attack));
    auto ecm = std::make_unique<ECMRec>(12);
    ecm->AddBand(0x4, 60);
    u->ecmList.Insert(std::move(ecm));
    auto* point = new PathPoint;
    point->SetLocation(LatLonPoint(4096 * 60, 4096 * 60));
    u->path.Append(point);
    u->tadilInfo.SetOwnTrackID(TADIL_J::TADILJTrackID15(0x1234));
    u->SetLocation(LatLonPoint(1000, 2000));
    u->UpdateProjection();
    u->SetSpeed(0, 0, false);
    return u;
}

}  // namespace

ORVANEL_FUZZ_TARGET(data, size)
{
    if (size == 0) return 0;
    Prepare(false);
    ByteReader r(FuzzBytes(data + 1, size - 1));
    auto unit = IDListTraits<Unit>::ReadNew(r);
    if (!unit) return 0;
    const std::string once = Bytes(*unit);
    ByteReader back(once);
    auto again = IDListTraits<Unit>::ReadNew(back);
    FuzzCheck(again && back.Left() == 0, "a written unit reads back");
    if (r.Left() == 0) return 0;
    Prepare(true);
    unit->BindTracker(0);
    unit->PlaybackChanges(r, (data[0] & 1) == 0);
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    Prepare(false);
    std::vector<FuzzSeed> seeds;
    const std::string plain = Bytes(*std::make_unique<testunit::TestUnit>('U', 9));
    seeds.push_back({"plain-unit", std::string(1, '\0') + plain});
    auto live = Equipped();
    const std::string start = Bytes(*live);
    seeds.push_back({"equipped-unit", std::string(1, '\0') + start});

    live->BindTracker(1);
    live->SetFlags(Unit::kFlagRemoved);
    live->speedPercent = 40;
    live->sideId = 3;
    live->course = 245760 * 90;
    live->SetLocation(LatLonPoint(5000, 7000));
    live->UpdateProjection();
    live->SetAltitude(-30);
    live->emissionLevel[3] = 20;
    live->jammerOn = true;
    live->SetDisplayFlags(Unit::kDisplayJammer, true);
    ByteWriter frame;
    live->RecordChanges(frame);
    seeds.push_back({"equipped-changes-forward", std::string(1, '\0') + start + frame.Data()});
    seeds.push_back({"equipped-changes-backward", std::string(1, '\1') + start + frame.Data()});
    return seeds;
}
