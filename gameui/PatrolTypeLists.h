#pragma once
// The four small choice lists of how a group member patrols its station (ship, aircraft station,
// plane, helicopter), opened from a formation window for its selected member. Each is a dialog of
// radio items whose data word is the formation window's id.
#include <cstdint>

struct DialogSpec;

namespace patroltypes {
/// Dialog types of the lists.
constexpr std::uint32_t kShipList = 30, kAircraftList = 31, kPlaneList = 32, kHelicopterList = 33;
/// Caption text of every list.
constexpr std::uint32_t kCaptionText = 0x7B006D;
/// The item preselected (1-based) for the member's current station kind.
int PreselectedItem(std::uint32_t list, std::uint16_t currentKind);
/// The station kind the items give: the last selected item wins; none selected gives the list's default.
std::uint8_t ChosenKind(std::uint32_t list, const DialogSpec& spec);
}  // namespace patroltypes

/// Open the list for the formation window's selected member; false (reported, nothing opened) when
/// that window is not open.
bool ShipPatrolType(std::uint16_t windowId);
bool ACPatrolType(std::uint16_t windowId);
bool PlanePatrolType(std::uint16_t windowId);
bool HeloPatrolType(std::uint16_t windowId);
/// The lists' OK handlers. The ship, plane and helicopter ones apply the window's axis, the member's
/// sector and the chosen kind (a client sends them to its server); the aircraft one opens the emission
/// dialog for the station. A window closed meanwhile drops the choice.
void ShipPatrolTypeDone(DialogSpec& spec);
void ACPatrolTypeDone(DialogSpec& spec);
void PlanePatrolTypeDone(DialogSpec& spec);
void HeloPatrolTypeDone(DialogSpec& spec);
