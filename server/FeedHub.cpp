/*
 * Sends a connection the whole document of a feed when it opens the feed, and the differences
 * afterwards. Two maps mirror each other, feeds to their subscribers and connections to their feed
 * keys, and change together under one mutex. A feed stays in its map while it has subscribers; the
 * last one to leave takes the stored document with it. The source and the sends are called with
 * the mutex held, so neither may call back into the hub on the same thread.
 */
#include "server/FeedHub.h"

#include <cstdint>
#include <vector>

#include "server/FeedDiff.h"
#include "server/StreamFrame.h"
#include "server/WebSocket.h"

namespace tesra::server {

std::string feedFrame(std::string_view intent, const std::string& path, const std::string& uid,
                      const nlohmann::json& payload) {
    return packStreamFrame("_fee", {{"_int", intent}, {"_pat", path}, {"_uid", uid}, {"_pay", payload}});
}

FeedHub::FeedHub(Source source) : _source(std::move(source)) {}

bool FeedHub::open(const std::shared_ptr<WebSocketConnection>& conn, const std::string& path,
                   const std::string& uid) {
    std::lock_guard lock(_mutex);
    FeedKey key{path, uid};
    auto it = _feeds.find(key);
    if (it == _feeds.end()) {
        auto doc = _source(path, uid);
        if (!doc) return false;
        it = _feeds.emplace(key, Feed{std::move(*doc), {}}).first;
    }
    it->second.subscribers[conn.get()] = conn;
    _byConn[conn.get()].insert(key);
    // Sends the stored copy, not a fresh read: the next difference is computed from this copy for
    // all subscribers, so a newcomer must start from it too.
    conn->send(feedFrame("_ini", path, uid, {{"doc", it->second.doc}}));
    return true;
}

void FeedHub::close(const WebSocketConnection& conn, const std::string& path, const std::string& uid) {
    std::lock_guard lock(_mutex);
    FeedKey key{path, uid};
    auto c = _byConn.find(&conn);
    if (c == _byConn.end() || c->second.erase(key) == 0) return;
    if (c->second.empty()) _byConn.erase(c);
    auto it = _feeds.find(key);
    if (it == _feeds.end()) return;
    it->second.subscribers.erase(&conn);
    if (it->second.subscribers.empty()) _feeds.erase(it);
}

void FeedHub::closeAll(const WebSocketConnection& conn) {
    std::lock_guard lock(_mutex);
    auto c = _byConn.find(&conn);
    if (c == _byConn.end()) return;
    for (const auto& key : c->second) {
        auto it = _feeds.find(key);
        if (it == _feeds.end()) continue;
        it->second.subscribers.erase(&conn);
        if (it->second.subscribers.empty()) _feeds.erase(it);
    }
    // Comes last because the loop above walks the key set that this entry owns.
    _byConn.erase(c);
}

void FeedHub::refreshLocked(const FeedKey& key, Feed& feed) {
    auto doc = _source(key.first, key.second);
    // A feed the source no longer knows keeps its last document and its subscribers.
    if (!doc) return;
    nlohmann::json update = feedDiff(feed.doc, *doc);
    if (update.empty()) return;
    feed.doc = std::move(*doc);
    const std::string frame = feedFrame("_upd", key.first, key.second, update);
    for (auto& [raw, conn] : feed.subscribers) conn->send(frame);
}

void FeedHub::changed(const std::string& path, const std::string& uid) {
    std::lock_guard lock(_mutex);
    FeedKey key{path, uid};
    auto it = _feeds.find(key);
    if (it != _feeds.end()) refreshLocked(key, it->second);
}

void FeedHub::changedAll() {
    std::lock_guard lock(_mutex);
    for (auto& [key, feed] : _feeds) refreshLocked(key, feed);
}

size_t FeedHub::openFeeds() const {
    std::lock_guard lock(_mutex);
    return _feeds.size();
}

} // namespace tesra::server
