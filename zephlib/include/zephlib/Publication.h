#pragma once
// One queued publication: what a publisher's dispatch thread takes off its queue.
#include <cstdint>

#include "zephlib/IDataPtr.h"

/// Type meaning "every type" for subscriptions; never a real publication type of its own.
constexpr std::uint32_t kAllTypes = 0xFFFFFFFFu;
/// Sequence number of a publication that is not sequenced.
constexpr std::uint32_t kNotSequenced = 0xFFFFFFFFu;

class Publication {
public:
    Publication(const Publication&) = default;
    Publication& operator=(const Publication&) = delete;
    ~Publication() = default;

    std::uint32_t Type() const { return m_type; }
    const IDataPtr& Data() const { return m_data; }
    std::uint32_t Sequence() const { return m_sequence; }

private:
    friend class Publisher;
    Publication(std::uint32_t type, IDataPtr data, std::uint32_t sequence)
        : m_type(type), m_data(data), m_sequence(sequence)
    {
    }

    std::uint32_t m_type;
    IDataPtr m_data;
    std::uint32_t m_sequence;
};
