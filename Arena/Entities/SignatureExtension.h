#pragma once
// The optional signature plug-in: a component created by class id that supplies a unit's radar,
// visual, infrared, noise and active-sonar signatures by aspect. A binary contract with separately
// built code: the entries keep this order.
#include <cstdint>

#include "Arena/Entities/UnitInfo.h"
#include "platform/Com.h"

class ISignatureExtension : public plat::IUnknown {
public:
    /// Fourth entry: not called.
    virtual plat::HRESULT Reserved() = 0;
    /// Kind 1 radar, 2 visual, 3 infrared, 4 radiated noise, 5 active sonar; elevation and relative
    /// bearing in whole degrees. Non-negative: `*value` was supplied.
    virtual plat::HRESULT GetSignature(std::int32_t kind, std::int32_t elevation, std::int32_t bearing, double* value) = 0;
    /// Hands the plug-in its unit; negative refuses it.
    virtual plat::HRESULT Initialize(IUnitInfo* unit) = 0;

protected:
    ~ISignatureExtension() = default;
};

extern const plat::CLSID CLSID_SignatureExtension;  // {307B6E01-EDF5-11DB-9EDF-001676B09DDB}
extern const plat::IID IID_ISignatureExtension;     // {307B6E02-EDF5-11DB-9EDF-001676B09DDB}
