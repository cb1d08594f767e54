/*
 * Exercises windows that a process publishes by title as Unix sockets in a private folder. The
 * fixture points the window folder at a fresh temporary tree; a server object publishes a title
 * there, and the find and list calls turn its socket file into an entry that the send and post
 * calls connect to. A Recorder supplies the server's handler and collects what arrives, so both
 * ends are compared within one process. The frame and file-name tests need no folder and call the
 * encoding functions directly.
 */
#include "platform/OutsideWindow.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace plat;
using namespace std::chrono_literals;

namespace {

// Gives each test a window folder of its own, so a title used by two tests, such as "Gone", cannot
// carry over from one to the other.
class OutsideWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the six X's, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/outside-windows-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_root = pattern;
        // Only the parent exists at this point. The first server creates the subfolder itself,
        // which lets one test check the mode it gets and another create it beforehand with a wider
        // mode.
        SetOutsideWindowFolder(m_root + "/windows");
    }
    void TearDown() override
    {
        // The folder setting lives outside the fixture, so it is cleared before the tree goes;
        // otherwise it would still name a removed folder after this test.
        SetOutsideWindowFolder("");
        std::filesystem::remove_all(m_root);
    }
    std::string m_root;
};

/// Records what the window got; waits for a count.
struct Recorder {
    // Guards got: the handler fills it while the test thread may be waiting on it.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<OutsideMessage> got;

    OutsideWindowServer::Handler Handler(std::int64_t result)
    {
        // The lambda keeps a pointer to this Recorder, so the Recorder must be declared before the
        // server and thus be destroyed after it. The result is held by value and is what a waiting
        // sender gets back.
        return [this, result](const OutsideMessage& m) {
            std::lock_guard<std::mutex> lock(mutex);
            got.push_back(m);
            changed.notify_all();
            return result;
        };
    }
    bool WaitFor(std::size_t n)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate is tested before sleeping, so messages that came earlier count and no
        // wake-up is missed. If fewer than n arrive within five seconds this returns false instead
        // of blocking the test run.
        return changed.wait_for(lock, 5s, [&] { return got.size() >= n; });
    }
};

// Connects without the client functions, so a test can send bytes they would never produce. The
// caller owns the descriptor and must close it.
int RawConnect(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // The address was zero-filled and the copy stops one byte short, so the path stays
    // zero-terminated even when it has to be cut.
    std::strncpy(a.sun_path, path.c_str(), sizeof(a.sun_path) - 1);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    return fd;
}

}  // namespace

TEST_F(OutsideWindows, SentCopyDataArrivesWholeAndTheResultComesBack)
{
    // The handler answers with a negative number, so the test also shows that the sign survives
    // the way back.
    Recorder recorder;
    OutsideWindowServer window("Signature Editor 2", recorder.Handler(-7));
    ASSERT_TRUE(window.Published()) << window.Error();
    struct stat st {};
    ASSERT_EQ(::stat((m_root + "/windows").c_str(), &st), 0);
    // The server made this folder, and only its owner may enter it.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const auto found = FindOutsideWindow("Signature Editor 2");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path, window.Path());
    EXPECT_FALSE(FindOutsideWindow("Signature Editor"));  // titles match whole

    std::vector<std::uint8_t> block(268);
    // The pattern repeats only after 256 bytes (index 37 holds 259 - 256 = 3), so lost, shifted or
    // reordered bytes show up in the comparison below.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 7);
    std::int64_t result = 0;
    EXPECT_EQ(SendOutsideMessage(*found, kCopyDataMessage, 554459, block, result), OutsideSend::Done);
    EXPECT_EQ(result, -7);
    EXPECT_EQ(PostOutsideMessage(*found, kCloseMessage, 0), OutsideSend::Done);
    // A post returns without the handler's answer, so its message may still be on its way; the
    // test has to wait for it before looking at got[1].
    ASSERT_TRUE(recorder.WaitFor(2));
    EXPECT_EQ(recorder.got[0].message, kCopyDataMessage);
    EXPECT_EQ(recorder.got[0].wParam, 554459u);
    EXPECT_EQ(recorder.got[0].data, block);
    EXPECT_EQ(recorder.got[1].message, kCloseMessage);
    EXPECT_TRUE(recorder.got[1].data.empty());
    EXPECT_EQ(window.Dropped(), 0u);
}

TEST_F(OutsideWindows, GoneOrHungWindowsFailWithoutHanging)
{
    // Declared outside the block so that the entry outlives the server it was found from.
    std::optional<OutsideWindow> found;
    {
        Recorder recorder;
        OutsideWindowServer window("Gone", recorder.Handler(1));
        ASSERT_TRUE(window.Published());
        found = FindOutsideWindow("Gone");
        ASSERT_TRUE(found);
    }
    EXPECT_FALSE(FindOutsideWindow("Gone"));
    // A value the handler never returns: it has to be still there after the failed send, showing
    // that result is written only on success.
    std::int64_t result = 5;
    EXPECT_EQ(SendOutsideMessage(*found, kCopyDataMessage, 1, {}, result), OutsideSend::NoWindow);
    EXPECT_EQ(result, 5);

    // Declared before the server because its handler reads this by reference until the server is
    // gone.
    std::atomic<bool> release{false};
    OutsideWindowServer hung("Hung", [&](const OutsideMessage&) {
        while (!release) std::this_thread::sleep_for(5ms);
        return std::int64_t{0};
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SendOutsideMessage(*FindOutsideWindow("Hung"), kCopyDataMessage, 1, {}, result, 200ms), OutsideSend::TimedOut);
    // Ten times the 200 ms limit, which leaves room for a slow machine while still catching a send
    // that waits for the handler.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    // Lets the handler leave its loop before the server is destroyed at the end of the scope.
    release = true;
}

TEST_F(OutsideWindows, MalformedFramesDropTheirConnectionAndTheWindowServesOn)
{
    Recorder recorder;
    OutsideWindowServer window("Target", recorder.Handler(3));
    ASSERT_TRUE(window.Published());
    // Each frame breaks one rule. The mark takes bytes 0 to 3, the flags start at byte 12 and the
    // data length at byte 16, low byte first, so 0, 0, 2, 0 reads as 2 * 65536 = 131072. The first
    // frame stops after eight bytes, so a wrong mark is refused without a full header; the last
    // sends no data at all, so the announced length alone is enough.
    const std::vector<std::vector<std::uint8_t>> bad = {
        {'X', 'W', 'M', '1', 0, 0, 0, 0},                                    // wrong mark
        {'O', 'W', 'M', '1', 74, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0},  // unknown flag
        {'O', 'W', 'M', '1', 74, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0},  // 128 KiB of data announced
    };
    for (const auto& frame : bad) {
        const int fd = RawConnect(window.Path());
        ASSERT_EQ(::send(fd, frame.data(), frame.size(), 0), static_cast<ssize_t>(frame.size()));
        char byte;
        // A return of 0 is an orderly close by the server; it also makes the test wait until the
        // server has dealt with this frame.
        EXPECT_EQ(::recv(fd, &byte, 1, 0), 0);  // closed on us
        ::close(fd);
    }
    // Read right after the last close was seen, so the server has to count a dropped connection
    // before closing it.
    EXPECT_EQ(window.Dropped(), bad.size());
    std::int64_t result = 0;
    EXPECT_EQ(SendOutsideMessage(*FindOutsideWindow("Target"), 74, 9, {1, 2, 3}, result), OutsideSend::Done);
    EXPECT_EQ(result, 3);
    // The send above returned the handler's answer, so its message is already recorded. A count of
    // one shows that no bad frame reached the handler.
    EXPECT_EQ(recorder.got.size(), 1u);
    // Too much to send is refused before connecting.
    EXPECT_EQ(PostOutsideMessage(*FindOutsideWindow("Target"), 74, 9, std::vector<std::uint8_t>(kMaxOutsideData + 1)),
              OutsideSend::Failed);
}

TEST_F(OutsideWindows, OnlyAPrivateFolderPublishesOrFinds)
{
    // Made before any server exists, with read and search rights for others, so the server meets a
    // folder that is not private.
    ASSERT_EQ(::mkdir((m_root + "/windows").c_str(), 0755), 0);
    Recorder recorder;
    OutsideWindowServer window("Open Folder", recorder.Handler(0));
    EXPECT_FALSE(window.Published());
    EXPECT_NE(window.Error().find("private"), std::string::npos) << window.Error();
    EXPECT_FALSE(FindOutsideWindow("Open Folder"));

    // With the same folder now closed to others, the servers below can publish; only the mode has
    // changed.
    ASSERT_EQ(::chmod((m_root + "/windows").c_str(), 0700), 0);
    OutsideWindowServer first("Twice", recorder.Handler(0));
    // The first server still holds the title, so the second must fail without taking it over.
    OutsideWindowServer second("Twice", recorder.Handler(0));
    EXPECT_TRUE(first.Published());
    EXPECT_FALSE(second.Published());
    EXPECT_FALSE(OutsideWindowServer("", recorder.Handler(0)).Published());
    EXPECT_FALSE(OutsideWindowServer(std::string(200, 'x'), recorder.Handler(0)).Published());
    // Odd titles make plain file names in the folder.
    OutsideWindowServer odd("../Sig Editor/x", recorder.Handler(0));
    ASSERT_TRUE(odd.Published()) << odd.Error();
    // If the slashes in the title were kept, the parent would be a path below or beside the folder
    // instead of the folder itself.
    EXPECT_EQ(std::filesystem::path(odd.Path()).parent_path(), std::filesystem::path(m_root + "/windows"));
    EXPECT_TRUE(FindOutsideWindow("../Sig Editor/x"));
}

TEST(OutsideFrames, DecodeReadsWholeFramesAndRefusesBadOnes)
{
    OutsideMessage m{kCopyDataMessage, 554459, {9, 8, 7}};
    const std::vector<std::uint8_t> frame = EncodeOutsideMessage(m, true);
    ASSERT_EQ(frame.size(), kOutsideFrameHeader + 3);
    OutsideMessage out;
    bool wants = false;
    std::size_t used = 0;
    std::string error;
    // Each cut from 0 up to one byte short must ask for more, whether it ends in the header or in
    // the data, and must not be taken for an error.
    for (std::size_t cut = 0; cut < frame.size(); ++cut)
        EXPECT_EQ(DecodeOutsideMessage(frame.data(), cut, out, wants, used, error), FrameRead::NeedMore) << cut;
    std::vector<std::uint8_t> two = frame;
    two.insert(two.end(), frame.begin(), frame.end());
    ASSERT_EQ(DecodeOutsideMessage(two.data(), two.size(), out, wants, used, error), FrameRead::Complete);
    // With two frames in the buffer, used covers only the first; it tells the caller where the
    // next one starts.
    EXPECT_EQ(used, frame.size());
    EXPECT_TRUE(wants);
    EXPECT_EQ(out.message, m.message);
    EXPECT_EQ(out.wParam, m.wParam);
    EXPECT_EQ(out.data, m.data);
}

TEST_F(OutsideWindows, ListingGivesLiveWindowsWithTheirTitlesAndProcess)
{
    Recorder recorder;
    OutsideWindowServer viewer("Orvanel Media Viewer - S 12", recorder.Handler(0));
    OutsideWindowServer other("Other: 100%", recorder.Handler(0));
    ASSERT_TRUE(viewer.Published() && other.Published());
    // A socket nobody listens on any more, and a file that is no window.
    {
        OutsideWindowServer gone("Gone", recorder.Handler(0));
    }
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const std::string stalePath = m_root + "/windows/Stale";
    std::strncpy(a.sun_path, stalePath.c_str(), sizeof(a.sun_path) - 1);
    // bind creates the file and close does not remove it, so a socket file stays behind that
    // refuses connections.
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    ::close(stale);
    std::FILE* plain = std::fopen((m_root + "/windows/Plain").c_str(), "w");
    ASSERT_NE(plain, nullptr);
    std::fclose(plain);

    const std::vector<OutsideWindow> windows = ListOutsideWindows();
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0].title, "Orvanel Media Viewer - S 12");
    EXPECT_EQ(windows[1].title, "Other: 100%");
    // The servers run in this very process, so its own id is expected.
    for (const OutsideWindow& w : windows) EXPECT_EQ(w.pid, ::getpid());
    // Listing connects without sending: nothing arrives and nothing counts as dropped.
    EXPECT_TRUE(recorder.got.empty());
    EXPECT_EQ(viewer.Dropped(), 0u);
    std::int64_t result = -1;
    EXPECT_EQ(SendOutsideMessage(windows[0], kCloseMessage, 0, {}, result), OutsideSend::Done);
}

TEST(OutsideFrames, FileNamesReadBackOnlyWhenWeMadeThem)
{
    struct Case {
        const char* name;
        const char* title;  // nullptr: not ours
    };
    // A name is accepted only in the exact form the encoder writes. "A%20B" gives "A B", but "%41"
    // is refused since it stands for an A, which is written plain, and "a b" since a space is
    // written as %20. "A%2" and "A%zz" are broken escapes.
    for (const Case& c : {Case{"Plain", "Plain"}, Case{"A%20B", "A B"}, Case{"%2E%2E", nullptr}, Case{"A%2", nullptr},
                          Case{"A%zz", nullptr}, Case{"a b", nullptr}, Case{"", nullptr}, Case{"%41", nullptr}}) {
        const std::optional<std::string> title = TitleOfFileName(c.name);
        if (c.title) {
            ASSERT_TRUE(title) << c.name;
            EXPECT_EQ(*title, c.title);
        } else {
            EXPECT_FALSE(title) << c.name;
        }
    }
    EXPECT_FALSE(TitleOfFileName(std::string(kMaxOutsideTitle + 1, 'x')));
}

TEST_F(OutsideWindows, HandlesOfOutsideWindowsTakeWindowMessages)
{
    Recorder recorder;
    // Held in an optional so that the server can be destroyed midway while the handle lives on.
    std::optional<OutsideWindowServer> viewer;
    viewer.emplace("Viewer", recorder.Handler(5));
    ASSERT_TRUE(viewer->Published());
    const std::vector<OutsideWindow> windows = ListOutsideWindows();
    ASSERT_EQ(windows.size(), 1u);
    const WindowHandle w = OutsideWindowHandle(windows[0]);
    ASSERT_NE(w, 0u);
    EXPECT_TRUE(IsWindowTarget(w));

    const std::uint8_t record[8] = {12, 0, 0, 0, 'S', 0, 0, 0};
    const CopyDataBlock block{0x1234, sizeof record, record};
    bool ok = false;
    EXPECT_EQ(SendMessage(w, kCopyDataMessage, 554455, reinterpret_cast<std::intptr_t>(&block), &ok), 5);
    EXPECT_TRUE(ok);
    // A copy-data block cannot be posted: it is the sender's only while it waits.
    EXPECT_FALSE(PostMessage(w, kCopyDataMessage, 554455, reinterpret_cast<std::intptr_t>(&block)));
    // The length claims more than the eight bytes that record holds, so the call must refuse it
    // before reading the data.
    const CopyDataBlock tooLong{0, static_cast<std::uint32_t>(kMaxOutsideData + 1), record};
    SendMessage(w, kCopyDataMessage, 554455, reinterpret_cast<std::intptr_t>(&tooLong), &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(PostMessage(w, kCloseMessage, 0, 0));
    ASSERT_TRUE(recorder.WaitFor(2));
    {
        std::lock_guard<std::mutex> lock(recorder.mutex);
        EXPECT_EQ(recorder.got[0].message, kCopyDataMessage);
        EXPECT_EQ(recorder.got[0].wParam, 554455u);
        EXPECT_EQ(recorder.got[0].data, std::vector<std::uint8_t>(record, record + 8));
        // Being second in the list, the close message also shows that neither the refused post nor
        // the oversized block arrived.
        EXPECT_EQ(recorder.got[1].message, kCloseMessage);
    }

    // Another process's window of the same title is not this handle's window.
    OutsideWindow other = windows[0];
    // Title and path still match a live window; only the process id differs, and that alone must
    // make the handle no target.
    other.pid = ::getpid() + 1;
    const WindowHandle stranger = OutsideWindowHandle(other);
    EXPECT_FALSE(IsWindowTarget(stranger));
    EXPECT_FALSE(PostMessage(stranger, kCloseMessage, 0, 0));

    viewer.reset();
    EXPECT_FALSE(IsWindowTarget(w));
    SendMessage(w, kCloseMessage, 0, 0, &ok);
    EXPECT_FALSE(ok);
    // The handle outlasts its window: it stops being a target when the server goes, yet still has
    // to be destroyed, which succeeds.
    EXPECT_TRUE(DestroyWindowTarget(w));
    EXPECT_FALSE(IsWindowTarget(w));
    EXPECT_TRUE(DestroyWindowTarget(stranger));
}
