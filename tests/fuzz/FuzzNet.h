#pragma once
// The network targets' seeds: frames as the library writes them.
#include <string>

#include "zephlib/NetworkFrame.h"

/// The wire form of the frame; releases it.
inline std::string FuzzFrameBytes(NetworkFrame* frame)
{
    std::size_t length = 0;
    const char* wire = frame->Encode(length);
    std::string bytes(wire, length);
    frame->Release();
    return bytes;
}
