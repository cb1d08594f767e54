// The test's reader of windows when its X server goes away under it (a leg's screens stopped, a server
// that ended): it finds and reads nothing from then on, and the test process goes on, with the kit's
// own screen in it still there.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ScreenEnvironment.h"
#include "XWindowReader.h"
#include "XvfbServer.h"

namespace {
using namespace std::chrono_literals;

/// DISPLAY back to the environment's screen at the end of the scope.
struct SharedDisplayAfter {
    ~SharedDisplayAfter() { setenv("DISPLAY", ScreenEnvironment::server->Display().c_str(), 1); }
};

/// An ended server's display number kept from other tests' servers until the end of the scope (tests run
/// side by side, and the lowest free number is the next one's): the address a server of that number
/// listens on first is bound here, so a server starting meanwhile takes another number, and a client
/// of the number is refused there. Not held when a server took the number first.
class HeldDisplayNumber {
public:
    explicit HeldDisplayNumber(const std::string& display) : m_socket(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        if (m_socket < 0) return;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string name = "/tmp/.X11-unix/X" + display.substr(1);  // abstract: after a NUL
        if (name.size() + 1 >= sizeof address.sun_path) return;
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        m_held = bind(m_socket, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    }
    ~HeldDisplayNumber()
    {
        if (m_socket >= 0) close(m_socket);
    }
    HeldDisplayNumber(const HeldDisplayNumber&) = delete;
    HeldDisplayNumber& operator=(const HeldDisplayNumber&) = delete;
    bool Held() const { return m_held; }

private:
    int m_socket;
    bool m_held = false;
};

TEST(XWindowReader, ADisplayThatEndsUnderTheReaderLeavesItFindingAndReadingNothing)
{
    const SharedDisplayAfter restore;
    auto own = std::make_unique<XvfbServer>("320x200x24");
    const std::string gone = own->Display();
    XWindowReader reader;
    ASSERT_TRUE(reader.Connected());
    EXPECT_EQ(reader.FindWindow("no such window", 10, 10, 200ms), 0u);
    own.reset();
    // Held at once, before another test's server can take it.
    auto held = std::make_unique<HeldDisplayNumber>(gone);
    EXPECT_EQ(reader.FindWindow("no such window", 10, 10, 2s), 0u);
    EXPECT_FALSE(reader.Connected());
    int width = -1, height = -1;
    std::vector<Rgb> pixels;
    EXPECT_FALSE(reader.Capture(1, width, height, pixels));
    Rgb seen{};
    EXPECT_FALSE(reader.Pixel(1, 0, 0, seen));
    EXPECT_TRUE(reader.ReadText(1, 0, 0, 10, 10).empty());
    reader.SendDeleteWindow(1);

    // One made for the server after its end never connects, and finds nothing either. (Should another
    // test's server have taken the number in the instant before it was held, one more is started and
    // ended for the purpose.)
    std::string ended = gone;
    for (int attempt = 0; attempt < 5 && !held->Held(); ++attempt) {
        held.reset();
        auto another = std::make_unique<XvfbServer>("320x200x24");
        ended = another->Display();
        another.reset();
        held = std::make_unique<HeldDisplayNumber>(ended);
    }
    ASSERT_TRUE(held->Held()) << "no ended display's number could be held";
    setenv("DISPLAY", ended.c_str(), 1);
    XWindowReader late;
    EXPECT_FALSE(late.Connected());
    EXPECT_EQ(late.FindWindow("no such window", 10, 10, 200ms), 0u);
    EXPECT_FALSE(late.Capture(1, width, height, pixels));

    // The environment's own screen (the kit's library on it, in this process) is still there.
    setenv("DISPLAY", ScreenEnvironment::server->Display().c_str(), 1);
    XWindowReader shared;
    EXPECT_TRUE(shared.Connected());
    EXPECT_EQ(shared.FindWindow("no such window", 10, 10, 200ms), 0u);
    EXPECT_TRUE(shared.Connected());
}

// A window that closed while the reader looked at it (a program that ended, a dialog gone) reads as
// nothing, and the reader and its test go on: a protocol error is not the end of the process.
TEST(XWindowReader, AWindowThatIsGoneReadsAsNothingAndTheReaderGoesOn)
{
    const SharedDisplayAfter restore;
    auto own = std::make_unique<XvfbServer>("320x200x24");
    XWindowReader reader;
    ASSERT_TRUE(reader.Connected());
    constexpr unsigned long kGone = 0x3FFFFF;  // an id no client of this server was given
    int width = -1, height = -1;
    std::vector<Rgb> pixels;
    EXPECT_FALSE(reader.Capture(kGone, width, height, pixels));
    Rgb seen{};
    EXPECT_FALSE(reader.Pixel(kGone, 0, 0, seen));
    EXPECT_TRUE(reader.ReadText(kGone, 0, 0, 10, 10).empty());
    reader.SendDeleteWindow(kGone);
    EXPECT_TRUE(reader.Connected());
    EXPECT_EQ(reader.FindWindow("no such window", 10, 10, 200ms), 0u);
}
}  // namespace
