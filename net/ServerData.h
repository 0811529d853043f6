#pragma once
// Pellix::ServerData — the player's server-held data, kept by the feed
// "sdata.all" of the account: ready once its content arrives, watchable key by
// key, and with pending changes (local predictions of numeric changes sent in
// a guaranteed round trip and not confirmed yet).
//
//   serverData.onFieldChanged("funds.").on(EventBus<std::string>::Cb(this, &Hud::onFunds));
//   double gold = serverData.currentValueWithPendingChanges("funds.gold");

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Dict.h"
#include "core/EventBus.h"
#include "core/Object.h"
#include "net/FeedChannel.h"

namespace Pellix {

class DravoProtocol;
struct DravoMsg;

struct PendingChange {
    std::string id;
    std::string key;
    double delta = 0;
};

class ServerDataHandler {
public:
    virtual ~ServerDataHandler() = default;
    virtual void onResponse(const Document& changes, const Document& extra) = 0;
};

class ServerData {
public:
    // `accountId` gives the account the feed belongs to; `readyEvent` (may
    // be null) is fired with "" at every "_ini" of the feed.
    ServerData(DravoProtocol& proto, std::function<std::string()> accountId, EventBus<std::string>* readyEvent);
    ~ServerData();
    ServerData(const ServerData&) = delete;
    ServerData& operator=(const ServerData&) = delete;

    // Closes the held feeds, drops the cache, pending changes and watchers,
    // and opens "sdata.all" of the account.
    void resetFeeds();

    EventBus<std::string>& onFieldChanged(const std::string& key);
    PendingChange addPendingChange(const std::string& id, const std::string& key, double delta, bool notify);
    void removePendingChange(const PendingChange& change, bool notify);
    void removePendingChange(const std::string& id, const std::string& key, bool notify);
    double getPendingDelta(const std::string& key) const;
    double currentValueOnServer(const std::string& key) const;
    double currentValueWithPendingChanges(const std::string& key) const;

    // Needs GameMessages installed in the protocol.
    void modifyServerDataRoundTrip(const std::map<std::string, double>& changes, const std::string& handlerName,
                                   const Document& extra);
    void handleServerDataRoundTripResponse(const DravoMsg& message,
                                           const std::map<std::string, std::shared_ptr<ServerDataHandler>>& handlers);

    const std::optional<Dict>& serverCache() const { return _serverCache; }
    bool isReady() const { return _serverCache.has_value(); }
    EventBus<Object> onChangeStart;

private:
    void _onServerData(const FeedUpdateEvent& e);
    void _notifyOfChangeRecursive(const std::string& key);
    void _notify(const std::string& watcher, const std::string& key);

    DravoProtocol& _proto;
    std::function<std::string()> _accountId;
    EventBus<std::string>* _readyEvent;
    std::vector<FeedDef> _feeds;
    std::optional<Dict> _serverCache;
    std::map<std::string, std::vector<PendingChange>> _pending;
    std::map<std::string, std::unique_ptr<EventBus<std::string>>> _onFieldChanged;
};

} // namespace Pellix
