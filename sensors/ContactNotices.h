#pragma once
// What the contact code tells the rest of the program: a contact changed (the status window listens), the
// side window must be rebuilt, the report-detail switch the menu bar sets, and the launch datum of a
// weapon contact.
#include <cstdint>
#include <functional>

/// The user interface is told that the contact of that unit id changed (nothing listens yet).
void ContactChanged(std::uint16_t unitId);
/// The side window is rebuilt (nothing listens yet).
void SideWindowChanged();
/// Installs a listener of ContactChanged (tests, the status window).
void SetContactChangedListener(std::function<void(std::uint16_t)> listener);

/// The menu's report-detail switch (change-tracked in the menu bar's record once that exists).
bool ReportDetailSwitch();
void SetReportDetailSwitch(bool on);

/// When the weapon of a weapon contact was launched by a submarine that the network does not hold
/// yet, that submarine becomes a contact at the weapon contact's position: range known with an error of
/// the identified weapon class's launch range in whole miles (10 when the class is unknown), and a
/// circle of that many miles around the position.
void ReportLaunchingSubmarine(std::uint16_t weaponContactId, std::uint16_t networkId);

