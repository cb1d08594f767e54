// Aircraft and weapon unit records of saved games and replays, as the world's unit list reads them:
// the type letter, the plane or weapon record with its damage-model block (built-in or external, any
// category and length) and a weapon's attack-model block, then (while bytes are left) one change
// record played onto the unit read. Byte 0 bit 0 plays backwards; bit 1 reads as a replay being
// played back (a missing external model fails).
#include "FuzzWorld.h"
#include "FuzzTarget.h"
#include "FuzzUnits.h"
#include "Arena/Components/Weapon.h"
#include "Arena/ReplayRecorder.h"
#include "Arena/Entities/Plane.h"
#include "Arena/Entities/PlaneDamageModel.h"
#include "Arena/Entities/PlaneHooks.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexPlane.h"
#include "support/AnnexTestData.h"
#include "support/TestUnit.h"

namespace {

namespace id = annexdata::id;

void Prepare(bool replay)
{
    static const bool ready = [] {
        FuzzWorldSession();
        annexdata::FillFixtureAnnexes();
        InstallAircraftAndWeaponModels();
        return true;
    }();
    (void)ready;
    Session& session = FuzzWorldSession(testunit::CurrentFileVersion());
    session.replayPlayback = replay ? 1 : 0;
    // A replay of the current form: what is written reads back in either mode.
    session.replayFileVersion = ReplayFormatVersion();
}

}  // namespace

ORVANEL_FUZZ_TARGET(data, size)
{
    if (size == 0) return 0;
    Prepare((data[0] & 2) != 0);
    ByteReader r(FuzzBytes(data + 1, size - 1));
    auto unit = IDListTraits<Unit>::ReadNew(r);
    if (!unit) return 0;
    CheckUnitReadsBack(*unit, "a written aircraft or weapon reads back");
    PlayRemainingChanges(*unit, r, (data[0] & 1) == 0);
    CheckClientDelta(*unit, &unit->changeTracker);
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    Prepare(false);
    std::vector<FuzzSeed> seeds;
    Plane fighter(id::kFighter, 5, id::kAirToAir);
    fighter.SetAltitude(3000);
    fighter.SetOrderedAltitude(3000);
    fighter.homeBaseId = 9;
    const std::string start = RecordBytes(fighter);
    seeds.push_back({"fighter", std::string(1, '\0') + start});
    Plane tanker(id::kVtol, 6, id::kTanker);
    seeds.push_back({"vtol-tanker", std::string(1, '\0') + RecordBytes(tanker)});

    // An external model's block that no component serves: skipped by its length.
    ByteWriter external;
    const std::string head = start.substr(0, start.size() - 9);  // without the built-in block
    external.bytes(head);
    external.u32(1);
    external.bytes(std::string(16, '\x5A'));
    external.u32(6);
    external.bytes(std::string("model!"));
    seeds.push_back({"external-block", std::string(1, '\0') + std::string(external.Data())});
    seeds.push_back({"external-block-replay", std::string(1, '\2') + std::string(external.Data())});

    fighter.BindTracker(1);
    fighter.homeBaseId = 12;
    fighter.ordnanceClasses = 0x10000008;
    fighter.SetAltitude(4000);
    fighter.damageModel->ApplyDamage(0, 0, 0, 0);
    fighter.DamageModelChanged();
    ByteWriter frame;
    fighter.RecordChanges(frame);
    seeds.push_back({"fighter-changes-forward", std::string(1, '\0') + start + frame.Data()});
    seeds.push_back({"fighter-changes-backward", std::string(1, '\1') + start + frame.Data()});

    // A homing torpedo with its target and a SAM whose seeker changes its mind.
    Weapon torpedo(id::kTorpedo, 21);
    torpedo.SetAltitude(-30);
    torpedo.orderedSpeed = torpedo.SetSpeed(30, -30, true);
    torpedo.targetId = 12;
    torpedo.acquired = 1;
    torpedo.shooterId = 5;
    torpedo.timeToGo = 90;
    seeds.push_back({"torpedo", std::string(1, '\0') + RecordBytes(torpedo)});
    Weapon sam(id::kSam, 22);
    sam.SetAltitude(5000);
    sam.orderedSpeed = sam.SetSpeed(900, 5000, true);
    const std::string samStart = RecordBytes(sam);
    ByteWriter withAttack;
    withAttack.bytes(samStart.substr(0, samStart.size() - 4));
    withAttack.u32(1);
    withAttack.bytes(std::string(16, '\x33'));
    withAttack.u32(3);
    withAttack.bytes(std::string("abc"));
    seeds.push_back({"sam-attack-block", std::string(1, '\0') + std::string(withAttack.Data())});
    sam.BindTracker(1);
    sam.targetId = 40;
    sam.candidateTargetId = 41;
    sam.candidateSize = 4;
    sam.lastDetectionTime = 300;
    sam.launchHeading = 90 * 245760;
    ByteWriter samFrame;
    sam.RecordChanges(samFrame);
    seeds.push_back({"sam-changes-forward", std::string(1, '\0') + samStart + samFrame.Data()});
    seeds.push_back({"sam-changes-backward-replay", std::string(1, '\3') + samStart + samFrame.Data()});
    return seeds;
}
