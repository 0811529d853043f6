#pragma once
// Account documents: nested JSON objects addressed by dotted paths
// ("funds.gold" is doc["funds"]["gold"]).

#include <string_view>

#include <nlohmann/json.hpp>

namespace tesra::server {

// Applies a flat record of changes to a nested document: each (dotted key,
// value) sets the value at that path (creating or replacing the objects on
// the way); a null value deletes it, and objects left empty by a deletion go
// too. Throws BadRequest for a key with an empty part ("a..b", "", ".a").
void applyFlatChanges(nlohmann::json& doc, const nlohmann::json& changes);

// The nested document a flat record describes (nulls leave their key out).
nlohmann::json nestedFromFlat(const nlohmann::json& flat);

} // namespace tesra::server
