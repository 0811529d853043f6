#pragma once
// The player's own copy of their data, and a fresh start: export the data
// folder as a zip in the Downloads folder, or set its contents aside (in the
// folder's "SetAside/<time>") so that a new account can begin.

#include <filesystem>
#include <string>

namespace PlayerData {

// $XDG_DOWNLOAD_DIR, else XDG_DOWNLOAD_DIR of ~/.config/user-dirs.dirs
// (or $XDG_CONFIG_HOME's), else ~/Downloads.
std::filesystem::path DownloadsDir();

// "tesra-data-YYYYMMDD-HHMMSS.zip" of the data folder (without its lock and
// what was set aside) in `downloads`, made by the zip tool with its
// arguments passed as they are (no shell). Throws std::runtime_error on failure.
std::filesystem::path ExportZip(const std::filesystem::path& dataDir, const std::filesystem::path& downloads);

// Moves everything in the data folder except its lock, its log and earlier
// set-aside folders into "SetAside/<time>"; returns that folder.
std::filesystem::path SetAside(const std::filesystem::path& dataDir);

} // namespace PlayerData
