#pragma once
// The keyboard device: reads keys from its source, turns them into kit key codes through the key table,
// tracks Alt pressed alone, and can log every key to a text file.
#include <cstdint>
#include <cstdio>
#include <string>

#include "uikit/InputSource.h"
#include "uikit/UIDevice.h"

/// Kit key code for a library key code and its InputShift bits; 0xFFFF for none (also for rows and
/// columns outside the table).
std::int32_t KitKeyCode(int libraryKeyCode, int shifts);

class UID_KEYBOARD : public UI_DEVICE {
public:
    static constexpr std::size_t kMaxLogPath = 254;
    /// keyLog: the start-up switch; the log is programFolder + "keyboardlog.txt".
    UID_KEYBOARD(InputSource& source, bool keyLog = false, const std::string& programFolder = {});
    ~UID_KEYBOARD() override;
    int HandleEvent(const UI_EVENT& event) override;
    void Poll() override;

    bool Logging() const { return m_log != nullptr; }
    /// The log's path as opened (cut to 254 characters).
    const std::string& LogPath() const { return m_logPath; }
    int AltTracker() const { return m_altTracker; }

private:
    InputSource& m_source;
    int m_altTracker = 0;  ///< 0 idle, 1 Alt pressed alone, 2 Alt used with another key
    std::FILE* m_log = nullptr;
    std::string m_logPath;
};
