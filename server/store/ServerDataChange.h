#pragma once
// The "modifyServerData" game message: numbers added at dotted keys of an
// account's server data document. Checked as untrusted input.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tesra::server::store {

// Adds each (dotted key → number) of `changes` to `doc`, creating objects and
// starting missing numbers at 0. Returns the new values by key, or nullopt
// (and `doc` unchanged) when a key or number is not acceptable: keys of 1-8
// parts of [A-Za-z0-9_-], at most 128 characters, at most 64 keys, finite
// numbers, no key through or onto a non-number, a result of at most 64 KiB.
std::optional<nlohmann::json> applyServerDataChange(nlohmann::json& doc, const nlohmann::json& changes);

} // namespace tesra::server::store
