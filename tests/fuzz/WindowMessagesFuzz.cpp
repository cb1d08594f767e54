// Bytes another process sent to one of our outside windows, read frame by frame as the window does;
// the same bytes as a socket's file name, read back into a title as the window listing does.
#include "FuzzTarget.h"
#include "mediawidget/MediaRequest.h"
#include "platform/OutsideWindow.h"

#include <optional>

// Walks the input as a run of frames, each starting where the last one ended, and stops at the
// first that is cut short or refused. A complete frame must encode back to exactly the bytes it
// was read from. The whole input is then tried as a file name, however the frames went.
ORVANEL_FUZZ_TARGET(data, size)
{
    std::size_t at = 0;
    // With at equal to size the decoder gets zero bytes, as for an empty input or after a last
    // whole frame; it must then ask for more or give an error.
    while (at <= size) {
        plat::OutsideMessage message;
        bool wantsResult = false;
        std::size_t used = 0;
        std::string error;
        const plat::FrameRead read = plat::DecodeOutsideMessage(data + at, size - at, message, wantsResult, used, error);
        if (read != plat::FrameRead::Complete) {
            FuzzCheck(read == plat::FrameRead::NeedMore || !error.empty(), "a refused frame says why");
            break;
        }
        // The walk advances by used, and the comparison below reads that many bytes of the input,
        // so a larger count would run past the end.
        FuzzCheck(used >= plat::kOutsideFrameHeader && used <= size - at, "a frame lies within the bytes");
        FuzzCheck(message.data.size() <= plat::kMaxOutsideData, "a frame's data keeps the limit");
        const std::vector<std::uint8_t> again = plat::EncodeOutsideMessage(message, wantsResult);
        FuzzCheck(again.size() == used && std::equal(again.begin(), again.end(), data + at), "a frame read writes back the same");
        // What the media viewer makes of it.
        if (const std::optional<MediaRequest> request = ReadMediaRequest(message)) {
            FuzzCheck(message.data.size() == 8, "a media request is 8 bytes");
            FuzzCheck(request->index == 0 ? request->ResourceId() == 0 : request->ResourceId() >= 0xC0000u,
                      "a media request names a class picture");
        }
        at += used;
    }
    const std::string name(reinterpret_cast<const char*>(data), size);
    if (const std::optional<std::string> title = plat::TitleOfFileName(name))
        FuzzCheck(!title->empty() && title->size() <= plat::kMaxOutsideTitle, "a title read back keeps the limit");
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    auto text = [](const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); };
    std::vector<std::uint8_t> request(268, 0);
    const char label[] = "DD 12 - Oak";
    // sizeof counts the terminating zero, so 12 bytes are copied for 11 characters.
    std::copy(label, label + sizeof(label), request.begin());
    request[256] = 'S';
    request[260] = 7;
    request[264] = 1;
    const std::string copy = text(plat::EncodeOutsideMessage({plat::kCopyDataMessage, 554459, request}, true));
    const std::string close = text(plat::EncodeOutsideMessage({plat::kCloseMessage, 0, {}}, false));
    const std::vector<std::uint8_t> media = {12, 0, 0, 0, 'S', 0, 0, 0};
    const std::string mediaRequest = text(plat::EncodeOutsideMessage({plat::kCopyDataMessage, 554455, media}, true));
    // The joined seed takes the loop round twice; the cut one keeps 30 bytes of a frame that
    // carries 268 bytes of data.
    return {{"media-request", mediaRequest}, {"request", copy}, {"close", close}, {"request-then-close", copy + close}, {"cut", copy.substr(0, 30)}};
}
