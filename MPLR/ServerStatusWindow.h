#pragma once
// The server's one window: every registered player with its session, the last update it acknowledged,
// the session's cycle count and the time compression it asks for. Only the main loop rebuilds it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "MPLR/ClientData.h"
#include "uikit/UIWindow.h"

class MessageQueue;
class UIW_TEXT;

class ServerStatusWindow : public UIW_WINDOW {
public:
    static constexpr std::uint16_t kId = 16106;
    static constexpr int kLeft = 10, kTop = 20, kWidth = 620, kHeight = 300;

    ServerStatusWindow();
    ~ServerStatusWindow() override;

    /// Rebuilds the lines from the players (players lock first, then the UI lock).
    void Refresh(MessageQueue& queue);
    bool Empty() const { return m_text.empty(); }
    const std::string& Text() const { return m_text; }
    /// Keys go to the menu bar; everything else as in any window.
    int HandleEvent(UI_EVENT& event) override;

    /// The lines of a list `lineLength` characters wide: the headings, then one line per player (in the
    /// order given); `cycles` gives a session's cycle count, or -1 when the session does not exist.
    static std::string BuildLines(const std::vector<ClientData>& players, int lineLength,
                                  const std::function<long long(std::uint32_t)>& cycles);

private:
    UIW_TEXT* m_view = nullptr;
    std::string m_text;
    int m_lineLength = 76;
};

/// The status window, created (and added to the window manager) when it is not on screen; null before
/// the window manager exists.
ServerStatusWindow* GetServerStatusWindow();
/// Forgets the window (the window manager deletes its windows at shutdown).
void CloseServerStatusWindow();
