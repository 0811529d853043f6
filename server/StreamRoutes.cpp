// WebSocket "/stream": each connection gets a StreamSession; the feeds of all
// connections share one FeedHub, refreshed by the change watcher whenever a
// feed's document changed (in this process or another).

#include <memory>

#include "server/ChangeWatcher.h"
#include "server/FeedHub.h"
#include "server/LiveRoutes.h"
#include "server/Router.h"
#include "server/Services.h"
#include "server/StreamFeeds.h"
#include "server/StreamSession.h"
#include "server/UnixTime.h"
#include "server/WebSocket.h"
#include "server/store/Store.h"

namespace tesra::server {

namespace {

struct StreamArea {
    explicit StreamArea(Services& s)
        : hub([&s](const std::string& path, const std::string& uid) { return feedDocument(s.store, path, uid); }),
          services{s.store.stream(), hub, &unixMillis, [&s] { s.changes.poke(); }} {}
    FeedHub hub;
    StreamServices services;
};

} // namespace

void registerStreamRoutes(Router& router, Services& services) {
    auto area = std::make_shared<StreamArea>(services);
    for (const char* topic : {"sdata.all", "sdata.extdata", "gdata.doc"}) {
        services.changes.subscribe(topic, [area](const store::Change& change) {
            area->hub.changed(change.topic, change.key);
        });
    }
    router.addWebSocket("/stream", [area](const HttpRequest&, std::shared_ptr<WebSocketConnection> conn)
                                       -> std::optional<WebSocketHandlers> {
        auto session = std::make_shared<StreamSession>(area->services, std::move(conn));
        return WebSocketHandlers{[session](std::string_view text) { session->onText(text); },
                                 [session] { session->onClose(); }};
    });
}

} // namespace tesra::server
