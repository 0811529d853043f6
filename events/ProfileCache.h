#pragma once
// ProfileCache — names and pictures of other players, as they arrive from
// the game server or the social network, made safe before they are shown or
// kept in the data folder.
//
// Names are untrusted text: invalid UTF-8 is repaired, control characters
// (C0, DEL, C1, line and paragraph separators) are removed, and at most
// MAX_NAME_CHARS code points are kept. Pictures are untrusted bytes: more
// than MAX_PICTURE_BYTES are refused unread, the rest must decode to an image
// of at most MAX_PICTURE_SIDE pixels a side, and only the re-encoded PNG of
// the decoded pixels is cached. Cache files are "name-" + id and
// "pic-" + id + ".png" in the data folder, only for ids of 1-64 characters of
// A-Z a-z 0-9 - _ (anything else is refused before a file name is built), each
// written atomically.
//
// A Tesra ID's picture is one of the game's avatars, so what arrives for it
// is a picture name, not bytes: only a name of the avatar set is kept, in
// "avatar-" + id, and read back as that avatar's artwork.

#include <optional>
#include <string>
#include <string_view>

#include "engine/storage/Bitmap.h"

class ProfileCache {
public:
    static constexpr size_t MAX_NAME_CHARS = 24;
    static constexpr size_t MAX_PICTURE_BYTES = 1 << 20;
    static constexpr int MAX_PICTURE_SIDE = 512;

    static std::string SafeName(std::string_view untrusted);
    static bool ValidId(std::string_view id);

    // Cached name / picture of a social-network id; nullopt when there is
    // none or the id is not usable.
    static std::optional<std::string> Name(std::string_view fbid);
    static std::optional<engine::Bitmap> Picture(std::string_view fbid);
    // Validate and cache; false (with a log line naming why) when refused.
    static bool StoreName(std::string_view fbid, std::string_view untrustedName);
    static bool StorePicture(std::string_view fbid, std::string_view untrustedBytes);
    // The artwork of the avatar cached for an id; nullopt when none.
    static std::optional<std::string> AvatarArt(std::string_view fbid);
    // Caches an untrusted picture name; false (logged) unless it names an
    // avatar of the game and the id is usable.
    static bool StoreAvatar(std::string_view fbid, std::string_view untrustedPicture);

    // The decoded picture when the bytes pass the limits above.
    static std::optional<engine::Bitmap> DecodePicture(std::string_view untrustedBytes);
};
