#pragma once
// Naming a session's output files after a name given once the session exists (a hosted game on the
// server takes its session's name).
#include <string>

class Session;

/// The session takes the name and names its recording, autosave and sonar-log files after it.
void NameSessionOutputFiles(Session& session, const std::string& name);
