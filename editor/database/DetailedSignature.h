#pragma once
// Requests to the outside signature editor: a "Detailed" button of a ship, sub, weapon, aircraft or
// facility entry window asks it to open one kind of detailed signature of the record on screen. The
// editor is the outside window titled as the ini key SignatureEditorTitle says; requests go to it as
// copy-data window messages of 268 bytes, and closing an entry window sends it a close message.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/OutsideWindow.h"
#include "uikit/UIButton.h"

class IPublisher;
class ISubscriber;
class UI_WINDOW_OBJECT;
struct UI_EVENT;

/// One request: the record's label, letter ('S' ship, 'U' sub, 'W' weapon, 'P' aircraft, 'F'
/// facility), id and signature kind (1 radar, 2 visual, 3 infrared, 4 passive sonar, 5 active sonar).
struct SignatureRequest {
    std::string label;
    char letter = 0;
    std::uint16_t id = 0;
    std::uint32_t kind = 0;
};
/// The 268 bytes sent: the label NUL-ended in 256 (cut to 255), then u32 letter, id and kind.
constexpr std::size_t kSignatureRequestBytes = 268;
std::vector<std::uint8_t> EncodeSignatureRequest(const SignatureRequest& request);

class DetailedSignature_RequestServer {
public:
    static constexpr std::uint32_t kMessage = plat::kCopyDataMessage;  // 74
    static constexpr std::uint32_t kRequestType = 554459;
    static constexpr const char* kChannel = "SignatureEditRequest";

    /// The one server, made on first use.
    static DetailedSignature_RequestServer& Get();
    /// Deletes the server; the next Get makes a new one.
    static void Destroy();

    /// The target window; none detaches. Publications of the request type on the channel go to it too.
    void AttachWindow(const std::optional<plat::OutsideWindow>& window);
    bool HasWindow() const;
    /// Sends the request to the target (waits at most 2 s); NoWindow without a target.
    plat::OutsideSend Send(const SignatureRequest& request);
    /// Asks the target to close (not waiting for it to); NoWindow without a target.
    plat::OutsideSend Close();
    /// Asks the target to come to the top; NoWindow without a target.
    plat::OutsideSend BringToTop();

    /// Releases the subscriber and the channel.
    virtual ~DetailedSignature_RequestServer();

private:
    DetailedSignature_RequestServer();
    static void Deliver(std::uint32_t type, class IDataPtr data);

    mutable std::mutex m_mutex;
    std::optional<plat::OutsideWindow> m_window;
    IPublisher* m_publisher = nullptr;
    std::string m_channel;
    ISubscriber* m_subscriber = nullptr;
};

/// The signature editor's window when the setting names one and it is published.
std::optional<plat::OutsideWindow> FindSignatureEditor();

/// What an entry window with "Detailed" buttons tells a request.
class SignatureRequestSource {
public:
    virtual ~SignatureRequestSource() = default;
    /// Letter, id and label (model number " - " name; the facility's name alone) of the record on screen.
    virtual SignatureRequest SignatureRequestOf(std::uint32_t kind) const = 0;
    /// Whether a request brings the signature editor to the top (all but the facility window).
    virtual bool RaisesSignatureEditor() const { return true; }
};

/// A "Detailed" button of one signature kind (10 wide; flags 0x21).
class DetailedSignatureButton : public UIW_BUTTON {
public:
    DetailedSignatureButton(int column, int row, int width, const char* text, std::uint32_t kind);
    std::uint32_t Kind() const { return m_kind; }
    /// Its user function: a positive code makes a request of the button's kind for its window.
    static int Handler(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);

private:
    std::uint32_t m_kind;
};

/// A request for the window: nothing without the signature extension; "Signature editor not
/// available" reported when no editor window is found; a failed send reported with its reason.
/// True when the editor took it.
bool RequestDetailedSignature(const SignatureRequestSource& window, std::uint32_t kind);
/// &Ok and &Cancel of those windows: the attached editor window is asked to close.
void CloseSignatureEditorWindow();
