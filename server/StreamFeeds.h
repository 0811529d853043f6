#pragma once
// The documents of the feeds the server publishes:
//   "sdata.all"     owner: an account id — the account's server data;
//   "sdata.extdata" owner: an account id — {"extdata": grants not yet
//                   deleted by the game, by grant id};
//   "gdata.doc"     owner: "versions" — the versions document.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tesra::server {

namespace store {
class Store;
}

// The feed's document, or nullopt when the server has no such feed.
std::optional<nlohmann::json> feedDocument(store::Store& store, const std::string& path, const std::string& uid);

} // namespace tesra::server
