/*
 * Weapon counts that differ from the database are written as text beside the scenario and can be
 * read back into its units. Writing goes through FormatUnitWeaponEdits, where a UnitWriter per
 * unit compares records and emits a section; reading looks up the same keys with IniFile. Both
 * directions walk a unit through ForEachEntry and build keys with EntryKey, so numbering and
 * spelling agree. Changing either one makes existing files unreadable. Nothing runs unless a
 * session with a loaded map is open.
 */
#include "editor/scenario/UnitWeaponEdits.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Session.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexLoadout.h"
#include "annex/AnnexMount.h"
#include "annex/WeaponRec.h"
#include "common/IniFile.h"
#include "common/GameErrors.h"

namespace {

enum class EntryKind { Loadout, Mount, Magazine };

const char* KeyWord(EntryKind k) { return k == EntryKind::Loadout ? "Loadout" : k == EntryKind::Mount ? "Mount" : "Magazine"; }

// Mount 120, instance 2, weapon 45 gives Mount120Instance2Weapon45Count. A loadout has no instance
// part: Loadout300Weapon45Count.
std::string EntryKey(EntryKind kind, std::uint16_t dbId, unsigned instance, std::uint16_t weaponId)
{
    std::string key = KeyWord(kind) + std::to_string(dbId);
    if (kind != EntryKind::Loadout) key += "Instance" + std::to_string(instance);
    return key + "Weapon" + std::to_string(weaponId) + "Count";
}

/// The database's weapon-record references of the entry, null when its record is missing.
const AnnexIdList* DatabaseRecords(EntryKind kind, std::uint16_t dbId)
{
    if (kind == EntryKind::Loadout) {
        const AnnexLoadout* r = LoadoutAnnex ? LoadoutAnnex->Find(dbId) : nullptr;
        return r ? &r->weaponRecs : nullptr;
    }
    // Mounts and magazines share a record type but live in separate lists, so the kind must pick
    // the list before the id means anything.
    AnnexList<AnnexMount>* list = kind == EntryKind::Mount ? MountAnnex : MagazineAnnex;
    const AnnexMount* r = list ? list->Find(dbId) : nullptr;
    return r ? &r->weaponRecs : nullptr;
}

struct UnitWriter {
    Unit& unit;
    std::ostringstream& out;
    // The section header is written with the first edited entry, so a unit without differences
    // adds no section.
    bool headerWritten = false;

    std::string UnitTag() const { return " on Unit " + std::to_string(unit.GetId()) + " - " + unit.name; }

    // Counts are compared record by record, but a weapon gets one line with its total. If the
    // database record holds 8 and the mount has two records of 8 and 3, the second differs and the
    // line says 11. Weapons that the database entry does not name are not looked at.
    void Entry(const Mount& m, EntryKind kind, unsigned instance)
    {
        const AnnexIdList* refs = DatabaseRecords(kind, m.databaseId);
        if (!refs) {
            out << KeyWord(kind) << ' ' << m.databaseId << UnitTag() << " not found in annex\n";
            return;
        }
        std::map<std::uint16_t, std::uint32_t> edited;  // weapon -> summed count, ascending
        for (std::uint16_t rid : *refs) {
            const WeaponRec* db = WeaponRecAnnex ? WeaponRecAnnex->Find(rid) : nullptr;
            if (!db) {
                out << "Annex Weapon Rec " << rid << " not found on " << KeyWord(kind) << ' ' << m.databaseId << UnitTag()
                    << '\n';
                continue;
            }
            if (edited.count(db->weaponId)) continue;
            std::uint32_t sum = 0;
            bool differs = false;
            for (const WeaponRec& w : m.weapons) {
                if (w.weaponId != db->weaponId) continue;
                sum += w.count;
                differs = differs || w.count != db->count;
            }
            if (differs) edited[db->weaponId] = sum;
        }
        if (edited.empty()) return;
        if (!headerWritten) {
            out << "\n[UNIT" << unit.GetId() << "]\n";
            headerWritten = true;
        }
        for (const auto& [weapon, sum] : edited) out << EntryKey(kind, m.databaseId, instance, weapon) << '\t' << sum << '\n';
    }
};

// Instances are counted from 1 for each database id in list order: mounts 120, 120, 87 become 1,
// 2, 1. The numbers are positions, not stored ids, so reordering a unit's mounts changes which one
// a key refers to.
template <class Fn>
void ForEachEntry(Unit& u, Fn&& fn)
{
    std::map<std::uint16_t, unsigned> instances;
    for (Mount* m = u.mounts.First(); m; m = IDListOf<Mount>::Next(m)) {
        if (m->mountFlags & Mount::kFlagLoadout) fn(*m, EntryKind::Loadout, 0u);
        else fn(*m, EntryKind::Mount, ++instances[m->databaseId]);
    }
    // Magazines start their own count, since their ids come from another annex list than the
    // mounts' ids.
    instances.clear();
    for (Mount* m = u.magazines.First(); m; m = IDListOf<Mount>::Next(m)) {
        if (m->mountFlags & Mount::kFlagLoadout) continue;
        fn(*m, EntryKind::Magazine, ++instances[m->databaseId]);
    }
}

Arena* OpenWorld()
{
    Session* s = CurrentSession();
    return s && s->arena && IsMapLoaded() ? s->arena.get() : nullptr;
}

}  // namespace

std::string WeaponEditsPath(const std::string& scenarioPath)
{
    const std::size_t slash = scenarioPath.find_last_of("/\\");
    const std::size_t dot = scenarioPath.find_last_of('.');
    // A dot before the last slash belongs to a folder: runs.old/north becomes runs.old/north.sem,
    // while runs/north.scn becomes runs/north.sem.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return scenarioPath + ".sem";
    return scenarioPath.substr(0, dot) + ".sem";
}

std::string FormatUnitWeaponEdits(Arena& world)
{
    std::ostringstream out;
    for (Unit* u = world.Units().First(); u; u = IDListOfFileMgr<Unit>::Next(u)) {
        UnitWriter w{*u, out};
        ForEachEntry(*u, [&w](Mount& m, EntryKind kind, unsigned instance) { w.Entry(m, kind, instance); });
    }
    return out.str();
}

bool WriteUnitWeaponEdits(const std::string& path)
{
    Arena* world = OpenWorld();
    if (!world) return false;
    const std::string text = FormatUnitWeaponEdits(*world);
    // The text goes to a temporary file that then takes the place of the real one, so a failed
    // write leaves the previous edits file intact.
    const std::string temp = path + ".tmp";
    bool ok = false;
    {
        // The inner block closes the stream before the rename; flushing first brings a write error
        // to light while it can still be tested.
        std::ofstream out(temp, std::ios::trunc);
        if (out) {
            out << text;
            out.flush();
            ok = static_cast<bool>(out);
        }
    }
    std::error_code ec;
    if (ok) std::filesystem::rename(temp, path, ec);
    if (!ok || ec) {
        // This overwrites ec, which is harmless because the rename's result has already been
        // tested.
        std::filesystem::remove(temp, ec);
        ReportNonfatalError("Unable to write the unit weapon edits to " + path);
        return false;
    }
    return true;
}

bool WriteUnitWeaponEdits()
{
    Session* s = CurrentSession();
    if (!s || !OpenWorld()) return false;
    return WriteUnitWeaponEdits(WeaponEditsPath(s->filePath));
}

void ApplyUnitWeaponEdits(const std::string& path)
{
    Arena* world = OpenWorld();
    if (!world) return;
    IniFile ini(path);
    if (ini.GetStatus() != IniStatus::Success) return;
    std::string refused;
    for (Unit* u = world->Units().First(); u; u = IDListOfFileMgr<Unit>::Next(u)) {
        const std::string section = "UNIT" + std::to_string(u->GetId());
        ForEachEntry(*u, [&](Mount& m, EntryKind kind, unsigned instance) {
            bool changed = false;
            std::set<std::uint16_t> done;
            for (const WeaponRec& first : m.weapons) {
                // The first record of a weapon handles all its records, so later ones of the same
                // weapon are skipped; otherwise the total would be handed out again.
                if (!done.insert(first.weaponId).second) continue;
                const std::string key = EntryKey(kind, m.databaseId, instance, first.weaponId);
                const std::int32_t value = ini.GetLong(section, key);
                if (value == IniFile::kMissingInteger) continue;
                // The limits are those of a 16-bit count. A refused value leaves the weapon as it
                // is and is reported with the others after the walk; 0 is valid and empties the
                // records.
                if (value < 0 || value > 65535) {
                    refused += "[" + section + "] " + key + " " + std::to_string(value) + "\n";
                    continue;
                }
                std::uint32_t left = static_cast<std::uint32_t>(value);
                for (WeaponRec& w : m.weapons) {
                    if (w.weaponId != first.weaponId) continue;
                    // The total fills the records in order, each up to its maxCount. With two
                    // records of at most 8, a value of 11 gives 8 and 3, and 20 gives 8 and 8 with
                    // the remaining 4 dropped. The original split between records is not restored.
                    const auto n = static_cast<std::uint16_t>(std::min<std::uint32_t>(left, w.maxCount));
                    left -= n;
                    if (w.count != n) {
                        w.count = n;
                        changed = true;
                    }
                }
            }
            // Free capacity depends on the counts, so it is recomputed once after all weapons of
            // the entry are set; loadouts are left out.
            if (changed && kind != EntryKind::Loadout) m.RecalculateFreeCapacity();
        });
    }
    if (!refused.empty()) ReportNonfatalError("Weapon edits out of range in " + path + ", left unchanged:\n" + refused);
}

void ImportUnitWeaponEdits()
{
    Session* s = CurrentSession();
    if (s && OpenWorld()) ApplyUnitWeaponEdits(WeaponEditsPath(s->filePath));
}
