// A stand-in for the media viewer: after STANDIN_DELAY_MS it publishes windows of the titles in
// STANDIN_TITLES ('|' between them), writes a line per event to STANDIN_LOG ("<pid> <what>"), and ends
// on the close message.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/OutsideWindow.h"

namespace {

std::mutex g_lock;
std::condition_variable g_closed;
bool g_close = false;

void LogLine(const std::string& text)
{
    const char* log = std::getenv("STANDIN_LOG");
    if (!log) return;
    std::lock_guard<std::mutex> lock(g_lock);
    if (std::FILE* f = std::fopen(log, "a")) {
        std::fprintf(f, "%d %s\n", static_cast<int>(::getpid()), text.c_str());
        std::fclose(f);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::string args = "args";
    for (int i = 0; i < argc; ++i) args += std::string(" [") + argv[i] + "]";
    // Descriptors beyond the standard streams would be inherited ones.
    for (int fd = 3; fd < 64; ++fd)
        if (::fcntl(fd, F_GETFD) != -1) args += " fd" + std::to_string(fd);
    LogLine(args);
    const char* delay = std::getenv("STANDIN_DELAY_MS");
    if (delay) std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(delay)));
    const char* titles = std::getenv("STANDIN_TITLES");
    std::string all = titles ? titles : "";
    std::vector<std::unique_ptr<plat::OutsideWindowServer>> windows;
    auto handler = [](const plat::OutsideMessage& m) -> std::int64_t {
        LogLine("message " + std::to_string(m.message) + " " + std::to_string(m.wParam) + " " + std::to_string(m.data.size()));
        if (m.message == plat::kCloseMessage) {
            std::lock_guard<std::mutex> lock(g_lock);
            g_close = true;
            g_closed.notify_all();
        }
        return 1;
    };
    std::size_t at = 0;
    while (at <= all.size() && !all.empty()) {
        const std::size_t bar = all.find('|', at);
        const std::string title = all.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
        // A viewer that is closing may still hold the title for a moment.
        for (int tries = 0; tries < 150; ++tries) {
            auto w = std::make_unique<plat::OutsideWindowServer>(title, handler);
            if (w->Published()) {
                windows.push_back(std::move(w));
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (bar == std::string::npos) break;
        at = bar + 1;
    }
    LogLine("windows " + std::to_string(windows.size()));
    std::unique_lock<std::mutex> lock(g_lock);
    g_closed.wait_for(lock, std::chrono::seconds(60), [] { return g_close; });
    lock.unlock();
    windows.clear();
    LogLine("exit");
    return 0;
}
