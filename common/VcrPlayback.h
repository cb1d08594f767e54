#pragma once
// Whether a replay is being played back: the current session's playback flag, or, without a session,
// the program-wide byte the ini reader sets ("VCROut" = "ON").
bool IsVcrPlayback();
void SetVcrOutFlag(bool on);
