#pragma once
// What an operator sees of an account (the admin command and the console):
// the account row, its links, every device with the copy it holds, the
// current copy, the purchases and the grants not yet applied.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tesra::server {

namespace store {
class Store;
}

// {"accountid", "version", "current_device", "created", "updated", "links",
// "current_copy", "devices", "purchases", "grants"}; nullopt when there is no
// such account.
std::optional<nlohmann::json> accountReport(store::Store& store, const std::string& accountId);

// The account that `query` names: an account id, a link id or a Tesra ID's
// name (in that order); nullopt when none matches.
std::optional<std::string> findAccount(store::Store& store, const std::string& query);

} // namespace tesra::server
