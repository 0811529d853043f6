#pragma once
// AvatarSet — the game's one set of avatars: the pictures a player picks for
// a Tesra ID and for a tournament name, drawn as "art/avatars/avatar_N.svg".
// An avatar is known by its number (a tournament row's "img") or its picture
// name "avatar_N" (a Tesra ID's picture, as tesra-server stores it).
//
// Pictures chosen before the set was one were named "avatar-1" to
// "avatar-6"; those names still read, as the avatar of the same animal.
//
//   AvatarSet::Number("avatar-3");  // 6 (the frog)
//   AvatarSet::Art(AvatarSet::Name(13 % AvatarSet::COUNT));

#include <optional>
#include <string>
#include <string_view>

namespace Pellix {

struct AvatarSet {
    static constexpr int COUNT = 10;

    // "avatar_N" for 0 <= number < COUNT (other numbers: the first avatar's).
    static std::string Name(int number);
    // The avatar a picture name means, or nullopt for a name of no avatar.
    static std::optional<int> Number(std::string_view picture);
    // The current name of a picture name (older names mapped), or nullopt.
    static std::optional<std::string> Canonical(std::string_view picture);
    // The artwork of an avatar number, and of a picture name (the first
    // avatar's for a name of no avatar).
    static std::string Art(int number);
    static std::string Art(std::string_view picture);
};

} // namespace Pellix
