/*
 * Checks names and pictures that come from outside and keeps the accepted ones as files, one per
 * player id and kind. The functions that build a file name test the id with ValidId first. Data is
 * checked on the way in and again on the way out, through the same helpers, so a file altered on
 * disk meets the same limits as a fresh answer. Refusals and failed writes end as false or nullopt
 * with the caller carrying on without the cache.
 */
#include "events/ProfileCache.h"

#include <exception>

#include "core/AvatarSet.h"
#include "core/LocalStorage.h"
#include "core/Log.h"
#include "core/Utf8.h"

namespace {

// Expects a whole sequence of len bytes at i and validates nothing itself; SafeName repairs the
// text beforehand. Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
char32_t decodeAt(std::string_view s, size_t i, size_t len) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
    switch (len) {
    case 1: return b(0);
    case 2: return ((b(0) & 0x1Fu) << 6) | (b(1) & 0x3Fu);
    case 3: return ((b(0) & 0x0Fu) << 12) | ((b(1) & 0x3Fu) << 6) | (b(2) & 0x3Fu);
    default: return ((b(0) & 0x07u) << 18) | ((b(1) & 0x3Fu) << 12) | ((b(2) & 0x3Fu) << 6) | (b(3) & 0x3Fu);
    }
}

// Besides controls and line separators this covers the bidirectional embedding, override and
// isolate marks (202A-202E, 2066-2069), which could reorder the text around a name.
bool isControl(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069);
}

std::optional<std::string> avatarArtIn(const std::string& file) {
    auto name = Pellix::LocalStorage::GetFileData(file);
    if (!name) return std::nullopt;
    // Goes by way of the avatar number, so a file whose text names no known avatar yields nullopt
    // instead of a path.
    auto number = Pellix::AvatarSet::Number(*name);
    if (!number) return std::nullopt;
    return Pellix::AvatarSet::Art(*number);
}

// Turns a storage exception into a logged false, so a failed write costs the caller no more than
// the cache entry.
bool save(const std::string& file, std::string_view data, const char* what) {
    try {
        Pellix::LocalStorage::SaveFileData(file, data);
        return true;
    } catch (const std::exception& e) {
        Pellix::Log::Warning(std::string(what) + " not cached: " + e.what());
        return false;
    }
}

} // namespace

// Repairs, filters, then trims: "  A\nnn " loses the line break, then the outer blanks, and
// becomes "Ann". Removed characters do not count toward MAX_NAME_CHARS, but outer blanks do, since
// trimming comes last.
std::string ProfileCache::SafeName(std::string_view untrusted) {
    const std::string text = Pellix::Utf8::sanitize(untrusted);
    std::string out;
    size_t kept = 0;
    for (size_t i = 0; i < text.size() && kept < MAX_NAME_CHARS;) {
        size_t len = Pellix::Utf8::sequenceLength(text, i);
        // Guarantees progress; a length of 0 would otherwise repeat the loop forever.
        if (len == 0) len = 1;
        const char32_t cp = decodeAt(text, i, len);
        if (!isControl(cp)) {
            out.append(text, i, len);
            ++kept;
        }
        i += len;
    }
    // Leading and trailing blanks are no part of a name.
    const auto first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

// Dots and slashes are not in the set, so an id cannot point outside the data folder or add an
// extension.
bool ProfileCache::ValidId(std::string_view id) {
    if (id.empty() || id.size() > 64) return false;
    for (char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    return true;
}

std::optional<std::string> ProfileCache::Name(std::string_view fbid) {
    if (!ValidId(fbid)) return std::nullopt;
    auto text = Pellix::LocalStorage::GetFileData("name-" + std::string(fbid));
    if (!text) return std::nullopt;
    // Can be an empty string, which is different from nullopt; callers test for both.
    return SafeName(*text);
}

std::optional<engine::Bitmap> ProfileCache::Picture(std::string_view fbid) {
    if (!ValidId(fbid)) return std::nullopt;
    auto bytes = Pellix::LocalStorage::GetFileBytes("pic-" + std::string(fbid) + ".png");
    if (!bytes) return std::nullopt;
    return DecodePicture(*bytes);
}

std::optional<engine::Bitmap> ProfileCache::DecodePicture(std::string_view bytes) {
    // The size is tested before decoding, so an oversized blob costs no decoding work.
    if (bytes.empty() || bytes.size() > MAX_PICTURE_BYTES) {
        Pellix::Log::Warning("Profile picture refused: " + std::to_string(bytes.size()) + " bytes (at most " +
                             std::to_string(MAX_PICTURE_BYTES) + ")");
        return std::nullopt;
    }
    auto image = engine::Bitmap::decodePng(bytes);
    if (!image || image->empty()) {
        Pellix::Log::Warning("Profile picture refused: the bytes are not an image");
        return std::nullopt;
    }
    // Dimensions are known after decoding. 512x512 passes, 513x100 does not.
    if (image->width > MAX_PICTURE_SIDE || image->height > MAX_PICTURE_SIDE) {
        Pellix::Log::Warning("Profile picture refused: " + std::to_string(image->width) + "x" +
                             std::to_string(image->height) + " pixels (at most " + std::to_string(MAX_PICTURE_SIDE) +
                             " a side)");
        return std::nullopt;
    }
    return image;
}

bool ProfileCache::StoreName(std::string_view fbid, std::string_view untrustedName) {
    if (!ValidId(fbid)) {
        Pellix::Log::Warning("Profile name not cached: the player id is not usable as a file name");
        return false;
    }
    // A name with nothing left after cleaning is still saved and reported as stored.
    return save("name-" + std::string(fbid), SafeName(untrustedName), "Profile name");
}

std::optional<std::string> ProfileCache::AvatarArt(std::string_view fbid) {
    if (!ValidId(fbid)) return std::nullopt;
    return avatarArtIn("avatar-" + std::string(fbid));
}

bool ProfileCache::StoreAvatar(std::string_view fbid, std::string_view untrustedPicture) {
    if (!ValidId(fbid)) {
        Pellix::Log::Warning("Profile picture not cached: the player id is not usable as a file name");
        return false;
    }
    // What gets saved is the set's own form of the name, not the text received.
    auto name = Pellix::AvatarSet::Canonical(untrustedPicture);
    if (!name) {
        Pellix::Log::Warning("Profile picture refused: it names no avatar of the game");
        return false;
    }
    return save("avatar-" + std::string(fbid), *name, "Profile picture");
}

bool ProfileCache::StorePicture(std::string_view fbid, std::string_view untrustedBytes) {
    if (!ValidId(fbid)) {
        Pellix::Log::Warning("Profile picture not cached: the player id is not usable as a file name");
        return false;
    }
    auto image = DecodePicture(untrustedBytes);
    // DecodePicture has already logged the reason.
    if (!image) return false;
    try {
        Pellix::LocalStorage::SaveImageData("pic-" + std::string(fbid) + ".png", *image);
        return true;
    } catch (const std::exception& e) {
        Pellix::Log::Warning(std::string("Profile picture not cached: ") + e.what());
        return false;
    }
}
