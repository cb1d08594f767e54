#pragma once
// The damage-model interface of a unit: built in, or a plug-in created by class id. A binary contract
// with separately built code: IUnknown's three operations, then these thirteen in this order. Streams
// and the random generator reach a plug-in through the small interfaces below.
#include <cstdint>
#include <string>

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

/// DamageTypeFlags: the kind in the low 16 bits, gun calibre bits 16..23, the first armour-piercing gun
/// row group (bit 24), armour ignored (bit 31).
namespace damage {
constexpr std::uint32_t kFragmentation = 8, kFlooding = 256, kFire = 512;
constexpr std::uint32_t kGunCalibreBits = 0xFF0000, kDirectHit = 0x1000000, kIgnoresArmour = 0x80000000;
/// The amount that destroys outright.
constexpr std::uint32_t kDestroyAmount = 0xEFFF;
}  // namespace damage

/// The row of the armour tables for a hit: 0..36.
std::uint32_t GetDamageClass(std::uint32_t type, std::uint32_t amount);
/// The amount left after armour of that level (1..4): divided by the table's divisor, halves rounded up;
/// 0 when nothing gets through. Hits that ignore armour keep their amount.
std::uint16_t ApplyArmor(std::uint32_t amount, std::uint32_t type, std::uint32_t level);
/// Whether a critical hit gets through armour of that level (a roll against the penetration table).
bool CheckArmorPenetration(std::uint32_t amount, std::uint32_t type, std::uint32_t level);

/// Built-in damage models of ships and submarines: capacity and damage points. Hits that raise the
/// speed-damage level (25, 50, 75, 90 % of the capacity) queue a SpeedHitEvent, repairs that lower it a
/// SpeedRepairEvent; a hit reaching the capacity sinks the vessel, others may cause critical hits.
/// Record: u32 kind 0, u32 reserved, u32 capacity, u32 damage (ships: u32 armour level).
class VesselDamageModel : public IDamageModel {
public:
    enum class Kind { Ship, Sub };
    /// The ship or submarine model (a new reference).
    static VesselDamageModel* Make(Kind kind, IUnitInfo* unit, std::uint32_t capacity, std::uint32_t damage,
                                   std::uint32_t armour);

    plat::HRESULT QueryInterface(const plat::IID& iid, void** out) override;
    std::uint32_t AddRef() override { return ++m_refs; }
    std::uint32_t Release() override;
    bool Repair(std::uint32_t points) override;
    std::uint32_t GetCapacity() override { return m_capacity; }
    std::uint32_t GetDamage() override { return m_damage; }
    std::uint32_t GetDamagePercent() override;
    bool HandleMessage(std::uint32_t, std::uint32_t, const void*) override { return false; }
    /// u32 0, then the damage as a u32 new/old pair.
    void Record(IModelStreamOut* out) override;
    void Playback(IModelStreamIn* in, bool forward) override;
    void ReadDamage(IModelStreamIn* in) override;
    void WriteDamage(IModelStreamOut* out) override;

    Kind ModelKind() const { return m_kind; }
    virtual std::uint32_t Armour() const { return 0; }
    /// 0..4: damage below 25 %, 25 %, 50 %, 75 %, 90 % of the capacity.
    std::uint32_t GetSpeedDamageLevel() const;

protected:
    VesselDamageModel(Kind kind, IUnitInfo* unit, std::uint32_t capacity, std::uint32_t damage);
    virtual ~VesselDamageModel() = default;
    /// The capacity from the class record when still 0; false when the class is not found.
    bool InitFromClass(IUnitInfo* unit, bool ship);
    /// The speed event for a level change, the destroyed, damaged and critical-hit events.
    void QueueSpeedChange(std::uint32_t before);
    void QueueSunk(std::uint32_t delayMinutes);
    void QueueDamaged();
    void QueueCriticals(std::uint32_t criticals, std::uint32_t amount, std::uint32_t type);
    void Log(const std::string& text);

    Kind m_kind;
    IUnitInfo* m_unit;
    std::uint32_t m_capacity;
    std::uint32_t m_damage;
    std::uint32_t m_previousDamage;
    std::uint32_t m_refs = 1;
};

class DamageModel_Ship final : public VesselDamageModel {
public:
    DamageModel_Ship(IUnitInfo* unit, std::uint32_t capacity, std::uint32_t damage, std::uint32_t armour);
    bool Init(IUnitInfo* unit, IRandomNumber*) override { return InitFromClass(unit, true); }
    bool ApplyDamage(std::uint32_t amount, std::uint32_t damageType, float bearing, float real) override;
    /// Reserved word, capacity, damage, armour (the kind word is read by the unit that chose the model).
    void Load(IModelStreamIn* in) override;
    void Save(IModelStreamOut* out) override;
    std::uint32_t Armour() const override { return m_armour; }

private:
    friend class VesselDamageModel;
    std::uint32_t m_armour;
};

class DamageModel_Sub final : public VesselDamageModel {
public:
    DamageModel_Sub(IUnitInfo* unit, std::uint32_t capacity, std::uint32_t damage);
    bool Init(IUnitInfo* unit, IRandomNumber*) override { return InitFromClass(unit, false); }
    bool ApplyDamage(std::uint32_t amount, std::uint32_t damageType, float bearing, float real) override;
    /// Reserved word, capacity, damage.
    void Load(IModelStreamIn* in) override;
    void Save(IModelStreamOut* out) override;
};

/// Common COM plumbing of the facility and runway models.
class CountedDamageModel : public IDamageModel {
public:
    plat::HRESULT QueryInterface(const plat::IID& iid, void** out) override;
    std::uint32_t AddRef() override { return ++m_refs; }
    std::uint32_t Release() override;

protected:
    virtual ~CountedDamageModel() = default;
    /// Capacity and armour from the facility class when the capacity is still 0; false when the class
    /// is not found.
    bool TakeFromClass(IUnitInfo* unit, std::uint32_t& capacity, std::uint32_t& armour);

private:
    std::uint32_t m_refs = 1;
};

/// A shore facility: capacity and damage points. Reaching the capacity does not destroy it: a hit
/// queues a destruction check (code 0 to HandleMessage) 180 s on, one filling the capacity another
/// 1 s on; the check destroys with a chance of twice the damage percent above 50.
/// Record: u32 kind 0, u32 category 0, u32 reserved, u32 capacity, u32 damage, u32 armour.
class DamageModel_Facility final : public CountedDamageModel {
public:
    DamageModel_Facility(IUnitInfo* unit, std::uint32_t capacity, std::uint32_t damage, std::uint32_t armour);
    bool Init(IUnitInfo* unit, IRandomNumber*) override;
    bool ApplyDamage(std::uint32_t amount, std::uint32_t damageType, float bearing, float real) override;
    bool Repair(std::uint32_t points) override;
    std::uint32_t GetCapacity() override { return m_capacity; }
    std::uint32_t GetDamage() override { return m_damage; }
    std::uint32_t GetDamagePercent() override;
    bool HandleMessage(std::uint32_t code, std::uint32_t length, const void* data) override;
    /// Reserved word, capacity, damage, armour (the factory has read kind and category).
    void Load(IModelStreamIn* in) override;
    void Save(IModelStreamOut* out) override;
    void Record(IModelStreamOut* out) override;
    void Playback(IModelStreamIn* in, bool forward) override;
    void ReadDamage(IModelStreamIn* in) override;
    void WriteDamage(IModelStreamOut* out) override;
    std::uint32_t Armour() const { return m_armour; }

private:
    IUnitInfo* m_unit;
    std::uint32_t m_capacity, m_damage, m_previousDamage, m_armour;
};

/// A runway takes no damage points: hits become cuts (critical damage events, one per started 50
/// points after armour); a nuclear air or surface burst cuts 100, and destroys it with the destroy amount.
/// Record: u32 kind 0, u32 category 1, u32 reserved, u32 capacity, u16 destroyed, u32 armour.
class DamageModel_Runway final : public CountedDamageModel {
public:
    DamageModel_Runway(IUnitInfo* unit, std::uint32_t capacity, std::uint32_t armour);
    bool Init(IUnitInfo* unit, IRandomNumber*) override;
    bool ApplyDamage(std::uint32_t amount, std::uint32_t damageType, float bearing, float real) override;
    bool Repair(std::uint32_t) override { return false; }
    std::uint32_t GetCapacity() override { return m_capacity; }
    std::uint32_t GetDamage() override { return 0; }
    std::uint32_t GetDamagePercent() override { return m_destroyed ? 100 : 0; }
    bool HandleMessage(std::uint32_t, std::uint32_t, const void*) override { return false; }
    void Load(IModelStreamIn* in) override;
    void Save(IModelStreamOut* out) override;
    void Record(IModelStreamOut* out) override;
    void Playback(IModelStreamIn* in, bool forward) override;
    void ReadDamage(IModelStreamIn* in) override;
    void WriteDamage(IModelStreamOut* out) override;
    bool Destroyed() const { return m_destroyed != 0; }

private:
    IUnitInfo* m_unit;
    std::uint32_t m_capacity;
    std::uint16_t m_destroyed = 0, m_previousDestroyed = 0;
    std::uint32_t m_armour;
};
