#pragma once
// Screenshots on request (ScreenShots/ under the program folder) and, with the "MovieMaker" user option,
// a numbered frame every few game seconds (TimedSnapShots/<scenario>/) for turning a game into a movie.
#include <cstdint>
#include <memory>
#include <string>

/// Saves the drawing bitmap with the hardware palette as the first free ScreenShots/Orvanel3ScreenShotN.PCX.
/// The file written; empty when there is no display or the file could not be written (logged).
std::string TakeScreenshot();

/// The first n from `from` for which prefix + number + ".PCX" does not open; digits pads with zeros.
std::uint32_t FirstFreeShotNumber(const std::string& prefix, std::uint32_t from, int digits);

class MovieMaker {
public:
    /// Creates TheMovieMaker for a freshly loaded scenario when the user option is on and none exists;
    /// the interval comes from MovieTime.txt (no file: 15 s; no number in it: 0).
    static void Start(const std::string& scenarioName);
    explicit MovieMaker(const std::string& scenarioName, std::uint32_t interval_s = 15);

    /// Saves the next frame; the file written, empty on failure (logged, the number is tried again).
    std::string Snap();
    /// Called after every full redraw: a frame when the game time has reached the next snapshot time.
    void Refresh(std::uint32_t gameTime_s);

    const std::string& Prefix() const { return m_prefix; }
    std::uint32_t Interval() const { return m_interval_s; }
    std::uint32_t NextSnapshotTime() const { return m_next_s; }

private:
    std::string m_prefix;  ///< TimedSnapShots/<name>/<name>
    std::string m_name;
    std::uint32_t m_next_s = 0;
    std::uint32_t m_interval_s = 15;
    std::uint32_t m_nextNumber = 1;
};

/// The one movie maker of the loaded scenario; reset when the next load starts.
std::unique_ptr<MovieMaker>& TheMovieMaker();
