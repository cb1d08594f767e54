#pragma once
// IPv4 address text, host lookup and the local adapters' addresses.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plat {

/// Dotted IPv4 text to an address in network byte order; nothing for any other text.
std::optional<std::uint32_t> ParseIPv4(const std::string& text);
std::string FormatIPv4(std::uint32_t address_be);
/// Decimal port text 1..65535 (0 allowed when `allowZero`); nothing for anything else.
std::optional<std::uint16_t> ParsePort(const std::string& text, bool allowZero = false);

struct HostEntry {
    std::string officialName;
    std::vector<std::uint32_t> addresses_be;
};
/// IPv4 lookup of a host name; nothing when the lookup fails.
std::optional<HostEntry> LookupHost(const std::string& name);
/// IPv4 addresses of the local adapters that are up, in the order the system lists them.
std::vector<std::uint32_t> LocalAdapterAddresses();

}  // namespace plat
