#pragma once
// The emission dialog (layout 15): radar, sonar, jammer and comm states with their intermittent
// periods, for the selected unit (at the selected point of its edited path), for the units selected by
// rectangle, or for the aircraft about to be sent to a formation station (mode 3).
#include <cstdint>
#include <memory>

struct DialogSpec;

/// How the orders go: 1 and 2 from the order bar's two sensor buttons, 3 from the formation window's
/// patrol-type choice (the orders wait for the station; the aircraft selection opens on closing).
enum SensorDialogMode : int { kSensorNow = 1, kSensorWithStation = 2, kSensorForStation = 3 };

/// The filled spec: 12 radios (the passive, active and intermittent columns, rows radar, sonar, jammer,
/// comm), 16 numbers (active minutes, their %, passive minutes, their %), then the mode and the two
/// station values. Null when there is nothing to set (no unit, or none of the selection the player's).
std::unique_ptr<DialogSpec> BuildSensorDialogSpec(int mode, int valueA, int valueB);
/// Builds the spec and shows it (modal, with its title); false when nothing opens.
bool OpenSensorDialog(int mode, int valueA, int valueB);

namespace Sensor1 {
/// The accept callback: each row's state and periods ordered for every target the player controls.
void SensDial1Creator(DialogSpec& spec);
}  // namespace Sensor1
/// The close callback (accepted or not): in mode 3 the station's aircraft selection opens, once.
void SensorDialog1CleanUp(DialogSpec& spec);
