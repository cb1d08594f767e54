/*
 * Holds one process-wide contact listener and one detail switch, and turns a submarine's weapon
 * contact into a contact for the submarine itself. ContactChanged passes a unit id to whatever
 * SetContactChangedListener installed last, and does nothing while that is empty.
 * ReportLaunchingSubmarine gives up silently when a lookup fails, the launcher is no submarine or
 * the network already holds it.
 */
#include "sensors/ContactNotices.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "Arena/Entities/Unit.h"
#include "Arena/Entities/UnitContactFacts.h"
#include "Arena/Entities/WorldAccessors.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexWeapon.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"

namespace {
std::function<void(std::uint16_t)>& Listener()
{
    static std::function<void(std::uint16_t)> listener;
    return listener;
}
bool g_detail = false;
constexpr std::uint16_t kUnknownReach_nm = 10;
}  // namespace

void ContactChanged(std::uint16_t unitId)
{
    if (Listener()) Listener()(unitId);
}

void SideWindowChanged() {}

void SetContactChangedListener(std::function<void(std::uint16_t)> listener) { Listener() = std::move(listener); }

bool ReportDetailSwitch() { return g_detail; }
void SetReportDetailSwitch(bool on) { g_detail = on; }

void ReportLaunchingSubmarine(std::uint16_t weaponContactId, std::uint16_t networkId)
{
    Network* net = FindNetwork(networkId);
    Unit* weapon = FindUnit(weaponContactId);
    if (!net || !weapon) return;
    Contact* wc = net->FindContact(weaponContactId);
    Unit* launcher = FindUnit(ContactFacts().LauncherId(*weapon));
    if (!wc || !launcher || launcher->TypeLetter() != 'U' || net->FindContact(launcher->GetId())) return;
    // The launcher is somewhere within its weapon's reach of the datum.
    const AnnexWeapon* cls = FindAnnexWeapon(wc->classId);
    // Whole division drops the remainder: a class range of 57 gives a reach of 5.
    const std::uint16_t reach_nm = cls ? static_cast<std::uint16_t>(cls->maxLaunchRange_dnm / 10) : kUnknownReach_nm;
    auto report = std::make_unique<Contact>(*launcher, 0);
    report->SetLocation(wc->location);
    report->SetSensorValues(0, 1, reach_nm, 0);
    report->SetSensorFlags(0, 0);
    // The floor of 1 keeps the circle from shrinking to nothing when a class range below 10 gives
    // a reach of 0.
    report->TakeArea(Uncertain_Poly::Circle(std::max<std::int32_t>(reach_nm, 1) * 4096, wc->location));
    net->AddContact(std::move(report));
}
