#pragma once
// The start-up intro: the intro sound, the title animation, then one of the six intro pictures at
// random, faded in and shown for two seconds or until a key.
#include <cstdint>
#include <string>

class GraphicsLibrary;

class Intro {
public:
    static Intro& Instance();
    virtual ~Intro() = default;

    /// The intro on the program's graphics library, seeded from the calendar time. skip shows nothing.
    void Run(bool skip, bool windowed);
    /// The same on library, with the intro files from introDir and a given seed (tests).
    void Run(bool skip, bool windowed, GraphicsLibrary* library, const std::string& introDir, std::uint32_t seed);
    /// Puts the program palette back on the hardware after the intro's pictures.
    void RestorePalette();

    /// Which of the six pictures a generator output picks: floor(u * 6 / 2^32).
    static int PictureIndex(std::uint32_t u) { return static_cast<int>((static_cast<std::uint64_t>(u) * 6) >> 32); }
    static constexpr std::uint32_t kPictures[6] = {0x9000A, 0x9000B, 0x9000C, 0x9000D, 0x9000E, 0x9000F};

    int Runs() const { return m_runs; }
    bool LastSkipped() const { return m_lastSkipped; }
    /// The picture shown by the last run; 0 when none was.
    std::uint32_t LastPicture() const { return m_lastPicture; }
    /// Whether a key ended the last picture's wait early.
    bool LastKeyed() const { return m_lastKeyed; }

private:
    int m_runs = 0;
    bool m_lastSkipped = false;
    std::uint32_t m_lastPicture = 0;
    bool m_lastKeyed = false;
};

/// How the intro ends the program when the display cannot have 640 x 480 (default: exit(1)); must not return.
void SetIntroExit(void (*exitProgram)(int status));
