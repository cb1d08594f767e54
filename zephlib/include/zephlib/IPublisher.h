#pragma once
// Named in-process channels. Anyone publishes typed publications from any thread without waiting; one
// dispatch thread per channel delivers them in order to every subscriber of their type. Publications
// with sequence numbers are delivered per type in number order, early ones held back.
//
//   IPublisher* p = IPublisher::Create("PublishOrvanelEvents");
//   p->Publish(0x1000002, std::string("text"));
#include <cstdint>
#include <string>

#include "zephlib/IDataPtr.h"
#include "zephlib/MPCriticalSection.h"
#include "zephlib/Publication.h"

class ISubscriber;
class SequenceGapListener;

class IPublisher {
public:
    /// The channel of that name, created (with its dispatch thread) when it does not exist.
    static IPublisher* Create(const std::string& name);
    /// The channel of that name, or null.
    static IPublisher* Get(const std::string& name);
    /// Ends every channel: dispatch threads stop (queued publications are not delivered) and every
    /// subscriber still registered is deleted. Call once when the program ends.
    static void Shutdown();
    /// Guards the channel table.
    static MPCriticalSection s_criticalSection;

    IPublisher(const IPublisher&) = default;
    IPublisher& operator=(const IPublisher&) = default;

    virtual ISubscriber* CreateSubscriber() = 0;
    /// Null removes the listener. The listener must outlive the channel or be removed first.
    virtual void SetGapListener(SequenceGapListener* listener) = 0;
    /// The number expected next for `type`; publications already held stay held.
    virtual void SetNextSequence(std::uint32_t type, std::uint32_t sequence) = 0;
    virtual void Publish(std::uint32_t type, IDataPtr data, std::uint32_t sequence = kNotSequenced) = 0;
    /// Copies `count` bytes (none when `bytes` is null).
    virtual void Publish(std::uint32_t type, const void* bytes, std::uint32_t count, std::uint32_t sequence) = 0;
    virtual void Publish(std::uint32_t type, const std::string& text, std::uint32_t sequence = kNotSequenced) = 0;

protected:
    IPublisher() = default;
    virtual ~IPublisher() = default;
};
