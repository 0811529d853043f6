/*
 * Loads, checks and changes the JSON document of client versions kept in the store's documents. A
 * change passes versionChangeProblem() before anything is read or written. applyVersionChange()
 * then loads the whole document, sets only the given fields and writes the whole back.
 */
#include "server/VersionsDocument.h"

#include <stdexcept>

#include "server/store/Store.h"

namespace tesra::server {

nlohmann::json loadVersions(store::Store& store) {
    if (auto text = store.documents().get("gdata.doc", "versions")) {
        // With exceptions off, malformed text gives a discarded value; that is not an object, so
        // it ends as {} below.
        auto doc = nlohmann::json::parse(*text, nullptr, false);
        if (doc.is_object()) return doc;
    }
    return nlohmann::json::object();
}

std::string versionChangeProblem(const VersionChange& change) {
    if (!change.min && !change.current && !change.appurl) return "give min, current or appurl";
    if ((change.min && *change.min < 0) || (change.current && *change.current < 0))
        return "versions are not negative";
    const std::string& platform = change.platform;
    if (platform.empty()) return "the platform is empty";
    if (platform.size() > 64) return "the platform is longer than 64 characters";
    for (char c : platform) {
        if (c == '.') return "the platform holds a dot, which would split the game's dotted keys";
        // Without the cast, UTF-8 bytes from 0x80 up could be negative where char is signed, and
        // would count as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return "the platform holds a control character";
    }
    return {};
}

nlohmann::json applyVersionChange(store::Store& store, const VersionChange& change) {
    if (const std::string problem = versionChangeProblem(change); !problem.empty())
        throw std::invalid_argument(problem + "; nothing was stored");
    auto doc = loadVersions(store);
    // operator[] creates missing levels: min 5 for "linux" on {} gives {"min":{"linux":5}}.
    if (change.min) doc["min"][change.platform] = *change.min;
    if (change.current) doc["current"][change.platform] = *change.current;
    if (change.appurl) doc["appurl"][change.platform] = *change.appurl;
    store.documents().put("gdata.doc", "versions", doc.dump());
    return doc;
}

} // namespace tesra::server
