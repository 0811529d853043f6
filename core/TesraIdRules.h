#pragma once
// What a Tesra ID's profile name and password may be. The game checks them
// before it sends a sign-in, and tesra-server checks them again before it
// hashes or stores anything; both give the same message.
//
//   if (auto why = TesraIdRules::nameProblem(name)) showError(*why);

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Pellix {

struct TesraIdRules {
    static constexpr std::size_t MIN_NAME_CHARS = 3;
    static constexpr std::size_t MAX_NAME_CHARS = 24;
    static constexpr std::size_t MIN_PASSWORD_BYTES = 8;
    static constexpr std::size_t MAX_PASSWORD_BYTES = 128;

    // Why `name` cannot be a profile name, or nullopt when it can: 3 to 24
    // characters of valid UTF-8, no control characters, no space at either end.
    static std::optional<std::string> nameProblem(std::string_view name);
    // Why `password` cannot be one: 8 to 128 bytes without control characters.
    static std::optional<std::string> passwordProblem(std::string_view password);
};

} // namespace Pellix
