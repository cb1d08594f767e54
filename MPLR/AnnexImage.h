#pragma once
// The platform database as the server sends it to clients: u32 database version, the database format
// version (four u16), then the whole-list stream forms of the sixteen lists in load order (mounts before
// magazines, as the client reads them); the country list is not sent. Empty when no database is loaded.
#include <string>

std::string BuildAnnexImage();
