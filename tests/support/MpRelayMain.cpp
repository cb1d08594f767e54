// The loopback relay of tests/support/MpRelay.h as a process of its own, for a run of test processes
// (legs) that cut and restore it from one to the next: orvanel_mp_relay <server port> <status file>.
// SIGUSR1 cuts it, SIGUSR2 restores it, SIGTERM ends it; it ends by itself after half an hour. The
// status file holds one line, "<relay port> <connections relayed> <cut 0/1> <listening 0/1>", written
// afresh (whole, by a rename) whenever it changes.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "support/MpRelay.h"

namespace {
bool WriteStatus(const std::string& path, const std::string& line)
{
    const std::string part = path + ".part";
    {
        std::ofstream out(part, std::ios::trunc);
        out << line << '\n';
        if (!out) return false;
    }
    return std::rename(part.c_str(), path.c_str()) == 0;
}
}  // namespace

int main(int argc, char** argv)
{
    const std::string port = argc == 3 ? argv[1] : "";
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos || std::stoul(port) > 65535) {
        std::cerr << "usage: orvanel_mp_relay <server port> <status file>" << std::endl;
        return 2;
    }
    sigset_t signals;
    sigemptyset(&signals);
    for (const int s : {SIGUSR1, SIGUSR2, SIGTERM, SIGINT}) sigaddset(&signals, s);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // before the relay's thread, which inherits it
    mptest::MpRelay relay(static_cast<std::uint16_t>(std::stoul(port)));
    if (!relay.Listening()) {
        std::cerr << "orvanel_mp_relay: no port to listen on" << std::endl;
        return 1;
    }
    const std::string status = argv[2];
    bool listening = true;
    std::string written;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(30);
    for (bool running = true; running && std::chrono::steady_clock::now() < limit;) {
        const std::string line = std::to_string(relay.Port()) + " " + std::to_string(relay.Relayed()) + " " +
                                 (relay.IsCut() ? "1" : "0") + " " + (listening ? "1" : "0");
        if (line != written && WriteStatus(status, line)) written = line;
        const timespec tick{0, 20'000'000};
        switch (sigtimedwait(&signals, nullptr, &tick)) {
        case SIGUSR1:
            relay.Cut();
            listening = false;
            break;
        case SIGUSR2: listening = relay.Restore(); break;
        case SIGTERM:
        case SIGINT: running = false; break;
        default: break;
        }
    }
    return 0;
}
