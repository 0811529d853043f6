#pragma once
// Open feeds of every stream connection. A feed is a document named by a
// path and an owner id; a connection that opens it gets "_ini" with the whole
// document, then "_upd" with the difference whenever the document changes.
// The hub keeps one copy of each open feed's last sent document, shared by
// its subscribers, so a connection costs only its subscription entries.
// Thread-safe.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace tesra::server {

class WebSocketConnection;

class FeedHub {
public:
    // The current document of a feed, or nullopt when (path, uid) names no
    // feed the server serves.
    using Source = std::function<std::optional<nlohmann::json>(const std::string& path, const std::string& uid)>;

    explicit FeedHub(Source source);

    // Opens the feed for the connection and sends it "_ini". False (nothing
    // sent) when the feed does not exist. Opening an open feed sends "_ini"
    // again.
    bool open(const std::shared_ptr<WebSocketConnection>& conn, const std::string& path, const std::string& uid);
    void close(const WebSocketConnection& conn, const std::string& path, const std::string& uid);
    void closeAll(const WebSocketConnection& conn);

    // The feed's document may have changed: reads it again and sends the
    // difference to every subscriber ("_upd"; nothing when unchanged).
    void changed(const std::string& path, const std::string& uid);
    // Every open feed may have changed.
    void changedAll();

    size_t openFeeds() const;

private:
    using FeedKey = std::pair<std::string, std::string>;
    struct Feed {
        nlohmann::json doc;
        std::map<const WebSocketConnection*, std::shared_ptr<WebSocketConnection>> subscribers;
    };
    void refreshLocked(const FeedKey& key, Feed& feed);

    Source _source;
    mutable std::mutex _mutex;
    std::map<FeedKey, Feed> _feeds;
    std::map<const WebSocketConnection*, std::set<FeedKey>> _byConn;
};

// The frame a feed message travels in: {"_int", "_pat", "_uid", "_pay"}.
std::string feedFrame(std::string_view intent, const std::string& path, const std::string& uid,
                      const nlohmann::json& payload);

} // namespace tesra::server
