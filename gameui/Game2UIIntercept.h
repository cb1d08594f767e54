#pragma once
// The interceptor choice for the selected contact: a list of the current network's aircraft the player
// commands, with loadout, distance and endurance, and the intercept mission made from the lines chosen.
#include <cstdint>
#include <memory>
#include <string>

struct DialogSpec;
class Unit;
class Contact;

/// One line of the interceptor list: class, name (22 wide), loadout (15 wide), range in whole miles
/// (5 wide) and flight time left in whole minutes.
std::string InterceptCandidateLine(Unit& aircraft, const Contact& target);
/// A one-list dialog description for the selected contact of the current network: one line per
/// aircraft of the network the player controls and that is not returning at bingo fuel, its value the
/// aircraft's id; the dialog's value is the contact's id. Null when there is no contact or no aircraft.
std::unique_ptr<DialogSpec> BuildInterceptDialog();
/// The chosen lines' aircraft intercept the dialog's contact for the player's side (nothing when no
/// line is chosen); then the dialog's close callback runs and the description is freed.
void InterceptDialogDone(std::unique_ptr<DialogSpec> spec);
