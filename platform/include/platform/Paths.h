#pragma once
// File names as the programs write them (Windows style, any case) resolved on a Linux file system.
#include <string>

namespace plat {

/// Turns '\' separators into '/', keeping everything else as written.
std::string NormalizeSeparators(const std::string& path);

/// Finds an existing file or folder whose name matches `path` ignoring case, component by component.
/// Returns the path as it exists on disk, or the normalised input when nothing matches.
std::string ResolveCaseInsensitive(const std::string& path);

/// True when `path` begins with a drive letter and a colon ("C:", "d:\data").
bool HasDriveLetter(const std::string& path);

/// The folder a drive letter stands for, with a trailing '/', or empty when there is no such drive.
/// By default every letter stands for the file-system root, so "C:\Game\" is "/Game/"; the
/// environment variable ORVANEL_DRIVE_<letter> (for example ORVANEL_DRIVE_C=/srv/orvanel) or
/// `SetDriveRoot` gives a letter another folder, and an empty value removes the drive.
std::string DriveRoot(char letter);

/// Sets the folder of one drive letter for this process ("" removes the drive); overrides the environment.
void SetDriveRoot(char letter, const std::string& folder);

/// Forgets every `SetDriveRoot`, back to the environment and the default.
void ResetDriveRoots();

/// The Linux path that a Windows- or Linux-style `path` names: the drive letter replaced by its
/// folder, separators turned into '/', and every leading component that exists on disk under
/// another letter case replaced by its name on disk (the rest stays as written, so new files
/// land in existing folders). A path on a drive that does not exist comes back normalised only.
std::string ToNativePath(const std::string& path);

}  // namespace plat
