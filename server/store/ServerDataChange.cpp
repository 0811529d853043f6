/*
 * Adds numbers to fields of a JSON document named by dotted keys, all of them or none. The work is
 * done on a copy that replaces the caller's document only after the last check, so a refusal
 * halfway leaves no trace. Each key is split into parts, its objects are walked or created, and
 * the sum goes into the last part.
 */
#include "server/store/ServerDataChange.h"

#include <cstdint>
#include <cmath>
#include <vector>

namespace tesra::server::store {

namespace {

constexpr size_t kMaxKeys = 64;
constexpr size_t kMaxKeyLength = 128;
constexpr size_t kMaxParts = 8;
constexpr size_t kMaxDocBytes = 64 * 1024;

std::optional<std::vector<std::string>> splitKey(const std::string& key) {
    if (key.empty() || key.size() > kMaxKeyLength) return std::nullopt;
    std::vector<std::string> parts(1);
    for (char c : key) {
        if (c == '.') {
            // Refuses an empty part (".a", "a..b") and a ninth one; a trailing dot is caught after
            // the loop.
            if (parts.back().empty() || parts.size() == kMaxParts) return std::nullopt;
            parts.emplace_back();
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                   c == '-') {
            parts.back().push_back(c);
        } else {
            return std::nullopt;
        }
    }
    if (parts.back().empty()) return std::nullopt;
    return parts;
}

} // namespace

std::optional<nlohmann::json> applyServerDataChange(nlohmann::json& doc, const nlohmann::json& changes) {
    if (!changes.is_object() || changes.empty() || changes.size() > kMaxKeys) return std::nullopt;
    nlohmann::json next = doc.is_object() ? doc : nlohmann::json::object();
    nlohmann::json values = nlohmann::json::object();
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (!it->is_number()) return std::nullopt;
        const double delta = it->get<double>();
        if (!std::isfinite(delta)) return std::nullopt;
        auto parts = splitKey(it.key());
        if (!parts) return std::nullopt;
        nlohmann::json* node = &next;
        for (size_t i = 0; i + 1 < parts->size(); ++i) {
            nlohmann::json& child = (*node)[(*parts)[i]];
            if (child.is_null()) child = nlohmann::json::object();
            // Keys come in sorted order: with "a" and "a.b" both new, "a" becomes a number first
            // and "a.b" is refused here.
            if (!child.is_object()) return std::nullopt;
            node = &child;
        }
        nlohmann::json& leaf = (*node)[parts->back()];
        if (!leaf.is_null() && !leaf.is_number()) return std::nullopt;
        const double sum = (leaf.is_null() ? 0.0 : leaf.get<double>()) + delta;
        if (!std::isfinite(sum)) return std::nullopt;
        // Whole sums are stored as integers, so 1.5 + 0.5 gives 2 and not 2.0; below 9.0e15 a
        // double still holds every integer exactly.
        if (std::floor(sum) == sum && std::fabs(sum) < 9.0e15) leaf = static_cast<int64_t>(sum);
        else leaf = sum;
        values[it.key()] = leaf;
    }
    if (next.dump().size() > kMaxDocBytes) return std::nullopt;
    doc = std::move(next);
    return values;
}

} // namespace tesra::server::store
