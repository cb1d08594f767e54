#pragma once
// The built-in damage model of aircraft and weapons in flight (any hit destroys), and the choice
// between it and an external model plug-in named by a class id, shared by planes and weapons.
#include <functional>
#include <cstdint>
#include <optional>

#include "Arena/Components/DamageModel.h"
#include "annex/AnnexPlane.h"

class Unit;

class DamageModel_Plane final : public IDamageModel {
public:
    explicit DamageModel_Plane(IUnitInfo* unit) : m_unit(unit) {}
    /// From a stream after the factory's kind word: u32 reserved, byte destroyed.
    DamageModel_Plane(IUnitInfo* unit, ByteReader& r);

    plat::HRESULT QueryInterface(const plat::IID& iid, void** out) override;
    std::uint32_t AddRef() override { return ++m_refs; }
    std::uint32_t Release() override;

    bool Init(IUnitInfo* unit, IRandomNumber*) override
    {
        m_unit = unit;
        return true;
    }
    /// The first hit destroys (a destroyed event for the unit, at once); later hits change nothing.
    bool ApplyDamage(std::uint32_t amount, std::uint32_t damageType, float bearing, float real) override;
    bool Repair(std::uint32_t) override { return false; }
    std::uint32_t GetCapacity() override { return 1; }
    std::uint32_t GetDamage() override { return destroyed; }
    std::uint32_t GetDamagePercent() override { return destroyed ? 100 : 0; }
    bool HandleMessage(std::uint32_t, std::uint32_t, const void*) override { return false; }
    void Load(IModelStreamIn* in) override;
    /// u32 kind 0, u32 reserved 0, byte destroyed.
    void Save(IModelStreamOut* out) override;
    void Record(IModelStreamOut* out) override;
    void Playback(IModelStreamIn* in, bool forward) override;
    void ReadDamage(IModelStreamIn* in) override { in->ReadBytes(&destroyed, 1); }
    void WriteDamage(IModelStreamOut* out) override { out->WriteBytes(&destroyed, 1); }

    std::uint8_t destroyed = 0;
    std::uint8_t lastRecorded = 0;

private:
    ~DamageModel_Plane() = default;
    IUnitInfo* m_unit;
    std::uint32_t m_refs = 1;
};

/// The damage-model interface id as a database class id and back (the standard 16-byte layout).
plat::GUID GuidFromClassId(const ClassId& id);
ClassId ClassIdFromGuid(const plat::GUID& id);

/// Why an external model could not be made.
enum class ExternalModelFault { kNone, kNoFactory, kRefused };

/// An instance of the external class `cls` asked for interface `iid`, not yet initialised; null (and the
/// fault) when the factory is missing or refuses.
void* CreateExternalModel(const ClassId& cls, const plat::IID& iid, ExternalModelFault* fault = nullptr);
/// An instance of the external damage-model class, not yet initialised; null (and the fault) when the
/// factory is missing or refuses.
IDamageModel* CreateExternalDamageModel(const ClassId& cls, ExternalModelFault* fault = nullptr);

/// The world's generator, or one of the program's own while no world exists.
IRandomNumber* ModelRandomGen();

/// The build-time choice of planes and weapons: releases the unit's model, then installs an external
/// model of `cls` when one can be made and its Init accepts, else the built-in model.
void InstallPlaneDamageModel(Unit& unit, const std::optional<ClassId>& cls);

/// The damage-model block of a plane or weapon record: category 0 the built-in model with its state,
/// 1 an external model reading exactly its stored length. `stored` false (older files): no block, the
/// built-in model. False, reader failed, on a damaged block or a model missing during a replay.
bool ReadPlaneDamageModelBlock(Unit& unit, ByteReader& r, const char* kind, bool stored);
/// The rest of a category-1 damage-model block (class id, length, data) after its kind word, for any unit:
/// the external model reads exactly its stored length; a model whose Init refuses, or that cannot be
/// made (reported), gives way to `builtIn()`. False, reader failed, on a length beyond the bytes left or
/// a model missing during a replay.
bool ReadExternalDamageModelBlock(Unit& unit, ByteReader& r, const char* kind, const std::function<IDamageModel*()>& builtIn);
/// The unit's model saves its block; without a model the built-in form of an intact unit.
void WritePlaneDamageModelBlock(Unit& unit, ByteWriter& w);
/// A weapon's attack-model block: 0 none; 1 an external model that reads exactly its stored length
/// (none when its Init refuses). A missing plug-in is reported and skipped, and fatal to a replay; any
/// other kind fails the reader. `model` receives the model made (one reference), or null.
bool ReadAttackModelBlock(Unit& unit, ByteReader& r, class IAttackModel*& model);
