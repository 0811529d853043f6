/*
 * Stores small pieces of data in two places: preferences, and files directly inside the engine's
 * data directory. File operations first turn the bare name into a path, which throws for names
 * that could lead elsewhere. Reads share one routine that reports a missing file as nullopt and
 * throws on other failures, while writes go through the engine's atomic file writer.
 */
#include "core/LocalStorage.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "core/Errors.h"
#include "core/Utf8.h"
#include "engine/storage/Preferences.h"
#include "engine/storage/Storage.h"

namespace Pellix {

namespace fs = std::filesystem;

namespace {

fs::path pathOf(std::string_view name) {
    // A slash could lead out of the data directory, and an absolute right-hand path would replace
    // it altogether in the join below. A NUL byte would cut the name short once it is passed as a
    // C string.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        throw ArgumentError("Not a bare file name: \"" + std::string(name) + "\"");
    return engine::Storage::dataDir() / fs::path(std::string(name));
}

// The whole file, nullopt when it does not exist; other failures throw. The
// descriptor is closed on every path.
std::optional<std::string> readWhole(const fs::path& p) {
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        throw std::system_error(errno, std::generic_category(), "cannot open " + p.string());
    }
    std::string out;
    char buf[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof(buf));
        if (n < 0) {
            // A read interrupted by a signal is simply repeated; what has been gathered so far is
            // kept.
            if (errno == EINTR) continue;
            // Saved before closing, since close may overwrite errno.
            const int err = errno;
            ::close(fd);
            throw std::system_error(err, std::generic_category(), "cannot read " + p.string());
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // An empty file gives an empty string, which callers can tell from the nullopt of a missing
    // one.
    return out;
}

} // namespace

std::string LocalStorage::PathOf(std::string_view fileName) { return pathOf(fileName).string(); }

std::optional<std::string> LocalStorage::GetPreferenceString(std::string_view preferenceName,
                                                             std::optional<std::string> optionalDefault) {
    if (auto v = engine::Preferences::getString(preferenceName)) return v;
    return optionalDefault;
}

void LocalStorage::SavePreferenceString(std::string_view preferenceName, std::string_view data) {
    engine::Preferences::setString(preferenceName, data);
    // Saved after each change, so a caller needs no separate save step.
    engine::Preferences::save();
}

void LocalStorage::DeletePreference(std::string_view preferenceName) {
    engine::Preferences::deleteKey(preferenceName);
    engine::Preferences::save();
}

bool LocalStorage::PreferenceExists(std::string_view preferenceName) {
    return engine::Preferences::hasKey(preferenceName);
}

std::optional<std::string> LocalStorage::GetFileData(std::string_view fileName) {
    std::optional<std::string> bytes = readWhole(pathOf(fileName));
    if (!bytes) return std::nullopt;
    return Utf8::decodeText(*bytes);
}

std::optional<std::string> LocalStorage::GetFileBytes(std::string_view fileName) {
    return readWhole(pathOf(fileName));
}

void LocalStorage::SaveFileData(std::string_view fileName, std::string_view data) {
    engine::AtomicFile::write(pathOf(fileName), data);
}

// Removing a file that does not exist is not an error; other filesystem failures throw.
void LocalStorage::DeleteFile(std::string_view fileName) { fs::remove(pathOf(fileName)); }

bool LocalStorage::FileExists(std::string_view fileName) {
    std::error_code ec;
    // The error code makes filesystem failures read as false, but a name that is not bare still
    // throws.
    return fs::is_regular_file(pathOf(fileName), ec);
}

void LocalStorage::SaveImageData(std::string_view fileName, const engine::Bitmap& texture) {
    // Resolving the path first rejects a bad name before the image is encoded.
    const fs::path p = pathOf(fileName);
    engine::AtomicFile::write(p, texture.encodePng());
}

std::optional<engine::Bitmap> LocalStorage::LoadImageData(std::string_view fileName) {
    std::optional<std::string> bytes = readWhole(pathOf(fileName));
    if (!bytes) return std::nullopt;
    if (auto img = engine::Bitmap::decodePng(*bytes)) return img;
    // A file that exists but does not decode gives a 2 by 2 bitmap, so nullopt here means only
    // that the file is missing.
    return engine::Bitmap(2, 2);
}

} // namespace Pellix
