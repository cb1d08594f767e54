/*
 * Hands out one shared network endpoint per process and counts its users. The first Create makes a
 * server when the host is empty and a client otherwise; later calls for the same host and port get
 * that endpoint, and the last Release deletes it.
 */
#include "zephlib/INetwork.h"

#include "NetworkClient.h"
#include "NetworkServer.h"
#include "zephlib/MPCriticalSection.h"
#include "zephlib/TCPexception.h"

namespace {
MPCriticalSection& EndpointLock()
{
    static MPCriticalSection lock;
    return lock;
}
INetwork* g_endpoint = nullptr;
std::int32_t g_references = 0;
// What the endpoint was made for, so a request for another one is not handed this one.
std::string g_host;
std::string g_port;
}  // namespace

INetwork* INetwork::Create(const std::string& ownName, const std::string& port, NetworkSubscriber* subscriber,
                           const std::string& host, const NetworkAdmission& admission)
{
    ThreadSafe guard(EndpointLock());
    if (g_endpoint != nullptr) {
        if (host != g_host || port != g_port)
            throw TCPexception("A network endpoint for another host or port exists in this process");
        // This call's ownName, subscriber and admission are ignored, since the endpoint was built
        // with the first caller's.
        ++g_references;
        return g_endpoint;
    }
    if (host.empty()) g_endpoint = new NetworkServer(ownName, port, subscriber, admission);
    else g_endpoint = new NetworkClient(host, ownName, port, subscriber);
    // Reached only when the constructor did not throw, so a failed Create leaves no endpoint and
    // the next call starts anew.
    g_host = host;
    g_port = port;
    g_references = 1;
    return g_endpoint;
}

void INetwork::Release()
{
    ThreadSafe guard(EndpointLock());
    if (g_endpoint == nullptr || g_references <= 0) return;
    if (--g_references > 0) return;
    delete g_endpoint;
    g_endpoint = nullptr;
    g_host.clear();
    g_port.clear();
}
