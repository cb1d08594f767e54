#pragma once
// Object target of a subscriber: called with every publication the subscriber delivers.
#include <cstdint>

#include "zephlib/IDataPtr.h"

class ISubscriberClient {
public:
    ISubscriberClient() = default;
    ISubscriberClient(const ISubscriberClient&) = default;
    ISubscriberClient& operator=(const ISubscriberClient&) = default;

    /// Runs on the publisher's dispatch thread (or on the thread releasing held publications).
    virtual void ProcessMessage(std::uint32_t type, IDataPtr data) = 0;

protected:
    ~ISubscriberClient() = default;  // never deleted through this interface
};
