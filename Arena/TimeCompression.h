#pragma once
// The program-wide time-compression state the player controls: the dial value, the stopped flag, the
// nesting of modal dialogs and the execution-unit length. The world's own compression changes only
// when a SetTimeCompressionEvent is handled, so every change goes through the queue and into replays.
#include <array>
#include <cstdint>

inline constexpr std::array<std::uint16_t, 8> kDialValues{1, 5, 15, 30, 60, 300, 900, 1800};

struct TimeCompressionState {
    /// The compression the player selected; also what a stopped clock resumes with.
    std::uint16_t dialValue = 15;
    /// Set while the player has stopped the clock; a new game starts stopped.
    std::uint8_t stopped = 1;
    std::int16_t dialogNesting = 0;
    std::uint16_t savedDialValue = 0;
    /// Largest step of one tick in game seconds: 1, 3, 5 or 15 (switch -L).
    std::uint16_t executionUnit_s = 15;
};

/// The state of the calling thread's game where the source gives one (each game a server hosts has its
/// own, starting from the program's), else the program's.
TimeCompressionState& TimeCompression();
using TimeCompressionSource = TimeCompressionState* (*)();
/// Set once at start-up (the server's); null: the program's state only.
void SetTimeCompressionSource(TimeCompressionSource source);
/// Back to the start values (a new program run; tests).
void ResetTimeCompression();

/// Dial entry chosen (0 -> 1, ..., 7 -> 1800); applied at once unless the clock is stopped.
void SelectDialValue(int index);
/// One dial value down (negative direction) or up; values off the dial stay.
void StepTimeCompression(int direction);
/// Stop: compression 0 and the stopped flag; start: the dial value and the flag cleared.
void RequestTimeCompression(bool stop);
/// A modal game dialog opens / closes: real time while any is open (nothing while stopped).
void SuspendTimeCompression();
void ResumeTimeCompression();
