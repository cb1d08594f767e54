// The TCP frame reader over a stream: every frame the bytes hold, read as a served connection reads
// them, until the stream ends or a header is refused.
#include <sys/socket.h>

#include "FuzzNet.h"
#include "FuzzTarget.h"
#include "platform/Socket.h"
#include "zephlib/NetworkFrame.h"

ORVANEL_FUZZ_TARGET(data, size)
{
    // A stream pair holds far more than the inputs libFuzzer makes; longer replays are cut to fit.
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 0;
    plat::Socket writer(fds[0]), reader(fds[1]);
    reader.SetNonBlocking(true);
    writer.SetNonBlocking(true);
    writer.Send(data, size);
    writer.Shutdown();
    for (;;) {
        reader.Wait(static_cast<std::uint32_t>(plat::SocketInterest::Read), nullptr, 1000);
        NetworkFrame* frame = nullptr;
        std::string why;
        if (NetworkFrame::Read(reader, nullptr, 100, frame, why) != NetworkFrame::ReadStatus::Frame) break;
        frame->Release();
    }
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    const std::string data = FuzzFrameBytes(new NetworkFrame(5, "hello", "default"));
    const std::string named = FuzzFrameBytes(NetworkFrame::MakeControl(NetworkFrame::kName, "Bridge"));
    const std::string joined = FuzzFrameBytes(NetworkFrame::MakeControl(NetworkFrame::kJoinedGroup, "red"));
    const std::string left = FuzzFrameBytes(NetworkFrame::MakeControl(NetworkFrame::kLeftGroup, "red"));
    const std::string toGroup = FuzzFrameBytes(new NetworkFrame(3, "abc", "red"));
    return {{"data", data}, {"session", named + joined + toGroup + left + data}};
}
