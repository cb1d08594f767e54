#pragma once
// The damage-model interface of a unit: built in, or a plug-in created by class id. A binary contract
// with separately built code: IUnknown's three operations, then these thirteen in this order. Streams
// and the random generator reach a plug-in through the small interfaces below.
#include <cstdint>

#include "Arena/Entities/UnitInfo.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "platform/Com.h"

class IRandomNumber;

/// Bytes out to the stream being written.
class IModelStreamOut {
public:
    virtual bool WriteBytes(const void* bytes, std::uint32_t count) = 0;

protected:
    ~IModelStreamOut() = default;
};

/// Bytes in from the stream being read; false (and nothing read) when fewer are left.
class IModelStreamIn {
public:
    virtual bool ReadBytes(void* bytes, std::uint32_t count) = 0;

protected:
    ~IModelStreamIn() = default;
};

class IDamageModel : public plat::IUnknown {
public:
    virtual bool Init(IUnitInfo* unit, IRandomNumber* random) = 0;
    virtual bool ApplyDamage(std::uint32_t amount, std::uint32_t damageType, float bearing, float real) = 0;
    virtual bool Repair(std::uint32_t points) = 0;
    virtual std::uint32_t GetCapacity() = 0;
    virtual std::uint32_t GetDamage() = 0;
    virtual std::uint32_t GetDamagePercent() = 0;
    virtual bool HandleMessage(std::uint32_t code, std::uint32_t dataLength, const void* data) = 0;
    virtual void Load(IModelStreamIn* in) = 0;
    virtual void Save(IModelStreamOut* out) = 0;
    virtual void Record(IModelStreamOut* out) = 0;
    virtual void Playback(IModelStreamIn* in, bool forward) = 0;
    virtual void ReadDamage(IModelStreamIn* in) = 0;
    virtual void WriteDamage(IModelStreamOut* out) = 0;

protected:
    ~IDamageModel() = default;
};

extern const plat::IID IID_IDamageModel;  // {8E0B06F4-6FEF-4C3F-A421-78AFB240D63A}

/// The stream interfaces over the core library's writer and reader.
class ModelStreamOut final : public IModelStreamOut {
public:
    explicit ModelStreamOut(ByteWriter& w) : m_w(w) {}
    bool WriteBytes(const void* bytes, std::uint32_t count) override;

private:
    ByteWriter& m_w;
};

class ModelStreamIn final : public IModelStreamIn {
public:
    explicit ModelStreamIn(ByteReader& r) : m_r(r) {}
    bool ReadBytes(void* bytes, std::uint32_t count) override;

private:
    ByteReader& m_r;
};

/// Built-in damage model of ships and submarines: capacity and damage points, the hull's armour level.
/// Hits that cost speed points (a fifth of the capacity each) queue a SpeedHitEvent, repairs that give
/// them back a SpeedRepairEvent. Record: u32 category 0, u32 capacity, u32 damage, u32 armour.
class VesselDamageModel final : public IDamageModel {
public:
    enum class Kind { Ship, Sub };
    VesselDamageModel(Kind kind, IUnitInfo* unit, std::uint32_t capacity, std::uint32_t damage, std::uint32_t armour);

    plat::HRESULT QueryInterface(const plat::IID& iid, void** out) override;
    std::uint32_t AddRef() override { return ++m_refs; }
    std::uint32_t Release() override;
    bool Init(IUnitInfo* unit, IRandomNumber*) override
    {
        m_unit = unit;
        return true;
    }
    bool ApplyDamage(std::uint32_t amount, std::uint32_t damageType, float bearing, float real) override;
    bool Repair(std::uint32_t points) override;
    std::uint32_t GetCapacity() override { return m_capacity; }
    std::uint32_t GetDamage() override { return m_damage; }
    std::uint32_t GetDamagePercent() override;
    bool HandleMessage(std::uint32_t, std::uint32_t, const void*) override { return false; }
    /// Capacity, damage, armour (the category is read by the unit that chose the model).
    void Load(IModelStreamIn* in) override;
    void Save(IModelStreamOut* out) override;
    /// Damage as a u32 new/old pair.
    void Record(IModelStreamOut* out) override;
    void Playback(IModelStreamIn* in, bool forward) override;
    void ReadDamage(IModelStreamIn* in) override;
    void WriteDamage(IModelStreamOut* out) override;

    Kind ModelKind() const { return m_kind; }
    std::uint32_t Armour() const { return m_armour; }
    /// Speed points the damage costs: 0 to 5.
    std::uint32_t SpeedPoints() const;

private:
    void QueueSpeedEvents(std::uint32_t before);

    Kind m_kind;
    IUnitInfo* m_unit;
    std::uint32_t m_capacity;
    std::uint32_t m_damage;
    std::uint32_t m_previousDamage;
    std::uint32_t m_armour;
    std::uint32_t m_refs = 1;
};
