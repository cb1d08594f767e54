// Area-effect warheads: depth charges, blast and nuclear bursts, enhanced-conventional and cluster
// warheads damage every unit within their rings instead of one target; and the player's report of a
// ship or submarine that was hit.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "Arena/AfterActionLog.h"
#include "Arena/Arena.h"
#include "Arena/Components/Weapon.h"
#include "Arena/Components/WeaponAttack.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/UserOptions.h"
#include "Map/NukeDisplayManager.h"
#include "Math/NavMath.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexShip.h"
#include "annex/AnnexSub.h"
#include "annex/AnnexWarhead.h"
#include "common/GameErrors.h"
#include "gameui/Game2UI.h"
#include "common/ResourceLoader.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"

namespace {

// The sum of types 1024, 4096, 8192 and 16384, whose radii derive from a yield. Type 32768 is not
// among them.
constexpr std::uint32_t kYieldTypes = 0x7400;

// The fallback keeps messages readable when the resource gives no text.
std::string TextOr(std::uint32_t id, const char* fallback)
{
    std::string text = ResourceLoader::Load(id);
    return text.empty() ? std::string(fallback) : text;
}

// Replaces the first occurrence of the key; text without it comes back unchanged.
std::string Replace(std::string text, const std::string& key, const std::string& value)
{
    if (const auto at = text.find(key); at != std::string::npos) text.replace(at, key.size(), value);
    return text;
}

// Expects the type with the 0x800 flag already removed; an unlisted value is named as cluster.
const char* TypeName(std::uint32_t type)
{
    switch (type) {
    case 4: return "Depth Charge";
    case 1024: return "Blast";
    case 4096: return "Nuclear Airburst";
    case 8192: return "Nuclear Surface Burst";
    case 16384: return "Nuclear Sub Burst";
    case 32768: return "Enhanced Conventional";
    default: return "Cluster";
    }
}

// Selects which kill and damage radii apply to a unit.
enum class Ring { Air, Ship, Sub };

/// The radii as they apply to one unit: shock resistance stretches its range instead of shrinking
/// the rings.
Ring RingOf(Unit& u, std::int64_t& range, std::ostringstream* log)
{
    // Changes range in place, so the caller must compare the rings with the value it has after
    // this call.
    const std::string who = std::string(u.GetDataBlockLabel()) + " " + u.GetName();
    switch (u.TypeLetter()) {
    case 'F':
        if (u.GetCategory() & 0x280u) {
            // A facility at 3000 counts as being at 4500, so a ring of 4000 no longer reaches it.
            range = range * 3 / 2;
            if (log) *log << who << " is shock Resistant (reduces kill & damage radii by 50%).\n";
        }
        return Ring::Ship;
    case 'S':
        if (const AnnexShip* c = FindAnnexShip(u.databaseId); c && (c->shipFlags & 0x40000000u)) {
            // Here 3000 becomes 4000.
            range = range * 4 / 3;
            if (log) *log << who << " is shock Resistant (reduces kill & damage radii by 1/3). \n";
        }
        return Ring::Ship;
    case 'U':
        if (const AnnexSub* c = FindAnnexSub(u.databaseId); c && (c->subFlags & 0x8u)) {
            range = range * 4 / 3;
            if (log) *log << who << " is shock Resistant (reduces kill & damage radii by 1/3).\n";
        }
        return Ring::Sub;
    default: {
        const std::uint32_t category = u.GetCategory();
        // Air bits are tested first, so a unit with both air and submarine bits counts as air.
        if (category & 0x200Cu) return Ring::Air;
        if (category & 0x802u) return Ring::Sub;
        return Ring::Ship;
    }
    }
}

}  // namespace

// The 0x800 flag is enough by itself; it is masked off so that it does not hide a listed type.
bool IsAreaWarhead(std::uint32_t kind)
{
    const std::uint32_t type = kind & ~0x800u;
    return (kind & 0x800u) || type == 4 || type == 1024 || type == 4096 || type == 8192 || type == 16384 || type == 32768;
}

// Distances are in 1/4096 of a nautical mile. A radius left at 0 means that kind of unit is not
// affected. Scaled results get damage that falls off with range, the others a flat amount taken
// from the warhead's capacity.
AreaRadii AreaRadiiOf(const Warhead& warhead)
{
    AreaRadii r;
    const std::uint32_t type = warhead.kind & ~0x800u;
    const AnnexWarhead* record = FindAnnexWarhead(warhead.databaseId);
    const double effect = record ? record->damageRadius_nm : 0.0;
    if (type & kYieldTypes) {
        const std::uint16_t amount = warhead.capacity;
        // With the top bit set, the low 15 bits are thousandths of a kiloton: 0x81F4 is 0.5.
        // Otherwise the number is whole kilotons.
        r.yield_kt = (amount & 0x8000u) ? (amount & 0x7FFFu) / 1000.0 : amount;
        // A radius from the database wins. Without one, the base grows with about the cube root of
        // the yield: 8 kilotons give roughly 2600, or 0.63 nautical miles.
        r.base = effect > 0.0 ? static_cast<std::int64_t>(effect * 4096) : static_cast<std::int64_t>(std::pow(r.yield_kt, 0.3333) * 1300);
    }
    const std::int64_t R = r.base;
    // Not below about a tenth of a nautical mile, even when the warhead has no database record.
    const std::int64_t E = std::max<std::int64_t>(409, static_cast<std::int64_t>(effect * 4096));
    switch (type) {
    // Reaches submarines alone, out to one nautical mile, and has no kill ring.
    case 4:
        r.subDamage = r.maximum = 4096;
        r.damage = warhead.capacity;
        break;
    case 1024:
        r.scaled = true;
        // Integer division: a base of 4096 gives kill radii of 409, 40 and 4. Below 1000 the
        // submarine kill radius is 0 and that ring is off.
        r.airKill = R / 10, r.shipKill = R / 100, r.subKill = R / 1000;
        r.airDamage = R, r.shipDamage = R, r.subDamage = R / 10, r.maximum = R;
        r.damage = R / 1000;  // reported only: the rings decide
        break;
    // Submarine radii stay 0, so an airburst does not touch them.
    case 4096:
        r.scaled = true;
        r.airKill = R, r.shipKill = static_cast<std::int64_t>(0.44 * R);
        r.airDamage = R, r.shipDamage = R, r.maximum = R;
        break;
    case 8192:
        r.scaled = true;
        r.airKill = R, r.shipKill = static_cast<std::int64_t>(0.44 * R);
        // A fifth of the ship kill radius: a base of 10000 gives about 4400 for ships and 880 for
        // submarines.
        r.subKill = static_cast<std::int64_t>(0.2 * r.shipKill);
        r.airDamage = R, r.shipDamage = R, r.subDamage = r.shipKill, r.maximum = R;
        break;
    case 16384: {
        r.scaled = true;
        // The other radii derive from this enlarged one: a base of 1000 gives 2540, with 508 for
        // air kills and 1117 for ships and submarines.
        const std::int64_t C = static_cast<std::int64_t>(2.54 * R);
        r.airKill = static_cast<std::int64_t>(0.2 * C), r.shipKill = static_cast<std::int64_t>(0.44 * C), r.subKill = r.shipKill;
        // Air damage equals air kill, so an aircraft is either killed or left alone.
        r.airDamage = r.airKill, r.shipDamage = C, r.subDamage = C, r.maximum = C;
        break;
    }
    case 32768:
        r.airDamage = r.shipDamage = r.subDamage = r.maximum = E;
        r.damage = warhead.capacity;
        break;
    default:
        // A cluster warhead affects just the units that use the ship radii. Without the flag the
        // radii stay zero and nothing is hit.
        if (warhead.kind & 0x800u) {
            r.shipDamage = r.maximum = E;
            r.damage = warhead.capacity;
        }
        break;
    }
    return r;
}

// Draws the rings of a scaled burst, then goes through the units: slant range, ring choice,
// amount, damage, report.
void ApplyAreaEffect(const Warhead& warhead, Weapon& weapon, const LatLonPoint& at)
{
    const AreaRadii r = AreaRadiiOf(warhead);
    const std::uint32_t type = warhead.kind & ~0x800u;
    std::ostringstream text;
    // Null when the firing side has the log option off; the pointer doubles as the switch for
    // every log line below.
    std::ostringstream* log = UserOptionOnForSide(UserOptionId::AALog, weapon.sideId) ? &text : nullptr;
    if (log) {
        text << "<- Executing Area Effect Weapon Attack ->\n";
        if (type & kYieldTypes) text << "Weapon Yield       = " << r.yield_kt << " kilotons\n";
        text << "Warhead type        = " << TypeName(type) << "\n"
             << "Air Kill Radius    = " << r.airKill << "\nShip Kill Radius   = " << r.shipKill
             << "\nSub Kill Radius    = " << r.subKill << "\nAir Damage Radius\t= " << r.airDamage
             << "\nShip Damage Radius = " << r.shipDamage << "\nSub Damage Radius  = " << r.subDamage << "\n";
        if (r.damage > 0) text << "Base Damage Amount = " << r.damage << "\n";
    }
    if (r.scaled) {
        // Each ring shows after as many real seconds as its number, for its own time: they spread out.
        struct R { std::int64_t radius; std::int32_t colour; int ring, seconds; };
        // Rings of radius 0 are skipped. Drawing comes before the world is looked up, so it does
        // not depend on any unit being in reach.
        for (const R& ring : {R{r.subKill, 53, 0, 15}, R{r.shipKill, 49, 1, 13}, R{r.subDamage, 54, 2, 11},
                              R{r.shipDamage, 50, 3, 9}, R{r.airKill, 51, 4, 7}, R{r.airDamage, 51, 5, 7},
                              R{r.maximum, 48, 6, 5}})
            if (ring.radius > 0)
                AddNukeBlast(static_cast<std::int32_t>(std::min<std::int64_t>(ring.radius, 0x7fffffff)), ring.colour, ring.ring,
                             ring.seconds, at);
    }
    Arena* world = CurrentWorld();
    if (world && r.maximum > 0) {
        // The next unit is read from u after its damage is applied, so u must still be linked in
        // the list at that point.
        for (Unit* u = world->Units().First(); u; u = IDListOf<Unit>::Next(u)) {
            // Leaves out the weapon itself, groups and units already removed.
            if (u == &weapon || u->GroupType() != 0 || u->IsRemoved()) continue;
            RangeBearing rb;
            std::int64_t range = NavMath::GreatCircleRange(u->location, at);
            // Below 60 nautical miles (60 * 4096) the flat-earth range replaces the great-circle
            // one.
            if (range < 245760) range = NavMath::FlatRangeBearing(rb, u->location, at);
            const std::int64_t dz = static_cast<std::int64_t>(std::fabs(u->altitude.Get() - weapon.altitude.Get()));
            if (dz != 0) {
                const double flat = static_cast<double>(range) * 0.452148;
                // Slant range: one unit is 0.452148 metres (1852 / 4096), so the flat range is
                // converted to metres, joined with the height difference and converted back. A
                // range of 1000 with 300 metres of height becomes about 1200.
                range = static_cast<std::int64_t>(std::sqrt(flat * flat + static_cast<double>(dz * dz)) / 0.452148);
            }
            // Tested before RingOf stretches the range, so a shock-resistant unit may pass here
            // and still fall outside its own ring below.
            if (range >= r.maximum) continue;
            const std::string who = std::string(u->GetDataBlockLabel()) + " " + u->GetName();
            if (log) text << who << " is within the maximum range of the warhead effect.\n";
            const Ring ring = RingOf(*u, range, log);
            const std::int64_t kill = ring == Ring::Air ? r.airKill : ring == Ring::Ship ? r.shipKill : r.subKill;
            const std::int64_t damage = ring == Ring::Air ? r.airDamage : ring == Ring::Ship ? r.shipDamage : r.subDamage;
            std::int64_t amount = 0;
            // A ring of radius 0 reaches nothing, not even a unit right at the burst.
            if (kill > 0 && kill >= range) {
                // A kill is ordinary damage of a fixed large amount, whatever the unit's capacity.
                amount = 0xEFFF;
                if (log) text << who << " is within Kill Range (instant kill).\n";
            } else if (damage <= 0 || damage < range) {
                continue;
            } else if (r.scaled) {
                // Cubic fall-off from full capacity at the kill ring to nothing at the damage
                // ring: with damage 1000, kill 200 and range 600, x is 0.5 and a capacity of 80
                // gives 10 points. Equal radii cannot divide by zero, since a unit that close was
                // caught by the kill test.
                const double x = static_cast<double>(damage - range) / static_cast<double>(damage - kill);
                amount = static_cast<std::int64_t>(x * x * x * u->GetDamageCapacity());
            } else {
                amount = r.damage;
            }
            // A fall-off that truncates to 0 causes neither damage nor a report.
            if (amount < 1) continue;
            if (log) {
                const AnnexShip* cls = u->TypeLetter() == 'S' ? FindAnnexShip(u->databaseId) : nullptr;
                text << "   Applying " << amount << " points of damage to " << u->GetName() << " " << (cls ? cls->name : "") << "\n";
            }
            // The full kind is passed on, with its 0x800 flag, not the masked type.
            u->TakeDamage(static_cast<std::uint32_t>(std::min<std::int64_t>(amount, 0x7fffffff)), warhead.kind);
            if (!u->IsRemoved()) MarkUnitOnMaps(u->GetId());
            // Also called for a unit the damage has just removed, so u must still be readable
            // here.
            ReportVesselHit(weapon, *u);
        }
    }
    if (log) {
        text << "<- Area Effect Attack complete ->\n";
        LogAfterAction(text.str().c_str());
    }
}

// Tells the hit from the viewpoint of the current network, naming what that network knows. Other
// unit types, a missing world or a missing network end it silently.
void ReportVesselHit(const Weapon& weapon, Unit& hit)
{
    if (hit.TypeLetter() != 'S' && hit.TypeLetter() != 'U') return;
    Arena* world = CurrentWorld();
    if (!world) return;
    Network* net = GetCurrentNetwork();
    if (!net) return;
    const std::uint32_t now = world->GameTime();
    // Network members are known by label and name. Others need a contact detected within the last
    // 15 units of game time, and then the contact's name is used, cut to 64 characters. The name
    // is left untouched on false.
    const auto known = [net, now](Unit* u, std::string& name) {
        if (!u) return false;
        if (net->IsMember(u->GetId())) {
            name = std::string(u->GetDataBlockLabel()) + " " + u->GetName();
            return true;
        }
        if (Contact* c = net->FindContact(u->GetId()); c && now - c->lastDetectionTime.Get() <= 15) {
            name = c->Name().substr(0, 64);
            return true;
        }
        return false;
    };
    std::string hitName, byName;
    const bool hitKnown = known(&hit, hitName);
    // A weapon that has an id is itself looked up as the attacker; with id 0 its shooter is used.
    // If neither is found, the attacker counts as unknown.
    Unit* attacker = FindUnit(weapon.GetId() != 0 ? weapon.GetId() : weapon.shooterId.Get());
    const bool byKnown = known(attacker, byName);
    // Knowing one of the two is enough for a message; the other gets a general wording.
    if (!hitKnown && !byKnown) return;
    if (!hitKnown) hitName = TextOr(0x7B0249, "An unknown vessel");
    if (!byKnown) byName = TextOr(0x7B024B, "an unknown attacker");
    std::string line = hitKnown ? TextOr(0x7B0248, "%1 has been hit by %2.") : TextOr(0x7B024A, "A vessel has been hit by %2.");
    // The fallback sentence for an unknown vessel has no %1, and Replace then leaves it as it is.
    line = Replace(Replace(line, "%1", hitName), "%2", byName);
    PostGameMessage(line + "\n");
}
