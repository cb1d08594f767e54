/*
 * Lists the machine's local IPv4 adapter addresses as text, keeping the last one unformatted too.
 */
#include "zephlib/Adapters.h"

#include "platform/NetAddress.h"

Adapters::Adapters() { Enumerate(); }

void Adapters::Enumerate()
{
    for (std::uint32_t a : plat::LocalAdapterAddresses()) {
        m_addresses.push_back(plat::FormatIPv4(a));
        m_lastAddress_be = a;
    }
}
