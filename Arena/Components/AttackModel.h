#pragma once
// The attack-model interface of a weapon: an external plug-in, created by class id, that decides a hit
// before the built-in roll. A binary contract with separately built code: IUnknown's three operations,
// then these six in this order.
#include <cstdint>

#include "Arena/Components/DamageModel.h"
#include "platform/Com.h"

class IRandomNumber;
class Unit;

class IAttackModel : public plat::IUnknown {
public:
    /// `weapon` holds the weapon's IUnitInfo2 pointer. Negative: not usable.
    virtual plat::HRESULT Init(IUnitInfo2** weapon, IRandomNumber* random) = 0;
    /// `target` holds the target's IUnitInfo2 pointer; `effectiveness` 0 misses, above 0 hits with that
    /// warhead effectiveness in percent. Negative: the built-in roll decides.
    virtual plat::HRESULT Resolve(IUnitInfo2** target, std::uint32_t* effectiveness) = 0;
    virtual void Load(IModelStreamIn* in) = 0;
    /// The whole block: u32 kind 1, 16-byte class id, u32 length, the model's bytes.
    virtual void Save(IModelStreamOut* out) = 0;
    virtual void Record(IModelStreamOut* out) = 0;
    virtual void Playback(IModelStreamIn* in, bool forward) = 0;

protected:
    ~IAttackModel() = default;
};

extern const plat::IID IID_IAttackModel;  // {01124E06-646D-4AB5-A5D5-C884A8C008E1}
