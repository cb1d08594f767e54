/*
 * Puts a report built in memory on disk under the database folder, and formats the numbers the
 * checks print.
 */
#include "editor/database/SanityChecks.h"

#include <sstream>

#include "annex/AnnexSettings.h"
#include "annex/FileReplace.h"
#include "common/GameErrors.h"

namespace sanity {

SanityCheckResult Report::Write(const char* name) const
{
    SanityCheckResult result;
    result.findings = m_findings;
    const std::string path = AnnexDir() + name;
    std::string error;
    result.written = ReplaceFileContents(path, m_text.data(), m_text.size(), &error);
    if (!result.written) ReportNonfatalError("Cannot write " + path);
    return result;
}

std::string Real(double value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

// The zero turns tens of metres into metres as text: a stored 30 reads "300m".
std::string LaunchAltitude(double value_10m) { return Real(value_10m) + "0m"; }

}  // namespace sanity
