/*
 * Edits nested JSON documents through flat records of dotted keys. Each key is split into parts,
 * then its value is written at that path or, when null, the path is removed.
 */
#include "server/JsonDoc.h"

#include <string>
#include <vector>

#include "server/Http.h"

namespace tesra::server {

namespace {

// "funds.gold" gives "funds" and "gold". The result has at least one part, which setPath and
// erasePath rely on when they take the last.
std::vector<std::string> splitPath(std::string_view key) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t dot = key.find('.', start);
        const std::string_view part = key.substr(start, dot == std::string_view::npos ? key.npos : dot - start);
        if (part.empty()) throw BadRequest("key \"" + std::string(key) + "\" has an empty part");
        parts.emplace_back(part);
        if (dot == std::string_view::npos) return parts;
        start = dot + 1;
    }
}

void setPath(nlohmann::json& doc, const std::vector<std::string>& parts, const nlohmann::json& value) {
    nlohmann::json* node = &doc;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        nlohmann::json& next = (*node)[parts[i]];
        // A scalar in the way is lost: setting "funds.gold" on {"funds": 5} drops the 5.
        if (!next.is_object()) next = nlohmann::json::object();
        node = &next;
    }
    (*node)[parts.back()] = value;
}

// Deleting "a.b.c" from {"a": {"b": {"c": 1}}} removes c, then the emptied b, then a. A path that
// does not exist changes nothing.
void erasePath(nlohmann::json& doc, const std::vector<std::string>& parts) {
    // The chain of objects down to the key's parent.
    std::vector<nlohmann::json*> chain{&doc};
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        auto it = chain.back()->find(parts[i]);
        if (it == chain.back()->end() || !it->is_object()) return;
        chain.push_back(&*it);
    }
    chain.back()->erase(parts.back());
    // Objects that the deletion left empty go too (not the document itself).
    for (size_t i = chain.size() - 1; i > 0 && chain[i]->empty(); --i) chain[i - 1]->erase(parts[i - 1]);
}

} // namespace

void applyFlatChanges(nlohmann::json& doc, const nlohmann::json& changes) {
    if (!doc.is_object()) doc = nlohmann::json::object();
    // A bad key throws at its turn, when the changes before it are already in the document.
    for (const auto& [key, value] : changes.items()) {
        const auto parts = splitPath(key);
        if (value.is_null()) {
            erasePath(doc, parts);
        } else {
            setPath(doc, parts, value);
        }
    }
}

nlohmann::json nestedFromFlat(const nlohmann::json& flat) {
    nlohmann::json doc = nlohmann::json::object();
    applyFlatChanges(doc, flat);
    return doc;
}

} // namespace tesra::server
