#pragma once
// Pellix::LocalStorage — the game's only door to storage on the device.
//
// Two stores:
//  - preferences: string keys to string values (engine::Preferences, one file
//    in the data folder). Every change is written to disk before the call
//    returns, so it survives the process being killed right after.
//  - files: whole files in the persistent-data folder (engine::Storage::
//    dataDir()), addressed by bare names ("Account", "pic-123.png"). Every
//    write replaces the file atomically (engine::AtomicFile): a crash leaves
//    the old or the new contents, never a torn file.
//
// File names must be bare names: a name that is empty, ".", "..", or holds
// "/" or a NUL byte raises ArgumentError (names are often built from ids that
// come from the server, and must not reach outside the data folder).
//
// Read and write errors of the file system (no space, no permission) reach
// the caller as std::system_error / std::filesystem::filesystem_error; a
// missing file is never an error for GetFileData, LoadImageData and
// DeleteFile. All operations are synchronous; the game calls them from the
// main thread.

#include <optional>
#include <string>
#include <string_view>

#include "engine/storage/Bitmap.h"

namespace Pellix {

class LocalStorage {
public:
    // The stored string, or optionalDefault (which may be nullopt) when the
    // key does not exist.
    static std::optional<std::string> GetPreferenceString(std::string_view preferenceName,
                                                          std::optional<std::string> optionalDefault = std::nullopt);
    static void SavePreferenceString(std::string_view preferenceName, std::string_view data);
    static void DeletePreference(std::string_view preferenceName);
    static bool PreferenceExists(std::string_view preferenceName);

    // nullopt when the file does not exist; else its whole text as UTF-8 (a
    // UTF-8/16/32 byte-order mark is honoured and dropped; invalid UTF-8
    // becomes U+FFFD). An empty file gives an empty string.
    static std::optional<std::string> GetFileData(std::string_view fileName);
    // nullopt when the file does not exist; else its bytes as they are on
    // disk (for readers that must tell damaged text from text).
    static std::optional<std::string> GetFileBytes(std::string_view fileName);
    // Creates or replaces the file with `data` (UTF-8, no byte-order mark).
    static void SaveFileData(std::string_view fileName, std::string_view data);
    // Deletes the file; a missing file is not an error.
    static void DeleteFile(std::string_view fileName);
    static bool FileExists(std::string_view fileName);

    // Encodes the image as PNG and replaces the file with it.
    static void SaveImageData(std::string_view fileName, const engine::Bitmap& texture);
    // nullopt when the file does not exist. Otherwise the decoded image; bytes
    // that do not decode give the 2 x 2 transparent image the decoder started
    // from (no error is reported).
    static std::optional<engine::Bitmap> LoadImageData(std::string_view fileName);

    // Does nothing: every write above is already on its way to the disk.
    static void FlushFilesystem() {}

    // The full path of a bare file name in the data folder (ArgumentError for
    // names that are not bare).
    static std::string PathOf(std::string_view fileName);
};

} // namespace Pellix
