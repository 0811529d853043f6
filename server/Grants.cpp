/*
 * Builds the document of an account's grants from their stored JSON texts, and checks a grant's
 * amounts by walking the tree down to its leaves.
 */
#include "server/Grants.h"

#include <stdexcept>

namespace tesra::server {

nlohmann::json extdataDocument(store::GrantStore& grants, const std::string& accountId) {
    nlohmann::json all = nlohmann::json::object();
    for (const auto& g : grants.of(accountId)) {
        auto meta = nlohmann::json::parse(g.meta, nullptr, false);
        auto doc = nlohmann::json::parse(g.doc, nullptr, false);
        // An unparsable text gives a discarded value, which is no object, so one bad grant is
        // skipped and the others still go out.
        if (!meta.is_object() || !doc.is_object()) continue;
        all[g.grantId] = {{"meta", std::move(meta)}, {"doc", std::move(doc)}};
    }
    return {{"extdata", std::move(all)}};
}

namespace {

void checkLeaves(const nlohmann::json& node, const std::string& path) {
    for (const auto& [key, value] : node.items()) {
        const std::string here = path.empty() ? key : path + "." + key;
        // A dot inside a key would blur the path: {"a.b": 1} and {"a": {"b": 1}} would both name
        // "a.b".
        if (key.empty() || key.find('.') != std::string::npos)
            throw std::invalid_argument("grant key \"" + here + "\" is empty or has a dot");
        if (value.is_object()) {
            checkLeaves(value, here);
        } else if (!value.is_number()) {
            throw std::invalid_argument("grant value at \"" + here + "\" is not a number");
        }
    }
}

} // namespace

void checkGrantAmounts(const nlohmann::json& doc) {
    if (!doc.is_object() || doc.empty()) throw std::invalid_argument("grant amounts must be a non-empty JSON object");
    checkLeaves(doc, "");
}

} // namespace tesra::server
