/*
 * Moves loadout records between the database's binary form and memory, and works out how many
 * complete loads a host's stores allow by following record ids to weapon classes in the global
 * lists.
 */
#include "annex/AnnexLoadout.h"

#include <algorithm>

#include "annex/AnnexLists.h"
#include "annex/AnnexTypes.h"
#include "annex/AnnexWeapon.h"
#include "annex/WeaponRec.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"

void AnnexLoadout::Read(ByteReader& r, const AnnexFormat& f)
{
    id = r.u16();
    armor = r.u32();
    targetTypes = r.u32();
    ReadIdList(r, sensors);
    ReadIdList(r, weaponRecs);
    rateOfFire = r.i8();
    capacity = r.u16();
    readyTime_min = r.u16();
    loadoutFlags = r.u32();
    name = ReadAnnexString(r);
    airThreat = r.u8();
    surfaceThreat = r.u8();
    subThreat = r.u8();
    strikeThreat = r.u8();
    // Files without this field leave the member as it was, 0 in a new record; Write puts it out
    // regardless.
    if (f.hasDataVersion()) dataVersion = r.u32();
}

void AnnexLoadout::Write(ByteWriter& w) const
{
    w.u16(id);
    w.u32(armor);
    w.u32(targetTypes);
    WriteIdList(w, sensors);
    WriteIdList(w, weaponRecs);
    w.i8(rateOfFire);
    w.u16(capacity);
    w.u16(readyTime_min);
    w.u32(loadoutFlags);
    WriteAnnexString(w, name);
    w.u8(airThreat);
    w.u8(surfaceThreat);
    w.u8(subThreat);
    w.u8(strikeThreat);
    w.u32(dataVersion);
}

const char* AnnexLoadout::Check() const
{
    return armor > kMaxArmorLevel ? "unknown armour level" : nullptr;
}

// The scarcest payload weapon decides. With 7 held at 2 per load and 8 held at 4 per load, the
// quotients are 3 and 2, so the answer is 2. Ids missing from the lists are skipped.
std::uint16_t AnnexLoadout::CountAvailableLoads(const std::function<std::uint32_t(std::uint16_t)>& heldByHost) const
{
    std::uint32_t result = 0xFFFF;
    for (auto recId : weaponRecs) {
        if (result == 0) return 0;
        const WeaponRec* rec = FindWeaponRec(recId);
        if (!rec) continue;
        const AnnexWeapon* weapon = FindAnnexWeapon(rec->weaponId);
        if (!weapon || !weapon->IsPayloadWeapon()) continue;  // unlimited stores never limit the count
        // Without a callback nothing counts as held, so the first payload weapon brings the result
        // to 0.
        std::uint32_t n = heldByHost ? heldByHost(rec->weaponId) : 0;
        // A record count of 0 skips the division and leaves the held number as the limit.
        if (rec->count > 0) n /= rec->count;
        result = std::min(result, n);
    }
    return static_cast<std::uint16_t>(result);
}
