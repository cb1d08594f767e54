#pragma once
// Editing the aircraft a ship, base or facility carries: the launch window in its editing form over
// the unit's entries, the add-aircraft chain its Add button starts (country, class, number), the
// minutes to ready of a reference, and the edited list applied to the units when it is confirmed.
#include <array>
#include <cstdint>

class PlaneRecRefList;
class LaunchACWindow;
class Unit;

/// Free space by size class (small, medium, large, very large) of the unit's air facilities (a
/// base's member units' together).
std::array<int, 4> AircraftSpaceOf(Unit& unit);
/// Command 1055: the editing window for the unit ("Only Ships, Bases, and Facilities may have
/// aircraft!", "This unit is incapable of supporting aircraft!").
void EditUnitAircraft(std::uint16_t unitId);
/// The window's Add: the class choice ("Select Country" first with ClassRestrictionByCountry).
void AskAircraftCountry(std::uint16_t unitId, const std::array<int, 4>& free);
void AskAircraftClass(std::uint16_t country, std::uint16_t unitId, const std::array<int, 4>& free);
/// The most aircraft of the class that fit the free space, capped at 255 (an entry holds a byte).
int MaxAircraftThatFit(std::uint16_t classId, const std::array<int, 4>& free);
/// A new reference of `count` aircraft of the class in the open editing window.
void AddAircraftToEditWindow(std::uint16_t unitId, std::uint16_t classId, int count);
/// The selected reference's minutes to ready: -1 the default (ready state, 0 minutes), 0..65535 that
/// many minutes (readying); anything else is refused. False when nothing changed.
bool SetAircraftReadyMinutes(long minutes, LaunchACWindow& window);
/// "Minutes to Ready (-1=Default)" for the window's selected reference.
void OpenMinutesToReadyDialog(LaunchACWindow& window);
/// The edited list becomes the unit's aircraft (entries added, split, moved to their missions,
/// those left out removed with their launches and mission references).
void ApplyEditedAircraftList(PlaneRecRefList& list, std::uint16_t unitId);
/// Sets the launch window's editing hooks (the editors' start-up).
void UseEditorAircraftEditing();
