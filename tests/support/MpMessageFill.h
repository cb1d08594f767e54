/*
 * Creates a message for a type number and overwrites its members with fixed values, with nothing
 * random in them. Messages described by a layout string are filled generically, one letter at a
 * time; the others are told apart by dynamic_cast and filled by hand. Encoding and comparing are
 * left to the caller, who owns the returned object.
 */
#pragma once
// Every message type filled with values that show a field lost or moved (tests and fuzz seeds).
#include <memory>

#include "MPLR/Messages.h"

namespace mptest {

// Gives null when CreateMessage does. The casts are tried in order and the first match wins, so a
// class derived from one tested earlier needs its branch above that one. A message that matches no
// branch comes back as created.
inline std::unique_ptr<MessageBase> Filled(std::uint32_t type)
{
    std::unique_ptr<MessageBase> m = CreateMessage(type);
    if (!m) return m;
    if (auto* l = dynamic_cast<LayoutMessage*>(m.get())) {
        // Classes built on a layout start with their defaults: every field is filled afresh.
        l->numbers.clear();
        l->blocks.clear();
        // Shared by all number letters and raised at each, so swapped neighbours show: a layout
        // "bbh" gives 201, 202, 60003. The bases for b, h and w exceed the signed 8, 16 and 32 bit
        // maxima, while H and W give negatives, which exposes a wrong signedness.
        std::int64_t v = 1;
        for (const char* f = LayoutMessage::LayoutOf(static_cast<int>(type)); *f != '\0'; ++f) {
            switch (*f) {
            case 'b': l->numbers.push_back(200 + v++); break;
            case 'h': l->numbers.push_back(60000 + v++); break;
            case 'H': l->numbers.push_back(-5 - v++); break;
            case 'w': l->numbers.push_back(4000000000LL + v++); break;
            case 'W': l->numbers.push_back(-2000000000LL + v++); break;
            case 'n': l->blocks.push_back("P1"); break;
            // The explicit length keeps the embedded zero; built from the bare literal, the string
            // would end at "ev".
            case 's': l->blocks.push_back(std::string("ev\0ent", 6)); break;
            case 'S': l->blocks.push_back("a longer block"); break;
            case 'L': l->blocks.push_back(std::string("\x01\x00\x02\x01", 4)); break;
            case 'R': l->blocks.push_back("rest of body"); break;
            default: break;
            }
        }
    } else if (auto* c = dynamic_cast<ChunkMessage*>(m.get())) {
        c->last = 1;
        c->chunk = std::string("chunk\0bytes", 11);
    } else if (auto* chat = dynamic_cast<MsgChat*>(m.get())) {
        chat->recipientSide = 3;
        // The 18 counts the written zero after the newline, so the text itself ends in a zero
        // byte.
        chat->text = std::string("P1 (all) : hello\n\0", 18);
    } else if (auto* st = dynamic_cast<MsgClientStatusChange*>(m.get())) {
        st->record.name = "P1";
        st->record.sideId = 2;
        st->record.requestedCompression = 60;
        st->record.alertCategories = 0x1234;
        st->record.optionFlags = 0x8001;
        st->record.status = 0x15;
        st->record.sessionId = 7;
        st->record.programVersion = FormatVersion(1, 2, 3, 4);
    } else if (auto* staff = dynamic_cast<MsgStaffMessage*>(m.get())) {
        staff->networkId = 4;
        staff->text = "Contact bearing 090";
        staff->userValue = 0xCAFEF00D;
        staff->category = 0x104;
        staff->unitLetter = 'S';
    } else if (auto* sides = dynamic_cast<MsgScenarioSides*>(m.get())) {
        sides->sides = {{1, "Blue"}, {2, std::string("R\0d", 3)}};
    } else if (auto* n = dynamic_cast<NameMessage*>(m.get())) {
        n->name = "P1";
    } else if (auto* rp = dynamic_cast<MsgRemovePlayer*>(m.get())) {
        rp->name = "P1";
        rp->connectionGone = 1;
    } else if (auto* nv = dynamic_cast<NameValueMessage*>(m.get())) {
        nv->name = "P1";
        nv->value = 0xDEADBEEF;
    } else if (auto* bl = dynamic_cast<MsgBattlesetList*>(m.get())) {
        BattlesetInfo scenarios{"SCENARIO/", "Scenarios", "Standalone Scenarios", {}};
        // Entries 0 and 4 are not adjacent, so keys rebuilt from position would show as 0 and 1.
        scenarios.scenarios.entries[0] = {"Sample.SCN", "Caribbean", "Blue against Red"};
        scenarios.scenarios.entries[4] = {"Two.SCN", "Two", ""};
        bl->catalogue.entries[0] = scenarios;
        bl->catalogue.entries[1] = {"SCENARIO/", "Saved Games", "In-Progress Saved Games", {}};
        bl->catalogue.entries[3] = {"Set.DSD", "A set", "desc", {}};
    } else if (auto* cm = dynamic_cast<MsgClientControllerMode*>(m.get())) {
        cm->controller = 1;
    } else if (auto* si = dynamic_cast<MsgSessionInfo*>(m.get())) {
        si->info = {7, "Alpha", 3};
    } else if (auto* cs = dynamic_cast<MsgCreateSession*>(m.get())) {
        cs->sessionName = "Alpha";
        cs->creator = "P1";
    } else if (auto* ac = dynamic_cast<MsgSendAnnexChunk*>(m.get())) {
        ac->index = 3;
        ac->requester = "P1";
    } else if (auto* sg = dynamic_cast<MsgAddSaveGame*>(m.get())) {
        sg->key = 9;
        sg->entry = {"Game.002.SAV", "Caribbean", "Game.002.SAV\n\nnotes"};
    }
    return m;
}

}  // namespace mptest
