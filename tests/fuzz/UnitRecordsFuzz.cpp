// Unit records of saved games and replays: the type letter and the full record as the world's unit list
// reads it, then (while bytes are left) one change record played onto the unit read. Byte 0 bit 0 plays
// backwards. A unit read is written and must read back; the bytes may differ, since reading sets the
// engines and fuel for the ordered speed afresh.
#include "FuzzWorld.h"
#include "FuzzTarget.h"
#include "FuzzUnits.h"
#include "annex/AnnexLists.h"
#include "support/AnnexTestData.h"
#include "support/TestUnit.h"

namespace {

namespace id = annexdata::id;

void Prepare()
{
    static const bool registered = [] {
        FuzzWorldSession();
        annexdata::FillFixtureAnnexes();
        testunit::RegisterTestUnits();
        return true;
    }();
    (void)registered;
    FuzzWorldSession(testunit::CurrentFileVersion());
}

/// A submarine with something in every list: two plants and their fuels, sensors, comms, mounts with
/// a pending attack on them, a jamming record, a path and a track number.
std::unique_ptr<Unit> Equipped()
{
    auto u = std::make_unique<testunit::TestUnit>('U', 5);
    u->name = "Tireless";
    u->typeCode = "SSK";
    u->databaseId = id::kCarrier;
    std::uint16_t n = 0;
    for (const std::uint16_t kind : {id::kDiesel, id::kElectric}) {
        auto plant = Propulsion::FromDatabase(kind);
        plant->SetId(++n);
        u->propulsion.Insert(std::move(plant));
    }
    for (const std::uint16_t fuel : {id::kShipFuel, id::kBattery}) u->fuelStorages.Append(new FuelStorage(fuel));
    u->UpdateFuelAvailability();
    for (std::uint16_t k = 1; k <= 2; ++k) {
        auto sensor = CreateSensor(k == 1 ? 1 : 8);
        sensor->SetId(k);
        u->sensors.Insert(std::move(sensor));
        u->comms.Insert(std::make_unique<Comm>(k));
    }
    auto mount = std::make_unique<Mount>(2);
    mount->weapons = {testunit::MountEntry(3, 6, 0, 0, 0, 0, 1)};
    u->mounts.Insert(std::move(mount));
    auto attack = std::make_unique<PendingAttack>(40);
    attack->attacks = {{40, 2, 3, 2}};
    u->pendingAttacks.Insert(std::move(attack));
    auto ecm = std::make_unique<ECMRec>(9);
    ecm->SetLevel(0x1, 30);
    u->ecmList.Insert(std::move(ecm));
    for (int k = 1; k <= 2; ++k) {
        auto* point = new PathPoint;
        point->SetLocation(LatLonPoint(k * 200000, -k * 300000));
        u->path.Append(point);
    }
    u->tadilInfo.SetOwnTrackID(TADIL_J::TADILJTrackID15(0x1234));
    u->SetLocation(LatLonPoint(-4000, 9000));
    u->UpdateProjection();
    u->SetSpeed(8, 0, false);
    return u;
}

}  // namespace

ORVANEL_FUZZ_TARGET(data, size)
{
    if (size == 0) return 0;
    Prepare();
    ByteReader r(FuzzBytes(data + 1, size - 1));
    auto unit = IDListTraits<Unit>::ReadNew(r);
    if (!unit) return 0;
    CheckUnitReadsBack(*unit, "a written unit reads back");
    PlayRemainingChanges(*unit, r, (data[0] & 1) == 0);
    CheckClientDelta(*unit, &unit->changeTracker);
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    Prepare();
    std::vector<FuzzSeed> seeds;
    const std::string plain = RecordBytes(*std::make_unique<testunit::TestUnit>('U', 9));
    seeds.push_back({"plain-unit", std::string(1, '\0') + plain});
    auto live = Equipped();
    const std::string start = RecordBytes(*live);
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
