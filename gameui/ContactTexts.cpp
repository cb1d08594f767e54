// The contact's texts: names of fresh reports, the status sheet, the map data block, the emitter list.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Arena/Arena.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/UnitContactFacts.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/GameDateTime.h"
#include "annex/AnnexLists.h"
#include "sensors/ContactNotices.h"
#include "gameui/TextSheets.h"
#include "common/ResourceLoader.h"
#include "Arena/Entities/UnitStatusInfo.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"

namespace {
// Cuts the text to max bytes and then writes the terminator at row[n], so the row must have room
// for max + 1 bytes, 33 by default.
void Put(char* row, const std::string& text, std::size_t max = 32)
{
    const std::size_t n = std::min(text.size(), max);
    std::memcpy(row, text.data(), n);
    row[n] = '\0';
}

// Hours wrap at 100, which keeps the text at eight characters: 3725 gives "01:02:05" and 360000
// gives "00:00:00" again.
std::string Clock(std::uint32_t seconds)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", (seconds / 3600) % 100, (seconds / 60) % 60, seconds % 60);
    return buf;
}
}  // namespace

std::string ContactText(std::uint32_t id)
{
    return ResourceLoader::Load(id);
}

// Adds the seconds to the world's start date and prints only the time, so passing midnight starts
// again at 00 with no sign of the new day. Without a world the count starts from a default
// GameDateTime.
std::string ContactTimeOfDay(std::uint32_t gameSeconds)
{
    const Arena* world = CurrentWorld();
    GameDateTime d;
    if (world) d.Set(world->GetStartDate());
    d.AddSeconds(gameSeconds);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", d.Hour(), d.Minute(), d.Second());
    return buf;
}

// Maps a one-bit size to one of five consecutive text ids, then shifts by whole blocks of five for
// an unclassified contact: size 4 gives 8061359, or 8061349 for detection type 4 and 8061354 for
// type 6. Any other size returns at once, so the "unknown size" id is never shifted.
std::uint32_t ContactSizeText(const Contact& c, std::uint8_t size)
{
    std::uint32_t text = 0;
    switch (size) {
    case 1: text = 8061357; break;
    case 2: text = 8061358; break;
    case 4: text = 8061359; break;
    case 8: text = 8061360; break;
    case 16: text = 8061361; break;
    default: return 8061362;
    }
    if (c.classId == 0 && c.detectionType == 4) text -= 10;
    else if (c.classId == 0 && c.detectionType == 6) text -= 5;
    return text;
}

// Fills the sheet row by row, substituting a text where a detection flag says the fact is not
// known. The result is false only for an unrecognised size class; the remaining rows are filled
// even then. Some rows are written only under a condition and otherwise keep what the caller left
// in them.
bool Contact::GetStatus(UnitStatusInfo& sheet, Network* network) const
{
    bool valid = true;
    char work[132];
    GetName(work, sizeof work);
    Put(sheet.rows[0], work);
    GetTrackLabel(sheet.rows[1], 33);
    const char* sideName = (detectionFlags & kSideKnown) ? GetSideName(side) : nullptr;
    Put(sheet.rows[3], sideName ? std::string(sideName) : ContactText(8061346));
    Put(sheet.rows[5], (detectionFlags & kCourseKnown) ? std::to_string(course.Get()) : "Unknown");
    Put(sheet.rows[6], (detectionFlags & kSpeedKnown) ? std::to_string(speed.Get()) : "Unknown");

    // May be null; the contact is then treated as something other than a land base and gets a size
    // row.
    Unit* u = FindUnit(GetId());
    const bool landBase = u && (u->TypeLetter() == 'B' || u->TypeLetter() == 'F');
    if (!landBase) {
        switch (sizeClass.Get()) {
        case 0: Put(sheet.rows[30], ContactText(8061362)); break;
        case 1: case 2: case 4: case 8: case 16: Put(sheet.rows[30], ContactText(ContactSizeText(*this, sizeClass))); break;
        case 32: Put(sheet.rows[30], "WAKE"); break;
        case 48: Put(sheet.rows[30], "CONTRAIL"); break;
        case 64: Put(sheet.rows[30], "PERISCOPE"); break;
        default:
            // A damaged record shows "unknown size" instead of ending the program.
            Put(sheet.rows[30], ContactText(8061362));
            valid = false;
            break;
        }
    } else {
        // A land base gets its largest runway class in row 28 in place of the size in row 30. The
        // bound below keeps an unexpected class from indexing past the five names.
        const std::uint8_t runway = ContactFacts().LargestRunwayClass(*u);
        static const char* const kNames[] = {"None", "Small", "Medium", "Large", "Very Large"};
        Put(sheet.rows[28], runway < 5 ? kNames[runway] : "");
    }
    if (typeLetter == 'W' && u) {
        Network* current = GetCurrentNetwork();
        const std::uint16_t launcher = ContactFacts().LauncherId(*u);
        // The run time appears only when the launcher belongs to the current network or the detail
        // switch is on. A launcher id of 0 never matches a member.
        if ((current && launcher && current->IsMember(launcher)) || ReportDetailSwitch())
            Put(sheet.rows[20], Clock(ContactFacts().WeaponRunTime(*u)));
    }
    if (detectionFlags & kAltitudeKnown) {
        // Anything within 0.1 of zero, above or below, counts as surface. Other heights lose their
        // fraction in the cast, so 45.9 reads "45m" followed by the band.
        if (std::fabs(altitude.Get()) < 0.1) {
            Put(sheet.rows[8], ContactText(8061363));
        } else {
            const char* band = Q7Position::BandText(const_cast<Contact*>(this)->GetAltitudeBand());
            Put(sheet.rows[8], std::to_string(static_cast<long>(altitude.Get())) + "m (" + (band ? band : "") + ")");
        }
    } else {
        // With the altitude unknown, a contact with category bit 1 still gets the surface text.
        Put(sheet.rows[8], ContactText((category & 1) ? 8061363 : 8061364));
    }
    Put(sheet.rows[21], ContactTimeOfDay(lastDetectionTime));

    // Starts from this contact's own tally. For category 0x400 the loop adds the tallies of the
    // network's contacts whose unit has this contact as its base, so row 23 shows the sum for the
    // whole group.
    unsigned total = engagementTallyA, components = 0;
    if ((category & 0x400) && network) {
        for (Contact* o = network->Contacts().First(); o; o = IDListOf<Contact>::Next(o)) {
            if (o == this || !(o->category & 0xE0)) continue;
            Unit* ou = FindUnit(o->GetId());
            if (ou && ContactFacts().BaseOf(*ou) == GetId()) {
                total += o->engagementTallyA;
                ++components;
            }
        }
        if (components > 0) Put(sheet.At(363), std::to_string(components));
    }
    Put(sheet.rows[23], std::to_string(total));

    std::string damage;
    if (detectionFlags & kDamageAssessed) {
        // The damage bits are tested in order of precedence, 0x08, 0x10, 0x04, then 0x01, and the
        // first one set decides the text. Reordering the tests would change what a contact with
        // several bits shows.
        if (damageFlags & 0x08) {
            if (category == 0x20) damage.clear();
            else if (category & 0x200C) damage = ContactText(8061553);
            else if (category & 1) damage = ContactText(8061368);
            else damage = "Doomed";
        } else if (damageFlags & 0x10) {
            damage = "Probable Kill";
        } else if (damageFlags & 0x04) {
            damage = ContactText(8061367);
        } else if (!(damageFlags & 0x1D)) {
            // Bit 0x02 is not in this mask, so a contact with only that bit gets this text and
            // then the addition below.
            damage = ContactText(8061365);
        } else if (damageFlags & 0x01) {
            damage = ContactText(8061366);
        }
        if (damageFlags & 0x02) {
            // The joining text is left out when nothing precedes it, as for category 0x20 with bit
            // 0x08.
            if (!damage.empty()) damage += ContactText(8061552);
            damage += ContactText(8061369);
        }
    } else {
        // Without an assessment only bit 0x10 shows through; the other damage bits stay hidden
        // behind the unknown text.
        damage = (damageFlags & 0x10) ? std::string("Probable Kill") : ContactText(8061364);
    }
    Put(sheet.rows[27], damage);
    sheet.flags = 77;
    return valid;
}

// Builds four fixed fields of six bytes, at offsets 0, 6, 12 and 18: label, course, speed and
// altitude, each up to five characters and a terminator. The initial zeroing terminates the fields
// filled with memcpy, and leaves the last three empty when a 0x7E0 category bit is set. The caller
// owns the block.
std::unique_ptr<char[]> Contact::GetDataBlock() const
{
    auto block = std::make_unique<char[]>(24);
    std::memset(block.get(), 0, 24);
    char label[32];
    GetTrackLabel(label, sizeof label);
    std::snprintf(block.get(), 6, "%-5.5s", label);
    if (!(category & 0x7E0)) {
        // The remainder holds the course to three digits, so 45 reads "045"; speed is held to four
        // in the same way.
        if (detectionFlags & kCourseKnown) std::snprintf(block.get() + 6, 6, "%03u", course.Get() % 1000u);
        else std::memcpy(block.get() + 6, "XXX", 3);
        if (detectionFlags & kSpeedKnown) std::snprintf(block.get() + 12, 6, "%04u", speed.Get() % 10000u);
        else std::memcpy(block.get() + 12, "XXX", 3);
        if (!(detectionFlags & kAltitudeKnown)) {
            std::memcpy(block.get() + 18, "XXX", 3);
        } else if (std::fabs(altitude.Get()) < 0.1) {
            std::memcpy(block.get() + 18, "Surf", 4);
        } else {
            const char* band = Q7Position::BandText(const_cast<Contact*>(this)->GetAltitudeBand());
            std::snprintf(block.get() + 18, 6, "%.5s", band ? band : "");
        }
    }
    return block;
}

// Writes one line per emitter, with "*" in front of those also in activeEmitters. The buffer is
// terminated before the loop and after each line, so it is a valid string wherever the list stops.
// A null buffer or zero length returns untouched.
void Contact::GetEmitterList(char* buffer, std::size_t length) const
{
    if (!buffer || length == 0) return;
    std::size_t used = 0;
    buffer[0] = '\0';
    for (IDRec* e = emitters.First(); e; e = IDRecList::Next(e)) {
        const AnnexSensor* s = FindAnnexSensor(e->GetId());
        // Cut to 31 characters so that the 32-wide column keeps a space before the role. An
        // emitter absent from the annex gets a blank name but still has its line.
        std::string name = s ? s->name.substr(0, 31) : std::string();
        char role[40];
        SensorRoleText(e->GetId(), role, sizeof role);
        char line[64];
        const int n = std::snprintf(line, sizeof line, "%s%-32s%-12s\n", HasId(activeEmitters, e->GetId()) ? "*" : " ",
                                    name.c_str(), role);
        // With a role of up to 12 characters a line takes 46 bytes, so a 100-byte buffer holds two
        // lines (93 with the terminator) and the third ends the list.
        if (n <= 0) continue;
        // Whole lines only: a line that would not fit with its terminator ends the list.
        if (used + static_cast<std::size_t>(n) + 1 > length) break;
        std::memcpy(buffer + used, line, static_cast<std::size_t>(n));
        used += static_cast<std::size_t>(n);
        buffer[used] = '\0';
    }
}
