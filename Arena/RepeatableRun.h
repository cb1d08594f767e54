#pragma once
// Process-wide repeatable-run setting, off at start. On for a single automatic run: the world then
// re-seeds from the scenario's stored seed and a saved game's generator state is restored, so the run
// repeats draw for draw.

bool RepeatableRun();
void SetRepeatableRun(bool on);
