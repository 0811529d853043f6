/*
 * Keeps the account's feed content in a cache and layers unconfirmed numeric changes over it.
 * resetFeeds() binds the feed to _onServerData(), which stores the initial content and turns later
 * updates into watcher events. modifyServerDataRoundTrip() records its changes as pending before
 * it sends them, and handleServerDataRoundTripResponse() takes them off again by the id in the
 * message.
 */
#include "net/ServerData.h"

#include "core/Convert.h"
#include "net/DravoProtocol.h"
#include "net/GameMessages.h"

namespace Pellix {

ServerData::ServerData(DravoProtocol& proto, std::function<std::string()> accountId, EventBus<std::string>* readyEvent)
    : _proto(proto), _accountId(std::move(accountId)), _readyEvent(readyEvent) {}

ServerData::~ServerData() = default;

void ServerData::resetFeeds() {
    FeedChannel& feeds = _proto.channel<FeedChannel>();
    // The channel needs the old definitions to close them, so this comes before the list is
    // cleared.
    feeds.closeFeeds(_feeds);
    _feeds.clear();
    _serverCache.reset();
    _pending.clear();
    // This destroys the buses: a reference from onFieldChanged() is invalid afterwards, and
    // watchers have to register again.
    _onFieldChanged.clear();
    _feeds.push_back(FeedDef{"sdata.all", _accountId ? _accountId() : std::string(),
                             FeedDef::UpdateCallback(this, &ServerData::_onServerData)});
    feeds.openFeeds(_feeds);
}

void ServerData::_onServerData(const FeedUpdateEvent& e) {
    // The initial content replaces the whole cache and fires only the ready event; field watchers
    // are not called for it.
    if (e.intent == MessageIds::init) {
        _serverCache = e.data;
        if (_readyEvent) _readyEvent->fire(std::string());
        return;
    }
    // Fires ahead of the field watchers, and also when the update carries no document of changes.
    onChangeStart.fire(Object{});
    if (!e.changes.isDocument()) return;
    for (const std::string& key : e.changes.asDocument().keys()) _notifyOfChangeRecursive(key);
}

EventBus<std::string>& ServerData::onFieldChanged(const std::string& key) {
    auto& slot = _onFieldChanged[key];
    if (!slot) slot = std::make_unique<EventBus<std::string>>();
    return *slot;
}

void ServerData::_notify(const std::string& watcher, const std::string& key) {
    auto it = _onFieldChanged.find(watcher);
    if (it != _onFieldChanged.end()) it->second->fire(key);
}

// Calls the watchers of the key itself, then those of its prefixes from the shortest, with and
// without the trailing dot. For "funds.gold" these are "funds.gold", "funds" and "funds."; each
// receives the full key.
void ServerData::_notifyOfChangeRecursive(const std::string& key) {
    _notify(key, key);
    std::size_t dot = key.find('.');
    while (dot != std::string::npos) {
        const std::string prefix = key.substr(0, dot);
        _notify(prefix, key);
        _notify(prefix + ".", key);
        dot = key.find('.', dot + 1);
    }
}

PendingChange ServerData::addPendingChange(const std::string& id, const std::string& key, double delta, bool notify) {
    PendingChange c{id, key, delta};
    _pending[key].push_back(c);
    if (notify) _notifyOfChangeRecursive(key);
    return c;
}

void ServerData::removePendingChange(const PendingChange& change, bool notify) {
    removePendingChange(change.id, change.key, notify);
}

// Id and key together name a change, since a round trip uses one id for all its keys. At most one
// entry goes, and the loop stops there because erase() invalidates the iterator.
void ServerData::removePendingChange(const std::string& id, const std::string& key, bool notify) {
    auto it = _pending.find(key);
    if (it == _pending.end()) return;
    auto& list = it->second;
    for (auto c = list.begin(); c != list.end(); ++c) {
        if (c->id == id) {
            list.erase(c);
            break;
        }
    }
    if (notify) _notifyOfChangeRecursive(key);
}

double ServerData::getPendingDelta(const std::string& key) const {
    auto it = _pending.find(key);
    double sum = 0;
    if (it != _pending.end())
        for (const PendingChange& c : it->second) sum += c.delta;
    return sum;
}

double ServerData::currentValueOnServer(const std::string& key) const {
    if (!_serverCache) return 0;
    const Value& v = _serverCache->getValue(key);
    return v.isNumber() ? Convert::ChangeType<double>(v) : 0.0;
}

double ServerData::currentValueWithPendingChanges(const std::string& key) const {
    return currentValueOnServer(key) + getPendingDelta(key);
}

void ServerData::modifyServerDataRoundTrip(const std::map<std::string, double>& changes, const std::string& handlerName,
                                           const Document& extra) {
    // The id goes out as the message's index and ties the answer to these entries. With 200 on the
    // server and a delta of -50, currentValueWithPendingChanges() already gives 150 before the
    // message is sent.
    const std::string id = Convert::compactGuid();
    Document ent;
    for (const auto& [key, delta] : changes) {
        addPendingChange(id, key, delta, true);
        ent.set(key, delta);
    }
    Document msg;
    msg.set(MessageIds::intent, "modifyServerData");
    msg.set(MessageIds::uid, _accountId ? _accountId() : std::string());
    msg.set(MessageIds::index, id);
    msg.set(MessageIds::entries, std::move(ent));
    msg.set(MessageIds::path, handlerName);
    msg.set(MessageIds::payload, extra);
    _proto.channel<GameMessages>().send(msg);
}

void ServerData::handleServerDataRoundTripResponse(
    const DravoMsg& message, const std::map<std::string, std::shared_ptr<ServerDataHandler>>& handlers) {
    const Document& m = message.msg;
    const Value& res = m.get(MessageIds::result);
    if (!res.isBool() || !res.asBool()) return;
    const Value& idv = m.get(MessageIds::index);
    const std::string id = idv.isString() ? idv.asString() : std::string();
    const Value& ent = m.get(MessageIds::entries);
    const Document changes = ent.isDocument() ? ent.asDocument() : Document{};
    // Watchers are not fired by this removal. It precedes the handler lookup, so the predictions
    // go even when no handler has the name.
    for (const std::string& key : changes.keys()) removePendingChange(id, key, false);
    const Value& pat = m.get(MessageIds::path);
    if (!pat.isString()) return;
    auto h = handlers.find(pat.asString());
    if (h == handlers.end() || !h->second) return;
    const Value& pay = m.get(MessageIds::payload);
    h->second->onResponse(changes, pay.isDocument() ? pay.asDocument() : Document{});
}

} // namespace Pellix
