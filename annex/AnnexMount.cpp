/*
 * Reads and writes the record shared by mounts and magazines, brings an old flag bit to its
 * present place on reading, and totals effective weapons through the global weapon record list.
 */
#include "annex/AnnexMount.h"

#include <algorithm>

#include "annex/AnnexLists.h"
#include "annex/AnnexTypes.h"
#include "annex/WeaponRec.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"

void AnnexMount::Read(ByteReader& r, const AnnexFormat& f)
{
    id = r.u16();
    armor = r.u32();
    ReadIdList(r, sensors);
    ReadIdList(r, weaponRecs);
    rateOfFire = r.i8();
    capacity = r.u16();
    textIndex = r.u16();
    mountFlags = r.u32();
    // Flags 0x5 become 0xC: bit 0x1 is cleared, 0x8 set and 0x4 kept. Write therefore puts out the
    // new bit only, and reading that again changes nothing.
    if (mountFlags & kMountOldAviationBit) mountFlags = (mountFlags & ~kMountOldAviationBit) | kMountAviation;
    name = ReadAnnexString(r);
    if (f.hasDataVersion()) dataVersion = r.u32();
}

void AnnexMount::Write(ByteWriter& w) const
{
    w.u16(id);
    w.u32(armor);
    WriteIdList(w, sensors);
    WriteIdList(w, weaponRecs);
    w.i8(rateOfFire);
    w.u16(capacity);
    w.u16(textIndex);
    w.u32(mountFlags);
    WriteAnnexString(w, name);
    w.u32(dataVersion);
}

const char* AnnexMount::Check() const
{
    return armor > kMaxArmorLevel ? "unknown armour level" : nullptr;
}

std::uint16_t AnnexMount::CountEffectiveWeapons(std::uint32_t targetCategory, bool flag) const
{
    std::uint32_t sum = 0;
    for (auto recId : weaponRecs)
        if (const WeaponRec* rec = FindWeaponRec(recId)) sum += rec->GetEffectiveCount(targetCategory, flag);
    // The sum is kept in 32 bits so that it can pass 65535 before the cap: 40000 and 30000 give
    // 65535, where a plain cast would give 4464.
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(sum, 0xFFFF));
}
