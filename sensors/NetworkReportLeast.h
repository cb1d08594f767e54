#pragma once
// Least form of a data-link network's report of its contact changes to a side (the side pass's last
// phase calls it for the world's current network). The contacts subsystem gives it the messages.
#include <cstdint>

class Network;

void ReportNetworkContacts(Network& network, std::uint16_t sideId);
/// Reports made so far (tests).
unsigned NetworkContactReports();
