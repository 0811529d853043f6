#pragma once
// Grants as the account's device receives them on the feed "sdata.extdata":
// {"extdata": {grant id: {"meta": {"source": ...}, "doc": {amounts}}}}.

#include <string>

#include <nlohmann/json.hpp>

#include "server/store/GrantStore.h"

namespace tesra::server {

nlohmann::json extdataDocument(store::GrantStore& grants, const std::string& accountId);

// A grant's amounts: a JSON object whose leaves are all numbers (the device
// adds each at its dotted path). Throws std::invalid_argument otherwise.
void checkGrantAmounts(const nlohmann::json& doc);

} // namespace tesra::server
