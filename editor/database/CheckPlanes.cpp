// The plane check: runway length and size flags, comm records, and whether each linked weapon a plane
// carries finds a comm type the plane (or, for loadout weapons, the plane and its sensor pods) holds.
#include <array>

#include "annex/AnnexLists.h"
#include "annex/AnnexTypes.h"
#include "editor/database/SanityChecks.h"

namespace {

// Nine adjacent bits, 11 to 19, of which a plane should have exactly one set.
constexpr std::uint32_t kRunwayMask = 0xFF800;
// Bits 24 to 27, again with exactly one expected.
constexpr std::uint32_t kSizeMask = 0xF000000;
constexpr std::size_t kCommTypes = 41;  // comm types 0 to 40

// Flags of the comm types held; a type above 40 sets nothing.
class CommTypes {
public:
    void Set(std::uint16_t type)
    {
        if (type < kCommTypes) m_flags[type] = true;
    }
    bool Has(std::uint16_t type) const { return type < kCommTypes && m_flags[type]; }

private:
    // The braces start all flags at false, which matters because a fresh object is made for each
    // plane and each loadout.
    std::array<bool, kCommTypes> m_flags{};
};

// v & (v - 1) clears the lowest set bit, so only a single bit leaves zero: 0x800 gives 0, while
// 0x1800 leaves 0x1000. Zero has to be ruled out separately.
bool IsOneBit(std::uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

std::string Title(const AnnexWeapon& w) { return w.modelNumber + " " + w.name; }

void AddBadComm(std::string& text, std::size_t& n, const AnnexWeapon& w, std::uint16_t comm)
{
    text += "ERROR: Weapon " + std::to_string(w.id) + " - " + Title(w) + " has an invalid Comm record id# " +
            std::to_string(comm) + "\n";
    // The count must rise by one with each line added to the text, since both are passed on
    // together.
    ++n;
}

bool NeedsLink(const AnnexWeapon& w)
{
    // A sonobuoy needs a link even when it lists no comms; a missile only when it lists some.
    return w.weaponType == static_cast<std::uint32_t>(WeaponType::Sonobuoy) ||
           (w.weaponType == static_cast<std::uint32_t>(WeaponType::Missile) && !w.comms.empty());
}

// Walks the weapon's comms to the first whose type is held; bad ids are reported on the way.
bool LinkMatches(const AnnexWeapon& w, const CommTypes& a, const CommTypes* b, std::string& text, std::size_t& n)
{
    // Stops at the first match, so bad ids after it are not reported. With no comms at all the
    // result is false, which makes a sonobuoy without comms a mismatch.
    for (std::uint16_t id : w.comms) {
        const AnnexComm* comm = CommAnnex->Find(id);
        if (!comm) {
            AddBadComm(text, n, w, id);
            continue;
        }
        // b is null for mounted weapons, which can rely on the plane's own comms alone.
        if (a.Has(comm->commType) || (b && b->Has(comm->commType))) return true;
    }
    return false;
}

// The weapon of a record id, or null when the record or its weapon does not resolve.
const AnnexWeapon* RecordWeapon(std::uint16_t recId)
{
    const WeaponRec* rec = WeaponRecAnnex->Find(recId);
    return rec ? WeaponAnnex->Find(rec->weaponId) : nullptr;
}

}  // namespace

SanityCheckResult CheckPlanes()
{
    sanity::Report report;
    // All six lists are required because the helpers above use the comm and weapon lists without
    // testing them.
    if (!PlaneAnnex || !CommAnnex || !MountAnnex || !LoadoutAnnex || !WeaponRecAnnex || !WeaponAnnex)
        return report.Write(kPlaneCheckFile);

    PlaneAnnex->ForEach([&](const AnnexPlane& p) {
        std::string text;
        std::size_t n = 0;
        const std::string title = std::to_string(p.id) + " - " + p.modelNumber + " " + p.name;
        const std::string head = "ERROR: Plane " + title;
        // Keeps text and n in step for findings made here; LinkMatches and AddBadComm get the same
        // two variables by reference.
        auto add = [&](const std::string& line) {
            text += line + "\n";
            ++n;
        };

        // None and several are told apart, giving two different messages; the size flags below
        // follow the same pattern.
        const std::uint32_t runway = p.planeFlags & kRunwayMask;
        if (runway == 0) add(head + " has no runway length set in Plane Flags ");
        else if (!IsOneBit(runway)) add(head + " has multiple runway lengths set in Plane Flags ");
        const std::uint32_t size = p.planeFlags & kSizeMask;
        if (size == 0) add(head + " has no plane size set in Plane Flags ");
        else if (!IsOneBit(size)) add(head + " has multiple plane sizes set in Plane Flags ");

        // Filled before mounts and loadouts are walked, as both are compared against it.
        CommTypes planeTypes;
        for (std::uint16_t id : p.comms) {
            if (const AnnexComm* comm = CommAnnex->Find(id)) planeTypes.Set(comm->commType);
            else add(head + " has an invalid comm record id# " + std::to_string(id));
        }

        for (const auto& m : p.mounts) {
            const AnnexMount* mount = MountAnnex->Find(m.id);
            if (!mount) {
                add(head + " has an invalid Mount record id# " + std::to_string(m.id));
                continue;
            }
            for (std::uint16_t recId : mount->weaponRecs) {
                const AnnexWeapon* w = RecordWeapon(recId);
                // A record or weapon that does not resolve is passed over without a line.
                // LinkMatches comes last, so comms are walked only for weapons that need a link,
                // and it may add lines for bad ids even when it finds a match.
                if (!w || !NeedsLink(*w) || LinkMatches(*w, planeTypes, nullptr, text, n)) continue;
                add("Warning: Plane " + title + " has a Comm mismatch with weapon " + std::to_string(w->id) + " - " + Title(*w));
            }
        }

        for (const auto& l : p.loadouts) {
            const AnnexLoadout* loadout = LoadoutAnnex->Find(l.id);
            if (!loadout) {
                add(head + " has an invalid Loadout record id# " + std::to_string(l.id));
                continue;
            }
            // Made anew for each loadout, so a pod in one loadout does not help a weapon in
            // another.
            CommTypes podTypes;
            // Pods are gathered in a pass of their own so that record order does not matter: if a
            // missile of comm type 7 comes before a pod holding type 7, it still matches.
            for (std::uint16_t recId : loadout->weaponRecs) {
                const AnnexWeapon* w = RecordWeapon(recId);
                if (!w || w->weaponType != static_cast<std::uint32_t>(WeaponType::SensorPod)) continue;
                for (std::uint16_t id : w->comms) {
                    if (const AnnexComm* comm = CommAnnex->Find(id)) podTypes.Set(comm->commType);
                    else AddBadComm(text, n, *w, id);
                }
            }
            for (std::uint16_t recId : loadout->weaponRecs) {
                const AnnexWeapon* w = RecordWeapon(recId);
                if (!w || !NeedsLink(*w) || LinkMatches(*w, planeTypes, &podTypes, text, n)) continue;
                add("Plane " + title + " has a Comm mismatch with weapon " + std::to_string(w->id) + " - " + Title(*w));
            }
        }
        // A plane with no findings adds nothing; otherwise all its lines go in as one piece with
        // their count.
        if (!text.empty()) report.AddPiece(text, n);
    });
    return report.Write(kPlaneCheckFile);
}
