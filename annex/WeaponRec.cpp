#include "annex/WeaponRec.h"

#include "annex/AnnexLists.h"
#include "annex/AnnexWeapon.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"

void WeaponRec::Read(ByteReader& r, const AnnexFormat& f)
{
    id = r.u16();
    field1 = r.u8();
    field2 = r.u8();
    weaponId = r.u16();
    maxCount = r.u16();
    count = r.u16();
    rateOfFire = r.i8();
    field3 = r.u16();
    loadSize = r.u8();
    if (loadSize == 0) loadSize = 1;  // ceil(count / load size) must never divide by 0
    if (f.hasDataVersion()) dataVersion = r.u32();
}

void WeaponRec::Write(ByteWriter& w) const
{
    w.u16(id);
    w.u8(field1);
    w.u8(field2);
    w.u16(weaponId);
    w.u16(maxCount);
    w.u16(count);
    w.i8(rateOfFire);
    w.u16(field3);
    w.u8(loadSize);
    w.u32(dataVersion);
}

std::uint16_t WeaponRec::GetEffectiveCount(std::uint32_t targetCategory, bool /*flag*/) const
{
    const AnnexWeapon* weapon = FindAnnexWeapon(weaponId);
    if (!weapon || !weapon->CanTarget(targetCategory)) return 0;
    return count;
}
