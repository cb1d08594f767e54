#pragma once
// The interface's pick state: what the next map click does and the pointer that says so. An attack
// order puts the maps in its pick (mode 25, the attack pointer); once the order has been handled the
// maps go back to plain selection.
#include <cstdint>

/// The attack pick: map command mode 25 and the attack pointer (mouse image 1298).
void SetAttackPointerState();
/// Plain selection: map command mode 0 and the normal pointer (mouse image 1296). Without a mouse
/// device only the mode changes.
void ResetUIState();
