/*
 * Counts the calls, ignoring network and side, for tests to read.
 */
#include "sensors/NetworkReportLeast.h"

namespace {
unsigned g_reports = 0;
}

void ReportNetworkContacts(Network&, std::uint16_t) { ++g_reports; }
unsigned NetworkContactReports() { return g_reports; }
