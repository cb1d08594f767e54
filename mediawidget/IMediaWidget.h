#pragma once
// The media widget: starts, finds, shows, hides and checks the outside media viewer program. It lives
// in its own in-process server (libZelmar.so); the game reaches it through the component layer.
#include <cstdint>
#include <string>

#include "platform/Com.h"
#include "platform/ThreadMessage.h"

/// {367B6AA2-1831-4637-AC79-B8990E422152}
constexpr plat::CLSID CLSID_MediaWidget = {
    0x367B6AA2, 0x1831, 0x4637, {0xAC, 0x79, 0xB8, 0x99, 0x0E, 0x42, 0x21, 0x52}};
/// {C1D2E937-2C7A-45BF-AEAB-AD4F618D2403}
constexpr plat::IID IID_IMediaWidget = {
    0xC1D2E937, 0x2C7A, 0x45BF, {0xAE, 0xAB, 0xAD, 0x4F, 0x61, 0x8D, 0x24, 0x03}};

/// The prefix of the viewer window's title.
inline constexpr const char* kMediaViewerTitlePrefix = "Orvanel Media Viewer";

class IMediaWidget : public plat::IUnknown {
public:
    /// Starts the viewer at `viewerPath` hidden (asking a previous one to close first) and waits up to
    /// three seconds for its window: S_OK with `*window` set, else E_FAIL and `*window` 0.
    virtual plat::HRESULT Start(std::string viewerPath, plat::WindowHandle* window) = 0;
    /// S_FALSE; E_FAIL before the first start.
    virtual plat::HRESULT Hide() = 0;
    virtual plat::HRESULT Show() = 0;
    /// S_OK while the viewer's window exists; otherwise asks the viewer to close and gives E_FAIL.
    virtual plat::HRESULT CheckAlive() = 0;
    /// As CheckAlive, with the window on success.
    virtual plat::HRESULT GetWindow(plat::WindowHandle* window) = 0;
    /// S_FALSE, does nothing.
    virtual plat::HRESULT Reserved(std::intptr_t first, std::intptr_t second) = 0;

protected:
    ~IMediaWidget() = default;
};
