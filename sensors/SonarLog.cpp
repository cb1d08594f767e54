/*
 * Builds one text entry for a sonar attempt and sends it out in one piece when the entry object is
 * destroyed. The constructor fixes the mode and writes the heading, then Active or Passive,
 * Effects and Outcome append to the same stream in that order. In the compact form these calls
 * together make one comma-separated row, so a skipped or reordered call shifts the columns. With
 * mode 0 there is no stream and nothing is added. The sink and the test mode are shared by the
 * whole program under one lock.
 */
#include "sensors/SonarLog.h"

#include <cstdio>
#include <fstream>
#include <mutex>

#include "Arena/CurrentSession.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/GameDateTime.h"
#include "Arena/Session.h"
#include "Arena/SessionSettings.h"
#include "annex/AnnexLists.h"
#include "sensors/DetectionAttempt.h"
#include "sensors/SensorKinds.h"
#include "sensors/SensorServices.h"

namespace {
std::mutex g_lock;
// -1 means no override; 0 and above replace the session's mode.
int g_testMode = -1;
SonarLogSink g_sink;

int CurrentMode()
{
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_testMode >= 0) return g_testMode;
    const Session* s = CurrentSession();
    // A session without a log path gives 0 whatever its settings say, so no text is built that
    // could not be written.
    return (s && !s->sonarLogPath.empty()) ? GetSessionSettings().sonarLogMode : 0;
}

void Emit(const std::string& entry)
{
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_sink) {
        // The sink runs with the lock held and the mutex is not recursive, so a sink must not
        // begin a log entry or call SetSonarLogSink itself.
        g_sink(entry);
        return;
    }
    const Session* s = CurrentSession();
    if (!s || s->sonarLogPath.empty()) return;
    // Opened and closed for each entry, so finished entries do not wait in a buffer; binary mode
    // keeps the line end a single byte on Windows.
    std::ofstream out(s->sonarLogPath, std::ios::app | std::ios::binary);
    out << entry << '\n';
}

std::string GameTimeText()
{
    StartDate d;
    if (!GetGameDateTime(d)) return "";
    static constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[64];
    // Month 1 gives (1 + 11) % 12 = 0, Jan, and month 12 gives 11, Dec. Years count from 1900.
    std::snprintf(text, sizeof text, "%02d %s %d %02d:%02d:%02d", d.day, kMonths[(d.month + 11) % 12], 1900 + d.year,
                  d.hour, d.minute, d.second);
    return text;
}

// A band outside 0 to 4 takes the name at index 4 instead of reading past the table.
const char* BandName(int band) { return Sonar::kBandNames[band < 0 || band > 4 ? 4 : band]; }
}  // namespace

void SetSonarLogSink(int mode, SonarLogSink sink)
{
    std::lock_guard<std::mutex> hold(g_lock);
    // An empty sink ends the override. The test must come before the move below, which takes the
    // sink's content away.
    g_testMode = sink ? mode : -1;
    g_sink = std::move(sink);
}

SonarLogEntry::SonarLogEntry(DetectionAttempt& a, const Sonar& sonar) : m_mode(CurrentMode())
{
    if (!m_mode) return;
    m_stream.emplace();
    Unit& s = a.Sensing();
    Unit& t = a.Target();
    if (m_mode == 2) {
        const AnnexSensor* rec = FindAnnexSensor(sonar.annexId);
        Text() << "Sonar Detection Attempt:\n"
               << "  Time      " << GameTimeText() << "\n"
               << "  Detector  " << s.name << " " << s.GetId() << "\n"
               << "  Sensor    " << (rec ? rec->name : std::string("UNKNOWN - Missing Database Entry")) << "\n"
               << "  Target    " << t.name << " " << t.GetId() << "\n"
               << "  Range     " << a.RangeNm() << "." << (a.Range() % 4096) / 409 << " nm\n"
               << "  Sea State " << a.SeaState() << "\n"
               << "  Precipitation " << a.PrecipitationIntensity() << "\n";
    } else {
        Text() << SensorGameTime() << "," << s.GetId() << "," << sonar.GetId() << "," << t.GetId() << ","
               << static_cast<std::int64_t>(a.Range() / 0.494476) << "," << a.SeaState() << ",";
    }
}

SonarLogEntry::~SonarLogEntry()
{
    // An entry abandoned before Outcome is still written, just without its last field.
    if (m_mode) Emit(Text().str());
}

void SonarLogEntry::Active(int band, int ls, int ts, int rl, int le, int la, int nl, int snr, int rd)
{
    if (m_mode == 2) {
        Text() << "  Active Detection Attempt\n"
               << "  Frequency                       = " << BandName(band) << "\n"
               << "  Sensor Source Level        (Ls) = " << ls << " dB\n"
               << "  Target Strength            (TS) = " << ts << " dB\n"
               << "  Reverberation              (RL) = " << rl << " dB\n"
               << "  Self Noise                 (Le) = " << le << " dB\n"
               << "  Ambient Noise              (La) = " << la << " dB\n"
               << "  Total Noise [RL or La(+)Le](NL) = " << nl << " dB\n"
               << "  Signal-Noise Ratio   (Ls+TS-NL) = " << snr << " dB\n"
               << "  Sensor Active RD                = " << rd << " dB\n";
    } else if (m_mode == 1) {
        // Le comes before RL here, the reverse of the full form.
        Text() << "A," << BandName(band) << "," << ls << "," << ts << "," << le << "," << rl << "," << la << "," << nl
               << "," << snr << "," << rd << ",";
    }
}

void SonarLogEntry::Passive(int band, bool own, int level, int le, int la, int nl, int snr, int rd)
{
    if (m_mode == 2) {
        Text() << "  Passive Detection Attempt\n"
               << "  Frequency                    = " << BandName(band) << "\n";
        if (own) Text() << "  Target noise based on active sonar emissions\n";
        Text() << "  Target Source Level     (Ls) = " << level << " dB\n"
               << "  Detector Self Noise     (Le) = " << le << " dB\n"
               << "  Ambient Noise           (La) = " << la << " dB\n"
               << "  Noise Level [Le(+)La]   (NL) = " << nl << " dB\n"
               << "  Signal-Noise Ratio   (Ls-NL) = " << snr << " dB\n"
               << "  Sensor Passive RD            = " << rd << " dB\n";
    } else if (m_mode == 1) {
        // Two columns fewer than an active row, having no target strength and no reverberation, so
        // a reader must go by the leading A or P. The own-emission remark appears in the full form
        // only.
        Text() << "P," << BandName(band) << "," << level << "," << le << "," << la << "," << nl << "," << snr << "," << rd
               << ",";
    }
}

void SonarLogEntry::Effects(bool alerted, int cross, bool zone, int tl, int se, int p)
{
    m_zone = zone;
    // A negative p means the threshold was missed and is shown as 0; in a zone, p = 0 still counts
    // as met.
    const int shown = p < 0 ? 0 : p;
    if (m_mode == 2) {
        if (alerted) Text() << "  Alerted Operator Effect      = +2 dB\n";
        if (cross) Text() << "  Cross Layer Detection Effect = -" << cross << " dB\n";
        if (zone) Text() << "  Convergence Zone Effect   = +15 dB\n";
        Text() << "  Transmission Loss       (TL) = " << tl << " dB\n"
               << "  Signal Excess           (SE) = " << se << " dB\n";
        if (zone) Text() << "  Convergence Zone Detection threshold " << (p >= 0 ? "met, .7 pDet" : "not met, 0 pDet") << "\n";
        else Text() << "  Direct Path Detection, " << shown << " pDet\n";
    } else if (m_mode == 1) {
        Text() << (alerted ? "2," : "0,");
        if (cross) Text() << "-" << cross << ",";
        else Text() << "0,";
        Text() << (zone ? "+15," : "0,") << tl << "," << se << "," << shown << ",";
    }
}

void SonarLogEntry::Outcome(enum Outcome o)
{
    if (m_mode == 2) {
        Text() << (o == Outcome::Detected ? "  Detection successful"
                   : o == Outcome::Land   ? "  Detection unsuccessful, land obstruction"
                                          : "  Detection unsuccessful");
    } else if (m_mode == 1) {
        // The row's last field, so no comma follows; B marks a land obstruction.
        Text() << (o == Outcome::Detected ? "Y" : o == Outcome::Land ? "B" : "N");
    }
}
