/*
 * Picks a feed's source by its path, once the owner has the form that path needs; an owner of the
 * wrong form gives nullopt, just like an unknown path.
 */
#include "server/StreamFeeds.h"

#include "server/Grants.h"
#include "server/Ids.h"
#include "server/store/Store.h"

namespace tesra::server {

namespace {

nlohmann::json storedDocument(store::Store& store, const std::string& topic, const std::string& owner) {
    if (auto text = store.documents().get(topic, owner)) {
        // With exceptions off, bad JSON gives a discarded value, which is no object and so ends as
        // {}.
        auto doc = nlohmann::json::parse(*text, nullptr, false);
        if (doc.is_object()) return doc;
    }
    return nlohmann::json::object();
}

} // namespace

std::optional<nlohmann::json> feedDocument(store::Store& store, const std::string& path, const std::string& uid) {
    if (path == "sdata.all" && isCompactGuid(uid)) return store.stream().serverData(uid);
    if (path == "sdata.extdata" && isCompactGuid(uid)) return extdataDocument(store.grants(), uid);
    if (path == "gdata.doc" && uid == "versions") return storedDocument(store, path, uid);
    return std::nullopt;
}

} // namespace tesra::server
