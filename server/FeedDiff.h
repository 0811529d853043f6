#pragma once
// The update that turns one feed document into another, in the form a
// client applies: "del" lists dotted keys to delete (applied first), "doc"
// is merged key by key into nested objects, other values replace.

#include <cstdint>
#include <nlohmann/json.hpp>

namespace tesra::server {

// {"del": [...], "doc": {...}} taking `before` to `after` (both objects),
// each member present only when needed; an empty object when they are equal.
nlohmann::json feedDiff(const nlohmann::json& before, const nlohmann::json& after);

// Applies an update of feedDiff's form to `doc` as a client does (a key
// whose deletion empties its parent removes the parent too).
void applyFeedUpdate(nlohmann::json& doc, const nlohmann::json& update);

} // namespace tesra::server
