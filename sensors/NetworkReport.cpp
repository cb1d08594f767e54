// The staff message that tells a side what changed among a network's contacts in this update.
#include <string>

#include "Arena/Arena.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/MessageEvents.h"
#include "sensors/ContactNotices.h"
#include "scenario/SideManager.h"
#include "sensors/Network.h"

namespace {
// A contact needs one of these to enter the message. A size or movement change alone is not
// enough; it only adds text to a contact that is reported anyway.
constexpr std::uint16_t kReported = Contact::kNew | Contact::kSideDetermined | Contact::kClassDetermined |
                                    Contact::kMarkedHostile | Contact::kDropped | Contact::kFiring;

struct SensorName {
    const char* name;
    // A bit position within sensorBits, not a mask.
    int bit;
};
// Names appear in the message in table order, whatever the order of the bits.
constexpr SensorName kSensorNames[] = {
    {"None", 0},          {"Radar", 1},         {"Visual", 2},         {"Infrared", 3},
    {"Passive Sonar", 4}, {"Active/Passive Sonar", 5}, {"Active-Only Sonar", 17}, {"Ranging Sonar", 12},
    {"ESM", 6},           {"ECM", 7},           {"Semi-Active", 8},    {"MAD", 9},
    {"Radar Suite", 10},  {"Sonar Suite", 11},  {"Ranging Array Sonar", 12}, {"Active VDS", 13},
    {"Passive VDS", 14},  {"Towed Array Sonar", 15}, {"Laser Designator", 16},
};

char ReportLetter(const Contact& c)
{
    // A 'W' of category 0x800 is reported under 'G', which also selects another type text below.
    const char letter = static_cast<char>(c.typeLetter.Get());
    return letter == 'W' && c.category == 0x800 ? 'G' : letter;
}

std::uint32_t TypeText(char letter)
{
    switch (letter) {
    case 'B': case 'F': return 8061439;
    case 'G': return 8061438;
    case 'P': case 'W': return 8061435;
    case 'S': return 8061436;
    case 'U': return 8061437;
    // 0 means there is no text, and the caller then adds none.
    default: return 0;
    }
}
}  // namespace

// Builds one message from every contact with reportable flags and sends it only if there is
// something to tell. It must run before ProcessContactChanges clears the flags and erases the
// dropped contacts. A side without a unit in the network gets nothing.
void Network::ReportToSide(std::uint16_t sideId)
{
    Arena* world = CurrentWorld();
    if (!world || !world->Sides().Find(sideId)) return;
    bool onSide = false;
    for (IDRec* m = m_members.First(); m && !onSide; m = IDRecList::Next(m))
        if (Unit* u = FindUnit(m->GetId()); u && u->sideId == sideId) onSide = true;
    if (!onSide) return;

    std::string text;
    std::uint16_t category = 0;
    char lastLetter = 0;
    bool any = false;
    // The message has one category for all its contacts. A new contact forces 4; anything else
    // fills it only while it is 0. A drop followed by a new contact ends as 4, while a class
    // change followed by a drop stays 8.
    auto setIfNone = [&category](std::uint16_t c) {
        if (category == 0) category = c;
    };
    for (Contact* c = m_contacts.First(); c; c = IDListOf<Contact>::Next(c)) {
        const std::uint16_t f = c->changeFlags;
        if (!(f & kReported)) continue;
        // The side's own weapons are not news to it, once the contact's side is known.
        if (c->typeLetter == 'W' && (c->detectionFlags & Contact::kSideKnown) && c->side == sideId) continue;
        // The heading with the network id is written once, before the first reported contact, and
        // only when the detail switch is on.
        if (!any && ReportDetailSwitch()) text += ContactText(8061432) + std::to_string(GetId()) + "\n";
        any = true;
        lastLetter = ReportLetter(*c);
        if (f & Contact::kNew) {
            text += ContactText(8061433) + "\n" + ContactText(8061434) + c->Name();
            category = 4;
        } else {
            text += c->Name();
        }
        if (f & (Contact::kNew | Contact::kSizeDetermined)) setIfNone(8);
        if (f & (Contact::kNew | Contact::kSizeDetermined | Contact::kDropped)) {
            text += " " + ContactText(ContactSizeText(*c, c->sizeClass)) + " ";
            if (const std::uint32_t t = TypeText(lastLetter)) text += ContactText(t);
        }
        if (f & Contact::kClassDetermined) {
            text += ContactText(8061440);
            setIfNone(8);
        }
        if (f & Contact::kSideDetermined) {
            setIfNone(8);
            // Used when the posture is none of the three below. The side's own units take the
            // friendly text without asking for a posture.
            std::uint32_t posture = 8061445;
            if (c->side == sideId) {
                posture = 8061444;
            } else {
                switch (world->Sides().GetPosture(sideId, c->side)) {
                case SideManager::Posture::Hostile: posture = 8061442; break;
                case SideManager::Posture::Friendly: posture = 8061444; break;
                case SideManager::Posture::Neutral: posture = 8061443; break;
                default: break;
                }
            }
            text += "  Determined as " + ContactText(posture);
        }
        if (f & Contact::kDropped) {
            setIfNone(128);
            text += ContactText(8061446);
            // Either damage bit turns the loss into a presumed kill. The wording follows the
            // category, with 0x3 tested first: 0x2 is sunk, 0x8 is down, 0x10 is destroyed.
            if (c->damageFlags & 0x18) {
                if (c->category & 0x3) text += ", presumed sunk";
                else if (c->category & 0x200C) text += ", presumed down";
                else text += ", presumed destroyed";
            }
        }
        if (f & Contact::kMarkedHostile) text += ContactText(8061447);
        if (f & Contact::kFiring) text += "  Is Firing!";
        if (f & Contact::kMovementChanged) {
            text += ContactText(8061448);
            setIfNone(8);
        }
        text += "\n";
        // Both the reporter and the time line are left out when the reporting unit no longer
        // exists.
        if (Unit* reporter = FindUnit(c->reportingUnit)) {
            text += ContactText(8061449) + reporter->name.substr(0, 31) + "\n";
            text += ContactText(8061450) + ContactTimeOfDay(c->lastDetectionTime) + "\n";
        }
        text += ContactText(8061451);
        bool first = true;
        for (const SensorName& s : kSensorNames) {
            // With sensorBits 12, bits 2 and 3 are set and the line reads "Visual, Infrared".
            if (!(c->sensorBits & (1u << s.bit))) continue;
            if (!first) text += ", ";
            text += s.name;
            first = false;
        }
        // Still true only when no name was printed, so a substitute text stands in.
        if (first) text += ContactText(8061452);
        text += "\n\n";
    }
    if (!any) return;
    // The letter is that of the last contact reported, and the length counts the terminating zero
    // as well.
    auto* message = new StaffMessageEvent(text.c_str(), sideId, GetId(), category, static_cast<std::uint8_t>(lastLetter),
                                          static_cast<std::uint32_t>(text.size() + 1));
    message->SetTime(world->GameTime());
    ScheduleEvent(message);
}
