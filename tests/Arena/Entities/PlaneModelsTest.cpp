/*
 * Tests how units and weapons come by their damage model: from an external COM plug-in named in
 * their annex record or in a saved block, or else from the built-in model. The fixture points the
 * COM registry at a temporary file, registers four plug-in classes there and collects game
 * messages, so a test can judge an outcome by the model's capacity, the text reported and the
 * bytes left in the reader. Saved blocks are made by hand or cut from real records, and the tests
 * check that the reader still stands right after the block. The last group writes ini, udl and
 * SQLite files and checks which annex records the loaders then mark with an external class.
 */
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "../../database/SqliteFixture.h"
#include "Arena/Components/Weapon.h"
#include "Arena/Entities/Facility.h"
#include "Arena/Entities/Plane.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/Sub.h"
#include "Arena/Entities/PlaneDamageModel.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/ProgramSettings.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexFacility.h"
#include "annex/AnnexPlane.h"
#include "annex/AnnexShip.h"
#include "annex/AnnexSub.h"
#include "annex/AnnexWeapon.h"
#include "common/ClassManager.h"
#include "database/IDatabase.h"
#include "common/GameErrors.h"
#include "platform/ComRegistry.h"
#include "platform/Guid.h"
#include "support/AnnexTestData.h"
#include "support/TempFolder.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace {

namespace id = annexdata::id;
const std::string kPluginPath = ORVANEL_DAMAGE_MODEL_PLUGIN;

// The class ids differ only in their last byte, which picks the plug-in's behaviour: a working
// model of capacity 7, one whose Init fails, one that is refused when asked for, and one that
// reads past its data.
const plat::CLSID kKeeps = {0x5A1E0001, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
const plat::CLSID kInitFails = {0x5A1E0001, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x02}};
const plat::CLSID kRefuses = {0x5A1E0001, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x03}};
const plat::CLSID kGreedy = {0x5A1E0001, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x04}};
// Left out of the registration in SetUp, so creating it fails the way a plug-in that is not
// installed would.
const plat::CLSID kAbsent = {0x5A1E0001, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x09}};

// Asks the plug-in itself how many loads it has counted, without bringing it into the process.
// Gives 0 when the library is not resident and -1 when it lacks the exported counter.
int PluginLoads()
{
    // RTLD_NOLOAD yields a handle only if the library is already mapped. That handle still adds a
    // reference, so it has to be closed again below.
    void* h = ::dlopen(kPluginPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!h) return 0;
    auto fn = reinterpret_cast<int (*)()>(::dlsym(h, "DamageModelPlugin_Loads"));
    const int n = fn ? fn() : -1;
    ::dlclose(h);
    return n;
}

// Holds a private COM registry, filled annexes and a session in reading-or-saving mode for each
// test. Messages gather in a vector that tests clear between steps when they count them.
class PlaneModelsTest : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        // Copied into a string before setenv, because the pointer from getenv may not survive the
        // change. An empty optional means the variable was not set, which TearDown must tell apart
        // from an empty value.
        if (const char* before = std::getenv("ORVANEL_COM_REGISTRY")) m_before = before;
        ::setenv("ORVANEL_COM_REGISTRY", m_dir.File("com-registry").c_str(), 1);
        ASSERT_TRUE(plat::SUCCEEDED(plat::CoInitializeEx(nullptr, plat::COINIT_APARTMENTTHREADED)));
        ClassManager::Shutdown();
        // Registration has to follow the setenv above, so that the entries land in the temporary
        // registry and not in the user's own.
        for (const auto& cls : {kKeeps, kInitFails, kRefuses, kGreedy})
            ASSERT_EQ(plat::ComRegistry::Register(cls, kPluginPath), plat::S_OK);
        annexdata::FillFixtureAnnexes();
        InstallAircraftAndWeaponModels();
        MakeSession().fileVersion = testunit::CurrentFileVersion();
        session->ioMode = Session::IoMode::ReadingOrSaving;  // a saved game: fuel fractions are stored
        SetGameMessageListener([this](const std::string& t) { messages.push_back(t); });
    }
    void TearDown() override
    {
        // The listener captures this fixture, so it is removed before anything else is taken down
        // and could still post a message.
        SetGameMessageListener({});
        annexdata::ResetAnnexes();
        WorldFixture::TearDown();
        // The database and the class manager are closed while COM is still initialised, since both
        // may hold on to COM objects until then.
        IDatabase::Shutdown();
        ClassManager::Shutdown();
        plat::CoUninitialize();
        if (m_before) ::setenv("ORVANEL_COM_REGISTRY", m_before->c_str(), 1);
        else ::unsetenv("ORVANEL_COM_REGISTRY");
        Program().programFolder.clear();
    }
    /// A category-1 block for `cls` holding `data`, then a marker the next reader must find.
    static std::string Block(const plat::CLSID& cls, const std::string& data)
    {
        ByteWriter w;
        w.u32(1);
        const ClassId id = ClassIdFromGuid(cls);
        w.bytes(id.data(), id.size());
        w.u32(static_cast<std::uint32_t>(data.size()));
        w.bytes(data);
        // The marker lies outside the declared length. For ten data bytes the block is 4 + 16 + 4
        // + 10 = 34 bytes, and a reader that has kept step finds the marker at offset 34.
        w.u32(0xFEEDF00D);
        return std::string(w.Data());
    }

    TempFolder m_dir;
    std::optional<std::string> m_before;
    std::vector<std::string> messages;
};

TEST_F(PlaneModelsTest, BuildChoosesTheExternalModelOrFallsBackQuietly)
{
    AnnexPlane& rec = *FindAnnexPlane(id::kFighter);
    struct Case { plat::CLSID cls; std::uint32_t capacity; };
    // Capacity tells the models apart: 7 comes from the plug-in, 1 from the built-in model of this
    // plane. The three failing classes must all end at 1.
    for (const Case& c : {Case{kKeeps, 7}, Case{kInitFails, 1}, Case{kRefuses, 1}, Case{kAbsent, 1}}) {
        // The class is set on the shared annex record before the plane is built, because the
        // constructor chooses the model from it.
        rec.SetExternalDamageModel(ClassIdFromGuid(c.cls));
        Plane p(id::kFighter, 4, 0);
        ASSERT_NE(p.damageModel, nullptr);
        EXPECT_EQ(p.damageModel->GetCapacity(), c.capacity) << plat::GuidToString(c.cls);
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(PlaneModelsTest, RecordsWriteReadWriteEqualBytes)
{
    // The built-in pass must come first: the external class stays on the annex record once it is
    // set.
    for (bool external : {false, true}) {
        if (external) FindAnnexPlane(id::kFighter)->SetExternalDamageModel(ClassIdFromGuid(kKeeps));
        Plane p(id::kFighter, 4, id::kAirToAir);
        p.homeBaseId = 9;
        p.SetAltitude(3000);
        p.SetOrderedAltitude(3000);
        p.SensorsChanged();
        p.SetSpeed(p.speed, p.altitude, false);  // engines chosen as a read chooses them
        ByteWriter first;
        p.Write(first);
        ByteReader r(first.Data());
        // Read expects the type letter to have been consumed already, so the test takes it off
        // first.
        ASSERT_EQ(r.u8(), 'P');
        Plane back;
        ASSERT_TRUE(back.Read(r)) << r.Error();
        EXPECT_EQ(r.Left(), 0u);
        EXPECT_EQ(back.homeBaseId, 9);
        EXPECT_EQ(back.damageModel->GetCapacity(), external ? 7u : 1u);
        ByteWriter second;
        back.Write(second);
        const std::string a(first.Data()), b(second.Data());
        // The four-iterator mismatch stops at the end of the shorter string, so an offset equal to
        // the size of the first means no byte differed. The sizes are compared separately to catch
        // extra bytes at the end of the second.
        const auto at = std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
        EXPECT_EQ(a.size(), b.size());
        // On failure the dump starts eight bytes before the first difference, or at the start of
        // the record if there are fewer. A difference at 20 shows bytes 12 to 35 of both records.
        EXPECT_EQ(at, static_cast<std::ptrdiff_t>(a.size())) << "records differ from byte " << at << ": " << HexBytes(a.substr(at > 8 ? at - 8 : 0, 24)) << " / " << HexBytes(b.substr(at > 8 ? at - 8 : 0, 24));
    }
}

TEST_F(PlaneModelsTest, AbsentComponentSkipsExactlyItsBlock)
{
    Plane p;
    const std::string bytes = Block(kAbsent, "0123456789");
    ByteReader r(bytes);
    ASSERT_TRUE(p.CreateDamageModel(r));
    // Finding the marker proves that exactly the ten data bytes were passed over, though no
    // component was there to read them.
    EXPECT_EQ(r.u32(), 0xFEEDF00Du);
    EXPECT_EQ(p.damageModel->GetCapacity(), 1u);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Unable to load Damage Model Class Factory"), std::string::npos);

    // Cleared so that the count of one below belongs to the refused class alone. That class is
    // registered but does not yield a usable factory, hence the different message.
    messages.clear();
    const std::string refused = Block(kRefuses, "ab");
    ByteReader r2(refused);
    ASSERT_TRUE(p.CreateDamageModel(r2));
    EXPECT_EQ(r2.u32(), 0xFEEDF00Du);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Incorrect Damage Model Class Factory"), std::string::npos);
}

TEST_F(PlaneModelsTest, InitFailingAtLoadGivesTheMessageAndNoLoad)
{
    Plane p;
    p.name = "Viper";
    // Taken beforehand because the counter belongs to the process and other tests may have moved
    // it. Only the difference matters: a model whose Init failed must not be asked to load its
    // data.
    const int loads = PluginLoads();
    const std::string bytes = Block(kInitFails, "abcd");
    ByteReader r(bytes);
    ASSERT_TRUE(p.CreateDamageModel(r));
    EXPECT_EQ(r.u32(), 0xFEEDF00Du);
    EXPECT_EQ(p.damageModel->GetCapacity(), 1u);
    EXPECT_EQ(PluginLoads(), loads);
    ASSERT_EQ(messages.size(), 1u);
    // Matched letter for letter, with both spaces before the name. The annex ID is 0 because the
    // plane was default-constructed.
    EXPECT_NE(messages[0].find("Could not initialize damage model for  Viper, Annex ID: 0"), std::string::npos);
}

TEST_F(PlaneModelsTest, PluginReadingTooMuchOrTooLittleKeepsTheStreamInStep)
{
    Plane p;
    // The greedy class wants more than the four bytes it is given, while kKeeps gets eight and
    // leaves some unread. In both cases the declared length, not what the plug-in took, decides
    // where reading resumes. The second block also replaces the model left by the first.
    for (const auto& [cls, data] : {std::pair{kGreedy, std::string("abcd")}, std::pair{kKeeps, std::string("abcdefgh")}}) {
        const std::string bytes = Block(cls, data);
        ByteReader r(bytes);
        ASSERT_TRUE(p.CreateDamageModel(r));
        EXPECT_EQ(r.u32(), 0xFEEDF00Du);
        EXPECT_TRUE(r.ok());
    }
}

TEST_F(PlaneModelsTest, DamagedBlocksFailTheLoad)
{
    Plane p;
    p.name = "Viper";
    {
        ByteWriter w;
        w.u32(1);
        w.bytes(std::string(16, '\0'));
        // Four bytes follow against a declared 1000, so the block cannot be skipped and the load
        // has to fail.
        w.u32(1000);  // more than is left
        w.u32(0);
        ByteReader r(w.Data());
        EXPECT_FALSE(p.CreateDamageModel(r));
    }
    {
        ByteWriter w;
        // The hand-made blocks use kind 1 for an external model. An unknown kind says nothing
        // about how long the block is, so reading cannot go on.
        w.u32(7);
        ByteReader r(w.Data());
        EXPECT_FALSE(p.CreateDamageModel(r));
        EXPECT_NE(r.Error().find("cateogry value = 7"), std::string::npos);
    }
    {
        // The same missing class is skipped with a message in ordinary loading, but during replay
        // playback it is an error. The flag is put back afterwards so the next case runs in normal
        // mode.
        session->replayPlayback = 1;
        const std::string bytes = Block(kAbsent, "x");
        ByteReader r(bytes);
        EXPECT_FALSE(p.CreateDamageModel(r));
        EXPECT_NE(r.Error().find("Cannot continue, missing required external model {5A1E0001-0001-4000-8000-000000000009}"),
                  std::string::npos);
        session->replayPlayback = 0;
    }
    {
        // The version is not restored, so a case added after this one would also run as an old
        // file.
        session->fileVersion = FormatVersion(3, 8, 0, 0);  // no block in these files
        // The explicit length keeps the zero bytes in the view. Read as a block these bytes would
        // be kind 7 and fail, so success with all four left shows that nothing was consumed.
        ByteReader r(std::string_view("\x07\x00\x00\x00", 4));
        EXPECT_TRUE(p.CreateDamageModel(r));
        EXPECT_EQ(r.Left(), 4u);
        EXPECT_EQ(p.damageModel->GetCapacity(), 1u);
    }
}

/// Ships, subs and facilities hold external blocks as planes do: a plug-in model comes back with its own
/// state, one whose Init refuses or that is missing gives way to the class's built-in model, and the
/// record reads on in step after the block.
TEST_F(PlaneModelsTest, ShipsSubsAndFacilitiesReadExternalBlocks)
{
    // What the shared loop needs for one unit type: the letter that opens its record, a way to
    // make a full unit to save and a blank one to read into, and the capacity its built-in model
    // takes from the annex.
    struct Kind {
        char letter;
        const char* name;
        std::function<std::unique_ptr<Unit>()> make, blank;
        std::uint32_t classCapacity;
    };
    const Kind kinds[] = {
        {'S', "Ship", [] { return std::make_unique<Ship>(5, id::kDestroyer); }, [] { return std::make_unique<Ship>(); },
         FindAnnexShip(id::kDestroyer)->damagePoints},
        {'U', "Sub", [] { return std::make_unique<Sub>(6, id::kDieselSub); }, [] { return std::make_unique<Sub>(); },
         FindAnnexSub(id::kDieselSub)->damagePoints},
        {'F', "Facility",
         [] {
             auto f = std::make_unique<Facility>(id::kBunker);
             f->SetId(7);
             return std::unique_ptr<Unit>(std::move(f));
         },
         [] { return std::make_unique<Facility>(); }, FindAnnexFacility(id::kBunker)->damagePoints},
    };
    const ClassId keeps = ClassIdFromGuid(kKeeps);
    const std::string keepsBytes(reinterpret_cast<const char*>(keeps.data()), keeps.size());
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        // Without this a built-in model could also report 7 and pass for the plug-in's.
        ASSERT_GT(k.classCapacity, 7u);
        std::unique_ptr<Unit> u = k.make();
        IDamageModel* model = CreateExternalDamageModel(keeps);
        ASSERT_NE(model, nullptr);
        ASSERT_TRUE(model->Init(static_cast<IUnitInfo*>(u.get()), ModelRandomGen()));
        u->SetDamageModel(model);
        ByteWriter w;
        u->Write(w);
        const std::string saved(w.Data());
        // Searching for the class id finds the block without knowing the layout of the record
        // before it. The kind then lies at at - 4, the length at at + 16 and the model's data at
        // at + 20.
        const std::size_t at = saved.find(keepsBytes);
        ASSERT_NE(at, std::string::npos) << "the block names its class";
        // With `cls` in place of the saved class: the capacity read back, or a failed read.
        auto readAs = [&](const plat::CLSID& cls, std::uint32_t length = 4) -> std::optional<std::uint32_t> {
            std::string bytes = saved;
            const ClassId c = ClassIdFromGuid(cls);
            // Sixteen bytes replace sixteen, so nothing after the class id moves.
            bytes.replace(at, c.size(), reinterpret_cast<const char*>(c.data()), c.size());
            // The length is stored low byte first: 4 becomes 04 00 00 00, and 100000 becomes A0 86
            // 01 00.
            for (int i = 0; i < 4; ++i) bytes[at + 16 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
            ByteReader r(bytes);
            EXPECT_EQ(r.u8(), static_cast<std::uint8_t>(k.letter));
            std::unique_ptr<Unit> back = k.blank();
            if (!back->Read(r)) return std::nullopt;
            EXPECT_EQ(r.Left(), 0u) << "the record reads on in step after the block";
            // Only this class can be compared on rewriting, since the others have given way to the
            // built-in model by now and would write a different block.
            if (cls == kKeeps) {
                ByteWriter again;
                back->Write(again);
                // The block as it was read (kind, class, length, the model's own bytes); other fields of a
                // rebuilt unit may be normalised on reading.
                const std::string a(again.Data());
                EXPECT_EQ(a.size(), saved.size());
                // 28 bytes cover the kind (4), the class id (16), the length (4) and the model's
                // own state (4).
                EXPECT_EQ(HexBytes(a.substr(at - 4, 28)), HexBytes(saved.substr(at - 4, 28))) << "written again, the same block";
            }
            // A missing model counts as 0, which matches none of the expected capacities.
            return back->damageModel ? back->damageModel->GetCapacity() : 0;
        };
        EXPECT_EQ(readAs(kKeeps), std::optional<std::uint32_t>(7u));
        EXPECT_EQ(readAs(kInitFails), std::optional<std::uint32_t>(k.classCapacity));
        // A failed Init is silent for these units, unlike for a plane, so no message has come from
        // either read so far.
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(readAs(kAbsent), std::optional<std::uint32_t>(k.classCapacity));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], std::string("Loading ") + k.name + ", Unable to load Damage Model Class Factory");
        messages.clear();
        EXPECT_EQ(readAs(kKeeps, 100000), std::nullopt) << "a length beyond the bytes left";
        session->replayPlayback = 1;
        EXPECT_EQ(readAs(kAbsent), std::nullopt) << "a replay cannot go on without the model";
        // Reset before the next kind, whose read of the missing class must again fall back instead
        // of failing.
        session->replayPlayback = 0;
        // The failed reads may have reported something, and the next kind starts by expecting an
        // empty list.
        messages.clear();
    }
}

// Adds the files from which external models are assigned: an ini names the tables and the default,
// a udl of a given name points to the database, and a junction table ties annex IDs to models.
class ExternalTablesTest : public PlaneModelsTest {
protected:
    void Tables(const std::string& ini, const std::string& udl, const std::string& junctionColumn)
    {
        // The loaders look for their files under the program folder. TearDown clears it again.
        Program().programFolder = m_dir.Dir();
        const std::string guid1 = plat::GuidToString(kKeeps), guid2 = plat::GuidToString(kGreedy);
        // Each junction row tests one path: (2, 2) gives annex record 2 the greedy class, (999, 2)
        // names a record that does not exist, and (1, 3) leads to class text that is no GUID.
        fixture::MakeDatabase(m_dir.File(udl + ".db"),
                              {"CREATE TABLE \"Model Table\" (ID INTEGER, ModelCLSID TEXT)",
                               "CREATE TABLE Junction (" + junctionColumn + " INTEGER, ModelID INTEGER)",
                               "INSERT INTO \"Model Table\" VALUES (1, '" + guid1 + "'), (2, '" + guid2 + "'), (3, 'nonsense')",
                               "INSERT INTO Junction VALUES (2, 2), (999, 2), (1, 3)"});
        m_dir.Write(udl + ".udl", fixture::Utf8Udl("Provider=SQLite;Data Source=" + m_dir.File(udl + ".db")));
        m_dir.Write(ini + ".ini", "[TABLES]\nJunction=Junction\nModel=Model Table\n[DEFAULT]\nModelID=" + m_defaultId + "\n");
    }
    // Written into the ini by Tables, so a test has to change it before that call. A value of 0
    // means no default.
    std::string m_defaultId = "1";
};

TEST_F(ExternalTablesTest, DefaultThenJunctionRowsAndBadRowsSkipped)
{
    Tables("DMPlaneExternal", "DMPlaneExternal", "PlaneID");
    LoadExternalPlaneModels();
    ASSERT_TRUE(FindAnnexPlane(id::kFighter)->externalDamageModel);  // the bad class text leaves the default
    EXPECT_EQ(*FindAnnexPlane(id::kFighter)->externalDamageModel, ClassIdFromGuid(kKeeps));
    ASSERT_TRUE(FindAnnexPlane(id::kHelicopter)->externalDamageModel);
    EXPECT_EQ(*FindAnnexPlane(id::kHelicopter)->externalDamageModel, ClassIdFromGuid(kGreedy));
    // This plane has no junction row, so it keeps the default, model 1.
    EXPECT_EQ(*FindAnnexPlane(id::kVtol)->externalDamageModel, ClassIdFromGuid(kKeeps));
}

TEST_F(ExternalTablesTest, NoDefaultOnlyListedPlanes)
{
    m_defaultId = "0";
    Tables("DMPlaneExternal", "DMPlaneExternal", "PlaneID");
    LoadExternalPlaneModels();
    // The fighter's only row has unusable class text, and with no default to fall back on it stays
    // unset.
    EXPECT_FALSE(FindAnnexPlane(id::kFighter)->externalDamageModel);
    EXPECT_TRUE(FindAnnexPlane(id::kHelicopter)->externalDamageModel);
}

TEST_F(ExternalTablesTest, WeaponsGetDamageModelsOnlyFromTheirFile)
{
    Tables("DMWeaponExternal", "DMWeaponExternal", "WeaponID");
    LoadExternalWeaponModels();
    ASSERT_TRUE(FindAnnexWeapon(id::kSsm)->externalDamageModel);
    EXPECT_EQ(*FindAnnexWeapon(id::kSsm)->externalDamageModel, ClassIdFromGuid(kGreedy));
    EXPECT_EQ(*FindAnnexWeapon(id::kTorpedo)->externalDamageModel, ClassIdFromGuid(kKeeps));
    EXPECT_FALSE(FindAnnexWeapon(id::kSsm)->externalAttackModel);
    Weapon w(id::kSsm, 3);
    // Shows that the class on the annex record reaches a weapon built afterwards: 7 is the
    // plug-in's capacity, against 1 for the built-in model.
    EXPECT_EQ(w.damageModel->GetCapacity(), 7u);
}

TEST_F(ExternalTablesTest, TheAttackModelFileNamesAttackModelsOnly)
{
    Tables("AttackModelExternal", "AttackModelExternal", "WeaponID");
    LoadExternalWeaponModels();
    ASSERT_TRUE(FindAnnexWeapon(id::kSsm)->externalAttackModel);
    EXPECT_EQ(*FindAnnexWeapon(id::kSsm)->externalAttackModel, ClassIdFromGuid(kGreedy));
    EXPECT_EQ(*FindAnnexWeapon(id::kTorpedo)->externalAttackModel, ClassIdFromGuid(kKeeps));
    EXPECT_FALSE(FindAnnexWeapon(id::kSsm)->externalDamageModel);
    // These classes serve damage models: asked for an attack model they make none, and the built-in
    // resolution stays.
    Weapon w(id::kSsm, 3);
    EXPECT_EQ(w.AttackModel(), nullptr);
    EXPECT_EQ(w.damageModel->GetCapacity(), 1u);
}

TEST_F(ExternalTablesTest, MissingFilesLeaveTheBuiltInModels)
{
    // The folder is still empty here, so both loaders run without any ini and must leave the
    // records alone.
    Program().programFolder = m_dir.Dir();
    LoadExternalPlaneModels();
    LoadExternalWeaponModels();
    EXPECT_FALSE(FindAnnexPlane(id::kFighter)->externalDamageModel);
    EXPECT_FALSE(FindAnnexWeapon(id::kSsm)->externalDamageModel);
    // An ini that is present but names no model table has to end the same way as no ini.
    m_dir.Write("DMPlaneExternal.ini", "[TABLES]\nJunction=J\n");  // no model table
    LoadExternalPlaneModels();
    EXPECT_FALSE(FindAnnexPlane(id::kFighter)->externalDamageModel);
}

}  // namespace
