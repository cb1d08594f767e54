#pragma once
// The sonar log: one entry per sonar attempt that gets past the basic tests, in the full or the
// compact form (ini "SonarLogOut"), assembled in memory and written as one piece.
#include <cstdint>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

class DetectionAttempt;
class Sonar;

class SonarLogEntry {
public:
    enum class Outcome { Failed, Land, Detected };
    /// Mode 0 none, 1 compact, 2 full; the session's mode unless overridden for tests.
    SonarLogEntry(DetectionAttempt& a, const Sonar& sonar);
    ~SonarLogEntry();
    SonarLogEntry(const SonarLogEntry&) = delete;
    SonarLogEntry& operator=(const SonarLogEntry&) = delete;

    bool On() const { return m_mode != 0; }
    void Active(int band, int ls, int ts, int rl, int le, int la, int nl, int snr, int rd);
    void Passive(int band, bool ownEmission, int level, int le, int la, int nl, int snr, int rd);
    void Effects(bool alerted, int crossLoss, bool zone, int tl, int se, int p);
    void Outcome(Outcome o);

private:
    int m_mode = 0;
    std::optional<std::ostringstream> m_stream;  // only while logging: a stream costs a locale set-up
    std::ostringstream& Text() { return *m_stream; }
    bool m_zone = false;
};

/// Where entries go: the session's "-SonarLog.txt" by default; tests install a sink and a mode.
using SonarLogSink = std::function<void(const std::string& entry)>;
void SetSonarLogSink(int mode, SonarLogSink sink);
