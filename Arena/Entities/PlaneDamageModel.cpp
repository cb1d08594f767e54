/*
 * Gives aircraft and weapons a one-hit damage model and puts either it or an external plug-in
 * model on a unit, both at build time and when a saved record is read. A stored block starts with
 * a category word: 0 is the built-in state, 1 a class id, a length and that many bytes for the
 * plug-in. The plug-in's bytes are taken from the record before the model is created, so the
 * reader stands at the next field whether or not the model works. Both paths attach a damage model
 * first, then call Init, and fall back to a built-in one on refusal. A replay stops when a plug-in
 * cannot be created, while other loads report it and go on.
 */
#include "Arena/Entities/PlaneDamageModel.h"

#include <functional>

#include "Arena/Components/AttackModel.h"

#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/UnitFateEvents.h"
#include "common/ClassManager.h"
#include "common/RandomGen.h"
#include "common/VcrPlayback.h"
#include "common/GameErrors.h"
#include "platform/Guid.h"

DamageModel_Plane::DamageModel_Plane(IUnitInfo* unit, ByteReader& r) : m_unit(unit)
{
    // The category word was already read by ReadPlaneDamageModelBlock, so this is the second,
    // reserved word that Save writes. Nothing is checked here; the caller tests the reader
    // afterwards.
    r.u32();
    destroyed = r.u8();
    lastRecorded = destroyed;
}

plat::HRESULT DamageModel_Plane::QueryInterface(const plat::IID& iid, void** out)
{
    if (!out) return plat::E_POINTER;
    if (iid == plat::IID_IUnknown || iid == IID_IDamageModel) {
        *out = static_cast<IDamageModel*>(this);
        // The caller receives its own reference and must Release it.
        AddRef();
        return plat::S_OK;
    }
    *out = nullptr;
    return plat::E_NOINTERFACE;
}

std::uint32_t DamageModel_Plane::Release()
{
    // The count starts at 1 for the creator, so the object deletes itself when that reference and
    // those added later are gone. The count is kept in a local because the member no longer exists
    // after the delete.
    const std::uint32_t left = --m_refs;
    if (left == 0) delete this;
    return left;
}

bool DamageModel_Plane::ApplyDamage(std::uint32_t, std::uint32_t, float, float)
{
    if (destroyed) return false;
    // Set before the event is scheduled, so a further hit returns false above and the unit gets
    // one destroyed event. Without a unit the state still changes, but no event is sent.
    destroyed = 1;
    if (m_unit) ScheduleEvent(new UnitDestroyedEvent(m_unit->GetID(), 0));
    return true;
}

void DamageModel_Plane::Load(IModelStreamIn* in)
{
    std::uint8_t reserved[4];
    // Expects the stream to stand after the category word. A short stream leaves the flag as it
    // was.
    if (in->ReadBytes(reserved, 4)) in->ReadBytes(&destroyed, 1);
    lastRecorded = destroyed;
}

void DamageModel_Plane::Save(IModelStreamOut* out)
{
    const std::uint8_t zeros[8] = {};
    out->WriteBytes(zeros, 8);
    out->WriteBytes(&destroyed, 1);
}

void DamageModel_Plane::Record(IModelStreamOut* out)
{
    // Holds the state now and at the previous record, so playback can step either way. A hit
    // between two records gives 1, 0: forward sets destroyed to 1, backward returns it to 0.
    const std::uint8_t bytes[6] = {0, 0, 0, 0, destroyed, lastRecorded};
    out->WriteBytes(bytes, 6);
    lastRecorded = destroyed;
}

void DamageModel_Plane::Playback(IModelStreamIn* in, bool forward)
{
    std::uint8_t bytes[6];
    if (!in->ReadBytes(bytes, 6)) return;
    if (forward) {
        destroyed = bytes[4];
        lastRecorded = bytes[5];
    } else {
        destroyed = bytes[5];
    }
}

plat::GUID GuidFromClassId(const ClassId& id)
{
    plat::GUID g{};
    // The first three fields are little-endian in the id: bytes 01 02 03 04 give Data1 0x04030201.
    // The casts come before the shifts so that a high top byte does not shift into the sign bit of
    // an int. Data4 is copied byte by byte.
    g.Data1 = static_cast<std::uint32_t>(id[0]) | static_cast<std::uint32_t>(id[1]) << 8 |
              static_cast<std::uint32_t>(id[2]) << 16 | static_cast<std::uint32_t>(id[3]) << 24;
    g.Data2 = static_cast<std::uint16_t>(id[4] | id[5] << 8);
    g.Data3 = static_cast<std::uint16_t>(id[6] | id[7] << 8);
    for (int i = 0; i < 8; ++i) g.Data4[i] = id[8 + i];
    return g;
}

ClassId ClassIdFromGuid(const plat::GUID& g)
{
    ClassId id{};
    for (int i = 0; i < 4; ++i) id[i] = static_cast<std::uint8_t>(g.Data1 >> (8 * i));
    id[4] = static_cast<std::uint8_t>(g.Data2);
    id[5] = static_cast<std::uint8_t>(g.Data2 >> 8);
    id[6] = static_cast<std::uint8_t>(g.Data3);
    id[7] = static_cast<std::uint8_t>(g.Data3 >> 8);
    for (int i = 0; i < 8; ++i) id[8 + i] = g.Data4[i];
    return id;
}

void* CreateExternalModel(const ClassId& cls, const plat::IID& iid, ExternalModelFault* fault)
{
    if (fault) *fault = ExternalModelFault::kNone;
    plat::ComPtr<plat::IClassFactory> factory;
    if (!ClassManager::GetClassFactory(GuidFromClassId(cls), factory)) {
        if (fault) *fault = ExternalModelFault::kNoFactory;
        return nullptr;
    }
    void* made = nullptr;
    // A success code with a null pointer counts as a refusal too.
    if (factory->CreateInstance(nullptr, iid, &made) < 0 || !made) {
        if (fault) *fault = ExternalModelFault::kRefused;
        return nullptr;
    }
    // The caller owns the returned reference and must cast the pointer to the interface named by
    // iid and no other, since void* carries no type.
    return made;
}

IDamageModel* CreateExternalDamageModel(const ClassId& cls, ExternalModelFault* fault)
{
    return static_cast<IDamageModel*>(CreateExternalModel(cls, IID_IDamageModel, fault));
}

IRandomNumber* ModelRandomGen()
{
    if (RandomGen* world = GetArenaRandomGen()) return world;
    // Plug-ins may keep the generator they are given: one that lives as long as the program.
    static RandomGen spare;
    return &spare;
}

void InstallPlaneDamageModel(Unit& unit, const std::optional<ClassId>& cls)
{
    unit.SetDamageModel(nullptr);
    if (cls) {
        if (IDamageModel* model = CreateExternalDamageModel(*cls)) {
            unit.SetDamageModel(model);
            if (!model->Init(static_cast<IUnitInfo*>(&unit), ModelRandomGen())) unit.SetDamageModel(nullptr);
        }
    }
    // Reached with no model when no class was given, creation failed or Init refused, so the unit
    // leaves here with a model in each case.
    if (!unit.damageModel) unit.SetDamageModel(new DamageModel_Plane(static_cast<IUnitInfo*>(&unit)));
}

void WritePlaneDamageModelBlock(Unit& unit, ByteWriter& w)
{
    if (unit.damageModel) {
        ModelStreamOut out(w);
        unit.damageModel->Save(&out);
        return;
    }
    // The built-in model's form of an intact unit.
    w.u32(0);
    // Together with the category word and the flag byte this makes 9 bytes, the same size and
    // order as DamageModel_Plane::Save, so the reader needs no special case.
    w.u32(0);
    w.u8(0);
}

namespace {

/// Class id and length of a category-1 block; the data bound to the bytes left. False, reader failed.
bool ReadExternalBlockHead(Unit& unit, ByteReader& r, const char* what, ClassId& cls, std::string_view& data)
{
    const std::string_view id = r.bytes(cls.size());
    const std::uint32_t length = r.u32();
    if (!r.ok()) return false;
    // Checked before the data is taken: a length of 40 with 25 bytes left fails with both numbers
    // in the message. The class id is copied out only after the reads are known to be good.
    if (length > r.Left()) {
        r.Fail(std::string(what) + " " + std::to_string(unit.GetId()) + ": model data of " + std::to_string(length) +
               " bytes, " + std::to_string(r.Left()) + " left");
        return false;
    }
    std::copy(id.begin(), id.end(), cls.begin());
    // The model reads its own bytes only; the record goes on after them whatever it reads.
    data = r.bytes(length);
    return r.ok();
}

bool FailUnknownCategory(Unit& unit, ByteReader& r, const char* kind, const char* model, std::uint32_t category)
{
    // Returns false in every case, so that callers can fail the reader and leave in one statement.
    r.Fail(std::string("Unknown Model Category in ") + kind + "::Create" + model + "Model, " + kind + " = " + unit.name +
           ", ID = " + std::to_string(unit.GetId()) + ", cateogry value = " + std::to_string(category) + "\n");
    return false;
}

bool FailMissingInReplay(ByteReader& r, const ClassId& cls)
{
    r.Fail("Cannot continue, missing required external model " + plat::GuidToString(GuidFromClassId(cls)) + "\n");
    return false;
}

}  // namespace

bool ReadExternalDamageModelBlock(Unit& unit, ByteReader& r, const char* kind, const std::function<IDamageModel*()>& builtIn)
{
    unit.SetDamageModel(nullptr);
    ClassId cls{};
    std::string_view data;
    if (!ReadExternalBlockHead(unit, r, kind, cls, data)) return false;
    ExternalModelFault fault = ExternalModelFault::kNone;
    if (IDamageModel* model = CreateExternalDamageModel(cls, &fault)) {
        unit.SetDamageModel(model);
        if (model->Init(static_cast<IUnitInfo*>(&unit), ModelRandomGen())) {
            ByteReader sub(data);
            ModelStreamIn in(sub);
            model->Load(&in);
            return true;
        }
        if (std::string_view(kind) == "Plane")
            ReportNonfatalError("Could not initialize damage model for " + std::string(unit.dataBlockLabel) + " " +
                                unit.name + ", Annex ID: " + std::to_string(unit.databaseId.Get()) + "\n");
        // The stored bytes belong to the plug-in's format and are dropped, so the replacement
        // starts from its own initial state. Only the "Plane" kind reports this refusal.
        unit.SetDamageModel(builtIn());
        return true;
    }
    ReportNonfatalError(std::string("Loading ") + kind +
                        (fault == ExternalModelFault::kNoFactory
                             ? ", Unable to load Damage Model Class Factory"
                             : ", Incorrect Damage Model Class Factory Loaded (no damage model created)"));
    // The fault was already reported above; here a replay also fails the reader, while a normal
    // load continues with the built-in model.
    if (IsVcrPlayback()) return FailMissingInReplay(r, cls);
    unit.SetDamageModel(builtIn());
    return true;
}

bool ReadPlaneDamageModelBlock(Unit& unit, ByteReader& r, const char* kind, bool stored)
{
    unit.SetDamageModel(nullptr);
    auto builtIn = [&unit]() -> IDamageModel* { return new DamageModel_Plane(static_cast<IUnitInfo*>(&unit)); };
    // Nothing is read from the record in this case, so the reader does not move.
    if (!stored) {
        unit.SetDamageModel(builtIn());
        return true;
    }
    const std::uint32_t category = r.u32();
    if (!r.ok()) return false;
    if (category == 0) {
        unit.SetDamageModel(new DamageModel_Plane(static_cast<IUnitInfo*>(&unit), r));
        // The constructor reads five more bytes without checking them, so a truncated record shows
        // up here.
        return r.ok();
    }
    if (category != 1) return FailUnknownCategory(unit, r, kind, "Damage", category);
    return ReadExternalDamageModelBlock(unit, r, kind, builtIn);
}

bool ReadAttackModelBlock(Unit& unit, ByteReader& r, IAttackModel*& model)
{
    model = nullptr;
    const std::uint32_t category = r.u32();
    if (!r.ok()) return false;
    if (category == 0) return true;
    if (category != 1) return FailUnknownCategory(unit, r, "Weapon", "Attack", category);
    ClassId cls{};
    std::string_view data;
    if (!ReadExternalBlockHead(unit, r, "Weapon", cls, data)) return false;
    ExternalModelFault fault = ExternalModelFault::kNone;
    if (auto* made = static_cast<IAttackModel*>(CreateExternalModel(cls, IID_IAttackModel, &fault))) {
        IUnitInfo2* self = static_cast<IUnitInfo2*>(&unit);
        // This Init returns an HRESULT, where negative means failure, unlike the bool of the
        // damage model. It gets the address of a local pointer, which is valid only during the
        // call.
        if (made->Init(&self, ModelRandomGen()) < 0) {
            made->Release();  // a model that refused its Init reads nothing; its bytes are passed
            return true;
        }
        // The model reads its own bytes only; the record goes on after them whatever it reads.
        ByteReader sub(data);
        ModelStreamIn in(sub);
        made->Load(&in);
        // Handed over with the reference from its creation, which the caller must release; this
        // function does not attach it to the unit.
        model = made;
        return true;
    }
    ReportNonfatalError(fault == ExternalModelFault::kNoFactory
                            ? "Loading Weapon, Unable to load Attack Model Class Factory"
                            : "Loading Weapon, Incorrect Attack Model Class Factory Loaded (no attack model created)");
    if (IsVcrPlayback()) return FailMissingInReplay(r, cls);
    // Outside a replay the weapon loads with a null model, and the reader is already past the
    // plug-in's bytes.
    return true;
}
