// External attack models: made from the class record or the weapon's record through a temporary
// component registry, asked before the built-in roll, kept in saves and change records.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Arena/Components/AttackModel.h"
#include "Arena/Components/Weapon.h"
#include "Arena/Components/WeaponAttack.h"
#include "Arena/Entities/PlaneDamageModel.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/ProgramSettings.h"
#include "Event/WeaponFireEvents.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexWeapon.h"
#include "common/ClassManager.h"
#include "common/GameErrors.h"
#include "platform/ComRegistry.h"
#include "scenario/Side.h"
#include "support/AnnexTestData.h"
#include "support/TempFolder.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace {

namespace id = annexdata::id;
// The build passes the path of the plug-in library in this macro.
const std::string kPluginPath = ORVANEL_ATTACK_MODEL_PLUGIN;

const plat::CLSID kByWeapon = {0x5A1E0002, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
const plat::CLSID kStrong = {0x5A1E0002, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x02}};
const plat::CLSID kFails = {0x5A1E0002, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x03}};
const plat::CLSID kShortLoad = {0x5A1E0002, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x04}};
const plat::CLSID kInitFails = {0x5A1E0002, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x05}};
// Never registered in SetUp, so it stands for a model that the computer does not have.
const plat::CLSID kAbsent = {0x5A1E0002, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x09}};

int PluginCount(const char* name)
{
    // RTLD_NOLOAD yields a handle only if the library is already in the process. The counters are
    // thus those of the copy the game uses, and asking does not load it. The answer is 0 for a
    // library not loaded and -1 for an unknown name; the dlclose gives back the reference taken
    // here.
    void* h = ::dlopen(kPluginPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!h) return 0;
    auto fn = reinterpret_cast<int (*)()>(::dlsym(h, name));
    const int n = fn ? fn() : -1;
    ::dlclose(h);
    return n;
}

class AttackModelTest : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        // The old value is kept before it is overwritten, so that TearDown can restore it or
        // remove the variable. The registry used here lies in the temporary folder and leaves the
        // user's own untouched.
        if (const char* before = std::getenv("ORVANEL_COM_REGISTRY")) m_before = before;
        ::setenv("ORVANEL_COM_REGISTRY", m_dir.File("com-registry").c_str(), 1);
        ASSERT_TRUE(plat::SUCCEEDED(plat::CoInitializeEx(nullptr, plat::COINIT_APARTMENTTHREADED)));
        ClassManager::Shutdown();
        // Registering comes after the variable is set, otherwise the entries would land in another
        // registry.
        for (const auto& cls : {kByWeapon, kStrong, kFails, kShortLoad, kInitFails})
            ASSERT_EQ(plat::ComRegistry::Register(cls, kPluginPath), plat::S_OK);
        annexdata::FillFixtureAnnexes();
        // The annexes must be filled before this, as it walks the weapon records just made.
        WeaponAnnex->ForEach([](AnnexWeapon& w) { w.ClassifyWarheads(); });
        InstallAircraftAndWeaponModels();
        MakeSession().fileVersion = testunit::CurrentFileVersion();
        session->ioMode = Session::IoMode::ReadingOrSaving;
        World().Sides().AddSide(1);
        World().Sides().AddSide(2);
        SetGameMessageListener([this](const std::string& t) { log += t; });
    }
    void TearDown() override
    {
        // The listener holds a pointer to this fixture, so it goes first.
        SetGameMessageListener({});
        Program().showAttackResolution = false;
        annexdata::ResetAnnexes();
        // The world goes before the class manager, and COM is closed last, because the models are
        // COM objects that have to be released while COM is still up.
        WorldFixture::TearDown();
        ClassManager::Shutdown();
        plat::CoUninitialize();
        if (m_before) ::setenv("ORVANEL_COM_REGISTRY", m_before->c_str(), 1);
        else ::unsetenv("ORVANEL_COM_REGISTRY");
    }
    /// A missile of the class with `cls` as its attack model, in the world.
    Weapon& Missile(std::optional<plat::CLSID> cls, std::uint16_t unitId, std::uint16_t record = id::kSsm)
    {
        // The model is set in the shared class record and not in the single weapon, so it would
        // stay for later missiles; that is why each call either sets or clears it. It has to be
        // done before the weapon is built from the record.
        AnnexWeapon& rec = *FindAnnexWeapon(record);
        if (cls) rec.SetExternalAttackModel(ClassIdFromGuid(*cls));
        else rec.externalAttackModel.reset();
        auto w = std::make_unique<Weapon>(record, unitId);
        w->sideId = 1;
        w->SetLocation(LatLonPoint(0, 0));
        w->SetAltitude(10.0);
        return *static_cast<Weapon*>(World().Units().Insert(std::move(w)));
    }
    Ship& Target()
    {
        auto s = std::make_unique<Ship>(30, id::kDestroyer);
        s->sideId = 2;
        s->SetLocation(LatLonPoint(100, 0));
        auto* p = static_cast<Ship*>(World().Units().Insert(std::move(s)));
        // Defensive fire could change the outcome, and the tests count on the model or the plain
        // roll alone.
        p->mounts.RemoveAll();  // no point defence
        return *p;
    }
    static std::string Bytes(Unit& u)
    {
        ByteWriter w;
        u.Write(w);
        return w.Data();
    }
    WeaponDetonationEvent* Detonation()
    {
        // Searches from the start and answers the first detonation, or null if there is none. The
        // tests clear the events before each shot, so the result belongs to that shot.
        return static_cast<WeaponDetonationEvent*>(World().Events().FindNext(nullptr, Code(EventType::WeaponDetonation)));
    }
    // Counts side 1's missiles of one record only and adds up over the whole test, so callers
    // compare with a value taken earlier.
    std::uint32_t Tally(std::uint8_t fate) { return FindSide(1)->weaponTally[id::kSsm][fate]; }

    TempFolder m_dir;
    std::optional<std::string> m_before;
    std::string log;
};

TEST_F(AttackModelTest, TheClassRecordsModelIsMadeUnlessItIsMissingOrRefusesItsInit)
{
    EXPECT_NE(Missile(kByWeapon, 3).AttackModel(), nullptr);
    EXPECT_EQ(Missile(kInitFails, 4).AttackModel(), nullptr);
    EXPECT_EQ(Missile(kAbsent, 5).AttackModel(), nullptr);
    EXPECT_EQ(Missile(std::nullopt, 6).AttackModel(), nullptr);
    EXPECT_TRUE(errors.empty()) << "building reports nothing";
    // Taken while the weapon still lives; only unit 3 got a model, so erasing it must lower the
    // count by exactly one.
    const int live = PluginCount("AttackModelPlugin_Live");
    World().Units().Erase(World().Units().Find(3));
    EXPECT_EQ(PluginCount("AttackModelPlugin_Live"), live - 1) << "the weapon releases its model";
}

TEST_F(AttackModelTest, TheModelDecidesFirstAndAFailingOneLeavesItToTheRoll)
{
    // Makes the resolution write its messages, which the listener collects in log.
    Program().showAttackResolution = true;
    Ship& ship = Target();
    struct Case {
        std::optional<plat::CLSID> cls;
        std::uint16_t record;
        std::uint8_t effectiveness;  ///< on the detonation; 0 a miss
        const char* line;
    };
    // The by-weapon model hits with 60 % for weapon 2 (the missile) and misses with any other.
    FindAnnexWeapon(id::kTorpedo)->weaponFlags |= 0x40000000u;  // a direct attack, as the missile's
    // The model's 250 is cut to 100 on the detonation, while the message still shows the value as
    // the model gave it.
    const Case cases[] = {{kByWeapon, id::kSsm, 60, "External Attack Resolution: Hit, warhead effectiveness 60"},
                          {kByWeapon, id::kTorpedo, 0, "External Attack Resolution: Miss"},
                          {kStrong, id::kSsm, 100, "External Attack Resolution: Hit, warhead effectiveness 250"}};
    std::uint16_t unitId = 10;
    for (const Case& c : cases) {
        log.clear();
        World().Events().Clear();
        // Every shot takes a new unit id, as the weapon before it is marked removed but can still
        // be read.
        Weapon& w = Missile(c.cls, unitId++, c.record);
        w.targetId = ship.GetId();
        w.acquired = 1;
        ResolveAttack(&ship, w);
        ASSERT_NE(Detonation(), nullptr);
        EXPECT_EQ(Detonation()->effectiveness.Get(), c.effectiveness) << c.line;
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        // The weapon is used up on a miss as well as on a hit.
        EXPECT_TRUE(w.IsRemoved());
    }
    // A failing model: the built-in roll decides (the fixture missile's 80 % over many tries).
    const int resolvesBefore = PluginCount("AttackModelPlugin_Resolves");
    const std::uint32_t hitsBefore = Tally(weapon::fate::kHit), missesBefore = Tally(weapon::fate::kMissed);
    for (int i = 0; i < 40; ++i) {
        log.clear();
        World().Events().Clear();
        Weapon& w = Missile(kFails, unitId++);
        w.targetId = ship.GetId();
        w.acquired = 1;
        ResolveAttack(&ship, w);
        EXPECT_NE(log.find("External attack resolution model failed.  Using internal model."), std::string::npos);
        EXPECT_NE(log.find("pK 80%"), std::string::npos) << log;
    }
    // One call for each of the 40 shots: a model that fails is asked again the next time and not
    // switched off.
    EXPECT_EQ(PluginCount("AttackModelPlugin_Resolves"), resolvesBefore + 40);
    const std::uint32_t hits = Tally(weapon::fate::kHit) - hitsBefore, misses = Tally(weapon::fate::kMissed) - missesBefore;
    EXPECT_EQ(hits + misses, 40u);
    // At 80 % about 32 of 40 shots hit. The limits are wide because the roll is random; 40 hits in
    // a row would come up about once in 7500 runs.
    EXPECT_GT(hits, 20u);
    EXPECT_GT(misses, 0u);
    // The target knows of the attack only while the model decides.
    EXPECT_EQ(ship.flags2.Get() & 0x10000000u, 0u);
}

TEST_F(AttackModelTest, RecordsKeepTheModelAndReadingResumesAfterItsBlock)
{
    for (const auto& cls : {kByWeapon, kShortLoad}) {
        Weapon& w = Missile(cls, 3);
        const std::string once = Bytes(w);
        const int loads = PluginCount("AttackModelPlugin_Loads");
        ByteReader r(once);
        auto back = IDListTraits<Unit>::ReadNew(r);
        ASSERT_NE(back, nullptr) << r.Error();
        EXPECT_EQ(r.Left(), 0u) << "a Load reading less than its block leaves the rest behind";
        // Exactly one Load for one record read; the counter runs over the whole process, so the
        // difference is compared.
        EXPECT_EQ(PluginCount("AttackModelPlugin_Loads"), loads + 1);
        auto& again = static_cast<Weapon&>(*back);
        ASSERT_NE(again.AttackModel(), nullptr);
        // The model writes back the block it read.
        const std::string twice = Bytes(again);
        // Header 4 + 16 + 4 and a value of 4 make 28; the spare word of kShortLoad makes 32. The
        // block is the last part of the record, so it is cut from the end.
        const std::size_t block = cls == kShortLoad ? 32 : 28;
        EXPECT_EQ(twice.substr(twice.size() - block), once.substr(once.size() - block));
        ByteReader r2(twice);
        auto third = IDListTraits<Unit>::ReadNew(r2);
        ASSERT_NE(third, nullptr) << r2.Error();
        // The first comparison covers only the model's block; from the second writing on, the
        // whole record has to stay the same byte for byte.
        EXPECT_EQ(Bytes(*third), twice);
        // Frees id 3 for the next round and for the weapon built after the loop.
        World().Units().Erase(&w);
    }
    // A stored model whose Init fails reads nothing and leaves no model; the record reads on.
    Weapon& plain = Missile(std::nullopt, 3);
    const std::string whole = Bytes(plain);
    // Builds by hand the block that Model::Save would write: kind 1, class id, length 4, value 77.
    // It takes the place of the last four bytes of a record without a model.
    ByteWriter block;
    block.u32(1);
    const ClassId cls = ClassIdFromGuid(kInitFails);
    block.bytes(cls.data(), cls.size());
    block.u32(4);
    block.u32(77);
    const std::string withFailing = whole.substr(0, whole.size() - 4) + std::string(block.Data());
    const int loads = PluginCount("AttackModelPlugin_Loads");
    ByteReader r(withFailing);
    auto back = IDListTraits<Unit>::ReadNew(r);
    ASSERT_NE(back, nullptr) << r.Error();
    // Nothing may be left over: the four bytes of the value are skipped by their length, although
    // no model reads them.
    EXPECT_EQ(r.Left(), 0u);
    EXPECT_EQ(static_cast<Weapon&>(*back).AttackModel(), nullptr);
    EXPECT_EQ(PluginCount("AttackModelPlugin_Loads"), loads) << "no Load after a failed Init";
}

TEST_F(AttackModelTest, TheModelsChangeRecordPlaysBack)
{
    Weapon& w = Missile(kByWeapon, 3);
    // The tracker is bound before the changes are recorded.
    w.BindTracker(1);
    ByteWriter frame;
    w.RecordChanges(frame);
    ByteReader r(frame.Data());
    // Played back into the same weapon, so its model meets its own four bytes. If Record and
    // Playback disagreed on the length, r would fail or have bytes left.
    w.PlaybackChanges(r, true);
    EXPECT_TRUE(r.ok()) << r.Error();
    EXPECT_EQ(r.Left(), 0u) << "the model reads back what it recorded";
}

}  // namespace
