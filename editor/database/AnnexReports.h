#pragma once
// Text reports of sensors, weapons, ships, aircraft, submarines and facilities, written from the
// entry's spec as its edit hook builds it, so a report shows what the entry window would show.
#include <cstdint>
#include <iosfwd>
#include <string>

#include "common/DialogSpec.h"

// Each begins with two empty lines and a rule of 73 "=".
void PrintSensorReport(const DialogSpec& spec, std::ostream& out);
void PrintWeaponReport(const DialogSpec& spec, std::ostream& out);
void PrintShipReport(const DialogSpec& spec, std::ostream& out);
void PrintPlaneReport(const DialogSpec& spec, std::ostream& out);
void PrintSubReport(const DialogSpec& spec, std::ostream& out);
void PrintFacilityReport(const DialogSpec& spec, std::ostream& out);

/// A value in tenths, sign first: -15 gives "-1.5".
std::string TenthsText(std::int32_t tenths);

/// "SEN12.TXT" and the like of a Print Entry code (10035 ... 10047); empty for other codes.
std::string EntryReportFileName(int code, std::uint16_t id);
/// Print Entry: the entry's report into its file in the current folder, replaced. Nothing for an id
/// no entry has; a file that cannot be made is reported with its path. True when written.
bool PrintEntryReport(int code, std::uint16_t id);
/// Print Annex (10053 ... 10065): every entry of the type into one file in the current folder, with
/// "Writing Ship # <id>" and the like posted per entry. False for other codes or an unwritable file
/// (reported with its path).
bool PrintAnnex(int command);
