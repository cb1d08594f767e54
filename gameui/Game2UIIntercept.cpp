/*
 * Offers the current network's aircraft as interceptors for the selected contact and turns the
 * rows chosen into a mission. The dialog description carries everything between the two halves:
 * each row's id is an aircraft and the description's value is the contact. The closing half
 * therefore does not look at the map selection again, which may have changed meanwhile. A client
 * sends the choice to its server; other builds create the mission directly.
 */
#include "gameui/Game2UIIntercept.h"

#include <cstdio>
#include <vector>

#include "Arena/Entities/Unit.h"
#include "Arena/Entities/UnitContactFacts.h"
#include "Arena/Entities/WorldAccessors.h"
#include "MISSION/MissionBuild.h"
#include "MPLR/GameEventSender.h"
#include "Math/NavMath.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexLoadout.h"
#include "common/IDRecList.h"
#include "common/DialogSpec.h"
#include "gameui/Game2UIAccess.h"
#include "gameui/Game2UIOrders.h"
#include "gameui/SideSelection.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"

namespace {
std::string Cut(const std::string& text, std::size_t n) { return text.size() > n ? text.substr(0, n) : text; }

// Loadout id 0 is a valid state with its own name; an id that the annex does not hold gives the
// error text instead of stopping the list.
std::string LoadoutName(const Unit& u)
{
    const std::uint16_t id = u.GetLoadoutId();
    if (id == 0) return "Minimal";
    const AnnexLoadout* l = FindAnnexLoadout(id);
    return l ? Cut(l->name, 32) : "Loadout Broken!";
}
}  // namespace

std::string InterceptCandidateLine(Unit& aircraft, const Contact& target)
{
    // The division turns the range into the whole nautical miles printed below, dropping the
    // fraction: 409600 gives 100, and 8191 gives 1.
    const std::int64_t range = NavMath::GreatCircleRange(aircraft.location, target.location) / 4096;
    const std::int32_t minutes = aircraft.GetEndurance() / 60;
    char tail[48];
    std::snprintf(tail, sizeof tail, "     %5lld nm  %d min", static_cast<long long>(range), static_cast<int>(minutes));
    char head[96];
    // The widths are minimums: a name of 23 to 32 characters pushes the later columns right. With
    // both texts cut at 32 the line needs at most 67 bytes including the terminator, so it fits
    // the buffer; raise the cuts and the buffer together.
    std::snprintf(head, sizeof head, " %-22s %-15s", Cut(aircraft.name, 32).c_str(), LoadoutName(aircraft).c_str());
    return ContactFacts().ClassName(aircraft) + head + tail;
}

std::unique_ptr<DialogSpec> BuildInterceptDialog()
{
    Network* net = GetCurrentNetwork();
    const Contact* target = net ? net->FindContact(SelectedUnitId()) : nullptr;
    if (!target) return nullptr;
    DialogList lines;
    for (IDRec* r = net->Members().First(); r; r = IDRecList::Next(r)) {
        Unit* u = FindUnit(r->GetId());
        if (!u || u->TypeLetter() != 'P' || !IsPlayerUnit(*u) || (u->Flags() & Unit::kFlagBingo)) continue;
        dialog_list_member line;
        line.text = InterceptCandidateLine(*u, *target);
        line.id = u->GetId();
        lines.push_back(std::move(line));
    }
    if (lines.empty()) return nullptr;
    auto spec = NewDialogSpec(0, nullptr, target->GetId(), nullptr, nullptr);
    AddListItem(*spec, std::move(lines));
    return spec;
}

void InterceptDialogDone(std::unique_ptr<DialogSpec> spec)
{
    if (!spec) return;
    std::vector<std::uint16_t> chosen;
    if (!spec->lists.empty())
        for (const dialog_list_member& m : spec->lists.front())
            if (m.Selected()) chosen.push_back(static_cast<std::uint16_t>(m.id));
    // Target and aircraft ids are copied out of the description here, so nothing below depends on
    // it once it is handed over to be freed.
    const std::vector<std::uint16_t> targets{static_cast<std::uint16_t>(spec->value)};
    if (chosen.empty()) {
    } else if (missions::GetBuild() == missions::Build::Client) {
        // The server makes the attack mission: here nothing is seen, made or moved.
        SendAirStrike(GetPlayerSideId(), targets, chosen);
    } else {
        CreateInterceptMission(targets, GetPlayerSideId(), chosen);
    }
    FreeDialogSpec(std::move(spec));
}
