#pragma once
// The read-only views of a unit that plug-ins (damage models, attack models, the signature extension)
// receive. Their ids, the order of their operations and the form of every argument are a binary
// contract with separately built code: append only, never reorder.
#include <cstdint>

#include "platform/Com.h"

/// A snapshot of which units of a network recently detected one contact, by unit id.
class INetContactInfo {
public:
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;
    /// `unitId` 0 starts the walk; otherwise the walk continues after that id. 1 with the entry's unit
    /// id, type letter and database id; 0 at the end (the id then stays 0) or for an unknown id.
    virtual std::int32_t GetNext(std::uint32_t* unitId, std::uint32_t* typeLetter, std::uint32_t* databaseId) = 0;

protected:
    virtual ~INetContactInfo() = default;
};

class IUnitInfo {
public:
    virtual std::uint32_t GetDatabaseId() = 0;
    virtual std::int32_t GetFuelPercent() = 0;
    virtual std::uint32_t GetID() = 0;
    virtual const char* GetName() = 0;
    virtual std::uint8_t GetStoresFill() = 0;
    virtual std::int32_t GetPropulsionSetting() = 0;
    virtual std::int32_t GetUnitTypeLetter() = 0;
    virtual std::int32_t GetUnitType() = 0;
    virtual std::int32_t GetWeaponFlightFlag() = 0;

protected:
    ~IUnitInfo() = default;
};

class IUnitInfo2 : public virtual plat::IUnknown, public virtual IUnitInfo {
public:
    virtual double GetAltitude() = 0;
    virtual std::uint8_t GetAltitudeBand() = 0;
    /// Releases what `*info` holds, then stores a new snapshot for the contact of the unit's network
    /// (null when there is no network or no such contact).
    virtual void GetContactInfo(std::uint32_t contactId, INetContactInfo** info) = 0;
    virtual std::int32_t GetTargetType() = 0;

protected:
    ~IUnitInfo2() = default;
};

extern const plat::IID IID_IUnitInfo;   // {9665D82C-A2E5-4E81-8B00-449EDE2753D8}
extern const plat::IID IID_IUnitInfo2;  // {6FF6AFCA-6EB4-404F-8275-14B3B16ECC95}
