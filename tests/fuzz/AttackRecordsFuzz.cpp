// Attack records as a unit's record holds them: byte 0 picks the reader (attack-record list, pending
// attacks, weapons in flight, mounts), the rest is read; all but the first also take a change record.
#include "Arena/Components/Attacks.h"
#include "Arena/Components/Mount.h"
#include "Arena/ReplayRecorder.h"
#include "FuzzLists.h"
#include "common/IDListOfFileMgr.h"

namespace {

// Only target, mount and quantity vary; the other fields are fixed, so two records differ just
// where the caller says.
AttackRec Rec(std::uint16_t target, std::uint16_t mount, std::uint8_t n)
{
    AttackRec a;
    a.attackerId = 1;
    a.targetId = target;
    a.mountId = mount;
    a.weaponEntryId = 1;
    a.weaponId = 2;
    a.quantity = n;
    a.weaponType = 1;
    a.damageValue = 50;
    a.shotInterval = 10;
    return a;
}

/// The replay session reading the current recording format.
void UseCurrentReplay()
{
    // The target and FuzzSeeds() both call this first, so that change records are made and played
    // back under one format version.
    FuzzReplaySession().replayFileVersion = ReplayFormatVersion();
}

// The kind is the byte's value and not a digit: 0 gives a NUL byte, which the count-and-character
// constructor keeps.
std::string Prefixed(char kind, const std::string& bytes) { return std::string(1, kind) + bytes; }

}  // namespace

ORVANEL_FUZZ_TARGET(data, size)
{
    const std::string_view bytes = FuzzBytes(data, size);
    if (bytes.empty()) return 0;
    const std::string_view rest = bytes.substr(1);
    UseCurrentReplay();
    // Where char is signed, a byte from 0x80 up gives a remainder of zero or less: 0xFF is -1, and
    // -1 % 4 is -1. Such values land in default together with 3, so default has to stay a working
    // reader.
    switch (bytes[0] % 4) {
    case 0: {
        FuzzReplaySession();
        ByteReader r(rest);
        std::vector<AttackRec> list;
        // A refused list ends the input here; only what was read whole has to survive being
        // written.
        if (!ReadAttackRecList(r, list)) return 0;
        ByteWriter once;
        WriteAttackRecList(once, list);
        ByteReader back(once.Data());
        std::vector<AttackRec> again;
        // The sizes are compared first because the loop below indexes the second list by the
        // length of the first.
        FuzzCheck(ReadAttackRecList(back, again) && again.size() == list.size(), "an attack list reads back");
        for (std::size_t i = 0; i < list.size(); ++i) FuzzCheck(again[i].SameValues(list[i]), "a record reads back");
        // The labels are built for whatever values were read and then dropped; no text is expected
        // of them.
        for (const AttackRec& a : list) (void)a.Label();
        break;
    }
    case 1:
        FuzzListAndPlayback<IDListOfFileMgr<PendingAttack>>(rest);
        break;
    case 2:
        FuzzListAndPlayback<IDListOfFileMgr<ActualAttack>>(rest);
        break;
    default:
        FuzzListAndPlayback<IDListOfFileMgr<Mount>>(rest);
        break;
    }
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    std::vector<FuzzSeed> seeds;
    UseCurrentReplay();
    ByteWriter list;
    WriteAttackRecList(list, {Rec(5, 1, 2), Rec(6, 2, 1)});
    seeds.push_back({"list", Prefixed(0, list.Data())});
    std::vector<FuzzSeed> pending, actual;
    // The first function fills the list and the second alters it. Here attack 6 comes in and
    // attack 5 goes, so the change holds an insertion and a removal.
    AddListSeeds<IDListOfFileMgr<PendingAttack>>(pending, "pending", [](IDListOfFileMgr<PendingAttack>& l) {
        auto p = std::make_unique<PendingAttack>(5);
        p->AddRecord(Rec(5, 1, 2));
        l.Insert(std::move(p));
    }, [](IDListOfFileMgr<PendingAttack>& l) {
        auto p = std::make_unique<PendingAttack>(6);
        p->AddRecord(Rec(6, 2, 1));
        l.Insert(std::move(p));
        l.Erase(l.Find(5));
    });
    // This change only adds: attack 5 stays and 6 joins it, with other attacker values.
    AddListSeeds<IDListOfFileMgr<ActualAttack>>(actual, "actual", [](IDListOfFileMgr<ActualAttack>& l) {
        auto a = std::make_unique<ActualAttack>(5);
        a->AddAttacker(100, {true, true, 40});
        l.Insert(std::move(a));
    }, [](IDListOfFileMgr<ActualAttack>& l) {
        auto a = std::make_unique<ActualAttack>(6);
        a->AddAttacker(101, {true, false, 7});
        l.Insert(std::move(a));
    });
    std::vector<FuzzSeed> mounts;
    AddListSeeds<IDListOfFileMgr<Mount>>(mounts, "mount", [](IDListOfFileMgr<Mount>& l) {
        auto m = std::make_unique<Mount>(3);
        m->state = Mount::kStateOperational;
        WeaponRec e;
        e.id = 1;
        e.weaponId = 2;
        e.count = 6;
        e.maxCount = 8;
        e.rateOfFire = 10;
        m->weapons.push_back(e);
        m->rateOfFire = 10;
        m->capacity = 8;
        // Worked out after the weapon and the capacity are in place, and again below once the
        // second weapon has joined.
        m->RecalculateFreeCapacity();
        l.Insert(std::move(m));
    }, [](IDListOfFileMgr<Mount>& l) {
        // A shot fired, the clock restarted, a reload under way and a second weapon taken in.
        Mount& m = *l.Find(3);
        m.weapons[0].count = 5;
        m.weapons[0].roundsReady = 1;
        m.timer = 10;
        m.readyShots = -1;
        m.inTransfer = 2;
        m.state = Mount::kStateReloading;
        WeaponRec extra;
        extra.id = 2;
        extra.weaponId = 4;
        extra.count = 1;
        extra.maxCount = 2;
        m.weapons.push_back(extra);
        m.RecalculateFreeCapacity();
    });
    // The seeds are gathered apart because they still lack the selecting byte. The number given
    // here has to match the target's switch: 1 pending, 2 actual, 3 mounts.
    for (FuzzSeed& s : mounts) seeds.push_back({s.name, Prefixed(3, s.bytes)});
    for (FuzzSeed& s : pending) seeds.push_back({s.name, Prefixed(1, s.bytes)});
    for (FuzzSeed& s : actual) seeds.push_back({s.name, Prefixed(2, s.bytes)});
    return seeds;
}
