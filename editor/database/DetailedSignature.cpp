/*
 * Carries a request for one record's signature from a button press to another program's window. A
 * press climbs from the button to the entry window that can describe its record, looks the editor
 * window up, attaches it to the single server and sends the encoded request there. Publications on
 * the server's channel reach the same window by a second route, the subscriber's callback. Both
 * routes share the attached window, so attaching comes before sending, and it is copied out under
 * its lock so that no lock is held during a send.
 */
#include "editor/database/DetailedSignature.h"

#include <memory>

#include "Arena/GameSettings.h"
#include "Arena/ProgramSettings.h"
#include "common/ByteWriter.h"
#include "common/GameErrors.h"
#include "uikit/UIWindow.h"
#include "zephlib/IPublisher.h"
#include "zephlib/ISubscriber.h"
#include "zephlib/Logger.h"

namespace {
// Callers hold InstanceMutex while they touch this pointer.
std::unique_ptr<DetailedSignature_RequestServer>& Instance()
{
    static std::unique_ptr<DetailedSignature_RequestServer> server;
    return server;
}

// Guards the pointer only; the window has its own mutex. Deliver takes this one first and then the
// server's, so code holding m_mutex must not call Get or Destroy.
std::mutex& InstanceMutex()
{
    static std::mutex m;
    return m;
}

void Log(const std::string& line)
{
    if (!DebugLogName().empty()) *Logger::GetInstance(DebugLogName()) << line << "\n";
}
}  // namespace

// The layout is fixed: 256 label bytes and three 4-byte numbers, 256 + 12 = 268.
std::vector<std::uint8_t> EncodeSignatureRequest(const SignatureRequest& request)
{
    ByteWriter w;
    // Without a NUL, find gives npos and the minimum is 255, so a 300-character label is cut to
    // 255 and the padding below still adds a terminator.
    const std::string label = request.label.substr(0, std::min<std::size_t>(request.label.find('\0'), 255));
    w.bytes(label);
    for (std::size_t i = label.size(); i < 256; ++i) w.u8(0);
    // Going through an unsigned byte stops a negative char from being sign-extended: 0xE9 goes out
    // as 0xE9, not 0xFFFFFFE9.
    w.u32(static_cast<std::uint8_t>(request.letter));
    w.u32(request.id);
    w.u32(request.kind);
    const std::string& bytes = w.Data();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

DetailedSignature_RequestServer& DetailedSignature_RequestServer::Get()
{
    // Held through construction, so two first callers cannot make two servers. The reference
    // returned outlives the lock and is dead after Destroy.
    std::lock_guard<std::mutex> lock(InstanceMutex());
    if (!Instance()) Instance().reset(new DetailedSignature_RequestServer);
    return *Instance();
}

void DetailedSignature_RequestServer::Destroy()
{
    // Declared outside the locked block so the server dies after the mutex is released. Its
    // destructor waits for a running Deliver, which itself needs that mutex; deleting under the
    // lock could deadlock.
    std::unique_ptr<DetailedSignature_RequestServer> gone;
    {
        std::lock_guard<std::mutex> lock(InstanceMutex());
        gone = std::move(Instance());
    }
}

DetailedSignature_RequestServer::DetailedSignature_RequestServer() : m_channel(kChannel)
{
    m_publisher = IPublisher::Create(m_channel);
    if (m_publisher) m_subscriber = m_publisher->CreateSubscriber();
}

DetailedSignature_RequestServer::~DetailedSignature_RequestServer()
{
    // The subscriber waits out a delivery in progress; the channel itself stays with the channel table.
    delete m_subscriber;
    m_subscriber = nullptr;
    m_publisher = nullptr;
    m_channel.clear();
}

// Static, so it finds the server through Instance and gives up when Destroy has already taken it.
void DetailedSignature_RequestServer::Deliver(std::uint32_t type, IDataPtr data)
{
    std::uint32_t size = 0;
    const char* bytes = data.GetBuffer(size);
    // Must live until the block is filled, as `bytes` may point into it.
    const std::string text = bytes ? std::string() : data.GetString();
    if (!bytes) {
        bytes = text.c_str();
        size = static_cast<std::uint32_t>(text.size() + 1);  // text goes with its terminator
    }
    std::optional<plat::OutsideWindow> window;
    {
        std::lock_guard<std::mutex> lock(InstanceMutex());
        if (!Instance()) return;
        std::lock_guard<std::mutex> own(Instance()->m_mutex);
        window = Instance()->m_window;
    }
    if (!window) return;
    std::vector<std::uint8_t> block;
    // A payload over the limit is not copied; the message then goes out with its type and an empty
    // block.
    if (bytes && size <= plat::kMaxOutsideData) block.assign(bytes, bytes + size);
    std::int64_t result = 0;
    plat::SendOutsideMessage(*window, kMessage, type, block, result);
}

void DetailedSignature_RequestServer::AttachWindow(const std::optional<plat::OutsideWindow>& window)
{
    if (m_subscriber) m_subscriber->Hold(true);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_window = window;
    }
    // The window is stored by now, so Send works even without a channel.
    if (!m_subscriber) return;
    m_subscriber->SetCallback(&DetailedSignature_RequestServer::Deliver);
    // Runs for every request, so old subscriptions are dropped before the one type is added again.
    m_subscriber->Unsubscribe(kAllTypes);
    m_subscriber->Subscribe(kRequestType);
    m_subscriber->Release(false);
}

bool DetailedSignature_RequestServer::HasWindow() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_window.has_value();
}

plat::OutsideSend DetailedSignature_RequestServer::Send(const SignatureRequest& request)
{
    std::optional<plat::OutsideWindow> window;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        window = m_window;
    }
    if (!window) return plat::OutsideSend::NoWindow;
    std::int64_t result = 0;
    return plat::SendOutsideMessage(*window, kMessage, kRequestType, EncodeSignatureRequest(request), result);
}

plat::OutsideSend DetailedSignature_RequestServer::Close()
{
    std::optional<plat::OutsideWindow> window;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        window = m_window;
    }
    return window ? plat::PostOutsideMessage(*window, plat::kCloseMessage, 0) : plat::OutsideSend::NoWindow;
}

plat::OutsideSend DetailedSignature_RequestServer::BringToTop()
{
    std::optional<plat::OutsideWindow> window;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        window = m_window;
    }
    return window ? plat::PostOutsideMessage(*window, plat::kBringToTopMessage, 0) : plat::OutsideSend::NoWindow;
}

std::optional<plat::OutsideWindow> FindSignatureEditor()
{
    const std::string& title = Game().signatureEditorTitle;
    if (title.empty()) return std::nullopt;
    return plat::FindOutsideWindow(title);
}

DetailedSignatureButton::DetailedSignatureButton(int column, int row, int width, const char* text, std::uint32_t kind)
    : UIW_BUTTON(column, row, width, text, 0x21, 1, Handler, 0), m_kind(kind)
{
}

// Zero and negative codes pass through untouched. The nearest ancestor that is a request source
// gets the request, and the code is returned unchanged either way.
int DetailedSignatureButton::Handler(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    auto* button = dynamic_cast<DetailedSignatureButton*>(object);
    if (!button || code <= 0) return code;
    for (UI_WINDOW_OBJECT* o = button->parent; o; o = o->parent)
        if (auto* source = dynamic_cast<SignatureRequestSource*>(o)) {
            RequestDetailedSignature(*source, button->Kind());
            break;
        }
    return code;
}

bool RequestDetailedSignature(const SignatureRequestSource& window, std::uint32_t kind)
{
    if (!Program().signatureExtensionLoaded) return false;
    // Looked up afresh for each request, so an editor restarted since the last one is found.
    const std::optional<plat::OutsideWindow> editor = FindSignatureEditor();
    if (!editor) {
        ReportNonfatalError("Signature editor not available");
        return false;
    }
    DetailedSignature_RequestServer& server = DetailedSignature_RequestServer::Get();
    server.AttachWindow(editor);
    const plat::OutsideSend sent = server.Send(window.SignatureRequestOf(kind));
    if (sent != plat::OutsideSend::Done) {
        Log(std::string("Detailed signature request: ") + plat::OutsideSendText(sent) + ".");
        ReportNonfatalError(std::string("Signature editor: ") + plat::OutsideSendText(sent));
        return false;
    }
    // Only after a successful send; a failure to raise the window does not change the result.
    if (window.RaisesSignatureEditor()) server.BringToTop();
    return true;
}

void CloseSignatureEditorWindow()
{
    // If no request was ever made, Get creates a server without a window and Close just returns
    // NoWindow.
    DetailedSignature_RequestServer::Get().Close();
}
