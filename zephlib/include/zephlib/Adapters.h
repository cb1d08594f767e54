#pragma once
// The local machine's IPv4 addresses, for choosing the interface of a link.
#include <cstdint>
#include <list>
#include <string>

class Adapters {
public:
    Adapters();
    Adapters(const Adapters&) = default;
    Adapters& operator=(const Adapters&) = default;
    ~Adapters() = default;

    /// Dotted addresses of the adapters that are up, in the order the system lists them.
    const std::list<std::string>& GetAdapters() const { return m_addresses; }

private:
    void Enumerate();

    std::uint32_t m_lastAddress_be = 0;
    std::list<std::string> m_addresses;
};
