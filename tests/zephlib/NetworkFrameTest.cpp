/*
 * Checks the wire form of network frames, first in memory and then over a real loopback
 * connection. The in-memory tests compare encoded bytes with hand-worked sizes and header words,
 * and probe the header limits and the reference count. The stream tests send frames, or hand-built
 * bytes that break the rules, through a StreamPair and check which status the read ends with.
 * HeaderWords and HeaderBytes decode and build headers without using the library's own code, so a
 * mistake there cannot cancel itself out.
 */
#include "zephlib/NetworkFrame.h"
#include "zephlib/TCPexception.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/NetAddress.h"
#include "platform/Socket.h"
#include "platform/SocketSignal.h"

namespace {

// Puts the words together byte by byte, so the expected order is little-endian on any host: 0D D0
// FE CA reads as 0xCAFED00D. The unsigned pointer prevents sign extension, and the cast keeps the
// top byte from being shifted into an int's sign bit.
std::vector<std::uint32_t> HeaderWords(const char* wire)
{
    std::vector<std::uint32_t> w(5);
    for (int i = 0; i < 5; ++i) {
        const auto* p = reinterpret_cast<const unsigned char*>(wire + 4 * i);
        w[i] = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    }
    return w;
}

// Takes the lengths as given, so a test can announce more bytes than it sends.
std::string HeaderBytes(std::uint32_t magic, std::uint32_t payload, std::uint32_t group, std::uint32_t kind)
{
    std::string s;
    for (std::uint32_t v : {magic, payload, group, kind, 0u})
        for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// A connected pair on the loopback interface; `reader` is non-blocking like a served connection.
struct StreamPair {
    plat::Socket writer, reader;
    StreamPair()
    {
        plat::Socket listener = plat::Socket::CreateStream();
        const auto lo = *plat::ParseIPv4("127.0.0.1");
        // Port 0 lets the system choose a free port, which LocalPort then reports.
        EXPECT_TRUE(listener.Bind(lo, 0));
        EXPECT_TRUE(listener.Listen(4));
        writer = plat::Socket::CreateStream();
        // Connecting before Accept works on one thread, because the system completes the
        // connection into the listen backlog.
        EXPECT_TRUE(writer.Connect(lo, listener.LocalPort()));
        listener.Wait(static_cast<std::uint32_t>(plat::SocketInterest::Accept), nullptr, 30000);
        reader = listener.Accept();
        EXPECT_TRUE(reader.IsValid());
    }
    // A failed ASSERT returns only from Put; the calling test carries on.
    void Put(const std::string& bytes) { ASSERT_EQ(writer.Send(bytes.data(), bytes.size()).bytes, static_cast<long>(bytes.size())); }
    // The wait here covers the arrival of the first bytes; rest_ms is handed to Read as its own
    // limit. On a Frame status the caller must release f.
    NetworkFrame::ReadStatus Get(NetworkFrame*& f, std::string& why, int rest_ms = 30000)
    {
        reader.Wait(static_cast<std::uint32_t>(plat::SocketInterest::Read), nullptr, 30000);
        return NetworkFrame::Read(reader, nullptr, rest_ms, f, why);
    }
};

}  // namespace

TEST(NetworkFrame, DataFrameToDefaultIsThirtyBytes)
{
    auto* f = new NetworkFrame(3, "abc", "default");
    std::size_t n = 0;
    const char* wire = f->Encode(n);
    // 20 header bytes, 7 for "default" and 3 for "abc". On the wire the group name comes before
    // the payload.
    ASSERT_EQ(n, 30u);
    EXPECT_EQ(HeaderWords(wire), (std::vector<std::uint32_t>{0xCAFED00D, 3, 7, 0, 0}));
    EXPECT_EQ(std::string(wire + 20, 10), "defaultabc");
    std::size_t again = 0;
    // Compares pointers, not text: the second call must hand back the same buffer.
    EXPECT_EQ(f->Encode(again), wire);  // encoded once, kept
    EXPECT_FALSE(f->IsControl());
    f->Release();
}

TEST(NetworkFrame, NameAnnouncementIsTwentyFiveBytes)
{
    NetworkFrame* f = NetworkFrame::MakeControl(NetworkFrame::kName, "Alpha");
    std::size_t n = 0;
    const char* wire = f->Encode(n);
    ASSERT_EQ(n, 25u);
    // A control frame has magic 0 and no group; the name travels as its payload, giving 20 + 5
    // bytes.
    EXPECT_EQ(HeaderWords(wire), (std::vector<std::uint32_t>{0, 5, 0, 1, 0}));
    EXPECT_EQ(std::string(wire + 20, 5), "Alpha");
    EXPECT_TRUE(f->IsControl());
    EXPECT_EQ(f->GetKind(), 1u);
    EXPECT_EQ(f->PayloadAsText(), "Alpha");
    f->Release();
}

TEST(NetworkFrame, GroupNameLengthStopsAtZeroAndPayloadTextAtZero)
{
    // The group string holds five characters but counts as three, up to its zero. The payload
    // keeps all four bytes, though its text ends at "ab", so the frame is 20 + 3 + 4 = 27 bytes.
    auto* f = new NetworkFrame(4, "ab\0c", std::string("grp\0x", 5));
    EXPECT_EQ(f->GetHeader().groupNameLength, 3u);
    EXPECT_EQ(f->PayloadAsText(), "ab");
    std::size_t n = 0;
    f->Encode(n);
    EXPECT_EQ(n, 27u);
    f->Release();
}

TEST(NetworkFrame, HeaderLimits)
{
    struct Case { std::uint32_t magic, payload, group; bool accepted; };
    // Each limit is tried at its last accepted and first refused value: 32 and 33 for the group,
    // 10,000,000 and 10,000,001 for the payload. In the last case the two lengths would wrap if
    // added in 32 bits, so a check on their sum alone could be fooled.
    const Case cases[] = {
        {0xCAFED00D, 3, 32, true},          {0xCAFED00D, 3, 33, false},
        {0xCAFED00D, 0, 0, false},          {0xCAFED00D, 10'000'000, 0, true},
        {0xCAFED00D, 10'000'001, 0, false}, {0, 5, 0, true},
        {0x12345678, 5, 0, false},          {0xCAFED00D, 0xFFFFFFFF, 0xFFFFFFFF, false},
    };
    for (const auto& c : cases) {
        NetworkFrame::Header h;
        h.magic = c.magic;
        h.payloadLength = c.payload;
        h.groupNameLength = c.group;
        EXPECT_EQ(h.Refusal() == nullptr, c.accepted) << c.magic << " " << c.payload << " " << c.group;
    }
}

TEST(NetworkFrame, RetainedFrameLivesUntilLastRelease)
{
    auto* f = new NetworkFrame(1, "x", "default");
    // The new frame holds one reference and these add two; two releases leave one, and the last
    // release below ends it.
    f->Retain();
    f->Retain();
    f->Release();
    f->Release();
    EXPECT_EQ(f->GetPayloadLength(), 1u);  // still alive: ASan would report a use after free
    f->Release();
}

TEST(TCPexception, CopyKeepsDescription)
{
    TCPexception a("Socket error in Send operation");
    TCPexception b(a);
    TCPexception c("other");
    c = a;
    EXPECT_EQ(b.GetDescription(), "Socket error in Send operation");
    EXPECT_EQ(c.GetDescription(), a.GetDescription());
}

TEST(NetworkFrameStream, WrittenFramesReadBackInOrder)
{
    StreamPair p;
    auto* data = new NetworkFrame(3, "xyz", "G1");
    // The test does not release frames it has passed to Write, nor touch them afterwards. Both are
    // small (25 and 22 bytes), so they fit in the socket buffers and can be written before
    // anything reads.
    NetworkFrame::Write(p.writer, nullptr, 1000, data);
    NetworkFrame::Write(p.writer, nullptr, 1000, NetworkFrame::MakeControl(NetworkFrame::kJoinedGroup, "G1"));

    NetworkFrame* f = nullptr;
    std::string why;
    ASSERT_EQ(p.Get(f, why), NetworkFrame::ReadStatus::Frame) << why;
    EXPECT_EQ(f->GetGroupName(), "G1");
    EXPECT_EQ(std::string(f->GetPayload(), f->GetPayloadLength()), "xyz");
    f->Release();
    ASSERT_EQ(p.Get(f, why), NetworkFrame::ReadStatus::Frame) << why;
    EXPECT_EQ(f->GetKind(), 2u);
    EXPECT_EQ(f->PayloadAsText(), "G1");
    f->Release();
}

TEST(NetworkFrameStream, LargestPayloadArrivesWholeWhileWrittenInPieces)
{
    StreamPair p;
    std::vector<char> big(NetworkFrame::kMaxPayloadLength);
    // As 31 is odd, the pattern repeats only every 256 bytes, so a piece shifted by less than that
    // shows up in the comparison.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 + 7);
    // Ten million bytes may not fit in the socket buffers, so the write needs its own thread while
    // this one reads.
    std::thread writer([&] { NetworkFrame::Write(p.writer, nullptr, 30000, new NetworkFrame(big.size(), big.data(), "default")); });
    NetworkFrame* f = nullptr;
    std::string why;
    const auto st = p.Get(f, why);
    // Joined before any ASSERT can return, since destroying a joinable thread ends the program.
    writer.join();
    ASSERT_EQ(st, NetworkFrame::ReadStatus::Frame) << why;
    ASSERT_EQ(f->GetPayloadLength(), big.size());
    EXPECT_EQ(std::memcmp(f->GetPayload(), big.data(), big.size()), 0);
    f->Release();
}

TEST(NetworkFrameStream, BadInputEndsTheRead)
{
    struct Case { const char* name; std::string bytes; bool closeAfter; NetworkFrame::ReadStatus want; };
    // A connection that ends between frames is Closed; one that ends inside a frame is Truncated,
    // whether in the header (11 of 20 bytes) or in the payload. The stalled case leaves the writer
    // open with 3 of 8 bytes sent, so it ends through the 200 ms limit.
    const Case cases[] = {
        {"bad magic", HeaderBytes(0xDEADBEEF, 3, 0, 0) + "abc", false, NetworkFrame::ReadStatus::Refused},
        {"huge length", HeaderBytes(0xCAFED00D, 0xFFFFFFF0, 0, 0), false, NetworkFrame::ReadStatus::Refused},
        {"long group", HeaderBytes(0xCAFED00D, 3, 33, 0), false, NetworkFrame::ReadStatus::Refused},
        {"empty payload", HeaderBytes(0xCAFED00D, 0, 0, 0), false, NetworkFrame::ReadStatus::Refused},
        {"truncated header", HeaderBytes(0xCAFED00D, 3, 0, 0).substr(0, 11), true, NetworkFrame::ReadStatus::Truncated},
        {"truncated payload", HeaderBytes(0xCAFED00D, 9'000'000, 0, 0) + "abc", true, NetworkFrame::ReadStatus::Truncated},
        {"stalled payload", HeaderBytes(0xCAFED00D, 8, 0, 0) + "abc", false, NetworkFrame::ReadStatus::Truncated},
        {"clean close", "", true, NetworkFrame::ReadStatus::Closed},
    };
    for (const auto& c : cases) {
        StreamPair p;
        if (!c.bytes.empty()) p.Put(c.bytes);
        if (c.closeAfter) p.writer.Close();
        NetworkFrame* f = nullptr;
        std::string why;
        EXPECT_EQ(p.Get(f, why, 200), c.want) << c.name;
        // No frame is handed over on these paths, so there is nothing to release.
        EXPECT_EQ(f, nullptr) << c.name;
    }
}

TEST(NetworkFrameStream, CloseSignalEndsAWaitForTheRestOfAFrame)
{
    StreamPair p;
    plat::SocketSignal close;
    // Announces 8 payload bytes that never come, so Read is left waiting for the rest.
    p.Put(HeaderBytes(0xCAFED00D, 8, 0, 0));
    std::thread t([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        close.Set();
    });
    NetworkFrame* f = nullptr;
    std::string why;
    p.reader.Wait(static_cast<std::uint32_t>(plat::SocketInterest::Read), nullptr, 30000);
    // The limit of 60 s is far beyond the 30 ms delay, so it is the signal that ends the read.
    // EXPECT rather than ASSERT lets the join below run.
    EXPECT_EQ(NetworkFrame::Read(p.reader, &close, 60000, f, why), NetworkFrame::ReadStatus::Stopped);
    t.join();
}

TEST(NetworkFrameStream, WriteToAPeerThatStopsReadingFailsAfterTheStallLimit)
{
    StreamPair p;
    // A blocking send would hang here for good, as nothing reads from the other end.
    ASSERT_TRUE(p.writer.SetNonBlocking(true));
    plat::SocketSignal close;
    std::vector<char> block(4'000'000, 'q');
    try {
        // Up to 80 MB is offered, meant to be more than the socket buffers take; once they are
        // full, a write makes no progress for 100 ms and throws.
        for (int i = 0; i < 20; ++i) NetworkFrame::Write(p.writer, &close, 100, new NetworkFrame(block.size(), block.data(), "default"));
        FAIL() << "the writer never gave up";
    } catch (const TCPexception& e) {
        EXPECT_EQ(e.GetDescription(), "Socket error in Send operation");
    }
    // The test never sets the signal itself, so the failed write must have done it.
    EXPECT_TRUE(close.IsSet());
}
