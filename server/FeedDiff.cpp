/*
 * Computes the change between two JSON objects and applies such a change to a document. An update
 * has up to two parts: "del", a list of dotted paths to remove, and "doc", a nested object of new
 * values to merge in. feedDiff leaves out an empty part, so equal documents give {}.
 * applyFeedUpdate deletes first and merges second, and the diff relies on that order.
 */
#include "server/FeedDiff.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tesra::server {

namespace {

// `del` collects full paths through `prefix`, while `doc` is nested level by level. From
// {"a":{"x":1,"y":2}} to {"a":{"y":3}} this gives del ["a.x"] and doc {"a":{"y":3}}.
void diffInto(const nlohmann::json& before, const nlohmann::json& after, const std::string& prefix,
              nlohmann::json& del, nlohmann::json& doc) {
    for (auto it = before.begin(); it != before.end(); ++it)
        if (!after.contains(it.key())) del.push_back(prefix + it.key());
    for (auto it = after.begin(); it != after.end(); ++it) {
        auto old = before.find(it.key());
        if (old != before.end() && *old == *it) continue;
        if (old != before.end() && old->is_object() && it->is_object() && !it->empty()) {
            nlohmann::json sub = nlohmann::json::object();
            diffInto(*old, *it, prefix + it.key() + ".", del, sub);
            // When keys were only removed below, `del` already says it all.
            if (!sub.empty()) doc[it.key()] = std::move(sub);
            continue;
        }
        if (old != before.end() && old->is_object() && it->is_object()) {
            // Now an empty object: delete what it held; a merge cannot empty it.
            for (auto k = old->begin(); k != old->end(); ++k) del.push_back(prefix + it.key() + "." + k.key());
            continue;
        }
        if (old != before.end() && old->is_object()) del.push_back(prefix + it.key());  // object → scalar
        doc[it.key()] = *it;
    }
}

// Descends only where both sides are objects; arrays and scalars are replaced whole.
void mergeInto(nlohmann::json& target, const nlohmann::json& changes) {
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        auto t = target.find(it.key());
        if (t != target.end() && t->is_object() && it->is_object()) mergeInto(*t, *it);
        else target[it.key()] = *it;
    }
}

void deleteKey(nlohmann::json& doc, const std::string& key) {
    // The whole key is tried first, since a key may itself contain dots.
    if (doc.erase(key) > 0) return;
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t dot; (dot = key.find('.', start)) != std::string::npos; start = dot + 1)
        parts.push_back(key.substr(start, dot - start));
    parts.push_back(key.substr(start));
    // chain[i] is the object found under parts[i - 1], with the document itself at 0.
    std::vector<nlohmann::json*> chain{&doc};
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        auto it = chain.back()->find(parts[i]);
        if (it == chain.back()->end() || !it->is_object()) return;
        chain.push_back(&*it);
    }
    if (chain.back()->erase(parts.back()) == 0) return;
    // Objects left empty go too, from the deepest up: deleting "a.b.c" from {"a":{"b":{"c":1}}}
    // leaves {}. The document itself stays.
    for (size_t i = chain.size() - 1; i > 0 && chain[i]->empty(); --i) chain[i - 1]->erase(parts[i - 1]);
}

} // namespace

nlohmann::json feedDiff(const nlohmann::json& before, const nlohmann::json& after) {
    nlohmann::json del = nlohmann::json::array();
    nlohmann::json doc = nlohmann::json::object();
    diffInto(before, after, "", del, doc);
    nlohmann::json update = nlohmann::json::object();
    if (!del.empty()) update["del"] = std::move(del);
    if (!doc.empty()) update["doc"] = std::move(doc);
    return update;
}

void applyFeedUpdate(nlohmann::json& doc, const nlohmann::json& update) {
    // Deletions come first because a path can be in both parts, as when an object turns into a
    // scalar; the other order would remove the new value.
    if (auto del = update.find("del"); del != update.end() && del->is_array())
        for (const auto& k : *del)
            if (k.is_string()) deleteKey(doc, k.get<std::string>());
    if (auto changes = update.find("doc"); changes != update.end() && changes->is_object()) mergeInto(doc, *changes);
}

} // namespace tesra::server
