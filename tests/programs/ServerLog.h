#pragma once
// What the server program tells its debug log, read by the tests that start it.
#include <chrono>
#include <cstdint>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

/// The server log of the program folder `folder` as it stands.
inline std::string ServerLogText(const std::string& folder)
{
    std::ifstream in(folder + "debug_Q7Server_b0.txt", std::ios::binary);
    std::ostringstream o;
    o << in.rdbuf();
    return o.str();
}

/// The port the server in `folder` listens on, once its log says it; 0 when it does not say so in time.
inline std::uint16_t ServerListeningPort(const std::string& folder, std::chrono::milliseconds patience = std::chrono::seconds(60))
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    const std::regex said("listening on port ([0-9]+)");
    for (;;) {
        const std::string log = ServerLogText(folder);
        std::smatch m;
        if (std::regex_search(log, m, said)) return static_cast<std::uint16_t>(std::stoi(m[1]));
        if (std::chrono::steady_clock::now() > deadline) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}
