/*
 * Wraps the system's address parsing, name lookup and interface listing for IPv4 only. Addresses
 * travel as 32-bit values in network byte order, ready to store in a sockaddr_in without
 * conversion, so they must not be compared or counted as ordinary numbers. The lists that the
 * system allocates are freed before the functions return.
 */
#include "platform/NetAddress.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cstring>

namespace plat {

std::optional<std::uint32_t> ParseIPv4(const std::string& text)
{
    in_addr a{};
    if (text.find('\0') != std::string::npos) return std::nullopt;
    if (::inet_pton(AF_INET, text.c_str(), &a) != 1) return std::nullopt;
    return a.s_addr;
}

std::string FormatIPv4(std::uint32_t address_be)
{
    in_addr a{};
    a.s_addr = address_be;
    char buf[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &a, buf, sizeof buf) == nullptr) return std::string();
    return buf;
}

std::optional<std::uint16_t> ParsePort(const std::string& text, bool allowZero)
{
    // Five digits at most keeps v no higher than 99999, so it cannot overflow; "70000" gets
    // through here and fails the range check below. Leading zeros are accepted: "00080" is 80.
    if (text.empty() || text.size() > 5) return std::nullopt;
    std::uint32_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (v > 65535 || (v == 0 && !allowZero)) return std::nullopt;
    return static_cast<std::uint16_t>(v);
}

std::optional<HostEntry> LookupHost(const std::string& name)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Fixing the socket type stops getaddrinfo from listing the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* list = nullptr;
    if (name.empty() || ::getaddrinfo(name.c_str(), nullptr, &hints, &list) != 0 || list == nullptr) return std::nullopt;
    HostEntry e;
    // Only the first list entry carries the canonical name; without one, the name asked for is
    // used.
    e.officialName = list->ai_canonname != nullptr ? list->ai_canonname : name;
    for (const addrinfo* p = list; p != nullptr; p = p->ai_next) {
        if (p->ai_family != AF_INET || p->ai_addrlen < sizeof(sockaddr_in)) continue;
        const auto* a = reinterpret_cast<const sockaddr_in*>(p->ai_addr);
        e.addresses_be.push_back(a->sin_addr.s_addr);
    }
    ::freeaddrinfo(list);
    if (e.addresses_be.empty()) return std::nullopt;
    return e;
}

std::vector<std::uint32_t> LocalAdapterAddresses()
{
    std::vector<std::uint32_t> out;
    ifaddrs* list = nullptr;
    // A failure gives an empty list, the same as having no active IPv4 interface.
    if (::getifaddrs(&list) != 0) return out;
    for (const ifaddrs* p = list; p != nullptr; p = p->ifa_next) {
        // Interfaces without an address have a null ifa_addr, so that test must come first.
        if (p->ifa_addr == nullptr || p->ifa_addr->sa_family != AF_INET) continue;
        if ((p->ifa_flags & IFF_UP) == 0) continue;
        out.push_back(reinterpret_cast<const sockaddr_in*>(p->ifa_addr)->sin_addr.s_addr);
    }
    ::freeifaddrs(list);
    return out;
}

}  // namespace plat
